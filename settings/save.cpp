// The mixer tool's update of RUZUZARU.INI: the old file becomes RUZUZARU.BAK
// and is copied back line by line, the section's entry lines renewed. Should
// the new file not come out whole, as read back after its close, the backup
// goes back into place.
#include "platform/platform.h"
#include "runtime/format.h"
#include "settings/settings_file.h"

namespace {

// The two files' names, on the update's stack: memory the program needs only
// while it saves.
struct FileNames {
    char settings[SETTINGS_NAME_SIZE];
    char backup[SETTINGS_NAME_SIZE];
};

// The line last read from the backup, byte for byte.
void CopyLine(LfTextFile* to, const LfTextFile* from) { TextWriteLine(to, settingsLine, from->lineLength); }

void WriteMissingEntries(LfTextFile* fresh, const bool* written)
{
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (!written[key])
            WriteEntry(fresh, key);
}

// Head, section and tail of the backup into the new file. A line with a key
// becomes that key's entry line; empty lines of the section go; the keys the
// section lacks follow its last line; one empty line stands before the next
// section. False when the backup ended before the section.
bool CopyUpdated(LfTextFile* backup, LfTextFile* fresh)
{
    do {
        if (!TextReadLine(backup, settingsLine))
            return false;
        CopyLine(fresh, backup);
    } while (!StartsSection(settingsLine));

    bool written[SETTINGS_KEY_COUNT] = {};
    while (TextReadLine(backup, settingsLine)) {
        if (EndsSection(settingsLine)) {
            WriteMissingEntries(fresh, written);
            TextPrint(fresh, "\n");
            do
                CopyLine(fresh, backup);
            while (TextReadLine(backup, settingsLine));
            return true;
        }
        uint8_t key = FindKey(settingsLine);
        if (key < SETTINGS_KEY_COUNT) {
            WriteEntry(fresh, key);
            written[key] = true;
        } else if (backup->lineLength) {
            CopyLine(fresh, backup);
        }
    }
    WriteMissingEntries(fresh, written);
    return true;
}

// The new RUZUZARU.INI made from the backup (TEXT_CREATE), or made once
// more and compared with what the file holds (TEXT_CHECK), so that no copy
// of the text is kept; the first error of either file.
DosError WriteUpdated(const FileNames& names, TextMode mode)
{
    LfTextFile backup;
    DosError error = TextOpen(&backup, names.backup, TEXT_READ);
    if (error != DOS_OK)
        return error;
    LfTextFile fresh;
    error = TextOpen(&fresh, names.settings, mode);
    if (error == DOS_OK) {
        if (!CopyUpdated(&backup, &fresh) && !backup.error && mode == TEXT_CREATE)
            Print("Error: [DOS Levels] section not present.\n");
        error = TextClose(&fresh);
    }
    DosError readError = TextClose(&backup);
    return error != DOS_OK ? error : readError;
}

void NotSaved() { Print("Error updating RUZUZARU.INI: settings not saved.\n"); }

// This run's backup back into place as RUZUZARU.INI, after removing what was
// written of the new one (if any was made); when DOS refuses the delete or
// the rename, it is copied over instead.
void PutBackup(const FileNames& names)
{
    DosError error = FileDelete(names.settings);
    bool renamed =
        (error == DOS_OK || error == DOS_FILE_NOT_FOUND) && FileRename(names.backup, names.settings) == DOS_OK;
    if (!renamed && CopyFile(names.backup, names.settings) != COPY_OK) {
        Print("Error updating RUZUZARU.INI: previous version kept in RUZUZARU.BAK.\n");
        return;
    }
    NotSaved();
}

// Whether the run changed a level or a mute since the load.
bool Changed(const ChannelSettings* asLoaded)
{
    const uint8_t* loaded = reinterpret_cast<const uint8_t*>(asLoaded);
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (SettingsField(key) != loaded[key])
            return true;
    return false;
}

// RUZUZARU.INI moved to RUZUZARU.BAK. The old backup has to go first, since
// DOS does not rename onto an existing name; it stays when there is no
// settings file to take its place, and a read-only settings file is kept as
// the user protected it.
bool MoveToBackup(const FileNames& names)
{
    uint16_t attributes = 0;
    if (FileGetAttributes(names.settings, &attributes) != DOS_OK || (attributes & ATTR_READ_ONLY))
        return false;
    DosError error = FileDelete(names.backup);
    if (error != DOS_OK && error != DOS_FILE_NOT_FOUND)
        return false;
    return FileRename(names.settings, names.backup) == DOS_OK;
}

}  // namespace

void SaveMixerSettings(SettingsLoad loaded, const ChannelSettings* asLoaded)
{
    if (loaded == SETTINGS_READ_ONLY) {
        if (Changed(asLoaded))
            Print("RUZUZARU.INI is read-only: settings not saved.\n");
        return;
    }
    if (loaded != SETTINGS_LOADED) {
        NotSaved();
        return;
    }
    FileNames names;  // a load that gave SETTINGS_LOADED found ULTRADIR fit for both
    BuildSettingsName(names.settings, SETTINGS_FILE_NAME);
    BuildSettingsName(names.backup, BACKUP_FILE_NAME);
    if (!MoveToBackup(names)) {
        NotSaved();
        return;
    }
    DosError error = WriteUpdated(names, TEXT_CREATE);
    if (error == DOS_OK)
        error = WriteUpdated(names, TEXT_CHECK);
    if (error != DOS_OK)
        PutBackup(names);
}
