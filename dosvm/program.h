// Loading a program as DOS 3.3 does: environment block, PSP with the command
// tail, then the load module of an MZ executable (or a COM image) above it.
//
// Memory of the test PC:
//   0000:0000  interrupt vectors
//   0040:0000  BIOS data area (zero)
//   0800:0000  the environment block (up to 32 KB), the program's name after it
//   1234:0000  the PSP; an MZ load module starts at 1244:0000, a COM image at 1234:0100.
//              An odd segment, as DOS's are, so that no offset equals its
//              linear address's low 16 bits.
//   up to A000:0000  conventional memory; what nothing loaded reads 0xCC
//   A000-EFFF  nothing (reads 0xFF)
//   F000:0000  the BIOS and DOS entry points (see firmware.h)
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "dosdefs/dos_calls.h"

namespace dosvm {

class Cpu;

constexpr uint16_t ENVIRONMENT_SEGMENT = 0x0800;
constexpr uint32_t ENVIRONMENT_LIMIT = 0x8000;
constexpr uint16_t PSP_SEGMENT = 0x1234;
constexpr uint16_t LOAD_SEGMENT = PSP_SEGMENT + 0x10;
constexpr uint16_t MEMORY_TOP_SEGMENT = 0xA000;
constexpr uint8_t UNWRITTEN_MEMORY = 0xCC;  // INT 3, should the program ever run into it

constexpr size_t COMMAND_TAIL_LIMIT = 126;

struct ProgramStart {
    std::string dosName;                   // e.g. C:\QUILLSET.EXE, after the environment
    std::vector<std::string> args;         // the command-line words after the name
    std::vector<std::string> environment;  // NAME=value entries, in order
    // When not 0: the paragraphs of the program's memory block, its PSP
    // included, whatever the MZ header asks for (as a loader that honours
    // only the load module would give); the load module must fit.
    uint32_t blockParagraphs = 0;
};

// Lays out memory and sets every register for the program's first
// instruction. Returns "" or what keeps DOS from running the image.
std::string LoadProgram(Cpu& cpu, const std::vector<uint8_t>& image, const ProgramStart& start);

}  // namespace dosvm
