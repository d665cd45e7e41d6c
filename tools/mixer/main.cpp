// The program RUZUZARU's main flow (ProgramMain); the rest of tools/mixer/ is what only it uses.
// RUZUZARU, the command-line mixer: restores the mixer from RUZUZARU.INI,
// changes channels as the command line asks, shows the result, programs the
// card and writes the settings back.
#include "card/card_config.h"
#include "card/probe.h"
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "settings/settings.h"
#include "tools/mixer/channel_argument.h"
#include "tools/mixer/screens.h"

namespace {

constexpr int EXIT_OK = 0;
constexpr int EXIT_STOPPED = 1;
constexpr int EXIT_BREAK = 255;  // Ctrl-Break or Ctrl-C, taken once the settings file was written whole

// Boards the tool stops at, before anything is loaded, programmed or saved.
struct BoardStop {
    BoardKind kind;
    const char* message;
    int exitCode;
};

constexpr BoardStop BOARD_STOPS[] = {
    {BOARD_NOT_FOUND,
     "\nCould not locate an VoduzEdadu at the port(s) specified in the environment.\n"
     "Please run SETUP from your VoduzEdadu directory to correct this problem.\n",
     EXIT_STOPPED},
    {BOARD_UNKNOWN, "\nUnknown VoduzEdadu detected: Cannot set mixer.\n", EXIT_STOPPED},
    {BOARD_ZER, "\nThe DuredOdide ZER has no mixer capabilities.\n", EXIT_OK},
};

// What an option character does: a MixerChannel, or one of these.
constexpr uint8_t OPTION_HELP = 0x10;
constexpr uint8_t OPTION_QUIET = 0x11;
constexpr uint8_t OPTION_INVALID = 0xFF;

// Indexed by the upper-cased option character minus FIRST_OPTION ("?" to "S").
constexpr char FIRST_OPTION = '?';
constexpr uint8_t OPTIONS[] = {
    OPTION_HELP,     // ?
    OPTION_INVALID,  // @
    OPTION_INVALID,  // A
    OPTION_INVALID,  // B
    CHANNEL_CD,      // C
    CHANNEL_CODEC,   // D
    OPTION_INVALID,  // E
    OPTION_INVALID,  // F
    OPTION_INVALID,  // G
    OPTION_HELP,     // H
    OPTION_INVALID,  // I
    OPTION_INVALID,  // J
    OPTION_INVALID,  // K
    CHANNEL_LINE,    // L
    CHANNEL_MIC,     // M
    OPTION_INVALID,  // N
    CHANNEL_OUTPUT,  // O
    OPTION_INVALID,  // P
    OPTION_QUIET,    // Q
    OPTION_INVALID,  // R
    CHANNEL_GF1,     // S
};
constexpr uint8_t OPTION_COUNT = sizeof OPTIONS;
static_assert(OPTION_COUNT == 'S' - FIRST_OPTION + 1, "the option table covers \"?\" to \"S\"");

bool showStatus = true;

// Where the levels above the table came from, by SettingsLoad.
constexpr const char* ADJUSTED_TO[] = {
    "to settings in RUZUZARU.INI",  // SETTINGS_LOADED
    "to settings in RUZUZARU.INI",  // SETTINGS_READ_ONLY
    "to settings in RUZUZARU.BAK",  // SETTINGS_FROM_BACKUP
    "to factory settings",          // SETTINGS_FACTORY
    "without saved settings",       // SETTINGS_UNREAD
};
static_assert(sizeof ADJUSTED_TO / sizeof *ADJUSTED_TO == SETTINGS_NO_ULTRADIR, "a line for every load that goes on");

const BoardStop* FindStop(BoardKind kind)
{
    for (const BoardStop& stop : BOARD_STOPS)
        if (stop.kind == kind)
            return &stop;
    return nullptr;
}

// The option character is the word's first, or its second after a "-" or "/";
// *rest points past it.
uint8_t OptionOf(char* word, char** rest)
{
    char* at = *word == '-' || *word == '/' ? word + 1 : word;
    uint8_t index = static_cast<uint8_t>(AsciiUpper(*at) - FIRST_OPTION);
    if (!*at || index >= OPTION_COUNT)
        return OPTION_INVALID;
    *rest = at + 1;
    return OPTIONS[index];
}

void HandleWord(char* word)
{
    char* rest = nullptr;
    uint8_t option = OptionOf(word, &rest);
    if (option < CHANNEL_COUNT) {
        int16_t left, right;
        ParseChannelArgument(rest, &left, &right);
        ApplyChannelArgument(option, left, right);
    } else if (option == OPTION_HELP) {
        showStatus = false;
        PrintBanner();
        PrintHelp();
    } else if (option == OPTION_QUIET) {
        showStatus = false;
    } else {
        Print("\"%s\" is an invalid argument. Ignoring.\n", word);
    }
}

}  // namespace

int ProgramMain(int argc, char** argv)
{
    if (EnvGet("windir", nullptr, 0) >= 0) {
        Print("\nPlease use the VoduzEdadu Windows Mixer to change settings while using Windows.\n");
        return EXIT_STOPPED;
    }
    CardConfig config;
    LoadCardConfig(config);
    BoardKind kind = ProbeCard(config);
    if (const BoardStop* stop = FindStop(kind)) {
        // Without ULTRA16 a card whose CODEC only ULTRA16 switches on is not
        // found: the usual cause is a QUILLON.BAT whose SET found the
        // environment full, and a line says so.
        if (kind == BOARD_NOT_FOUND && EnvGet("ULTRA16", nullptr, 0) < 0)
            Print("\nULTRA16 is not set: QUILLON.BAT sets it before it runs the tools.\n");
        Print("%s", stop->message);
        return stop->exitCode;
    }
    if (SelectMixerDriver(config, kind) != 0) {
        Print("\nNo mixer driver for board kind %u: Cannot set mixer.\n", kind);
        return EXIT_STOPPED;
    }
    // Ended at a break in the middle of a write, the program would leave
    // RUZUZARU.INI cut short: the break waits until the load, which may make
    // the file, and the update are done.
    HoldBreak();
    SettingsLoad loaded = LoadMixerSettings();
    if (ReleaseBreak())
        return EXIT_BREAK;
    if (SettingsEndRun(loaded))
        return EXIT_STOPPED;
    ChannelSettings asLoaded[CHANNEL_COUNT];
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++)
        asLoaded[channel] = channelSettings[channel];
    for (int i = 1; i < argc; i++)
        HandleWord(argv[i]);
    if (showStatus)
        PrintStatusTable(ADJUSTED_TO[loaded]);
    ApplyAllChannels();
    HoldBreak();
    SaveMixerSettings(loaded, asLoaded);
    return ReleaseBreak() ? EXIT_BREAK : EXIT_OK;
}
