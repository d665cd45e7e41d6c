#include "runtime/cr_line_reader.h"

#include "runtime/file_read.h"

namespace {
constexpr char CR = 13;
constexpr char LF = 10;
constexpr char CTRL_Z = 26;
}  // namespace

DosError CrLineReader::Peek(int* c)
{
    if (at == filled && !ended) {
        readBefore += filled;
        DosError error = FileReadAt(handle, buffer, sizeof buffer, &filled, readBefore);
        if (error)
            return error;
        at = 0;
        ended = filled == 0;
    }
    *c = at < filled && buffer[at] != CTRL_Z ? static_cast<uint8_t>(buffer[at]) : -1;
    return DOS_OK;
}

DosError CrLineReader::ReadLine(String255* line, bool* lineFeed, bool* cut)
{
    line->length = 0;
    *lineFeed = false;
    *cut = false;
    for (;;) {
        int c = -1;
        DosError error = Peek(&c);
        if (error || c < 0)
            return error;
        at++;
        if (c == CR)
            break;
        *lineFeed = *lineFeed || c == LF;
        if (line->length < 255)
            line->text[line->length++] = static_cast<char>(c);
        else
            *cut = true;
    }
    int next = -1;
    DosError error = Peek(&next);
    if (!error && next == LF)
        at++;
    return error;
}

DosError CrLineReader::AtEnd(bool* end)
{
    int c = -1;
    DosError error = Peek(&c);
    *end = c < 0;
    return error;
}
