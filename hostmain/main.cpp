// The host programs start here: the platform, then the virtual card, then the
// program with its command-line words.
#include "hostmain/attach.h"
#include "platform/host/host_startup.h"
#include "platform/platform.h"

int main(int argc, char** argv)
{
    HostStartup();
    AttachVirtualCard();
    ProgramExit(static_cast<uint8_t>(ProgramMain(argc, argv)));
}
