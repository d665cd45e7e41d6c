/*
 * Runs the booted PC as an event loop: the CPU executes until something stops it, Run() deals with
 * that stop, and the loop goes round until the exit port is written or the BIOS holds a failure.
 * Port accesses come back in through In(), Out() and OutWord(), which answer for the few ports of
 * the PC itself and pass the rest to the card. INT 21h is watched on its way to the kernel:
 * WatchDosCall() notes the return addresses of EXECs and opens and sets breakpoints there, and
 * OnBreakpoint() settles them, so that Ctrl-Break rules can go by file name even when a call
 * carries only a handle.
 */
#include "dosvm/boot.h"

#include <cstdlib>

#include "dosdefs/dos_calls.h"
#include "dosvm/firmware.h"
#include "sim/virtual_card.h"

#include "standin/text.h"

namespace dosvm {

namespace {

constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint16_t KEYBOARD_STATUS_PORT = 0x64;
constexpr uint8_t DOS_VECTOR = 0x21;
// Ends the scan of a file name that has no terminating zero.
constexpr size_t NAME_LIMIT = 128;
constexpr uint16_t DOS_EXEC = 0x4B00;

uint8_t IrqVector(int line) { return static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8); }

}  // namespace

// The CPU is handed this object's address and the BIOS a reference to cpu_, so a BootPc must stay
// where it was built. cpu_ is declared before bios_ and is therefore constructed first.
BootPc::BootPc(VirtualCard& card) : card_(card), bios_(cpu_, card) { cpu_.SetPorts(this); }

std::string BootPc::Here() const { return Format("%04X:%04X", cpu_.Get(Reg::CS), cpu_.Get(Reg::IP)); }

BootResult BootPc::Run(uint64_t maxInstructions)
{
    bios_.Install();
    BootResult result;
    // Returning here also skips the copying of vectors to the card's PC at the end.
    if (std::string failure = bios_.Boot(); !failure.empty()) {
        result.failure = failure;
        return result;
    }
    uint64_t nextTick = TICK_INSTRUCTIONS;
    while (!ended_ && !bios_.Ended()) {
        if (cpu_.Steps() >= maxInstructions) {
            bios_.Fail(Format("no end after %llu instructions (now at %s)",
                              static_cast<unsigned long long>(maxInstructions), Here().c_str()));
            break;
        }
        // Stops the CPU at the next tick or at the end of the budget, whichever comes first. With
        // 250000 instructions and no HLT it stops at 100000 and 200000 for ticks, then at 250000,
        // where no tick is due and the check above ends the run.
        cpu_.SetInstructionLimit(nextTick < maxInstructions ? nextTick : maxInstructions);
        UpdateRequest();
        Cpu::Event event = cpu_.Run();
        switch (event.stop) {
        case Cpu::Stop::INTERRUPT:
            OnInterrupt(event.vector);
            break;
        case Cpu::Stop::EXCEPTION:  // the kernel's own handlers take these
            cpu_.Interrupt(event.vector);
            break;
        case Cpu::Stop::IRQ_WINDOW:
            TakeInterrupt();
            break;
        case Cpu::Stop::HALT:
            if (!cpu_.InterruptsEnabled()) {
                bios_.Fail("HLT with interrupts disabled at " + Here());
                break;
            }
            if (card_.Controllers().Pending() < 0) {  // the time until the next tick passes
                bios_.Tick();
                // The tick came early, so the next one is counted from here; otherwise the old
                // deadline would bring a second tick too soon.
                nextTick = cpu_.Steps() + TICK_INSTRUCTIONS;
            }
            TakeInterrupt();
            break;
        case Cpu::Stop::LIMIT:
            if (cpu_.Steps() >= nextTick) {
                bios_.Tick();
                // Added to the deadline, not to the current step count, so a late stop does not
                // make the ticks drift.
                nextTick += TICK_INSTRUCTIONS;
            }
            break;
        case Cpu::Stop::ENDED:
            break;
        case Cpu::Stop::BREAKPOINT:
            OnBreakpoint();
            break;
        case Cpu::Stop::INVALID:
            bios_.Fail("invalid instruction at " + Here());
            break;
        case Cpu::Stop::OUTSIDE_MEMORY:
            bios_.Fail("memory access beyond FFFF:FFFF at " + Here() + " (" + event.detail + ")");
            break;
        case Cpu::Stop::PORT_WIDTH:
            bios_.Fail("32-bit port access at " + Here() + ": the bus has no such device");
            break;
        case Cpu::Stop::NOT_ON_PROCESSOR:
        case Cpu::Stop::WATCH:
        case Cpu::Stop::OTHER:
            bios_.Fail("CPU stopped at " + Here() + ": " + event.detail);
            break;
        }
    }
    // The timer's and the keyboard's lines are this PC's own, not the card's
    // PC's: a request they left (a masked timer ticks on) is no program's.
    vcard::ControllerChip& master = card_.Controllers().Chip(0);
    // Bits 0 and 1 are IRQ 0 and IRQ 1.
    master.requests = static_cast<uint8_t>(master.requests & ~0x03);
    for (int line = 0; line < 16; line++) {
        uint32_t vector = HardwareVector(line);
        // Without a program run there is no snapshot to compare with, so all 16 vectors are
        // copied.
        if (!programRun_ || vector != dosVectors_[line])
            card_.SetVector(IrqVector(line), vector);
    }
    // A failure outranks the exit port: with both, the run does not count as ended.
    result.ended = ended_ && !bios_.Ended();
    result.endCode = endCode_;
    result.console = console_;
    result.failure = bios_.Failure();
    result.instructions = cpu_.Instructions();
    result.portAccesses = cpu_.PortAccesses();
    return result;
}

void BootPc::OnInterrupt(uint8_t vector)
{
    // IP already points past the two-byte INT, so 2 is taken off to get the offset of the ROM
    // entry.
    if (cpu_.Get(Reg::CS) == ROM_SEGMENT && bios_.Trap(static_cast<uint16_t>(cpu_.Get(Reg::IP) - 2)))
        return;
    if (vector == DOS_VECTOR) {
        bios_.DosCall();
        if (!WatchDosCall())
            return;
    }
    cpu_.Interrupt(vector);
}

// A DOS call of the program the shell runs, as the program makes it; false
// when Ctrl-Break is typed first: the INT is made again after the key's
// interrupt, so that the kernel meets the key as it enters the call.
bool BootPc::WatchDosCall()
{
    uint16_t ax = cpu_.Get(Reg::AX), bx = cpu_.Get(Reg::BX);
    uint8_t function = static_cast<uint8_t>(ax >> 8);
    uint32_t returnsTo = Linear(cpu_.Get(Reg::CS), cpu_.Get(Reg::IP));
    // AX is compared whole, so other subfunctions of AH=4Bh, such as loading an overlay, are not
    // taken for a program's start.
    if (ax == DOS_EXEC) {
        // One EXEC under way is the kernel's of the shell; a second one on top of it is the shell
        // starting a program.
        if (execReturns_.size() == 1 && !programRun_) {  // the shell runs its first program
            programRun_ = true;
            for (int line = 0; line < 16; line++)
                dosVectors_[line] = HardwareVector(line);
        }
        execReturns_.push_back(returnsTo);
        cpu_.AddBreakpoint(returnsTo);
        return true;
    }
    if (execReturns_.size() < 2)  // the kernel's EXEC of the shell, which never returns
        return true;
    std::string name;
    if (function == DOS_FN_OPEN || function == DOS_FN_CREATE || function == DOS_FN_DELETE ||
        function == DOS_FN_ATTRIBUTES || function == DOS_FN_RENAME) {
        uint32_t at = Linear(cpu_.Get(Reg::DS), cpu_.Get(Reg::DX));
        for (uint32_t i = 0; i < NAME_LIMIT && cpu_.Peek(at + i); i++)
            name += static_cast<char>(cpu_.Peek(at + i));
    }
    auto open = handles_.find(bx);
    // The rules are asked before a close drops its handle below, while the name is still known. On
    // the repeated INT they are not asked again, so one call brings one key.
    if (!callAgain_ && BreaksAt(function, name, open == handles_.end() ? "" : open->second)) {
        bios_.Type(Bios::CtrlBreak());
        if (cpu_.InterruptsEnabled()) {  // else the key waits for the kernel to take it
            // Back onto the INT instruction, so that it executes again after the key's interrupt
            // has returned.
            cpu_.Set(Reg::IP, static_cast<uint16_t>(cpu_.Get(Reg::IP) - 2));
            callAgain_ = true;
            return false;
        }
    }
    callAgain_ = false;
    if (function == DOS_FN_OPEN || function == DOS_FN_CREATE) {
        // The handle is known only once DOS returns, so the name waits here under its return
        // address.
        openings_.push_back({returnsTo, name});
        cpu_.AddBreakpoint(returnsTo);
    } else if (function == DOS_FN_CLOSE && open != handles_.end()) {
        handles_.erase(open);
    }
    return true;
}

// Whether a break rule brings Ctrl-Break at this call: its name, or the
// name its handle (BX) was opened with.
bool BootPc::BreaksAt(uint8_t function, const std::string& name, const std::string& handleName)
{
    const BreakableCall* call = BreakableCallOf(function);
    if (!call || (call->subject == BreakableCall::BY_HANDLE && cpu_.Get(Reg::BX) < DOS_FIRST_FILE_HANDLE))
        return false;  // the console's handles are no file
    // For a call that goes by vector the subject is AL as two hex digits: AX=2524h gives "24".
    std::string subject = call->subject == BreakableCall::BY_HANDLE    ? handleName
                          : call->subject == BreakableCall::BY_VECTOR  ? Format("%02X", cpu_.Get(Reg::AX) & 0xFF)
                          : call->subject == BreakableCall::BY_CONSOLE ? std::string("CON")
                                                                       : name;
    dosfs::Fault fault;
    return breaks_.Match(call->op, subject.c_str(), true, &fault);
}

// An EXEC or an open has returned to the program that made it.
void BootPc::OnBreakpoint()
{
    uint32_t here = Linear(cpu_.Get(Reg::CS), cpu_.Get(Reg::IP));
    // EXECs nest, so only the innermost can return. What it opened is forgotten with it, as DOS
    // may give the same handle numbers out again.
    if (!execReturns_.empty() && execReturns_.back() == here) {
        execReturns_.pop_back();
        handles_.clear();
        openings_.clear();
        return;
    }
    for (size_t i = 0; i < openings_.size(); i++)
        if (openings_[i].returnsTo == here) {
            // With carry set AX holds an error code, not a handle.
            if (!cpu_.Carry())
                handles_[cpu_.Get(Reg::AX)] = openings_[i].name;
            openings_.erase(openings_.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

uint32_t BootPc::HardwareVector(int line) const
{
    uint8_t vector = IrqVector(line);
    return uint32_t{cpu_.Peek16(vector * 4u + 2)} << 16 | cpu_.Peek16(vector * 4u);
}

// Needed after every access that reaches the card, since that may raise, mask or finish an
// interrupt while the CPU is still running.
void BootPc::UpdateRequest() { cpu_.SetInterruptRequest(card_.Controllers().Pending() >= 0); }

void BootPc::TakeInterrupt()
{
    // A negative answer means that no request is left to serve, and the program simply goes on.
    int vector = card_.Acknowledge();
    if (vector >= 0)
        cpu_.Interrupt(static_cast<uint8_t>(vector));
}

// ---------------------------------------------------------------- the bus

uint8_t BootPc::In(uint16_t port, bool interruptsEnabled)
{
    if (port == KEYBOARD_DATA_PORT)
        return bios_.KeyboardData();
    if (port == KEYBOARD_STATUS_PORT)
        return bios_.KeyboardStatus();
    uint8_t value = card_.In(port, interruptsEnabled);
    UpdateRequest();
    return value;
}

void BootPc::Out(uint16_t port, uint8_t value, bool interruptsEnabled)
{
    if (port == DEBUG_CONSOLE_PORT) {
        console_ += static_cast<char>(value);
        return;
    }
    if (port == EXIT_PORT) {
        ended_ = true;
        endCode_ = value;
        // Makes cpu_.Run() return; ended_ alone is looked at only between runs of the CPU.
        cpu_.EndRun();
        return;
    }
    if (port == KEYBOARD_DATA_PORT || port == KEYBOARD_STATUS_PORT)
        return;
    card_.Out(port, value, interruptsEnabled);
    UpdateRequest();
}

// Words go to the card undivided; the debug console and the exit port take byte writes only.
void BootPc::OutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    card_.OutWord(port, value, interruptsEnabled);
    UpdateRequest();
}

}  // namespace dosvm
