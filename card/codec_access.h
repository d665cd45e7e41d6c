// The one path to the CODEC at the 16-bit port (CodecPorts, CodecIndex and
// CodecRegister in card/card_registers.h), for every module that drives it:
// its index, data and status ports are reached only through these.
//
// A register is selected at the index port and then reached at the data port.
// An interrupt between the two could select another register, and the value
// would land there: a selection and the accesses that belong to it run with
// interrupts disabled. The functions that select therefore take the caller's
// InterruptGuard: the caller holds interrupts off for its whole sequence (one
// register or several), and the guard gives the earlier state back at the
// sequence's end. Each function is the port accesses it names, inline.
#pragma once

#include <stdint.h>

#include "card/card_registers.h"
#include "platform/platform.h"

// The index port read: the register number last written, with CodecIndex::BUSY
// set while the CODEC cannot be reached. A single read: interrupts as they are.
inline uint8_t CodecIndexRead(uint16_t codecPort) { return PortIn(codecPort); }

inline bool CodecBusy(uint16_t codecPort) { return CodecIndexRead(codecPort) & CodecIndex::BUSY; }

// The status port read and cleared: a read, then a write of 0. Single
// accesses, no register selected: interrupts as they are.
inline void CodecClearStatus(uint16_t codecPort)
{
    PortIn(codecPort + CodecPorts::STATUS);
    PortOut(codecPort + CodecPorts::STATUS, 0);
}

// A register number written to the index port, with no data access (the
// probe's presence test reads it back from the index port).
inline void CodecSelect(const InterruptGuard&, uint16_t codecPort, uint8_t reg) { PortOut(codecPort, reg); }

// One register written: selected, then its value at the data port.
inline void CodecWrite(const InterruptGuard& interruptsOff, uint16_t codecPort, uint8_t reg, uint8_t value)
{
    CodecSelect(interruptsOff, codecPort, reg);
    PortOut(codecPort + CodecPorts::DATA, value);
}

// The register selected last, read at the data port.
inline uint8_t CodecReadSelected(const InterruptGuard&, uint16_t codecPort)
{
    return PortIn(codecPort + CodecPorts::DATA);
}

// One register written in mode-change state (the interface register is
// written only so): selected with CodecIndex::MODE_CHANGE, its value, then
// selected again without it, which ends the mode change.
inline void CodecWriteInModeChange(const InterruptGuard& interruptsOff, uint16_t codecPort, uint8_t reg, uint8_t value)
{
    CodecWrite(interruptsOff, codecPort, CodecIndex::MODE_CHANGE | reg, value);
    CodecSelect(interruptsOff, codecPort, reg);
}
