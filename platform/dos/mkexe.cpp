// mkexe: writes our DOS executables, and the installer's view of its payloads.
//
//   mkexe exe PROGRAM.ELF OUT.EXE [--payload FILE]...
//       an MZ executable: a 32-byte header, the payloads (each from a paragraph
//       boundary), then the tiny-model image (the program's sections with
//       contents), with CS:IP past the payloads, SS:SP at the top of the
//       program's stack, and what its .bss and stack need beyond the image
//       reserved through the minimum allocation (and no more: the maximum
//       allocation is the same).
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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr size_t HEADER_BYTES = 32;
constexpr size_t PARAGRAPH = 16;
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

size_t Paragraphs(size_t bytes) { return (bytes + PARAGRAPH - 1) / PARAGRAPH; }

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

int WriteExe(const std::string& programPath, const std::string& outPath,
             const std::vector<std::string>& payloads)
{
    Program program;
    std::vector<Placed> placed;
    size_t payloadParagraphs;
    if (!LoadProgram(programPath, &program) || !Place(payloads, &placed, &payloadParagraphs))
        return 1;
    const Bytes& image = program.image;
    if (program.memoryEnd >= SEGMENT || program.memoryEnd < image.size()) {
        std::fprintf(stderr, "mkexe: %s does not fit one segment\n", programPath.c_str());
        return 1;
    }
    Bytes out(HEADER_BYTES + payloadParagraphs * PARAGRAPH, 0);
    for (const Placed& p : placed)
        std::copy(p.bytes.begin(), p.bytes.end(), out.begin() + HEADER_BYTES + p.paragraph * PARAGRAPH);
    out.insert(out.end(), image.begin(), image.end());

    size_t fileSize = out.size();
    size_t extra = Paragraphs(program.memoryEnd) - Paragraphs(image.size());  // .bss and stack
    out[0] = 'M';
    out[1] = 'Z';
    Put16(&out, 2, fileSize % 512);
    Put16(&out, 4, (fileSize + 511) / 512);
    Put16(&out, 6, 0);                         // no relocations
    Put16(&out, 8, HEADER_BYTES / PARAGRAPH);  // header paragraphs
    Put16(&out, 10, extra);                    // minimum allocation
    Put16(&out, 12, extra);                    // maximum allocation
    Put16(&out, 14, payloadParagraphs);        // SS
    Put16(&out, 16, program.memoryEnd & ~1u);  // SP
    Put16(&out, 18, 0);                        // checksum
    Put16(&out, 20, 0);                        // IP
    Put16(&out, 22, payloadParagraphs);        // CS
    Put16(&out, 24, 0x1C);                     // relocation table offset
    Put16(&out, 26, 0);                        // overlay number

    std::ofstream file(outPath, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) {
        std::fprintf(stderr, "mkexe: cannot write %s\n", outPath.c_str());
        return 1;
    }
    std::string name = outPath.substr(outPath.find_last_of('/') + 1);
    std::printf("%s: %zu bytes (program %zu, memory %zu", name.c_str(), fileSize, image.size(),
                fileSize - HEADER_BYTES + extra * PARAGRAPH);
    for (const Placed& p : placed)
        std::printf(", %s %zu", p.path.substr(p.path.find_last_of('/') + 1).c_str(), p.bytes.size());
    std::printf(")\n");
    return 0;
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
            text += "const Payload " + symbol + " = {{" + std::to_string(total - p.paragraph) + "}, " +
                    length + "};\n";
        }
    }
    std::ofstream file(outPath, std::ios::trunc);
    file << text;
    return file ? 0 : 1;
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: mkexe exe PROGRAM.ELF OUT.EXE [--payload FILE]...\n"
                 "       mkexe layout|embed OUT.CPP HEADER FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 3 && args[0] == "exe") {
        std::vector<std::string> payloads;
        for (size_t i = 3; i < args.size(); i++) {
            if (args[i] != "--payload" || i + 1 == args.size())
                return Usage();
            payloads.push_back(args[++i]);
        }
        return WriteExe(args[1], args[2], payloads);
    }
    if (args.size() >= 3 && (args[0] == "layout" || args[0] == "embed"))
        return WriteSource(args[0] == "embed", args[1], args[2],
                           std::vector<std::string>(args.begin() + 3, args.end()));
    return Usage();
}
