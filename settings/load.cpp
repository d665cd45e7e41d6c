// Loading RUZUZARU.INI, and making it or its section when it is missing.
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "runtime/file_read.h"
#include "runtime/format.h"
#include "runtime/new_file.h"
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

// RUZUZARU.INI closed after reading it; a read that failed is said: the
// levels in force are then those read before it.
SettingsLoad CloseSettings(LfTextFile* file, SettingsLoad loaded)
{
    loaded = CloseRead(file, loaded);
    if (loaded == SETTINGS_UNREAD)
        Print("Error reading RUZUZARU.INI ...\n");
    return loaded;
}

// What the backup gave: the user's levels, read into channelSettings; text
// without the section; no backup at all; or nothing read (it is there, but
// did not open or a read failed), which is never taken for a backup without
// levels: the user's levels may be in it.
enum BackupRead : uint8_t { BACKUP_LEVELS, BACKUP_NO_LEVELS, BACKUP_MISSING, BACKUP_UNREAD };

// Reads the backup's section into channelSettings; one without it is read
// through, and end is then where its text ends.
BackupRead ReadBackup(const char* backupName, uint32_t* end)
{
    LfTextFile file;
    DosError error = TextOpen(&file, backupName, TEXT_READ);
    if (error != DOS_OK)
        return error == DOS_FILE_NOT_FOUND ? BACKUP_MISSING : BACKUP_UNREAD;
    bool found = ReadSection(&file);
    *end = TextOffset(&file);
    if (CloseRead(&file, SETTINGS_LOADED) != SETTINGS_LOADED)
        return BACKUP_UNREAD;
    if (found)
        levelsSource = LEVELS_BACKUP;
    return found ? BACKUP_LEVELS : BACKUP_NO_LEVELS;
}

// Nothing is written over anything when the backup did not read: the
// factory levels go into force, said as such.
SettingsLoad BackupUnread()
{
    Print("Error reading RUZUZARU.BAK ...\n");
    FactoryLevels();
    return SETTINGS_FACTORY;
}

// A RUZUZARU.INI made: the first end bytes of source, byte for byte (all of
// them with WHOLE_FILE), then the section of the levels in force when
// withSection.
constexpr uint32_t WHOLE_FILE = 0xFFFFFFFF;

struct MadeFile {
    NewFile file;
    const char* source;
    uint32_t end;
    bool withSection;
};

DosError WriteMade(NewFile* file, const char* temporary, bool check)
{
    const MadeFile* made = reinterpret_cast<const MadeFile*>(file);
    LfTextFile target;
    DosError error = TextOpen(&target, temporary, check ? TEXT_CHECK : TEXT_CREATE);
    if (error != DOS_OK)
        return error;
    uint16_t source;
    if (made->end && (error = FileOpen(made->source, OPEN_READ, &source)) == DOS_OK) {
        for (uint32_t left = made->end; left && error == DOS_OK;) {
            uint16_t got = 0;
            error = FileReadAt(source, settingsLine, left < sizeof settingsLine ? left : sizeof settingsLine, &got,
                               made->end - left);
            if (error == DOS_OK && !got) {
                if (made->end != WHOLE_FILE)
                    error = DOS_READ_FAULT;  // shorter than its text was
                break;
            }
            if (error == DOS_OK)
                error = TextWrite(&target, settingsLine, got);
            left -= got;
        }
        FileClose(source);  // only read: a failure here loses nothing
    }
    if (made->withSection)
        WriteDefaultSection(&target);
    DosError written = TextClose(&target);
    return error != DOS_OK ? error : written;
}

// RUZUZARU.INI made whole and put in place: when it is missing or empty
// (restoring), from the backup's text, else from its own text (end bytes
// of it), with the section of the backup's levels when the backup holds
// them, else of the factory levels. The levels come from the backup also
// when no whole file could be made of it; a backup that does not read
// leaves both files alone.
SettingsLoad MakeSettingsFile(const char* name, const char* backupName, uint32_t end, bool restoring)
{
    uint32_t backupEnd = 0;
    BackupRead read = ReadBackup(backupName, &backupEnd);
    if (read == BACKUP_UNREAD)
        return BackupUnread();
    if (read != BACKUP_LEVELS)
        FactoryLevels();
    MadeFile made = {{WriteMade}, name, end, true};
    if (restoring)
        made = {{WriteMade}, backupName, read == BACKUP_LEVELS ? WHOLE_FILE : backupEnd, read != BACKUP_LEVELS};
    if (ReplaceFile(name, nullptr, &made.file).state != NEW_IN_PLACE)
        return CannotCreate(read == BACKUP_LEVELS ? SETTINGS_FROM_BACKUP : SETTINGS_FACTORY);
    if (restoring && read != BACKUP_MISSING)
        Print("RUZUZARU.INI restored from RUZUZARU.BAK.\n");
    return SETTINGS_LOADED;
}

// A file that is there but did not open (the disk or DOS out of order for
// the moment) holds the user's levels: it is neither read nor made afresh. A
// read-only file does not open for update (DOS denies the access); it is
// read, and left as the user protected it, its levels taken from the backup
// when it holds no section. A file with text but without the section (cut
// short, or edited by hand) gets the section where its text ends; a missing
// or empty one is made from the backup (see MakeSettingsFile).
SettingsLoad LoadFrom(const char* name, const char* backupName)
{
    LfTextFile file;
    DosError error = TextOpen(&file, name, TEXT_UPDATE);
    if (error == DOS_OK) {
        if (ReadSection(&file) || file.error) {
            levelsSource = LEVELS_FILE;
            return CloseSettings(&file, SETTINGS_LOADED);
        }
        TextClose(&file);
        bool text = file.readBefore + file.filled != 0;
        return MakeSettingsFile(name, backupName, TextOffset(&file), !text);
    }
    if (error == DOS_FILE_NOT_FOUND)
        return MakeSettingsFile(name, backupName, 0, true);
    if (error != DOS_ACCESS_DENIED || TextOpen(&file, name, TEXT_READ) != DOS_OK)
        return CannotCreate(SETTINGS_UNREAD);
    levelsSource = LEVELS_FILE;
    bool found = ReadSection(&file);
    SettingsLoad loaded = CloseSettings(&file, SETTINGS_READ_ONLY);
    if (found || loaded != SETTINGS_READ_ONLY)
        return loaded;
    uint32_t end;
    switch (ReadBackup(backupName, &end)) {
    case BACKUP_LEVELS:
        return SETTINGS_READ_ONLY_FROM_BACKUP;
    case BACKUP_UNREAD:
        return BackupUnread();
    default:
        FactoryLevels();
        return SETTINGS_READ_ONLY;
    }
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
