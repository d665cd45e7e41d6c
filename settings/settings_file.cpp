#include "settings/settings_file.h"

#include <stddef.h>

#include "platform/platform.h"
#include "runtime/text.h"

const char* const SETTINGS_KEYS[SETTINGS_KEY_COUNT] = {
    "Line_Left=",   "Line_Right=",   "Line_Left_Mute=",   "Line_Right_Mute=",
    "Mic_Left=",    "Mic_Right=",    "Mic_Left_Mute=",    "Mic_Right_Mute=",
    "CD_Left=",     "CD_Right=",     "CD_Left_Mute=",     "CD_Right_Mute=",
    "GF1_Left=",    "GF1_Right=",    "GF1_Left_Mute=",    "GF1_Right_Mute=",
    "Codec_Left=",  "Codec_Right=",  "Codec_Left_Mute=",  "Codec_Right_Mute=",
    "Output_Left=", "Output_Right=", "Output_Left_Mute=", "Output_Right_Mute=",
};

const char SETTINGS_FILE_NAME[] = "\\RUZUZARU.INI";
const char BACKUP_FILE_NAME[] = "\\RUZUZARU.BAK";
const char SECTION_HEADER[] = "[DOS Levels]";

char settingsLine[TEXT_LINE_SIZE];

namespace {

constexpr const char* ULTRADIR = "ULTRADIR";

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
    if (length > ULTRADIR_MAX_LENGTH) {
        name[0] = 0;
        return SETTINGS_NAME_TOO_LONG;
    }
    TextAppend(name, SETTINGS_NAME_SIZE, fileName);
    return SETTINGS_NAME_OK;
}

bool StartsSection(const char* line) { return TextFind(line, SECTION_HEADER) != nullptr; }

bool EndsSection(const char* line) { return TextFindChar(line, '[') && TextFindChar(line, ']'); }

uint8_t FindKey(const char* line, uint8_t first)
{
    uint8_t key = first;
    while (key < SETTINGS_KEY_COUNT && !TextFind(line, SETTINGS_KEYS[key]))
        key++;
    return key;
}

uint8_t& SettingsField(uint8_t key)
{
    uint8_t* fields = reinterpret_cast<uint8_t*>(&channelSettings[key / SETTINGS_KEYS_PER_CHANNEL]);
    return fields[key % SETTINGS_KEYS_PER_CHANNEL];
}

void WriteEntry(TextFile* file, uint8_t key)
{
    TextPrint(file, "%s%d\n", SETTINGS_KEYS[key], static_cast<int8_t>(SettingsField(key)));
}
