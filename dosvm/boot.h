// The test PC as a whole PC: its BIOS (dosvm/bios.h) boots a DOS kernel
// from a diskette image, and the kernel, its shell and the programs they run
// meet the virtual card and the interrupt controllers on the port bus as
// the programs do under the test PC's own DOS. The timer ticks every
// TICK_INSTRUCTIONS instructions; a HLT with interrupts enabled waits for
// the next tick.
//
// Besides the card, the bus holds the keyboard controller's data and status
// ports (60h, 64h), a debug console at E9h, which keeps every byte written
// to it, and an exit port at F4h: a byte written there ends the run (the
// runner's last program flushes DOS's buffers, reports on the console and
// leaves through it).
#pragma once

#include <stdint.h>

#include <map>
#include <string>

#include "dosfs/faults.h"
#include "dosvm/bios.h"
#include "dosvm/cpu.h"

class VirtualCard;

namespace dosvm {

constexpr uint16_t DEBUG_CONSOLE_PORT = 0xE9;
constexpr uint16_t EXIT_PORT = 0xF4;
constexpr uint64_t TICK_INSTRUCTIONS = 100000;

struct BootResult {
    bool ended = false;  // through the exit port, with endCode
    uint8_t endCode = 0;
    std::string console;  // what the debug console received
    std::string failure;  // otherwise: why the run stopped
    uint64_t instructions = 0;
    uint64_t portAccesses = 0;
};

class BootPc : private PortHandler {
public:
    explicit BootPc(VirtualCard& card);

    Bios& Firmware() { return bios_; }
    Cpu& Processor() { return cpu_; }
    // Ctrl-Break as the break rules of DOS_FAULTS say (the others have
    // nothing to act on here): typed as the program the shell ran enters
    // the call, delivered as soon as the kernel takes interrupts.
    bool SetBreaks(const std::string& rules, std::string* error) { return breaks_.Parse(rules, error); }

    // Installs the BIOS, boots, and runs until the exit port is written,
    // something fails, or maxInstructions have run. The card's PC keeps
    // the hardware interrupt vectors the run left, where they are not DOS's:
    // a vector as DOS had set it when the shell ran its first program (the
    // kernel puts handlers of its own in front of the BIOS's) counts as the
    // one the card's PC had.
    BootResult Run(uint64_t maxInstructions);

private:
    uint8_t In(uint16_t port, bool interruptsEnabled) override;
    void Out(uint16_t port, uint8_t value, bool interruptsEnabled) override;
    void OutWord(uint16_t port, uint16_t value, bool interruptsEnabled) override;

    void OnInterrupt(uint8_t vector);
    bool WatchDosCall();
    bool BreaksAt(uint8_t function, const std::string& name, const std::string& handleName);
    void OnBreakpoint();
    void TakeInterrupt();
    void UpdateRequest();
    uint32_t HardwareVector(int line) const;  // IRQ line's vector in the table
    std::string Here() const;

    Cpu cpu_;
    VirtualCard& card_;
    Bios bios_;
    dosfs::Faults breaks_;
    // The programs the shell runs: the calls of the one running are watched.
    std::vector<uint32_t> execReturns_;        // where each EXEC under way returns to
    std::map<uint16_t, std::string> handles_;  // the program's files, by handle
    struct Opening {
        uint32_t returnsTo;
        std::string name;
    };
    std::vector<Opening> openings_;  // opens and creates under way
    bool callAgain_ = false;         // the next INT 21h is the one Ctrl-Break came before
    bool ended_ = false;
    uint8_t endCode_ = 0;
    std::string console_;
    bool programRun_ = false;       // the shell has run a program (int 21h AX=4B00h)
    uint32_t dosVectors_[16] = {};  // the hardware interrupt vectors at that moment
};

}  // namespace dosvm
