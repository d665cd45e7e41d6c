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

const char* const BATCH_HEAD =
    "@ECHO OFF\r\n"
    "IF NOT EXIST %ULTRADIR%\\REZORA.EXE GOTO SORRY\r\n"
    "%ULTRADIR%\\REZORA\r\n"
    "SET ULTRA16=";
const char* const BATCH_TAIL =
    ",0,0,1,0\r\n"
    "%ULTRADIR%\\RUVOROZE\r\n"
    "%ULTRADIR%\\RUZUZARU -q\r\n"
    "ECHO VoduzEdadu MAX mode activated.\r\n"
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
    char text[320];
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
