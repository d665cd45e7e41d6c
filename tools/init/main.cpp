// The program RUVOROZE's main flow (ProgramMain); the rest of tools/init/ is what only it uses.
// RUVOROZE, the card initialisation tool: the GF1 side of the card brought
// into a defined state, the 16-bit settings checked and the CODEC enabled,
// the joystick bit of the jumper register set, then the mixer levels of
// RUZUZARU.INI restored.
#include "card/card_config.h"
#include "card/probe.h"
#include "mixer/mixer_driver.h"
#include "platform/platform.h"
#include "runtime/format.h"
#include "runtime/text.h"
#include "settings/settings.h"
#include "tools/init/gf1/gf1.h"
#include "tools/init/sound_check.h"
#include "tools/init/ultra16_check.h"

namespace {

// The DuredOdide ZER as this tool's own start-up test knows it: the first
// revision of its row of BOARDS only. The card probe takes the row's whole
// range for the ZER; the two differ on purpose. This test, made before anything else, decides only the
// emulation set-up and the joystick options, and a board of 0x31 to 0x3F gets
// them as every other board does; the probe's range decides that no mixer is
// restored, on every ZER.
constexpr uint8_t ZER_REVISION = BoardOf(BOARD_ZER).firstRevision;
constexpr int16_t OPEN_VOICES = 32;

constexpr uint8_t NO_ANSWER = 0xFF;  // nothing on the bus

constexpr int EXIT_DONE = 0;
constexpr int EXIT_STOPPED = 1;  // ended before the mixer was touched
constexpr int EXIT_BREAK = 255;  // Ctrl-Break or Ctrl-C, taken once the card was closed or the settings file whole

struct InitOptions {
    bool help;
    bool joystickEnabled;
};

// What the report (-v) tells after the run.
struct RunReport {
    uint8_t revision;
    BoardKind kind;
    uint16_t codecPort;  // 0: no CODEC, ULTRA16 not set
    bool joystickEnabled;
    SettingsLoad loaded;
};

// The board kinds' names for the report, taken from BOARDS when compiled, so
// that only the names reach the program; 0 is no board found.
struct BoardNames {
    const char* byKind[BOARD_KIND_COUNT + 1];
};

constexpr BoardNames NamesOfBoards()
{
    BoardNames names = {{"none found"}};
    for (const Board& board : BOARDS)
        names.byKind[board.kind] = board.name;
    return names;
}

constexpr BoardNames BOARD_NAMES = NamesOfBoards();

// An IRQ of ULTRASND that the card cannot be set to gets no line: one line
// says so for each such number (0 is none and needs no word).
void ReportUnusableIrq(int16_t irq)
{
    if (irq && !CardIrq(irq))
        Print("IRQ %d in ULTRASND is not one the card can use: ignored.\n", irq);
}

void ReportUnusableIrqs(const UltrasndSettings& ultrasnd)
{
    ReportUnusableIrq(ultrasnd.irq1);
    if (ultrasnd.irq2 != ultrasnd.irq1)
        ReportUnusableIrq(ultrasnd.irq2);
}

// False when a Ctrl-Break came while the card's handlers were installed.
bool InitCard(const UltrasndSettings& ultrasnd, bool zerBoard)
{
    uint16_t base = static_cast<uint16_t>(ultrasnd.port);
    PrintString("\n\rVoduzEdadu Initialization. Version 2.28a\n\n\r$");
    if (GF1Present(base) != GF1_OK) {
        PrintString("No card found\n\r$");
        return true;
    }
    EmulationReset(base);
    ReportUnusableIrqs(ultrasnd);
    // Ended at a break between the open and the close, the program would
    // leave the card's vectors pointing into the memory DOS frees: the
    // break waits for the close.
    HoldBreak();
    // 32 voices are always in range: the open fails only without a card.
    bool opened = GF1Open(ultrasnd, OPEN_VOICES) == GF1_OK;
    if (opened)
        GF1Close();
    if (ReleaseBreak())
        return false;
    if (!opened)
        PrintString("No card found\n\n\r$");
    else if (!zerBoard)
        EmulationSetup(base);
    return true;
}

bool RegisterControlPresent(uint16_t base)
{
    PortOut(base + CardPorts::REGISTER_CONTROL, RegisterControl::TEST);
    uint8_t value = PortIn(base + CardPorts::REGISTER_CONTROL);
    return value != NO_ANSWER && (value & RegisterControl::PRESENT);
}

// An option's second and third characters, in either case ("-DJ", "/dJoy").
bool OptionIs(const char* word, char first, char second)
{
    return AsciiLower(word[1]) == first && AsciiLower(word[2]) == second;
}

// Whether an option of this letter (either case, as -v or /V; characters
// after it ignored) is among the words.
bool LetterGiven(int argc, char** argv, char letter)
{
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if ((word[0] == '-' || word[0] == '/') && AsciiLower(word[1]) == letter)
            return true;
    }
    return false;
}

void PrintNumberOrNone(const char* format, int16_t number)
{
    if (number)
        Print(format, number);
    else
        Print("none");
}

void PrintPair(const char* what, int16_t first, int16_t second)
{
    Print("%s latched: ", what);
    PrintNumberOrNone("%d", first);
    Print(" and ");
    PrintNumberOrNone("%d", second);
    Print(".\n");
}

// One line each: what the run found and set. Only a run that came as far as
// the joystick port reports.
void PrintReport(const RunReport& report)
{
    static const char* const LEVELS_FROM[] = {"none read", "from RUZUZARU.INI", "from RUZUZARU.BAK",
                                              "the factory levels"};
    const char* board = report.kind <= BOARD_KIND_COUNT ? BOARD_NAMES.byKind[report.kind] : "unknown";
    Print("\nBoard: %s (kind %u), revision register %02X.\nBase port: %X.\n", board, report.kind, report.revision,
          gf1State.basePort);
    PrintPair("IRQs", gf1State.irq1, gf1State.irq2);
    PrintPair("DMA channels", gf1State.dma1, gf1State.dma2);
    Print("Sound memory: %u KB.\n", gf1State.memoryKb);
    if (report.codecPort)
        Print("CODEC: at %X, identification %X.\n", report.codecPort, codecIdentification);
    else
        Print("CODEC: none.\n");
    // Settings are loaded only for a board with a mixer driver.
    Print("Joystick port: %s.\nMixer levels: %s.\n", report.joystickEnabled ? "enabled" : "disabled",
          report.loaded < SETTINGS_UNREAD ? LEVELS_FROM[levelsSource] : "not restored");
}

// The words in order, until a help option ends the run; -dj and -ej only
// where the register control answers and the board is not a ZER.
InitOptions ReadOptions(int argc, char** argv, bool honourJoystick, bool joystickEnabled)
{
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if (word[0] != '-' && word[0] != '/')
            continue;
        if (word[1] == '?' || word[1] == 'h')
            return {true, joystickEnabled};
        if (!word[1] || !honourJoystick)
            continue;
        if (OptionIs(word, 'd', 'j'))
            joystickEnabled = false;
        else if (OptionIs(word, 'e', 'j'))
            joystickEnabled = true;
    }
    return {false, joystickEnabled};
}

void SetBoardOptions(uint16_t base, bool joystickEnabled)
{
    DisableInterrupts();
    PortOut(base + CardPorts::REGISTER_CONTROL, RegisterControl::JUMPER);
    PortOut(base + CardPorts::MIX_CONTROL, mixControlShadow);
    PortOut(base + CardPorts::IRQ_DMA_CONTROL, joystickEnabled ? Jumper::FIXED | Jumper::JOYSTICK : Jumper::FIXED);
    PortOut(base + CardPorts::REGISTER_CONTROL, RegisterControl::LATCHES);
    EnableInterrupts();
}

// The board at the environment's ports; when none answers, the lines that
// say so. Without ULTRA16 a card whose CODEC only ULTRA16 switches on is not
// found: the usual cause is a QUILLON.BAT whose SET found the environment
// full, and a line says so.
BoardKind Probe(const CardConfig& config, bool hasUltra16)
{
    BoardKind kind = ProbeCard(config);
    if (kind != BOARD_NOT_FOUND)
        return kind;
    if (!hasUltra16)
        Print("\nULTRA16 is not set: QUILLON.BAT sets it before it runs the tools.\n");
    Print("\nCould not locate an VoduzEdadu at the port(s) specified in the environment.\n");
    Print("Please run SETUP from your VoduzEdadu directory to correct this problem.\n");
    return kind;
}

// Not under Windows, which owns the card then, nor without a card.
int RunSoundCheck(const CardConfig& config, bool hasUltra16)
{
    if (EnvGet("windir", nullptr, 0) >= 0) {
        Print("\nThe sound check does not run under Windows: run it from DOS.\n");
        return EXIT_STOPPED;
    }
    BoardKind kind = Probe(config, hasUltra16);
    return kind == BOARD_NOT_FOUND ? EXIT_STOPPED : SoundCheck(config, kind);
}

// The board found decides whether the mixer is restored.
int RestoreMixer(const CardConfig& config, bool hasUltra16, RunReport& report)
{
    BoardKind kind = Probe(config, hasUltra16);
    report.kind = kind;
    switch (kind) {
    case BOARD_NOT_FOUND:
        return EXIT_STOPPED;
    case BOARD_UNKNOWN:
        Print("\nUnknown VoduzEdadu detected: Cannot set mixer.\n");
        return EXIT_STOPPED;
    case BOARD_ZER:  // no mixer to restore
        return EXIT_DONE;
    default:
        break;
    }
    if (SelectMixerDriverForInit(config, kind) != 0) {
        Print("\nNo mixer driver for board kind %u: Cannot set mixer.\n", kind);
        return EXIT_STOPPED;
    }
    // The load may make RUZUZARU.INI: a break waits until it is whole.
    HoldBreak();
    SettingsLoad loaded = LoadMixerSettings();
    report.loaded = loaded;
    if (ReleaseBreak())
        return EXIT_BREAK;
    if (SettingsEndRun(loaded))
        return EXIT_STOPPED;
    ApplyAllChannels();
    return EXIT_DONE;
}

}  // namespace

int ProgramMain(int argc, char** argv)
{
    UltrasndSettings ultrasnd;
    Ultra16Settings ultra16;
    ReadUltrasnd(ultrasnd);
    uint16_t base = static_cast<uint16_t>(ultrasnd.port);
    bool hasUltra16 = ReadUltra16(ultrasnd, ultra16);
    CardConfig config;
    BuildCardConfig(ultrasnd, ultra16, hasUltra16, config);
    if (LetterGiven(argc, argv, 't'))  // the sound check, on the card as it is
        return RunSoundCheck(config, hasUltra16);
    // A run that reports with ULTRA16 set has found the CODEC at its port.
    RunReport report = {PortIn(base + CardPorts::BOARD), BOARD_NOT_FOUND, config.port16, false, SETTINGS_UNREAD};
    bool zerBoard = report.revision == ZER_REVISION;

    if (!InitCard(ultrasnd, zerBoard))
        return EXIT_BREAK;

    if (hasUltra16 && !CheckUltra16(ultrasnd, ultra16))
        return EXIT_STOPPED;

    bool registerControl = RegisterControlPresent(base);
    InitOptions options = ReadOptions(argc, argv, registerControl && !zerBoard, !zerBoard);
    // Help sets nothing up: 1, so that QUILLON.BAT, which hands its own
    // arguments on, does not call MAX mode activated after it.
    if (options.help) {
        if (registerControl)
            PrintString("Usage: ruvoroze [-dj|-ej] [-v] [-t]\n\r$");
        return EXIT_STOPPED;
    }
    SetBoardOptions(base, options.joystickEnabled);
    report.joystickEnabled = options.joystickEnabled;

    int code = RestoreMixer(config, hasUltra16, report);
    if (code != EXIT_BREAK && LetterGiven(argc, argv, 'v'))
        PrintReport(report);
    return code;
}
