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

namespace {

// The line after the report: what failed, in words, and what to do.
struct Explanation {
    DosError error;
    const char* text;
};

const Explanation EXPLANATIONS[] = {
    {DOS_FILE_NOT_FOUND, "File not found: check that IW.INI is in the directory ULTRADIR names.\n"},
    {DOS_PATH_NOT_FOUND, "Path not found: check that the directory ULTRADIR names exists.\n"},
    {DOS_ACCESS_DENIED, "Access denied: a file is read-only (ATTRIB -R removes that).\n"},
    {ERROR_SHORT_WRITE, "The disk is full, or kept less than was written: make room on it.\n"},
    {DOS_WRITE_PROTECTED, "The disk is write-protected: remove the write protection.\n"},
    {DOS_DRIVE_NOT_READY, "The drive is not ready: put the disk in and close the drive.\n"},
    {DOS_GENERAL_FAILURE, "The drive did not answer (no diskette in it?): check the drive.\n"},
};
const char OTHER_ERROR[] = "DOS refused the file operation: see section 8 of QUILLON.DOC.\n";

}  // namespace

// The report follows whatever the screen line already holds; it goes to
// standard output, and the error number becomes the exit code.
void CheckIo(DosError error, uint16_t operation)
{
    if (error == DOS_OK)
        return;
    Print("Runtime error %03u at %04X:%04X.\n", error, currentStep, operation);
    const char* explanation = OTHER_ERROR;
    for (const Explanation& e : EXPLANATIONS)
        if (e.error == error)
            explanation = e.text;
    Print("%s", explanation);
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
