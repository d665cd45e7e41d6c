/*
 * Runs a Unicorn x86 in 16-bit mode and turns the ways a run can end into events for the caller.
 * Run starts at CS:IP; while it lasts, OnCode sees an instruction before it executes and either
 * records it in lastAddress_ and lastSize_ or stops ahead of it and notes stopAddress_. The other
 * hooks act while an instruction executes and also stop through StopWith, which sets stopped_ and
 * event_. After the run, Run works out IP from those recorded addresses, so the caller can change
 * registers, enter an interrupt and call Run again.
 */
#include "dosvm/cpu.h"

#include <unicorn/unicorn.h>

#include <stdexcept>
#include <vector>

namespace dosvm {

namespace {

// Never reached: the run ends through a hook or an error.
constexpr uint64_t NO_END_ADDRESS = 0xFFFFFFFF;
// Unicorn reports an undecodable instruction to the code hook with a size
// no x86 instruction has.
constexpr uint32_t LONGEST_INSTRUCTION = 15;

int UnicornRegister(Reg reg)
{
    // Indexed by the value of Reg, so the order must match that enum: Reg::IP is 12 and picks the
    // last entry. FLAGS, value 13, has no entry; Get and Set handle it before they call this.
    static const int IDS[] = {UC_X86_REG_AX, UC_X86_REG_BX, UC_X86_REG_CX, UC_X86_REG_DX, UC_X86_REG_SI,
                              UC_X86_REG_DI, UC_X86_REG_BP, UC_X86_REG_SP, UC_X86_REG_CS, UC_X86_REG_DS,
                              UC_X86_REG_ES, UC_X86_REG_SS, UC_X86_REG_IP};
    return IDS[static_cast<int>(reg)];
}

bool IsPrefix(uint8_t byte)
{
    switch (byte) {
    case 0x26:
    case 0x2E:
    case 0x36:
    case 0x3E:
    case 0x64:
    case 0x65:  // segment overrides
    case 0x66:
    case 0x67:
    case 0xF0:
    case 0xF2:
    case 0xF3:
        return true;
    default:
        return false;
    }
}

bool IsStringInstruction(uint8_t opcode)
{
    // INS and OUTS are 6C to 6F, MOVS and CMPS A4 to A7, STOS, LODS and SCAS AA to AF. The gap at
    // A8 and A9 is TEST, which does not repeat.
    return (opcode >= 0x6C && opcode <= 0x6F) || (opcode >= 0xA4 && opcode <= 0xA7) ||
           (opcode >= 0xAA && opcode <= 0xAF);
}

// Unicorn hands a hook the user pointer given to uc_hook_add, which is this object; that is why
// Cpu must not be copied or moved while hooks are installed.
Cpu* Of(void* self) { return static_cast<Cpu*>(self); }

constexpr uint8_t PUSHF_OPCODE = 0x9C;
constexpr uint8_t TWO_BYTE_OPCODE = 0x0F;  // 386 instructions (on an 8086: POP CS)
constexpr uint16_t FLAGS_286_LACKS = 0xF000;

// What the 386 added in real mode: the FS and GS overrides and the operand-
// and address-size prefixes.
bool Is386Prefix(uint8_t byte) { return byte >= 0x64 && byte <= 0x67; }

// What the 8086 lacks of the 186 and 286: PUSHA, POPA, BOUND, PUSH and IMUL
// with an immediate, INS, OUTS, shifts by an immediate count, ENTER, LEAVE.
bool IsAfter8086(uint8_t opcode)
{
    return (opcode >= 0x60 && opcode <= 0x62) || (opcode >= 0x68 && opcode <= 0x6F) || opcode == 0xC0 ||
           opcode == 0xC1 || opcode == 0xC8 || opcode == 0xC9;
}

}  // namespace

Cpu::Cpu()
{
    uc_err err = uc_open(UC_ARCH_X86, UC_MODE_16, &uc_);
    if (err == UC_ERR_OK)
        err = uc_mem_map(uc_, 0, MEMORY_SIZE, UC_PROT_ALL);
    // The handles of these hooks are not kept: they stay until uc_close. Each step runs only if
    // the one before succeeded, so err keeps the first failure. A range of 1 to 0, begin above
    // end, means all addresses.
    uc_hook hook;
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc_, &hook, UC_HOOK_CODE, reinterpret_cast<void*>(OnCode), this, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc_, &hook, UC_HOOK_INTR, reinterpret_cast<void*>(OnInterrupt), this, 1, 0);
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(OnIn), this, 1, 0, UC_X86_INS_IN);
    if (err == UC_ERR_OK)
        err = uc_hook_add(uc_, &hook, UC_HOOK_INSN, reinterpret_cast<void*>(OnOut), this, 1, 0, UC_X86_INS_OUT);
    if (err != UC_ERR_OK) {
        // The destructor does not run when the constructor throws, so the engine has to be closed
        // here, unless it was never opened.
        if (uc_)
            uc_close(uc_);
        throw std::runtime_error(std::string("Unicorn: ") + uc_strerror(err));
    }
}

Cpu::~Cpu() { uc_close(uc_); }

// ---------------------------------------------------------------- memory

void Cpu::Read(uint32_t at, void* into, uint32_t count) const
{
    if (uc_mem_read(uc_, at, into, count) != UC_ERR_OK)
        throw std::out_of_range("read outside the PC's memory");
}

void Cpu::Write(uint32_t at, const void* from, uint32_t count)
{
    if (uc_mem_write(uc_, at, from, count) != UC_ERR_OK)
        throw std::out_of_range("write outside the PC's memory");
}

void Cpu::Fill(uint32_t at, uint8_t value, uint32_t count)
{
    std::vector<uint8_t> bytes(count, value);
    Write(at, bytes.data(), count);
}

uint8_t Cpu::Peek(uint32_t at) const
{
    uint8_t value;
    Read(at, &value, 1);
    return value;
}

// Low byte first: 34 12 in memory gives 0x1234. The second byte is at the next linear address,
// even when the first was at offset FFFF of its segment.
uint16_t Cpu::Peek16(uint32_t at) const { return static_cast<uint16_t>(Peek(at) | Peek(at + 1) << 8); }

void Cpu::Poke(uint32_t at, uint8_t value) { Write(at, &value, 1); }

void Cpu::Poke16(uint32_t at, uint16_t value)
{
    uint8_t bytes[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    Write(at, bytes, 2);
}

// ---------------------------------------------------------------- registers

uint16_t Cpu::Get(Reg reg) const
{
    if (reg == Reg::FLAGS) {
        uint32_t flags = 0;
        uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
        return static_cast<uint16_t>(flags);
    }
    uint16_t value = 0;
    uc_reg_read(uc_, UnicornRegister(reg), &value);
    return value;
}

void Cpu::Set(Reg reg, uint16_t value)
{
    if (reg == Reg::FLAGS) {
        // Only the low 16 bits are the caller's; the upper half of EFLAGS is read back and kept.
        uint32_t flags = 0;
        uc_reg_read(uc_, UC_X86_REG_EFLAGS, &flags);
        flags = (flags & 0xFFFF0000u) | value;
        uc_reg_write(uc_, UC_X86_REG_EFLAGS, &flags);
        return;
    }
    uc_reg_write(uc_, UnicornRegister(reg), &value);
}

void Cpu::SetUpperHalves(uint16_t value)
{
    static const int WIDE[] = {UC_X86_REG_EAX, UC_X86_REG_EBX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                               UC_X86_REG_ESI, UC_X86_REG_EDI, UC_X86_REG_EBP, UC_X86_REG_ESP};
    for (int id : WIDE) {
        // The low half survives: with value 0xDEAD, an EAX of 0x00001234 becomes 0xDEAD1234.
        uint32_t wide = 0;
        uc_reg_read(uc_, id, &wide);
        wide = (uint32_t{value} << 16) | (wide & 0xFFFF);
        uc_reg_write(uc_, id, &wide);
    }
}

void Cpu::Push(uint16_t value)
{
    // The cast makes SP wrap within the segment as on the CPU: from 0 it goes to FFFE, and Pop
    // brings it from FFFE back to 0.
    uint16_t sp = static_cast<uint16_t>(Get(Reg::SP) - 2);
    Set(Reg::SP, sp);
    Poke16(Linear(Get(Reg::SS), sp), value);
}

uint16_t Cpu::Pop()
{
    uint16_t sp = Get(Reg::SP);
    uint16_t value = Peek16(Linear(Get(Reg::SS), sp));
    Set(Reg::SP, static_cast<uint16_t>(sp + 2));
    return value;
}

void Cpu::JumpTo(uint16_t segment, uint16_t offset)
{
    Set(Reg::CS, segment);
    Set(Reg::IP, offset);
}

void Cpu::Interrupt(uint8_t vector)
{
    // Read before IF and TF are cleared, so that the handler's IRET restores them. The push order
    // leaves IP on top, then CS, then FLAGS, as IRET pops them.
    uint16_t flags = Get(Reg::FLAGS);
    Push(flags);
    Push(Get(Reg::CS));
    Push(Get(Reg::IP));
    Set(Reg::FLAGS, static_cast<uint16_t>(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
    // An entry is four bytes, offset first: for vector 21h the offset is at 0x84 and the segment
    // at 0x86.
    JumpTo(Peek16(vector * 4u + 2), Peek16(vector * 4u));
}

// ---------------------------------------------------------------- running

Cpu::Event Cpu::Run()
{
    // Must be cleared before the start, or OnCode would ignore every instruction of this run.
    // UINT64_MAX in stopAddress_ means that no hook has noted an address, and SetIpAt then leaves
    // IP alone.
    stopped_ = false;
    stopAddress_ = UINT64_MAX;
    uint64_t begin = Linear(Get(Reg::CS), Get(Reg::IP));
    // The two zeros give Unicorn no time or instruction limit; OnCode does the bounding.
    uc_err err = uc_emu_start(uc_, begin, NO_END_ADDRESS, 0, 0);
    switch (err) {
    case UC_ERR_OK:
        break;
    case UC_ERR_INSN_INVALID:
        // OnCode noted the undecodable instruction in stopAddress_ and returned early, so
        // lastAddress_ still names the one before it.
        SetIpAt(stopAddress_);
        return {Stop::INVALID, 0, {}};
    case UC_ERR_FETCH_UNMAPPED:
    case UC_ERR_READ_UNMAPPED:
    case UC_ERR_WRITE_UNMAPPED:
        SetIpAt(lastAddress_);
        return {Stop::OUTSIDE_MEMORY, 0, uc_strerror(err)};
    default:
        SetIpAt(lastAddress_);
        return {Stop::OTHER, 0, uc_strerror(err)};
    }
    uint32_t last = static_cast<uint32_t>(lastAddress_);
    if (stopped_) {
        switch (event_.stop) {
        case Stop::LIMIT:
        case Stop::ALARM:
        case Stop::IRQ_WINDOW:
        case Stop::NOT_ON_PROCESSOR:
        case Stop::BREAKPOINT:
            // These stops come before the instruction executes, so IP must point at it for the
            // next Run to execute it.
            SetIpAt(stopAddress_);
            break;
        case Stop::ENDED:
            SetIpAt(lastAddress_ + lastSize_);
            break;
        case Stop::INTERRUPT:
            // Unicorn reports INT instructions and CPU exceptions through the same hook; the bytes
            // of the last instruction tell them apart. INT 21h at 0x10100 is two bytes long, so IP
            // goes to 0x10102. A DIV that raises vector 0 becomes EXCEPTION, with IP still at the
            // DIV.
            if (IsSoftwareInterrupt(last, event_.vector)) {
                SetIpAt(lastAddress_ + lastSize_);
            } else {
                event_.stop = Stop::EXCEPTION;
                SetIpAt(lastAddress_);
            }
            break;
        default:
            SetIpAt(lastAddress_);
        }
        return event_;
    }
    // Unicorn ends a run by itself only after HLT.
    if (lastAddress_ < MEMORY_SIZE && Peek(last + PrefixLength(last)) == 0xF4) {
        // Past the HLT, so that an interrupt entered now returns to the instruction after it.
        SetIpAt(lastAddress_ + lastSize_);
        return {Stop::HALT, 0, {}};
    }
    return {Stop::OTHER, 0, "the CPU stopped for no reason it gave"};
}

// Real mode: CS's base is its value times 16.
void Cpu::SetIpAt(uint64_t linear)
{
    // Skips the UINT64_MAX that stands for no address. With CS at 0x1000, linear 0x10105 gives IP
    // 0x0105.
    if (linear < MEMORY_SIZE)
        Set(Reg::IP, static_cast<uint16_t>(linear - Linear(Get(Reg::CS), 0)));
}

bool Cpu::IsSoftwareInterrupt(uint32_t at, uint8_t vector) const
{
    // Tests the 64-bit address, since at is its truncated copy: before any instruction has begun,
    // Peek would throw on it.
    if (lastAddress_ >= MEMORY_SIZE)
        return false;
    uint8_t opcode = Peek(at + PrefixLength(at));
    // The operand must match too: an INT 21h that itself raises another vector counts as an
    // exception.
    return (opcode == 0xCD && Peek(at + PrefixLength(at) + 1) == vector) || (opcode == 0xCC && vector == 3) ||
           (opcode == 0xCE && vector == 4);
}

void Cpu::WatchWrites(WriteWatch watch, uint32_t until)
{
    // There is one writeHook_, so the previous hook has to go before its handle is overwritten.
    EndWatch();
    uc_hook hook;
    if (uc_hook_add(uc_, &hook, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(OnWrite), this, 1, 0) != UC_ERR_OK)
        throw std::runtime_error("Unicorn: no write hook");
    writeHook_ = hook;
    watch_ = std::move(watch);
    watchUntil_ = until;
}

void Cpu::EndWatch()
{
    // watch_ doubles as the mark that writeHook_ is valid; without a watch there is nothing to
    // delete.
    if (!watch_)
        return;
    uc_hook_del(uc_, writeHook_);
    watch_ = nullptr;
}

void Cpu::OnWrite(uc_struct*, int, uint64_t address, int size, int64_t, void* self)
{
    Cpu* cpu = Of(self);
    if (cpu->stopped_ || !cpu->watch_)
        return;
    std::string refused = cpu->watch_(static_cast<uint32_t>(address), static_cast<uint32_t>(size));
    if (!refused.empty()) {
        // StopWith replaces event_ with one whose detail is empty, so the reason has to be stored
        // after it.
        cpu->StopWith(Stop::WATCH);
        cpu->event_.detail = refused;
    }
}

void Cpu::StopWith(Stop stop, uint8_t vector)
{
    stopped_ = true;
    event_ = Event{stop, vector, {}};
    uc_emu_stop(uc_);
}

std::vector<uint32_t> Cpu::RecentAddresses() const
{
    std::vector<uint32_t> addresses;
    // With 20 instructions counted and 16 slots, i runs from 4 to 19, reading slots 4 to 15 and
    // then 0 to 3. With 5 counted, it reads slots 0 to 4.
    uint64_t count = instructions_ < RECENT ? instructions_ : RECENT;
    for (uint64_t i = instructions_ - count; i < instructions_; i++)
        addresses.push_back(recent_[i % RECENT]);
    return addresses;
}

uint32_t Cpu::PrefixLength(uint32_t at) const
{
    uint32_t length = 0;
    // Counts at most four prefix bytes: F3 26 A4 gives 2, which puts the opcode at at + 2.
    while (length < 4 && IsPrefix(Peek(at + length)))
        length++;
    return length;
}

bool Cpu::RepeatsLastInstruction(uint64_t address) const
{
    // Unicorn calls the code hook again for each step of a repeated string instruction, at the
    // same address. The address alone is not enough, as a jump to itself repeats it too; hence the
    // test for F2 or F3 and a string opcode.
    if (address != lastAddress_)
        return false;
    uint32_t at = static_cast<uint32_t>(address);
    uint32_t prefixes = PrefixLength(at);
    bool repeated = false;
    for (uint32_t i = 0; i < prefixes; i++)
        repeated = repeated || Peek(at + i) == 0xF2 || Peek(at + i) == 0xF3;
    return repeated && IsStringInstruction(Peek(at + prefixes));
}

// STI, MOV SS and POP SS hold external interrupts off for one instruction.
bool Cpu::InInterruptShadow() const
{
    if (lastAddress_ >= MEMORY_SIZE)
        return false;
    uint32_t at = static_cast<uint32_t>(lastAddress_);
    at += PrefixLength(at);
    uint8_t opcode = Peek(at);
    // FB is STI and 17 is POP SS. 8E loads a segment register chosen by bits 3 to 5 of the next
    // byte: 8E D0 gives 2, which is SS, while 8E D8 gives 3, DS, and casts no shadow.
    return opcode == 0xFB || opcode == 0x17 || (opcode == 0x8E && ((Peek(at + 1) >> 3) & 7) == 2);
}

bool Cpu::OlderProcessorHas(uint32_t at) const
{
    uint32_t prefixes = PrefixLength(at);
    for (uint32_t i = 0; i < prefixes; i++)
        if (Is386Prefix(Peek(at + i)))
            return false;
    uint8_t opcode = Peek(at + prefixes);
    return opcode != TWO_BYTE_OPCODE && !(model_ == CpuModel::I8086 && IsAfter8086(opcode));
}

// The FLAGS word the PUSHF just executed stored, as the older processor
// would have stored it.
void Cpu::ShowPushedFlagsAsOlderProcessor()
{
    if (!flagsPushed_)
        return;
    // Cleared so that the word is changed once. For a stored 0x3246, the 8086 shows 0xF246 and the
    // 286 0x0246.
    flagsPushed_ = false;
    uint32_t at = Linear(Get(Reg::SS), Get(Reg::SP));
    uint16_t flags = Peek16(at);
    Poke16(at, model_ == CpuModel::I8086 ? flags | FLAGS_286_LACKS : flags & ~FLAGS_286_LACKS);
}

void Cpu::OnCode(uc_struct*, uint64_t address, uint32_t size, void* self)
{
    Cpu* cpu = Of(self);
    if (cpu->stopped_)
        return;
    bool older = cpu->model_ != CpuModel::I386;
    // Comes before every stop below, while SS:SP still points at the word PUSHF stored; an
    // interrupt entered at such a stop would move SP.
    if (older)
        cpu->ShowPushedFlagsAsOlderProcessor();
    if (cpu->watch_ && address == cpu->watchUntil_)
        cpu->EndWatch();
    if (size > LONGEST_INSTRUCTION) {  // the CPU is about to report it invalid
        cpu->stopAddress_ = address;
        return;
    }
    for (size_t i = 0; i < cpu->breakpoints_.size(); i++) {
        if (cpu->breakpoints_[i] == address) {
            // Removed before the stop, or the next Run would stop here again without executing
            // anything. An address added twice stops twice, as one entry goes each time.
            cpu->breakpoints_.erase(cpu->breakpoints_.begin() + static_cast<std::ptrdiff_t>(i));
            cpu->stopAddress_ = address;
            cpu->StopWith(Stop::BREAKPOINT);
            return;
        }
    }
    // A limit of 100 lets steps 0 to 99 execute and stops before the next. A stop does not advance
    // steps_, so Run keeps returning LIMIT until the limit is raised; when the alarm is due as
    // well, LIMIT wins.
    if (cpu->steps_ >= cpu->limit_) {
        cpu->stopAddress_ = address;
        cpu->StopWith(Stop::LIMIT);
        return;
    }
    if (cpu->steps_ >= cpu->alarm_) {
        cpu->stopAddress_ = address;
        cpu->StopWith(Stop::ALARM);
        return;
    }
    if (cpu->interruptRequest_ && cpu->InterruptsEnabled() && !cpu->InInterruptShadow()) {
        cpu->stopAddress_ = address;
        cpu->StopWith(Stop::IRQ_WINDOW);
        return;
    }
    uint32_t at = static_cast<uint32_t>(address);
    if (older && !cpu->OlderProcessorHas(at)) {
        cpu->stopAddress_ = address;
        cpu->StopWith(Stop::NOT_ON_PROCESSOR);
        return;
    }
    // Noted before PUSHF executes; the word is on the stack only when the next instruction reaches
    // this hook.
    if (older)
        cpu->flagsPushed_ = cpu->Peek(at + cpu->PrefixLength(at)) == PUSHF_OPCODE;
    // Has to come before lastAddress_ is updated, because it compares this address with the
    // previous one.
    if (!cpu->RepeatsLastInstruction(address)) {
        cpu->recent_[cpu->instructions_ % RECENT] = static_cast<uint32_t>(address);
        cpu->instructions_++;
    }
    cpu->steps_++;
    cpu->lastAddress_ = address;
    cpu->lastSize_ = size;
}

void Cpu::OnInterrupt(uc_struct*, uint32_t vector, void* self)
{
    Cpu* cpu = Of(self);
    // A stop already recorded in this run keeps its event.
    if (!cpu->stopped_)
        cpu->StopWith(Stop::INTERRUPT, static_cast<uint8_t>(vector));
}

uint32_t Cpu::OnIn(uc_struct*, uint32_t port, int size, void* self)
{
    Cpu* cpu = Of(self);
    if (size == 4) {
        cpu->StopWith(Stop::PORT_WIDTH);
        return 0xFFFFFFFF;
    }
    cpu->portAccesses_++;
    if (!cpu->ports_)
        return 0xFFFF;
    bool enabled = cpu->InterruptsEnabled();
    uint16_t at = static_cast<uint16_t>(port);
    uint32_t value = cpu->ports_->In(at, enabled);
    // The low byte is read first, then the next port, which wraps from FFFF to 0: 34 and then 12
    // gives 0x1234. Both reads get the same interrupt state.
    if (size == 2)  // an 8-bit bus answers a word read as two byte reads
        value |= uint32_t{cpu->ports_->In(static_cast<uint16_t>(at + 1), enabled)} << 8;
    return value;
}

void Cpu::OnOut(uc_struct*, uint32_t port, int size, uint32_t value, void* self)
{
    Cpu* cpu = Of(self);
    if (size == 4) {
        cpu->StopWith(Stop::PORT_WIDTH);
        return;
    }
    cpu->portAccesses_++;
    if (!cpu->ports_)
        return;
    bool enabled = cpu->InterruptsEnabled();
    // Unlike a word read, a word write reaches the handler as one call, so splitting it is up to
    // the handler.
    if (size == 2)
        cpu->ports_->OutWord(static_cast<uint16_t>(port), static_cast<uint16_t>(value), enabled);
    else
        cpu->ports_->Out(static_cast<uint16_t>(port), static_cast<uint8_t>(value), enabled);
}

}  // namespace dosvm
