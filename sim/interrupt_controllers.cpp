#include "sim/interrupt_controllers.h"

namespace vcard {

namespace {

constexpr uint8_t ICW1 = 0x10;
constexpr uint8_t ICW1_NEEDS_ICW4 = 0x01;
constexpr uint8_t ICW1_SINGLE = 0x02;
constexpr uint8_t OCW3 = 0x08;
constexpr uint8_t OCW3_READ_REGISTER = 0x02;
constexpr uint8_t OCW3_READ_IN_SERVICE = 0x01;
constexpr uint8_t OCW2_NONSPECIFIC_EOI = 1;  // command bits 5 to 7
constexpr uint8_t OCW2_SPECIFIC_EOI = 3;

// The line of the chip that the processor should hear about: the highest
// priority (lowest number) request not masked and above everything in service.
int Resolve(const ControllerChip& chip, uint8_t requests)
{
    uint8_t candidates = static_cast<uint8_t>(requests & ~chip.mask);
    for (int line = 0; line < 8; ++line) {
        uint8_t bit = static_cast<uint8_t>(1 << line);
        if (chip.inService & bit)
            return -1;
        if (candidates & bit)
            return line;
    }
    return -1;
}

// A nonspecific EOI names no line, so the lowest-numbered one in service is ended; with none in
// service nothing changes.
void EndHighest(ControllerChip& chip)
{
    for (int line = 0; line < 8; ++line)
        if (chip.inService & (1 << line)) {
            chip.inService = static_cast<uint8_t>(chip.inService & ~(1 << line));
            return;
        }
}

}  // namespace

InterruptControllers::InterruptControllers()
{
    chips[0].mask = PIC_MASTER_POWER_UP_MASK;
    chips[0].vectorBase = 0x08;
    chips[1].mask = PIC_SLAVE_POWER_UP_MASK;
    chips[1].vectorBase = 0x70;
}

bool InterruptControllers::Decodes(uint16_t port)
{
    return port == PIC_MASTER_COMMAND || port == PIC_MASTER_DATA || port == PIC_SLAVE_COMMAND || port == PIC_SLAVE_DATA;
}

uint8_t InterruptControllers::Read(uint16_t port) const
{
    const ControllerChip& chip = chips[port >= PIC_SLAVE_COMMAND];
    if (port & 1)
        return chip.mask;
    return chip.readInService ? chip.inService : chip.requests;
}

void InterruptControllers::Write(uint16_t port, uint8_t value)
{
    ControllerChip& chip = chips[port >= PIC_SLAVE_COMMAND];
    // While initStep is not 0, data writes feed the initialization and leave the mask alone. After
    // ICW1 0x11, three go to ICW2, ICW3 and ICW4 and the fourth sets the mask; 0x13 skips ICW3.
    if (port & 1) {
        switch (chip.initStep) {
        case 2:  // ICW2: the vector base
            chip.vectorBase = static_cast<uint8_t>(value & 0xF8);
            chip.initStep = chip.single ? (chip.expectIcw4 ? 4 : 0) : 3;
            return;
        case 3:  // ICW3: the cascade wiring, as on every AT
            chip.initStep = chip.expectIcw4 ? 4 : 0;
            return;
        case 4:  // ICW4: 8086 mode, normal EOI
            chip.initStep = 0;
            return;
        default:  // OCW1: the mask
            chip.mask = value;
            return;
        }
    }
    if (value & ICW1) {
        // The edge memory in lines survives ICW1, so an input that is already high must fall and
        // rise again to make a new request.
        chip.mask = 0;
        chip.inService = 0;
        chip.requests = 0;
        chip.readInService = false;
        chip.expectIcw4 = value & ICW1_NEEDS_ICW4;
        chip.single = value & ICW1_SINGLE;
        chip.initStep = 2;
        return;
    }
    if (value & OCW3) {
        if (value & OCW3_READ_REGISTER)
            chip.readInService = value & OCW3_READ_IN_SERVICE;
        return;
    }
    switch (value >> 5) {  // OCW2
    case OCW2_NONSPECIFIC_EOI:
        EndHighest(chip);
        break;
    case OCW2_SPECIFIC_EOI:
        chip.inService = static_cast<uint8_t>(chip.inService & ~(1 << (value & 7)));
        break;
    default:  // rotation and priority commands: not modelled
        break;
    }
}

void InterruptControllers::SetLines(uint16_t levels)
{
    uint16_t rising = static_cast<uint16_t>(levels & ~lines & ~(1 << PIC_CASCADE_LINE));
    chips[0].requests = static_cast<uint8_t>(chips[0].requests | (rising & 0xFF));
    chips[1].requests = static_cast<uint8_t>(chips[1].requests | (rising >> 8));
    lines = levels;
}

uint8_t InterruptControllers::MasterRequests() const
{
    // The slave's output is the master's line 2.
    bool slaveAsks = Resolve(chips[1], chips[1].requests) >= 0;
    return static_cast<uint8_t>(chips[0].requests | (slaveAsks ? 1 << PIC_CASCADE_LINE : 0));
}

int InterruptControllers::Pending() const
{
    int line = Resolve(chips[0], MasterRequests());
    if (line < 0)
        return -1;
    if (line != PIC_CASCADE_LINE)
        return chips[0].vectorBase + line;
    return chips[1].vectorBase + Resolve(chips[1], chips[1].requests);
}

int InterruptControllers::Acknowledge()
{
    int line = Resolve(chips[0], MasterRequests());
    if (line < 0)
        return -1;
    ControllerChip* chip = &chips[0];
    if (line == PIC_CASCADE_LINE) {
        // Both chips go in service for a slave interrupt, so each needs its own EOI; until the
        // master gets one, further slave requests wait.
        chips[0].inService = static_cast<uint8_t>(chips[0].inService | 1 << PIC_CASCADE_LINE);
        chip = &chips[1];
        line = Resolve(chips[1], chips[1].requests);
    }
    chip->requests = static_cast<uint8_t>(chip->requests & ~(1 << line));
    chip->inService = static_cast<uint8_t>(chip->inService | 1 << line);
    return chip->vectorBase + line;
}

}  // namespace vcard
