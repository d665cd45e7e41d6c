// FORMATS: prints each line of a script through the formatter, or scans it,
// so that the host build and the DOS build can be held to the same results.
// One format a line, then a TAB and its argument: "#" and a decimal number,
// "s" and a string, or nothing. A format that starts with "?" is the rest of
// it scanned from the argument into five numbers that start at -1: the
// count and the numbers are printed. Each result is followed by a line end.
//   FORMATS SCRIPT
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/scan.h"
#include "tests/dos/script.h"

namespace {

int Decimal(const char* text)
{
    bool negative = *text == '-';
    unsigned value = 0;
    for (text += negative; *text >= '0' && *text <= '9'; text++)
        value = value * 10 + static_cast<unsigned>(*text - '0');
    return static_cast<int>(negative ? 0u - value : value);
}

void ScanLine(const char* format, const char* text)
{
    int v[5] = {-1, -1, -1, -1, -1};
    int count = ScanString(text, format, &v[0], &v[1], &v[2], &v[3], &v[4]);
    Print("%d: %d %d %d %d %d", count, v[0], v[1], v[2], v[3], v[4]);
}

void PrintLine(const char* format, const char* argument)
{
    if (*format == '?')
        ScanLine(format + 1, argument);
    else if (*argument == '#')
        Print(format, Decimal(argument + 1));
    else if (*argument == 's')
        Print(format, argument + 1);
    else
        Print(format, 0);
    Print("\n");
}

// The format, then its argument after the first TAB.
void PlayLine(char* line)
{
    char* argument = line;
    while (*argument && *argument != '\t')
        argument++;
    if (*argument)
        *argument++ = 0;
    PrintLine(line, argument);
}

}  // namespace

int ProgramMain(int argc, char** argv) { return PlayScript(argc, argv, PlayLine); }
