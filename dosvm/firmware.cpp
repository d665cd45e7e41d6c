#include "dosvm/firmware.h"

#include <cstdio>
#include <vector>

#include "dosvm/bios.h"
#include "dosvm/cpu.h"
#include "dosvm/program.h"
#include "sim/virtual_card.h"
#include "standin/bios.h"
#include "standin/text.h"

namespace dosvm {

namespace {

constexpr uint8_t INT_OPCODE = 0xCD;
constexpr uint8_t IRET_OPCODE = 0xCF;
constexpr uint16_t BIOS_DATA_END = 0x500;
constexpr uint32_t NO_MEMORY_START = 0xA0000;
constexpr uint32_t ROM_START = 0xF0000;
constexpr uint8_t NO_MEMORY = 0xFF;

constexpr uint8_t CURRENT_DRIVE = 2;  // C:
// DOS 1's last function: it answers a later one (the version call, the
// exit with a code) with AL = 0 and does nothing.
constexpr uint8_t DOS1_LAST_FUNCTION = 0x2E;
// A disk call's code in AX after Fail at int 24h, and a close's.
constexpr uint16_t FAILED_DISK_CALL = DOS_ACCESS_DENIED;
constexpr uint16_t FAILED_CLOSE = DOS_INVALID_HANDLE;
constexpr size_t NAME_LIMIT = 256;

uint8_t High(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t Low(uint16_t value) { return static_cast<uint8_t>(value); }

uint8_t DriveOf(const std::string& name)
{
    if (name.size() >= 2 && name[1] == ':') {
        char letter = name[0] & ~0x20;
        if (letter >= 'A' && letter <= 'Z')
            return static_cast<uint8_t>(letter - 'A');
    }
    return CURRENT_DRIVE;
}

}  // namespace

const BreakableCall* BreakableCallOf(uint8_t function)
{
    static constexpr BreakableCall CALLS[] = {
        {DOS_FN_SET_VECTOR, "vector", BreakableCall::BY_VECTOR},
        {DOS_FN_GET_VECTOR, "vector", BreakableCall::BY_VECTOR},
        {DOS_FN_CREATE, "create", BreakableCall::BY_NAME},
        {DOS_FN_OPEN, "open", BreakableCall::BY_NAME},
        {DOS_FN_CLOSE, "close", BreakableCall::BY_HANDLE},
        {DOS_FN_READ, "read", BreakableCall::BY_HANDLE},
        {DOS_FN_WRITE, "write", BreakableCall::BY_HANDLE},
        {DOS_FN_SEEK, "seek", BreakableCall::BY_HANDLE},
        {DOS_FN_DELETE, "delete", BreakableCall::BY_NAME},
        {DOS_FN_ATTRIBUTES, "attr", BreakableCall::BY_NAME},
        {DOS_FN_RENAME, "rename", BreakableCall::BY_NAME},
        {DOS_FN_INPUT_STATUS, "status", BreakableCall::BY_CONSOLE},
    };
    for (const BreakableCall& call : CALLS)
        if (call.function == function)
            return &call;
    return nullptr;
}

Firmware::Firmware(Cpu& cpu, VirtualCard& card, dosfs::Disk& disk) : cpu_(cpu), card_(card), disk_(disk) {}

void Firmware::Install()
{
    cpu_.Fill(0, 0, BIOS_DATA_END);
    cpu_.Fill(NO_MEMORY_START, NO_MEMORY, MEMORY_SIZE - NO_MEMORY_START);
    for (int vector = 0; vector < 256; vector++) {
        uint8_t entry[] = {INT_OPCODE, static_cast<uint8_t>(vector), IRET_OPCODE};
        cpu_.Write(ROM_START + vector * ENTRY_BYTES, entry, sizeof entry);
        uint32_t address = card_.Vector(static_cast<uint8_t>(vector));
        cpu_.Poke16(vector * 4u, static_cast<uint16_t>(address));
        cpu_.Poke16(vector * 4u + 2, static_cast<uint16_t>(address >> 16));
    }
    for (uint16_t resume : {RESUME_CRITICAL, RESUME_BREAK}) {
        uint8_t trap[] = {INT_OPCODE, 0xFF};
        cpu_.Write(ROM_START + resume, trap, sizeof trap);
    }
    // Drive C:'s device header: no next driver, a block device, one unit.
    uint8_t header[] = {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 1};
    cpu_.Write(ROM_START + DEVICE_HEADER, header, sizeof header);
    cpu_.Poke16(0x413, 640);  // conventional memory in KB
    cpu_.Poke(0x449, 3);      // 80 x 25 colour text
    cpu_.Poke16(0x44A, 80);
}

void Firmware::SaveVectors(bool restoreFromPsp)
{
    if (restoreFromPsp) {
        uint8_t saved[12];
        cpu_.Read(Linear(PSP_SEGMENT, PSP_SAVED_VECTORS), saved, sizeof saved);
        cpu_.Write(DOS_TERMINATE_ADDRESS_VECTOR * 4, saved, sizeof saved);
    }
    for (int vector = 0; vector < 256; vector++) {
        uint32_t address = uint32_t{cpu_.Peek16(vector * 4u + 2)} << 16 | cpu_.Peek16(vector * 4u);
        card_.SetVector(static_cast<uint8_t>(vector), address);
    }
}

void Firmware::Trap(uint16_t at)
{
    if (at < RESUME_CRITICAL && at % ENTRY_BYTES == 0)
        Service(static_cast<uint8_t>(at / ENTRY_BYTES));
    else if (at == RESUME_CRITICAL)
        ResumeCritical();
    else if (at == RESUME_BREAK)
        ResumeBreak();
    else
        Fail(Format("INT executed in the ROM at F000:%04X, where no entry point is", at));
}

void Firmware::Fail(const std::string& why)
{
    if (!failure_.empty())  // the first failure tells; one found at the exit counts
        return;
    ended_ = true;
    failure_ = why;
}

// DOS closes every file the program left open.
void Firmware::Exit(uint8_t code)
{
    ended_ = true;
    exitCode_ = code;
    leftOpen_ = disk_.CloseAll();
    if (inBreakHandler_)
        leftOpen_.clear();
}

// Where the INT that brought us here was, from the frame it pushed.
std::string Firmware::Caller(uint16_t length) const
{
    uint32_t frame = Linear(cpu_.Get(Reg::SS), cpu_.Get(Reg::SP));
    return Format("%04X:%04X", cpu_.Peek16(frame + 2), static_cast<uint16_t>(cpu_.Peek16(frame) - length));
}

void Firmware::Service(uint8_t vector)
{
    switch (vector) {
    case BIOS_VIDEO_VECTOR:
        Video();
        return;
    case DOS_TERMINATE_VECTOR:
        Exit(0);
        return;
    case DOS_CALL_VECTOR:
        Dos();
        return;
    case DOS_BREAK_VECTOR:  // DOS's own Ctrl-Break handler: the program ends
        Exit(DOS_BREAK_RETURN_CODE);
        return;
    case DOS_CRITICAL_VECTOR:  // DOS's own handler asks Abort, Retry, Fail: this PC's user answers Fail
        cpu_.Set(Reg::AX, static_cast<uint16_t>((cpu_.Get(Reg::AX) & 0xFF00) | CRITICAL_FAIL));
        return;
    }
    for (int slave = 0; slave < 2; slave++) {
        uint8_t base = card_.Controllers().Chip(slave).vectorBase;
        if (vector >= base && vector < base + 8) {
            UnexpectedInterrupt(slave * 8 + vector - base);
            return;
        }
    }
    Unsupported(vector);
}

void Firmware::Unsupported(uint8_t vector)
{
    std::string why = Format("int %02Xh with AX=%04X at %s: not a service of this PC", vector, cpu_.Get(Reg::AX),
                             Caller(vector == 3 ? 1 : 2).c_str());
    if (vector == 3)
        why += " (a breakpoint, or a jump into memory nothing was loaded into)";
    Fail(why);
}

// The PC's own handler of a hardware interrupt that the program left alone
// (standin/bios.h). A software INT to one of these vectors, with nothing in
// service, is no interrupt at all.
void Firmware::UnexpectedInterrupt(int irq)
{
    const vcard::ControllerChip& chip = card_.Controllers().Chip(irq >= 8);
    if (!(chip.inService & (1u << (irq & 7)))) {
        Unsupported(static_cast<uint8_t>(chip.vectorBase + (irq & 7)));
        return;
    }
    if (irq == 0) {
        TimerTick();
        return;
    }
    int next = bios::UnhookedIrq(irq, [this](uint16_t port, uint8_t value) { card_.Out(port, value, false); });
    if (next >= 0)
        cpu_.Interrupt(static_cast<uint8_t>(card_.Controllers().Chip(0).vectorBase + next));
}

// The BIOS's timer handler: one tick more at 0040:006C, and the end of the
// interrupt, which is not the program's access and stays off the trace.
// (The BIOS's int 1Ch, which nothing here hooks, is left out.)
void Firmware::TimerTick()
{
    CountTimerTick(cpu_);
    card_.EndTimerInterrupt();
}

// ---------------------------------------------------------------- int 10h

void Firmware::Video()
{
    uint16_t ax = cpu_.Get(Reg::AX);
    if (High(ax) != BIOS_TELETYPE) {
        Unsupported(BIOS_VIDEO_VECTOR);
        return;
    }
    char c = static_cast<char>(Low(ax));
    if (screen_)
        screen_(&c, 1);
}

// ---------------------------------------------------------------- int 21h

std::string Firmware::ReadName(uint16_t segment, uint16_t offset, bool* ok) const
{
    std::string name;
    uint32_t at = Linear(segment, offset);
    for (size_t i = 0; i < NAME_LIMIT; i++) {
        char c = static_cast<char>(cpu_.Peek(at + static_cast<uint32_t>(i)));
        if (!c) {
            *ok = true;
            return name;
        }
        name += c;
    }
    *ok = false;
    return name;
}

void Firmware::Console(int handle, const char* bytes, size_t count)
{
    if (handle == 1 && stdout_)
        stdout_(bytes, count);
    else if ((handle == 0 || handle == 2) && screen_)
        screen_(bytes, count);
}

void Firmware::Dos()
{
    uint16_t ax = cpu_.Get(Reg::AX);
    uint8_t function = High(ax);
    uint8_t al = Low(ax);
    uint16_t bx = cpu_.Get(Reg::BX);
    uint16_t cx = cpu_.Get(Reg::CX);
    uint16_t ds = cpu_.Get(Reg::DS);
    uint16_t dx = cpu_.Get(Reg::DX);
    uint32_t buffer = Linear(ds, dx);
    if (dosMajor_ < 2 && function > DOS1_LAST_FUNCTION) {
        cpu_.Set(Reg::AX, static_cast<uint16_t>(ax & 0xFF00));
        return;
    }

    bool nameOk = true;
    std::string name;
    if (function == DOS_FN_CREATE || function == DOS_FN_OPEN || function == DOS_FN_DELETE ||
        function == DOS_FN_ATTRIBUTES || function == DOS_FN_RENAME) {
        name = ReadName(ds, dx, &nameOk);
        if (!nameOk) {
            Reply({DOS_PATH_NOT_FOUND});
            return;
        }
    }
    if (BreakAtEntry(function, al, bx, name))
        return;

    uint16_t handle = 0;
    uint16_t done = 0;
    switch (function) {
    case DOS_FN_PRINT_STRING: {  // up to the "$"
        std::string text;
        for (uint32_t i = 0; i < 0x10000; i++) {
            char c = static_cast<char>(cpu_.Peek(buffer + i));
            if (c == '$')
                break;
            text += c;
        }
        Console(DOS_STDOUT, text.data(), text.size());
        cpu_.Set(Reg::AX, static_cast<uint16_t>((ax & 0xFF00) | '$'));
        return;
    }
    case DOS_FN_INPUT_STATUS:  // no keyboard on this PC: no key waits
        cpu_.Set(Reg::AX, static_cast<uint16_t>(ax & 0xFF00));
        return;
    case DOS_FN_SET_VECTOR:  // AL to DS:DX
        cpu_.Poke16(al * 4u, dx);
        cpu_.Poke16(al * 4u + 2, ds);
        return;
    case DOS_FN_VERSION:  // AL major, AH minor; BX and CX no OEM, no serial number
        cpu_.Set(Reg::AX, static_cast<uint16_t>(dosMinor_ << 8 | dosMajor_));
        cpu_.Set(Reg::BX, 0);
        cpu_.Set(Reg::CX, 0);
        return;
    case DOS_FN_GET_VECTOR:  // AL into ES:BX
        cpu_.Set(Reg::BX, cpu_.Peek16(al * 4u));
        cpu_.Set(Reg::ES, cpu_.Peek16(al * 4u + 2));
        return;
    case DOS_FN_CREATE: {
        uint16_t error = disk_.Create(name.c_str(), cx, &handle);
        FileCall({true, CRITICAL_AREA_DIRECTORY, FAILED_DISK_CALL}, DriveOf(name), error, {0, true, handle});
        return;
    }
    case DOS_FN_OPEN: {
        uint16_t error = disk_.Open(name.c_str(), al, &handle);
        FileCall({false, CRITICAL_AREA_DIRECTORY, FAILED_DISK_CALL}, DriveOf(name), error, {0, true, handle});
        return;
    }
    case DOS_FN_CLOSE:
        FileCall({true, CRITICAL_AREA_FAT, FAILED_CLOSE}, CURRENT_DRIVE, disk_.Close(bx), {});
        return;
    case DOS_FN_READ: {
        if (bx < DOS_FIRST_FILE_HANDLE) {  // no keyboard: the console has nothing to read
            Reply({0, true, 0});
            return;
        }
        std::vector<uint8_t> bytes(cx);
        uint16_t error = disk_.Read(bx, bytes.data(), cx, &done);
        if (!error && done)
            cpu_.Write(buffer, bytes.data(), done);
        FileCall({false, CRITICAL_AREA_DATA, FAILED_DISK_CALL}, CURRENT_DRIVE, error, {0, true, done});
        return;
    }
    case DOS_FN_WRITE: {
        std::vector<uint8_t> bytes(cx);
        if (cx)
            cpu_.Read(buffer, bytes.data(), cx);
        if (bx < DOS_FIRST_FILE_HANDLE) {
            Console(bx, reinterpret_cast<const char*>(bytes.data()), cx);
            Reply({0, true, cx});
            return;
        }
        uint16_t error = disk_.Write(bx, bytes.data(), cx, &done);
        FileCall({true, CRITICAL_AREA_DATA, FAILED_DISK_CALL}, CURRENT_DRIVE, error, {0, true, done});
        return;
    }
    case DOS_FN_SEEK: {  // a device's pointer stays at 0
        uint32_t position = 0;
        uint16_t error = bx < DOS_FIRST_FILE_HANDLE ? DOS_OK : disk_.Seek(bx, al, uint32_t{cx} << 16 | dx, &position);
        if (!error)
            cpu_.Set(Reg::DX, static_cast<uint16_t>(position >> 16));
        FileCall({false, CRITICAL_AREA_FAT, FAILED_DISK_CALL}, CURRENT_DRIVE, error,
                 {0, true, static_cast<uint16_t>(position)});
        return;
    }
    case DOS_FN_DELETE:
        FileCall({true, CRITICAL_AREA_DIRECTORY, FAILED_DISK_CALL}, DriveOf(name), disk_.Delete(name.c_str()), {});
        return;
    case DOS_FN_ATTRIBUTES: {
        if (al != DOS_ATTRIBUTES_GET)
            break;
        uint16_t attributes = 0;
        uint16_t error = disk_.GetAttributes(name.c_str(), &attributes);
        FileCall({false, CRITICAL_AREA_DIRECTORY, FAILED_DISK_CALL}, DriveOf(name), error,
                 {0, false, 0, true, attributes});
        return;
    }
    case DOS_FN_EXIT:
        Exit(al);
        return;
    case DOS_FN_RENAME: {
        std::string to = ReadName(cpu_.Get(Reg::ES), cpu_.Get(Reg::DI), &nameOk);
        if (!nameOk) {
            Reply({DOS_PATH_NOT_FOUND});
            return;
        }
        FileCall({true, CRITICAL_AREA_DIRECTORY, FAILED_DISK_CALL}, DriveOf(name),
                 disk_.Rename(name.c_str(), to.c_str()), {});
        return;
    }
    }
    Unsupported(DOS_CALL_VECTOR);
}

// A file call's end: through int 24h when the disk raised a critical error,
// else straight back.
void Firmware::FileCall(Operation op, uint8_t drive, uint16_t error, Answer ok)
{
    const dosfs::Fault& fault = disk_.LastFault();
    if (fault.critical && error == fault.error) {
        RaiseCritical(op, drive, static_cast<uint8_t>(error - DOS_CRITICAL_BASE));
        return;
    }
    Reply(error ? Answer{error} : ok);
}

void Firmware::Reply(const Answer& answer)
{
    if (answer.error) {
        cpu_.Set(Reg::AX, answer.error);
        SetCarry(true);
        return;
    }
    if (answer.setsAx)
        cpu_.Set(Reg::AX, answer.ax);
    if (answer.setsCx)
        cpu_.Set(Reg::CX, answer.cx);
    SetCarry(false);
}

void Firmware::SetCarry(bool carry)
{
    uint32_t flags = Linear(cpu_.Get(Reg::SS), static_cast<uint16_t>(cpu_.Get(Reg::SP) + 4));
    uint16_t value = cpu_.Peek16(flags);
    cpu_.Poke16(flags, static_cast<uint16_t>(carry ? value | FLAG_CARRY : value & ~FLAG_CARRY));
}

// Back through the int 21h entry's IRET, or through its INT once more.
void Firmware::ReturnFromDos(bool again)
{
    callAgain_ = again;
    cpu_.JumpTo(ROM_SEGMENT, static_cast<uint16_t>(DOS_CALL_VECTOR * ENTRY_BYTES + (again ? 0 : 2)));
}

// As DOS calls int 24h: the caller's registers and its int 21h frame on the
// stack below the handler's own frame; AH says what failed, AL on which
// drive, DI's low byte the critical-error code.
void Firmware::RaiseCritical(Operation op, uint8_t drive, uint8_t code)
{
    for (Reg reg : {Reg::AX, Reg::BX, Reg::CX, Reg::DX, Reg::SI, Reg::DI, Reg::BP, Reg::DS, Reg::ES})
        cpu_.Push(cpu_.Get(reg));
    handlerStack_ = cpu_.Get(Reg::SP);
    errorAfterFail_ = op.errorAfterFail;
    uint16_t flags = cpu_.Get(Reg::FLAGS);
    cpu_.Push(flags);
    cpu_.Push(ROM_SEGMENT);
    cpu_.Push(RESUME_CRITICAL);
    uint8_t what = static_cast<uint8_t>((op.write ? CRITICAL_WRITING : 0) | op.area << CRITICAL_AREA_SHIFT |
                                        CRITICAL_FAIL_ALLOWED | CRITICAL_RETRY_ALLOWED);
    cpu_.Set(Reg::AX, static_cast<uint16_t>(what << 8 | drive));
    cpu_.Set(Reg::DI, code);
    cpu_.Set(Reg::BP, ROM_SEGMENT);
    cpu_.Set(Reg::SI, DEVICE_HEADER);
    cpu_.Set(Reg::FLAGS, static_cast<uint16_t>(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
    cpu_.JumpTo(cpu_.Peek16(DOS_CRITICAL_VECTOR * 4 + 2), cpu_.Peek16(DOS_CRITICAL_VECTOR * 4));
}

void Firmware::ResumeCritical()
{
    if (cpu_.Get(Reg::SP) != handlerStack_) {
        Fail("the critical-error (int 24h) handler did not return with IRET");
        return;
    }
    uint8_t answer = Low(cpu_.Get(Reg::AX));
    for (Reg reg : {Reg::ES, Reg::DS, Reg::BP, Reg::DI, Reg::SI, Reg::DX, Reg::CX, Reg::BX, Reg::AX})
        cpu_.Set(reg, cpu_.Pop());
    if (answer == CRITICAL_FAIL) {
        Reply({errorAfterFail_});
        ReturnFromDos();
    } else if (answer == CRITICAL_RETRY) {
        ReturnFromDos(true);
    } else {
        Fail(Format("the critical-error (int 24h) handler answered %u; this PC takes only Retry (%u) and Fail (%u)",
                    answer, CRITICAL_RETRY, CRITICAL_FAIL));
    }
}

// A Ctrl-Break that a fault rule brings as DOS enters a call: int 23h first,
// the call once its handler returns. A call made once more (after int 23h
// or a Retry at int 24h) was entered before and meets no break.
bool Firmware::BreakAtEntry(uint8_t function, uint8_t al, uint16_t bx, const std::string& name)
{
    if (callAgain_) {
        callAgain_ = false;
        return false;
    }
    const BreakableCall* call = BreakableCallOf(function);
    if (!call)
        return false;
    bool breaks = call->subject == BreakableCall::BY_HANDLE    ? disk_.BreakDuring(call->op, bx)
                  : call->subject == BreakableCall::BY_VECTOR  ? disk_.BreakDuring(call->op, Format("%02X", al).c_str())
                  : call->subject == BreakableCall::BY_CONSOLE ? disk_.BreakDuring(call->op, "CON")
                                                               : disk_.BreakDuring(call->op, name.c_str());
    if (breaks)
        RaiseBreak();
    return breaks;
}

// As DOS calls int 23h: the break echoed on the screen, then the handler
// with the caller's registers, on its stack.
void Firmware::RaiseBreak()
{
    if (screen_)
        screen_("^C\r\n", 4);
    inBreakHandler_ = true;
    handlerStack_ = cpu_.Get(Reg::SP);
    uint16_t flags = cpu_.Get(Reg::FLAGS);
    cpu_.Push(flags);
    cpu_.Push(ROM_SEGMENT);
    cpu_.Push(RESUME_BREAK);
    cpu_.Set(Reg::FLAGS, static_cast<uint16_t>(flags & ~(FLAG_INTERRUPT | FLAG_TRAP)));
    cpu_.JumpTo(cpu_.Peek16(DOS_BREAK_VECTOR * 4 + 2), cpu_.Peek16(DOS_BREAK_VECTOR * 4));
}

// The handler returned with IRET: DOS makes the call it had entered.
void Firmware::ResumeBreak()
{
    if (cpu_.Get(Reg::SP) != handlerStack_) {
        Fail("the Ctrl-Break (int 23h) handler did not return with IRET");
        return;
    }
    inBreakHandler_ = false;
    ReturnFromDos(true);
}

}  // namespace dosvm
