// The mix control register (MixControl in card/card_registers.h) is
// write-only, so it is kept in a shadow byte and always written whole. This is
// its one shadow, for every module that writes the register: the mixer
// drivers and the init tool's GF1 layer, which runs before the mixer is
// selected (the selection gives the shadow the mixer's start value).
#pragma once

#include <stdint.h>

#include "card/card_registers.h"
#include "platform/platform.h"

// Line input, line output and microphone off: the shadow at the start of a
// run, and again at each GF1 open.
constexpr uint8_t MIX_CONTROL_ALL_OFF = MixControl::LINE_IN_OFF | MixControl::LINE_OUT_OFF | MixControl::LATCHES_ON;

// The last value meant for the register.
extern uint8_t mixControlShadow;

// The shadow set to value, then written to the register in one byte write,
// with interrupts as they are.
inline void WriteMixControl(uint16_t basePort, uint8_t value)
{
    mixControlShadow = value;
    PortOut(basePort + CardPorts::MIX_CONTROL, value);
}
