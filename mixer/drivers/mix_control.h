// The mixer drivers' side of the mix control register (MixControl in
// card/card_registers.h, its one shadow in card/mix_control_shadow.h): which
// channel switches which bit, and by which rule its mute flags do.
#pragma once

#include <stdint.h>

#include "mixer/channels.h"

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
