// The installer's shared state and what its steps have in common.
#pragma once

#include <stdint.h>

#include "installer/error_location.h"
#include "installer/payloads.h"
#include "platform/platform.h"
#include "runtime/string255.h"

extern String255 UltraDir;   // ULTRADIR as the environment holds it
extern String255 CodecPort;  // empty until IW.INI gave the port

constexpr uint8_t ERROR_SHORT_WRITE = 101;  // the disk took fewer bytes than asked
constexpr uint16_t NAME_LIMIT = 80;         // DOS sees the first 79 bytes of a name
// The longest ULTRADIR whose names all fit in what DOS sees with the longest
// of them joined to it; the tools', whose "\RUZUZARU.INI" is as long, is the
// same. A separator at its end does not count.
constexpr uint16_t ULTRADIR_LIMIT = NAME_LIMIT - sizeof "\\RUVOROZE.EXE";
static_assert(ULTRADIR_LIMIT == 66, "the limit the installer's message names");

// A set-up that cannot work, refused with one line before anything is
// written: an ULTRADIR too long, a root with its separator or holding a
// blank; an IW.INI whose port line is no port or whose lines end in LF.
// Apart from every I/O error number (2 and up) and from 0, which a caller
// takes for done.
constexpr uint8_t EXIT_REFUSED = 1;
constexpr uint8_t EXIT_BREAK = 255;  // Ctrl-Break or Ctrl-C, as the break policy ends a run

// The main-flow step now running (STEP_...): the location's first half.
extern uint16_t currentStep;

// UltraDir followed by fileName ("\NAME"), without doubling a separator
// that UltraDir ends with.
String255 InUltraDir(const char* fileName);

void ScreenText(const char* text);
void ScreenText(const String255& text);
void ScreenLineEnd();

// Tests a file operation's result; a failure ends the run with the report
// "Runtime error NNN at SSSS:OOOO." on standard output and NNN as exit code.
void CheckIo(DosError error, uint16_t operation);
// The same for a call on an open file, which is closed before the run ends.
void CheckIo(DosError error, uint16_t operation, uint16_t handle);

// What a file was given: bytes of the program's own or, for a payload, far
// data.
struct Written {
    const char* near;  // nullptr for far data
    FarBytes far;
    uint16_t length;
};

// The file opened afresh and read to its end, piece by piece: DOS_OK when it
// holds exactly the bytes written (a disk behind a cache can report a write
// as made and keep less), ERROR_SHORT_WRITE when it holds others, or the
// error of the open, a read or the close.
DosError ReadBack(const char* name, const Written& written);

// Ctrl-Break held over a file's whole use (HoldBreak), so that the run ends
// with no file cut short and none left open; the release puts the
// installer's policy back, and a break that came meanwhile ends the run now.
void ReleaseHeldBreak();

// Sets CodecPort from IW.INI and shows it; false, after a line that says
// why, where the key's line names no port or IW.INI's lines end in LF.
bool FindCodecPort();
void WriteToolFile(const String255& name, const Payload& payload);
void WriteBatchFile();
