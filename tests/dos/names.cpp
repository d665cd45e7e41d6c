// NAMES: makes the file calls a script asks for and prints each call's DOS
// error code, so that the same script can be played under DOS and on our
// stand-ins and the answers compared. One call a line, the fields split by
// TABs (a name may hold any other byte):
//   c NAME       create, then close      o NAME   open for reading, then close
//   d NAME       delete                  a NAME   get attributes ("0 20")
//   r FROM TO    rename                  k NAME   create and keep open, for
//                                                 DOS to close at the exit
//   NAMES SCRIPT
#include "platform/platform.h"
#include "runtime/format.h"
#include "tests/dos/script.h"

namespace {

constexpr char FIELD = '\t';

// Cuts the line at the next TAB or line end; returns what follows.
char* Field(char* text)
{
    while (*text && *text != FIELD && *text != '\r' && *text != '\n')
        text++;
    if (*text == FIELD) {
        *text = 0;
        return text + 1;
    }
    *text = 0;
    return text;
}

void Call(char op, const char* name, const char* other)
{
    uint16_t handle = 0, attributes = 0;
    DosError error = 0;
    switch (op) {
    case 'c':
        if ((error = FileCreate(name, 0, &handle)) == DOS_OK)
            FileClose(handle);
        break;
    case 'k':
        error = FileCreate(name, 0, &handle);
        break;
    case 'o':
        if ((error = FileOpen(name, OPEN_READ, &handle)) == DOS_OK)
            FileClose(handle);
        break;
    case 'd':
        error = FileDelete(name);
        break;
    case 'r':
        error = FileRename(name, other);
        break;
    case 'a':
        if ((error = FileGetAttributes(name, &attributes)) == DOS_OK) {
            Print("0 %02x\n", attributes);
            return;
        }
        break;
    }
    Print("%u\n", error);
}

void PlayLine(char* line)
{
    char op = line[0];
    char* name = line[0] && line[1] == FIELD ? line + 2 : line + 1;
    char* other = Field(name);
    Field(other);
    if (op)
        Call(op, name, other);
}

}  // namespace

int ProgramMain(int argc, char** argv) { return PlayScript(argc, argv, PlayLine); }
