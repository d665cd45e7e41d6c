// The CODEC's base port, from the first line of IW.INI that holds CODECBASE=.
#include "installer/install.h"
#include "installer/strings.h"
#include "runtime/cr_line_reader.h"

void FindCodecPort()
{
    CodecPort.length = 0;
    ScreenText("Finding CODEC base port...");
    char name[NAME_LIMIT];
    ToName(InUltraDir("\\IW.INI"), name, sizeof name);
    uint16_t handle;
    HoldBreak();
    CheckIo(FileOpen(name, OPEN_READ, &handle), OP_OPEN);
    CrLineReader reader(handle);
    bool stop = false;
    while (!stop) {
        String255 line;
        CheckIo(reader.ReadLine(&line), OP_READ, handle);
        line = UpperCase(line);
        if (Contains(line, "CODECBASE=")) {
            // Takes the last three characters of the whole line, wherever the equals sign stands:
            // CODECBASE=32C gives 32C. The first matching line ends the search.
            CodecPort = RightStr(line, 3);
            stop = true;
        }
        // Tested after the read, so even an empty file gets one ReadLine; a failure here ends the
        // run although the port was found.
        bool end;
        CheckIo(reader.AtEnd(&end), OP_READ, handle);
        stop = stop || end;
    }
    CheckIo(FileClose(handle), OP_CLOSE);
    ReleaseHeldBreak();
    if (CodecPort.length) {
        ScreenText(CodecPort);
        ScreenText("h");
    }
    ScreenLineEnd();
}
