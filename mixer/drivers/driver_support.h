// What the mixer drivers share: the per-board table of controls, storing the
// set operations' values, and the four get operations, which report from the
// table of the board selected.
#pragma once

#include <stdint.h>

#include "mixer/drivers/mix_control.h"
#include "mixer/mixer_driver.h"

// What a board offers for one channel, and by which rule its mute flags set
// the channel's bit of the mix control register. The kinds are ControlKind
// values, kept in a byte.
struct ChannelControls {
    uint8_t levelKind;
    int8_t minimum;  // dB; only for a level control
    int8_t maximum;
    uint8_t muteKind;
    MuteRule muteRule;
};

// A table of controls has a row for every channel: a row left out would be
// zero, no ControlKind at all. Each board's table is held to it at compile
// time.
constexpr bool HasEveryChannel(const ChannelControls (&controls)[CHANNEL_COUNT])
{
    for (const ChannelControls& row : controls)
        if (!row.levelKind || !row.muteKind)
            return false;
    return true;
}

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
