// Loading RUZUZARU.INI, and making it or its section when it is missing.
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/scan.h"
#include "runtime/text.h"
#include "settings/settings_file.h"

namespace {

constexpr uint8_t FIRST_MUTE_FIELD = 2;  // muteLeft and muteRight follow the two levels
constexpr uint8_t EXIT_NO_SETTINGS_FILE = 1;

// The number after the first "=" of the line (not necessarily the key's own):
// white space skipped, one optional sign, digits up to the first non-digit,
// none giving 0; a field keeps its low 8 bits. A mute flag other than 0 or 1,
// which only a hand-edited file holds, counts as muted.
uint8_t EntryValue(const char* line, uint8_t key)
{
    int value = 0;
    ScanString(TextFindChar(line, '=') + 1, "%d", &value);
    uint8_t field = static_cast<uint8_t>(value);
    if (key % SETTINGS_KEYS_PER_CHANNEL >= FIRST_MUTE_FIELD)
        return MuteFlagFromFile(static_cast<int8_t>(field));
    return field;
}

// A section line sets every key it holds to the same value: the key that
// ends at each of its "=".
void ReadEntries(const char* line)
{
    for (const char* equals = TextFindChar(line, '='); equals; equals = TextFindChar(equals + 1, '=')) {
        uint8_t key = KeyEndingAt(line, equals);
        if (key < SETTINGS_KEY_COUNT)
            SettingsField(key) = EntryValue(line, key);
    }
}

// The factory defaults into force, then the section holding them, starting
// with a line end so that its header gets a line of its own.
void WriteDefaultLevels(LfTextFile* file)
{
    ResetChannelDefaults();
    TextPrint(file, "\n%s\n", SECTION_HEADER);
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        WriteEntry(file, key);
}

void CannotCreate()
{
    Print("Error creating RUZUZARU.INI ...\n");
    settingsFileUnread = true;
}

void CreateSettingsFile(const char* name)
{
    LfTextFile file;
    if (TextOpen(&file, name, TEXT_CREATE) != DOS_OK) {
        CannotCreate();
        return;
    }
    WriteDefaultLevels(&file);
    settingsFileUnread = TextClose(&file) != DOS_OK;
}

}  // namespace

void LoadMixerSettings()
{
    char name[SETTINGS_NAME_SIZE];
    switch (BuildSettingsName(name, SETTINGS_FILE_NAME)) {
    case SETTINGS_NAME_OK:
        break;
    case SETTINGS_NAME_NO_ULTRADIR:
        Print("Error: ULTRADIR environment variable not found.\n");
        ProgramExit(EXIT_NO_SETTINGS_FILE);
    case SETTINGS_NAME_TOO_LONG:
        Print("Error: ULTRADIR is longer than 66 characters.\n");
        ProgramExit(EXIT_NO_SETTINGS_FILE);
    }
    settingsFileUnread = false;
    // Only a file that is not there is made afresh: creating empties a file,
    // and one that is there but did not open (read-only, or the disk or DOS
    // out of order for the moment) holds the user's levels. A read-only file
    // does not open for update, and is not read.
    LfTextFile file;
    DosError error = TextOpen(&file, name, TEXT_UPDATE);
    if (error == DOS_FILE_NOT_FOUND) {
        CreateSettingsFile(name);
        return;
    }
    if (error != DOS_OK) {
        CannotCreate();
        return;
    }
    bool found = false;
    while (!found && TextReadLine(&file, settingsLine))
        found = StartsSection(settingsLine);
    if (found) {
        while (TextReadLine(&file, settingsLine) && !EndsSection(settingsLine))
            ReadEntries(settingsLine);
        settingsFileUnread = file.error != DOS_OK;
        TextClose(&file);
        return;
    }
    // After a read error the file is left alone: its section may lie in the
    // part that was not read.
    if (TextSeekTextEnd(&file) == DOS_OK)
        WriteDefaultLevels(&file);
    settingsFileUnread = TextClose(&file) != DOS_OK;
}
