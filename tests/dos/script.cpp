/*
 * Reads at most 8192 bytes of script into one static buffer and cuts it into lines in place,
 * handing each to play.
 */
#include "tests/dos/script.h"

#include "platform/platform.h"

namespace {

constexpr uint16_t SCRIPT_SIZE = 8192;

// The extra byte holds the closing zero after a full read.
char script[SCRIPT_SIZE + 1];

}  // namespace

int PlayScript(int argc, char** argv, void (*play)(char* line))
{
    uint16_t handle, size = 0;
    if (argc < 2 || FileOpen(argv[1], OPEN_READ, &handle) != DOS_OK)
        return 1;
    FileRead(handle, script, SCRIPT_SIZE, &size);
    FileClose(handle);
    script[size] = 0;
    for (char* line = script; *line;) {
        char* end = line;
        while (*end && *end != '\n')
            end++;
        // Found before the newline is overwritten; a last line without one leaves next on the
        // closing zero, which ends the loop.
        char* next = *end ? end + 1 : end;
        *end = 0;
        play(line);
        line = next;
    }
    return 0;
}
