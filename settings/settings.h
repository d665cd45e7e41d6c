// RUZUZARU.INI in the VoduzEdadu directory that ULTRADIR names: its section
// [DOS Levels] keeps the 24 values of channelSettings between runs. Both tools
// load it; only the mixer tool writes it back.
#pragma once

#include <stdint.h>

#include "mixer/channels.h"

constexpr uint8_t SETTINGS_KEYS_PER_CHANNEL = 4;
constexpr uint8_t SETTINGS_KEY_COUNT = CHANNEL_COUNT * SETTINGS_KEYS_PER_CHANNEL;

// "Line_Left=" to "Output_Right_Mute=": by channel, and within a channel in
// the order of the ChannelSettings fields (levelLeft, levelRight, muteLeft,
// muteRight). Keys are tested and written in this order.
extern const char* const SETTINGS_KEYS[SETTINGS_KEY_COUNT];

// Fills channelSettings from the section, for every key found in it. A file
// without the section gets the default section appended, a missing file is
// created with it; both also put the factory defaults into force on the card
// (ResetChannelDefaults). A file that is there but does not open is reported
// as one that cannot be created, and is neither read nor made afresh. Call
// after SelectMixerDriver. Ends the program with exit code 1 when ULTRADIR is
// not set or longer than 66 characters.
void LoadMixerSettings();

// Writes channelSettings back: RUZUZARU.INI becomes RUZUZARU.BAK and is copied
// line by line into a new RUZUZARU.INI, with the section's entry lines holding
// the current values. When the update cannot be made, RUZUZARU.INI keeps what
// it held, and a message says so; nothing is written after a load that could
// not read the file through (its levels were never loaded).
void SaveMixerSettings();
