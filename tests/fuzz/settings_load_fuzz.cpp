// Loading RUZUZARU.INI against a plain model of its rules: whatever the file
// holds, the 24 fields come out as the model reads them, a file with the
// section is left as it was, and one without it gets the default section
// where its text ends (at a Ctrl-Z, which goes with what follows it).
#include <stdint.h>

#include <cstring>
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

constexpr char CTRL_Z = 26;
constexpr size_t PIECE = 511;
const char* const INI = "ULTRASND/RUZUZARU.INI";

// The lines as the tool sees them: carriage returns dropped, a line feed
// ending a line, nothing after a Ctrl-Z, pieces of at most 511 characters,
// each cut at a NUL byte (the end of the tool's string).
std::vector<std::string> Pieces(const std::string& bytes)
{
    std::string text;
    for (char c : bytes) {
        if (c == CTRL_Z)
            break;
        if (c != '\r')
            text += c;
    }
    std::vector<std::string> pieces;
    size_t at = 0;
    while (at < text.size()) {
        std::string piece;
        while (at < text.size() && text[at] != '\n' && piece.size() < PIECE)
            piece += text[at++];
        if (at < text.size() && text[at] == '\n')
            at++;
        pieces.push_back(piece.substr(0, piece.find('\0')));
    }
    return pieces;
}

// "%d" after the first "=": white space, one sign, decimal digits, however
// many (past 10^12 more change nothing the tool can keep); none give 0. The
// line holds no NUL byte, so strchr finds only the six spaces.
int64_t Value(const std::string& line)
{
    size_t at = line.find('=') + 1;
    while (at < line.size() && std::strchr(" \t\n\v\f\r", line[at]))
        at++;
    bool negative = at < line.size() && line[at] == '-';
    if (at < line.size() && (line[at] == '-' || line[at] == '+'))
        at++;
    int64_t number = 0;
    for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; at++) {
        if (number < 1000000000000)
            number = number * 10 + (line[at] - '0');
    }
    return negative ? -number : number;
}

std::string DefaultSection()
{
    std::string text = "\r\n[DOS Levels]\r\n";
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++) {
        const ChannelSettings& c = CHANNEL_FACTORY_DEFAULTS[key / 4];
        const int values[] = {c.levelLeft, c.levelRight, c.muteLeft, c.muteRight};
        text += std::string(SETTINGS_KEYS[key]) + std::to_string(values[key % 4]) + "\r\n";
    }
    return text;
}

struct Expected {
    uint8_t fields[SETTINGS_KEY_COUNT];
    std::string file;
};

Expected Model(const std::string& file)
{
    Expected expected;
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        expected.fields[key] = key % 4 >= 2 ? 1 : 0;  // 0 dB and muted, from driver selection
    std::vector<std::string> pieces = Pieces(file);
    size_t at = 0;
    while (at < pieces.size() && pieces[at].find("[DOS Levels]") == std::string::npos)
        at++;
    if (at == pieces.size()) {
        for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++) {
            const ChannelSettings& c = CHANNEL_FACTORY_DEFAULTS[key / 4];
            const uint8_t values[] = {static_cast<uint8_t>(c.levelLeft), static_cast<uint8_t>(c.levelRight), c.muteLeft,
                                      c.muteRight};
            expected.fields[key] = values[key % 4];
        }
        expected.file = file.substr(0, file.find(CTRL_Z)) + DefaultSection();
        return expected;
    }
    for (at++; at < pieces.size(); at++) {
        const std::string& line = pieces[at];
        if (line.find('[') != std::string::npos && line.find(']') != std::string::npos)
            break;
        for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++) {
            if (line.find(SETTINGS_KEYS[key]) == std::string::npos)
                continue;
            int64_t value = Value(line);
            if (key % 4 >= 2)
                expected.fields[key] = value ? 1 : 0;  // a flag: all but 0 mute
            else                                       // a level: -128 to 127, beyond them the nearest
                expected.fields[key] = static_cast<uint8_t>(value < -128 ? -128 : value > 127 ? 127 : value);
        }
    }
    expected.file = file;
    return expected;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static VirtualCard card("rev=0a,codec=32c");
    static bool started = [] {
        FuzzDrive();
        setenv("ULTRADIR", "C:\\ULTRASND", 1);
        SetFaults("");
        AttachCard(&card);
        return true;
    }();
    (void)started;

    std::string file(reinterpret_cast<const char*>(data), size);
    WriteDriveFile(INI, data, size);
    SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
    std::string printed;
    SettingsLoad loaded;
    {
        Captured out;
        loaded = LoadMixerSettings();
        printed = out.Text();
    }
    card.ClearTrace();

    Expected expected = Model(file);
    for (uint8_t key = 0; key < SETTINGS_KEY_COUNT; key++)
        if (SettingsField(key) != expected.fields[key])
            __builtin_trap();
    if (!printed.empty() || loaded != SETTINGS_LOADED || ReadDriveFile(INI) != expected.file)
        __builtin_trap();
    return 0;
}
