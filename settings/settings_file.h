// What loading and saving the settings file share.
#pragma once

#include <stdint.h>

#include "runtime/text_file.h"
#include "settings/settings.h"

// ULTRADIR, a backslash and an 8.3 name, with the terminating zero.
constexpr uint16_t SETTINGS_NAME_SIZE = 80;
constexpr uint16_t ULTRADIR_MAX_LENGTH = 66;

extern const char SETTINGS_FILE_NAME[];  // "\RUZUZARU.INI"
extern const char BACKUP_FILE_NAME[];    // "\RUZUZARU.BAK"
extern const char SECTION_HEADER[];      // "[DOS Levels]"

enum SettingsName : uint8_t {
    SETTINGS_NAME_OK,
    SETTINGS_NAME_NO_ULTRADIR,
    SETTINGS_NAME_TOO_LONG,  // ULTRADIR longer than ULTRADIR_MAX_LENGTH: name left empty
};

// ULTRADIR (matched in upper case only) followed by fileName, into a buffer
// of SETTINGS_NAME_SIZE bytes; a separator that ULTRADIR ends with is
// neither doubled nor counted against ULTRADIR_MAX_LENGTH.
SettingsName BuildSettingsName(char* name, const char* fileName);

// The first line holding "[DOS Levels]" starts the section; the next line
// holding both a "[" and a "]", in any order, ends it.
bool StartsSection(const char* line);
bool EndsSection(const char* line);

// The key that ends at the "=" at equals in line (a key ends at its only
// "=", and no key ends another), or SETTINGS_KEY_COUNT.
uint8_t KeyEndingAt(const char* line, const char* equals);

// The first key, in SETTINGS_KEYS order, that occurs anywhere in line;
// SETTINGS_KEY_COUNT when there is none.
uint8_t FindKey(const char* line);

// The channelSettings field that a key stands for.
uint8_t& SettingsField(uint8_t key);

// The key and its field's value as a signed decimal number, and a line end.
void WriteEntry(LfTextFile* file, uint8_t key);

// One piece of a line, as read from the file; also the buffer of a copy.
extern char settingsLine[TEXT_LINE_SIZE];
