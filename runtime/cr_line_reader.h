// Reading a DOS text file line by line, as the installer reads IW.INI: a line
// ends at CR, and an LF right after that CR belongs to the line end; a bare LF
// is an ordinary character; Ctrl-Z ends the file; only the first 255 bytes of
// a line are kept, the rest of it is skipped. (LfTextFile, runtime/text_file.h,
// ends its lines at LF instead, as the settings file is read.)
#pragma once

#include <stdint.h>

#include "platform/platform.h"
#include "runtime/string255.h"

class CrLineReader {
public:
    explicit CrLineReader(uint16_t handle) : handle(handle), at(0), filled(0), ended(false), readBefore(0) {}

    // The next line; at the end of the file an empty one. lineFeed tells
    // whether it held a bare LF, in the part kept or the part skipped; cut
    // whether there was a part skipped.
    DosError ReadLine(String255* line, bool* lineFeed, bool* cut);
    // True when no byte is left or the next one is a Ctrl-Z.
    DosError AtEnd(bool* end);

private:
    // The next byte without taking it; -1 at the end of the file.
    DosError Peek(int* c);

    uint16_t handle;
    uint16_t at;
    uint16_t filled;
    bool ended;
    uint32_t readBefore;  // bytes of the file read before those in buffer
    char buffer[128];
};
