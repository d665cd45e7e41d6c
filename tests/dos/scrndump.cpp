// SCRNDUMP: writes the text screen (80 x 25 at B800:0000) to standard output,
// one line per row without trailing blanks (CR LF after each), so that a test can read back what a
// program wrote through the BIOS.
#include "platform/platform.h"

namespace {

constexpr uint16_t TEXT_SEGMENT = 0xB800;
constexpr int COLUMNS = 80;
constexpr int ROWS = 25;

uint8_t VideoByte(uint16_t offset)
{
    uint8_t value;
    asm volatile("pushl %%es\n\tmov %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopl %%es"
                 : "=q"(value)
                 : "r"(TEXT_SEGMENT), "r"(static_cast<uint32_t>(offset)));
    return value;
}

}  // namespace

int ProgramMain(int, char**)
{
    char line[COLUMNS + 2];
    for (int row = 0; row < ROWS; row++) {
        int length = 0;
        for (int column = 0; column < COLUMNS; column++) {
            char c = static_cast<char>(VideoByte(static_cast<uint16_t>((row * COLUMNS + column) * 2)));
            line[column] = c ? c : ' ';  // a cell never written may hold 0
            if (line[column] != ' ')
                length = column + 1;
        }
        line[length] = '\r';
        line[length + 1] = '\n';
        StdoutWrite(line, static_cast<uint16_t>(length + 2));
    }
    return 0;
}
