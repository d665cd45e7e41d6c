// The test PC's BIOS and DOS: what runs behind the interrupt vectors.
//
// Every vector starts out where the card's PC keeps it, normally at the
// vector's own entry in the ROM, F000:(16 * vector), where three bytes wait:
// INT vector, IRET. A program's INT goes through the vector table as on any
// PC and lands there; that INT, executed inside the ROM, traps into
// Service(), which serves the call with the caller's frame on the stack and
// leaves its results in the registers and in the stacked FLAGS, which the
// IRET then restores. So a program that hooks a vector and chains to the one
// it found gets the service too.
//
// When a file call needs a program's own handler (int 24h on a critical
// error, int 23h on Ctrl-Break), the handler runs on the program's stack and
// returns into a second trap in the ROM that finishes the call.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "dosfs/dos_files.h"

class VirtualCard;

namespace dosvm {

class Cpu;

constexpr uint16_t ROM_SEGMENT = 0xF000;
constexpr uint16_t ENTRY_BYTES = 16;          // vector n's own entry: F000:(16 * n)
constexpr uint16_t RESUME_CRITICAL = 0x1000;  // int 24h handlers return here
constexpr uint16_t RESUME_BREAK = 0x1004;     // int 23h handlers return here
constexpr uint16_t DEVICE_HEADER = 0x1010;    // BP:SI for int 24h: drive C:'s driver

using Output = std::function<void(const char* bytes, size_t count)>;

// A DOS call that Ctrl-Break can come at (DOS_FAULTS' break rules): its op
// in the rules and what the rule's name is matched with: the vector (two
// hex digits), the DOS name at DS:DX, the name the handle was opened with,
// or CON for the console's input status.
struct BreakableCall {
    enum Subject : uint8_t { BY_VECTOR, BY_NAME, BY_HANDLE, BY_CONSOLE };
    uint8_t function;
    const char* op;
    Subject subject;
};
// The one for that function (AH), or null.
const BreakableCall* BreakableCallOf(uint8_t function);

class Firmware {
public:
    // card: the PC around it holds the interrupt controllers and, between
    // runs, the vector table.
    Firmware(Cpu& cpu, VirtualCard& card, dosfs::Disk& disk);

    // The vector table as the card's PC has it, the BIOS data area, the ROM,
    // and 0xFF wherever this PC has no memory.
    void Install();
    // At the program's end: DOS takes int 22h to 24h back from the PSP, and
    // the card's PC keeps the vector table for the next run.
    void SaveVectors(bool restoreFromPsp);

    // What int 21h AH=30h answers; DOS 3.30 unless told otherwise.
    void SetDosVersion(uint8_t major, uint8_t minor)
    {
        dosMajor_ = major;
        dosMinor_ = minor;
    }
    void SetScreen(Output screen) { screen_ = std::move(screen); }
    void SetStdout(Output out) { stdout_ = std::move(out); }

    // An INT executed in the ROM at offset at.
    void Trap(uint16_t at);

    bool Ended() const { return ended_; }
    uint8_t ExitCode() const { return exitCode_; }
    // The handles the program left open when it ended on its own, which DOS
    // closed for it; none when a Ctrl-Break ended it (an exit from an int
    // 23h handler, DOS's or the program's), at whatever call it was in.
    const std::vector<dosfs::Disk::OpenHandle>& LeftOpen() const { return leftOpen_; }
    const std::string& Failure() const { return failure_; }  // "" after a proper exit
    void Fail(const std::string& why);

private:
    // What a DOS call hands back on success: AX (a handle, a count) and, for
    // get-attributes, CX (a move of the pointer sets DX itself).
    struct Answer {
        uint16_t error = 0;
        bool setsAx = false;
        uint16_t ax = 0;
        bool setsCx = false;
        uint16_t cx = 0;
    };
    // What int 24h is told about the failed call, and the error the call
    // returns in AX when the handler answers Fail: the function's own code,
    // as the kernel maps its extended error 83 back for a program that asks
    // no further (access denied, or for a close an invalid handle).
    struct Operation {
        bool write;
        uint8_t area;  // 1 allocation table, 2 directory, 3 data
        uint16_t errorAfterFail;
    };

    void Service(uint8_t vector);
    void Video();
    void Dos();
    void UnexpectedInterrupt(int irq);
    void TimerTick();
    void Unsupported(uint8_t vector);
    void Exit(uint8_t code);

    void FileCall(Operation op, uint8_t drive, uint16_t error, Answer ok);
    void Reply(const Answer& answer);
    void SetCarry(bool carry);  // in the caller's stacked FLAGS
    void RaiseCritical(Operation op, uint8_t drive, uint8_t code);
    void ResumeCritical();
    bool BreakAtEntry(uint8_t function, uint8_t al, uint16_t bx, const std::string& name);
    void RaiseBreak();
    void ResumeBreak();
    // again: the call is made once more, through the INT of the ROM's entry.
    void ReturnFromDos(bool again = false);

    std::string ReadName(uint16_t segment, uint16_t offset, bool* ok) const;
    void Console(int handle, const char* bytes, size_t count);
    std::string Caller(uint16_t length) const;  // length: of the INT instruction

    Cpu& cpu_;
    VirtualCard& card_;
    dosfs::Disk& disk_;
    Output screen_;
    Output stdout_;

    bool ended_ = false;
    uint8_t exitCode_ = 0;
    std::vector<dosfs::Disk::OpenHandle> leftOpen_;
    std::string failure_;

    uint8_t dosMajor_ = 3;
    uint8_t dosMinor_ = 30;
    uint16_t errorAfterFail_ = 0;  // of the call whose int 24h handler is running
    uint16_t handlerStack_ = 0;    // SP that an IRET from the pending handler leaves
    bool inBreakHandler_ = false;
    bool callAgain_ = false;  // the next call is one entered before: no second break
};

}  // namespace dosvm
