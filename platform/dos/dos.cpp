// The DOS backend: the platform boundary over int 21h and int 10h, in real mode
// with the tiny model (CS = DS = ES = SS).
#include "platform/platform.h"

extern "C" {
// Set by CriticalHandler: low byte the critical-error code, high byte 1.
uint16_t criticalErrorCode;
void BreakHandler();
void CriticalHandler();
[[noreturn]] void DosStart(uint16_t pspSegment);
// The routine each entry stub of irq_entry.S calls.
IrqService irqServices[IRQ_SERVICE_SLOTS];
void IrqEntry0();
void IrqEntry1();
}

namespace {

constexpr uint16_t PSP_ENVIRONMENT = 0x2C;
constexpr uint16_t PSP_COMMAND_TAIL = 0x80;
constexpr uint16_t DOS_FAIL_ON_INT24 = 83;
constexpr int MAX_WORDS = 64;

uint16_t pspSegment;
char commandTail[128];
char programName[80];
char* words[MAX_WORDS + 1];

}  // namespace

// The registers of a DOS call, in the order DosCall (handlers.S) keeps them.
struct Registers {
    uint16_t ax, bx, cx, dx, si, di;
};

extern "C" bool DosCall(Registers* r);

namespace {

// int 21h with the registers given; returns true when DOS set the carry flag.
bool Dos(Registers& r) { return DosCall(&r); }

uint16_t Address(const void* p) { return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p)); }

uint8_t FarPeek(uint16_t segment, uint16_t offset)
{
    uint8_t value;
    asm volatile("push %%es\n\tmov %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpop %%es"
                 : "=q"(value)
                 : "r"(segment), "r"(static_cast<uint32_t>(offset)));
    return value;
}

uint16_t CodeSegment()
{
    uint16_t cs;
    asm("mov %%cs, %0" : "=r"(cs));
    return cs;
}

// The result of a file call: 0, the DOS error, or 150 plus the code of a
// critical error that the installer's handler turned into a failure.
DosError Result(bool carry, const Registers& r)
{
    if (!carry)
        return DOS_OK;
    if (r.ax == DOS_FAIL_ON_INT24 && (criticalErrorCode >> 8)) {
        DosError error = static_cast<DosError>(DOS_CRITICAL_BASE + (criticalErrorCode & 0xFF));
        criticalErrorCode = 0;
        return error;
    }
    return r.ax;
}

DosError NameCall(uint16_t ax, const char* name, uint16_t cx, uint16_t* result)
{
    Registers r = {ax, 0, cx, Address(name), 0, 0};
    bool carry = Dos(r);
    if (!carry && result)
        *result = r.ax;
    return Result(carry, r);
}

DosError HandleCall(uint16_t ax, uint16_t handle, uint16_t count, uint16_t dx, uint16_t* done)
{
    Registers r = {ax, handle, count, dx, 0, 0};
    bool carry = Dos(r);
    if (done)
        *done = carry ? 0 : r.ax;
    return Result(carry, r);
}

// A routine of ours as an interrupt vector.
FarPointer OurVector(void (*routine)())
{
    return {Address(reinterpret_cast<const void*>(routine)), CodeSegment()};
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of the command tail, split at blanks, in place.
int SplitCommandTail()
{
    uint8_t length = FarPeek(pspSegment, PSP_COMMAND_TAIL);
    if (length > 126)
        length = 126;
    for (uint8_t i = 0; i < length; i++)
        commandTail[i] = static_cast<char>(FarPeek(pspSegment, PSP_COMMAND_TAIL + 1 + i));
    commandTail[length] = 0;
    int count = 1;
    char* p = commandTail;
    while (*p && count < MAX_WORDS) {
        while (IsBlank(*p) || *p == '\r')
            *p++ = 0;
        if (!*p)
            break;
        words[count++] = p;
        while (*p && !IsBlank(*p) && *p != '\r')
            p++;
    }
    words[count] = nullptr;
    return count;
}

// The program's own name follows the environment strings (DOS 3 and later).
void ReadProgramName(uint16_t environment)
{
    uint16_t at = 0;
    while (FarPeek(environment, at) || FarPeek(environment, at + 1))
        at++;
    at += 4;  // the two zeros and the count word
    for (uint16_t i = 0; i + 1u < sizeof programName; i++) {
        char c = static_cast<char>(FarPeek(environment, at + i));
        programName[i] = c;
        if (!c)
            break;
    }
    words[0] = programName;
}

uint16_t EnvironmentSegment()
{
    return static_cast<uint16_t>(FarPeek(pspSegment, PSP_ENVIRONMENT) |
                                 FarPeek(pspSegment, PSP_ENVIRONMENT + 1) << 8);
}

}  // namespace

[[noreturn]] void DosStart(uint16_t psp)
{
    pspSegment = psp;
    ReadProgramName(EnvironmentSegment());
    int argc = SplitCommandTail();
    ProgramExit(static_cast<uint8_t>(ProgramMain(argc, words)));
}

// ---------------------------------------------------------------- ports

uint8_t PortIn(uint16_t port)
{
    uint8_t value;
    asm volatile("inb %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void PortOut(uint16_t port, uint8_t value) { asm volatile("outb %0, %w1" : : "a"(value), "Nd"(port)); }

void PortOutWord(uint16_t port, uint16_t value)
{
    asm volatile("outw %0, %w1" : : "a"(value), "Nd"(port));
}

bool InterruptsEnabled()
{
    uint32_t flags;
    asm volatile("pushfl\n\tpopl %0" : "=r"(flags));
    return flags & 0x200;
}

void DisableInterrupts() { asm volatile("cli" : : : "memory"); }
void EnableInterrupts() { asm volatile("sti" : : : "memory"); }

// ---------------------------------------------------------------- interrupt vectors

FarPointer GetVector(uint8_t number)
{
    uint16_t segment, offset;
    asm volatile("pushl %%es\n\tint $0x21\n\tmov %%es, %0\n\tpopl %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(0x3500 | number))
                 : "memory");
    return {offset, segment};
}

void SetVector(uint8_t number, FarPointer vector)
{
    asm volatile("pushl %%ds\n\tmov %w1, %%ds\n\tint $0x21\n\tpopl %%ds"
                 :
                 : "a"(static_cast<uint16_t>(0x2500 | number)), "b"(vector.segment), "d"(vector.offset)
                 : "memory");
}

FarPointer HandlerVector(uint8_t slot, IrqService service)
{
    static void (*const ENTRIES[IRQ_SERVICE_SLOTS])() = {IrqEntry0, IrqEntry1};
    slot %= IRQ_SERVICE_SLOTS;
    irqServices[slot] = service;
    return OurVector(ENTRIES[slot]);
}

// ---------------------------------------------------------------- environment

int EnvGet(const char* name, char* value, uint16_t size)
{
    uint16_t environment = EnvironmentSegment();
    uint16_t at = 0;
    while (FarPeek(environment, at)) {
        uint16_t i = 0;
        while (name[i] && FarPeek(environment, at + i) == static_cast<uint8_t>(name[i]))
            i++;
        bool match = !name[i] && FarPeek(environment, at + i) == '=';
        uint16_t start = at + i + 1;
        while (FarPeek(environment, at))  // to the next entry
            at++;
        at++;
        if (!match)
            continue;
        uint16_t length = at - 1 - start;
        if (size > 0) {
            uint16_t copy = length < size - 1 ? length : size - 1;
            for (uint16_t k = 0; k < copy; k++)
                value[k] = static_cast<char>(FarPeek(environment, start + k));
            value[copy] = 0;
        }
        return length;
    }
    return -1;
}

// ---------------------------------------------------------------- files

DosError FileCreate(const char* name, uint16_t attributes, uint16_t* handle)
{
    return NameCall(0x3C00, name, attributes, handle);
}

DosError FileOpen(const char* name, uint8_t mode, uint16_t* handle)
{
    return NameCall(static_cast<uint16_t>(0x3D00 | mode), name, 0, handle);
}

DosError FileRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* done)
{
    return HandleCall(0x3F00, handle, count, Address(buffer), done);
}

DosError FileWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done)
{
    return HandleCall(0x4000, handle, count, Address(buffer), done);
}

DosError FileWriteFar(uint16_t handle, FarBytes data, uint16_t count, uint16_t* done)
{
    uint16_t segment = static_cast<uint16_t>(CodeSegment() - data.paragraphsBelow);
    Registers r = {0x4000, handle, count, 0, 0, 0};
    bool carry;
    asm volatile("push %%ds\n\tmov %w[segment], %%ds\n\tint $0x21\n\tpop %%ds"
                 : "=@ccc"(carry), "+a"(r.ax)
                 : "b"(r.bx), "c"(r.cx), "d"(r.dx), [segment] "S"(segment)
                 : "memory");
    *done = carry ? 0 : r.ax;
    return Result(carry, r);
}

DosError FileClose(uint16_t handle) { return HandleCall(0x3E00, handle, 0, 0, nullptr); }

DosError FileRename(const char* from, const char* to)
{
    Registers r = {0x5600, 0, 0, Address(from), 0, Address(to)};  // ES:DI, ES = DS
    bool carry = Dos(r);
    return Result(carry, r);
}

DosError FileDelete(const char* name) { return NameCall(0x4100, name, 0, nullptr); }

DosError FileGetAttributes(const char* name, uint16_t* attributes)
{
    Registers r = {0x4300, 0, 0, Address(name), 0, 0};
    bool carry = Dos(r);
    if (!carry)
        *attributes = r.cx;
    return Result(carry, r);
}

// ---------------------------------------------------------------- console

void StdoutWrite(const void* data, uint16_t count)
{
    if (count)
        HandleCall(0x4000, 1, count, Address(data), nullptr);
}

void PrintString(const char* text)
{
    Registers r = {0x0900, 0, 0, Address(text), 0, 0};
    Dos(r);
}

void ScreenWrite(const char* text, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) {
        uint16_t ax = static_cast<uint16_t>(0x0E00 | static_cast<uint8_t>(text[i]));
        // Some BIOSes lose BP while they scroll.
        asm volatile("push %%bp\n\tint $0x10\n\tpop %%bp" : "+a"(ax) : "b"(0x0007) : "memory");
    }
}

// ---------------------------------------------------------------- program

void ProgramExit(uint8_t code)
{
    Registers r = {static_cast<uint16_t>(0x4C00 | code), 0, 0, 0, 0, 0};
    Dos(r);
    __builtin_unreachable();
}

void InstallBreakPolicy()
{
    SetVector(0x23, OurVector(BreakHandler));
    SetVector(0x24, OurVector(CriticalHandler));
}
