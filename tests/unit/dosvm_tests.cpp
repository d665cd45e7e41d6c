// The test PC on tiny programs assembled here: what a run of our own
// executables would not show clearly (the loader's reading of an MZ header,
// the run-away bound, the critical-error and Ctrl-Break paths through the
// program's own handlers, interrupts from the bus, the instruction count).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dosfs/dos_files.h"
#include "dosvm/batch.h"
#include "dosvm/pc.h"
#include "port_trace.h"
#include "sim/virtual_card.h"
#include "temp_drive.h"

namespace {

using dosvm::Linear;
using dosvm::PSP_SEGMENT;
using dosvm::Reg;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t LIMIT = 100000;

// A COM image: code from 0100h, data from 0180h.
constexpr uint16_t DATA = 0x180;
Bytes Com(Bytes code, Bytes data = {})
{
    code.resize(DATA - 0x100, 0x90);
    code.insert(code.end(), data.begin(), data.end());
    return code;
}

class TestPc : public ::testing::Test {
protected:
    dosvm::RunResult Run(const Bytes& image, const std::string& faults = "", uint64_t limit = LIMIT,
                         const dosvm::ProgramStart& start = {"C:\\TEST.COM", {}, {"PATH=C:\\"}})
    {
        std::string error;
        disk = dosfs::Disk();
        EXPECT_TRUE(disk.Configure(faults.c_str(), &error)) << error;
        pc = std::make_unique<dosvm::Pc>(disk, card);
        pc->Processor().SetModel(model);
        if (dosVersion)
            pc->SetDosVersion(dosVersion->first, dosVersion->second);
        pc->SetScreen([this](const char* bytes, size_t count) { screen.append(bytes, count); });
        pc->SetStdout([this](const char* bytes, size_t count) { out.append(bytes, count); });
        EXPECT_EQ(pc->Load(image, start), "");
        return pc->Run(limit);
    }

    uint8_t Byte(uint16_t offset) { return pc->Processor().Peek(Linear(PSP_SEGMENT, offset)); }
    std::string Text(uint32_t at, size_t count)
    {
        std::string text(count, 0);
        pc->Processor().Read(at, text.data(), static_cast<uint32_t>(count));
        return text;
    }
    uint16_t Word(uint16_t offset) { return pc->Processor().Peek16(Linear(PSP_SEGMENT, offset)); }
    bool Exists(const char* name) { return std::filesystem::exists(drive + "/" + name); }
    std::string Contents(const char* name)
    {
        std::ifstream in(drive + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDrive temp{"dosvm-tests"};
    const std::string& drive = temp.Path();
    dosfs::Disk disk;
    VirtualCard card;
    std::unique_ptr<dosvm::Pc> pc;
    dosvm::CpuModel model = dosvm::CpuModel::I386;
    std::optional<std::pair<uint8_t, uint8_t>> dosVersion;  // major and minor; DOS 3.30 without
    std::string screen;
    std::string out;
};

// ---------------------------------------------------------------- loading

// An MZ file laid out like the installer's (data ahead of the code, CS:IP
// and SS:SP past it), with a relocation and odd header values: the program
// stores what it was started with and exits with a word from its data.
TEST_F(TestPc, LoadsAnMzAtTheLoadSegmentAsItsHeaderSays)
{
    Bytes header = {'M',  'Z',  0,    0,    0, 0, 1, 0,  // last page, pages (patched), one relocation
                    3,    0,                             // header paragraphs
                    0x00, 0x10,                          // minimum allocation: 64 KB
                    0xFF, 0xFF,                          // maximum allocation: all there is
                    2,    0,    0x00, 0x80,              // SS 2, SP 8000h
                    0,    0,    0x04, 0,    1, 0,        // checksum, IP 4, CS 1
                    0x1C, 0,    0,    0,                 // relocation table at 1Ch, overlay 0
                    0x05, 0,    1,    0};                // relocation: 0001:0005
    header.resize(48, 0);
    Bytes module(16, 0xAB);                                  // a paragraph of data ahead of the code
    Bytes code = {0x90, 0x90, 0x90, 0x90, 0xB8, 0x00, 0x00,  // 0004: mov ax,0000 (relocated: the load segment)
                  0x8E, 0xC0,                                // 0007: mov es,ax
                  0x26, 0xA0, 0x00, 0x00,                    // 0009: mov al,[es:0000], the data paragraph
                  0xB4, 0x4C, 0xCD, 0x21};
    module.insert(module.end(), code.begin(), code.end());
    Bytes image = header;
    image.insert(image.end(), module.begin(), module.end());
    image[2] = static_cast<uint8_t>(image.size() % 512);
    image[4] = static_cast<uint8_t>((image.size() + 511) / 512);

    dosfs::Disk ownDisk;
    VirtualCard ownCard;
    dosvm::Pc mz(ownDisk, ownCard);
    ASSERT_EQ(mz.Load(image, {"C:\\MZ.EXE", {"-x"}, {}}), "");
    dosvm::Cpu& cpu = mz.Processor();
    EXPECT_EQ(cpu.Get(Reg::CS), dosvm::LOAD_SEGMENT + 1);
    EXPECT_EQ(cpu.Get(Reg::IP), 4);
    EXPECT_EQ(cpu.Get(Reg::SS), dosvm::LOAD_SEGMENT + 2);
    EXPECT_EQ(cpu.Get(Reg::SP), 0x8000);
    EXPECT_EQ(cpu.Get(Reg::DS), PSP_SEGMENT);
    EXPECT_EQ(cpu.Get(Reg::ES), PSP_SEGMENT);
    EXPECT_EQ(cpu.Peek16(Linear(dosvm::LOAD_SEGMENT + 1, 5)), dosvm::LOAD_SEGMENT);
    EXPECT_EQ(cpu.Peek16(Linear(PSP_SEGMENT, PSP_MEMORY_TOP)), dosvm::MEMORY_TOP_SEGMENT);

    dosvm::RunResult result = mz.Run(LIMIT);
    ASSERT_TRUE(result.exited) << result.failure;
    EXPECT_EQ(result.exitCode, 0xAB);
}

TEST_F(TestPc, RefusesAnMzThatDoesNotFitOrLiesAboutItsLength)
{
    Bytes big = {'M', 'Z', 0, 0, 1, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    big.resize(512, 0);
    Bytes truncated = big;
    truncated[4] = 3;  // three pages in a file of one

    dosfs::Disk ownDisk;
    VirtualCard ownCard;
    dosvm::Pc mz(ownDisk, ownCard);
    EXPECT_NE(mz.Load(big, {"C:\\BIG.EXE", {}, {}}).find("does not fit"), std::string::npos);
    EXPECT_NE(mz.Load(truncated, {"C:\\CUT.EXE", {}, {}}).find("header"), std::string::npos);
}

TEST_F(TestPc, GivesTheBlockItIsToldToWhateverTheHeaderAsksWhenTheModuleFits)
{
    Bytes greedy = {'M', 'Z', 0, 0, 1, 0, 0, 0, 2, 0, 0xFF, 0xFF, 0xFF, 0xFF};  // 30 paragraphs, then 1 MB
    greedy.resize(512, 0);
    dosfs::Disk ownDisk;
    VirtualCard ownCard;
    dosvm::Pc mz(ownDisk, ownCard);
    constexpr uint32_t JUST_THE_MODULE = 0x10 + 30;
    ASSERT_EQ(mz.Load(greedy, {"C:\\GREEDY.EXE", {}, {}, JUST_THE_MODULE}), "");
    EXPECT_EQ(mz.Processor().Peek16(Linear(PSP_SEGMENT, PSP_MEMORY_TOP)), PSP_SEGMENT + JUST_THE_MODULE);
    EXPECT_NE(mz.Load(greedy, {"C:\\GREEDY.EXE", {}, {}, JUST_THE_MODULE - 1}).find("does not hold"),
              std::string::npos);
}

// A program that writes one byte into the paragraph before the end of its
// block (PSP:2), or into the one after it, and exits.
Bytes WritesNearItsBlockEnd(bool past)
{
    Bytes image = {'M',  'Z', 0,    0,    1, 0, 0,    0, 2, 0,  // last page (patched), one page, header 2 paragraphs
                   0x10, 0,   0x10, 0,                          // 256 bytes of stack beyond the module
                   0,    0,   0x20, 0x01,                       // SS:SP 0000:0120
                   0,    0,   0,    0,    0, 0, 0x1C, 0, 0, 0};
    image.resize(32, 0);
    Bytes code = {0xA1, 0x02, 0x00};  // mov ax,[0002]: DS is the PSP
    if (!past)
        code.push_back(0x48);  // dec ax
    Bytes rest = {0x8E, 0xC0,  // mov es,ax
                  0x26, 0xC6, 0x06, static_cast<uint8_t>(past ? 0x00 : 0x0F),
                  0x00, 0x00,  // mov byte [es:..],0
                  0xB8, 0x00, 0x4C, 0xCD,
                  0x21};  // mov ax,4C00h; int 21h
    code.insert(code.end(), rest.begin(), rest.end());
    code.resize(32, 0x90);
    image.insert(image.end(), code.begin(), code.end());
    image[2] = static_cast<uint8_t>(image.size());
    return image;
}

TEST_F(TestPc, EndsARunThatWrotePastItsMemoryBlockAsDosWouldFindAtTheExit)
{
    const dosvm::ProgramStart start = {"C:\\NEAR.EXE", {}, {}};
    dosvm::RunResult inside = Run(WritesNearItsBlockEnd(false), "", LIMIT, start);
    EXPECT_TRUE(inside.exited) << inside.failure;
    dosvm::RunResult past = Run(WritesNearItsBlockEnd(true), "", LIMIT, start);
    EXPECT_FALSE(past.exited);
    EXPECT_NE(past.failure.find("wrote past its memory block"), std::string::npos) << past.failure;
}

// The start-up code of our programs reads these three places.
TEST_F(TestPc, PutsTheCommandTailEnvironmentAndProgramNameWhereDosDoes)
{
    Run(Com({0xB8, 0x00, 0x4C, 0xCD, 0x21}), "", LIMIT, {"C:\\MIXER.EXE", {"l", "-10"}, {"A=1", "windir=W"}});
    EXPECT_EQ(Text(Linear(PSP_SEGMENT, PSP_COMMAND_TAIL), 8), "\x06 l -10\r");
    const std::string ENVIRONMENT("A=1\0windir=W\0\0\1\0C:\\MIXER.EXE\0", 29);
    EXPECT_EQ(Text(Linear(Word(PSP_ENVIRONMENT), 0), ENVIRONMENT.size()), ENVIRONMENT);
}

// ---------------------------------------------------------------- ending

TEST_F(TestPc, EndsARunThatGoesWrongWithAClearFailure)
{
    struct Case {
        const char* what;
        Bytes code;
        const char* failure;
    };
    const Case CASES[] = {
        {"an endless loop", {0xEB, 0xFE}, "no end after 100000 instructions (now at 1234:0100)"},
        {"an invalid instruction", {0x90, 0xFF, 0xFF}, "invalid instruction at 1234:0101 (FF FF"},
        {"a jump to where no memory is", {0xEA, 0x00, 0x00, 0x00, 0xA0}, "invalid instruction at A000:0000"},
        {"a jump into memory nothing was loaded into",
         {0xE9, 0xFD, 0x7E},
         "int 03h with AX=0000 at 1234:8000: not a service of this PC (a breakpoint, or a jump into memory"},
        {"a DOS service this PC lacks",
         {0xB4, 0x2A, 0xCD, 0x21},
         "int 21h with AX=2A00 at 1234:0102: not a service of this PC"},
        {"a BIOS service this PC lacks", {0xB4, 0x00, 0xCD, 0x16}, "int 16h with AX=0000 at 1234:0102"},
        {"a halt with interrupts off", {0xFA, 0xF4}, "HLT before 1234:0102 with no interrupt to end it"},
        {"a division by zero", {0x31, 0xC0, 0xF6, 0xF0}, "CPU exception 0 (divide error) at 1234:0102"},
        {"a 32-bit port write", {0x90, 0x66, 0xEF}, "32-bit port access at 1234:0101"},
    };
    for (const Case& c : CASES) {
        dosvm::RunResult result = Run(Com(c.code));
        EXPECT_FALSE(result.exited) << c.what;
        EXPECT_NE(result.failure.find(c.failure), std::string::npos) << c.what << ": " << result.failure;
    }
}

// DOS's version call: AL the major version, AH the minor (3.30 is 03h and
// 1Eh); no OEM and no serial number in BX and CX. DOS 1 has no such call
// and leaves all but AL = 0 as they were.
TEST_F(TestPc, TellsTheDosVersionItIsSet)
{
    const Bytes CODE = {0xBB, 0xFF, 0xFF,        // mov bx,FFFFh
                        0x89, 0xD9,              // mov cx,bx
                        0xB8, 0x00, 0x30,        // mov ax,3000h
                        0xCD, 0x21,              // int 21h
                        0xA3, 0x80, 0x01,        // mov [0180h],ax
                        0x09, 0xCB,              // or bx,cx
                        0x89, 0x1E, 0x82, 0x01,  // mov [0182h],bx
                        0xCD, 0x20};             // int 20h, which DOS 1 has too
    const struct {
        std::optional<std::pair<uint8_t, uint8_t>> version;
        uint16_t ax;
        uint16_t bxOrCx;
    } CASES[] = {{std::nullopt, 0x1E03, 0},
                 {std::pair{2, 11}, 0x0B02, 0},
                 {std::pair{5, 0}, 0x0005, 0},
                 {std::pair{1, 25}, 0x3000, 0xFFFF}};
    for (const auto& c : CASES) {
        dosVersion = c.version;
        dosvm::RunResult result = Run(Com(CODE, {0, 0, 0, 0}));
        ASSERT_TRUE(result.exited) << result.failure;
        EXPECT_EQ(Word(0x180), c.ax);
        EXPECT_EQ(Word(0x182), c.bxOrCx);
    }
}

// Tries to set FLAGS bits 12 to 14, keeps what PUSHF then stores at 0180h,
// runs the three bytes of a case and exits.
TEST_F(TestPc, ActsAsAnOlderProcessorInWhatPushfStoresAndInTheInstructionsItHas)
{
    struct Case {
        const char* what;
        dosvm::CpuModel model;
        Bytes instruction;
        uint16_t flagsHigh;   // bits 12 to 15 of the stored FLAGS
        const char* failure;  // "" when the run ends through DOS
    };
    const Bytes NOTHING = {0x90, 0x90, 0x90};
    const Case CASES[] = {
        {"a 386 sets them", dosvm::CpuModel::I386, NOTHING, 0x7000, ""},
        {"a 286 keeps them clear", dosvm::CpuModel::I286, NOTHING, 0x0000, ""},
        {"an 8086 keeps them all set", dosvm::CpuModel::I8086, NOTHING, 0xF000, ""},
        {"a 286 has PUSH with an immediate", dosvm::CpuModel::I286, {0x6A, 0x01, 0x58}, 0x0000, ""},
        {"an 8086 has not",
         dosvm::CpuModel::I8086,
         {0x6A, 0x01, 0x58},
         0xF000,
         "instruction at 1234:010A (6A 01 58) that an 8086 does not have"},
        {"a 286 has no 32-bit operands",
         dosvm::CpuModel::I286,
         {0x66, 0x40, 0x90},
         0x0000,
         "instruction at 1234:010A (66 40 90) that a 286 does not have"},
        {"nor MOVZX", dosvm::CpuModel::I286, {0x0F, 0xB6, 0xC0}, 0x0000, "(0F B6 C0) that a 286"},
        {"nor FS", dosvm::CpuModel::I286, {0x64, 0xA0, 0x00}, 0x0000, "(64 A0 00) that a 286"},
    };
    for (const Case& c : CASES) {
        Bytes code = {0xB8, 0x00, 0x70, 0x50, 0x9D,   // mov ax,7000h; push ax; popf
                      0x9C, 0x58, 0xA3, 0x80, 0x01};  // pushf; pop ax; mov [0180h],ax
        code.insert(code.end(), c.instruction.begin(), c.instruction.end());
        code.insert(code.end(), {0xB8, 0x00, 0x4C, 0xCD, 0x21});
        model = c.model;
        dosvm::RunResult result = Run(Com(code));
        EXPECT_EQ(Word(DATA) & 0xF000, c.flagsHigh) << c.what;
        EXPECT_EQ(result.exited, !*c.failure) << c.what << ": " << result.failure;
        if (*c.failure) {
            EXPECT_NE(result.failure.find(c.failure), std::string::npos) << c.what << ": " << result.failure;
        }
    }
}

TEST_F(TestPc, StopsARunawayAtExactlyTheBound)
{
    dosvm::RunResult result = Run(Com({0x90, 0xEB, 0xFD}), "", 1001);  // nop; jmp back to the nop
    EXPECT_FALSE(result.exited);
    EXPECT_EQ(result.instructions, 1001u);
}

// What the benchmarks read: every instruction the CPU retires, the ROM's
// entry and IRET included; a repeated string instruction once.
TEST_F(TestPc, CountsInstructionsAndPortAccessesExactly)
{
    struct Case {
        const char* what;
        Bytes code;
        uint64_t instructions;
        uint64_t ports;
    };
    const Case CASES[] = {
        {"a loop of five", {0xB9, 5, 0, 0xE2, 0xFE, 0xB8, 0x00, 0x4C, 0xCD, 0x21}, 1 + 5 + 1 + 1 + 1, 0},
        {"rep stosb over 100 bytes",
         {0xB9, 100, 0, 0xBF, 0x00, 0x02, 0xF3, 0xAA, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
         1 + 1 + 1 + 1 + 1 + 1,
         0},
        {"a DOS call that returns",
         {0xB8, 0x24, 0x35, 0xCD, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21},
         1 + 1 + 2 + 1 + 1 + 1,
         0},
        {"three port accesses", {0xBA, 0x88, 0x03, 0xEC, 0xFA, 0xEE, 0xFB, 0xEE, 0xB8, 0x00, 0x4C, 0xCD, 0x21}, 9, 3},
    };
    for (const Case& c : CASES) {
        dosvm::RunResult result = Run(Com(c.code));
        ASSERT_TRUE(result.exited) << c.what << ": " << result.failure;
        EXPECT_EQ(result.instructions, c.instructions) << c.what;
        EXPECT_EQ(result.portAccesses, c.ports) << c.what;
    }
}

TEST_F(TestPc, GivesTheCardEveryAccessWithTheInterruptFlagOfTheMoment)
{
    // mov dx,300h; in al,dx; cli; out dx,al; sti; out 21h,al; exit
    Run(Com({0xBA, 0x00, 0x03, 0xEC, 0xFA, 0xEE, 0xFB, 0xE6, 0x21, 0xB8, 0x00, 0x4C, 0xCD, 0x21}));
    uint8_t mask = card.Controllers().Chip(0).mask;
    EXPECT_EQ(trace::Describe(card.Trace()), "in 300 ff\nout 300 ff cli\nout 21 ff\n");
    EXPECT_EQ(mask, 0xFF);  // the PC's controllers sit on the card's bus
}

// ---------------------------------------------------------------- DOS's handlers

// Installs a handler for vector 24h (patched to 23h or left out), creates
// X.TXT with DI = 1234h, and keeps AX, FLAGS and DI after the call. The
// handler keeps the AX and DI it was called with, counts its calls and
// answers with the byte at ANSWER.
constexpr uint16_t RESULT_AX = 0x190, RESULT_FLAGS = 0x192, RESULT_DI = 0x194;
constexpr uint16_t HANDLER_AX = 0x196, HANDLER_DI = 0x198, HANDLER_CALLS = 0x19A, ANSWER = 0x19B;
Bytes CreateWithHandler(uint8_t vector, uint8_t answer, bool install)
{
    Bytes code = {
        0xB8, vector, 0x25,              // 0100 mov ax,25xxh
        0xBA, 0x25,   0x01,              // 0103 mov dx,0125h (the handler)
        0xCD, 0x21,                      // 0106 int 21h
        0xBF, 0x34,   0x12,              // 0108 mov di,1234h
        0xB4, 0x3C,                      // 010B mov ah,3Ch
        0x31, 0xC9,                      // 010D xor cx,cx
        0xBA, 0x80,   0x01,              // 010F mov dx,0180h ("X.TXT")
        0xCD, 0x21,                      // 0112 int 21h
        0xA3, 0x90,   0x01,              // 0114 mov [RESULT_AX],ax
        0x9C, 0x58,                      // 0117 pushf; pop ax
        0xA3, 0x92,   0x01,              // 0119 mov [RESULT_FLAGS],ax
        0x89, 0x3E,   0x94, 0x01,        // 011C mov [RESULT_DI],di
        0xB8, 0x00,   0x4C,              // 0120 mov ax,4C00h
        0xCD, 0x21,                      // 0123 int 21h
        0x2E, 0xA3,   0x96, 0x01,        // 0125 mov [cs:HANDLER_AX],ax
        0x2E, 0x89,   0x3E, 0x98, 0x01,  // 0129 mov [cs:HANDLER_DI],di
        0x2E, 0xFE,   0x06, 0x9A, 0x01,  // 012E inc byte [cs:HANDLER_CALLS]
        0x2E, 0xA0,   0x9B, 0x01,        // 0133 mov al,[cs:ANSWER]
        0xCF,                            // 0137 iret
    };
    if (!install)
        code[6] = code[7] = 0x90;
    Bytes data = {'X', '.', 'T', 'X', 'T', 0};
    data.resize(ANSWER - DATA, 0);
    data.push_back(answer);
    return Com(code, data);
}

TEST_F(TestPc, CallsTheProgramsOwnHandlersOnCriticalErrorsAndCtrlBreak)
{
    struct Case {
        const char* what;
        uint8_t vector;
        bool install;
        uint8_t answer;
        const char* faults;
        int calls;
        bool carry;
        uint16_t ax;
        bool created;
    };
    const Case CASES[] = {
        {"Fail: the call fails with the create's own code", 0x24, true, 3, "create:X.TXT=critical2", 1, true, 5, false},
        {"Retry: the call is made again", 0x24, true, 1, "create:X.TXT#1=critical0", 1, false, 5, true},
        {"no handler of its own: DOS's fails the call", 0x24, false, 0, "create:X.TXT=critical2", 0, true, 5, false},
        {"Ctrl-Break: the handler returns, the call is made", 0x23, true, 0, "create:x.txt=break", 1, false, 5, true},
        {"no fault: no handler runs", 0x24, true, 3, "", 0, false, 5, true},
    };
    for (const Case& c : CASES) {
        std::filesystem::remove(drive + "/X.TXT");
        dosvm::RunResult result = Run(CreateWithHandler(c.vector, c.answer, c.install), c.faults);
        ASSERT_TRUE(result.exited) << c.what << ": " << result.failure;
        EXPECT_EQ(Byte(HANDLER_CALLS), c.calls) << c.what;
        EXPECT_EQ(Word(RESULT_FLAGS) & dosvm::FLAG_CARRY, c.carry ? 1 : 0) << c.what;
        EXPECT_EQ(Word(RESULT_AX), c.ax) << c.what;
        EXPECT_EQ(Word(RESULT_DI), 0x1234) << c.what << ": DOS gives the caller's registers back";
        EXPECT_EQ(Exists("X.TXT"), c.created) << c.what;
    }
}

// Installs a critical-error handler that answers Fail and counts its calls,
// then makes one call of each kind on X.TXT (there, holding "ab"): get its
// attributes, open it for reading and writing, read a byte, write one, close
// it, rename it to Y.TXT, delete Y.TXT, create Z.TXT. After each it keeps
// AX and the low byte of FLAGS, three bytes a call from CALL_RESULTS.
constexpr uint16_t CALL_RESULTS = 0x300, FAIL_CALLS = 0x21F;
Bytes EveryFileCallAnsweringFail()
{
    Bytes code;
    auto emit = [&code](const Bytes& bytes) { code.insert(code.end(), bytes.begin(), bytes.end()); };
    std::vector<size_t> records;  // where each call of the recorder ends
    auto callAndRecord = [&](const Bytes& setup, const Bytes& then = {}) {
        emit(setup);
        emit({0xCD, 0x21});  // int 21h
        emit(then);
        emit({0xE8, 0, 0});  // call record
        records.push_back(code.size());
    };
    emit({0xB8, 0x24, 0x25, 0xBA, 0, 0, 0xCD, 0x21});  // mov ax,2524h; mov dx,handler; int 21h
    constexpr size_t HANDLER_ADDRESS = 4;
    emit({0xBE, 0x00, 0x03});                                           // mov si,CALL_RESULTS
    callAndRecord({0xB8, 0x00, 0x43, 0xBA, 0x00, 0x02});                // mov ax,4300h; mov dx,0200h ("X.TXT")
    callAndRecord({0xB8, 0x02, 0x3D, 0xBA, 0x00, 0x02}, {0x89, 0xC3});  // mov ax,3D02h; mov dx,0200h; .. mov bx,ax
    callAndRecord({0xB4, 0x3F, 0xB9, 0x01, 0x00, 0xBA, 0x10, 0x02});    // mov ah,3Fh; mov cx,1; mov dx,0210h
    callAndRecord({0xB4, 0x40, 0xB9, 0x01, 0x00, 0xBA, 0x10, 0x02});    // mov ah,40h; mov cx,1; mov dx,0210h
    callAndRecord({0xB4, 0x3E});                                        // mov ah,3Eh
    callAndRecord({0xB4, 0x56, 0xBA, 0x00, 0x02, 0xBF, 0x08, 0x02});    // mov ah,56h; dx "X.TXT", di "Y.TXT"
    callAndRecord({0xB4, 0x41, 0xBA, 0x08, 0x02});                      // mov ah,41h; mov dx,0208h ("Y.TXT")
    callAndRecord({0xB4, 0x3C, 0x31, 0xC9, 0xBA, 0x18, 0x02});          // mov ah,3Ch; xor cx,cx; dx "Z.TXT"
    emit({0xB8, 0x00, 0x4C, 0xCD, 0x21});                               // mov ax,4C00h; int 21h
    uint16_t record = static_cast<uint16_t>(0x100 + code.size());
    emit({0x89, 0x04,        // mov [si],ax
          0x9F,              // lahf
          0x88, 0x64, 0x02,  // mov [si+2],ah
          0x83, 0xC6, 0x03,  // add si,3
          0xC3});            // ret
    uint16_t handler = static_cast<uint16_t>(0x100 + code.size());
    emit({0x2E, 0xFE, 0x06, 0x1F, 0x02,  // inc byte [cs:FAIL_CALLS]
          0xB0, 0x03,                    // mov al,3 (Fail)
          0xCF});                        // iret
    code[HANDLER_ADDRESS] = static_cast<uint8_t>(handler);
    code[HANDLER_ADDRESS + 1] = static_cast<uint8_t>(handler >> 8);
    for (size_t end : records) {
        uint16_t displacement = static_cast<uint16_t>(record - (0x100 + end));
        code[end - 2] = static_cast<uint8_t>(displacement);
        code[end - 1] = static_cast<uint8_t>(displacement >> 8);
    }
    EXPECT_LE(code.size(), 0x100u);
    code.resize(0x100, 0x90);
    Bytes data(0x20, 0);  // 0200h X.TXT, 0208h Y.TXT, 0210h the byte read and written, 0218h Z.TXT, FAIL_CALLS
    for (auto [at, name] : {std::pair{0x00, "X.TXT"}, {0x08, "Y.TXT"}, {0x18, "Z.TXT"}})
        std::copy(name, name + 5, data.begin() + at);
    emit(data);
    return code;
}

// What DOS puts into AX for a call whose critical error the program's
// handler answered with Fail: the function's ordinary code (83 goes only
// into the extended error), which a program that keeps no record of its
// own cannot tell from a refusal.
TEST_F(TestPc, AnswersACallFailedAtItsCriticalErrorWithTheFunctionsOwnCode)
{
    struct Case {
        const char* faults;
        int call;  // which of the calls, from 0
        uint16_t ax;
    } const CASES[] = {
        {"attr:X.TXT=critical2", 0, 5},   {"open:X.TXT=critical2", 1, 5},   {"read:X.TXT=critical2", 2, 5},
        {"write:X.TXT=critical0", 3, 5},  {"close:X.TXT=critical0", 4, 6},  {"rename:X.TXT=critical0", 5, 5},
        {"delete:Y.TXT=critical0", 6, 5}, {"create:Z.TXT=critical0", 7, 5},
    };
    for (const Case& c : CASES) {
        for (const char* name : {"X.TXT", "Y.TXT", "Z.TXT"})
            std::filesystem::remove(drive + "/" + name);
        std::ofstream(drive + "/X.TXT", std::ios::binary) << "ab";
        dosvm::RunResult result = Run(EveryFileCallAnsweringFail(), c.faults);
        ASSERT_TRUE(result.exited) << c.faults << ": " << result.failure;
        EXPECT_EQ(Byte(FAIL_CALLS), 1) << c.faults;
        uint16_t at = static_cast<uint16_t>(CALL_RESULTS + 3 * c.call);
        EXPECT_EQ(Word(at), c.ax) << c.faults;
        EXPECT_EQ(Byte(at + 2) & dosvm::FLAG_CARRY, 1) << c.faults;
        for (int before = 0; before < c.call; before++)
            EXPECT_EQ(Byte(static_cast<uint16_t>(CALL_RESULTS + 3 * before + 2)) & dosvm::FLAG_CARRY, 0)
                << c.faults << ": call " << before;
    }
}

// Opens X.TXT (there, holding "abc") for reading, moves its pointer CX:DX
// bytes from origin AL, keeps AX, DX and FLAGS' low byte at 0220h, closes
// it; then the same move on handle 19, which names no file, kept at 0226h.
Bytes SeeksInAFile(uint8_t origin, uint16_t high, uint16_t low)
{
    Bytes code = {
        0xB8,
        0x00,
        0x3D,
        0xBA,
        0x00,
        0x02,
        0xCD,
        0x21,  // mov ax,3D00h; mov dx,0200h ("X.TXT"); int 21h
        0x89,
        0xC3,  // mov bx,ax
        0xBF,
        0x20,
        0x02,  // mov di,0220h
        0xE8,
        0x12,
        0x00,  // call seek
        0xB4,
        0x3E,
        0xCD,
        0x21,  // mov ah,3Eh; int 21h
        0xBB,
        0x13,
        0x00,  // mov bx,19
        0xE8,
        0x09,
        0x00,  // call seek
        0xB8,
        0x00,
        0x4C,
        0xCD,
        0x21,  // mov ax,4C00h; int 21h
        0x90,
        0x90,
        0x90,
        0x90,  // (to seek)
        0xB4,
        0x42,
        0xB0,
        origin,  // seek: mov ah,42h; mov al,origin
        0xB9,
        static_cast<uint8_t>(high),
        static_cast<uint8_t>(high >> 8),  // mov cx,high
        0xBA,
        static_cast<uint8_t>(low),
        static_cast<uint8_t>(low >> 8),  // mov dx,low
        0xCD,
        0x21,  // int 21h
        0x89,
        0x05,
        0x89,
        0x55,
        0x02,  // mov [di],ax; mov [di+2],dx
        0x9F,
        0x88,
        0x65,
        0x04,  // lahf; mov [di+4],ah
        0x83,
        0xC7,
        0x06,
        0xC3,  // add di,6; ret
    };
    code.resize(0x100, 0x90);
    Bytes data(0x30, 0);
    std::copy_n("X.TXT", 5, data.begin());
    code.insert(code.end(), data.begin(), data.end());
    return code;
}

// DOS's move of a file's pointer: DX:AX the position it ends at, from the
// file's start, its pointer or its end, a 32-bit position that wraps; an
// origin past the end is an invalid function (1), a handle that names no
// file an invalid handle (6).
TEST_F(TestPc, MovesAFilesPointerAsDosDoes)
{
    struct Case {
        uint8_t origin;
        uint16_t high, low;
        bool carry;
        uint32_t position;  // or the error in the low word
        const char* faults;
    } const CASES[] = {
        {2, 0, 0, false, 3, ""},       {2, 0xFFFF, 0xFFFF, false, 2, ""},
        {0, 1, 5, false, 0x10005, ""}, {1, 0, 2, false, 2, ""},
        {3, 0, 0, true, 1, ""},        {2, 0, 0, true, 6, "seek:X.TXT=6"},
    };
    for (const Case& c : CASES) {
        std::ofstream(drive + "/X.TXT", std::ios::binary) << "abc";
        dosvm::RunResult result = Run(SeeksInAFile(c.origin, c.high, c.low), c.faults);
        ASSERT_TRUE(result.exited) << c.faults << ": " << result.failure;
        std::string what = std::to_string(c.origin) + " " + std::to_string(c.high) + ":" + std::to_string(c.low);
        EXPECT_EQ(Byte(0x224) & dosvm::FLAG_CARRY, c.carry ? 1 : 0) << what;
        EXPECT_EQ(Word(0x220), static_cast<uint16_t>(c.position)) << what;
        if (!c.carry)
            EXPECT_EQ(Word(0x222), c.position >> 16) << what;
        EXPECT_EQ(Byte(0x22A) & dosvm::FLAG_CARRY, 1) << what << ": handle 19";
        EXPECT_EQ(Word(0x226), 6) << what << ": handle 19";
    }
}

TEST_F(TestPc, DosOwnCtrlBreakHandlerEndsTheProgramWithReturnCodeZero)
{
    dosvm::RunResult result = Run(CreateWithHandler(0x23, 0, false), "create:X.TXT=break");
    ASSERT_TRUE(result.exited) << result.failure;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Word(RESULT_DI), 0) << "the program went on after the call";
    EXPECT_FALSE(Exists("X.TXT"));
}

// What the program's int 23h handler does.
enum BreakHandler { DOS_OWN, RETURNS, EXITS_255 };

// Installs a Ctrl-Break handler that counts its calls at 019Ah (unless DOS's
// own is kept) and a critical-error handler that answers Retry; creates
// X.TXT, writes "hi" to it and closes it; creates Y.TXT, closes it; exits.
Bytes WritesTwoFiles(BreakHandler handler)
{
    Bytes code = {
        0xB8, 0x23, 0x25,              // 0100 mov ax,2523h
        0xBA, 0x40, 0x01,              // 0103 mov dx,0140h (the break handler)
        0xCD, 0x21,                    // 0106 int 21h
        0xB8, 0x24, 0x25,              // 0108 mov ax,2524h
        0xBA, 0x3D, 0x01,              // 010B mov dx,013Dh (the critical-error handler)
        0xCD, 0x21,                    // 010E int 21h
        0xB4, 0x3C,                    // 0110 mov ah,3Ch
        0x31, 0xC9,                    // 0112 xor cx,cx
        0xBA, 0x80, 0x01,              // 0114 mov dx,0180h ("X.TXT")
        0xCD, 0x21,                    // 0117 int 21h
        0x89, 0xC3,                    // 0119 mov bx,ax
        0xB4, 0x40,                    // 011B mov ah,40h
        0xB9, 0x02, 0x00,              // 011D mov cx,2
        0xBA, 0x8C, 0x01,              // 0120 mov dx,018Ch ("hi")
        0xCD, 0x21,                    // 0123 int 21h
        0xB4, 0x3E,                    // 0125 mov ah,3Eh
        0xCD, 0x21,                    // 0127 int 21h
        0xB4, 0x3C,                    // 0129 mov ah,3Ch
        0x31, 0xC9,                    // 012B xor cx,cx
        0xBA, 0x86, 0x01,              // 012D mov dx,0186h ("Y.TXT")
        0xCD, 0x21,                    // 0130 int 21h
        0x89, 0xC3,                    // 0132 mov bx,ax
        0xB4, 0x3E,                    // 0134 mov ah,3Eh
        0xCD, 0x21,                    // 0136 int 21h
        0xB8, 0x00, 0x4C,              // 0138 mov ax,4C00h
        0xCD, 0x21,                    // 013B int 21h
        0xB0, 0x01,                    // 013D mov al,1 (Retry)
        0xCF,                          // 013F iret
        0x2E, 0xFE, 0x06, 0x9A, 0x01,  // 0140 inc byte [cs:019Ah]
    };
    if (handler == DOS_OWN)
        code[6] = code[7] = 0x90;
    if (handler == EXITS_255)
        code.insert(code.end(), {0xB8, 0xFF, 0x4C, 0xCD, 0x21});  // 0145 mov ax,4CFFh; int 21h
    else
        code.push_back(0xCF);  // 0145 iret
    Bytes data = {'X', '.', 'T', 'X', 'T', 0, 'Y', '.', 'T', 'X', 'T', 0, 'h', 'i'};
    data.resize(0x20, 0);
    return Com(code, data);
}

// DOS meets a Ctrl-Break as it enters the call: the handler runs before the
// call is made, and the call is made (once, and breaks no more) only when
// the handler returns.
TEST_F(TestPc, CtrlBreakAtAFileCallComesBeforeTheCallWhichIsMadeOnceWhenTheHandlerReturns)
{
    struct Case {
        const char* what;
        BreakHandler handler;
        const char* faults;
        int calls;  // of the program's break handler
        uint8_t exitCode;
        const char* x;  // X.TXT afterwards; nullptr: not there
        bool y;         // Y.TXT there
    } const CASES[] = {
        {"a create: made once the handler returns", RETURNS, "create:X.TXT=break", 1, 0, "hi", true},
        {"a write: its bytes once", RETURNS, "write:X.TXT=break", 1, 0, "hi", true},
        {"a close, by the name its handle was opened with", RETURNS, "close:x.txt=break", 1, 0, "hi", true},
        {"a rule without #K: each matching call breaks once", RETURNS, "create:*=break", 2, 0, "hi", true},
        {"#2: only the second call", RETURNS, "create:*#2=break", 1, 0, "hi", true},
        {"a Retry at int 24h after it: no second break", RETURNS, "create:X.TXT=break,create:X.TXT#1=critical0", 1, 0,
         "hi", true},
        {"the handler ends the run: the call is never made", EXITS_255, "create:X.TXT=break", 1, 255, nullptr, false},
        {"DOS's own handler ends the program before the create", DOS_OWN, "create:X.TXT=break", 0, 0, nullptr, false},
        {"DOS's own handler before the write: the file stays empty", DOS_OWN, "write:X.TXT=break", 0, 0, "", false},
        {"#2 under DOS's own handler: the first create made, the second never", DOS_OWN, "create:*#2=break", 0, 0, "hi",
         false},
    };
    for (const Case& c : CASES) {
        std::filesystem::remove(drive + "/X.TXT");
        std::filesystem::remove(drive + "/Y.TXT");
        dosvm::RunResult result = Run(WritesTwoFiles(c.handler), c.faults);
        ASSERT_TRUE(result.exited) << c.what << ": " << result.failure;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        EXPECT_EQ(Byte(HANDLER_CALLS), c.calls) << c.what;
        EXPECT_EQ(Exists("X.TXT"), c.x != nullptr) << c.what;
        if (c.x) {
            EXPECT_EQ(Contents("X.TXT"), c.x) << c.what;
        }
        EXPECT_EQ(Exists("Y.TXT"), c.y) << c.what;
    }
}

// DOS closes what a program leaves open when it ends; the PC names each
// handle the program's own exit left open, but none when a Ctrl-Break ended
// the program at whatever call it was in.
TEST_F(TestPc, NamesTheHandlesAProgramLeavesOpenAtItsOwnExit)
{
    struct Case {
        const char* what;
        BreakHandler handler;
        const char* faults;
        uint8_t exitCode;
        bool reported;  // X.TXT, handle 5
    } const CASES[] = {
        {"its own exit", RETURNS, "", 0, true},
        {"its own exit after its break handler returned", RETURNS, "close:Y.TXT=break", 0, true},
        {"its break handler ends the run", EXITS_255, "close:Y.TXT=break", 255, false},
        {"DOS's break handler ends the program", DOS_OWN, "close:Y.TXT=break", 0, false},
    };
    for (const Case& c : CASES) {
        Bytes leaves = WritesTwoFiles(c.handler);
        for (int at = 0x25; at < 0x29; at++)  // no close of X.TXT
            leaves[at] = 0x90;
        dosvm::RunResult result = Run(leaves, c.faults);
        ASSERT_TRUE(result.exited) << c.what << ": " << result.failure;
        EXPECT_EQ(result.exitCode, c.exitCode) << c.what;
        ASSERT_EQ(result.leftOpen.size(), c.reported ? 1u : 0u) << c.what;
        if (c.reported) {
            EXPECT_EQ(result.leftOpen[0].handle, 5) << c.what;
            EXPECT_EQ(result.leftOpen[0].dosName, "X.TXT") << c.what;
        }
        EXPECT_TRUE(disk.CloseAll().empty()) << c.what << ": DOS closed every handle";
        EXPECT_EQ(Contents("X.TXT"), "hi") << c.what;
    }
    EXPECT_TRUE(Run(WritesTwoFiles(RETURNS)).leftOpen.empty()) << "a careful program";
}

// Installs a Ctrl-Break handler (unless left out) that counts its calls,
// then reads vector 08h into 0190h and 0192h and exits.
TEST_F(TestPc, CtrlBreakAtAVectorCallComesBeforeTheCallWhichIsMadeWhenTheHandlerReturns)
{
    struct Case {
        const char* what;
        bool install;
        const char* faults;
        int calls;
        uint16_t offset, segment;  // what the program read
    } const CASES[] = {
        {"its own handler returns: the call is made", true, "vector:08=break", 1, 0x0080, 0xF000},
        {"only its own vector counts", true, "vector:09=break", 0, 0x0080, 0xF000},
        {"DOS's handler: the program ends before the call", false, "vector:08=break", 0, 0, 0},
    };
    for (const Case& c : CASES) {
        Bytes code = {0xB8, 0x23, 0x25,              // 0100 mov ax,2523h
                      0xBA, 0x20, 0x01,              // 0103 mov dx,0120h (the handler)
                      0xCD, 0x21,                    // 0106 int 21h
                      0xB8, 0x08, 0x35,              // 0108 mov ax,3508h
                      0xCD, 0x21,                    // 010B int 21h
                      0x89, 0x1E, 0x90, 0x01,        // 010D mov [0190h],bx
                      0x8C, 0x06, 0x92, 0x01,        // 0111 mov [0192h],es
                      0xB8, 0x00, 0x4C, 0xCD, 0x21,  // 0115 exit
                      0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x2E, 0xFE, 0x06, 0x9A, 0x01,  // 0120 inc byte [cs:019Ah]
                      0xCF};                                                             // 0125 iret
        if (!c.install)
            code[6] = code[7] = 0x90;
        dosvm::RunResult result = Run(Com(code, Bytes(0x20, 0)), c.faults);
        ASSERT_TRUE(result.exited) << c.what << ": " << result.failure;
        EXPECT_EQ(result.exitCode, 0) << c.what;
        EXPECT_EQ(Byte(HANDLER_CALLS), c.calls) << c.what;
        EXPECT_EQ(Word(0x190), c.offset) << c.what;
        EXPECT_EQ(Word(0x192), c.segment) << c.what;
    }
}

TEST_F(TestPc, TellsTheCriticalErrorHandlerWhatFailedWhereAsDosDoes)
{
    Run(CreateWithHandler(0x24, 3, true), "create:X.TXT=critical2");
    EXPECT_EQ(Word(HANDLER_AX), 0x1D02);    // a write to the directory, Fail and Retry allowed; drive C:
    EXPECT_EQ(Word(HANDLER_DI) & 0xFF, 2);  // drive not ready
}

TEST_F(TestPc, EndsTheRunWhenTheCriticalErrorHandlerAnswersWhatThisPcDoesNotModel)
{
    dosvm::RunResult result = Run(CreateWithHandler(0x24, 2, true), "create:X.TXT=critical2");
    EXPECT_FALSE(result.exited);
    EXPECT_NE(result.failure.find("answered 2"), std::string::npos) << result.failure;
}

// ---------------------------------------------------------------- interrupts from the bus

// With interrupts off: hooks a vector, unmasks a line, opens a window of
// three bytes (patched per case), counts down, then exits with the number of
// times the handler ran. The handler keeps the high byte of its FLAGS at
// 0181h and ends the interrupt at the master.
constexpr uint16_t HANDLER_FLAGS_HIGH = 0x181;
constexpr uint16_t WINDOW = 0x10F;
Bytes CountInterrupts(uint8_t vector, uint8_t maskPort, uint8_t keep, Bytes window, bool install)
{
    Bytes code = {
        0xFA,                              // 0100 cli
        0xB8, vector,   0x25,              // 0101 mov ax,25xxh
        0xBA, 0x1E,     0x01,              // 0104 mov dx,011Eh (the handler)
        0xCD, 0x21,                        // 0107 int 21h
        0xE4, maskPort,                    // 0109 in al,maskPort
        0x24, keep,                        // 010B and al,keep
        0xE6, maskPort,                    // 010D out maskPort,al
        0x90, 0x90,     0x90,              // 010F the window
        0xB9, 0xE8,     0x03,              // 0112 mov cx,1000
        0xE2, 0xFE,                        // 0115 loop $
        0xA0, 0x80,     0x01,              // 0117 mov al,[0180h]
        0xB4, 0x4C,                        // 011A mov ah,4Ch
        0xCD, 0x21,                        // 011C int 21h
        0x50,                              // 011E push ax
        0x2E, 0xFE,     0x06, 0x80, 0x01,  // 011F inc byte [cs:0180h]
        0x9C, 0x58,                        // 0124 pushf; pop ax
        0x2E, 0x88,     0x26, 0x81, 0x01,  // 0126 mov [cs:0181h],ah: the handler's FLAGS
        0xB0, 0x20,                        // 012B mov al,20h
        0xE6, 0x20,                        // 012D out 20h,al
        0x58,                              // 012F pop ax
        0xCF,                              // 0130 iret
    };
    std::copy(window.begin(), window.end(), code.begin() + (WINDOW - 0x100));
    if (!install)
        code[7] = code[8] = 0x90;
    return Com(code, {0, 0xFF});
}

TEST_F(TestPc, DeliversARaisedLineThroughTheVectorOnlyWhileInterruptsAreEnabled)
{
    const Bytes STI = {0xFB, 0x90, 0x90};
    struct Case {
        const char* what;
        int line;
        uint8_t vector, maskPort, keep;
        Bytes window;
        bool install;
        int handled;
        uint8_t mask;  // of the line's controller, after the run
    };
    const Case CASES[] = {
        {"IRQ 5, interrupts enabled", 5, 0x0D, 0x21, 0xDF, STI, true, 1, 0x98},
        {"IRQ 5, interrupts kept off", 5, 0x0D, 0x21, 0xDF, {0x90, 0x90, 0x90}, true, 0, 0x98},
        {"STI; CLI: no instruction boundary with interrupts on",
         5,
         0x0D,
         0x21,
         0xDF,
         {0xFB, 0xFA, 0x90},
         true,
         0,
         0x98},
        {"STI; NOP; CLI: one", 5, 0x0D, 0x21, 0xDF, {0xFB, 0x90, 0xFA}, true, 1, 0x98},
        {"nobody hooked IRQ 5: the PC's own handler ends it", 5, 0x0D, 0x21, 0xDF, STI, false, 0, 0x98},
        {"the bus's IRQ 2 arrives as IRQ 9 and the BIOS passes it to int 0Ah", 9, 0x0A, 0xA1, 0xFD, STI, true, 1, 0x9C},
    };
    for (const Case& c : CASES) {
        card = VirtualCard();
        vcard::ControllerChip& chip = card.Controllers().Chip(c.line >= 8);
        chip.mask |= static_cast<uint8_t>(1u << (c.line & 7));  // until the program unmasks it
        card.Controllers().SetLines(static_cast<uint16_t>(1u << c.line));
        dosvm::RunResult result = Run(CountInterrupts(c.vector, c.maskPort, c.keep, c.window, c.install));
        ASSERT_TRUE(result.exited) << c.what << ": " << result.failure;
        EXPECT_EQ(result.exitCode, c.handled) << c.what;
        if (c.handled) {
            EXPECT_FALSE(Byte(HANDLER_FLAGS_HIGH) & (dosvm::FLAG_INTERRUPT >> 8)) << c.what << ": entered with IF set";
        }
        EXPECT_EQ(chip.mask, c.mask) << c.what;
        EXPECT_EQ(card.Controllers().Chip(0).inService, 0) << c.what;
        EXPECT_EQ(card.Controllers().Chip(1).inService, 0) << c.what;
    }
}

TEST_F(TestPc, HandsTheVectorTableToTheCardsPcWithDosDefaultsBackInPlace)
{
    Run(CountInterrupts(0x0D, 0x21, 0xDF, {0x90, 0x90, 0x90}, true));
    EXPECT_EQ(card.Vector(0x0D), uint32_t{PSP_SEGMENT} << 16 | 0x011E);  // left hooked: a fault the state shows
    Run(CreateWithHandler(0x24, 3, true));
    EXPECT_EQ(card.Vector(0x24), VirtualCard::PowerUpVector(0x24));  // DOS restores 22h to 24h at exit
}

// ---------------------------------------------------------------- the batch interpreter

class TestBatch : public TestPc {
protected:
    // Runs C:\TEST.BAT with C:\EXIT.COM ending with exitCode; what it said.
    std::string RunBatch(const std::string& text, uint8_t exitCode, std::string* failure,
                         const std::vector<std::string>& args = {})
    {
        std::ofstream(drive + "/TEST.BAT", std::ios::binary) << text;
        Bytes exit = Com({0xB8, exitCode, 0x4C, 0xCD, 0x21});  // mov ax,4Cxxh; int 21h
        std::ofstream(drive + "/EXIT.COM", std::ios::binary)
            .write(reinterpret_cast<const char*>(exit.data()), static_cast<std::streamsize>(exit.size()));
        std::string said;
        disk = dosfs::Disk();
        dosvm::Batch batch(
            disk, card, {"PATH=C:\\"}, [](const char*, size_t) {},
            [&said](const char* bytes, size_t count) { said.append(bytes, count); }, LIMIT);
        *failure = batch.Run("C:\\TEST.BAT", args);
        return said;
    }
};

// IF ERRORLEVEL n holds when the last exit code is n or more, as DOS has it;
// NOT turns it round, and a label on the last line is found.
TEST_F(TestBatch, IfErrorlevelHoldsForTheNumberAndEveryCodeAbove)
{
    const std::string text =
        "@ECHO OFF\r\n"
        "C:\\EXIT.COM\r\n"
        "IF ERRORLEVEL 255 ECHO 255\r\n"
        "IF ERRORLEVEL 2 ECHO 2 or more\r\n"
        "IF NOT ERRORLEVEL 1 ECHO 0\r\n"
        "IF ERRORLEVEL 0 ECHO always\r\n"
        "IF ERRORLEVEL 1 GOTO FAILED\r\n"
        "ECHO passed\r\n"
        "GOTO END\r\n"
        ":FAILED\r\n"
        "ECHO failed\r\n"
        "IF ERRORLEVEL 1 C:\\EXIT.COM\r\n"  // a program behind the condition
        ":END";
    struct {
        uint8_t exitCode;
        const char* said;
    } cases[] = {
        {0, "0\r\nalways\r\npassed\r\n"},
        {1, "always\r\nfailed\r\n"},
        {2, "2 or more\r\nalways\r\nfailed\r\n"},
        {254, "2 or more\r\nalways\r\nfailed\r\n"},
        {255, "255\r\n2 or more\r\nalways\r\nfailed\r\n"},
    };
    for (const auto& c : cases) {
        std::string failure;
        EXPECT_EQ(RunBatch(text, c.exitCode, &failure), c.said) << "exit code " << int{c.exitCode};
        EXPECT_EQ(failure, "") << "exit code " << int{c.exitCode};
    }
}

// A program that is not there: the shell says so and ERRORLEVEL keeps the
// code of the program before it, as COMMAND.COM and FreeCOM leave it.
// QUILLON.BAT tests for its tools' files for that reason.
TEST_F(TestBatch, AMissingProgramLeavesErrorlevelAsItWas)
{
    const std::string text =
        "@ECHO OFF\r\n"
        "C:\\EXIT.COM\r\n"
        "C:\\GONE\r\n"
        "IF ERRORLEVEL 1 ECHO 1 or more\r\n"
        "IF NOT ERRORLEVEL 1 ECHO 0\r\n";
    struct {
        uint8_t exitCode;
        const char* said;
    } cases[] = {
        {1, "Bad command or file name\r\n1 or more\r\n"},
        {0, "Bad command or file name\r\n0\r\n"},
    };
    for (const auto& c : cases) {
        std::string failure;
        EXPECT_EQ(RunBatch(text, c.exitCode, &failure), c.said) << "exit code " << int{c.exitCode};
        EXPECT_EQ(failure, "");
    }
}

// %0 is the batch file's name as given, %1 to %9 its arguments, nothing past
// the last one; %% is one %.
TEST_F(TestBatch, ParametersBecomeTheNameAndTheArguments)
{
    std::string failure;
    EXPECT_EQ(RunBatch("@ECHO OFF\r\nECHO [%0] [%1] [%2] [%3] [%9] %%1 [%PATH%]\r\n", 0, &failure, {"-dj", "x"}),
              "[C:\\TEST.BAT] [-dj] [x] [] [] %1 [C:\\]\r\n");
    EXPECT_EQ(failure, "");
    EXPECT_EQ(RunBatch("@ECHO OFF\r\nECHO [%1]\r\n", 0, &failure), "[]\r\n");
}

TEST_F(TestBatch, RefusesWhatDosWouldNotRun)
{
    struct {
        const char* line;
        const char* failure;
    } cases[] = {
        {"IF ERRORLEVEL X ECHO x", "IF ERRORLEVEL X is not understood here"},
        {"IF ERRORLEVEL 256 ECHO x", "IF ERRORLEVEL 256 is not understood here"},
        {"IF ERRORLEVEL", "IF ERRORLEVEL  is not understood here"},
        {"IF A==A ECHO x", "IF A==A is not understood here"},
        {"GOTO EOF", "label EOF not found"},
    };
    for (const auto& c : cases) {
        std::string failure;
        RunBatch(std::string("C:\\EXIT.COM\r\n") + c.line + "\r\n", 0, &failure);
        EXPECT_EQ(failure, c.failure) << c.line;
    }
}

}  // namespace
