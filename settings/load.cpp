// Loading RUZUZARU.INI, and making it or its section when it is missing.
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/scan.h"
#include "runtime/text.h"
#include "settings/settings_file.h"

LevelsSource levelsSource = LEVELS_NONE;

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

// The default section, starting with a line end so that its header gets a
// line of its own.
void WriteDefaultSection(LfTextFile* file)
{
    TextPrint(file, "\n%s\n", SECTION_HEADER);
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        WriteEntry(file, key);
}

// The factory levels into force, on the card too.
void FactoryLevels()
{
    ResetChannelDefaults();
    levelsSource = LEVELS_FACTORY;
}

SettingsLoad CannotCreate(SettingsLoad loaded)
{
    Print("Error creating RUZUZARU.INI ...\n");
    return loaded;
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

// The section of the levels in force, in the file name where its text ends.
// It is trusted only once it reads back whole through a fresh open, made
// once more and compared piece by piece; else what went in of it is cut off
// again, since a part of it would be read as the user's levels.
SettingsLoad AppendSection(LfTextFile* file, const char* name, uint32_t end)
{
    if (TextCutAt(file, name, end) == DOS_OK)
        WriteDefaultSection(file);
    if (TextClose(file) == DOS_OK && TextOpenAt(file, name, TEXT_CHECK, end) == DOS_OK) {
        WriteDefaultSection(file);
        if (TextClose(file) == DOS_OK)
            return SETTINGS_LOADED;
    }
    TextCutAt(file, name, end);
    TextClose(file);
    return SETTINGS_FACTORY;
}

// The factory levels into force and in a new file; one that does not come
// out whole is left empty, as good as missing.
SettingsLoad CreateSettingsFile(const char* name)
{
    LfTextFile file;
    if (TextOpen(&file, name, TEXT_CREATE) != DOS_OK)
        return CannotCreate(SETTINGS_UNREAD);
    FactoryLevels();
    SettingsLoad loaded = AppendSection(&file, name, 0);
    return loaded == SETTINGS_LOADED ? loaded : CannotCreate(loaded);
}

// What the backup gave: the user's levels, read into channelSettings; text
// without the section; or nothing read (it did not open, or a read failed).
enum BackupRead : uint8_t { BACKUP_LEVELS, BACKUP_NO_LEVELS, BACKUP_UNREAD };

// Reads the backup's section through file, which is closed after it (where
// the backup's text ends is then TextOffset of it).
BackupRead ReadBackup(LfTextFile* file, const char* backupName)
{
    if (TextOpen(file, backupName, TEXT_READ) != DOS_OK)
        return BACKUP_UNREAD;
    bool found = ReadSection(file);
    if (CloseRead(file, SETTINGS_LOADED) != SETTINGS_LOADED)
        return BACKUP_UNREAD;
    if (found)
        levelsSource = LEVELS_BACKUP;
    return found ? BACKUP_LEVELS : BACKUP_NO_LEVELS;
}

// RUZUZARU.INI made from the backup, which holds the user's levels, or from
// the factory levels without one (which the next update would otherwise put
// in place of the backup). The levels come from the backup itself, also
// when no whole copy of it could be made.
SettingsLoad Restore(const char* name, const char* backupName)
{
    SettingsLoad loaded = SETTINGS_LOADED;
    switch (CopyFile(backupName, name)) {
    case COPY_OK:
        Print("RUZUZARU.INI restored from RUZUZARU.BAK.\n");
        break;
    case COPY_NO_SOURCE:
        return CreateSettingsFile(name);
    case COPY_SOURCE_FAILED:
        Print("Error reading RUZUZARU.BAK ...\n");
        return SETTINGS_UNREAD;
    case COPY_TARGET_FAILED:
        loaded = CannotCreate(SETTINGS_FROM_BACKUP);
        break;
    }
    LfTextFile file;
    BackupRead read = ReadBackup(&file, backupName);
    if (read != BACKUP_NO_LEVELS)
        return read == BACKUP_LEVELS ? loaded : SETTINGS_UNREAD;
    // A backup without the section: the factory levels, which its copy gets
    // as the default section where the same text ends.
    FactoryLevels();
    if (loaded != SETTINGS_LOADED)
        return SETTINGS_FACTORY;
    return AppendSection(&file, name, TextOffset(&file));
}

// A file with text but without the section (cut short by a reset while the
// update wrote it, or edited by hand) gets the section where its text ends:
// with the levels of the backup when that holds them, which the next update
// would otherwise put the factory levels in place of, else the factory ones.
SettingsLoad AppendBackupLevels(LfTextFile* file, const char* name, const char* backupName)
{
    LfTextFile backup;
    bool found = ReadBackup(&backup, backupName) == BACKUP_LEVELS;
    if (!found)
        FactoryLevels();
    SettingsLoad loaded = AppendSection(file, name, TextOffset(file));
    return found && loaded != SETTINGS_LOADED ? SETTINGS_FROM_BACKUP : loaded;
}

// Only a file that is not there is made afresh: creating empties a file, and
// one that is there but did not open (the disk or DOS out of order for the
// moment) holds the user's levels. A read-only file does not open for update
// (DOS denies the access); it is read, and left as the user protected it.
// When the file is missing after an update that failed twice, or a delete by
// mistake, or empty (a reset while the update wrote it leaves it so on DOS),
// it is restored.
SettingsLoad LoadFrom(const char* name, const char* backupName)
{
    LfTextFile file;
    DosError error = TextOpen(&file, name, TEXT_UPDATE);
    if (error == DOS_OK) {
        if (ReadSection(&file) || file.error) {
            levelsSource = LEVELS_FILE;
            return CloseRead(&file, SETTINGS_LOADED);
        }
        if (file.readBefore + file.filled != 0)  // text, without the section
            return AppendBackupLevels(&file, name, backupName);
        TextClose(&file);  // empty: as good as missing
        error = DOS_FILE_NOT_FOUND;
    }
    if (error == DOS_FILE_NOT_FOUND)
        return Restore(name, backupName);
    if (error != DOS_ACCESS_DENIED || TextOpen(&file, name, TEXT_READ) != DOS_OK)
        return CannotCreate(SETTINGS_UNREAD);
    levelsSource = LEVELS_FILE;
    if (!ReadSection(&file) && !file.error)
        FactoryLevels();
    return CloseRead(&file, SETTINGS_READ_ONLY);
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

bool ReadMixerSettings()
{
    char name[SETTINGS_NAME_SIZE];
    LfTextFile file;
    if (BuildSettingsName(name, SETTINGS_FILE_NAME) != SETTINGS_NAME_OK || TextOpen(&file, name, TEXT_READ) != DOS_OK)
        return false;
    bool found = ReadSection(&file);
    return CloseRead(&file, SETTINGS_LOADED) == SETTINGS_LOADED && found;
}
