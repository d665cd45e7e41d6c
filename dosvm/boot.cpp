#include "dosvm/boot.h"

#include <cstdlib>

#include "dosvm/firmware.h"
#include "sim/virtual_card.h"

#include "standin/text.h"

namespace dosvm {

namespace {

constexpr uint16_t KEYBOARD_DATA_PORT = 0x60;
constexpr uint16_t KEYBOARD_STATUS_PORT = 0x64;
constexpr uint8_t DOS_VECTOR = 0x21;
constexpr size_t NAME_LIMIT = 128;
constexpr uint16_t DOS_EXEC = 0x4B00;

uint8_t IrqVector(int line) { return static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8); }

bool IsHex(const std::string& text)
{
    return !text.empty() && text.size() <= 2 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

}  // namespace

bool BreakAt::Parse(const std::string& text, BreakAt* out)
{
    BreakAt at;
    std::string rest = text;
    if (size_t hash = rest.find('#'); hash != std::string::npos) {
        std::string count = rest.substr(hash + 1);
        if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos || count.size() > 6)
            return false;
        at.count = static_cast<unsigned>(std::atoi(count.c_str()));
        if (at.count == 0)
            return false;
        rest.erase(hash);
    }
    if (size_t colon = rest.find(':'); colon != std::string::npos) {
        at.name = Upper(rest.substr(colon + 1));
        rest.erase(colon);
        if (at.name.empty())
            return false;
    }
    if (!IsHex(rest))
        return false;
    at.function = static_cast<int>(std::strtol(rest.c_str(), nullptr, 16));
    *out = at;
    return true;
}

BootPc::BootPc(VirtualCard& card) : card_(card), bios_(cpu_, card) { cpu_.SetPorts(this); }

std::string BootPc::Here() const { return Format("%04X:%04X", cpu_.Get(Reg::CS), cpu_.Get(Reg::IP)); }

BootResult BootPc::Run(uint64_t maxInstructions)
{
    bios_.Install();
    BootResult result;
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
                nextTick = cpu_.Steps() + TICK_INSTRUCTIONS;
            }
            TakeInterrupt();
            break;
        case Cpu::Stop::LIMIT:
            if (cpu_.Steps() >= nextTick) {
                bios_.Tick();
                nextTick += TICK_INSTRUCTIONS;
            }
            break;
        case Cpu::Stop::ENDED:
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
    master.requests = static_cast<uint8_t>(master.requests & ~0x03);
    for (int line = 0; line < 16; line++) {
        uint32_t vector = HardwareVector(line);
        if (!programRun_ || vector != dosVectors_[line])
            card_.SetVector(IrqVector(line), vector);
    }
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
    if (cpu_.Get(Reg::CS) == ROM_SEGMENT && bios_.Trap(static_cast<uint16_t>(cpu_.Get(Reg::IP) - 2)))
        return;
    if (vector == DOS_VECTOR && cpu_.Get(Reg::AX) == DOS_EXEC && !programRun_) {
        programRun_ = true;
        for (int line = 0; line < 16; line++)
            dosVectors_[line] = HardwareVector(line);
    }
    if (vector == DOS_VECTOR)
        WatchForBreak(vector);
    cpu_.Interrupt(vector);
}

// Ctrl-Break typed as the chosen DOS call is entered: the key's interrupt
// comes as soon as the kernel takes interrupts again.
void BootPc::WatchForBreak(uint8_t)
{
    if (break_.function < 0 || (cpu_.Get(Reg::AX) >> 8) != break_.function)
        return;
    if (!break_.name.empty()) {
        std::string name;
        uint32_t at = Linear(cpu_.Get(Reg::DS), cpu_.Get(Reg::DX));
        for (size_t i = 0; i < NAME_LIMIT; i++) {
            uint8_t c = cpu_.Peek(at + static_cast<uint32_t>(i));
            if (!c)
                break;
            name += static_cast<char>(c);
        }
        name = Upper(name);
        if (name.size() < break_.name.size() ||
            name.compare(name.size() - break_.name.size(), std::string::npos, break_.name) != 0)
            return;
    }
    if (++breakCalls_ == break_.count)
        bios_.Type(Bios::CtrlBreak());
}

uint32_t BootPc::HardwareVector(int line) const
{
    uint8_t vector = IrqVector(line);
    return uint32_t{cpu_.Peek16(vector * 4u + 2)} << 16 | cpu_.Peek16(vector * 4u);
}

void BootPc::UpdateRequest() { cpu_.SetInterruptRequest(card_.Controllers().Pending() >= 0); }

void BootPc::TakeInterrupt()
{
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
        cpu_.EndRun();
        return;
    }
    if (port == KEYBOARD_DATA_PORT || port == KEYBOARD_STATUS_PORT)
        return;
    card_.Out(port, value, interruptsEnabled);
    UpdateRequest();
}

void BootPc::OutWord(uint16_t port, uint16_t value, bool interruptsEnabled)
{
    card_.OutWord(port, value, interruptsEnabled);
    UpdateRequest();
}

}  // namespace dosvm
