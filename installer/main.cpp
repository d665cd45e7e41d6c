// The program QUILLSET's main flow (ProgramMain); the rest of installer/ is what only it uses.
// QUILLSET: checks for the PnP card's own program, finds the CODEC port in
// IW.INI and installs the two tools and QUILLON.BAT into ULTRADIR.
#include "installer/install.h"
#include "installer/strings.h"
#include "runtime/text.h"

namespace {

const char* const BANNER =
    "QUILLSET v1.0 - Install program to set up VoduzEdadu PnP for use in MAX mode.\r\n"
    "Copyright (c) 2026 the QUILLON developers.\r\n"
    "Writes the MAX mode tools and QUILLON.BAT into your VoduzEdadu directory.\r\n"
    "\r\n";

const char* const HELP =
    "Usage: quillset (no arguments; /? shows this help)\r\n"
    "Needs ULTRADIR set to the VoduzEdadu directory, with the card's REZORA.EXE\r\n"
    "and IW.INI in it. Reads the CODEC port from IW.INI and writes three files\r\n"
    "there: RUVOROZE.EXE, RUZUZARU.EXE and QUILLON.BAT, replacing earlier ones.\r\n";

// /? -? /h -h in either case, anywhere on the command line; every other
// word is ignored.
bool HelpAsked(int argc, char** argv)
{
    for (int i = 1; i < argc; i++) {
        const char* word = argv[i];
        if ((word[0] == '/' || word[0] == '-') && (word[1] == '?' || AsciiLower(word[1]) == 'h') && !word[2])
            return true;
    }
    return false;
}

void ReadUltraDir()
{
    char value[256];
    UltraDir.length = 0;
    if (EnvGet("ULTRADIR", value, sizeof value) >= 0)
        UltraDir = MakeString(value);
}

// An ULTRADIR that cannot work is refused before anything is read or
// written: one whose names DOS would cut; a drive's root given with its
// separator (C:\ or \), since QUILLON.BAT names its programs %ULTRADIR%\NAME
// and two separators at the start or right after the drive are a network
// name to DOS; and one that holds a blank (most often one that SET kept at
// the line's end), where the shell would part QUILLON.BAT's names.
void CheckUltraDir()
{
    uint16_t directory = DirectoryLength(UltraDir.text, UltraDir.length);
    bool root = directory < UltraDir.length && (directory == 0 || (directory == 2 && UltraDir.text[1] == ':'));
    bool blank = false;
    for (uint8_t i = 0; i < UltraDir.length; i++)
        blank = blank || UltraDir.text[i] == ' ' || UltraDir.text[i] == '\t';
    const char* refusal = directory > ULTRADIR_LIMIT ? "Error: ULTRADIR is longer than 66 characters.\r\n"
                          : root  ? "Error: ULTRADIR names a root with a backslash: set it to the drive alone.\r\n"
                          : blank ? "Error: ULTRADIR holds a blank: remove it from the line that sets it.\r\n"
                                  : nullptr;
    if (!refusal)
        return;
    ScreenText(refusal);
    ProgramExit(EXIT_REFUSED);
}

}  // namespace

int ProgramMain(int argc, char** argv)
{
    InstallBreakPolicy();
    ScreenText(BANNER);
    if (HelpAsked(argc, argv)) {
        ScreenText(HELP);
        return 0;
    }
    ReadUltraDir();
    CheckUltraDir();
    // Only DOS's plain answers (not found, a bad name) mean REZORA.EXE is not
    // there: a drive that does not answer (a critical error, whatever its
    // code) stops the run as at every other file call.
    currentStep = STEP_CHECK_REZORA;
    DosError looked;
    if (!FileExists(InUltraDir("\\REZORA.EXE"), &looked)) {
        if (looked >= DOS_CRITICAL_BASE)
            CheckIo(looked, OP_LOOK_UP);
        if (!UltraDir.length)
            ScreenText("ULTRADIR is not set: REZORA.EXE was looked for in the root, as \\REZORA.EXE.\r\n");
        ScreenText("Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n");
        return 0;
    }
    currentStep = STEP_FIND_CODEC_PORT;
    if (!FindCodecPort())
        return EXIT_REFUSED;
    if (!CodecPort.length) {
        ScreenText("Unable to locate VoduzEdadu CODEC base port...\r\n");
        return 0;
    }
    currentStep = STEP_WRITE_RUVOROZE;
    WriteToolFile(InUltraDir("\\RUVOROZE.EXE"), RUVOROZE_PAYLOAD);
    currentStep = STEP_WRITE_RUZUZARU;
    WriteToolFile(InUltraDir("\\RUZUZARU.EXE"), RUZUZARU_PAYLOAD);
    currentStep = STEP_WRITE_BATCH;
    ScreenText("Installing ");
    ScreenText(InUltraDir("\\QUILLON.BAT"));
    ScreenText("...");
    WriteBatchFile();
    ScreenLineEnd();
    ScreenLineEnd();
    ScreenText("Please read QUILLON.DOC for more information.\r\n");
    ScreenText("Type QUILLON to initialize CODEC chip.\r\n");
    return 0;
}
