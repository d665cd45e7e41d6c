// mkexe: writes our DOS executables, and the installer's view of its payloads.
//
//   mkexe exe PROGRAM.ELF OUT.EXE [--payload FILE]... [--pack STUB.ELF PLAIN.EXE]
//       an MZ executable: a 32-byte header, the payloads (each from a paragraph
//       boundary), then the tiny-model image (the program's sections with
//       contents), with CS:IP past the payloads, SS:SP at the top of the
//       program's stack, and what its .bss and stack need beyond the image
//       reserved through the minimum allocation (and no more: the maximum
//       allocation is the same).
//       With --pack, OUT.EXE holds the image packed (lz.h) and the decoder
//       stub STUB.ELF (unpack.S) after it, where CS:IP points, in the same
//       memory; PLAIN.EXE is the same program unpacked.
//   mkexe layout OUT.CPP HEADER FILE...
//       for the DOS installer: where each payload lies below the program's
//       segment in an executable made with the same payloads, and its length.
//   mkexe embed OUT.CPP HEADER FILE...
//       for the host installer: each payload's bytes.
//
// Each FILE becomes the constant NAME_PAYLOAD (NAME: the file's name up to its
// first dot, upper case) of type Payload, declared in HEADER.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "buildtools/lz.h"
#include "dosdefs/mz_header.h"

namespace {

// The header in whole paragraphs, with no relocations after it.
constexpr size_t HEADER_BYTES = (sizeof(MzHeader) + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES * PARAGRAPH_BYTES;
constexpr size_t SEGMENT = 0x10000;
constexpr size_t MAX_PAYLOAD = 0xFFFF;  // one write with a 16-bit count

typedef std::vector<uint8_t> Bytes;

bool Load(const std::string& path, Bytes* bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "mkexe: cannot read %s\n", path.c_str());
        return false;
    }
    bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

size_t Paragraphs(size_t bytes) { return (bytes + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES; }

size_t Get(const Bytes& bytes, size_t at, size_t width)
{
    size_t value = 0;
    for (size_t i = width; i-- > 0;)
        value = value << 8 | bytes.at(at + i);
    return value;
}

// A linked tiny-model program: the bytes DOS loads (every allocated section
// with contents, at its address from offset 0) and where its memory ends (the
// end of the last allocated section, the stack).
struct Program {
    Bytes image;
    size_t memoryEnd = 0;
    size_t entry = 0;
};

constexpr uint32_t SHT_NOBITS = 8;
constexpr uint32_t SHF_ALLOC = 2;

bool LoadProgram(const std::string& path, Program* program)
{
    Bytes elf;
    if (!Load(path, &elf))
        return false;
    if (elf.size() < 52 || elf[0] != 0x7F || elf[1] != 'E' || elf[2] != 'L' || elf[3] != 'F' || elf[4] != 1 ||
        elf[5] != 1) {
        std::fprintf(stderr, "mkexe: %s is not a 32-bit little-endian ELF file\n", path.c_str());
        return false;
    }
    program->entry = Get(elf, 0x18, 4);
    size_t sections = Get(elf, 0x20, 4), entrySize = Get(elf, 0x2E, 2), count = Get(elf, 0x30, 2);
    for (size_t i = 0; i < count; i++) {
        size_t header = sections + i * entrySize;
        size_t type = Get(elf, header + 4, 4), flags = Get(elf, header + 8, 4);
        size_t address = Get(elf, header + 12, 4), offset = Get(elf, header + 16, 4);
        size_t size = Get(elf, header + 20, 4);
        if (!(flags & SHF_ALLOC) || size == 0)
            continue;
        program->memoryEnd = std::max(program->memoryEnd, address + size);
        if (type == SHT_NOBITS)
            continue;
        if (offset + size > elf.size()) {
            std::fprintf(stderr, "mkexe: %s is cut short\n", path.c_str());
            return false;
        }
        if (program->image.size() < address + size)
            program->image.resize(address + size, 0);
        std::copy(elf.begin() + offset, elf.begin() + offset + size, program->image.begin() + address);
    }
    return true;
}

std::string SymbolOf(const std::string& path)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    name = name.substr(0, name.find('.'));
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name + "_PAYLOAD";
}

void Put16(Bytes* out, size_t at, size_t value)
{
    (*out)[at] = static_cast<uint8_t>(value);
    (*out)[at + 1] = static_cast<uint8_t>(value >> 8);
}

struct Placed {
    std::string path;
    Bytes bytes;
    size_t paragraph;  // from the start of the load module
};

// The payloads in order, each from a paragraph boundary; returns the
// paragraphs they take together.
bool Place(const std::vector<std::string>& paths, std::vector<Placed>* placed, size_t* total)
{
    size_t paragraph = 0;
    for (const std::string& path : paths) {
        Placed p{path, {}, paragraph};
        if (!Load(path, &p.bytes))
            return false;
        if (p.bytes.size() > MAX_PAYLOAD) {
            std::fprintf(stderr, "mkexe: %s is larger than one write can store\n", path.c_str());
            return false;
        }
        paragraph += Paragraphs(p.bytes.size());
        placed->push_back(p);
    }
    *total = paragraph;
    return true;
}

// What follows the payloads in the load module, and the header's view of it,
// counted from the program's segment (the paragraph after the payloads).
struct Module {
    Bytes bytes;
    size_t ip = 0, csParagraphs = 0;
    size_t memoryEnd = 0;  // where the block must reach: SP is here, rounded down to a word
};

Module PlainModule(const Program& program)
{
    Module module;
    module.bytes = program.image;
    module.ip = program.entry;
    module.memoryEnd = program.memoryEnd;
    return module;
}

// The stub needs a stack of its own above its moved copy.
constexpr size_t STUB_STACK = 256;

// The packed stream from the program's segment, the stub from the paragraph
// after it. The stub moves itself to `climb`, above where the stream will end
// once it has moved up for decoding in place and above its own first place,
// so that no copy overwrites the code doing it.
bool PackedModule(const Program& program, const Program& stub, Module* module)
{
    const Bytes& image = program.image;
    Bytes packed = lz::Pack(image);
    size_t packedEnd = lz::InPlaceEnd(packed, image.size());
    // Decoded as the stub will, before anything is written.
    Bytes memory(packedEnd - packed.size(), 0);
    memory.insert(memory.end(), packed.begin(), packed.end());
    if (!lz::Unpack(&memory, packedEnd - packed.size(), image.size()) ||
        !std::equal(image.begin(), image.end(), memory.begin())) {
        std::fprintf(stderr, "mkexe: the packed image does not decode to the program\n");
        return false;
    }
    size_t stubAt = Paragraphs(packed.size()) * PARAGRAPH_BYTES;
    size_t climb = Paragraphs(std::max(packedEnd, stubAt + stub.image.size())) * PARAGRAPH_BYTES;
    module->memoryEnd = std::max(program.memoryEnd, climb + stub.image.size() + STUB_STACK);
    if (program.entry != 0 || stub.image.size() < lz::STUB_WORDS * 2 || module->memoryEnd >= SEGMENT) {
        std::fprintf(stderr, "mkexe: the packed program does not fit its segment or does not start at 0\n");
        return false;
    }
    Bytes words = stub.image;
    size_t values[lz::STUB_WORDS];
    values[lz::NEED_PARAS] = Paragraphs(module->memoryEnd) - stubAt / PARAGRAPH_BYTES;
    values[lz::CLIMB_PARAS] = (climb - stubAt) / PARAGRAPH_BYTES;
    values[lz::BASE_PARAS] = climb / PARAGRAPH_BYTES;
    values[lz::PACKED_BYTES] = packed.size();
    values[lz::PACKED_END] = packedEnd;
    values[lz::IMAGE_BYTES] = image.size();
    for (int i = 0; i < lz::STUB_WORDS; i++)
        Put16(&words, 2 * i, values[i]);
    module->bytes = packed;
    module->bytes.resize(stubAt, 0);
    module->bytes.insert(module->bytes.end(), words.begin(), words.end());
    module->ip = stub.entry;
    module->csParagraphs = stubAt / PARAGRAPH_BYTES;
    return true;
}

// Writes the executable and says what it holds (note: of its program).
bool WriteMz(const std::vector<Placed>& placed, size_t payloadParagraphs, const Module& module,
             const std::string& outPath, const std::string& note)
{
    Bytes out(HEADER_BYTES + payloadParagraphs * PARAGRAPH_BYTES, 0);
    for (const Placed& p : placed)
        std::copy(p.bytes.begin(), p.bytes.end(), out.begin() + HEADER_BYTES + p.paragraph * PARAGRAPH_BYTES);
    out.insert(out.end(), module.bytes.begin(), module.bytes.end());

    size_t fileSize = out.size();
    size_t extra = Paragraphs(module.memoryEnd) - Paragraphs(module.bytes.size());  // .bss and stack
    MzHeader header = {};
    header.signature[0] = 'M';
    header.signature[1] = 'Z';
    header.lastPageBytes = static_cast<uint16_t>(fileSize % MZ_PAGE_BYTES);
    header.pages = static_cast<uint16_t>((fileSize + MZ_PAGE_BYTES - 1) / MZ_PAGE_BYTES);
    header.headerParagraphs = HEADER_BYTES / PARAGRAPH_BYTES;
    header.minAllocation = static_cast<uint16_t>(extra);
    header.maxAllocation = static_cast<uint16_t>(extra);
    header.ss = static_cast<uint16_t>(payloadParagraphs);
    header.sp = static_cast<uint16_t>(module.memoryEnd & ~1u);
    header.ip = static_cast<uint16_t>(module.ip);
    header.cs = static_cast<uint16_t>(payloadParagraphs + module.csParagraphs);
    header.relocationTable = sizeof(MzHeader);  // empty
    std::memcpy(out.data(), &header, sizeof header);

    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "mkexe: cannot write %s\n", outPath.c_str());
        return false;
    }
    std::string name = outPath.substr(outPath.find_last_of('/') + 1);
    std::printf("%s: %zu bytes (%s, memory %zu", name.c_str(), fileSize, note.c_str(),
                fileSize - HEADER_BYTES + extra * PARAGRAPH_BYTES);
    for (const Placed& p : placed)
        std::printf(", %s %zu", p.path.substr(p.path.find_last_of('/') + 1).c_str(), p.bytes.size());
    std::printf(")\n");
    return true;
}

int WriteExe(const std::string& programPath, const std::string& outPath, const std::vector<std::string>& payloads,
             const std::string& stubPath, const std::string& plainPath)
{
    Program program, stub;
    std::vector<Placed> placed;
    size_t payloadParagraphs;
    if (!LoadProgram(programPath, &program) || !Place(payloads, &placed, &payloadParagraphs))
        return 1;
    if (program.memoryEnd >= SEGMENT || program.memoryEnd < program.image.size()) {
        std::fprintf(stderr, "mkexe: %s does not fit one segment\n", programPath.c_str());
        return 1;
    }
    Module plain = PlainModule(program);
    std::string programNote = "program " + std::to_string(program.image.size());
    if (stubPath.empty())
        return WriteMz(placed, payloadParagraphs, plain, outPath, programNote) ? 0 : 1;
    Module packed;
    if (!LoadProgram(stubPath, &stub) || !PackedModule(program, stub, &packed))
        return 1;
    std::string packedNote = programNote + " packed to " + std::to_string(packed.bytes.size());
    return WriteMz(placed, payloadParagraphs, plain, plainPath, programNote + ", unpacked") &&
                   WriteMz(placed, payloadParagraphs, packed, outPath, packedNote)
               ? 0
               : 1;
}

int WriteSource(bool embed, const std::string& outPath, const std::string& header,
                const std::vector<std::string>& payloads)
{
    std::vector<Placed> placed;
    size_t total;
    if (!Place(payloads, &placed, &total))
        return 1;
    std::string text = "// Made by mkexe from the tools' executables.\n#include \"" + header + "\"\n";
    for (const Placed& p : placed) {
        std::string symbol = SymbolOf(p.path);
        std::string length = std::to_string(p.bytes.size());
        if (embed) {
            text += "\nstatic const uint8_t " + symbol + "_BYTES[] = {";
            for (size_t i = 0; i < p.bytes.size(); i++)
                text += (i % 16 ? "" : "\n    ") + std::to_string(p.bytes[i]) + ",";
            text += "\n};\nconst Payload " + symbol + " = {{" + symbol + "_BYTES}, " + length + "};\n";
        } else {
            text += "const Payload " + symbol + " = {{" + std::to_string(total - p.paragraph) + "}, " + length + "};\n";
        }
    }
    std::ofstream file(outPath, std::ios::trunc);
    file << text;
    return file ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: mkexe exe PROGRAM.ELF OUT.EXE [--payload FILE]... [--pack STUB.ELF PLAIN.EXE]\n"
                 "       mkexe layout|embed OUT.CPP HEADER FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "exe") {
        std::vector<std::string> payloads;
        std::string stub, plain;
        for (size_t i = 3; i < args.size(); i++) {
            if (args[i] == "--payload" && i + 1 < args.size()) {
                payloads.push_back(args[++i]);
            } else if (args[i] == "--pack" && i + 2 < args.size()) {
                stub = args[++i];
                plain = args[++i];
            } else {
                return Usage();
            }
        }
        return WriteExe(args[1], args[2], payloads, stub, plain);
    }
    if (args.size() >= 3 && (args[0] == "layout" || args[0] == "embed"))
        return WriteSource(args[0] == "embed", args[1], args[2],
                           std::vector<std::string>(args.begin() + 3, args.end()));
    return Usage();
}
