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
    ProgramExit(EXIT_ULTRADIR_REFUSED);
}

}  // namespace

int ProgramMain(int, char**)
{
    InstallBreakPolicy();
    ScreenText(BANNER);
    ReadUltraDir();
    CheckUltraDir();
    if (!FileExists(InUltraDir("\\REZORA.EXE"))) {
        ScreenText("Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n");
        return 0;
    }
    currentStep = STEP_FIND_CODEC_PORT;
    FindCodecPort();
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
