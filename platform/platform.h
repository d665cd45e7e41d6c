// The platform boundary: everything a program may ask of DOS and of the PC.
//
// Two backends implement it: platform/dos (real mode, int 21h and int 10h) and
// platform/host (POSIX, with the virtual card on the port bus). Code above this
// layer includes only this header, <stdint.h> and <stddef.h>.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "dosdefs/dos_codes.h"

// ---------------------------------------------------------------- ports, interrupt flag, busy wait

// A byte read, a byte write and a word write; the interrupt flag, and its
// state saved while interrupts are disabled and put back (on DOS the
// processor's flags, on the host whether interrupts were enabled); and a busy
// loop of that many empty steps (the waits the card needs are counted in loop
// steps, never in time). In real mode each is the instruction or two it
// names, inline at every use.
typedef uint32_t InterruptState;

#ifdef QUILLON_DOS
#include "platform/dos/io.h"
#else
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);
void PortOutWord(uint16_t port, uint16_t value);

void DisableInterrupts();
void EnableInterrupts();
InterruptState SaveStateDisablingInterrupts();
void RestoreInterruptState(InterruptState state);

void BusyWait(uint16_t steps);
#endif

// Interrupts off for the guard's lifetime, then back to what they were.
class InterruptGuard {
public:
    __attribute__((always_inline)) InterruptGuard() : saved(SaveStateDisablingInterrupts()) {}
    __attribute__((always_inline)) ~InterruptGuard() { RestoreInterruptState(saved); }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

private:
    InterruptState saved;
};

// ---------------------------------------------------------------- the PC's clock

// The low word of the BIOS's timer tick count (0040:006C), which the PC's
// timer interrupt moves on 18.2 times a second while interrupts are enabled.
uint16_t BiosTicks();
// A DOS call that DOS meets a Ctrl-Break at, whatever BREAK is set to: the
// keyboard's status (int 21h AH=0Bh), its answer not looked at.
void CheckBreak();

// ---------------------------------------------------------------- interrupt vectors

// An interrupt vector as the PC keeps it: segment and offset of the handler.
struct FarPointer {
    uint16_t offset;
    uint16_t segment;
};

inline bool operator==(FarPointer a, FarPointer b) { return a.offset == b.offset && a.segment == b.segment; }
inline bool operator!=(FarPointer a, FarPointer b) { return !(a == b); }

// Read and set through DOS (int 21h, AH=35h and AH=25h).
FarPointer GetVector(uint8_t number);
void SetVector(uint8_t number, FarPointer vector);

// A hardware interrupt handler written in C++. It is entered through an entry
// stub of the backend: every register saved, DS and ES on the program's data,
// a stack of its own, interrupts disabled throughout. The stub sends nothing
// to the interrupt controllers: the routine ends the interrupt itself.
typedef void (*IrqService)();

constexpr uint8_t IRQ_SERVICE_SLOTS = 2;

// Makes slot's entry stub call service and returns the vector that enters the
// stub, for SetVector. A slot serves one vector at a time.
FarPointer HandlerVector(uint8_t slot, IrqService service);

// ---------------------------------------------------------------- environment

// Looks NAME up in the environment, matched exactly (case and all). Copies at
// most size - 1 bytes of the value and a terminating zero into value (when size
// is not 0) and returns the full length of the value, or -1 when it is not set.
// (C linkage: the DOS build's is in assembly.)
extern "C" int EnvGet(const char* name, char* value, uint16_t size);

// ---------------------------------------------------------------- files

// Every program answers a critical error (int 24h: a write-protected disk, a
// drive not ready) itself from its start: the call fails without DOS's Abort,
// Retry, Fail prompt and returns 150 plus the critical-error code
// (DOS_CRITICAL_BASE), whatever DOS put into AX.
DosError FileCreate(const char* name, uint16_t attributes, uint16_t* handle);
DosError FileOpen(const char* name, uint8_t mode, uint16_t* handle);
DosError FileRead(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
// Moves the file's pointer to its end and tells where that is: the file's
// size (int 21h AX=4202h, 0 bytes from the end); size means nothing after a
// failure. DOS asks no disk for it: no critical error meets it.
DosError FileSeekEnd(uint16_t handle, uint32_t* size);
// A count of 0 truncates the file at its position, as DOS does.
DosError FileWrite(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
DosError FileClose(uint16_t handle);
DosError FileRename(const char* from, const char* to);
DosError FileDelete(const char* name);
DosError FileGetAttributes(const char* name, uint16_t* attributes);

// Bytes that live outside the program's own 64 KB segment (the installer's
// payloads). On DOS a segment relative to the program's; on the host a pointer.
struct FarBytes {
#ifdef QUILLON_DOS
    uint16_t paragraphsBelow;  // how far below the program's segment they start
#else
    const uint8_t* bytes;
#endif
};

DosError FileWriteFar(uint16_t handle, FarBytes data, uint16_t count, uint16_t* done);
// Copies count bytes of the far data, from offset on, into a buffer of the
// program's own (to read a written file back against what was written).
void CopyFromFar(FarBytes data, uint16_t offset, void* buffer, uint16_t count);

// ---------------------------------------------------------------- console

// Raw bytes to standard output (handle 1), as DOS would write them.
void StdoutWrite(const void* data, uint16_t count);
// The print-string service: the bytes of text up to, not including, the "$".
void PrintString(const char* text);
// Text straight to the screen, past any redirection (BIOS teletype; CR and LF
// move the cursor). On the host this is standard error.
void ScreenWrite(const char* text, uint16_t count);

// ---------------------------------------------------------------- program

// Each program defines this; the backend's start-up calls it with the
// command-line words and exits with its result. Word 0 stands for the
// program: no program looks at its own name, and the DOS backend leaves it
// empty.
int ProgramMain(int argc, char** argv);

[[noreturn]] void ProgramExit(uint8_t code);

// The installer's policy: Ctrl-Break or Ctrl-C ends the run with exit code 255
// and no report.
void InstallBreakPolicy();

// Ctrl-Break and Ctrl-C held back for a span that must not be cut short:
// from HoldBreak on, a break that DOS meets is noted and the DOS call goes
// on; ReleaseBreak puts the earlier int 23h handler back and tells whether a
// break came meanwhile. Without either, DOS's own handler ends the program.
void HoldBreak();
bool ReleaseBreak();
// While held: whether a break came since HoldBreak.
bool BreakCame();
