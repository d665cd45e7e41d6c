// DOS files on host folders: the file calls by name and by handle, over
// DOS's name rules (names.h), the attributes kept beside the files
// (attributes.h) and the fault injector (faults.h). Shared by the host
// backend and the test PC, so that both answer every file call alike.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "dosfs/attributes.h"
#include "dosfs/faults.h"
#include "dosfs/names.h"
#include "dosdefs/dos_codes.h"

namespace dosfs {

// The DOS file services over host folders. Every name is read as DOS reads
// it and found as ResolveDosName finds it; created names are in capitals.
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
    // The pointer moved offset bytes from origin (0 the start, 1 the pointer,
    // 2 the end), where DOS puts it: a 32-bit position, wrapping.
    uint16_t Seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t* position);
    uint16_t Close(uint16_t handle);
    uint16_t Rename(const char* from, const char* to);
    uint16_t Delete(const char* name);
    uint16_t GetAttributes(const char* name, uint16_t* attributes);

    // A handle still open, with the name it was opened by.
    struct OpenHandle {
        uint16_t handle;
        std::string dosName;
    };
    // Closes every file still open, as DOS does when a program ends, and
    // tells which they were. No fault rule meets these closes.
    std::vector<OpenHandle> CloseAll();

    // The fault rule that made the last call fail, if one did.
    const Fault& LastFault() const { return lastFault_; }
    // Whether Ctrl-Break comes as a DOS call is entered, before it is made:
    // asked once per call by who serves it (not again when the call is made
    // after the int 23h handler returned), with the op of the fault rules
    // and the call's name or handle. The file calls above never ask it.
    bool BreakDuring(const char* op, const char* name);
    bool BreakDuring(const char* op, uint16_t handle);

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

// The line the host backend and the test PC print on standard error for a
// handle a program left open when it ended on its own: DOS closes it, but a
// careful program does not leave that to DOS (FILES= may be small, and the
// order of closes decides what a Ctrl-Break leaves behind). The end-to-end
// tests fail on it.
std::string LeftOpenReport(const Disk::OpenHandle& open);

}  // namespace dosfs
