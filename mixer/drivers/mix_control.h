// The mixer drivers' side of the mix control register (MixControl in
// card/card_registers.h, its one shadow in card/mix_control_shadow.h): which
// channel switches which bit, and by which rule its mute flags do.
#pragma once

#include <stdint.h>

#include "card/boards.h"
#include "mixer/channels.h"

// The shadow after the rule has been applied for the channel's flags. Only
// Line, Mic and Output have a bit; for the others the shadow comes back as is.
uint8_t ApplyMuteRule(uint8_t shadow, MixerChannel channel, MuteRule rule, uint8_t muteLeft, uint8_t muteRight);

// Applies the rule to mixControlShadow from the channel's stored flags and
// writes the shadow in one byte write, with interrupts as they are. Does
// nothing for MUTE_RULE_NONE.
void UpdateMixControl(MixerChannel channel, MuteRule rule);
