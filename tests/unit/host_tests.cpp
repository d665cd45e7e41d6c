// The host backend where it stands in for DOS itself: what a Ctrl-Break at a
// file call does (a break that ends the program ends this process, so each
// of those cases runs in a child of its own), and what a critical error
// gives the program.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/host_startup.h"
#include "platform/platform.h"
#include "temp_drive.h"

namespace {

// Who has int 23h: DOS, the installer's policy (exit 255), or the hold
// (the break is noted and DOS goes on, as when a handler returns).
enum BreakHandler { DOS_OWN, INSTALLER, HOLD };

// The run's exit code when it got past the calls, the break held or not.
constexpr uint8_t WENT_ON = 100, WENT_ON_HELD = 101;

// Creates X.TXT, writes "hi" to it and closes it; creates Y.TXT, closes it;
// exits.
void WriteTwoFiles(const char* faults, BreakHandler handler)
{
    setenv("DOS_FAULTS", faults, 1);
    HostStartup();
    if (handler == INSTALLER)
        InstallBreakPolicy();
    if (handler == HOLD)
        HoldBreak();
    uint16_t handle = 0, done = 0;
    FileCreate("X.TXT", 0, &handle);
    FileWrite(handle, "hi", 2, &done);
    FileClose(handle);
    FileCreate("Y.TXT", 0, &handle);
    FileClose(handle);
    ProgramExit(handler == HOLD && ReleaseBreak() ? WENT_ON_HELD : WENT_ON);
}

// DOS meets a Ctrl-Break as it enters the call: the handler runs before the
// call is made, and the call is made (once) only when the handler returns.
TEST(HostBackend, CtrlBreakAtAFileCallComesBeforeTheCallWhichIsMadeOnceWhenTheHandlerReturns)
{
    struct Case {
        const char* what;
        BreakHandler handler;
        const char* faults;
        uint8_t exitCode;
        const char* x;  // X.TXT afterwards; nullptr: not there
        bool y;         // Y.TXT there
    } const CASES[] = {
        {"held at a create: made once the handler returns", HOLD, "create:X.TXT=break", WENT_ON_HELD, "hi", true},
        {"held at a write: its bytes once", HOLD, "write:X.TXT=break", WENT_ON_HELD, "hi", true},
        {"held at a close, by the name its handle was opened with", HOLD, "close:x.txt=break", WENT_ON_HELD, "hi",
         true},
        {"a rule for another file: no break", HOLD, "create:Z.TXT=break", WENT_ON, "hi", true},
        {"the installer's policy ends the run: the call is never made", INSTALLER, "create:X.TXT=break", 255, nullptr,
         false},
        {"DOS's own handler ends the program before the create", DOS_OWN, "create:X.TXT=break", 0, nullptr, false},
        {"DOS's own handler before the write: the file stays empty", DOS_OWN, "write:X.TXT=break", 0, "", false},
        {"#2 under DOS's own handler: the first create made, the second never", DOS_OWN, "create:*#2=break", 0, "hi",
         false},
    };
    for (const Case& c : CASES) {
        TempDrive drive("host-tests");
        EXPECT_EXIT(WriteTwoFiles(c.faults, c.handler), ::testing::ExitedWithCode(c.exitCode), "") << c.what;
        std::string x = drive.Path() + "/X.TXT";
        EXPECT_EQ(std::filesystem::exists(x), c.x != nullptr) << c.what;
        if (c.x) {
            std::ifstream in(x, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.x) << c.what;
        }
        EXPECT_EQ(std::filesystem::exists(drive.Path() + "/Y.TXT"), c.y) << c.what;
    }
}

// Every program fails a critical error itself from its start, the
// installer's Ctrl-Break policy or not: the call's result is 150 plus the
// critical-error code, never a code that reads as a refusal of the file.
TEST(HostBackend, FailsACriticalErrorWith150PlusItsCodeFromTheStart)
{
    struct Case {
        const char* faults;
        DosError (*call)();
        DosError error;
    } const CASES[] = {
        {"open:X.TXT=critical2",
         [] {
             uint16_t handle;
             return FileOpen("X.TXT", OPEN_READ, &handle);
         },
         DOS_DRIVE_NOT_READY},
        {"create:X.TXT=critical0",
         [] {
             uint16_t handle;
             return FileCreate("X.TXT", 0, &handle);
         },
         DOS_WRITE_PROTECTED},
        {"attr:X.TXT=critical2",
         [] {
             uint16_t attributes;
             return FileGetAttributes("X.TXT", &attributes);
         },
         DOS_DRIVE_NOT_READY},
        {"open:X.TXT=5",
         [] {
             uint16_t handle;
             return FileOpen("X.TXT", OPEN_READ, &handle);
         },
         DOS_ACCESS_DENIED},
    };
    for (const Case& c : CASES) {
        TempDrive drive("host-tests");
        std::ofstream(drive.Path() + "/X.TXT") << "x";
        setenv("DOS_FAULTS", c.faults, 1);
        HostStartup();
        EXPECT_EQ(c.call(), c.error) << c.faults;
    }
    unsetenv("DOS_FAULTS");
    HostStartup();
}

}  // namespace
