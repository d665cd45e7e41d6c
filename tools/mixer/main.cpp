// RUZUZARU, the command-line mixer.
#include "platform/platform.h"
#include "runtime/format.h"

int ProgramMain(int, char**)
{
    Print("\nVoduzEdadu mixer.\n");
    return 0;
}
