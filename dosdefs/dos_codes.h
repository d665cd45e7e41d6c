// DOS's numbers: error codes, attributes, open modes, handles. The program
// side (platform.h) and the host's stand-ins of DOS (the DOS file layer, the
// host backend, the test PC) take them from here, so that both speak the
// same DOS. Only <stdint.h>: it builds for DOS unchanged. The calls' own
// numbers are in dos_calls.h, the executable's header in mz_header.h.
#pragma once

#include <stdint.h>

#include "dosdefs/dos_calls.h"

// Every file call returns a DOS error code; 0 is success.
typedef uint16_t DosError;

constexpr DosError DOS_OK = 0;
constexpr DosError DOS_INVALID_FUNCTION = 1;
constexpr DosError DOS_FILE_NOT_FOUND = 2;
constexpr DosError DOS_PATH_NOT_FOUND = 3;
constexpr DosError DOS_TOO_MANY_OPEN_FILES = 4;
constexpr DosError DOS_ACCESS_DENIED = 5;
constexpr DosError DOS_INVALID_HANDLE = 6;
constexpr DosError DOS_INVALID_ACCESS = 12;
// A read that came up short of the file's end (DOS's "read fault").
constexpr DosError DOS_READ_FAULT = 0x1E;
// A call whose critical error (int 24h) a program's own handler failed: 150
// plus the critical-error code, from the handler's record (DOS keeps its 83
// for the extended error and returns the function's ordinary code).
constexpr DosError DOS_CRITICAL_BASE = 150;
constexpr DosError DOS_WRITE_PROTECTED = DOS_CRITICAL_BASE + CRITICAL_WRITE_PROTECTED;
constexpr DosError DOS_DRIVE_NOT_READY = DOS_CRITICAL_BASE + CRITICAL_DRIVE_NOT_READY;
constexpr DosError DOS_GENERAL_FAILURE = DOS_CRITICAL_BASE + CRITICAL_GENERAL_FAILURE;

constexpr uint16_t ATTR_READ_ONLY = 0x01;
constexpr uint16_t ATTR_HIDDEN = 0x02;
constexpr uint16_t ATTR_SYSTEM = 0x04;
constexpr uint16_t ATTR_VOLUME_LABEL = 0x08;
constexpr uint16_t ATTR_DIRECTORY = 0x10;
constexpr uint16_t ATTR_ARCHIVE = 0x20;

constexpr uint8_t OPEN_READ = 0;
constexpr uint8_t OPEN_READ_WRITE = 2;

// Handles 0 to 4 are DOS's own (the console, AUX and PRN); a file opened
// first gets this one.
constexpr uint16_t DOS_FIRST_FILE_HANDLE = 5;

// DOS ends a program at Ctrl-Break, when the int 23h handler does not
// return, with this return code (its termination type says Ctrl-C).
constexpr uint8_t DOS_BREAK_RETURN_CODE = 0;
