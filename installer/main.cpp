// The program QUILLSET's main flow (ProgramMain); the rest of installer/ is what only it uses.
// QUILLSET: checks for the PnP card's own program, finds the CODEC port in
// IW.INI and installs the two tools and QUILLON.BAT into ULTRADIR.
#include "installer/install.h"
#include "installer/strings.h"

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

}  // namespace

int ProgramMain(int, char**)
{
    InstallBreakPolicy();
    ScreenText(BANNER);
    ReadUltraDir();
    if (!FileExists(Join(UltraDir, "\\REZORA.EXE"))) {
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
    WriteToolFile(Join(UltraDir, "\\RUVOROZE.EXE"), RUVOROZE_PAYLOAD);
    currentStep = STEP_WRITE_RUZUZARU;
    WriteToolFile(Join(UltraDir, "\\RUZUZARU.EXE"), RUZUZARU_PAYLOAD);
    currentStep = STEP_WRITE_BATCH;
    ScreenText("Installing ");
    ScreenText(UltraDir);
    ScreenText("\\QUILLON.BAT...");
    WriteBatchFile();
    ScreenLineEnd();
    ScreenLineEnd();
    ScreenText("Please read QUILLON.DOC for more information.\r\n");
    ScreenText("Type QUILLON to initialize CODEC chip.\r\n");
    return 0;
}
