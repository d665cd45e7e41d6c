#include "dosvm/program.h"

#include <algorithm>

#include "dosvm/cpu.h"

namespace dosvm {

namespace {

constexpr uint32_t PARAGRAPH = 16;
constexpr uint32_t PAGE = 512;
constexpr uint32_t MZ_HEADER_BYTES = 28;
constexpr uint16_t COM_START = 0x100;
constexpr uint32_t PSP_PARAGRAPHS = LOAD_SEGMENT - PSP_SEGMENT;
constexpr uint32_t COM_LIMIT = 0x10000 - COM_START - 2;  // the stack's first word stays free
constexpr uint16_t JOB_FILE_TABLE = 0x18;
constexpr int HANDLES = 20;
constexpr uint16_t UPPER_HALVES = 0xDEAD;  // what DOS leaves there is anybody's guess

uint16_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool IsMz(const std::vector<uint8_t>& image)
{
    return image.size() >= MZ_HEADER_BYTES &&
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
    block.push_back(0);
    block.push_back(1);
    block.push_back(0);
    block.insert(block.end(), start.dosName.begin(), start.dosName.end());
    block.push_back(0);
    if (block.size() > ENVIRONMENT_LIMIT)
        return "the environment does not fit DOS's 32 KB";
    cpu.Write(Linear(ENVIRONMENT_SEGMENT, 0), block.data(), static_cast<uint32_t>(block.size()));
    return "";
}

std::string BuildPsp(Cpu& cpu, const ProgramStart& start, uint16_t memoryTop)
{
    std::string tail;
    for (const std::string& arg : start.args)
        tail += " " + arg;
    if (tail.size() > COMMAND_TAIL_LIMIT)
        return "the command line is longer than the 126 characters DOS passes";

    uint8_t psp[256] = {};
    auto put16 = [&psp](size_t at, uint16_t value) {
        psp[at] = static_cast<uint8_t>(value);
        psp[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    psp[0x00] = 0xCD;  // INT 20h: a COM program's RET ends here
    psp[0x01] = 0x20;
    put16(PSP_MEMORY_TOP, memoryTop);
    for (int i = 0; i < 3; i++) {  // the vectors of INT 22h to 24h, restored at exit
        put16(PSP_SAVED_VECTORS + 4 * i, cpu.Peek16((0x22 + i) * 4u));
        put16(PSP_SAVED_VECTORS + 2 + 4 * i, cpu.Peek16((0x22 + i) * 4u + 2));
    }
    put16(0x16, PSP_SEGMENT);  // parent: the shell, here the program itself
    static const uint8_t STANDARD_HANDLES[] = {1, 1, 1, 0, 2};
    for (int i = 0; i < HANDLES; i++)
        psp[JOB_FILE_TABLE + i] = i < 5 ? STANDARD_HANDLES[i] : 0xFF;
    put16(PSP_ENVIRONMENT, ENVIRONMENT_SEGMENT);
    put16(0x32, HANDLES);
    put16(0x34, JOB_FILE_TABLE);
    put16(0x36, PSP_SEGMENT);
    psp[0x50] = 0xCD;  // INT 21h, RETF: the far-call entry to DOS
    psp[0x51] = 0x21;
    psp[0x52] = 0xCB;
    for (size_t fcb : {0x5C, 0x6C})
        for (int i = 1; i <= 11; i++)
            psp[fcb + i] = ' ';
    psp[PSP_COMMAND_TAIL] = static_cast<uint8_t>(tail.size());
    for (size_t i = 0; i < tail.size(); i++)
        psp[PSP_COMMAND_TAIL + 1 + i] = static_cast<uint8_t>(tail[i]);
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
    cpu.Set(Reg::FLAGS, 0x0002 | FLAG_INTERRUPT);
    cpu.JumpTo(cs, ip);
}

std::string LoadMz(Cpu& cpu, const std::vector<uint8_t>& image, const ProgramStart& start)
{
    uint16_t lastPageBytes = Word(image, 2);
    uint32_t fileBytes = Word(image, 4) * PAGE - (lastPageBytes ? PAGE - lastPageBytes : 0);
    uint32_t headerBytes = Word(image, 8) * PARAGRAPH;
    uint16_t relocations = Word(image, 6);
    uint16_t relocationTable = Word(image, 24);
    uint16_t minAlloc = Word(image, 10);
    uint16_t maxAlloc = Word(image, 12);
    if (fileBytes > image.size() || headerBytes > fileBytes ||
        (relocations && relocationTable + relocations * 4u > headerBytes))
        return "the MZ header does not match the file";

    uint32_t moduleBytes = fileBytes - headerBytes;
    uint32_t moduleParagraphs = (moduleBytes + PARAGRAPH - 1) / PARAGRAPH;
    uint32_t available = MEMORY_TOP_SEGMENT - LOAD_SEGMENT;
    uint32_t allocated;
    if (start.blockParagraphs) {
        allocated = start.blockParagraphs - std::min(start.blockParagraphs, PSP_PARAGRAPHS);
        if (allocated < moduleParagraphs || allocated > available)
            return "the memory block given does not hold the load module";
    } else {
        if (moduleParagraphs + minAlloc > available)
            return "the program does not fit in memory (DOS error 8)";
        allocated = std::min(moduleParagraphs + maxAlloc, available);
        allocated = std::max(allocated, moduleParagraphs + minAlloc);
    }

    if (std::string error = BuildEnvironment(cpu, start); !error.empty())
        return error;
    if (std::string error = BuildPsp(cpu, start, static_cast<uint16_t>(LOAD_SEGMENT + allocated)); !error.empty())
        return error;
    cpu.Write(Linear(LOAD_SEGMENT, 0), image.data() + headerBytes, moduleBytes);
    for (uint16_t i = 0; i < relocations; i++) {
        uint16_t offset = Word(image, relocationTable + 4u * i);
        uint16_t segment = Word(image, relocationTable + 4u * i + 2);
        uint32_t at = Linear(static_cast<uint16_t>(LOAD_SEGMENT + segment), offset);
        cpu.Poke16(at, static_cast<uint16_t>(cpu.Peek16(at) + LOAD_SEGMENT));
    }
    SetSegments(cpu, static_cast<uint16_t>(LOAD_SEGMENT + Word(image, 22)), Word(image, 20),
                static_cast<uint16_t>(LOAD_SEGMENT + Word(image, 14)), Word(image, 16));
    return "";
}

std::string LoadCom(Cpu& cpu, const std::vector<uint8_t>& image, const ProgramStart& start)
{
    if (image.size() > COM_LIMIT)
        return "a COM image must leave room in its 64 KB segment";
    if (std::string error = BuildEnvironment(cpu, start); !error.empty())
        return error;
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
    cpu.Fill(Linear(ENVIRONMENT_SEGMENT, 0), UNWRITTEN_MEMORY,
             Linear(MEMORY_TOP_SEGMENT, 0) - Linear(ENVIRONMENT_SEGMENT, 0));
    return IsMz(image) ? LoadMz(cpu, image, start) : LoadCom(cpu, image, start);
}

}  // namespace dosvm
