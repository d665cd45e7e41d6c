// The update of RUZUZARU.INI as a round trip, with one file fault or none:
// whatever the file held, the levels the update writes load back as they
// were, the backup holds the file as it was, and a second update changes
// nothing. An update that meets a fault says so and leaves RUZUZARU.INI as
// the load left it; so does one after a load that did not bring the file
// and the levels into step, and a read-only file's says so only when the
// levels changed. The faults include disks that fill up, one that says so
// and one behind a cache that reports every write as made.
//
// Input: a fault (an index into the rules below; others: no fault), whether
// it is in force from the load on or for the update only, the 24 values to
// save, then the file.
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
const std::string NOT_SAVED = "Error updating RUZUZARU.INI: settings not saved.\r\n";
// DOS denies the access to a read-only file: a fault that says so makes the
// load read it as one.
const std::string READ_ONLY = "RUZUZARU.INI is read-only: settings not saved.\r\n";
constexpr size_t HEAD = 2 + SETTINGS_KEY_COUNT;

// One fault each: every call the load and the update make, the first three
// times it comes, with each error that can meet it, and disks that fill up.
// DOS answers "file not found" for the settings file only when it is not
// there, which is no fault.
std::vector<std::string> FaultRules()
{
    struct Call {
        const char* op;
        const char* name;
    } const CALLS[] = {
        {"open", "RUZUZARU.INI"},   {"read", "RUZUZARU.INI"},   {"write", "RUZUZARU.INI"},  {"close", "RUZUZARU.INI"},
        {"attr", "RUZUZARU.INI"},   {"delete", "RUZUZARU.BAK"}, {"rename", "RUZUZARU.INI"}, {"open", "RUZUZARU.BAK"},
        {"create", "RUZUZARU.INI"}, {"read", "RUZUZARU.BAK"},   {"close", "RUZUZARU.BAK"},  {"delete", "RUZUZARU.INI"},
        {"rename", "RUZUZARU.BAK"},
    };
    const char* const ERRORS[] = {"2", "3", "4", "5", "critical0", "critical2"};
    std::vector<std::string> rules;
    for (const Call& call : CALLS)
        for (int nth = 1; nth <= 3; nth++)
            for (const char* error : ERRORS)
                if (std::string(call.op) != "open" || std::string(call.name) != "RUZUZARU.INI" ||
                    std::string(error) != "2")
                    rules.push_back(std::string(call.op) + ":" + call.name + "#" + std::to_string(nth) + "=" + error);
    for (int bytes : {0, 10, 60, 200, 400, 700})
        rules.push_back("diskfull=" + std::to_string(bytes));
    for (int bytes : {0, 10, 60, 200, 400, 700})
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

    std::string rule = data[0] < RULES.size() ? RULES[data[0]] : "";
    bool faultyLoad = data[1] & 1;
    // What a load without faults makes of the file, with no backup beside
    // it (a backup with the section would stand in for a file without one).
    SetFaults("");
    WriteDriveFile(INI, data + HEAD, size - HEAD);
    RemoveDriveFile(BAK);
    Load();
    std::optional<std::string> clean = ReadDriveFile(INI);
    uint8_t cleanFields[SETTINGS_KEY_COUNT];
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        cleanFields[key] = SettingsField(key);

    WriteDriveFile(INI, data + HEAD, size - HEAD);
    RemoveDriveFile(BAK);
    if (faultyLoad)
        SetFaults(rule);
    Load();
    std::optional<std::string> loaded = ReadDriveFile(INI);
    // An update may go ahead only from a load that read the file as it is:
    // the levels the user did not change are written back as loaded.
    bool sound = loaded == clean;
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        sound = sound && SettingsField(key) == cleanFields[key];

    uint8_t saved[SETTINGS_KEY_COUNT];
    bool changed = false;
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++) {
        SettingsField(key) = saved[key] = key % 4 >= 2 ? data[2 + key] & 1 : data[2 + key];
        changed = changed || saved[key] != reinterpret_cast<const uint8_t*>(asLoaded)[key];
    }
    if (!faultyLoad)
        SetFaults(rule);
    std::string printed = Save();
    SetFaults("");
    card.ClearTrace();

    std::optional<std::string> written = ReadDriveFile(INI);
    if (outcome == SETTINGS_READ_ONLY) {
        // Read and left alone; said only when the levels changed.
        if (printed != (changed ? READ_ONLY : "") || written != loaded || ReadDriveFile(BAK))
            __builtin_trap();
        return 0;
    }
    if (outcome != SETTINGS_LOADED && printed != NOT_SAVED)
        __builtin_trap();
    if (printed == NOT_SAVED) {
        // The file as the load left it; the backup as it was, if anywhere.
        std::optional<std::string> backup = ReadDriveFile(BAK);
        if (written != loaded || (backup && backup != loaded))
            __builtin_trap();
        return 0;
    }
    if (!printed.empty() || !sound || !written || ReadDriveFile(BAK) != loaded)
        __builtin_trap();

    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        SettingsField(key) = 0x55;
    Load();
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (SettingsField(key) != saved[key])
            __builtin_trap();
    if (!Save().empty() || ReadDriveFile(INI) != written || ReadDriveFile(BAK) != written)
        __builtin_trap();
    return 0;
}
