// The test PC: processor and memory, the BIOS and DOS over a dosfs::Disk, and
// on the port bus the virtual card with the PC around it (the interrupt
// controllers, port 0x61), which answers every port.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "dosvm/cpu.h"
#include "dosvm/firmware.h"
#include "dosvm/program.h"

class VirtualCard;

namespace dosvm {

struct RunResult {
    bool exited = false;  // the program ended through DOS, with exitCode
    uint8_t exitCode = 0;
    std::vector<dosfs::Disk::OpenHandle> leftOpen;  // by the program's own exit; reported on standard error
    std::string failure;                            // otherwise: why the run was ended
    uint64_t instructions = 0;
    uint64_t portAccesses = 0;
};

class Pc : private PortHandler {
public:
    // The vector table starts as the card's PC keeps it.
    Pc(dosfs::Disk& disk, VirtualCard& card);

    void SetScreen(Output screen) { firmware_.SetScreen(std::move(screen)); }
    void SetStdout(Output out) { firmware_.SetStdout(std::move(out)); }
    void SetDosVersion(uint8_t major, uint8_t minor) { firmware_.SetDosVersion(major, minor); }

    std::string Load(const std::vector<uint8_t>& image, const ProgramStart& start);
    // Runs the loaded program until it exits, fails, or has executed
    // maxInstructions instructions; then hands the vector table back to the
    // card's PC.
    RunResult Run(uint64_t maxInstructions);

    Cpu& Processor() { return cpu_; }

private:
    uint8_t In(uint16_t port, bool interruptsEnabled) override;
    void Out(uint16_t port, uint8_t value, bool interruptsEnabled) override;
    void OutWord(uint16_t port, uint16_t value, bool interruptsEnabled) override;

    void OnInterrupt(uint8_t vector);
    bool InterruptPending() const;
    void TakeInterrupt();
    void UpdateRequest() { cpu_.SetInterruptRequest(InterruptPending()); }
    // The card's PC and its timer up to the steps the processor has taken.
    void SyncClock();
    void CheckMemoryPastBlock();
    std::string Here() const;
    std::string BytesHere() const;
    std::string RecentAddresses() const;

    Cpu cpu_;
    VirtualCard& card_;
    Firmware firmware_;
    uint32_t blockEnd_ = 0;    // linear: the first paragraph past the program's memory block
    uint64_t clockSteps_ = 0;  // the steps the card's clock has been moved on for
};

}  // namespace dosvm
