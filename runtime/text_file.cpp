#include "runtime/text_file.h"

#include <stdarg.h>

#include "runtime/file_read.h"
#include "runtime/text_mode.h"

namespace {

constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CTRL_Z = 26;
constexpr int TEXT_END = -1;
// Standard input: never the handle of a file opened here.
constexpr uint16_t CLOSED = 0;
// DOS's own code for "insufficient disk space": DOS itself reports a full disk
// only as a write that came up short.
constexpr DosError TEXT_DISK_FULL = 0x27;
// DOS's code for "write fault": the file does not hold what was written.
constexpr DosError TEXT_WRITE_FAULT = 0x1D;

void Fail(LfTextFile* file, DosError error)
{
    if (!file->error)
        file->error = error;
    file->ended = true;
}

void Start(LfTextFile* file, const char* name, uint16_t handle, bool checking)
{
    file->name = name;
    file->handle = handle;
    file->at = file->filled = 0;
    file->readBefore = 0;
    file->ended = file->atCtrlZ = false;
    file->error = DOS_OK;
    file->checking = checking;
}

void Take(LfTextFile* file) { file->at++; }

// Makes the buffer hold the next unread byte, reading the next piece when it
// is used up; false at the end of the file, at a Ctrl-Z and after an error.
bool Fill(LfTextFile* file)
{
    if (file->ended)
        return false;
    if (file->at < file->filled)
        return true;
    file->readBefore += file->filled;
    file->at = file->filled = 0;
    DosError error = FileReadAt(file->handle, file->buffer, sizeof file->buffer, &file->filled, file->readBefore);
    if (error) {
        Fail(file, error);
        return false;
    }
    file->ended = file->filled == 0;
    return !file->ended;
}

// The next byte that is not a carriage return, not yet taken; TEXT_END at the
// end of the file, at a Ctrl-Z and after an error.
int Peek(LfTextFile* file)
{
    for (;;) {
        if (!Fill(file))
            return TEXT_END;
        char c = file->buffer[file->at];
        if (c == CTRL_Z) {
            file->ended = file->atCtrlZ = true;
            return TEXT_END;
        }
        if (c != CR)
            return static_cast<uint8_t>(c);
        Take(file);
    }
}

// A checked file's next bytes against those written.
void Compare(LfTextFile* file, const char* bytes, uint16_t count)
{
    while (count--)
        if (!Fill(file) || file->buffer[file->at++] != *bytes++)
            return Fail(file, TEXT_WRITE_FAULT);
}

void Write(LfTextFile* file, const char* bytes, uint16_t count)
{
    if (file->error)
        return;
    if (file->checking) {
        Compare(file, bytes, count);
        return;
    }
    uint16_t done = 0;
    DosError error = FileWrite(file->handle, bytes, count, &done);
    if (!error && done < count)
        error = TEXT_DISK_FULL;
    if (error)
        Fail(file, error);
}

struct FileOutput {
    TextModeOutput output;
    LfTextFile* file;
};

void WriteOutput(TextModeOutput* output, const char* bytes, uint16_t count)
{
    Write(reinterpret_cast<FileOutput*>(output)->file, bytes, count);
}

}  // namespace

DosError TextOpen(LfTextFile* file, const char* name, TextMode mode)
{
    uint16_t handle = 0;
    DosError error = mode == TEXT_CREATE ? FileCreate(name, 0, &handle)
                                         : FileOpen(name, mode == TEXT_UPDATE ? OPEN_READ_WRITE : OPEN_READ, &handle);
    if (!error)
        Start(file, name, handle, mode == TEXT_CHECK);
    return error;
}

bool TextReadLine(LfTextFile* file, char* line)
{
    uint16_t length = 0;
    bool any = false;
    for (int c; (c = Peek(file)) != TEXT_END; Take(file)) {
        any = true;
        // The line end goes with the line, also with a piece that fills the
        // buffer right before it: no empty line appears behind such a piece.
        if (c == LF) {
            Take(file);
            break;
        }
        if (length == TEXT_LINE_SIZE - 1)
            break;
        line[length++] = static_cast<char>(c);
    }
    line[length] = 0;
    file->lineLength = length;
    return any;
}

DosError TextWrite(LfTextFile* file, const char* bytes, uint16_t count)
{
    Write(file, bytes, count);
    return file->error;
}

DosError TextWriteLine(LfTextFile* file, const char* line, uint16_t length)
{
    Write(file, line, length);
    return TextWrite(file, "\r\n", 2);
}

DosError TextPrint(LfTextFile* file, const char* format, ...)
{
    FileOutput output;
    output.output.write = WriteOutput;
    output.file = file;
    va_list args;
    va_start(args, format);
    FormatTextMode(&output.output, format, args);
    va_end(args);
    return file->error;
}

DosError TextClose(LfTextFile* file)
{
    if (file->handle == CLOSED)
        return file->error;
    if (file->checking && Fill(file))
        Fail(file, TEXT_WRITE_FAULT);  // the file holds more than was written
    DosError error = FileClose(file->handle);
    file->handle = CLOSED;
    if (error)
        Fail(file, error);
    return file->error;
}
