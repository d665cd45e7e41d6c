// A stand-in for the PnP card's own initialisation program, for tests and the
// demonstration: it prints one line and ends with exit code 0.
#include "platform/platform.h"

int ProgramMain(int, char**)
{
    PrintString("REZORA stand-in: PnP card configured.\r\n$");
    return 0;
}
