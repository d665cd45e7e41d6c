// ENDRUN: the last line of a run under QEMU. It flushes DOS's buffers, so
// that the disk images hold every file the run wrote, writes its arguments
// (the exit code the batch file found) and the text screen (80 x 25 cells of
// character and attribute at B800:0000) to QEMU's debug console on port E9h,
// and leaves QEMU through its exit port F4h.
#include "platform/platform.h"

namespace {

constexpr uint16_t DEBUG_CONSOLE = 0xE9;
constexpr uint16_t EXIT_PORT = 0xF4;
constexpr uint16_t TEXT_SEGMENT = 0xB800;
constexpr uint16_t SCREEN_BYTES = 80 * 25 * 2;

uint8_t VideoByte(uint16_t offset)
{
    uint8_t value;
    asm volatile("pushl %%es\n\tmov %w1, %%es\n\tmovb %%es:(%k2), %0\n\tpopl %%es"
                 : "=q"(value)
                 : "r"(TEXT_SEGMENT), "r"(static_cast<uint32_t>(offset)));
    return value;
}

void FlushBuffers() { asm volatile("movb $0x0D, %%ah\n\tint $0x21" : : : "eax", "memory"); }

}  // namespace

int ProgramMain(int argc, char** argv)
{
    FlushBuffers();
    for (int i = 1; i < argc; i++) {
        for (const char* c = argv[i]; *c; c++)
            PortOut(DEBUG_CONSOLE, static_cast<uint8_t>(*c));
        PortOut(DEBUG_CONSOLE, ' ');
    }
    PortOut(DEBUG_CONSOLE, '\n');
    for (uint16_t offset = 0; offset < SCREEN_BYTES; offset++)
        PortOut(DEBUG_CONSOLE, VideoByte(offset));
    PortOut(EXIT_PORT, 0);
    for (;;)
        asm volatile("hlt");
}
