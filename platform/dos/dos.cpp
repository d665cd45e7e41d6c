// The DOS backend: the platform boundary over int 21h and int 10h, in real mode
// with the tiny model (CS = DS = ES = SS).
#include "platform/platform.h"

extern "C" {
// Set by CriticalHandler (int 24h, installed by crt0.S): low byte the
// critical-error code, high byte 1.
uint16_t criticalErrorCode;
void BreakHandler();
// Set by HoldingBreakHandler.
uint8_t breakHeld;
void HoldingBreakHandler();
[[noreturn]] void DosStart();
// The routine each entry stub of irq_entry.S calls.
IrqService irqServices[IRQ_SERVICE_SLOTS];
void IrqEntry0();
void IrqEntry1();
// Copied from the PSP by crt0.S: the environment's segment (EnvGet in
// handlers.S reads it), and the command tail (its length, up to 127
// characters and a carriage return).
uint16_t environmentSegment;
char commandTail[128];
}

namespace {

constexpr uint8_t LONGEST_TAIL = 126;
constexpr int MAX_WORDS = 64;

char* words[MAX_WORDS + 1];
char noName[1];                 // word 0: no program looks at its own name
FarPointer breakHandlerBefore;  // while a break is held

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

uint16_t CodeSegment()
{
    uint16_t cs;
    asm("mov %%cs, %0" : "=r"(cs));
    return cs;
}

// The result of a DOS call: 0, the DOS error, or 150 plus the code of a
// critical error that our handler failed. DOS puts the function's ordinary
// code into AX after a Fail (access denied for most, 83 only in the extended
// error), which would read as a refusal of this file: the handler's record
// tells. Taken at every call, so that a record never outlives its call.
DosError Result(bool carry, const Registers& r)
{
    uint16_t critical = criticalErrorCode;
    criticalErrorCode = 0;
    if (!carry)
        return DOS_OK;
    if (critical >> 8)
        return static_cast<DosError>(DOS_CRITICAL_BASE + (critical & 0xFF));
    return r.ax;
}

// int 21h with AX, BX, CX and DX; where result points (when it does) goes AX,
// or 0 after a failure. Returns 0 or the DOS error.
DosError Call(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx, uint16_t* result)
{
    Registers r = {ax, bx, cx, dx, 0, 0};
    bool carry = Dos(r);
    if (result)
        *result = carry ? 0 : r.ax;
    return Result(carry, r);
}

// A routine of ours as an interrupt vector.
FarPointer OurVector(void (*routine)()) { return {Address(reinterpret_cast<const void*>(routine)), CodeSegment()}; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The words of the command tail, split at blanks, in place.
int SplitCommandTail()
{
    uint8_t length = static_cast<uint8_t>(commandTail[0]);
    char* p = commandTail + 1;
    p[length < LONGEST_TAIL ? length : LONGEST_TAIL] = 0;
    words[0] = noName;
    int count = 1;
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

}  // namespace

[[noreturn]] void DosStart() { ProgramExit(static_cast<uint8_t>(ProgramMain(SplitCommandTail(), words))); }

// ---------------------------------------------------------------- the PC's clock

uint16_t BiosTicks()
{
    uint16_t ticks;
    asm volatile("pushl %%es\n\tmov %w1, %%es\n\tmovw %%es:%c2, %0\n\tpopl %%es"
                 : "=r"(ticks)
                 : "r"(BIOS_DATA_SEGMENT), "i"(BIOS_TICKS)
                 : "memory");
    return ticks;
}

void CheckBreak() { Call(DOS_FN_INPUT_STATUS << 8, 0, 0, 0, nullptr); }

// ---------------------------------------------------------------- interrupt vectors

FarPointer GetVector(uint8_t number)
{
    uint16_t segment, offset;
    asm volatile("pushl %%es\n\tint %[dos]\n\tmov %%es, %0\n\tpopl %%es"
                 : "=r"(segment), "=b"(offset)
                 : "a"(static_cast<uint16_t>(DOS_FN_GET_VECTOR << 8 | number)), [dos] "i"(DOS_CALL_VECTOR)
                 : "memory");
    return {offset, segment};
}

void SetVector(uint8_t number, FarPointer vector)
{
    asm volatile("pushl %%ds\n\tmov %w1, %%ds\n\tint %[dos]\n\tpopl %%ds"
                 :
                 : "a"(static_cast<uint16_t>(DOS_FN_SET_VECTOR << 8 | number)), "b"(vector.segment),
                   "d"(vector.offset), [dos] "i"(DOS_CALL_VECTOR)
                 : "memory");
}

FarPointer HandlerVector(uint8_t slot, IrqService service)
{
    static void (*const ENTRIES[IRQ_SERVICE_SLOTS])() = {IrqEntry0, IrqEntry1};
    slot %= IRQ_SERVICE_SLOTS;
    irqServices[slot] = service;
    return OurVector(ENTRIES[slot]);
}

// ---------------------------------------------------------------- files

DosError FileCreate(const char* name, uint16_t attributes, uint16_t* handle)
{
    return Call(DOS_FN_CREATE << 8, 0, attributes, Address(name), handle);
}

DosError FileOpen(const char* name, uint8_t mode, uint16_t* handle)
{
    return Call(static_cast<uint16_t>(DOS_FN_OPEN << 8 | mode), 0, 0, Address(name), handle);
}

DosError FileRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* done)
{
    return Call(DOS_FN_READ << 8, handle, count, Address(buffer), done);
}

// No critical error meets it, so the handler's record is not looked at.
DosError FileSeekEnd(uint16_t handle, uint32_t* size)
{
    uint16_t low, high;
    bool carry;
    asm volatile("int %[dos]"
                 : "=@ccc"(carry), "=a"(low), "=d"(high)
                 : "a"(static_cast<uint16_t>(DOS_FN_SEEK << 8 | DOS_SEEK_END)), "b"(handle), "c"(0),
                   "d"(0), [dos] "i"(DOS_CALL_VECTOR)
                 : "memory");
    *size = uint32_t{high} << 16 | low;
    return carry ? low : DOS_OK;
}

DosError FileWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done)
{
    return Call(DOS_FN_WRITE << 8, handle, count, Address(buffer), done);
}

DosError FileWriteFar(uint16_t handle, FarBytes data, uint16_t count, uint16_t* done)
{
    uint16_t segment = static_cast<uint16_t>(CodeSegment() - data.paragraphsBelow);
    Registers r = {DOS_FN_WRITE << 8, handle, count, 0, 0, 0};
    bool carry;
    asm volatile("pushl %%ds\n\tmov %w[segment], %%ds\n\tint %[dos]\n\tpopl %%ds"
                 : "=@ccc"(carry), "+a"(r.ax)
                 : "b"(r.bx), "c"(r.cx), "d"(r.dx), [segment] "S"(segment), [dos] "i"(DOS_CALL_VECTOR)
                 : "memory");
    *done = carry ? 0 : r.ax;
    return Result(carry, r);
}

void CopyFromFar(FarBytes data, uint16_t offset, void* buffer, uint16_t count)
{
    uint16_t segment = static_cast<uint16_t>(CodeSegment() - data.paragraphsBelow);
    uint32_t from = offset, to = Address(buffer), left = count;
    asm volatile("pushl %%ds\n\tmov %w[segment], %%ds\n\trep movsb\n\tpopl %%ds"
                 : "+S"(from), "+D"(to), "+c"(left)
                 : [segment] "r"(segment)
                 : "memory");
}

DosError FileClose(uint16_t handle) { return Call(DOS_FN_CLOSE << 8, handle, 0, 0, nullptr); }

DosError FileRename(const char* from, const char* to)
{
    Registers r = {DOS_FN_RENAME << 8, 0, 0, Address(from), 0, Address(to)};  // ES:DI, ES = DS
    bool carry = Dos(r);
    return Result(carry, r);
}

DosError FileDelete(const char* name) { return Call(DOS_FN_DELETE << 8, 0, 0, Address(name), nullptr); }

DosError FileGetAttributes(const char* name, uint16_t* attributes)
{
    Registers r = {DOS_FN_ATTRIBUTES << 8 | DOS_ATTRIBUTES_GET, 0, 0, Address(name), 0, 0};
    bool carry = Dos(r);
    *attributes = carry ? 0 : r.cx;
    return Result(carry, r);
}

// ---------------------------------------------------------------- console

void StdoutWrite(const void* data, uint16_t count)
{
    if (count)
        Call(DOS_FN_WRITE << 8, DOS_STDOUT, count, Address(data), nullptr);
}

void PrintString(const char* text) { Call(DOS_FN_PRINT_STRING << 8, 0, 0, Address(text), nullptr); }

void ScreenWrite(const char* text, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++) {
        uint16_t ax = static_cast<uint16_t>(BIOS_TELETYPE << 8 | static_cast<uint8_t>(text[i]));
        // Some BIOSes lose BP while they scroll.
        asm volatile("push %%bp\n\tint %[video]\n\tpop %%bp"
                     : "+a"(ax)
                     : "b"(0x0007), [video] "i"(BIOS_VIDEO_VECTOR)
                     : "memory");
    }
}

// ---------------------------------------------------------------- program

void ProgramExit(uint8_t code)
{
    Call(static_cast<uint16_t>(DOS_FN_EXIT << 8 | code), 0, 0, 0, nullptr);
    __builtin_unreachable();
}

void InstallBreakPolicy() { SetVector(DOS_BREAK_VECTOR, OurVector(BreakHandler)); }

void HoldBreak()
{
    breakHandlerBefore = GetVector(DOS_BREAK_VECTOR);
    breakHeld = 0;
    SetVector(DOS_BREAK_VECTOR, OurVector(HoldingBreakHandler));
}

bool ReleaseBreak()
{
    SetVector(DOS_BREAK_VECTOR, breakHandlerBefore);
    return breakHeld;
}

bool BreakCame() { return breakHeld; }
