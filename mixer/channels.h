// The six mixer channels and the one table of their settings.
#pragma once

#include <stdint.h>

#include "card/channels.h"

struct ChannelSettings {
    int8_t levelLeft;   // dB
    int8_t levelRight;  // dB
    uint8_t muteLeft;   // 0 enabled, 1 muted
    uint8_t muteRight;
};

// What the mixer is set to, for the whole run. Written by the settings file
// code and by the drivers' set operations only.
extern ChannelSettings channelSettings[CHANNEL_COUNT];

// The factory settings: all levels 0 dB; Line, Mic and CD muted, the GF1, the
// digital output and the overall output enabled.
extern const ChannelSettings CHANNEL_FACTORY_DEFAULTS[CHANNEL_COUNT];

// A mute flag as read from a settings file, to its full value: 0 stays
// enabled, anything else (only a hand-edited file carries other numbers,
// 256 as much as 1) counts as muted, so that stored flags are always 0 or 1.
uint8_t MuteFlagFromFile(int32_t value);

// A level as it is stored, from a command-line word or a settings file: a
// number below -128 or above 127 becomes -128 or 127, so that a level typed
// far out of range never wraps round to a loud one.
int8_t StoredLevel(int32_t value);
