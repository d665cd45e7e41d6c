// A file that a later run or the shell trusts (RUZUZARU.INI, the installer's
// tools and QUILLON.BAT) is never written in place, where a failure, and a
// second one in cleaning up after it, would leave a part of it under the name
// the next run trusts. It is written under a temporary name in the same
// directory, closed and read back whole; only then is it put in place. DOS's
// rename refuses an existing target, so the old file goes first: deleted, or
// renamed to the backup's name, deleting the old backup before that.
//
// What a failure leaves (every other file as it was):
//
//   the temporary file not made whole     temporary removed; name and
//   (create, write, close, read back)     backup as they were  OLD_IN_PLACE
//   the old file (or the old backup)      temporary removed; name and
//   not deleted                           backup as they were  OLD_IN_PLACE
//   name not renamed to the backup        temporary removed; backup gone,
//                                         name as it was       OLD_IN_PLACE
//   the temporary not renamed to name,    temporary removed; backup gone,
//   the backup renamed back               name as it was       OLD_IN_PLACE
//   ... the rename back failed too        temporary removed; name gone, the
//                                         backup holds it      NONE_IN_PLACE
//   the temporary not renamed to name,    temporary removed; name gone
//   without a backup                                           NONE_IN_PLACE
//
// A temporary file whose removal fails stays, and is never read: the next
// run that makes the file creates it afresh (emptying it) and renames it.
#pragma once

#include <stdint.h>

#include "platform/platform.h"

// A DOS name of at most 79 characters and its terminating zero.
constexpr uint16_t NEW_FILE_NAME_SIZE = 80;

// The temporary name of name: the same, with its last character "$"
// (RUZUZARU.INI is made as RUZUZARU.IN$, QUILLON.BAT as QUILLON.BA$). Each
// file of a directory gets its own, and none is a name the package trusts.
void TemporaryName(char* temporary, const char* name);

// What makes the file: its text (or bytes) into a new file temporary, which
// it creates (emptying a stale one) and closes (check false); or, with check,
// compared with what temporary holds through a fresh open, which must end
// where the text does. Returns the first DOS error of either.
struct NewFile {
    DosError (*write)(NewFile* file, const char* temporary, bool check);
};

enum NewFileStage : uint8_t {
    NEW_FILE_WRITE,   // the first pass of write
    NEW_FILE_CHECK,   // its read back
    NEW_FILE_DELETE,  // the old file, or the old backup, deleted
    NEW_FILE_RENAME,  // the old file to the backup, or the new one to its name
};

enum NewFileState : uint8_t {
    NEW_IN_PLACE,   // name holds the new file
    OLD_IN_PLACE,   // name holds what it held (or is missing, as it was)
    NONE_IN_PLACE,  // name is gone; with a backup, the backup holds it
};

struct Placing {
    DosError error;  // the first failure, DOS_OK when the new file is in place
    NewFileStage stage;
    NewFileState state;
};

// The two passes of file into temporary; after a failure temporary is removed.
Placing MakeTemporary(const char* temporary, NewFile* file);

// A temporary file made whole put in place as name, the old name going to
// backup first when backup is not nullptr (see the table above).
Placing PutInPlace(const char* temporary, const char* name, const char* backup);

// Both, for one file.
Placing ReplaceFile(const char* name, const char* backup, NewFile* file);
