#include "runtime/text_file.h"

#include <stdarg.h>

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

void Fail(LfTextFile* file, DosError error)
{
    if (!file->error)
        file->error = error;
    file->ended = true;
}

void Start(LfTextFile* file, const char* name, uint16_t handle)
{
    file->name = name;
    file->handle = handle;
    file->at = file->filled = 0;
    file->readBefore = 0;
    file->ended = file->atCtrlZ = false;
    file->error = DOS_OK;
}

void Take(LfTextFile* file) { file->at++; }

// The next byte that is not a carriage return, not yet taken; TEXT_END at the
// end of the file, at a Ctrl-Z and after an error.
int Peek(LfTextFile* file)
{
    for (;;) {
        if (file->ended)
            return TEXT_END;
        if (file->at == file->filled) {
            uint16_t got = 0;
            DosError error = FileRead(file->handle, file->buffer, sizeof file->buffer, &got);
            if (error) {
                Fail(file, error);
                return TEXT_END;
            }
            file->ended = got == 0;
            file->readBefore += file->filled;
            file->at = 0;
            file->filled = got;
            continue;
        }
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

void Write(LfTextFile* file, const char* bytes, uint16_t count)
{
    if (file->error)
        return;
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
                                         : FileOpen(name, mode == TEXT_READ ? OPEN_READ : OPEN_READ_WRITE, &handle);
    if (!error)
        Start(file, name, handle);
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

DosError TextSeekTextEnd(LfTextFile* file)
{
    if (file->error || !file->atCtrlZ)
        return file->error;
    // DOS has read past the Ctrl-Z: open the file afresh and read up to it.
    uint32_t left = file->readBefore + file->at;
    FileClose(file->handle);
    DosError error = FileOpen(file->name, OPEN_READ_WRITE, &file->handle);
    if (error) {
        Fail(file, error);
        file->handle = CLOSED;
        return error;
    }
    while (left && !error) {
        uint16_t got = 0;
        uint16_t chunk = left < sizeof file->buffer ? static_cast<uint16_t>(left) : sizeof file->buffer;
        error = FileRead(file->handle, file->buffer, chunk, &got);
        if (!got)
            break;
        left -= got;
    }
    // A write of no bytes cuts the file where it stands.
    uint16_t done = 0;
    if (!error)
        error = FileWrite(file->handle, file->buffer, 0, &done);
    if (error)
        Fail(file, error);
    file->atCtrlZ = false;
    return file->error;
}

DosError TextWriteLine(LfTextFile* file, const char* line, uint16_t length)
{
    Write(file, line, length);
    Write(file, "\r\n", 2);
    return file->error;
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
    DosError error = FileClose(file->handle);
    file->handle = CLOSED;
    if (error && !file->error)
        file->error = error;
    return file->error;
}
