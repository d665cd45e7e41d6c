// The mixer tool's command line against a plain model of its option and
// argument rules: whatever the words, the run prints what the model prints
// for them (each help screen as the tool shows it), ends with 0, and its
// channel settings, stored and written back, are the model's.
#include <stdint.h>

#include <string>

#include "card/probe.h"
#include "fuzz_support.h"
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "hostmain/attach.h"
#include "sim/virtual_card.h"

namespace {

const char* const INI = "ULTRASND/RUZUZARU.INI";
const char* const BAK = "ULTRASND/RUZUZARU.BAK";

constexpr int16_t ENABLE = 1000;
constexpr int16_t MUTE = 1001;
constexpr int16_t SKIP = 1002;
constexpr int HELP = -1;
constexpr int QUIET = -2;
constexpr int INVALID = -3;

struct Run {
    std::string printed;
    int exit;
};

Run RunTool(Words& words)
{
    RemoveDriveFile(INI);
    RemoveDriveFile(BAK);
    Captured out;
    Run run;
    run.exit = ProgramMain(words.Argc(), words.Argv());
    run.printed = out.Text();
    return run;
}

// The option a word's first character stands for, or its second after a
// "-" or "/"; a channel's number otherwise.
int Option(const std::string& word, size_t* rest)
{
    size_t at = !word.empty() && (word[0] == '-' || word[0] == '/') ? 1 : 0;
    if (at >= word.size())
        return INVALID;
    *rest = at + 1;
    switch (word[at]) {
    case '?':
    case 'h':
    case 'H':
        return HELP;
    case 'q':
    case 'Q':
        return QUIET;
    case 'l':
    case 'L':
        return 0;
    case 'm':
    case 'M':
        return 1;
    case 'c':
    case 'C':
        return 2;
    case 's':
    case 'S':
        return 3;
    case 'd':
    case 'D':
        return 4;
    case 'o':
    case 'O':
        return 5;
    }
    return INVALID;
}

int16_t Side(const std::string& text, std::string* printed)
{
    if (text.size() == 1 && ((text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z'))) {
        if (text == "e" || text == "E")
            return ENABLE;
        if (text == "m" || text == "M")
            return MUTE;
        *printed += "\"" + text + "\" is an invalid argument. Valid arguments are e (Enable) and m (Mute).\r\n";
        return SKIP;
    }
    if (text.empty()) {
        *printed += "Error in argument format. Ignoring.\r\n";
        return SKIP;
    }
    // The number to its full value: past 10^12 more digits change nothing
    // the tool can keep.
    size_t at = text[0] == '-' ? 1 : 0;
    int64_t magnitude = 0;
    bool digits = at < text.size();
    for (; at < text.size() && digits; at++) {
        digits = text[at] >= '0' && text[at] <= '9';
        if (magnitude < 1000000000000)
            magnitude = magnitude * 10 + (text[at] - '0');
    }
    if (!digits) {
        *printed += "\"" + text + "\" is an illegal argument. Ignoring.\r\n";
        return SKIP;
    }
    int64_t value = text[0] == '-' ? -magnitude : magnitude;
    if (value >= ENABLE && value <= SKIP)  // only these numbers are markers
        return static_cast<int16_t>(value);
    return static_cast<int16_t>(value < -128 ? -128 : value > 127 ? 127 : value);
}

void Apply(uint8_t* fields, int channel, int16_t value, bool left)
{
    uint8_t* side = fields + channel * 4 + (left ? 0 : 1);
    if (value == ENABLE || value == MUTE)
        side[2] = static_cast<uint8_t>(value - ENABLE);
    else if (value != SKIP)  // a level, already kept within -128 to 127
        side[0] = static_cast<uint8_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VirtualCard card("rev=0a");
    static std::string helpScreen;
    static bool started = [] {
        FuzzDrive();
        setenv("ULTRADIR", "C:\\ULTRASND", 1);
        setenv("ULTRASND", "220,1,1,11,5", 1);
        setenv("ULTRA16", "32c,0,0,1,0", 1);
        unsetenv("windir");
        SetFaults("");
        AttachCard(&card);
        Words help("ruzuzaru", nullptr, 0);
        help.Add("-h");
        helpScreen = RunTool(help).printed;
        return true;
    }();
    (void)started;

    // A closing -q: the status table, once the run has shown help or been
    // quiet, is never shown again in this process.
    Words words("ruzuzaru", data, size);
    words.Add("-q");
    Run run = RunTool(words);
    card.ClearTrace();

    std::string printed;
    uint8_t fields[SETTINGS_KEY_COUNT];
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++) {
        const ChannelSettings& c = CHANNEL_FACTORY_DEFAULTS[key / 4];
        const uint8_t values[] = {static_cast<uint8_t>(c.levelLeft), static_cast<uint8_t>(c.levelRight), c.muteLeft,
                                  c.muteRight};
        fields[key] = values[key % 4];
    }
    for (size_t i = 1; i < words.List().size(); i++) {
        const std::string& word = words.List()[i];
        size_t rest = 0;
        int option = Option(word, &rest);
        if (option == HELP) {
            printed += helpScreen;
        } else if (option == INVALID) {
            printed += "\"" + word + "\" is an invalid argument. Ignoring.\r\n";
        } else if (option >= 0) {
            std::string text = word.substr(rest);
            size_t comma = text.find(',');
            int16_t left = Side(text.substr(0, comma), &printed);
            int16_t right = comma == std::string::npos ? left : Side(text.substr(comma + 1), &printed);
            Apply(fields, option, left, true);
            Apply(fields, option, right, false);
        }
    }
    if (run.exit != 0 || run.printed != printed)
        __builtin_trap();
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (SettingsField(key) != fields[key])
            __builtin_trap();

    // What was written back loads as it was set.
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        SettingsField(key) = 0x55;
    SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
    {
        Captured out;
        LoadMixerSettings();
        if (!out.Text().empty())
            __builtin_trap();
    }
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (SettingsField(key) != fields[key])
            __builtin_trap();
    card.ClearTrace();
    return 0;
}
