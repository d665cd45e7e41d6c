// The CODEC's base port, from the first line of IW.INI that holds CODECBASE=.
#include "installer/install.h"
#include "installer/strings.h"
#include "runtime/cr_line_reader.h"
#include "runtime/text.h"

namespace {

const char KEY[] = "CODECBASE=";
constexpr uint8_t KEY_LENGTH = sizeof KEY - 1;
constexpr uint8_t PORT_DIGITS = 3;   // the tools read at most three
constexpr uint8_t QUOTE_LIMIT = 16;  // bytes of IW.INI quoted in a refusal

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }  // of an upper-cased line
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The port that follows the key in the upper-cased line: blanks and tabs
// skipped, an optional 0X, then the hex digits up to the first other
// character, leading zeros left out. Empty unless that leaves one to three
// digits; and where the digits run into the end of a line cut at 255
// bytes, more of them may stand beyond what was read.
String255 PortAfterKey(const String255& line, uint8_t at, bool cut)
{
    String255 port;
    port.length = 0;
    while (at < line.length && IsBlank(line.text[at]))
        at++;
    if (at + 1 < line.length && line.text[at] == '0' && line.text[at + 1] == 'X')
        at += 2;
    while (at < line.length && line.text[at] == '0')
        at++;
    uint8_t end = at;
    while (end < line.length && IsHexDigit(line.text[end]))
        end++;
    if (end == at || end - at > PORT_DIGITS || (cut && end == line.length))
        return port;
    for (; at < end; at++)
        port.text[port.length++] = line.text[at];
    return port;
}

// IW.INI's own text from `from` on, in quotes: up to a control character
// (a tab aside), at most QUOTE_LIMIT bytes and "..." where more followed.
void ScreenQuote(const String255& line, uint8_t from)
{
    uint8_t end = from;
    while (end < line.length && end - from <= QUOTE_LIMIT &&
           (static_cast<uint8_t>(line.text[end]) >= ' ' || line.text[end] == '\t'))
        end++;
    bool more = end - from > QUOTE_LIMIT;
    ScreenText("\"");
    ScreenWrite(line.text + from, more ? QUOTE_LIMIT : end - from);
    ScreenText(more ? "...\"" : "\"");
}

}  // namespace

// A line with a bare LF is a file whose lines end in LF alone, all read as
// one line: its "first line with the key" and its 255 bytes are not the
// file's. That, and a value that is not a port the tools can read, are
// refused once IW.INI is closed.
bool FindCodecPort()
{
    CodecPort.length = 0;
    ScreenText("Finding CODEC base port...");
    char name[NAME_LIMIT];
    ToName(InUltraDir("\\IW.INI"), name, sizeof name);
    uint16_t handle;
    HoldBreak();
    CheckIo(FileOpen(name, OPEN_READ, &handle), OP_OPEN);
    CrLineReader reader(handle);
    String255 line, upper;
    int key;
    bool lineFeed, cut;
    bool stop = false;
    while (!stop) {
        CheckIo(reader.ReadLine(&line, &lineFeed, &cut), OP_READ, handle);
        upper = UpperCase(line);
        key = Find(upper, KEY);
        stop = lineFeed || key >= 0;
        bool end;
        CheckIo(reader.AtEnd(&end), OP_READ, handle);
        stop = stop || end;
    }
    CheckIo(FileClose(handle), OP_CLOSE);
    ReleaseHeldBreak();
    if (!lineFeed && key >= 0)
        CodecPort = PortAfterKey(upper, static_cast<uint8_t>(key + KEY_LENGTH), cut);
    if (CodecPort.length) {
        ScreenText(CodecPort);
        ScreenText("h");
    }
    ScreenLineEnd();
    if (!lineFeed && (key < 0 || CodecPort.length))
        return true;
    if (lineFeed) {
        ScreenText("Error: IW.INI line ");
        ScreenQuote(line, 0);
        ScreenText(" ends in LF: save IW.INI with CR LF.\r\n");
    } else {
        ScreenText("Error: IW.INI holds ");
        ScreenQuote(line, static_cast<uint8_t>(key));
        ScreenText(": the port must be 1 to 3 hex digits.\r\n");
    }
    return false;
}
