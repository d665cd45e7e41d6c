// DOS's calls by number: the vectors, the int 21h functions (AH), the PSP's
// fields, and what int 24h is told and may answer. The DOS backend, its
// start-up and handler stubs, the host backend and the test PC take them
// from here.
//
// The assembly stubs include this header too: there each number becomes a
// symbol of the assembler (".equ"), so that both languages read the one
// list. Only <stdint.h>: it builds for DOS unchanged.
#pragma once

#ifdef __ASSEMBLER__
#define DOS_NUMBER(type, name, value) .equ name, (value);
#else
#include <stdint.h>
#define DOS_NUMBER(type, name, value) constexpr type name = (value);
#endif

// ---------------------------------------------------------------- vectors

DOS_NUMBER(uint8_t, BIOS_VIDEO_VECTOR, 0x10)             // int 10h
DOS_NUMBER(uint8_t, BIOS_TELETYPE, 0x0E)                 // its AH: write AL as a teletype would
DOS_NUMBER(uint8_t, DOS_TERMINATE_VECTOR, 0x20)          // int 20h: end the program, return code 0
DOS_NUMBER(uint8_t, DOS_CALL_VECTOR, 0x21)               // int 21h: the DOS call, AH its function
DOS_NUMBER(uint8_t, DOS_TERMINATE_ADDRESS_VECTOR, 0x22)  // where DOS goes at the program's end
// The vectors DOS calls a program's handlers through: Ctrl-Break (and
// Ctrl-C), and a critical error.
DOS_NUMBER(uint8_t, DOS_BREAK_VECTOR, 0x23)
DOS_NUMBER(uint8_t, DOS_CRITICAL_VECTOR, 0x24)

// ---------------------------------------------------------------- int 21h functions

DOS_NUMBER(uint8_t, DOS_FN_PRINT_STRING, 0x09)  // DS:DX, up to a "$"
DOS_NUMBER(uint8_t, DOS_FN_INPUT_STATUS, 0x0B)  // AL 0FFh when a key waits; DOS meets Ctrl-Break here
DOS_NUMBER(uint8_t, DOS_FN_SET_VECTOR, 0x25)    // vector AL to DS:DX
DOS_NUMBER(uint8_t, DOS_FN_VERSION, 0x30)       // AL the major version, AH the minor
DOS_NUMBER(uint8_t, DOS_FN_GET_VECTOR, 0x35)    // vector AL into ES:BX
DOS_NUMBER(uint8_t, DOS_FN_CREATE, 0x3C)        // name DS:DX, attributes CX; handle in AX
DOS_NUMBER(uint8_t, DOS_FN_OPEN, 0x3D)          // name DS:DX, mode AL; handle in AX
DOS_NUMBER(uint8_t, DOS_FN_CLOSE, 0x3E)         // handle BX
DOS_NUMBER(uint8_t, DOS_FN_READ, 0x3F)          // handle BX, CX bytes to DS:DX; count in AX
DOS_NUMBER(uint8_t, DOS_FN_WRITE, 0x40)         // handle BX, CX bytes from DS:DX; count in AX
DOS_NUMBER(uint8_t, DOS_FN_DELETE, 0x41)        // name DS:DX
DOS_NUMBER(uint8_t, DOS_FN_SEEK, 0x42)          // handle BX, CX:DX bytes from AL's origin; position in DX:AX
DOS_NUMBER(uint8_t, DOS_SEEK_END, 0x02)         // the origin: the file's end (0 its start, 1 the pointer)
DOS_NUMBER(uint8_t, DOS_FN_ATTRIBUTES, 0x43)    // name DS:DX, AL 0: get into CX
DOS_NUMBER(uint8_t, DOS_ATTRIBUTES_GET, 0x00)
DOS_NUMBER(uint8_t, DOS_FN_EXIT, 0x4C)    // return code AL
DOS_NUMBER(uint8_t, DOS_FN_RENAME, 0x56)  // from DS:DX to ES:DI

DOS_NUMBER(uint16_t, DOS_STDOUT, 1)  // the handle of standard output

// ---------------------------------------------------------------- the BIOS data area

// The timer ticks since midnight (a 32-bit count, 18.2 a second) at 0040:006C.
DOS_NUMBER(uint16_t, BIOS_DATA_SEGMENT, 0x40)
DOS_NUMBER(uint16_t, BIOS_TICKS, 0x6C)

// ---------------------------------------------------------------- the PSP
//
// The 256 bytes DOS puts ahead of a program, by offset.

DOS_NUMBER(uint16_t, PSP_BYTES, 0x100)
DOS_NUMBER(uint16_t, PSP_MEMORY_TOP, 0x02)      // the first paragraph past the block
DOS_NUMBER(uint16_t, PSP_SAVED_VECTORS, 0x0A)   // int 22h, 23h and 24h as they were at the start
DOS_NUMBER(uint16_t, PSP_PARENT, 0x16)          // the parent's PSP segment
DOS_NUMBER(uint16_t, PSP_JOB_FILE_TABLE, 0x18)  // the 20 handles' entries
DOS_NUMBER(uint16_t, PSP_ENVIRONMENT, 0x2C)     // the environment's segment
DOS_NUMBER(uint16_t, PSP_HANDLE_COUNT, 0x32)
DOS_NUMBER(uint16_t, PSP_HANDLE_TABLE, 0x34)  // far pointer to the job file table
DOS_NUMBER(uint16_t, PSP_FAR_CALL, 0x50)      // INT 21h, RETF
DOS_NUMBER(uint16_t, PSP_FIRST_FCB, 0x5C)
DOS_NUMBER(uint16_t, PSP_SECOND_FCB, 0x6C)
DOS_NUMBER(uint16_t, PSP_COMMAND_TAIL, 0x80)  // its length, its text, a carriage return

// ---------------------------------------------------------------- critical errors (int 24h)
//
// The critical-error codes (DI's low byte for the handler).
DOS_NUMBER(uint8_t, CRITICAL_WRITE_PROTECTED, 0)
DOS_NUMBER(uint8_t, CRITICAL_DRIVE_NOT_READY, 2)
DOS_NUMBER(uint8_t, CRITICAL_GENERAL_FAILURE, 0x0C)  // FreeDOS's answer for a drive without a diskette

// AH for the handler: the call wrote, the area of the disk it failed in
// (shifted left by one), and the answers it may give.
DOS_NUMBER(uint8_t, CRITICAL_WRITING, 0x01)
DOS_NUMBER(uint8_t, CRITICAL_AREA_SHIFT, 1)
DOS_NUMBER(uint8_t, CRITICAL_AREA_FAT, 1)
DOS_NUMBER(uint8_t, CRITICAL_AREA_DIRECTORY, 2)
DOS_NUMBER(uint8_t, CRITICAL_AREA_DATA, 3)
DOS_NUMBER(uint8_t, CRITICAL_FAIL_ALLOWED, 0x08)
DOS_NUMBER(uint8_t, CRITICAL_RETRY_ALLOWED, 0x10)

// The handler's answer, in AL.
DOS_NUMBER(uint8_t, CRITICAL_IGNORE, 0)
DOS_NUMBER(uint8_t, CRITICAL_RETRY, 1)
DOS_NUMBER(uint8_t, CRITICAL_ABORT, 2)
DOS_NUMBER(uint8_t, CRITICAL_FAIL, 3)

#undef DOS_NUMBER
