// What the PC's BIOS does behind a hardware interrupt's vector that no
// program hooked, for the two stand-ins of the PC (the host backend and the
// test PC): each brings the interrupt there its own way and hands this the
// line, and this talks to the interrupt controllers through their ports.
#pragma once

#include <stdint.h>

#include <functional>

namespace bios {

constexpr uint16_t MASTER_COMMAND_PORT = 0x20;
constexpr uint16_t SLAVE_COMMAND_PORT = 0xA0;
constexpr uint8_t NONSPECIFIC_EOI = 0x20;
constexpr int LINES_PER_CONTROLLER = 8;
// The AT wires the bus's IRQ 2 to the slave's line 1 (IRQ 9) and the slave
// to the master's line 2, the line of IRQ 2 on the first PCs.
constexpr int BUS_IRQ2_LINE = 9;
constexpr int CASCADE_LINE = 2;

using PortWrite = std::function<void(uint16_t port, uint8_t value)>;

// The AT BIOS's handler of line irq (0 to 15): the end of the interrupt at
// each controller the line passes through, except for IRQ 9, whose handler
// ends the slave's part and runs int 0Ah, the vector of the master's line 2,
// for a card set to IRQ 2. Returns the master's line whose vector must run
// next (CASCADE_LINE after IRQ 9), or -1.
int UnhookedIrq(int irq, const PortWrite& out);

}  // namespace bios
