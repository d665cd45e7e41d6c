// The fault injector: rules that make chosen file calls fail, bring a
// Ctrl-Break as a call is entered, or fill the disk.
#pragma once

#include <stdint.h>

#include <string>

#include "dosdefs/dos_codes.h"

namespace dosfs {

// What an injected fault does to a call.
struct Fault {
    uint16_t error = 0;      // DOS error code; for a critical error DOS_CRITICAL_BASE + its code;
                             // 0 for a read that succeeds with no byte
    bool critical = false;   // raised through the critical-error handler
    bool ctrlBreak = false;  // the user presses Ctrl-Break as the call is entered
};

// Fault rules, comma-separated:
//   OP:NAME=ERROR    OP one of open, create, read, write, close, rename, delete,
//                    attr, seek; NAME the last part of the DOS name (any case) or *;
//                    ERROR a DOS error number, "critical" and the critical-error
//                    code (critical0 write-protected, critical2 drive not ready,
//                    critical12 general failure: what the FreeDOS kernel meets
//                    on a drive without a diskette under QEMU's BIOS), or "break";
//                    a seek asks no disk and takes no critical error.
//   read:NAME=zero   the read succeeds with no byte, the pointer where it was,
//                    short of the file's end: what the FreeDOS kernel gives
//                    for a read whose critical error the handler failed.
//   vector:NN=break  Ctrl-Break during DOS's get or set of interrupt vector
//                    NN (two hex digits) or *.
//   status:CON=break Ctrl-Break during DOS's check of the keyboard's status
//                    (int 21h AH=0Bh); CON or *.
//   OP:NAME#K=ERROR  only the K-th such call fails or breaks (counted from 1).
//   diskfull=N       the disk takes N more bytes; later writes come up short.
//                    A file's bytes are room taken (a write over bytes it
//                    has takes none), and a delete, a cut or a create that
//                    empties a file gives its room back, as a real disk does.
//   silentfull=N     the same disk behind a cache that fails later: every
//                    write and close reports success with all its bytes, and
//                    the file keeps only what fit (seen as read back).
// Numbers are decimal: an error 1 to 255, a critical-error code 0 to 15, K
// from 1. Anything else is refused, with the rule named.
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
    // A file's bytes given back (deleted, cut or emptied).
    void Give(uint32_t count);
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

}  // namespace dosfs
