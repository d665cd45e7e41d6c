// The mixer tool's update of RUZUZARU.INI: the file is copied line by line,
// the section's entry lines renewed, into a temporary file; once that reads
// back whole, the old file becomes RUZUZARU.BAK and the new one takes its
// name (runtime/new_file.h, and the manual's section 7 for what a failure
// leaves).
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/new_file.h"
#include "settings/settings_file.h"

namespace {

// The two files' names, on the update's stack: memory the program needs only
// while it saves.
struct FileNames {
    char settings[SETTINGS_NAME_SIZE];
    char backup[SETTINGS_NAME_SIZE];
};

// The line last read from the old file, byte for byte.
void CopyLine(LfTextFile* to, const LfTextFile* from) { TextWriteLine(to, settingsLine, from->lineLength); }

void WriteMissingEntries(LfTextFile* fresh, const bool* written)
{
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (!written[key])
            WriteEntry(fresh, key);
}

// Head, section and tail of the old file into the new one. A line with a key
// becomes that key's entry line; empty lines of the section go; the keys the
// section lacks follow its last line; one empty line stands before the next
// section. False when the old file ended before the section.
bool CopyUpdated(LfTextFile* old, LfTextFile* fresh)
{
    do {
        if (!TextReadLine(old, settingsLine))
            return false;
        CopyLine(fresh, old);
    } while (!StartsSection(settingsLine));

    bool written[SETTINGS_KEY_COUNT] = {};
    while (TextReadLine(old, settingsLine)) {
        if (EndsSection(settingsLine)) {
            WriteMissingEntries(fresh, written);
            TextPrint(fresh, "\n");
            do
                CopyLine(fresh, old);
            while (TextReadLine(old, settingsLine));
            return true;
        }
        uint8_t key = FindKey(settingsLine);
        if (key < SETTINGS_KEY_COUNT) {
            WriteEntry(fresh, key);
            written[key] = true;
        } else if (old->lineLength) {
            CopyLine(fresh, old);
        }
    }
    WriteMissingEntries(fresh, written);
    return true;
}

// The update of the file source, made into a new file (check false) or
// compared with what a file holds (check true), so that no copy of the text
// is kept; sectionFound tells whether the last pass met the section.
struct UpdatedFile {
    NewFile file;
    const char* source;
    bool sectionFound;
};

DosError WriteUpdated(NewFile* file, const char* target, bool check)
{
    UpdatedFile* updated = reinterpret_cast<UpdatedFile*>(file);
    LfTextFile source;
    DosError error = TextOpen(&source, updated->source, TEXT_READ);
    if (error != DOS_OK)
        return error;
    LfTextFile fresh;
    error = TextOpen(&fresh, target, check ? TEXT_CHECK : TEXT_CREATE);
    if (error == DOS_OK) {
        updated->sectionFound = CopyUpdated(&source, &fresh);
        if (!updated->sectionFound && !source.error && !check)
            Print("Error: [DOS Levels] section not present.\n");
        error = TextClose(&fresh);
    }
    DosError readError = source.error;
    TextClose(&source);  // only read: a failure of its close loses nothing
    return error != DOS_OK ? error : readError;
}

void NotSaved() { Print("Error updating RUZUZARU.INI: settings not saved.\n"); }

// Whether the run changed a level or a mute since the load.
bool Changed(const ChannelSettings* asLoaded)
{
    const uint8_t* loaded = reinterpret_cast<const uint8_t*>(asLoaded);
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (SettingsField(key) != loaded[key])
            return true;
    return false;
}

}  // namespace

void SaveMixerSettings(SettingsLoad loaded, const ChannelSettings* asLoaded)
{
    if (loaded == SETTINGS_READ_ONLY || loaded == SETTINGS_READ_ONLY_FROM_BACKUP) {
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
    // Nothing to write when the file holds the update already (a
    // write-protected disk says nothing then, and a floppy or a CF card is
    // not written at every start).
    UpdatedFile updated = {{WriteUpdated}, names.settings, false};
    if (WriteUpdated(&updated.file, names.settings, true) == DOS_OK && updated.sectionFound)
        return;
    // Else it is written (a key missing, a line to mend, or the comparison
    // itself failed). Where that fails and RUZUZARU.INI stays, the levels
    // it holds are this run's unless the run changed one: only then is the
    // failure said (not at every start from a write-protected disk).
    bool changed = Changed(asLoaded);
    // A read-only settings file is kept as the user protected it.
    uint16_t attributes = 0;
    if (FileGetAttributes(names.settings, &attributes) != DOS_OK || (attributes & ATTR_READ_ONLY)) {
        if (changed)
            NotSaved();
        return;
    }
    switch (ReplaceFile(names.settings, names.backup, &updated.file).state) {
    case NEW_IN_PLACE:
        break;
    case OLD_IN_PLACE:
        if (changed)
            NotSaved();
        break;
    case NONE_IN_PLACE:
        Print("Error updating RUZUZARU.INI: settings not saved, previous version kept in RUZUZARU.BAK.\n");
        break;
    }
}
