// The host backend: the platform boundary on POSIX, with the virtual card on
// the port bus and DOS files on host folders.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dosfs/dos_files.h"
#include "platform/host/host_startup.h"
#include "platform/host/port_bus.h"
#include "platform/platform.h"
#include "standin/bios.h"
#include "standin/text.h"

extern char** environ;

namespace {

// A PC with nothing on the bus keeps its vectors here.
FarPointer ownVectors[256];

uint8_t NoCardIn(uint16_t, bool) { return 0xFF; }
void NoCardOut(uint16_t, uint8_t, bool) {}
void NoCardOutWord(uint16_t, uint16_t, bool) {}
int NoInterrupt() { return -1; }
FarPointer OwnVector(uint8_t number) { return ownVectors[number]; }
void SetOwnVector(uint8_t number, FarPointer vector) { ownVectors[number] = vector; }
void NoClock(uint32_t) {}
void NoTimer() {}
const PortBus NO_CARD = {NoCardIn, NoCardOut, NoCardOutWord, NoInterrupt, OwnVector, SetOwnVector, NoClock, NoTimer};

// The BIOS's timer tick count (0040:006C), and the time one read of it
// stands for: a loop round that waits on it.
uint32_t biosTicks = 0;
constexpr uint32_t TICKS_READ_MICROSECONDS = 20;
constexpr int TIMER_LINE = 0;

// Where the host pretends the program's entry stubs are: one per slot.
constexpr uint16_t STUB_SEGMENT = 0x1000;
constexpr uint16_t STUB_OFFSET = 0x0100;
IrqService irqServices[IRQ_SERVICE_SLOTS];

// Where the BIOS puts the interrupt controllers' vectors.
constexpr uint8_t FIRST_MASTER_VECTOR = 0x08;
constexpr uint8_t FIRST_SLAVE_VECTOR = 0x70;

const PortBus* portBus = &NO_CARD;
bool interruptsEnabled = true;
dosfs::Disk disk;

// What int 23h does at a Ctrl-Break: DOS's own handler ends the program
// (with return code 0), the installer's with 255; while held, it is noted.
enum BreakHandler : uint8_t { BREAK_BY_DOS, BREAK_BY_INSTALLER, BREAK_HOLDING };
constexpr uint8_t EXIT_BY_INSTALLER_BREAK = 255;
BreakHandler breakHandler = BREAK_BY_DOS;
BreakHandler breakHandlerBefore = BREAK_BY_DOS;
bool breakHeld = false;

constexpr int MAX_EXIT_HOOKS = 8;
void (*exitHooks[MAX_EXIT_HOOKS])();
int exitHookCount = 0;

// The program ends, and DOS closes the files it left open. A handle that
// the program's own exit left open is reported; a Ctrl-Break that ends the
// program (through DOS's handler or the installer's) ends it at whatever
// call it was in, and DOS closes what was open then.
[[noreturn]] void EndProgram(uint8_t code, bool byProgram)
{
    for (int i = 0; i < exitHookCount; i++)
        exitHooks[i]();
    for (const dosfs::Disk::OpenHandle& open : disk.CloseAll()) {
        if (!byProgram)
            continue;
        std::string report = dosfs::LeftOpenReport(open);
        WriteAll(2, report.data(), report.size());
    }
    std::fflush(nullptr);
    _exit(code);
}

// DOS echoes the break on the screen, then calls int 23h.
void CtrlBreak()
{
    WriteAll(2, "^C\r\n", 4);
    if (breakHandler == BREAK_HOLDING)
        breakHeld = true;
    else
        EndProgram(breakHandler == BREAK_BY_INSTALLER ? EXIT_BY_INSTALLER_BREAK : DOS_BREAK_RETURN_CODE, false);
}

void OnBreak(int) { EndProgram(EXIT_BY_INSTALLER_BREAK, false); }

// A DOS call is entered: a Ctrl-Break that DOS meets there goes to the
// int 23h handler of the moment; when that returns, the call is made.
// subject: the call's name or handle.
template <typename Subject>
void Enter(const char* op, Subject subject)
{
    if (disk.BreakDuring(op, subject))
        CtrlBreak();
}

// DOS's get and set of a vector.
void VectorCall(uint8_t number)
{
    char name[3];
    std::snprintf(name, sizeof name, "%02X", number);
    Enter("vector", name);
}

// The interrupt line whose vector this is, or -1.
int LineOf(uint8_t vector)
{
    for (int slave = 0; slave < 2; slave++) {
        int first = slave ? FIRST_SLAVE_VECTOR : FIRST_MASTER_VECTOR;
        if (vector >= first && vector < first + bios::LINES_PER_CONTROLLER)
            return slave * bios::LINES_PER_CONTROLLER + vector - first;
    }
    return -1;
}

void RunVector(uint8_t vector);

// What the PC's own handler of a hardware vector does when the program has
// not put one of its own there.
void StandInHandler(uint8_t vector)
{
    int line = LineOf(vector);
    if (line < 0)
        return;
    if (line == TIMER_LINE) {  // the BIOS counts the tick
        biosTicks++;
        portBus->endTimerInterrupt();
        return;
    }
    int next = bios::UnhookedIrq(line, PortOut);
    if (next >= 0)
        RunVector(static_cast<uint8_t>(FIRST_MASTER_VECTOR + next));
}

// The handler the vector points to, with interrupts as they are (disabled).
void RunVector(uint8_t vector)
{
    FarPointer handler = portBus->getVector(vector);
    uint16_t slot = static_cast<uint16_t>((handler.offset - STUB_OFFSET) / 0x10);
    if (handler.segment == STUB_SEGMENT && slot < IRQ_SERVICE_SLOTS && handler.offset == STUB_OFFSET + slot * 0x10 &&
        irqServices[slot])
        irqServices[slot]();
    else
        StandInHandler(vector);
}

// Between two instructions with interrupts enabled the processor takes what
// the controllers present: interrupts off, the handler, then iret turns them
// back on.
void DeliverInterrupts()
{
    while (interruptsEnabled) {
        int vector = portBus->acknowledge();
        if (vector < 0)
            return;
        interruptsEnabled = false;
        RunVector(static_cast<uint8_t>(vector));
        interruptsEnabled = true;
    }
}

}  // namespace

// ---------------------------------------------------------------- start-up

void HostStartup()
{
    std::string error;
    if (!disk.Configure(std::getenv("DOS_FAULTS"), &error)) {
        std::fprintf(stderr, "DOS_FAULTS: %s\n", error.c_str());
        std::exit(2);
    }
    // As the DOS start-up puts its critical-error handler into int 24h: a
    // critical error's result is then 150 plus its code, the fault's error.
    VectorCall(DOS_CRITICAL_VECTOR);
}

void AttachPortBus(const PortBus* bus) { portBus = bus ? bus : &NO_CARD; }

void AddExitHook(void (*hook)())
{
    if (exitHookCount < MAX_EXIT_HOOKS)
        exitHooks[exitHookCount++] = hook;
}

// ---------------------------------------------------------------- ports

uint8_t PortIn(uint16_t port)
{
    uint8_t value = portBus->in(port, interruptsEnabled);
    DeliverInterrupts();
    return value;
}

void PortOut(uint16_t port, uint8_t value)
{
    portBus->out(port, value, interruptsEnabled);
    DeliverInterrupts();
}

void PortOutWord(uint16_t port, uint16_t value)
{
    portBus->outWord(port, value, interruptsEnabled);
    DeliverInterrupts();
}

bool InterruptsEnabled() { return interruptsEnabled; }
void DisableInterrupts() { interruptsEnabled = false; }

void EnableInterrupts()
{
    interruptsEnabled = true;
    DeliverInterrupts();
}

InterruptState SaveStateDisablingInterrupts()
{
    InterruptState wasEnabled = interruptsEnabled;
    DisableInterrupts();
    return wasEnabled;
}

void RestoreInterruptState(InterruptState wasEnabled)
{
    if (wasEnabled)
        EnableInterrupts();
}

void BusyWait(uint16_t steps)
{
    volatile uint16_t step = 0;
    while (step < steps)
        step = step + 1;
}

// ---------------------------------------------------------------- the PC's clock

uint16_t BiosTicks()
{
    portBus->elapse(TICKS_READ_MICROSECONDS);
    DeliverInterrupts();
    return static_cast<uint16_t>(biosTicks);
}

void CheckBreak() { Enter("status", "CON"); }

// ---------------------------------------------------------------- interrupt vectors

FarPointer GetVector(uint8_t number)
{
    VectorCall(number);
    return portBus->getVector(number);
}

void SetVector(uint8_t number, FarPointer vector)
{
    VectorCall(number);
    portBus->setVector(number, vector);
}

FarPointer HandlerVector(uint8_t slot, IrqService service)
{
    slot %= IRQ_SERVICE_SLOTS;
    irqServices[slot] = service;
    return {static_cast<uint16_t>(STUB_OFFSET + slot * 0x10), STUB_SEGMENT};
}

// ---------------------------------------------------------------- environment

int EnvGet(const char* name, char* value, uint16_t size)
{
    size_t length = std::strlen(name);
    for (char** entry = environ; *entry; entry++) {
        if (std::strncmp(*entry, name, length) != 0 || (*entry)[length] != '=')
            continue;
        const char* text = *entry + length + 1;
        size_t full = std::strlen(text);
        if (size > 0) {
            size_t copy = full < size - 1u ? full : size - 1u;
            std::memcpy(value, text, copy);
            value[copy] = 0;
        }
        return static_cast<int>(full);
    }
    return -1;
}

// ---------------------------------------------------------------- files

DosError FileCreate(const char* name, uint16_t attributes, uint16_t* handle)
{
    Enter("create", name);
    return disk.Create(name, attributes, handle);
}

DosError FileOpen(const char* name, uint8_t mode, uint16_t* handle)
{
    Enter("open", name);
    return disk.Open(name, mode, handle);
}

DosError FileRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* done)
{
    Enter("read", handle);
    return disk.Read(handle, buffer, count, done);
}

DosError FileSeekEnd(uint16_t handle, uint32_t* size)
{
    Enter("seek", handle);
    return disk.Seek(handle, DOS_SEEK_END, 0, size);
}

DosError FileWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done)
{
    Enter("write", handle);
    return disk.Write(handle, buffer, count, done);
}

DosError FileWriteFar(uint16_t handle, FarBytes data, uint16_t count, uint16_t* done)
{
    return FileWrite(handle, data.bytes, count, done);
}

void CopyFromFar(FarBytes data, uint16_t offset, void* buffer, uint16_t count)
{
    std::memcpy(buffer, data.bytes + offset, count);
}

DosError FileClose(uint16_t handle)
{
    Enter("close", handle);
    return disk.Close(handle);
}

DosError FileRename(const char* from, const char* to)
{
    Enter("rename", from);
    return disk.Rename(from, to);
}

DosError FileDelete(const char* name)
{
    Enter("delete", name);
    return disk.Delete(name);
}

DosError FileGetAttributes(const char* name, uint16_t* attributes)
{
    Enter("attr", name);
    return disk.GetAttributes(name, attributes);
}

// ---------------------------------------------------------------- console

void StdoutWrite(const void* data, uint16_t count) { WriteAll(1, data, count); }

void PrintString(const char* text)
{
    const char* end = std::strchr(text, '$');
    WriteAll(1, text, end ? static_cast<size_t>(end - text) : std::strlen(text));
}

void ScreenWrite(const char* text, uint16_t count) { WriteAll(2, text, count); }

// ---------------------------------------------------------------- program

void ProgramExit(uint8_t code) { EndProgram(code, true); }

void InstallBreakPolicy()
{
    VectorCall(DOS_BREAK_VECTOR);
    breakHandler = BREAK_BY_INSTALLER;
    signal(SIGINT, OnBreak);
}

// Int 23h read and set, then set back, as the DOS backend does: each a DOS
// call that a break can come at.
void HoldBreak()
{
    VectorCall(DOS_BREAK_VECTOR);
    breakHandlerBefore = breakHandler;
    breakHeld = false;
    VectorCall(DOS_BREAK_VECTOR);
    breakHandler = BREAK_HOLDING;
}

bool ReleaseBreak()
{
    VectorCall(DOS_BREAK_VECTOR);
    breakHandler = breakHandlerBefore;
    return breakHeld;
}

bool BreakCame() { return breakHeld; }
