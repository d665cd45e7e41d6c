/*
 * Puts a DOS program into memory and sets the registers so that the processor stands at its first
 * instruction. LoadProgram clears the memory and picks the MZ or COM loader by the signature;
 * either one builds the environment block, then the PSP, then copies the image and sets the
 * registers last. Each step that can fail returns a message, and an empty string means success.
 * The vector table must be in place beforehand, since the PSP keeps copies of three vectors. The
 * memory top written into the PSP is also what Pc later takes as the end of the program's block.
 */
#include "dosvm/program.h"

#include <algorithm>
#include <cstring>

#include "dosdefs/dos_codes.h"
#include "dosdefs/mz_header.h"
#include "dosvm/cpu.h"

namespace dosvm {

namespace {

constexpr uint16_t COM_START = PSP_BYTES;
constexpr uint32_t PSP_PARAGRAPHS = LOAD_SEGMENT - PSP_SEGMENT;
// The image starts right after the PSP and must end below FFFEh, where LoadCom puts the return
// word and the stack begins.
constexpr uint32_t COM_LIMIT = 0x10000 - COM_START - 2;  // the stack's first word stays free
constexpr int HANDLES = 20;
// Being nonzero, it gives a program that counts on clear upper halves of the 32-bit registers
// wrong values.
constexpr uint16_t UPPER_HALVES = 0xDEAD;  // what DOS leaves there is anybody's guess

// Low byte first: 34 12 gives 1234h. Nothing is checked here, so the caller must make sure that at
// + 1 lies within the bytes.
uint16_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool IsMz(const std::vector<uint8_t>& image)
{
    // The size comes first: it protects the two bytes read here and the header copy in LoadMz. A
    // shorter file is taken for a COM program whatever it begins with.
    return image.size() >= sizeof(MzHeader) &&
           ((image[0] == 'M' && image[1] == 'Z') || (image[0] == 'Z' && image[1] == 'M'));
}

// The environment strings, two zeros, a count of 1 and the program's name.
std::string BuildEnvironment(Cpu& cpu, const ProgramStart& start)
{
    std::vector<uint8_t> block;
    for (const std::string& entry : start.environment) {
        block.insert(block.end(), entry.begin(), entry.end());
        block.push_back(0);
    }
    if (block.empty())
        block.push_back(0);  // an empty environment still ends with two zeros
    // Ends the list: the single entry A=B gives 41 3D 42 00, then this 00, then 01 00 and the
    // name.
    block.push_back(0);
    block.push_back(1);
    block.push_back(0);
    block.insert(block.end(), start.dosName.begin(), start.dosName.end());
    block.push_back(0);
    // The limit covers the whole block, name and count included, and is checked before anything is
    // written.
    if (block.size() > ENVIRONMENT_LIMIT)
        return "the environment does not fit DOS's 32 KB";
    cpu.Write(Linear(ENVIRONMENT_SEGMENT, 0), block.data(), static_cast<uint32_t>(block.size()));
    return "";
}

std::string BuildPsp(Cpu& cpu, const ProgramStart& start, uint16_t memoryTop)
{
    std::string tail;
    // Each argument brings its own leading space, so "a" and "bc" make a tail of five characters,
    // " a bc".
    for (const std::string& arg : start.args)
        tail += " " + arg;
    if (tail.size() > COMMAND_TAIL_LIMIT)
        return "the command line is longer than the 126 characters DOS passes";

    uint8_t psp[PSP_BYTES] = {};
    auto put16 = [&psp](size_t at, uint16_t value) {
        psp[at] = static_cast<uint8_t>(value);
        psp[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    psp[0x00] = 0xCD;  // INT 20h: a COM program's RET ends here
    psp[0x01] = DOS_TERMINATE_VECTOR;
    put16(PSP_MEMORY_TOP, memoryTop);
    for (int i = 0; i < 3; i++) {  // the vectors of INT 22h to 24h, restored at exit
        // A vector takes four bytes from address 0, offset before segment, so INT 22h is read from
        // 88h and 8Ah. SaveVectors relies on these copies at the program's end.
        put16(PSP_SAVED_VECTORS + 4 * i, cpu.Peek16((DOS_TERMINATE_ADDRESS_VECTOR + i) * 4u));
        put16(PSP_SAVED_VECTORS + 2 + 4 * i, cpu.Peek16((DOS_TERMINATE_ADDRESS_VECTOR + i) * 4u + 2));
    }
    put16(PSP_PARENT, PSP_SEGMENT);  // the shell, here the program itself
    // Entries in DOS's system file table, not handles: 1 is CON, 0 AUX, 2 PRN. So handles 0 to 2
    // share the console; FFh below marks a free handle.
    static const uint8_t STANDARD_HANDLES[] = {1, 1, 1, 0, 2};
    for (int i = 0; i < HANDLES; i++)
        psp[PSP_JOB_FILE_TABLE + i] = i < DOS_FIRST_FILE_HANDLE ? STANDARD_HANDLES[i] : 0xFF;
    put16(PSP_ENVIRONMENT, ENVIRONMENT_SEGMENT);
    put16(PSP_HANDLE_COUNT, HANDLES);
    // A far pointer to the table inside this same PSP, offset first.
    put16(PSP_HANDLE_TABLE, PSP_JOB_FILE_TABLE);
    put16(PSP_HANDLE_TABLE + 2, PSP_SEGMENT);
    psp[PSP_FAR_CALL] = 0xCD;  // INT 21h, RETF: the far-call entry to DOS
    psp[PSP_FAR_CALL + 1] = DOS_CALL_VECTOR;
    psp[PSP_FAR_CALL + 2] = 0xCB;
    // Byte 0 stays zero for the default drive, and the eleven blanks are an empty 8+3 name,
    // whatever the arguments are.
    for (size_t fcb : {PSP_FIRST_FCB, PSP_SECOND_FCB})
        for (int i = 1; i <= 11; i++)
            psp[fcb + i] = ' ';
    psp[PSP_COMMAND_TAIL] = static_cast<uint8_t>(tail.size());
    for (size_t i = 0; i < tail.size(); i++)
        psp[PSP_COMMAND_TAIL + 1 + i] = static_cast<uint8_t>(tail[i]);
    // The count leaves out this carriage return. A tail of 126 characters starting at 81h puts it
    // at FFh, the last byte of the PSP.
    psp[PSP_COMMAND_TAIL + 1 + tail.size()] = '\r';
    cpu.Write(Linear(PSP_SEGMENT, 0), psp, sizeof psp);
    return "";
}

void SetSegments(Cpu& cpu, uint16_t cs, uint16_t ip, uint16_t ss, uint16_t sp)
{
    cpu.SetUpperHalves(UPPER_HALVES);
    for (Reg reg : {Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::SI, Reg::DI, Reg::BP})
        cpu.Set(reg, 0);
    cpu.Set(Reg::DS, PSP_SEGMENT);
    cpu.Set(Reg::ES, PSP_SEGMENT);
    cpu.Set(Reg::SS, ss);
    cpu.Set(Reg::SP, sp);
    // Bit 1 of FLAGS is always set on x86. Interrupts start enabled and the direction flag clear.
    cpu.Set(Reg::FLAGS, 0x0002 | FLAG_INTERRUPT);
    cpu.JumpTo(cs, ip);
}

std::string LoadMz(Cpu& cpu, const std::vector<uint8_t>& image, const ProgramStart& start)
{
    MzHeader header;
    std::memcpy(&header, image.data(), sizeof header);
    uint16_t lastPageBytes = header.lastPageBytes;
    // The last page may be partly used, and 0 means it is full: 3 pages with 100 bytes in the last
    // are 1536 - 412 = 1124 bytes, with 0 they are 1536. Zero pages with a partial last page wrap
    // to a huge size, which the check below turns away.
    uint32_t fileBytes = header.pages * MZ_PAGE_BYTES - (lastPageBytes ? MZ_PAGE_BYTES - lastPageBytes : 0);
    uint32_t headerBytes = header.headerParagraphs * PARAGRAPH_BYTES;
    uint16_t relocations = header.relocations;
    uint16_t relocationTable = header.relocationTable;
    uint16_t minAlloc = header.minAllocation;
    uint16_t maxAlloc = header.maxAllocation;
    // These keep moduleBytes from wrapping and every relocation entry inside the image. A file
    // longer than its header says is accepted, and the surplus is not loaded.
    if (fileBytes > image.size() || headerBytes > fileBytes ||
        (relocations && relocationTable + relocations * 4u > headerBytes))
        return "the MZ header does not match the file";

    uint32_t moduleBytes = fileBytes - headerBytes;
    // Rounded up, so 612 bytes take 39 paragraphs.
    uint32_t moduleParagraphs = (moduleBytes + PARAGRAPH_BYTES - 1) / PARAGRAPH_BYTES;
    uint32_t available = MEMORY_TOP_SEGMENT - LOAD_SEGMENT;
    uint32_t allocated;
    if (start.blockParagraphs) {
        // The block given includes the PSP, the sizes here do not. A block smaller than the PSP
        // becomes 0 instead of wrapping; the header's minimum is not consulted.
        allocated = start.blockParagraphs - std::min(start.blockParagraphs, PSP_PARAGRAPHS);
        if (allocated < moduleParagraphs || allocated > available)
            return "the memory block given does not hold the load module";
    } else {
        if (moduleParagraphs + minAlloc > available)
            return "the program does not fit in memory (DOS error 8)";
        allocated = std::min(moduleParagraphs + maxAlloc, available);
        // The minimum wins over a smaller maximum: a module of 39 paragraphs with minimum 16 and
        // maximum 0 gets 55.
        allocated = std::max(allocated, moduleParagraphs + minAlloc);
    }

    if (std::string error = BuildEnvironment(cpu, start); !error.empty())
        return error;
    if (std::string error = BuildPsp(cpu, start, static_cast<uint16_t>(LOAD_SEGMENT + allocated)); !error.empty())
        return error;
    cpu.Write(Linear(LOAD_SEGMENT, 0), image.data() + headerBytes, moduleBytes);
    // The module must be in memory already, as its words are patched there. An entry with segment
    // 5 and offset 10h means the word 60h bytes into the module, which gets the load segment
    // added.
    for (uint16_t i = 0; i < relocations; i++) {
        uint16_t offset = Word(image, relocationTable + 4u * i);
        uint16_t segment = Word(image, relocationTable + 4u * i + 2);
        uint32_t at = Linear(static_cast<uint16_t>(LOAD_SEGMENT + segment), offset);
        cpu.Poke16(at, static_cast<uint16_t>(cpu.Peek16(at) + LOAD_SEGMENT));
    }
    // CS and SS are relative to the module and wrap at 16 bits, so FFF0h means 10h paragraphs
    // below the load segment.
    SetSegments(cpu, static_cast<uint16_t>(LOAD_SEGMENT + header.cs), header.ip,
                static_cast<uint16_t>(LOAD_SEGMENT + header.ss), header.sp);
    return "";
}

std::string LoadCom(Cpu& cpu, const std::vector<uint8_t>& image, const ProgramStart& start)
{
    if (image.size() > COM_LIMIT)
        return "a COM image must leave room in its 64 KB segment";
    if (std::string error = BuildEnvironment(cpu, start); !error.empty())
        return error;
    // The program owns all memory up to the top, as DOS gives a COM program.
    if (std::string error = BuildPsp(cpu, start, MEMORY_TOP_SEGMENT); !error.empty())
        return error;
    cpu.Write(Linear(PSP_SEGMENT, COM_START), image.data(), static_cast<uint32_t>(image.size()));
    cpu.Poke16(Linear(PSP_SEGMENT, 0xFFFE), 0);  // RET goes to PSP:0000
    SetSegments(cpu, PSP_SEGMENT, COM_START, PSP_SEGMENT, 0xFFFE);
    return "";
}

}  // namespace

std::string LoadProgram(Cpu& cpu, const std::vector<uint8_t>& image, const ProgramStart& start)
{
    // This must precede the loaders, or it would wipe what they build. It also gives
    // CheckMemoryPastBlock the known value it compares with.
    cpu.Fill(Linear(ENVIRONMENT_SEGMENT, 0), UNWRITTEN_MEMORY,
             Linear(MEMORY_TOP_SEGMENT, 0) - Linear(ENVIRONMENT_SEGMENT, 0));
    return IsMz(image) ? LoadMz(cpu, image, start) : LoadCom(cpu, image, start);
}

}  // namespace dosvm
