// What the installer's steps share: its state, the screen and the I/O error stop.
#include "installer/install.h"

#include "runtime/format.h"
#include "runtime/text.h"

String255 UltraDir;
String255 CodecPort;
uint16_t currentStep;

String255 InUltraDir(const char* fileName)
{
    String255 directory = UltraDir;
    directory.length = static_cast<uint8_t>(DirectoryLength(UltraDir.text, UltraDir.length));
    return Join(directory, fileName);
}

void ScreenText(const char* text) { ScreenWrite(text, TextLength(text)); }
void ScreenText(const String255& text) { ScreenWrite(text.text, text.length); }
void ScreenLineEnd() { ScreenText("\r\n"); }

// The report follows whatever the screen line already holds; it goes to
// standard output, and the error number becomes the exit code.
void CheckIo(DosError error, uint16_t operation)
{
    if (error == DOS_OK)
        return;
    Print("Runtime error %03u at %04X:%04X.\n", error, currentStep, operation);
    ProgramExit(static_cast<uint8_t>(error));
}

void ReleaseHeldBreak()
{
    if (ReleaseBreak())
        ProgramExit(EXIT_BREAK);
}

void CheckIo(DosError error, uint16_t operation, uint16_t handle)
{
    if (error != DOS_OK)
        FileClose(handle);
    CheckIo(error, operation);
}
