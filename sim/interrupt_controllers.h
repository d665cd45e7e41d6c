// The PC/AT's two 8259A interrupt controllers, as the BIOS leaves them: the
// master at 0x20/0x21 with vectors 08h to 0Fh, the slave at 0xA0/0xA1 with
// vectors 70h to 77h on the master's line 2; edge-triggered, fully nested,
// ended by EOI commands.
//
// A plain object: the devices drive its sixteen input lines (SetLines), the
// processor asks it for the interrupt to take (Acknowledge), programs reach it
// through its four ports. The PC around the virtual card (sim/pc_ports.h)
// carries one; a test PC can put the same object on its port hooks.
#pragma once

#include <stdint.h>

#include <array>

#include "sim/registers.h"

namespace vcard {

// One 8259A.
struct ControllerChip {
    uint8_t mask = 0;
    uint8_t requests = 0;   // IRR: edges seen, not yet acknowledged
    uint8_t inService = 0;  // ISR: acknowledged, not yet ended
    uint8_t vectorBase = 0;
    bool readInService = false;  // OCW3: the command port reads ISR, not IRR
    uint8_t initStep = 0;        // 0 ready; 2, 3, 4: the ICW the data port expects next
    bool expectIcw4 = false;
    bool single = false;  // ICW1: no slave

    bool operator==(const ControllerChip&) const = default;
};

class InterruptControllers {
public:
    InterruptControllers();

    static bool Decodes(uint16_t port);
    uint8_t Read(uint16_t port) const;
    void Write(uint16_t port, uint8_t value);

    // Lines 0 to 15 as the devices drive them now (bit n: line n; line 2 is
    // the cascade and is ignored). A rising edge requests service.
    void SetLines(uint16_t levels);
    // The same, without taking the changes as edges (a state loaded from a file).
    void RestoreLines(uint16_t levels) { lines = levels; }
    uint16_t Lines() const { return lines; }

    // The vector the processor would get now, or -1.
    int Pending() const;
    // The processor's acknowledge: the interrupt goes in service; its vector, or -1.
    int Acknowledge();

    // 0 the master, 1 the slave.
    ControllerChip& Chip(int index) { return chips[index]; }
    const ControllerChip& Chip(int index) const { return chips[index]; }

    bool operator==(const InterruptControllers&) const = default;

private:
    uint8_t MasterRequests() const;

    std::array<ControllerChip, 2> chips;
    uint16_t lines = 0;
};

}  // namespace vcard
