/*
 * Holds the settings table that the mixer drivers work from, its factory values, and the
 * conversions that bring outside numbers into the stored ranges.
 */
#include "mixer/channels.h"

ChannelSettings channelSettings[CHANNEL_COUNT];

const ChannelSettings CHANNEL_FACTORY_DEFAULTS[CHANNEL_COUNT] = {
    {0, 0, 1, 1},  // CHANNEL_LINE
    {0, 0, 1, 1},  // CHANNEL_MIC
    {0, 0, 1, 1},  // CHANNEL_CD
    {0, 0, 0, 0},  // CHANNEL_GF1
    {0, 0, 0, 0},  // CHANNEL_CODEC
    {0, 0, 0, 0},  // CHANNEL_OUTPUT
};

uint8_t MuteFlagFromFile(int32_t value) { return value == 0 ? 0 : 1; }

// Clamping comes before the cast: 200 is stored as 127, whereas the cast alone would give -56.
int8_t StoredLevel(int32_t value) { return static_cast<int8_t>(value < -128 ? -128 : value > 127 ? 127 : value); }
