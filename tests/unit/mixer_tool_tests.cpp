// The mixer tool's own modules: the channel argument parser and its messages,
// the driver calls it makes, and the status table and help screen of every
// board's driver against golden files (code page 437, CR LF line ends).
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "card/probe.h"
#include "mixer/channels.h"
#include "mixer/drivers/drivers.h"
#include "mixer/mixer_driver.h"
#include "tools/mixer/channel_argument.h"
#include "tools/mixer/screens.h"

namespace {

template <typename Call>
std::string Printed(Call call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

const std::string FORMAT_ERROR = "Error in argument format. Ignoring.\r\n";

std::string Illegal(const std::string& text) { return "\"" + text + "\" is an illegal argument. Ignoring.\r\n"; }

std::string InvalidLetter(char letter)
{
    return std::string("\"") + letter + "\" is an invalid argument. Valid arguments are e (Enable) and m (Mute).\r\n";
}

// ---------------------------------------------------------------- parsing

TEST(ParseSideValue, AcceptsLettersAndSignedNumbersAndReportsTheRest)
{
    struct Case {
        const char* text;
        int16_t value;
        std::string message;
    } const CASES[] = {
        {"e", SIDE_ENABLE, ""},
        {"E", SIDE_ENABLE, ""},
        {"m", SIDE_MUTE, ""},
        {"M", SIDE_MUTE, ""},
        {"8", 8, ""},
        {"-9", -9, ""},
        {"007", 7, ""},
        {"-0", 0, ""},
        {"1000", SIDE_ENABLE, ""},
        {"1001", SIDE_MUTE, ""},
        {"1002", SIDE_SKIP, ""},
        {"0001001", SIDE_MUTE, ""},
        // Any other number is the level kept of it, whatever its low 16 or
        // 32 bits would make: never a marker, never the loud end for a quiet one.
        {"999", 127, ""},
        {"1003", 127, ""},
        {"-1000", -128, ""},
        {"65535", 127, ""},    // -1
        {"66536", 127, ""},    // SIDE_ENABLE
        {"-64535", -128, ""},  // SIDE_MUTE
        {"100000", 127, ""},   // -31072
        {"-40000", -128, ""},  // 25536
        {"4294967295", 127, ""},
        {"-4294967296", -128, ""},
        {"99999999999999999999999999", 127, ""},
        {"x", SIDE_SKIP, InvalidLetter('x')},
        {"Q", SIDE_SKIP, InvalidLetter('Q')},
        {"", SIDE_SKIP, FORMAT_ERROR},
        {"-", SIDE_SKIP, Illegal("-")},
        {"+5", SIDE_SKIP, Illegal("+5")},
        {"--5", SIDE_SKIP, Illegal("--5")},
        {"mute", SIDE_SKIP, Illegal("mute")},
        {"5x", SIDE_SKIP, Illegal("5x")},
        {"-e", SIDE_SKIP, Illegal("-e")},
        {"6,7", SIDE_SKIP, Illegal("6,7")},
        {"\x82", SIDE_SKIP, Illegal("\x82")},  // beyond 7-bit ASCII: no letter
    };
    for (const Case& c : CASES) {
        int16_t value = 0;
        EXPECT_EQ(Printed([&] { value = ParseSideValue(c.text); }), c.message) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(ParseChannelArgument, SplitsAtTheFirstCommaAndParsesTheLeftSideFirst)
{
    struct Case {
        const char* text;
        int16_t left;
        int16_t right;
        std::string messages;
    } const CASES[] = {
        {"8", 8, 8, ""},
        {"-9,0", -9, 0, ""},
        {"e", SIDE_ENABLE, SIDE_ENABLE, ""},
        {"M", SIDE_MUTE, SIDE_MUTE, ""},
        {"m,e", SIDE_MUTE, SIDE_ENABLE, ""},
        {"-5,m", -5, SIDE_MUTE, ""},
        {",5", SIDE_SKIP, 5, FORMAT_ERROR},
        {"5,", 5, SIDE_SKIP, FORMAT_ERROR},
        {"", SIDE_SKIP, SIDE_SKIP, FORMAT_ERROR},
        {",", SIDE_SKIP, SIDE_SKIP, FORMAT_ERROR + FORMAT_ERROR},
        {"x", SIDE_SKIP, SIDE_SKIP, InvalidLetter('x')},
        {"mute", SIDE_SKIP, SIDE_SKIP, Illegal("mute")},
        {"5,6,7", 5, SIDE_SKIP, Illegal("6,7")},
        {"-9,x", -9, SIDE_SKIP, InvalidLetter('x')},
        {"y,-", SIDE_SKIP, SIDE_SKIP, InvalidLetter('y') + Illegal("-")},
    };
    for (const Case& c : CASES) {
        std::string text = c.text;
        int16_t left = 0, right = 0;
        EXPECT_EQ(Printed([&] { ParseChannelArgument(&text[0], &left, &right); }), c.messages) << c.text;
        EXPECT_EQ(left, c.left) << c.text;
        EXPECT_EQ(right, c.right) << c.text;
    }
}

// ---------------------------------------------------------------- applying

struct DriverCall {
    std::string operation;
    MixerChannel channel;
    int16_t left;
    int16_t right;

    bool operator==(const DriverCall& other) const
    {
        return operation == other.operation && channel == other.channel && left == other.left && right == other.right;
    }
};

std::ostream& operator<<(std::ostream& out, const DriverCall& call)
{
    return out << call.operation << "(" << int(call.channel) << ", " << call.left << ", " << call.right << ")";
}

std::vector<DriverCall> calls;

ControlKind RecordLevel(MixerChannel channel, int16_t left, int16_t right)
{
    calls.push_back({"SetLevel", channel, left, right});
    return CONTROL_STEREO;
}

ControlKind RecordMute(MixerChannel channel, int16_t left, int16_t right)
{
    calls.push_back({"SetMute", channel, left, right});
    return CONTROL_STEREO;
}

TEST(ApplyChannelArgument, MakesOneDriverCallPerSideLeftFirst)
{
    constexpr int16_t U = VALUE_UNCHANGED;
    struct Case {
        int16_t left;
        int16_t right;
        std::vector<DriverCall> calls;
    } const CASES[] = {
        {8, 8, {{"SetLevel", CHANNEL_CD, 8, U}, {"SetLevel", CHANNEL_CD, U, 8}}},
        {SIDE_MUTE, SIDE_ENABLE, {{"SetMute", CHANNEL_CD, 1, U}, {"SetMute", CHANNEL_CD, U, 0}}},
        {-5, SIDE_MUTE, {{"SetLevel", CHANNEL_CD, -5, U}, {"SetMute", CHANNEL_CD, U, 1}}},
        {SIDE_SKIP, -9, {{"SetLevel", CHANNEL_CD, U, -9}}},
        {SIDE_ENABLE, SIDE_SKIP, {{"SetMute", CHANNEL_CD, 0, U}}},
        {SIDE_SKIP, SIDE_SKIP, {}},
        {-31072, 300, {{"SetLevel", CHANNEL_CD, -31072, U}, {"SetLevel", CHANNEL_CD, U, 300}}},
    };
    MixerDriver saved = selectedMixer.driver;
    selectedMixer.driver.SetLevel = RecordLevel;
    selectedMixer.driver.SetMute = RecordMute;
    for (const Case& c : CASES) {
        calls.clear();
        ApplyChannelArgument(CHANNEL_CD, c.left, c.right);
        EXPECT_EQ(calls, c.calls) << c.left << "," << c.right;
    }
    selectedMixer.driver = saved;
}

// ---------------------------------------------------------------- screens

std::string GoldenPath(const std::string& name) { return std::string(QUILLON_GOLDEN_DIR) + "/" + name; }

// A golden file that is not there yet is written from the output, for review.
void ExpectGolden(const std::string& name, const std::string& output)
{
    std::ifstream in(GoldenPath(name), std::ios::binary);
    if (!in) {
        std::ofstream(GoldenPath(name), std::ios::binary) << output;
        ADD_FAILURE() << name << " was missing: written from this output, review it";
        return;
    }
    std::string golden(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(output, golden) << name;
}

// The golden files are named for the board (its name in BOARDS, its letters
// and digits in lower case, underscores for its spaces); the boards that share a table of controls show the
// same screens, those of the first of them.
std::string ScreensOf(const Board& board)
{
    const Board* first = &board;
    for (const Board& earlier : BOARDS)
        if (earlier.controls == board.controls && earlier.kind < first->kind)
            first = &earlier;
    std::string name;
    for (const char* c = first->name; *c; c++) {
        if (*c == ' ')
            name += '_';
        else if (isalnum(static_cast<unsigned char>(*c)))
            name += static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    }
    return name;
}

// The table as the load of a settings file leads to it.
void PrintLoadedTable() { PrintStatusTable("to settings in RUZUZARU.INI"); }

// The factory settings on the board's driver; nothing reaches a card here.
void SelectWithDefaults(BoardKind kind)
{
    SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, kind);
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        channelSettings[channel] = CHANNEL_FACTORY_DEFAULTS[channel];
}

// status_max_board.txt and help_max_board.txt are the two screens as the user
// sees them on a board with a CODEC; the narrow table is
// status_revision_ff_board.txt.
TEST(Screens, StatusTableAndHelpOfEveryBoardMatchTheirGoldenFiles)
{
    for (const Board& board : BOARDS) {
        SelectWithDefaults(board.kind);
        if (board.driver == DRIVER_NULL)  // the tool stops before its screens
            continue;
        std::string name = ScreensOf(board);
        ExpectGolden("status_" + name + ".txt", Printed(PrintLoadedTable));
        ExpectGolden("help_" + name + ".txt", Printed(PrintHelp));
    }
}

TEST(Screens, LevelsAreShownWithinTheirRangeAndStoredAsTheyAre)
{
    SelectWithDefaults(BOARD_CODEC);
    channelSettings[CHANNEL_LINE].levelLeft = -100;
    channelSettings[CHANNEL_LINE].levelRight = 100;
    channelSettings[CHANNEL_CD].muteRight = 7;  // no label of its own: shown as muted
    std::string table = Printed(PrintLoadedTable);
    EXPECT_NE(table.find("\xB3 Line input        \xB3 -35     \xB3 12      \xB3"), std::string::npos) << table;
    EXPECT_NE(table.find("\xB3 CD input          \xB3 0       \xB3 0       \xB3 Muted   \xB3 Muted   \xB3"),
              std::string::npos)
        << table;
    EXPECT_EQ(channelSettings[CHANNEL_LINE].levelLeft, -100);
    EXPECT_EQ(channelSettings[CHANNEL_LINE].levelRight, 100);
}

}  // namespace
