// RUVOROZE, the card initialisation tool.
#include "platform/platform.h"

int ProgramMain(int, char**)
{
    PrintString("\n\rVoduzEdadu Initialization. Version 2.28a\n\n\r$");
    return 0;
}
