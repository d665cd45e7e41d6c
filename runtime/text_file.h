// DOS text files as LfTextFile reads and writes them, the way text streams do
// (CrLineReader, runtime/cr_line_reader.h, ends its lines at CR instead, as the
// installer reads IW.INI):
//   reading: carriage returns are dropped wherever they stand, a line feed
//            ends a line, a Ctrl-Z ends the file, and a line comes in pieces
//            of at most TEXT_LINE_SIZE - 1 characters (a longer line reads as
//            several lines);
//   writing: each "\n" goes out as CR LF.
// A file keeps the first error of any of its calls, reading, writing or
// closing; TextClose hands it to the caller. A write that the disk takes only
// in part counts as DOS's error 0x27, insufficient disk space.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

constexpr uint16_t TEXT_LINE_SIZE = 512;  // a piece of a line and its terminating zero

enum TextMode : uint8_t {
    TEXT_READ,    // an existing file, for reading ("rt")
    TEXT_UPDATE,  // an existing file, for reading and then writing ("r+t")
    TEXT_CREATE,  // a new or emptied file, for writing ("w+t")
};

struct LfTextFile {
    const char* name;
    uint16_t handle;
    uint16_t at;          // next unread byte of buffer
    uint16_t filled;      // bytes in buffer
    uint32_t readBefore;  // bytes of the file read before those in buffer
    bool ended;           // the end of the file or a Ctrl-Z has been reached
    bool atCtrlZ;         // the text ended at a Ctrl-Z, at readBefore + at
    uint16_t lineLength;  // of the line last read, NUL bytes included
    DosError error;   // the first error, kept until the file is closed
    char buffer[128];
};

// Opens or creates name (which must outlive the file) and returns the DOS
// error; after a failure the file is not open and must not be used.
DosError TextOpen(LfTextFile* file, const char* name, TextMode mode);

// The next line, without its line end, into line (TEXT_LINE_SIZE bytes),
// followed by a zero; lineLength counts its bytes, a NUL byte among them
// too. False at the end of the text or after an error, with line empty.
bool TextReadLine(LfTextFile* file, char* line);

// For a file opened with TEXT_UPDATE and read to the end of its text: makes
// the next write go where the text ends. When it ended at a Ctrl-Z, the
// Ctrl-Z and everything behind it are cut off, so that what is written there
// is not hidden from the next reader.
DosError TextSeekTextEnd(LfTextFile* file);

// The line's bytes as they are, whatever they hold, then a line end; returns
// the file's error.
DosError TextWriteLine(LfTextFile* file, const char* line, uint16_t length);

// Formatted text (runtime/format.h) in text mode; returns the file's error.
DosError TextPrint(LfTextFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Closes the file; returns its first error, the close's own included.
DosError TextClose(LfTextFile* file);
