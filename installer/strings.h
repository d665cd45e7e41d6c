// The installer's string and file functions. They keep no state and never
// change their arguments.
#pragma once

#include <stdint.h>

#include "dosdefs/dos_codes.h"
#include "runtime/string255.h"

String255 UpperCase(const String255& s);
String255 LowerCase(const String255& s);
// The last n bytes of s (all of s when n is larger than its length).
String255 RightStr(const String255& s, uint8_t n);
// True when DOS finds the name and it is neither a directory nor a volume
// label; hidden, system and read-only files count. error, where given,
// gets the call's DOS error (DOS_OK when it answered).
bool FileExists(const String255& name, DosError* error = nullptr);
