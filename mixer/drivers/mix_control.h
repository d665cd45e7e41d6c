// The mix control register at base + 0: write-only, so it is kept in a shadow
// byte and always written whole. The mixer drivers keep hardwarePorts'
// mixControlShadow; the init tool's GF1 layer keeps a shadow of its own.
#pragma once

#include <stdint.h>

#include "mixer/channels.h"


constexpr uint8_t MIX_CONTROL_LINE_IN_OFF = 0x01;
constexpr uint8_t MIX_CONTROL_LINE_OUT_OFF = 0x02;  // the overall output
constexpr uint8_t MIX_CONTROL_MIC_IN_ON = 0x04;
constexpr uint8_t MIX_CONTROL_FIXED = 0x08;          // always set
constexpr uint8_t MIX_CONTROL_SEPARATE_IRQS = 0x10;  // the two ULTRASND IRQs differ
constexpr uint8_t MIX_CONTROL_LATCH_IRQ = 0x40;      // base + 0x0B reaches the IRQ latch, not the DMA latch

// How a channel's two stored mute flags set its bit of the register.
enum MuteRule : uint8_t {
    MUTE_RULE_NONE,        // the channel does not touch the register
    MUTE_RULE_LEFT_FLAG,   // left 1 mutes, left 0 enables, other values keep the bit
    MUTE_RULE_BOTH_FLAGS,  // both 1 mute, else either 0 enables, else the bit is kept
};

// The shadow after the rule has been applied for the channel's flags. Only
// Line, Mic and Output have a bit; for the others the shadow comes back as is.
uint8_t ApplyMuteRule(uint8_t shadow, MixerChannel channel, MuteRule rule, uint8_t muteLeft, uint8_t muteRight);

// Applies the rule to mixControlShadow from the channel's stored flags and
// writes the shadow in one byte write, with interrupts as they are. Does
// nothing for MUTE_RULE_NONE.
void UpdateMixControl(MixerChannel channel, MuteRule rule);
