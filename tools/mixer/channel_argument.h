// The text after a channel option's letter: a level in dB or a mute state,
// for both sides at once or, around a ",", for the left and the right side.
#pragma once

#include <stdint.h>

#include "mixer/channels.h"

// A side value is a level in dB or one of these markers; a marker minus
// SIDE_ENABLE is the mute flag it sets. A level typed as 1000 to 1002 reads
// as the marker; no other number does.
constexpr int16_t SIDE_ENABLE = 1000;
constexpr int16_t SIDE_MUTE = 1001;
constexpr int16_t SIDE_SKIP = 1002;  // nothing valid given: the side stays as it is

// One side's text: e or m in either case, or an optional "-" and decimal
// digits, read to their full value and, unless they are a marker's number,
// given as the level StoredLevel keeps of it (so that 66536 is 127 and never
// the marker of its low 16 bits). Anything else prints a message and gives
// SIDE_SKIP.
int16_t ParseSideValue(const char* text);

// Cuts text at its first ",": the part before is the left side, everything
// after it the right side, each parsed with ParseSideValue, left first.
// Without a ",", the whole text is parsed once and gives both sides.
void ParseChannelArgument(char* text, int16_t* left, int16_t* right);

// Through the driver, one side at a time, left first: a marker becomes a
// SetMute, a level a SetLevel, SIDE_SKIP nothing.
void ApplyChannelArgument(MixerChannel channel, int16_t left, int16_t right);
