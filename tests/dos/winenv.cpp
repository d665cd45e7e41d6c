// WINENV: runs a program with one more variable, NAME=VALUE as given, in the
// environment that it hands on, and ends with the program's exit code.
// Windows sets "windir" in lower case; DOSBox's SET upper-cases every name, so
// a test that needs a name in lower case runs the program under test through
// this one:
//   WINENV NAME=VALUE PROGRAM.EXE [WORDS...]
#include "platform/platform.h"

extern "C" {
// exec.S: int 21h AX=4B00h with DS:DX = path and ES:BX = parameters; returns
// the program's exit code, or 0x100 plus the DOS error when it did not run.
uint16_t ExecProgram(const char* path, const void* parameters);
// The DOS call of the platform backend (platform/dos/handlers.S).
struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
};
bool DosCall(Registers* r);
}

namespace {

constexpr uint16_t PARAGRAPH = 16;
constexpr uint8_t FAILED = 255;

// The EXEC parameter block: environment segment, then far pointers (offset,
// segment) to the command tail and the two FCBs.
struct ExecParameters {
    uint16_t environment;
    uint16_t tail, tailSegment;
    uint16_t firstFcb, firstFcbSegment;
    uint16_t secondFcb, secondFcbSegment;
};

// A block of its own for the child's environment: DOS wants it on a paragraph.
alignas(PARAGRAPH) char environment[2048];
char tail[128];

uint16_t Address(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

uint16_t OurSegment()
{
    uint16_t ds;
    asm("mov %%ds, %0" : "=r"(ds));
    return ds;
}

uint8_t FarPeek(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile("pushl %%es\n\tmov %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopl %%es"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)));
    return value;
}

uint16_t PspSegment()
{
    Registers r = {0x6200, 0, 0, 0, 0, 0};
    DosCall(&r);
    return r.bx;
}

uint16_t Append(uint16_t at, const char* text)
{
    while (*text && at + 2u < sizeof environment)
        environment[at++] = *text++;
    return at;
}

// Our own environment strings, then the variable and the closing zero.
bool BuildEnvironment(uint16_t psp, const char* variable)
{
    uint16_t from = static_cast<uint16_t>(FarPeek(psp, PSP_ENVIRONMENT) | FarPeek(psp, PSP_ENVIRONMENT + 1) << 8);
    uint16_t at = 0;
    while (FarPeek(from, at) && at + 2u < sizeof environment) {
        while (at + 2u < sizeof environment && (environment[at] = static_cast<char>(FarPeek(from, at))) != 0)
            at++;
        at++;
    }
    at = Append(at, variable);
    environment[at++] = 0;
    environment[at] = 0;
    return at + 1u < sizeof environment;
}

// The words after the program's name, each behind a blank, and a CR.
void BuildTail(int argc, char** argv)
{
    uint8_t length = 0;
    for (int i = 3; i < argc; i++) {
        tail[1 + length++] = ' ';
        for (const char* p = argv[i]; *p && length < 125; p++)
            tail[1 + length++] = *p;
    }
    tail[0] = static_cast<char>(length);
    tail[1 + length] = '\r';
}

}  // namespace

int ProgramMain(int argc, char** argv)
{
    if (argc < 3) {
        PrintString("usage: WINENV NAME=VALUE PROGRAM.EXE [WORDS...]\r\n$");
        return FAILED;
    }
    uint16_t psp = PspSegment();
    uint16_t segment = OurSegment();
    if (!BuildEnvironment(psp, argv[1]))
        return FAILED;
    BuildTail(argc, argv);
    ExecParameters parameters = {static_cast<uint16_t>(segment + Address(environment) / PARAGRAPH),
                                 Address(tail),
                                 segment,
                                 PSP_FIRST_FCB,
                                 psp,
                                 PSP_SECOND_FCB,
                                 psp};
    uint16_t result = ExecProgram(argv[2], &parameters);
    if (result > 0xFF) {
        PrintString("WINENV: the program did not run\r\n$");
        return FAILED;
    }
    return result;
}
