// RUZUZARU.INI in the VoduzEdadu directory that ULTRADIR names: its section
// [DOS Levels] keeps the 24 values of channelSettings between runs. Both tools
// load it; only the mixer tool writes it back.
//
// Every file written goes through a temporary file (runtime/new_file.h), and
// this is the table of the manual's section 7, which manual_cases.py holds
// to it:
//
// What a run leaves, by what failed (every other file stays as it was; the
// levels of the run are those the card is set to; "not saved" marks the
// message "Error updating RUZUZARU.INI: settings not saved." of RUZUZARU,
// which a failed update says only when the run changed a level or a mute:
// else RUZUZARU.INI, as it was, holds the run's levels):
//
//   loading, both tools: RUZUZARU.INI holds the section
//     nothing failed            nothing written; levels of RUZUZARU.INI
//     RUZUZARU.INI unreadable   nothing written; levels as far as read
//                               (muted at 0 dB), "without saved settings";
//                               "Error creating RUZUZARU.INI ..." when it
//                               did not open, "Error reading RUZUZARU.INI
//                               ..." when a read failed; not saved
//   loading: RUZUZARU.INI with text but no section, or missing, or empty
//     nothing failed            RUZUZARU.INI made: its text (or, missing or
//                               empty, RUZUZARU.BAK's text, said as
//                               "RUZUZARU.INI restored from RUZUZARU.BAK.")
//                               with the section of RUZUZARU.BAK's levels,
//                               else the factory section
//     RUZUZARU.BAK unreadable   nothing written; "Error reading RUZUZARU.BAK
//                               ..."; factory levels, "factory settings";
//                               not saved
//     RUZUZARU.IN$ not whole,   RUZUZARU.IN$ removed; RUZUZARU.INI and
//     or the old RUZUZARU.INI   RUZUZARU.BAK as they were; "Error creating
//     not deleted               RUZUZARU.INI ..."; levels of RUZUZARU.BAK
//                               ("settings in RUZUZARU.BAK") when it holds
//                               them, else factory ("factory settings");
//                               not saved
//     the rename of             as the line above, but RUZUZARU.INI is gone
//     RUZUZARU.IN$ failed       (with its text); the next run makes it again
//   loading: RUZUZARU.INI read-only
//     with the section          nothing written; levels of RUZUZARU.INI
//     without, RUZUZARU.BAK     nothing written; levels of RUZUZARU.BAK,
//     with levels               "settings in RUZUZARU.BAK"
//     without, RUZUZARU.BAK     nothing written; factory levels
//     missing or without them
//     without, RUZUZARU.BAK     nothing written; "Error reading RUZUZARU.BAK
//     unreadable                ..."; factory levels, "factory settings";
//                               not saved
//     (RUZUZARU says "RUZUZARU.INI is read-only: settings not saved." when
//     the run changed a level or a mute, and nothing else about saving)
//   the update, RUZUZARU after a load that brought the file in step
//     nothing changed           nothing written, nothing said
//     nothing failed            RUZUZARU.BAK the old RUZUZARU.INI,
//                               RUZUZARU.INI the new one; nothing said
//     RUZUZARU.IN$ not whole,   RUZUZARU.IN$ removed; both files as they
//     or the old RUZUZARU.BAK   were; not saved
//     not deleted
//     RUZUZARU.INI not renamed  RUZUZARU.IN$ removed; RUZUZARU.BAK gone,
//     to RUZUZARU.BAK           RUZUZARU.INI as it was; not saved
//     RUZUZARU.IN$ not renamed  RUZUZARU.IN$ removed; RUZUZARU.BAK renamed
//     to RUZUZARU.INI           back: RUZUZARU.INI as it was, RUZUZARU.BAK
//                               gone; not saved
//     ... and the rename back   RUZUZARU.IN$ removed; RUZUZARU.INI gone,
//     failed too                RUZUZARU.BAK the old RUZUZARU.INI; "Error
//                               updating RUZUZARU.INI: settings not saved,
//                               previous version kept in RUZUZARU.BAK."
//                               (the next run restores RUZUZARU.INI from it)
//     any other load            nothing written; not saved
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

// Where the levels in force came from, as the last load found them.
enum LevelsSource : uint8_t {
    LEVELS_NONE,  // no load, or nothing read through
    LEVELS_FILE,  // RUZUZARU.INI's section
    LEVELS_BACKUP,
    LEVELS_FACTORY,
};
extern LevelsSource levelsSource;

// Reads the section of RUZUZARU.INI into channelSettings and writes nothing,
// neither a file nor the mixer: false when the file or its section is not
// there or a read failed. For a look at the levels the mixer is set to.
bool ReadMixerSettings();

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
