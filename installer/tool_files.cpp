// Writing the two tools and QUILLON.BAT: each made whole under its
// temporary name, then all three put in place, so that a failed reinstall
// leaves the old install as it was. The table of the manual's section 3,
// which manual_cases.py holds to it:
//
// What QUILLSET leaves, by what failed (the runtime error names the file's
// step and the operation, see section 8):
//
//   nothing failed           the three new files; exit code 0
//   a file not made whole,   every temporary file of the run removed; the
//   or Ctrl-Break before     old RUVOROZE.EXE, RUZUZARU.EXE and QUILLON.BAT
//   the files are put in     (where there were any) as they were, byte for
//   place                    byte; exit code NNN, or 255 after Ctrl-Break
//   an old file not deleted  the files before it in the order new, it and
//                            those after it old; temporary files removed;
//                            exit code NNN
//   a new file not renamed   the files before it new, it missing, those
//   after the old one's      after it old; temporary files removed; exit
//   delete                   code NNN
#include "installer/install.h"
#include "installer/strings.h"
#include "runtime/file_read.h"
#include "runtime/new_file.h"
#include "runtime/text.h"

namespace {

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
        error = FileReadAt(handle, readPiece, PIECE, &count, offset);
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

// One of the three files, written with one write under its temporary name
// and read back (runtime/new_file.h); operation is where the first pass
// stopped.
struct MadeFile {
    NewFile file;
    Written written;
    uint16_t operation;
};

DosError WriteMade(NewFile* file, const char* temporary, bool check)
{
    MadeFile* made = reinterpret_cast<MadeFile*>(file);
    const Written& written = made->written;
    if (check)
        return ReadBack(temporary, written);
    uint16_t handle, done;
    made->operation = OP_OPEN;
    DosError error = FileCreate(temporary, 0, &handle);
    if (error != DOS_OK)
        return error;
    made->operation = OP_WRITE;
    error = written.near ? FileWrite(handle, written.near, written.length, &done)
                         : FileWriteFar(handle, written.far, written.length, &done);
    if (error == DOS_OK && done < written.length)
        error = ERROR_SHORT_WRITE;
    DosError closed = FileClose(handle);
    if (error == DOS_OK) {
        made->operation = OP_CLOSE;
        error = closed;
    }
    return error;
}

// The files made so far, whole under their temporary names, in the order
// they go into place.
struct Pending {
    char name[NAME_LIMIT];
    char temporary[NAME_LIMIT];
    uint16_t step;
};
constexpr uint8_t FILE_COUNT = 3;  // RUVOROZE.EXE, RUZUZARU.EXE, QUILLON.BAT
Pending pending[FILE_COUNT];
uint8_t pendingCount;

// Every temporary file of the run removed, so that only the old files stay.
void DiscardPending()
{
    for (uint8_t i = 0; i < pendingCount; i++)
        FileDelete(pending[i].temporary);
}

// The file made whole under its temporary name, with Ctrl-Break held. A
// failure, or a break that came meanwhile, removes every temporary file of
// the run and ends it: the old install stays as it was, byte for byte.
void MakePending(const String255& name, const Written& written)
{
    Pending& file = pending[pendingCount++];
    ToName(name, file.name, sizeof file.name);
    TemporaryName(file.temporary, file.name);
    file.step = currentStep;
    MadeFile made = {{WriteMade}, written, OP_OPEN};
    HoldBreak();
    Placing placing = MakeTemporary(file.temporary, &made.file);
    if (placing.error != DOS_OK || BreakCame())
        DiscardPending();
    ReleaseHeldBreak();
    CheckIo(placing.error, placing.stage == NEW_FILE_CHECK ? OP_READ_BACK : made.operation);
}

// Removes every temporary file and ends the run with the report of the
// file's own step. A break that came meanwhile gives way to the report: the
// install is left part new, part old, and the user must be told which.
void FailPlacing(const Pending& file, DosError error, uint16_t operation)
{
    DiscardPending();
    ReleaseBreak();
    currentStep = file.step;
    CheckIo(error, operation);
}

// Once all three are whole, each goes into place in turn (a Ctrl-Break
// waits until all have). An old file that DOS would not delete, being
// read-only, stops the run before any is replaced; another failure leaves
// the files before it new, those after it old.
void PutPendingInPlace()
{
    HoldBreak();
    for (uint8_t i = 0; i < pendingCount; i++) {
        uint16_t attributes;
        if (FileGetAttributes(pending[i].name, &attributes) == DOS_OK && (attributes & ATTR_READ_ONLY))
            FailPlacing(pending[i], DOS_ACCESS_DENIED, OP_DELETE);
    }
    for (uint8_t i = 0; i < pendingCount; i++) {
        Placing placing = PutInPlace(pending[i].temporary, pending[i].name, nullptr);
        if (placing.error != DOS_OK)
            FailPlacing(pending[i], placing.error, placing.stage == NEW_FILE_DELETE ? OP_DELETE : OP_RENAME);
    }
    ReleaseHeldBreak();
}

}  // namespace

// A tool file that is not whole would run whatever stands in it at the next
// start: it is made under its temporary name, and put in place with the
// other two once all three are whole.
void WriteToolFile(const String255& name, const Payload& payload)
{
    ScreenText("Installing ");
    ScreenText(name);
    ScreenText("...");
    MakePending(name, {nullptr, payload.bytes, payload.length});
    ScreenLineEnd();
}

namespace {

// QUILLON.BAT around the CODEC port. RUVOROZE ends with a code other than 0
// when the card was not set up (no card, no CODEC, rejected settings), and
// RUZUZARU when it could not set the mixer (no card at ULTRASND's port): the
// batch file then says MAX mode is not on, below the lines that said why.
// IF ERRORLEVEL 1 is true for every code from 1 up. Where a tool is missing
// (an install that stopped after deleting the old one and before renaming
// the new one into place), the shell says "Bad command or file name" and
// leaves the code of the program before it: the test for the file catches
// that. The batch file's own arguments go to RUVOROZE (-dj, -ej), as
// AUTOEXEC.BAT calls it.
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

    MakePending(InUltraDir("\\QUILLON.BAT"), {text, {}, length});
    PutPendingInPlace();
}
