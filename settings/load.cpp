// Loading RUZUZARU.INI, and making it or its section when it is missing.
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/scan.h"
#include "runtime/text.h"
#include "settings/settings_file.h"

namespace {

constexpr uint8_t FIRST_MUTE_FIELD = 2;  // muteLeft and muteRight follow the two levels

// The number after the first "=" of the line (not necessarily the key's own):
// white space skipped, one optional sign, every digit up to the first
// non-digit, none giving 0. A level is stored as a typed one is; a mute flag
// other than 0, which only a hand-edited file holds, counts as muted, however
// large.
uint8_t EntryValue(const char* line, uint8_t key)
{
    int value = 0;
    ScanString(TextFindChar(line, '=') + 1, "%d", &value);
    if (key % SETTINGS_KEYS_PER_CHANNEL >= FIRST_MUTE_FIELD)
        return MuteFlagFromFile(value);
    return static_cast<uint8_t>(StoredLevel(value));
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

SettingsLoad CannotCreate()
{
    Print("Error creating RUZUZARU.INI ...\n");
    return SETTINGS_UNREAD;
}

SettingsLoad Outcome(DosError error) { return error == DOS_OK ? SETTINGS_LOADED : SETTINGS_UNREAD; }

SettingsLoad CreateSettingsFile(const char* name)
{
    LfTextFile file;
    if (TextOpen(&file, name, TEXT_CREATE) != DOS_OK)
        return CannotCreate();
    WriteDefaultLevels(&file);
    return Outcome(TextClose(&file));
}

// Reads up to the section and through it; false when the file has none.
bool ReadSection(LfTextFile* file)
{
    while (TextReadLine(file, settingsLine)) {
        if (StartsSection(settingsLine)) {
            while (TextReadLine(file, settingsLine) && !EndsSection(settingsLine))
                ReadEntries(settingsLine);
            return true;
        }
    }
    return false;
}

// Closes a file that was only read: a failure of the close loses nothing.
SettingsLoad CloseRead(LfTextFile* file, SettingsLoad loaded)
{
    DosError error = file->error;
    TextClose(file);
    return error == DOS_OK ? loaded : SETTINGS_UNREAD;
}

// The factory levels into force, and the default section where the text of
// a file open for update ends.
SettingsLoad AppendDefaultSection(LfTextFile* file)
{
    if (TextSeekTextEnd(file) == DOS_OK)
        WriteDefaultLevels(file);
    return Outcome(TextClose(file));
}

// The section of an open file read. Without one the factory levels go into
// force, and a file opened for update (loaded SETTINGS_LOADED) gets the
// default section. After a read error the file is left alone: its section
// may lie in the part that was not read.
SettingsLoad ReadFile(LfTextFile* file, SettingsLoad loaded)
{
    if (ReadSection(file) || file->error)
        return CloseRead(file, loaded);
    if (loaded != SETTINGS_LOADED) {
        ResetChannelDefaults();
        return CloseRead(file, loaded);
    }
    return AppendDefaultSection(file);
}

// Only a file that is not there is made afresh: creating empties a file, and
// one that is there but did not open (the disk or DOS out of order for the
// moment) holds the user's levels. A read-only file does not open for update
// (DOS denies the access); it is read, and left as the user protected it.
// When the file is missing after an update that failed twice, or a delete by
// mistake, or empty (a reset while the update wrote it leaves it so on DOS),
// the backup holds the user's levels: the file is made from it, and from the
// factory levels only without a backup (which the next update would
// otherwise replace with them).
SettingsLoad LoadFrom(const char* name, const char* backupName)
{
    SettingsLoad loaded = SETTINGS_LOADED;
    LfTextFile file;
    DosError error = TextOpen(&file, name, TEXT_UPDATE);
    if (error == DOS_OK) {
        if (ReadSection(&file) || file.error)
            return CloseRead(&file, loaded);
        if (file.readBefore + file.filled != 0)  // text, without the section
            return AppendDefaultSection(&file);
        TextClose(&file);  // empty: as good as missing
        error = DOS_FILE_NOT_FOUND;
    }
    if (error == DOS_FILE_NOT_FOUND) {
        switch (CopyFile(backupName, name)) {
        case COPY_OK:
            Print("RUZUZARU.INI restored from RUZUZARU.BAK.\n");
            error = TextOpen(&file, name, TEXT_UPDATE);
            break;
        case COPY_NO_SOURCE:
            return CreateSettingsFile(name);
        case COPY_SOURCE_FAILED:
            Print("Error reading RUZUZARU.BAK ...\n");
            return SETTINGS_UNREAD;
        case COPY_TARGET_FAILED:  // the levels still come from the backup, for this run
            loaded = CannotCreate();
            error = TextOpen(&file, backupName, TEXT_READ);
            if (error != DOS_OK)
                return loaded;
            break;
        }
    } else if (error == DOS_ACCESS_DENIED) {
        loaded = SETTINGS_READ_ONLY;
        error = TextOpen(&file, name, TEXT_READ);
    }
    if (error != DOS_OK)
        return CannotCreate();
    return ReadFile(&file, loaded);
}

}  // namespace

SettingsLoad LoadMixerSettings()
{
    char name[SETTINGS_NAME_SIZE];
    switch (BuildSettingsName(name, SETTINGS_FILE_NAME)) {
    case SETTINGS_NAME_OK:
        break;
    case SETTINGS_NAME_NO_ULTRADIR:
        Print("Error: ULTRADIR environment variable not found.\n");
        return SETTINGS_NO_ULTRADIR;
    case SETTINGS_NAME_TOO_LONG:
        Print("Error: ULTRADIR is longer than 66 characters.\n");
        return SETTINGS_ULTRADIR_TOO_LONG;
    }
    char backupName[SETTINGS_NAME_SIZE];
    BuildSettingsName(backupName, BACKUP_FILE_NAME);
    return LoadFrom(name, backupName);
}
