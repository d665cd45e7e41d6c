// What the mixer tool shows: the banner, the status table and the help
// screen. The table and the help ask the board's driver which channels have
// levels and mutes, and of which kind, so that a board shows only what it has.
// All of it goes to standard output in code page 437.
#pragma once

#include "mixer/channels.h"

extern const char MIXER_VERSION[];
// Indexed by MixerChannel.
extern const char* const CHANNEL_DISPLAY_NAMES[CHANNEL_COUNT];
extern const char CHANNEL_OPTION_LETTERS[CHANNEL_COUNT + 1];
// Indexed by a stored mute flag: 0 "Enabled", 1 "Muted".
extern const char* const MUTE_STATE_NAMES[2];

void PrintBanner();
// adjusted says where the levels came from: "to settings in RUZUZARU.INI".
void PrintStatusTable(const char* adjusted);
// Ends in the middle of its last line, with no line break.
void PrintHelp();
