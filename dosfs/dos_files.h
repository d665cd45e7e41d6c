// DOS files on host folders: drive mapping, names without regard to case,
// DOS attributes, handles and the fault injector. Shared by the host backend
// and the test PC, so that both answer every file call alike.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "dosdefs/dos_codes.h"

namespace dosfs {

// Attributes live beside the files, one line "NAME HEX" per file, in a file
// of this name in each folder (a name DOS cannot spell).
constexpr const char* ATTRIBUTE_FILE = ".dosattr";

// What an injected fault does to a call.
struct Fault {
    uint16_t error = 0;       // DOS error code; for a critical error DOS_CRITICAL_BASE + its code
    bool critical = false;    // raised through the critical-error handler
    bool ctrlBreak = false;   // the user presses Ctrl-Break as the call is entered
};

// Fault rules, comma-separated:
//   OP:NAME=ERROR    OP one of open, create, read, write, close, rename, delete,
//                    attr; NAME the last part of the DOS name (any case) or *;
//                    ERROR a DOS error number, "critical" and the critical-error
//                    code (critical0 write-protected, critical2 drive not ready),
//                    or "break".
//   vector:NN=break  Ctrl-Break during DOS's get or set of interrupt vector
//                    NN (two hex digits) or *.
//   OP:NAME#K=ERROR  only the K-th such call fails or breaks (counted from 1).
//   diskfull=N       the disk takes N more bytes; later writes come up short.
//   silentfull=N     the same disk behind a cache that fails later: every
//                    write and close reports success with all its bytes, and
//                    the file keeps only what fit (seen as read back).
// DOS meets a Ctrl-Break as it enters the call, before the call is made, and
// gives it to the program's int 23h handler of the moment. When the handler
// returns, DOS makes the call, which breaks no more; DOS's own handler ends
// the program there with return code 0. A read, write or close goes by the
// name its handle was opened with; the console's handles are no file.
// This comment is the grammar's one description (tests/e2e/grammars.py
// checks it against the parser).
class Faults {
public:
    bool Parse(const std::string& rules, std::string* error);
    // Counts the call and tells whether a rule makes it fail, or (breaks)
    // whether a break rule brings Ctrl-Break at its entry: the two kinds
    // count apart, the one at entry, the other where the call is made.
    bool Match(const char* op, const char* dosName, bool breaks, Fault* fault);
    // How many of count bytes the disk still takes; counts them as taken.
    uint32_t Take(uint32_t count);
    // Whether a short write still reports every byte as written.
    bool Silent() const { return silent_; }

private:
    struct Rule {
        std::string op;
        std::string name;
        int nth = 0;
        int seen = 0;
        Fault fault;
    };
    static constexpr int MAX_RULES = 32;
    Rule rules_[MAX_RULES];
    int ruleCount_ = 0;
    bool diskLimited_ = false;
    uint32_t diskLeft_ = 0;
    bool silent_ = false;
};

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
// " * , : ; < = > ? [ ] | and control characters refused; bytes above 127
// taken. "\" and "/" both part the folders; two of them at the start, or
// right after the drive, make a network name, refused (3). Returns 0, or the DOS error a
// name gives before any directory is searched: 3 for a name too long, a
// refused character or a second dot in a folder part; 2 for an empty name or
// a second dot in the last part. (tests/e2e/name_cases.py plays the rules in
// DOSBox and on the stand-ins.)
uint16_t ParseDosName(const char* dosName, DosName* parsed);

// The DOS file services over host folders. Drive X: is the folder named by
// DOS_DRIVE_X (C: is the current folder when unset; another drive letter
// unset is no drive); the current drive is C: and its current directory is
// its root. Every name is read as DOS reads it (ParseDosName); existing
// entries match without regard to case, and created names are in capitals.
class Disk {
public:
    Disk();
    // Reads DOS_DRIVE_* lazily and takes the fault rules now, in place of
    // any earlier ones; false for bad rules.
    bool Configure(const char* faultRules, std::string* error);

    uint16_t Create(const char* name, uint16_t attributes, uint16_t* handle);
    uint16_t Open(const char* name, uint8_t mode, uint16_t* handle);
    uint16_t Read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
    uint16_t Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
    uint16_t Close(uint16_t handle);
    uint16_t Rename(const char* from, const char* to);
    uint16_t Delete(const char* name);
    uint16_t GetAttributes(const char* name, uint16_t* attributes);

    // The fault rule that made the last call fail, if one did.
    const Fault& LastFault() const { return lastFault_; }
    // Whether Ctrl-Break comes as a DOS call is entered, before it is made:
    // asked once per call by who serves it (not again when the call is made
    // after the int 23h handler returned), with the op of the fault rules
    // and the call's name or handle. The file calls above never ask it.
    bool BreakDuring(const char* op, const char* name);
    bool BreakDuring(const char* op, uint16_t handle);

    // Host path of a DOS name; 0, the error of ParseDosName, or 3 when the
    // drive or a folder on the way is missing.
    static uint16_t Resolve(const char* dosName, std::string* hostPath);

private:
    struct OpenFile {
        int fd = -1;
        bool writable = false;
        std::string dosName;
    };
    static constexpr int MAX_HANDLES = 20;
    bool Injected(const char* op, const char* dosName, uint16_t* error);
    OpenFile* Opened(uint16_t handle);  // nullptr: no open file
    OpenFile* Find(uint16_t handle);    // the same, for a call on it
    uint16_t NewHandle(int fd, bool writable, const char* dosName, uint16_t* handle);

    OpenFile files_[MAX_HANDLES];
    Faults faults_;
    Fault lastFault_;
};

uint16_t GetHostAttributes(const std::string& hostPath);
void SetHostAttributes(const std::string& hostPath, uint16_t attributes);

}  // namespace dosfs
