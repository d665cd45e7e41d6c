#include "tools/mixer/screens.h"

#include "mixer/mixer_driver.h"
#include "runtime/format.h"

const char MIXER_VERSION[] = "2.04";

const char* const CHANNEL_DISPLAY_NAMES[CHANNEL_COUNT] = {
    "Line input", "Microphone input", "CD input", "Synth output", "Digital output", "Overall output",
};

const char CHANNEL_OPTION_LETTERS[CHANNEL_COUNT + 1] = "lmcsdo";

const char* const MUTE_STATE_NAMES[2] = {"Enabled", "Muted"};

namespace {

// Code page 437 single-line box characters.
constexpr char BOX_TOP_LEFT = '\xDA';
constexpr char BOX_TOP_RIGHT = '\xBF';
constexpr char BOX_BOTTOM_LEFT = '\xC0';
constexpr char BOX_BOTTOM_RIGHT = '\xD9';
constexpr char BOX_HORIZONTAL = '\xC4';
constexpr char BOX_LEFT_TEE = '\xC3';
constexpr char BOX_RIGHT_TEE = '\xB4';
constexpr char BOX_DOWN_TEE = '\xC2';
constexpr char BOX_UP_TEE = '\xC1';
constexpr char BOX_CROSS = '\xC5';

// Every cell is a vertical line and 19 characters; the last line closes the box.
constexpr int CELL_WIDTH = 19;
constexpr const char* NOT_SUPPORTED = "\xB3   Not Supported   ";

// The label of a stored mute flag. Only 0 and 1 are ever stored; any other
// value shows as muted, so that no label is looked up outside the table.
const char* MuteName(int16_t flag) { return MUTE_STATE_NAMES[flag != 0]; }

struct Layout {
    bool showLevel;
    bool showStatus;
    ControlKind levelMask;  // the kinds of all channels, or-ed together
    ControlKind muteMask;
};

Layout TableLayout()
{
    Layout layout = {false, false, 0, 0};
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++) {
        layout.levelMask |= selectedMixer.driver.GetLevelRange(channel, nullptr, nullptr);
        layout.muteMask |= selectedMixer.driver.GetMuteKind(channel);
    }
    layout.showLevel = layout.levelMask > CONTROL_NONE;
    layout.showStatus = layout.muteMask > CONTROL_NONE;
    return layout;
}

// A horizontal line of the box: its left end, then for every cell the
// character where it meets the cell before (the plain line at the top) and a
// run of lines, then its right end.
void Rule(char left, char joint, char right, int cells)
{
    char line[3 * (CELL_WIDTH + 1) + 2];
    int at = 0;
    for (int cell = 0; cell < cells; cell++) {
        line[at++] = cell ? joint : left;
        for (int i = 0; i < CELL_WIDTH; i++)
            line[at++] = BOX_HORIZONTAL;
    }
    line[at++] = right;
    line[at] = 0;
    Print("%s\n", line);
}

void LevelCell(ControlKind kind, int16_t left, int16_t right)
{
    if (kind == CONTROL_SINGLE)
        Print("\xB3 %-17i ", left);
    else if (kind == CONTROL_STEREO)
        Print("\xB3 %-7i \xB3 %-7i ", left, right);
    else
        Print(NOT_SUPPORTED);
}

void StatusCell(ControlKind kind, int16_t left, int16_t right)
{
    if (kind == CONTROL_SINGLE)
        Print("\xB3 %-17s ", MuteName(left));
    else if (kind == CONTROL_STEREO)
        Print("\xB3 %-7s \xB3 %-7s ", MuteName(left), MuteName(right));
    else
        Print(NOT_SUPPORTED);
}

int16_t Clamp(int16_t level, int16_t minimum, int16_t maximum)
{
    return level < minimum ? minimum : level > maximum ? maximum : level;
}

// The stored settings as they stand, a level limited to its range for showing.
void ChannelRow(MixerChannel channel, const Layout& layout)
{
    int16_t minimum = INT8_MIN, maximum = INT8_MAX;
    int16_t levelLeft = 0, levelRight = 0, muteLeft = 0, muteRight = 0;
    selectedMixer.driver.GetLevelRange(channel, &minimum, &maximum);
    ControlKind levelKind = selectedMixer.driver.GetLevel(channel, &levelLeft, &levelRight);
    ControlKind muteKind = selectedMixer.driver.GetMute(channel, &muteLeft, &muteRight);
    if (levelKind == CONTROL_NONE && muteKind == CONTROL_NONE)
        return;
    Print("\xB3 %-17s ", CHANNEL_DISPLAY_NAMES[channel]);
    if (layout.showLevel)
        LevelCell(levelKind, Clamp(levelLeft, minimum, maximum), Clamp(levelRight, minimum, maximum));
    if (layout.showStatus)
        StatusCell(muteKind, muteLeft, muteRight);
    Print("\xB3\n");
}

const char* SubHeading(ControlKind mask) { return mask & CONTROL_STEREO ? "(Left)    (Right) " : ""; }

}  // namespace

void PrintBanner()
{
    // The title, then a notice over two lines.
    Print(
        "VoduzEdadu Command Line Mixer. Version %s. Part of QUILLON.\n"
        "Copyright (c) 2026 the QUILLON developers.\n",
        MIXER_VERSION);
}

void PrintStatusTable(const char* adjusted)
{
    Print("\nMixer adjusted %s. For help, type 'ruzuzaru -h'.\n", adjusted);
    Layout layout = TableLayout();
    int cells = 1 + layout.showLevel + layout.showStatus;
    bool wide = cells == 3;
    Print("\n");
    Rule(BOX_TOP_LEFT, BOX_HORIZONTAL, BOX_TOP_RIGHT, cells);
    Print("\xB3 VoduzEdadu Command Line Mixer. V%s. %s\xB3\n", MIXER_VERSION, wide ? "                    " : "");
    Rule(BOX_LEFT_TEE, BOX_DOWN_TEE, BOX_RIGHT_TEE, cells);
    Print("\xB3      Channel      ");
    if (layout.showLevel)
        Print("\xB3       Level       ");
    if (layout.showStatus)
        Print("\xB3      Status       ");
    Print("\xB3\n");
    // The left and right labels, over the shown columns, when some channel has both sides.
    if ((layout.levelMask | layout.muteMask) & CONTROL_STEREO) {
        Print("\xB3%19s", "");
        if (layout.showLevel)
            Print("\xB3 %-18s", SubHeading(layout.levelMask));
        if (layout.showStatus)
            Print("\xB3 %-18s", SubHeading(layout.muteMask));
        Print("\xB3\n");
    }
    Rule(BOX_LEFT_TEE, BOX_CROSS, BOX_RIGHT_TEE, cells);
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        ChannelRow(channel, layout);
    Rule(BOX_BOTTOM_LEFT, BOX_UP_TEE, BOX_BOTTOM_RIGHT, cells);
}

namespace {

// The first channel whose kind is wanted, searching from the first channel or
// backwards from the last; CHANNEL_COUNT when there is none.
MixerChannel FindLevelChannel(ControlKind wanted)
{
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        if (selectedMixer.driver.GetLevelRange(channel, nullptr, nullptr) == wanted)
            return channel;
    return CHANNEL_COUNT;
}

MixerChannel FindMuteChannelBackwards(ControlKind wanted)
{
    for (MixerChannel channel = CHANNEL_COUNT; channel-- > 0;)
        if (selectedMixer.driver.GetMuteKind(channel) == wanted)
            return channel;
    return CHANNEL_COUNT;
}

// One example item, when such a channel exists.
bool Example(MixerChannel channel, const char* format)
{
    if (channel == CHANNEL_COUNT)
        return false;
    Print(format, CHANNEL_OPTION_LETTERS[channel]);
    return true;
}

void MuteLine(MixerChannel channel)
{
    char letter = CHANNEL_OPTION_LETTERS[channel];
    const char* name = CHANNEL_DISPLAY_NAMES[channel];
    ControlKind kind = selectedMixer.driver.GetMuteKind(channel);
    if (kind == CONTROL_SINGLE)
        Print("%cm/e                Mute/Enable %s channel.\n", letter, name);
    else if (kind == CONTROL_STEREO)
        Print("%cm/e %cm/e,m/e       Mute/Enable %s channel.\n", letter, letter, name);
}

void LevelLine(MixerChannel channel)
{
    char letter = CHANNEL_OPTION_LETTERS[channel];
    const char* name = CHANNEL_DISPLAY_NAMES[channel];
    int16_t minimum = 0, maximum = 0;
    ControlKind kind = selectedMixer.driver.GetLevelRange(channel, &minimum, &maximum);
    if (kind == CONTROL_SINGLE)
        Print("%c#       [%3i - %2i] Adjust level of %s channel.\n", letter, minimum, maximum, name);
    else if (kind == CONTROL_STEREO)
        Print("%c# %c#,#  [%3i - %2i] Adjust level of %s channel.\n", letter, letter, minimum, maximum, name);
}

}  // namespace

void PrintHelp()
{
    Print("Syntax : ruzuzaru [options]\nExample: ruzuzaru ");
    bool singleLevel = Example(FindLevelChannel(CONTROL_SINGLE), "%c-8 ");
    bool stereoLevel = Example(FindLevelChannel(CONTROL_STEREO), "%c-9,0 ");
    Example(FindMuteChannelBackwards(CONTROL_SINGLE), "%ce ");
    bool stereoMute = Example(FindMuteChannelBackwards(CONTROL_STEREO), "%cm,e ");
    Print("\nOptions:\nq                   Do not display current status of mixer channels.\n");
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        MuteLine(channel);
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        LevelLine(channel);
    if (!singleLevel && !stereoLevel)
        return;
    Print(
        "\n \"#\" represents a level to adjust the channel to, in decibels. Valid ranges\n"
        " are displayed to the right.\n");
    if (stereoLevel || stereoMute)
        Print(
            " Left and right leveling or muting of a channel can be specified individually\n"
            " by using a \",\" to separate the left and right parameters.\n"
            " Leaving a parameter out on either side of the \",\" will cause only the\n"
            " specified side to be adjusted.");
}
