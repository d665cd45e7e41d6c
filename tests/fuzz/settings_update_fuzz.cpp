// The load and the update of RUZUZARU.INI as a round trip beside a
// RUZUZARU.BAK of its own, with up to two file faults: whatever the two files
// held, and whichever calls fail, no run leaves a part of a file under a
// name a later run trusts, the levels the update writes load back as they
// were, and a second update changes nothing. What each failure may leave is
// the table of the manual's section 7:
//   - the load leaves RUZUZARU.INI as it was, or as the load without faults
//     makes it (gone only where it had no section, the backup then as it
//     was), and never touches RUZUZARU.BAK;
//   - an update that says nothing wrote the levels (RUZUZARU.BAK then holds
//     RUZUZARU.INI as the load left it), or had nothing to write, or
//     failed after a run that changed nothing (RUZUZARU.INI holds them);
//   - "settings not saved" leaves RUZUZARU.INI as the load left it and
//     RUZUZARU.BAK as it was or gone; "previous version kept" leaves
//     RUZUZARU.INI gone and RUZUZARU.BAK holding it;
//   - a read-only file's update writes nothing and says so only when the
//     levels changed.
// The faults include disks that fill up, one that says so and one behind a
// cache that reports every write as made, and a stale temporary file.
//
// Input: two faults (indexes into the rules below, two bytes each, low
// first; others: none), flags
// (bit 0 and 1: the first and the second fault in force from the load on,
// else for the update only; bit 2: RUZUZARU.BAK there; bit 3: a stale
// RUZUZARU.IN$, the same bytes), the length of RUZUZARU.INI (two bytes, low
// first), the 24 values to save, then RUZUZARU.INI and RUZUZARU.BAK.
#include <stdint.h>

#include <string>
#include <vector>

#include "card/probe.h"
#include "fuzz_support.h"
#include "mixer/mixer_driver.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "hostmain/attach.h"
#include "sim/virtual_card.h"

namespace {

const char* const INI = "ULTRASND/RUZUZARU.INI";
const char* const BAK = "ULTRASND/RUZUZARU.BAK";
const char* const TEMPORARY = "ULTRASND/RUZUZARU.IN$";
const std::string NOT_SAVED = "Error updating RUZUZARU.INI: settings not saved.\r\n";
const std::string KEPT = "Error updating RUZUZARU.INI: settings not saved, previous version kept in RUZUZARU.BAK.\r\n";
// DOS denies the access to a read-only file: a fault that says so makes the
// load read it as one.
const std::string READ_ONLY = "RUZUZARU.INI is read-only: settings not saved.\r\n";
constexpr size_t VALUES = 7;
constexpr size_t HEAD = VALUES + SETTINGS_KEY_COUNT;

// Every call the load and the update make, the first three times it comes,
// with each error that can meet it, and disks that fill up. DOS answers
// "file not found" for an open only when the file is not there, which is
// no fault.
std::vector<std::string> FaultRules()
{
    const char* const OPS[] = {"open", "create", "read", "write", "close", "rename", "delete", "attr"};
    const char* const NAMES[] = {"RUZUZARU.INI", "RUZUZARU.BAK", "RUZUZARU.IN$"};
    const char* const ERRORS[] = {"2", "3", "4", "5", "critical0", "critical2"};
    std::vector<std::string> rules;
    for (const char* op : OPS)
        for (const char* name : NAMES)
            for (int nth = 1; nth <= 3; nth++)
                for (const char* error : ERRORS)
                    if (std::string(op) != "open" || std::string(error) != "2")
                        rules.push_back(std::string(op) + ":" + name + "#" + std::to_string(nth) + "=" + error);
    for (int bytes : {0, 10, 60, 100, 150, 200, 400, 700, 1500})
        rules.push_back("diskfull=" + std::to_string(bytes));
    for (int bytes : {0, 10, 60, 100, 150, 200, 400, 700, 1500})
        rules.push_back("silentfull=" + std::to_string(bytes));
    return rules;
}

SettingsLoad outcome;
ChannelSettings asLoaded[CHANNEL_COUNT];

void Load()
{
    SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
    Captured out;
    outcome = LoadMixerSettings();
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        asLoaded[channel] = channelSettings[channel];
}

std::string Save()
{
    Captured out;
    SaveMixerSettings(outcome, asLoaded);
    return out.Text();
}

std::string Joined(const std::string& a, const std::string& b) { return a.empty() ? b : b.empty() ? a : a + "," + b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VirtualCard card("rev=0a,codec=32c");
    static const std::vector<std::string> RULES = FaultRules();
    static bool started = [] {
        FuzzDrive();
        setenv("ULTRADIR", "C:\\ULTRASND", 1);
        AttachCard(&card);
        return true;
    }();
    (void)started;
    if (size < HEAD)
        return 0;

    size_t firstIndex = data[0] | data[1] << 8, secondIndex = data[2] | data[3] << 8;
    uint8_t flags = data[4];
    std::string first = firstIndex < RULES.size() ? RULES[firstIndex] : "";
    std::string second = secondIndex < RULES.size() ? RULES[secondIndex] : "";
    std::string loadRules = Joined(flags & 1 ? first : "", flags & 2 ? second : "");
    std::string updateRules = Joined(flags & 1 ? "" : first, flags & 2 ? "" : second);
    bool withBackup = flags & 4;
    size_t iniLength = data[5] | data[6] << 8;
    if (iniLength > size - HEAD)
        iniLength = size - HEAD;
    const uint8_t* text = data + HEAD;
    auto layOut = [&] {
        WriteDriveFile(INI, text, iniLength);
        if (withBackup)
            WriteDriveFile(BAK, text + iniLength, size - HEAD - iniLength);
        else
            RemoveDriveFile(BAK);
        if (flags & 8)
            WriteDriveFile(TEMPORARY, text + iniLength, size - HEAD - iniLength);
        else
            RemoveDriveFile(TEMPORARY);
    };

    // What a load without faults makes of the two files.
    SetFaults("");
    layOut();
    Load();
    std::optional<std::string> clean = ReadDriveFile(INI);
    uint8_t cleanFields[SETTINGS_KEY_COUNT];
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        cleanFields[key] = SettingsField(key);

    layOut();
    std::optional<std::string> before = ReadDriveFile(INI), backupBefore = ReadDriveFile(BAK);
    SetFaults(loadRules);
    Load();
    SetFaults("");
    std::optional<std::string> loaded = ReadDriveFile(INI);
    // The file as it was, or whole as the clean load made it; gone only
    // where the load had to make it (the rename of the new one failed after
    // the old one's delete). The backup is only read.
    bool made = clean != before;
    if (!(loaded == before || loaded == clean || (!loaded && made)) || ReadDriveFile(BAK) != backupBefore)
        __builtin_trap();
    // An update may go ahead only from a load that read the file as it is:
    // the levels the user did not change are written back as loaded.
    bool sound = loaded == clean;
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        sound = sound && SettingsField(key) == cleanFields[key];

    uint8_t saved[SETTINGS_KEY_COUNT];
    bool changed = false;
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++) {
        SettingsField(key) = saved[key] = key % 4 >= 2 ? data[VALUES + key] & 1 : data[VALUES + key];
        changed = changed || saved[key] != reinterpret_cast<const uint8_t*>(asLoaded)[key];
    }
    SetFaults(updateRules);
    std::string printed = Save();
    SetFaults("");
    card.ClearTrace();

    std::optional<std::string> written = ReadDriveFile(INI), backup = ReadDriveFile(BAK);
    if (outcome == SETTINGS_READ_ONLY || outcome == SETTINGS_READ_ONLY_FROM_BACKUP) {
        // Read and left alone; said only when the levels changed.
        if (printed != (changed ? READ_ONLY : "") || written != loaded || backup != backupBefore)
            __builtin_trap();
        return 0;
    }
    if (outcome != SETTINGS_LOADED && printed != NOT_SAVED)
        __builtin_trap();
    if (printed == NOT_SAVED) {
        // The file as the load left it; the backup as it was, or gone.
        if (written != loaded || (backup && backup != backupBefore))
            __builtin_trap();
        return 0;
    }
    if (printed == KEPT) {
        if (written || backup != loaded)
            __builtin_trap();
        return 0;
    }
    // Written whole, the old file the backup; or nothing to write (or the
    // same text written again, when the comparison met a fault); or, the
    // run having changed nothing, a write that failed said nothing, since
    // RUZUZARU.INI holds the levels (the backup then as it was, or gone).
    if (!printed.empty() || !sound || !written)
        __builtin_trap();
    bool placed = written != loaded;
    if (placed ? backup != loaded : changed || (backup && backup != backupBefore && backup != loaded))
        __builtin_trap();

    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        SettingsField(key) = 0x55;
    Load();
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (SettingsField(key) != saved[key])
            __builtin_trap();
    if (!Save().empty() || (placed && (ReadDriveFile(INI) != written || ReadDriveFile(BAK) != backup)))
        __builtin_trap();
    return 0;
}
