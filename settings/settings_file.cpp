/*
 * Turns lines of the settings file into fields of channelSettings and back, and builds the paths
 * of the file and its backup under ULTRADIR. A key is a number, its index in SETTINGS_KEYS, and
 * the same number finds its text, its length and its field. For reading, FindKey yields the key
 * and SettingsField the byte to fill; WriteEntry goes the other way. Compile-time checks hold the
 * key texts to the form that the search relies on.
 */
#include "settings/settings_file.h"

#include <stddef.h>

#include "platform/platform.h"
#include "runtime/text.h"

// Four keys for each channel, in the order left level, right level, left mute, right mute.
// SettingsField works out the field from the index alone, so moving a string changes which byte it
// loads and saves.
constexpr const char* SETTINGS_KEYS[SETTINGS_KEY_COUNT] = {
    "Line_Left=",      "Line_Right=",    "Line_Left_Mute=",   "Line_Right_Mute=",   "Mic_Left=",
    "Mic_Right=",      "Mic_Left_Mute=", "Mic_Right_Mute=",   "CD_Left=",           "CD_Right=",
    "CD_Left_Mute=",   "CD_Right_Mute=", "GF1_Left=",         "GF1_Right=",         "GF1_Left_Mute=",
    "GF1_Right_Mute=", "Codec_Left=",    "Codec_Right=",      "Codec_Left_Mute=",   "Codec_Right_Mute=",
    "Output_Left=",    "Output_Right=",  "Output_Left_Mute=", "Output_Right_Mute=",
};

const char SETTINGS_FILE_NAME[] = "\\RUZUZARU.INI";
const char BACKUP_FILE_NAME[] = "\\RUZUZARU.BAK";
const char SECTION_HEADER[] = "[DOS Levels]";

char settingsLine[TEXT_LINE_SIZE];

namespace {

constexpr const char* ULTRADIR = "ULTRADIR";

// The count is a byte and would wrap at 256 characters; the keys are far shorter.
constexpr uint8_t Length(const char* text)
{
    uint8_t length = 0;
    while (text[length])
        length++;
    return length;
}

struct KeyLengths {
    uint8_t of[SETTINGS_KEY_COUNT];
};

constexpr KeyLengths LengthsOfKeys()
{
    KeyLengths lengths = {};
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        lengths.of[key] = Length(SETTINGS_KEYS[key]);
    return lengths;
}

constexpr KeyLengths KEY_LENGTHS = LengthsOfKeys();

constexpr bool EndsWith(const char* text, uint8_t length, const char* end, uint8_t endLength)
{
    if (endLength > length)
        return false;
    for (uint8_t i = 0; i < endLength; i++)
        if (text[length - endLength + i] != end[i])
            return false;
    return true;
}

// Every key holds one "=", its last character, and no key ends another: a
// key occurs in a line exactly where it ends at one of the line's "=", and
// each "=" ends one key at most.
constexpr bool KeysEndAtTheirOnlyEquals()
{
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++) {
        // A character must be "=" exactly when it is the last one, so both a missing "=" and an
        // early one fail.
        for (uint8_t i = 0; i < KEY_LENGTHS.of[key]; i++)
            if ((SETTINGS_KEYS[key][i] == '=') != (i + 1 == KEY_LENGTHS.of[key]))
                return false;
        for (uint8_t other = 0; other < SETTINGS_KEY_COUNT; other++)
            if (other != key &&
                EndsWith(SETTINGS_KEYS[key], KEY_LENGTHS.of[key], SETTINGS_KEYS[other], KEY_LENGTHS.of[other]))
                return false;
    }
    return true;
}

static_assert(KeysEndAtTheirOnlyEquals(), "each key ends at its only \"=\", and no key ends another");

bool EndsAt(const char* line, const char* equals, uint8_t key)
{
    uint8_t length = KEY_LENGTHS.of[key];
    // Checked before the start is worked out, so that it can't fall before the line: "Line_Left="
    // has 10 characters and needs its "=" at offset 9 or later.
    if (equals - line + 1 < length)
        return false;
    const char* text = SETTINGS_KEYS[key];
    // The "=" itself is not compared, since the caller passes a pointer to one. What stands before
    // the key doesn't matter either.
    for (const char* at = equals + 1 - length; at < equals; at++, text++)
        if (*at != *text)
            return false;
    return true;
}

// The keys of a channel name its fields in the order they are laid out.
static_assert(offsetof(ChannelSettings, levelLeft) == 0 && offsetof(ChannelSettings, levelRight) == 1 &&
                  offsetof(ChannelSettings, muteLeft) == 2 && offsetof(ChannelSettings, muteRight) == 3 &&
                  sizeof(ChannelSettings) == SETTINGS_KEYS_PER_CHANNEL,
              "SETTINGS_KEYS follows the fields of ChannelSettings");

}  // namespace

SettingsName BuildSettingsName(char* name, const char* fileName)
{
    int length = EnvGet(ULTRADIR, name, SETTINGS_NAME_SIZE);
    if (length < 0)
        return SETTINGS_NAME_NO_ULTRADIR;
    // A separator at its end names the same directory: it is not counted,
    // and the file's own separator takes its place. (A value too long for
    // the buffer is too long in any case.)
    uint16_t directory = DirectoryLength(name, TextLength(name));
    // 66 characters, the 13 of "\RUZUZARU.INI" and the terminating zero fill the 80 bytes exactly.
    if (directory > ULTRADIR_MAX_LENGTH) {
        name[0] = 0;
        return SETTINGS_NAME_TOO_LONG;
    }
    name[directory] = 0;
    TextAppend(name, SETTINGS_NAME_SIZE, fileName);
    return SETTINGS_NAME_OK;
}

bool StartsSection(const char* line) { return TextFind(line, SECTION_HEADER) != nullptr; }

// The line "[DOS Levels]" passes this test too, so it must not be tried on the line that started
// the section.
bool EndsSection(const char* line) { return TextFindChar(line, '[') && TextFindChar(line, ']'); }

uint8_t KeyEndingAt(const char* line, const char* equals)
{
    uint8_t key = 0;
    while (key < SETTINGS_KEY_COUNT && !EndsAt(line, equals, key))
        key++;
    return key;
}

uint8_t FindKey(const char* line)
{
    uint8_t found = SETTINGS_KEY_COUNT;
    // Every "=" is tried and the lowest key kept, wherever it stands: "Mic_Left=3 Line_Left=5"
    // gives key 0, not 4.
    for (const char* equals = TextFindChar(line, '='); equals; equals = TextFindChar(equals + 1, '=')) {
        uint8_t key = KeyEndingAt(line, equals);
        if (key < found)
            found = key;
    }
    return found;
}

uint8_t& SettingsField(uint8_t key)
{
    // Key 6, "Mic_Left_Mute=", gives channel 6 / 4 = 1 and byte 6 % 4 = 2, which is muteLeft.
    uint8_t* fields = reinterpret_cast<uint8_t*>(&channelSettings[key / SETTINGS_KEYS_PER_CHANNEL]);
    return fields[key % SETTINGS_KEYS_PER_CHANNEL];
}

void WriteEntry(LfTextFile* file, uint8_t key)
{
    // The field is an unsigned byte; the cast makes 0xFF come out as -1 instead of 255.
    TextPrint(file, "%s%d\n", SETTINGS_KEYS[key], static_cast<int8_t>(SettingsField(key)));
}
