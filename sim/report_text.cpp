/*
 * Turns raw register values into report text; each function returns a string and leaves the
 * printing to its caller.
 */
#include "sim/report_text.h"

#include "standin/text.h"

namespace vcard {

std::string Decibels(int tenths)
{
    // The sign is kept apart because -5 / 10 is 0 and would lose it: -5 gives "-", 0 and 5, so
    // "-0.5 dB".
    int magnitude = tenths < 0 ? -tenths : tenths;
    const char* sign = tenths > 0 ? "+" : tenths < 0 ? "-" : "";
    return Format("%s%d.%d dB", sign, magnitude / 10, magnitude % 10);
}

std::string RegisterRows(const char* name, const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t row = 0; row < size; row += 16) {
        text += Format("  %s %02zx:", name, row);
        // The second bound ends a short last row: size 20 puts four bytes in row 10.
        for (size_t i = row; i < row + 16 && i < size; ++i)
            text += Format(" %02x", data[i]);
        text += "\n";
    }
    return text;
}

std::string Bits(uint8_t value, const char* const names[8])
{
    std::string text;
    for (int bit = 0; bit < 8; ++bit)
        if ((value & (1 << bit)) && names[bit])
            text += std::string(text.empty() ? "" : ", ") + names[bit];
    return text.empty() ? "none" : text;
}

}  // namespace vcard
