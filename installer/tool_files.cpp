// Writing the two tools and QUILLON.BAT.
#include "installer/install.h"
#include "installer/strings.h"
#include "runtime/text.h"

void WriteToolFile(const String255& name, const Payload& payload)
{
    ScreenText("Installing ");
    ScreenText(name);
    ScreenText("...");
    char dosName[NAME_LIMIT];
    ToName(name, dosName, sizeof dosName);
    uint16_t handle, written;
    CheckIo(FileCreate(dosName, 0, &handle), OP_OPEN);
    CheckIo(FileWriteFar(handle, payload.bytes, payload.length, &written), OP_WRITE);
    if (written < payload.length)
        CheckIo(ERROR_SHORT_WRITE, OP_WRITE);
    CheckIo(FileClose(handle), OP_CLOSE);
    ScreenLineEnd();
}

namespace {

// QUILLON.BAT around the CODEC port. RUVOROZE ends with a code other than 0
// when the card was not set up (no card, no CODEC, rejected settings): the
// batch file then skips the mixer and says MAX mode is not on, below the
// lines that said why. IF ERRORLEVEL 1 is true for every code from 1 up.
const char BATCH_HEAD[] =
    "@ECHO OFF\r\n"
    "IF NOT EXIST %ULTRADIR%\\REZORA.EXE GOTO SORRY\r\n"
    "%ULTRADIR%\\REZORA\r\n"
    "SET ULTRA16=";
const char BATCH_TAIL[] =
    ",0,0,1,0\r\n"
    "%ULTRADIR%\\RUVOROZE\r\n"
    "IF ERRORLEVEL 1 GOTO FAILED\r\n"
    "%ULTRADIR%\\RUZUZARU -q\r\n"
    "ECHO VoduzEdadu MAX mode activated.\r\n"
    "GOTO END\r\n"
    ":FAILED\r\n"
    "ECHO VoduzEdadu MAX mode not activated.\r\n"
    "GOTO END\r\n"
    ":SORRY\r\n"
    "ECHO Sorry, but QUILLON will only work with an VoduzEdadu PnP soundcard.\r\n"
    ":END\r\n"
    "ECHO.\r\n";

uint16_t PutBytes(char* at, const char* bytes, uint16_t count)
{
    for (uint16_t i = 0; i < count; i++)
        at[i] = bytes[i];
    return count;
}

}  // namespace

void WriteBatchFile()
{
    // The port goes in byte for byte as IW.INI held it, a NUL byte too.
    char text[sizeof BATCH_HEAD + 3 + sizeof BATCH_TAIL];  // the port is three characters
    String255 port = LowerCase(CodecPort);
    uint16_t length = PutBytes(text, BATCH_HEAD, TextLength(BATCH_HEAD));
    length += PutBytes(text + length, port.text, port.length);
    length += PutBytes(text + length, BATCH_TAIL, TextLength(BATCH_TAIL));

    char name[NAME_LIMIT];
    ToName(Join(UltraDir, "\\QUILLON.BAT"), name, sizeof name);
    uint16_t handle, written;
    CheckIo(FileCreate(name, 0, &handle), OP_OPEN);
    CheckIo(FileWrite(handle, text, length, &written), OP_WRITE);
    if (written < length)
        CheckIo(ERROR_SHORT_WRITE, OP_WRITE);
    CheckIo(FileClose(handle), OP_CLOSE);
}
