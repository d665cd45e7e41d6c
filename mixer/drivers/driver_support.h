// What the mixer drivers share: storing the set operations' values, and the
// per-board table of controls that the four get operations report from.
#pragma once

#include <stdint.h>

#include "mixer/mixer_driver.h"

// What a board offers for one channel.
struct ChannelControls {
    ControlKind levelKind;
    int8_t minimum;  // dB; only for a level control
    int8_t maximum;
    ControlKind muteKind;
};

// Store the low 8 bits of each side that is not VALUE_UNCHANGED.
void StoreLevels(MixerChannel channel, int16_t left, int16_t right);
void StoreMutes(MixerChannel channel, int16_t left, int16_t right);

// The four get operations, the same on every board but the one without mixer.
template <const ChannelControls* CONTROLS>
ControlKind ReportLevel(MixerChannel channel, int16_t* left, int16_t* right)
{
    if (left)
        *left = channelSettings[channel].levelLeft;
    if (right)
        *right = channelSettings[channel].levelRight;
    return CONTROLS[channel].levelKind;
}

template <const ChannelControls* CONTROLS>
ControlKind ReportMute(MixerChannel channel, int16_t* left, int16_t* right)
{
    if (left)
        *left = channelSettings[channel].muteLeft;
    if (right)
        *right = channelSettings[channel].muteRight;
    return CONTROLS[channel].muteKind;
}

template <const ChannelControls* CONTROLS>
ControlKind ReportLevelRange(MixerChannel channel, int16_t* minimum, int16_t* maximum)
{
    const ChannelControls& controls = CONTROLS[channel];
    if (controls.levelKind == CONTROL_NONE)
        return CONTROL_NONE;
    if (minimum)
        *minimum = controls.minimum;
    if (maximum)
        *maximum = controls.maximum;
    return controls.levelKind;
}

template <const ChannelControls* CONTROLS>
ControlKind ReportMuteKind(MixerChannel channel)
{
    return CONTROLS[channel].muteKind;
}
