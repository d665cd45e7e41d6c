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
//
// A disk behind a write-behind cache may report every write and the close as
// made and keep less: what was written is trusted only once it reads back.
// A file opened with TEXT_CHECK takes the same writes as the one that made
// it and compares each with the bytes the file holds there, so that the text
// is made once more in pieces instead of being kept; a difference, a file
// that ends too soon, or one that goes on past the last write (seen at the
// close), counts as DOS's error 0x1D, write fault.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

constexpr uint16_t TEXT_LINE_SIZE = 512;  // a piece of a line and its terminating zero

enum TextMode : uint8_t {
    TEXT_READ,    // an existing file, for reading ("rt")
    TEXT_UPDATE,  // an existing file, for reading and then writing ("r+t")
    TEXT_CREATE,  // a new or emptied file, for writing ("w+t")
    TEXT_CHECK,   // an existing file, its writes compared with what it holds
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
    DosError error;       // the first error, kept until the file is closed
    bool checking;        // opened with TEXT_CHECK
    char buffer[128];
};

// Opens or creates name (which must outlive the file) and returns the DOS
// error; after a failure the file is not open and must not be used.
DosError TextOpen(LfTextFile* file, const char* name, TextMode mode);

// Bytes of the file read so far, up to the next unread one: once the file is
// read through, where its text ends (at its Ctrl-Z, when it has one).
inline uint32_t TextOffset(const LfTextFile* file) { return file->readBefore + file->at; }

// The next line, without its line end, into line (TEXT_LINE_SIZE bytes),
// followed by a zero; lineLength counts its bytes, a NUL byte among them
// too. False at the end of the text or after an error, with line empty.
bool TextReadLine(LfTextFile* file, char* line);

// Bytes as they are; returns the file's error.
DosError TextWrite(LfTextFile* file, const char* bytes, uint16_t count);

// The line's bytes as they are, whatever they hold, then a line end; returns
// the file's error.
DosError TextWriteLine(LfTextFile* file, const char* line, uint16_t length);

// Formatted text (runtime/format.h) in text mode; returns the file's error.
DosError TextPrint(LfTextFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Closes the file; returns its first error, the close's own included.
DosError TextClose(LfTextFile* file);
