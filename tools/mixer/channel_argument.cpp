/*
 * Turns the text of a channel option into one value per side and passes these to the selected
 * mixer driver. Levels and mute states share one int16_t, told apart by the marker numbers, so
 * parsing and applying stay separate steps. Bad text prints a message and becomes SIDE_SKIP, which
 * the apply step ignores.
 */
#include "tools/mixer/channel_argument.h"

#include "mixer/mixer_driver.h"
#include "runtime/format.h"
#include "runtime/scan.h"
#include "runtime/text.h"

namespace {

int16_t ParseLetter(char letter)
{
    switch (AsciiUpper(letter)) {
    case 'E':
        return SIDE_ENABLE;
    case 'M':
        return SIDE_MUTE;
    }
    Print("\"%c\" is an invalid argument. Valid arguments are e (Enable) and m (Mute).\n", letter);
    return SIDE_SKIP;
}

int16_t Illegal(const char* text)
{
    Print("\"%s\" is an illegal argument. Ignoring.\n", text);
    return SIDE_SKIP;
}

// Left side first; a call for one side leaves the other as it is.
void ApplySide(MixerChannel channel, int16_t value, bool left)
{
    if (value == SIDE_SKIP)
        return;
    bool mute = value == SIDE_ENABLE || value == SIDE_MUTE;
    // SIDE_MUTE gives 1001 - 1000 = 1 and SIDE_ENABLE gives 0; SIDE_SKIP has already returned.
    int16_t setting = mute ? static_cast<int16_t>(value - SIDE_ENABLE) : value;
    auto set = mute ? selectedMixer.driver.SetMute : selectedMixer.driver.SetLevel;
    set(channel, left ? setting : VALUE_UNCHANGED, left ? VALUE_UNCHANGED : setting);
}

}  // namespace

int16_t ParseSideValue(const char* text)
{
    if (IsAsciiLetter(text[0]) && !text[1])
        return ParseLetter(text[0]);
    if (!text[0]) {
        Print("Error in argument format. Ignoring.\n");
        return SIDE_SKIP;
    }
    const char* digit = text[0] == '-' ? text + 1 : text;
    if (!*digit)
        return Illegal(text);
    // Checking each character first means the scan below never meets trailing text: "12x" is
    // refused whole, not read as 12.
    for (; *digit; digit++) {
        if (!IsDigit(*digit))
            return Illegal(text);
    }
    int value = 0;
    ScanString(text, "%d", &value);
    if (value >= SIDE_ENABLE && value <= SIDE_SKIP)
        return static_cast<int16_t>(value);
    return StoredLevel(value);
}

void ParseChannelArgument(char* text, int16_t* left, int16_t* right)
{
    // Only the first comma splits: "e,m,e" gives left "e" and right "m,e", which is refused, so
    // only the left side changes.
    char* comma = const_cast<char*>(TextFindChar(text, ','));
    if (!comma) {
        *left = *right = ParseSideValue(text);
        return;
    }
    *comma = 0;
    *left = ParseSideValue(text);
    *right = ParseSideValue(comma + 1);
}

void ApplyChannelArgument(MixerChannel channel, int16_t left, int16_t right)
{
    ApplySide(channel, left, true);
    ApplySide(channel, right, false);
}
