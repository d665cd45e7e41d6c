// What the mixer drivers share: storing the set operations' values, and the
// four get operations, which report from the selected board's controls
// (ChannelControls in card/boards.h).
#pragma once

#include <stdint.h>

#include "mixer/drivers/mix_control.h"
#include "mixer/mixer_driver.h"

// The selected board's controls of a channel.
inline const ChannelControls& ControlsOf(MixerChannel channel) { return selectedMixer.controls[channel]; }

// Store each side that is not VALUE_UNCHANGED, as StoredLevel keeps a level.
void StoreLevels(MixerChannel channel, int16_t left, int16_t right);
// The same for the mute flags; then, for a channel with a mute rule, its bit
// of the mix control register set by the rule and the register written. The
// register comes before the channel's own registers.
void StoreMutesAndSwitch(MixerChannel channel, int16_t left, int16_t right);

// The four get operations of every board with a mixer.
ControlKind ReportLevel(MixerChannel channel, int16_t* left, int16_t* right);
ControlKind ReportMute(MixerChannel channel, int16_t* left, int16_t* right);
ControlKind ReportLevelRange(MixerChannel channel, int16_t* minimum, int16_t* maximum);
ControlKind ReportMuteKind(MixerChannel channel);
