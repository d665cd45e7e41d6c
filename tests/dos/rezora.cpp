// A stand-in for the PnP card's own initialisation program, for tests and the
// demonstration: it prints one line, and a second with its arguments when
// it was given any (standing in for a tool, it shows what a batch file
// handed it), and ends with exit code 0.
#include "platform/platform.h"

int ProgramMain(int argc, char** argv)
{
    PrintString("REZORA stand-in: PnP card configured.\r\n$");
    if (argc < 2)
        return 0;
    PrintString("REZORA stand-in: arguments$");
    for (int i = 1; i < argc; i++) {
        uint16_t length = 0;
        while (argv[i][length])
            length++;
        StdoutWrite(" ", 1);
        StdoutWrite(argv[i], length);
    }
    StdoutWrite("\r\n", 2);
    return 0;
}
