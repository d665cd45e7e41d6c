#include "standin/bios.h"

namespace bios {

int UnhookedIrq(int irq, const PortWrite& out)
{
    if (irq >= LINES_PER_CONTROLLER)
        out(SLAVE_COMMAND_PORT, NONSPECIFIC_EOI);
    if (irq == BUS_IRQ2_LINE)  // int 0Ah's own handler ends the master's part
        return CASCADE_LINE;
    out(MASTER_COMMAND_PORT, NONSPECIFIC_EOI);
    return -1;
}

}  // namespace bios
