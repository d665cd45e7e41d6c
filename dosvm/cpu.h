// The test PC's processor and memory: a real-mode x86 on Unicorn.
//
// Run() executes until something needs the PC's attention (a software
// interrupt, an interrupt window, a halt, the instruction bound, a fault) and
// reports it; the caller acts on it with a clean CPU state and runs again.
// Hooks never change the program counter themselves, and IP is set from the
// linear addresses the hooks saw: Unicorn leaves it stale when a run stops
// in the middle of a translated block.
#pragma once

#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

struct uc_struct;

namespace dosvm {

// 1 MB and the 64 KB above it that FFFF:FFFF reaches (no A20 wrap-around).
constexpr uint32_t MEMORY_SIZE = 0x110000;

constexpr uint16_t FLAG_CARRY = 0x0001;
constexpr uint16_t FLAG_TRAP = 0x0100;
constexpr uint16_t FLAG_INTERRUPT = 0x0200;

inline uint32_t Linear(uint16_t segment, uint16_t offset) { return (uint32_t{segment} << 4) + offset; }

// Where IN and OUT go.
class PortHandler {
public:
    virtual ~PortHandler() = default;
    virtual uint8_t In(uint16_t port, bool interruptsEnabled) = 0;
    virtual void Out(uint16_t port, uint8_t value, bool interruptsEnabled) = 0;
    virtual void OutWord(uint16_t port, uint16_t value, bool interruptsEnabled) = 0;
};

enum class Reg { AX, BX, CX, DX, SI, DI, BP, SP, CS, DS, ES, SS, IP, FLAGS };

// The processor the PC acts as. Unicorn is a 386 or later; as an older one
// the PC shows what PUSHF stores as that processor stores it (bits 12 to 15
// of FLAGS always set on an 8086, always clear on a 286 in real mode: the
// test that tells them from a 386) and stops before an instruction that
// processor does not have.
enum class CpuModel { I8086, I286, I386 };

class Cpu {
public:
    enum class Stop {
        INTERRUPT,         // an INT instruction (INT n, INT3, INTO); IP is past it
        EXCEPTION,         // a CPU exception; IP is at the instruction that raised it
        IRQ_WINDOW,        // an interrupt request is pending and the CPU would take it now
        HALT,              // HLT executed
        LIMIT,             // the instruction bound was reached
        ALARM,             // the step the alarm was set to was reached; IP is at the next instruction
        INVALID,           // an instruction the CPU does not know
        OUTSIDE_MEMORY,    // a fetch, read or write beyond the PC's memory
        PORT_WIDTH,        // a 32-bit IN or OUT, which no device here answers
        NOT_ON_PROCESSOR,  // an instruction the processor acted as does not have
        WATCH,             // a write the write watch refused; detail says why, IP is at the instruction
        ENDED,             // a device asked for the end of the run (EndRun); IP is past the instruction
        BREAKPOINT,        // the instruction at the breakpoint is next; IP is at it
        OTHER,             // any other Unicorn error; detail says which
    };
    struct Event {
        Stop stop;
        uint8_t vector = 0;
        std::string detail;
    };

    Cpu();  // throws std::runtime_error when Unicorn cannot start
    ~Cpu();
    Cpu(const Cpu&) = delete;
    Cpu& operator=(const Cpu&) = delete;

    // ------------------------------------------------------------ memory (linear addresses)
    uint8_t Peek(uint32_t at) const;
    uint16_t Peek16(uint32_t at) const;
    void Poke(uint32_t at, uint8_t value);
    void Poke16(uint32_t at, uint16_t value);
    void Read(uint32_t at, void* into, uint32_t count) const;
    void Write(uint32_t at, const void* from, uint32_t count);
    void Fill(uint32_t at, uint8_t value, uint32_t count);

    // ------------------------------------------------------------ registers
    uint16_t Get(Reg reg) const;
    void Set(Reg reg, uint16_t value);
    // DOS leaves the upper halves of the 32-bit registers undefined.
    void SetUpperHalves(uint16_t value);
    bool Carry() const { return Get(Reg::FLAGS) & FLAG_CARRY; }
    bool InterruptsEnabled() const { return Get(Reg::FLAGS) & FLAG_INTERRUPT; }

    void Push(uint16_t value);
    uint16_t Pop();
    void JumpTo(uint16_t segment, uint16_t offset);
    // What the CPU does for INT vector: push FLAGS, CS and IP, clear IF and
    // TF, and continue at the vector's address in the interrupt table.
    void Interrupt(uint8_t vector);

    // ------------------------------------------------------------ running
    // Without a handler every port reads 0xFF and writes vanish.
    void SetPorts(PortHandler* ports) { ports_ = ports; }
    // While set, Run() stops with IRQ_WINDOW before the first instruction at
    // which the CPU accepts an external interrupt.
    void SetInterruptRequest(bool pending) { interruptRequest_ = pending; }
    void SetInstructionLimit(uint64_t limit) { limit_ = limit; }
    // Run() stops with ALARM before the step of this number (Steps()).
    void SetAlarm(uint64_t step) { alarm_ = step; }
    void SetModel(CpuModel model) { model_ = model; }
    // While set, every memory write is shown to the watch first (its linear
    // address and size); a reason it gives ends the run with WATCH. The
    // watch ends by itself at the first instruction at linear `until`.
    using WriteWatch = std::function<std::string(uint32_t at, uint32_t size)>;
    void WatchWrites(WriteWatch watch, uint32_t until);
    CpuModel Model() const { return model_; }
    Event Run();
    // From a port handler: the run stops after the instruction now executing.
    void EndRun() { StopWith(Stop::ENDED); }
    // The run stops once before the instruction at linear address at; that
    // breakpoint is gone then (others stay).
    void AddBreakpoint(uint32_t at) { breakpoints_.push_back(at); }

    // A repeated string instruction counts once, as the CPU retires it; the
    // bound counts each of its steps, so that none runs past it.
    uint64_t Instructions() const { return instructions_; }
    // The steps the instruction bound counts: every step of a repeated
    // string instruction, the time it takes.
    uint64_t Steps() const { return steps_; }
    uint64_t PortAccesses() const { return portAccesses_; }
    // The linear addresses of the last instructions executed, oldest first:
    // how a run that went astray got where it is.
    std::vector<uint32_t> RecentAddresses() const;

private:
    static void OnCode(uc_struct* uc, uint64_t address, uint32_t size, void* self);
    static void OnInterrupt(uc_struct* uc, uint32_t vector, void* self);
    static uint32_t OnIn(uc_struct* uc, uint32_t port, int size, void* self);
    static void OnOut(uc_struct* uc, uint32_t port, int size, uint32_t value, void* self);
    static void OnWrite(uc_struct* uc, int type, uint64_t address, int size, int64_t value, void* self);
    void EndWatch();

    void StopWith(Stop stop, uint8_t vector = 0);
    void SetIpAt(uint64_t linear);
    bool IsSoftwareInterrupt(uint32_t at, uint8_t vector) const;
    bool RepeatsLastInstruction(uint64_t address) const;
    bool InInterruptShadow() const;
    bool OlderProcessorHas(uint32_t at) const;
    void ShowPushedFlagsAsOlderProcessor();
    uint32_t PrefixLength(uint32_t at) const;

    uc_struct* uc_ = nullptr;
    PortHandler* ports_ = nullptr;
    bool interruptRequest_ = false;
    CpuModel model_ = CpuModel::I386;
    bool flagsPushed_ = false;  // the last instruction was PUSHF
    uint64_t limit_ = UINT64_MAX;
    uint64_t alarm_ = UINT64_MAX;
    std::vector<uint64_t> breakpoints_;
    uint64_t steps_ = 0;
    uint64_t instructions_ = 0;
    uint64_t portAccesses_ = 0;
    uint64_t lastAddress_ = UINT64_MAX;  // of the last instruction the CPU began
    uint32_t lastSize_ = 0;
    uint64_t stopAddress_ = UINT64_MAX;  // of the instruction a hook stopped before
    static constexpr size_t RECENT = 16;
    uint32_t recent_[RECENT] = {};
    bool stopped_ = false;
    Event event_{Stop::OTHER, 0, {}};
    WriteWatch watch_;
    uint32_t watchUntil_ = 0;
    size_t writeHook_ = 0;
};

}  // namespace dosvm
