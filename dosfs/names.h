// DOS's name rules, and where a DOS name lies among the host folders.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

namespace dosfs {

// A name as DOS reads it: its drive letter in capitals and its parts below
// that drive's root, "." and ".." gone, each part as a directory entry
// spells it (8 + 3, capitals).
struct DosName {
    char drive = 'C';
    std::vector<std::string> parts;
};

// A name as DOS reads it, for every call. At most 79 characters after the
// drive, counted as given (before the parts are cut and ".." is taken back,
// dots and spaces included). Each part: spaces dropped, the name cut to 8
// characters and the extension to 3, a trailing dot meaning no extension;
// " * + , : ; < = > ? [ ] | and control characters refused; bytes above 127
// taken. "\" and "/" both part the folders; two of them at the start, or
// right after the drive, make a network name, refused (3). Returns 0, or the
// DOS error a name gives before any directory is searched: 3 for a name too
// long, a refused character, a network name, ".." at the root, or a second
// dot or an extension without a name in a folder part; 2 for an empty name,
// or a second dot or an extension without a name in the last part. Where
// DOS kernels part, the stricter answer (the FreeDOS kernel refuses the plus
// sign, ".X" and ".." at the root).
// (tests/e2e/name_cases.py plays the rules in DOSBox, on FreeDOS and on the
// stand-ins.)
uint16_t ParseDosName(const char* dosName, DosName* parsed);

// The host path of a DOS name. Drive X: is the folder named by DOS_DRIVE_X
// (C: is the current folder when unset; another drive letter unset is no
// drive), and C: is the current drive at its root. Existing entries match
// without regard to case; a last part not there is spelt as DOS keeps it.
// Returns 0, the error of ParseDosName, or 3 when the drive or a folder on
// the way is missing.
uint16_t ResolveDosName(const char* dosName, std::string* hostPath);

}  // namespace dosfs
