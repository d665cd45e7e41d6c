// Reading a file the programs trust (RUZUZARU.INI and its backup, IW.INI,
// a file read back after writing it). A read that met a bad sector may end
// as a success with no byte short of the file's end (the FreeDOS kernel ends
// it so once the critical-error handler answered Fail), which would read as
// the file's end: the file would be taken for shorter than it is, or empty.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// FileRead of a file read from its start, at bytes of it read before: a read
// that gives no byte where the file goes on fails with DOS_READ_FAULT (the
// pointer then at the file's end).
DosError FileReadAt(uint16_t handle, void* buffer, uint16_t count, uint16_t* done, uint32_t at);
