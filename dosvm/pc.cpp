/*
 * Runs one loaded DOS program to its end and keeps the card's clock in step with it. The
 * constructor readies the ROM and vectors, Load puts the program in memory, and Run then executes
 * it in short slices, handling whatever stopped the processor after each one. Software interrupts
 * go either to the firmware's traps or through the vector table, and port accesses come back into
 * this object as the processor's bus. Both paths move the card's time on from the same step count.
 * Failures are collected in the firmware, whose state ends the loop and decides the result.
 */
#include "dosvm/pc.h"

#include <cinttypes>
#include <cstdio>

#include "dosvm/unpack_check.h"
#include "sim/virtual_card.h"
#include "standin/text.h"

namespace dosvm {

namespace {

// The table is indexed by vector, 0 to 13; 14 and up get the plain word "exception".
const char* ExceptionName(uint8_t vector)
{
    static const char* const NAMES[] = {"divide error",
                                        "single step",
                                        "NMI",
                                        "breakpoint",
                                        "overflow",
                                        "bound range",
                                        "invalid opcode",
                                        "no coprocessor",
                                        "double fault",
                                        "coprocessor segment overrun",
                                        "invalid TSS",
                                        "segment not present",
                                        "stack fault",
                                        "general protection"};
    return vector < sizeof NAMES / sizeof NAMES[0] ? NAMES[vector] : "exception";
}

// The PC's speed: a 386 of about four million instructions a second, each
// access on the bus about a microsecond more; the clock is moved on at
// least every millisecond of the program's.
constexpr uint64_t STEPS_PER_MICROSECOND = 4;
// 4096 steps at 4 a microsecond make 1024 microseconds, the longest stretch a program without port
// accesses runs before the card's time moves.
constexpr uint64_t CLOCK_SLICE_STEPS = 4096;
constexpr uint64_t ACCESS_MICROSECONDS = 1;

}  // namespace

Pc::Pc(dosfs::Disk& disk, VirtualCard& card) : card_(card), firmware_(cpu_, card, disk)
{
    firmware_.Install();
    cpu_.SetPorts(this);
}

std::string Pc::Load(const std::vector<uint8_t>& image, const ProgramStart& start)
{
    std::string failure = LoadProgram(cpu_, image, start);
    // The PSP word is a segment, so 9000h becomes linear 90000h. It is read here, before the
    // program runs and can change its own PSP.
    blockEnd_ = Linear(cpu_.Peek16(Linear(PSP_SEGMENT, PSP_MEMORY_TOP)), 0);
    PackedStart packed;
    if (failure.empty() && FindPackedStart(cpu_, &packed)) {
        // The lambda owns its UnpackCheck, which therefore outlives this call, and is mutable
        // because the check carries state from one write to the next. What it objects to comes
        // back to Run as a WATCH stop.
        cpu_.WatchWrites(
            [check = UnpackCheck(packed)](uint32_t at, uint32_t size) mutable { return check.OnWrite(at, size); },
            packed.imageStart);
    }
    return failure;
}

// DOS keeps the header of the next memory block right past the program's:
// a program that wrote there has broken DOS's chain of blocks, and DOS says
// so when the program ends. Here all memory past the block still reads as
// nothing loaded.
void Pc::CheckMemoryPastBlock()
{
    uint32_t top = Linear(MEMORY_TOP_SEGMENT, 0);
    // A block that reaches the top of memory has nothing behind it, and the unsigned subtraction
    // below would wrap if it ended higher.
    if (blockEnd_ >= top)
        return;
    std::vector<uint8_t> past(top - blockEnd_);
    cpu_.Read(blockEnd_, past.data(), static_cast<uint32_t>(past.size()));
    for (size_t i = 0; i < past.size(); i++) {
        if (past[i] != UNWRITTEN_MEMORY) {
            char text[96];
            std::snprintf(text, sizeof text, "the program wrote past its memory block (ending at %05X), at %05zX",
                          blockEnd_, blockEnd_ + i);
            // Only the first changed byte is reported: with the block ending at 20000h and i at
            // 10h, the message says 20010. Failing here turns an otherwise proper exit into a
            // failed run.
            firmware_.Fail(text);
            return;
        }
    }
}

std::string Pc::Here() const
{
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", cpu_.Get(Reg::CS), cpu_.Get(Reg::IP));
    return text;
}

// The first bytes of the instruction at CS:IP.
std::string Pc::BytesHere() const
{
    char text[16];
    uint32_t at = Linear(cpu_.Get(Reg::CS), cpu_.Get(Reg::IP));
    std::snprintf(text, sizeof text, "%02X %02X %02X", cpu_.Peek(at), cpu_.Peek(at + 1), cpu_.Peek(at + 2));
    return text;
}

RunResult Pc::Run(uint64_t maxInstructions)
{
    cpu_.SetInstructionLimit(maxInstructions);
    // No case below leaves the loop itself; it goes on until the firmware has ended, by the
    // program's exit or by a failure.
    while (!firmware_.Ended()) {
        SyncClock();
        // The alarm is an absolute step count, so it is set anew on each pass. An ALARM stop needs
        // no work of its own, as the next pass syncs the clock.
        cpu_.SetAlarm(cpu_.Steps() + CLOCK_SLICE_STEPS);
        Cpu::Event event = cpu_.Run();
        switch (event.stop) {
        case Cpu::Stop::ALARM:
            break;
        case Cpu::Stop::INTERRUPT:
            OnInterrupt(event.vector);
            break;
        case Cpu::Stop::EXCEPTION: {
            char text[96];
            std::snprintf(text, sizeof text, "CPU exception %u (%s) at %s", event.vector, ExceptionName(event.vector),
                          Here().c_str());
            firmware_.Fail(text);
            break;
        }
        case Cpu::Stop::IRQ_WINDOW:
            TakeInterrupt();
            break;
        case Cpu::Stop::HALT:
            // Only an interrupt that is both pending and let through by the interrupt flag can
            // wake the processor. IP is already past the HLT, hence "before" in the message.
            if (InterruptPending() && cpu_.InterruptsEnabled())
                TakeInterrupt();
            else
                firmware_.Fail("HLT before " + Here() + " with no interrupt to end it");
            break;
        case Cpu::Stop::LIMIT: {
            char text[160];
            std::snprintf(text, sizeof text,
                          "no end after %" PRIu64 " instructions (now at %s): an endless loop, or a jump into nothing",
                          cpu_.Instructions(), Here().c_str());
            firmware_.Fail(text);
            break;
        }
        case Cpu::Stop::INVALID:
            firmware_.Fail("invalid instruction at " + Here() + " (" + BytesHere() + ")");
            break;
        case Cpu::Stop::OUTSIDE_MEMORY:
            firmware_.Fail("memory access beyond FFFF:FFFF at " + Here() + " (" + event.detail + ")");
            break;
        case Cpu::Stop::NOT_ON_PROCESSOR:
            firmware_.Fail("instruction at " + Here() + " (" + BytesHere() + ") that " +
                           (cpu_.Model() == CpuModel::I8086 ? "an 8086" : "a 286") + " does not have");
            break;
        case Cpu::Stop::WATCH:
            firmware_.Fail(event.detail + ", at " + Here());
            break;
        case Cpu::Stop::PORT_WIDTH:
            firmware_.Fail("32-bit port access at " + Here() + ": the bus has no such device");
            break;
        case Cpu::Stop::ENDED:  // no device of this PC ends a run, nor sets a breakpoint
        case Cpu::Stop::BREAKPOINT:
        case Cpu::Stop::OTHER:
            firmware_.Fail("CPU stopped at " + Here() + ": " + event.detail);
            break;
        }
    }
    // A run that has already failed keeps its first reason. This must come before SaveVectors,
    // because a failure found here also changes whether the PSP's vectors are restored.
    if (firmware_.Failure().empty())
        CheckMemoryPastBlock();
    firmware_.SaveVectors(firmware_.Failure().empty());
    RunResult result;
    result.exited = firmware_.Failure().empty();
    result.exitCode = firmware_.ExitCode();
    result.leftOpen = firmware_.LeftOpen();
    // Handles left open are reported on standard error but do not make the run a failure.
    for (const dosfs::Disk::OpenHandle& open : result.leftOpen) {
        std::string report = dosfs::LeftOpenReport(open);
        WriteAll(2, report.data(), report.size());
    }
    result.failure = firmware_.Failure();
    if (!result.exited)
        result.failure += "\n  the last instructions ran at (linear):" + RecentAddresses();
    result.instructions = cpu_.Instructions();
    result.portAccesses = cpu_.PortAccesses();
    return result;
}

std::string Pc::RecentAddresses() const
{
    std::string list;
    for (uint32_t address : cpu_.RecentAddresses()) {
        // Room for a space, six digits and the ending zero: the highest real-mode address,
        // FFFF:FFFF, is 10FFEF.
        char text[8];
        std::snprintf(text, sizeof text, " %05X", address);
        list += text;
    }
    return list;
}

void Pc::OnInterrupt(uint8_t vector)
{
    // An INT takes two bytes and IP is already past it, so the trap's offset is IP - 2. For int
    // 21h the ROM's entry is at 210h, IP is 212h and Trap gets 210h. From any other segment the
    // INT goes through the vector table, so a program's own hook comes first.
    if (cpu_.Get(Reg::CS) == ROM_SEGMENT)
        firmware_.Trap(static_cast<uint16_t>(cpu_.Get(Reg::IP) - 2));
    else
        cpu_.Interrupt(vector);
}

// A negative number means no request; 0 is a valid one.
bool Pc::InterruptPending() const { return card_.Controllers().Pending() >= 0; }

void Pc::TakeInterrupt()
{
    int vector = card_.Acknowledge();
    // A negative answer means there is no vector to deliver, and the program simply goes on.
    if (vector >= 0)
        cpu_.Interrupt(static_cast<uint8_t>(vector));
}

void Pc::SyncClock()
{
    uint64_t microseconds = (cpu_.Steps() - clockSteps_) / STEPS_PER_MICROSECOND;
    // Only whole microseconds are taken off, so the remainder counts next time: 4099 steps give
    // 1024 microseconds and leave 3 steps. Setting the mark to the current step instead would lose
    // time at each port access.
    clockSteps_ += microseconds * STEPS_PER_MICROSECOND;
    if (microseconds)
        card_.Elapse(microseconds);
    // Done even when no microsecond has passed, and after Elapse, so that an interrupt raised by
    // the elapsed time is seen.
    UpdateRequest();
}

// ---------------------------------------------------------------- the bus

// Any access can change what the card's lines and the controllers present;
// the card meets it at its time.
uint8_t Pc::In(uint16_t port, bool interruptsEnabled)
{
    SyncClock();
    // Charged on top of the instruction's own steps and before the read, so a loop polling a port
    // sees time pass: 1000 reads take at least 1000 microseconds.
    card_.Elapse(ACCESS_MICROSECONDS);
    uint8_t value = card_.In(port, interruptsEnabled);
    UpdateRequest();
    return value;
}

void Pc::Out(uint16_t port, uint8_t value, bool interruptsEnabled)
{
    SyncClock();
    card_.Elapse(ACCESS_MICROSECONDS);
    card_.Out(port, value, interruptsEnabled);
    UpdateRequest();
}

void Pc::OutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    SyncClock();
    // A word counts as one access and costs one microsecond, where two byte writes would cost two.
    card_.Elapse(ACCESS_MICROSECONDS);
    card_.OutWord(port, value, interruptsEnabled);
    UpdateRequest();
}

}  // namespace dosvm
