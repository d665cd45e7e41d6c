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

// Names cut to what DOS sees would install under other names: a longer
// ULTRADIR is refused before anything is read or written.
void CheckUltraDirLength()
{
    if (DirectoryLength(UltraDir.text, UltraDir.length) <= ULTRADIR_LIMIT)
        return;
    ScreenText("Error: ULTRADIR is longer than 66 characters.\r\n");
    ProgramExit(EXIT_ULTRADIR_TOO_LONG);
}

}  // namespace

int ProgramMain(int, char**)
{
    InstallBreakPolicy();
    ScreenText(BANNER);
    ReadUltraDir();
    CheckUltraDirLength();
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
