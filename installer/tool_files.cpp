// Writing the two tools and QUILLON.BAT.
#include "installer/install.h"
#include "installer/strings.h"
#include "runtime/text.h"

namespace {

// The first failure in making a file, and the operation it came at.
struct Outcome {
    DosError error;
    uint16_t operation;
};

constexpr uint16_t PIECE = 512;
char readPiece[PIECE];
char farPiece[PIECE];

}  // namespace

DosError ReadBack(const char* name, const Written& written)
{
    uint16_t handle;
    DosError error = FileOpen(name, OPEN_READ, &handle);
    if (error != DOS_OK)
        return error;
    bool same = true;
    uint32_t offset = 0;
    uint16_t count;
    do {
        error = FileRead(handle, readPiece, PIECE, &count);
        same = error == DOS_OK && offset + count <= written.length;
        if (!same)
            break;
        const char* expected = written.near ? written.near + offset : farPiece;
        if (!written.near)
            CopyFromFar(written.far, static_cast<uint16_t>(offset), farPiece, count);
        for (uint16_t i = 0; i < count; i++)
            same = same && readPiece[i] == expected[i];
        offset += count;
    } while (count && same);
    DosError closed = FileClose(handle);
    if (error == DOS_OK)
        error = closed;
    if (error == DOS_OK && (!same || offset != written.length))
        error = ERROR_SHORT_WRITE;
    return error;
}

namespace {

// Creates the file (emptying one of that name), writes it with one write,
// closes it and reads it back; every handle is closed again. created tells
// whether the create was made, so that there is a file to remove.
Outcome MakeFile(const char* name, const Written& written, bool* created)
{
    uint16_t handle, done;
    DosError error = FileCreate(name, 0, &handle);
    *created = error == DOS_OK;
    if (!*created)
        return {error, OP_OPEN};
    error = written.near ? FileWrite(handle, written.near, written.length, &done)
                         : FileWriteFar(handle, written.far, written.length, &done);
    if (error == DOS_OK && done < written.length)
        error = ERROR_SHORT_WRITE;
    DosError closed = FileClose(handle);
    if (error != DOS_OK)
        return {error, OP_WRITE};
    if (closed != DOS_OK)
        return {closed, OP_CLOSE};
    return {ReadBack(name, written), OP_READ_BACK};
}

}  // namespace

// A tool file that is not whole would run whatever stands in it at the next
// start: it is removed before the run ends, after a failure and after a
// Ctrl-Break, which waits until then.
void WriteToolFile(const String255& name, const Payload& payload)
{
    ScreenText("Installing ");
    ScreenText(name);
    ScreenText("...");
    char dosName[NAME_LIMIT];
    ToName(name, dosName, sizeof dosName);
    HoldBreak();
    bool created;
    Outcome made = MakeFile(dosName, {nullptr, payload.bytes, payload.length}, &created);
    if (created && (made.error != DOS_OK || BreakCame()))
        FileDelete(dosName);
    ReleaseHeldBreak();
    CheckIo(made.error, made.operation);
    ScreenLineEnd();
}

namespace {

// QUILLON.BAT around the CODEC port. RUVOROZE ends with a code other than 0
// when the card was not set up (no card, no CODEC, rejected settings), and
// RUZUZARU when it could not set the mixer (no card at ULTRASND's port): the
// batch file then says MAX mode is not on, below the lines that said why.
// IF ERRORLEVEL 1 is true for every code from 1 up. Where a tool is missing
// (an install that stopped removes a tool it could not write whole), the
// shell says "Bad command or file name" and leaves the code of the program
// before it: the test for the file catches that. The batch file's own
// arguments go to RUVOROZE (-dj, -ej), as AUTOEXEC.BAT calls it.
const char BATCH_HEAD[] =
    "@ECHO OFF\r\n"
    "IF NOT EXIST %ULTRADIR%\\REZORA.EXE GOTO SORRY\r\n"
    "%ULTRADIR%\\REZORA\r\n"
    "SET ULTRA16=";
const char BATCH_TAIL[] =
    ",0,0,1,0\r\n"
    "%ULTRADIR%\\RUVOROZE %1 %2 %3 %4 %5 %6 %7 %8 %9\r\n"
    "IF ERRORLEVEL 1 GOTO FAILED\r\n"
    "IF NOT EXIST %ULTRADIR%\\RUVOROZE.EXE GOTO FAILED\r\n"
    "%ULTRADIR%\\RUZUZARU -q\r\n"
    "IF ERRORLEVEL 1 GOTO FAILED\r\n"
    "IF NOT EXIST %ULTRADIR%\\RUZUZARU.EXE GOTO FAILED\r\n"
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
    // The port as the tools read it: one to three hex digits, no leading zero.
    char text[sizeof BATCH_HEAD + 3 + sizeof BATCH_TAIL];
    String255 port = LowerCase(CodecPort);
    uint16_t length = PutBytes(text, BATCH_HEAD, TextLength(BATCH_HEAD));
    length += PutBytes(text + length, port.text, port.length);
    length += PutBytes(text + length, BATCH_TAIL, TextLength(BATCH_TAIL));

    char name[NAME_LIMIT];
    ToName(InUltraDir("\\QUILLON.BAT"), name, sizeof name);
    bool created;
    HoldBreak();
    Outcome made = MakeFile(name, {text, {}, length}, &created);
    ReleaseHeldBreak();
    CheckIo(made.error, made.operation);
}
