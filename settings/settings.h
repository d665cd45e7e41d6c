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

// What a load made of the settings file, and where the levels in force came
// from. 0 is the load that brought channelSettings and the file into step;
// only that one is written back. From SETTINGS_NO_ULTRADIR on the tool ends
// with exit code 1, having touched neither the file nor the mixer.
enum SettingsLoad : uint8_t {
    SETTINGS_LOADED = 0,             // read, or made whole (with the section) from the backup or the factory levels
    SETTINGS_READ_ONLY,              // read from a read-only RUZUZARU.INI, which stays as it is
    SETTINGS_READ_ONLY_FROM_BACKUP,  // read from RUZUZARU.BAK: a read-only RUZUZARU.INI holds no section
    SETTINGS_FROM_BACKUP,            // read from RUZUZARU.BAK: RUZUZARU.INI could not be made from it
    SETTINGS_FACTORY,  // the factory levels: RUZUZARU.INI could not be made to hold them, or RUZUZARU.BAK did not read
    SETTINGS_UNREAD,   // no settings file read through
    SETTINGS_NO_ULTRADIR,
    SETTINGS_ULTRADIR_TOO_LONG,  // longer than 66 characters
};

constexpr bool SettingsEndRun(SettingsLoad loaded) { return loaded >= SETTINGS_NO_ULTRADIR; }

// Fills channelSettings from the section, for every key found in it. A file
// with text but without the section gets the section appended, with the
// levels of RUZUZARU.BAK when that holds them, else the default section; a
// missing or empty file is made from RUZUZARU.BAK when there is one (a line
// says so), else with the default section. The factory levels go into force
// on the card when the default section does (ResetChannelDefaults). A
// RUZUZARU.BAK that is there and does not read is never taken for one
// without levels: nothing is written, and the factory levels go into force.
// A read-only file is read and left alone (its levels those of RUZUZARU.BAK
// when it holds no section); another that is there but does not open is
// neither read nor made afresh. Whatever is written goes through a
// temporary file (runtime/new_file.h): RUZUZARU.INI is the old one or the
// new one whole, never a part. Call after SelectMixerDriver, with
// Ctrl-Break held (a break would cut a file short). Prints what went wrong;
// the table of what each failure leaves is in the manual, section 7.
SettingsLoad LoadMixerSettings();

// Writes channelSettings back after a load that gave SETTINGS_LOADED, when
// the file it would write is not the one there byte for byte: RUZUZARU.INI
// copied line by line, the section's entry lines holding the current values,
// into a temporary file that is put in place once it reads back whole, the
// old RUZUZARU.INI becoming RUZUZARU.BAK. When that fails, RUZUZARU.INI
// keeps what it held, or is gone with its previous version in RUZUZARU.BAK,
// and a message says so. After any other load a message says why nothing
// is saved; after a read-only file's, only when the levels differ from
// asLoaded (channelSettings as the load left them), so that a change is not
// taken for kept.
void SaveMixerSettings(SettingsLoad loaded, const ChannelSettings* asLoaded);
