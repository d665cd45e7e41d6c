// The card's six mixer channels, the index of every per-channel table: of the
// boards' controls (card/boards.h) as much as of the settings
// (mixer/channels.h).
#pragma once

#include <stdint.h>

typedef uint8_t MixerChannel;

constexpr MixerChannel CHANNEL_LINE = 0;
constexpr MixerChannel CHANNEL_MIC = 1;
constexpr MixerChannel CHANNEL_CD = 2;
constexpr MixerChannel CHANNEL_GF1 = 3;
constexpr MixerChannel CHANNEL_CODEC = 4;
constexpr MixerChannel CHANNEL_OUTPUT = 5;
constexpr uint8_t CHANNEL_COUNT = 6;
