/*
 * Presents the interrupt controllers, port 0x61 and the vector table as one device on the bus.
 * Port accesses split two ways: 0x61 is handled here, and the rest go to the controllers' own Read
 * and Write. Rows passes the same state by name to a StateRows, and Report prints it as text.
 */
#include "sim/pc_ports.h"

#include "sim/bus.h"
#include "sim/registers.h"
#include "standin/text.h"

namespace vcard {

namespace {

constexpr uint8_t SYSTEM_CONTROL_WRITABLE = 0x0F;  // bits 4 to 7 report, they do not store

// The hardware IRQ vectors: 08h to 0Fh for lines 0 to 7, 70h to 77h for 8 to 15.
uint8_t IrqVector(size_t line) { return static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8); }

// Each number gets a leading space, so the result can follow a colon directly. Bits 0x9C with
// first 8 give " 10 11 12 15".
std::string Lines(uint8_t bits, int first)
{
    std::string text;
    for (int line = 0; line < 8; ++line)
        if (bits & (1 << line))
            text += Format(" %d", first + line);
    return text.empty() ? " none" : text;
}

// For example, 0xF0000710 becomes f000:0710.
std::string FarText(uint32_t vector) { return Format("%04x:%04x", vector >> 16, vector & 0xFFFF); }

}  // namespace

PcPorts::PcPorts()
{
    for (int number = 0; number < 256; ++number)
        state.vectors[number] = PowerUpVector(static_cast<uint8_t>(number));
}

void PcPorts::MapPorts(Bus& bus)
{
    bus.Map(PIC_MASTER_COMMAND, 2, this);
    bus.Map(PIC_SLAVE_COMMAND, 2, this);
    bus.Map(SYSTEM_CONTROL_PORT, 1, this);
}

uint8_t PcPorts::Read(uint16_t port)
{
    if (port == SYSTEM_CONTROL_PORT)
        return state.systemControl;
    return state.controllers.Read(port);
}

void PcPorts::Write(uint16_t port, uint8_t value)
{
    // The upper four bits keep their stored value: writing 0xFF over the initial 0x30 leaves 0x3F.
    if (port == SYSTEM_CONTROL_PORT)
        state.systemControl =
            static_cast<uint8_t>((state.systemControl & ~SYSTEM_CONTROL_WRITABLE) | (value & SYSTEM_CONTROL_WRITABLE));
    else
        state.controllers.Write(port, value);
}

void PcPorts::Rows(StateRows& rows)
{
    // The columns must stay in the order of the five calls in the loop below, which pick their
    // names by position.
    static const char* const CHIP_ROWS[2][5] = {
        {"pic-master-mask", "pic-master-requests", "pic-master-in-service", "pic-master-vectors",
         "pic-master-reads-in-service"},
        {"pic-slave-mask", "pic-slave-requests", "pic-slave-in-service", "pic-slave-vectors",
         "pic-slave-reads-in-service"},
    };
    for (int i = 0; i < 2; ++i) {
        ControllerChip& chip = state.controllers.Chip(i);
        rows.Hex(CHIP_ROWS[i][0], true, chip.mask);
        rows.Hex(CHIP_ROWS[i][1], true, chip.requests);
        rows.Hex(CHIP_ROWS[i][2], true, chip.inService);
        rows.Hex(CHIP_ROWS[i][3], true, chip.vectorBase);
        rows.Count(CHIP_ROWS[i][4], true, chip.readInService, 1);
    }
    rows.Hex("system-control", true, state.systemControl);
    // Lines 0 to 15: segment and offset.
    if (rows.Wants("irq-vectors")) {
        // The sixteen vectors lie in two separate runs of the table, so they are gathered into one
        // list in line order and copied back afterwards; without the copy back, a change made to
        // the list would never reach the state.
        std::vector<uint32_t> vectors;
        for (size_t line = 0; line < 16; ++line)
            vectors.push_back(state.vectors[IrqVector(line)]);
        rows.File("irq-vectors", true, 8, 8, vectors);
        for (size_t line = 0; line < 16; ++line)
            state.vectors[IrqVector(line)] = vectors[line];
    }
}

std::string PcPorts::Report() const
{
    static const char* const NAMES[] = {"master (20, 21)", "slave (a0, a1)"};
    std::string text = "interrupt controllers:\n";
    for (int i = 0; i < 2; ++i) {
        const ControllerChip& chip = state.controllers.Chip(i);
        text += Format("  %s: mask %02x (masked:%s), requests %02x, in service %02x, vectors from %02x\n", NAMES[i],
                       chip.mask, Lines(chip.mask, 8 * i).c_str(), chip.requests, chip.inService, chip.vectorBase);
    }
    text += "  IRQ vectors:";
    for (int line = 0; line < 16; ++line) {
        // The number comes from the fixed BIOS layout, not from the chips' vectorBase, so the
        // listing stays on 08h to 0Fh and 70h to 77h even after a program moves the bases with
        // ICW2.
        uint8_t number = IrqVector(static_cast<size_t>(line));
        uint32_t vector = state.vectors[number];
        text += Format("%s%d %s%s", line % 4 ? "   " : "\n    ", line, FarText(vector).c_str(),
                       vector == PowerUpVector(number) ? "" : "*");
    }
    text += "\n  (* not the BIOS's)\n";
    text += Format("system control (61): %02x\n", state.systemControl);
    return text;
}

}  // namespace vcard
