/*
 * Plays a PC BIOS from the host for an emulated CPU. Attach gives the drives their geometry,
 * Install then lays out vectors, ROM entries, data area and screen from it, and Boot loads the
 * boot sector and sets the registers to start it. From there on, Trap recognises a ROM entry by
 * its offset and Service passes the call to the handler of its vector, which works on the CPU's
 * registers and memory. Cursor, key buffer and tick count live in emulated memory at their usual
 * BIOS addresses, so programs can read and change them there. Keys and ticks come in as pulses on
 * the interrupt controller's lines.
 */
#include "dosvm/bios.h"

#include <cstdio>

#include "dosvm/cpu.h"
#include "dosvm/firmware.h"
#include "sim/virtual_card.h"
#include "standin/bios.h"
#include "standin/text.h"

namespace dosvm {

namespace {

constexpr uint32_t ROM_START = 0xF0000;
constexpr uint32_t TEXT_START = 0xB8000;
// A page needs 80 x 25 x 2 = 4000 bytes and takes 4096, so eight pages fill the 32 KB from B8000h
// to BFFFFh.
constexpr uint32_t PAGE_BYTES = 0x1000;
constexpr uint8_t COLUMNS = 80;
constexpr uint8_t ROWS = 25;
constexpr uint8_t BLANK_ATTRIBUTE = 0x07;
constexpr uint16_t SECTOR = 512;
constexpr uint32_t BOOT_ADDRESS = 0x7C00;

// In the ROM, past the 256 entries.
constexpr uint16_t DISKETTE_TABLE = 0x1000;   // int 1Eh
// Two tables of 16 bytes, one a disk, so they end just where EMPTY_TABLE begins.
constexpr uint16_t HARD_DISK_TABLE = 0x1020;  // int 41h
constexpr uint16_t EMPTY_TABLE = 0x1040;      // int 1Dh, 1Fh, 43h: no tables here

// The BIOS data area.
constexpr uint32_t BDA_EQUIPMENT = 0x410;
// These are linear addresses: 413h is 0040:0013.
constexpr uint32_t BDA_MEMORY_KB = 0x413;
constexpr uint32_t BDA_SHIFT_FLAGS = 0x417;
constexpr uint32_t BDA_KEY_HEAD = 0x41A;
constexpr uint32_t BDA_KEY_TAIL = 0x41C;
constexpr uint16_t KEY_BUFFER = 0x1E;  // offsets in segment 0040h
// The first offset past the buffer: 32 bytes, or 16 keys of two bytes. One place stays free, so
// that head equal to tail can mean empty; 15 keys fit.
constexpr uint16_t KEY_BUFFER_END = 0x3E;
constexpr uint32_t BDA_DISKETTE_STATUS = 0x441;
constexpr uint32_t BDA_VIDEO_MODE = 0x449;
constexpr uint32_t BDA_COLUMNS = 0x44A;
constexpr uint32_t BDA_PAGE_SIZE = 0x44C;
constexpr uint32_t BDA_PAGE_START = 0x44E;
constexpr uint32_t BDA_CURSORS = 0x450;
constexpr uint32_t BDA_CURSOR_SHAPE = 0x460;
constexpr uint32_t BDA_ACTIVE_PAGE = 0x462;
constexpr uint32_t BDA_CRTC_PORT = 0x463;
constexpr uint32_t BDA_TICKS = 0x46C;
constexpr uint32_t BDA_MIDNIGHT = 0x470;
constexpr uint32_t BDA_BREAK = 0x471;
constexpr uint32_t BDA_HARD_DISK_STATUS = 0x474;
constexpr uint32_t BDA_HARD_DISKS = 0x475;
constexpr uint32_t BDA_KEY_START = 0x480;
constexpr uint32_t BDA_KEY_END = 0x482;
constexpr uint32_t BDA_LAST_ROW = 0x484;
constexpr uint32_t BDA_CHARACTER_HEIGHT = 0x485;

// 1573040 ticks, about 18.2 a second.
constexpr uint32_t TICKS_PER_DAY = 0x1800B0;
constexpr uint32_t NOON = TICKS_PER_DAY / 2;  // the clock starts at 12:00:00 on 1 January 2000

// int 13h status codes.
constexpr uint8_t DISK_OK = 0x00;
constexpr uint8_t DISK_BAD_COMMAND = 0x01;
constexpr uint8_t DISK_WRITE_PROTECTED = 0x03;
constexpr uint8_t DISK_SECTOR_NOT_FOUND = 0x04;
constexpr uint8_t DISK_DMA_BOUNDARY = 0x09;
constexpr uint8_t DISK_CRC_ERROR = 0x10;
constexpr uint8_t DISK_TIMEOUT = 0x80;  // no diskette: the drive never gets ready

// The few opcodes Install builds its ROM entries from. INT takes two bytes with its vector number,
// which the jump in the keyboard entry and the wait in Keyboard both count on.
constexpr uint8_t INT_OPCODE = 0xCD;
constexpr uint8_t IRET_OPCODE = 0xCF;
constexpr uint8_t JNC_OPCODE = 0x73;

constexpr uint8_t SCAN_CTRL = 0x1D;
constexpr uint8_t SCAN_EXTENDED = 0xE0;
constexpr uint8_t SCAN_BREAK_KEY = 0x46;  // after E0, with Ctrl held: Ctrl-Break
constexpr uint8_t SHIFT_CTRL = 0x04;
constexpr uint8_t RELEASED = 0x80;
// Polls of an empty keyboard without a DOS call between them that mean the
// PC waits for a key (a DOS call polls once or twice, to see Ctrl-C).
constexpr uint32_t WAITING_POLLS = 20000;

uint8_t High(uint16_t value) { return static_cast<uint8_t>(value >> 8); }
uint8_t Low(uint16_t value) { return static_cast<uint8_t>(value); }
// For values from 0 to 99: 59 becomes 59h.
uint8_t Bcd(unsigned value) { return static_cast<uint8_t>((value / 10) << 4 | value % 10); }

// The keys a scan code set 1 make code gives, without and with Shift, for
// the keys a batch or a user at the prompt types.
constexpr char KEYS_PLAIN[] =
    "\0\x1b"
    "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./\0*\0 ";
// Indexed by scan code like KEYS_PLAIN and of the same length, as lookups check the index against
// that table alone: code 3 is "2" and here "@". A zero marks a key without a character. The
// literals are split after \x1b because the digits that follow would otherwise be read as part of
// the hex escape.
constexpr char KEYS_SHIFTED[] =
    "\0\x1b"
    "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?\0*\0 ";

// Used to label the call counts in Service. A row here does not make a function work; the handlers
// decide that.
struct ServiceName {
    uint8_t vector;
    int function;  // AH, or -1 for the whole vector
    const char* name;
};
constexpr ServiceName SERVICE_NAMES[] = {
    {0x08, -1, "timer tick (IRQ 0)"},
    {0x09, -1, "keyboard (IRQ 1)"},
    {0x10, 0x00, "set video mode"},
    {0x10, 0x01, "set cursor shape"},
    {0x10, 0x02, "set cursor position"},
    {0x10, 0x03, "get cursor position"},
    {0x10, 0x05, "select page"},
    {0x10, 0x06, "scroll up"},
    {0x10, 0x07, "scroll down"},
    {0x10, 0x08, "read character and attribute"},
    {0x10, 0x09, "write character and attribute"},
    {0x10, 0x0A, "write character"},
    {0x10, 0x0E, "teletype"},
    {0x10, 0x0F, "get video mode"},
    {0x10, 0x11, "character generator"},
    {0x10, 0x12, "video subsystem configuration"},
    {0x10, 0x13, "write string"},
    {0x10, 0x1A, "display combination"},
    {0x11, -1, "equipment list"},
    {0x12, -1, "memory size"},
    {0x13, 0x00, "reset disk"},
    {0x13, 0x01, "last disk status"},
    {0x13, 0x02, "read sectors"},
    {0x13, 0x03, "write sectors"},
    {0x13, 0x04, "verify sectors"},
    {0x13, 0x08, "drive parameters"},
    {0x13, 0x15, "disk type"},
    {0x13, 0x16, "diskette change line"},
    {0x15, 0x88, "extended memory size"},
    {0x16, 0x00, "read key"},
    {0x16, 0x01, "key waiting"},
    {0x16, 0x02, "shift flags"},
    {0x16, 0x10, "read extended key"},
    {0x16, 0x11, "extended key waiting"},
    {0x16, 0x12, "extended shift flags"},
    {0x1A, 0x00, "read tick count"},
    {0x1A, 0x01, "set tick count"},
    {0x1A, 0x02, "read clock time"},
    {0x1A, 0x03, "set clock time"},
    {0x1A, 0x04, "read clock date"},
    {0x1A, 0x05, "set clock date"},
    {0x1B, -1, "Ctrl-Break (nobody hooked it)"},
    {0x1C, -1, "user timer tick (nobody hooked it)"},
};

}  // namespace

Bios::Bios(Cpu& cpu, VirtualCard& card) : cpu_(cpu), card_(card) {}

// Checks the drive and moves it into its slot: units 0 and 1 are diskette drives, any other unit
// picks a hard disk by its lowest bit (80h the first, 81h the second). Returns "" or the reason
// for refusing, and then the slot keeps what it had. Call it before Install, which copies the
// geometry into the tables the guest reads.
std::string Bios::Attach(uint8_t unit, DiskDrive drive)
{
    if (!drive.path.empty()) {
        // Opening for both reading and writing neither creates a missing image nor empties an
        // existing one.
        drive.file = std::make_unique<std::fstream>(drive.path, std::ios::in | std::ios::out | std::ios::binary);
        if (!*drive.file)
            return "cannot open the disk image " + drive.path;
        drive.file->seekg(0, std::ios::end);
        uint64_t size = static_cast<uint64_t>(drive.file->tellg());
        if (unit < 2) {
            static const struct {
                uint32_t kb;
                uint8_t cylinders, sectors, type;
            } FLOPPIES[] = {{1440, 80, 18, 4}, {720, 80, 9, 3}, {1200, 80, 15, 2}, {360, 40, 9, 1}};
            // The exact size picks the geometry: 1440 KB is 80 cylinders x 2 heads x 18 sectors x
            // 512 bytes. Cylinders still 0 after the loop means that no kind matched.
            for (const auto& kind : FLOPPIES)
                if (size == kind.kb * 1024ull) {
                    drive.cylinders = kind.cylinders;
                    drive.heads = 2;
                    drive.sectors = kind.sectors;
                    drive.floppyType = kind.type;
                }
            if (!drive.cylinders)
                return Format("the diskette image %s is of no diskette's size", drive.path.c_str());
        } else {
            drive.heads = 16;
            drive.sectors = 63;
            // A cylinder is 16 x 63 x 512 = 516096 bytes. The limit of 1024 comes from int 13h,
            // which has ten bits for the cylinder number.
            drive.cylinders = static_cast<uint16_t>(size / (16 * 63 * SECTOR));
            if (drive.cylinders == 0 || drive.cylinders > 1024 || size % (16 * 63 * SECTOR))
                return "the hard disk image " + drive.path + " is not whole cylinders of 16 heads and 63 sectors";
        }
    } else if (unit < 2) {
        // The heads make DriveOf find the drive, while the missing file makes its reads and writes
        // time out.
        drive.cylinders = 80;  // a 1.44 MB drive without a diskette
        drive.heads = 2;
        drive.sectors = 18;
        drive.floppyType = 4;
    } else {
        return "a hard disk needs an image";
    }
    (unit < 2 ? floppies_[unit] : hardDisks_[unit & 1]) = std::move(drive);
    return "";
}

// ---------------------------------------------------------------- power on

void Bios::Install()
{
    // Clears the vector table and the BIOS data area, so it has to come before the writes below.
    cpu_.Fill(0, 0, 0x500);
    // Filled with FFh, as an address with no memory or card behind it reads on a PC.
    cpu_.Fill(0xA0000, 0xFF, TEXT_START - 0xA0000);
    cpu_.Fill(0xC0000, 0xFF, ROM_START - 0xC0000);
    cpu_.Fill(ROM_START, 0, MEMORY_SIZE - ROM_START);
    // Vector n points to its own entry of INT n and IRET at n * ENTRY_BYTES in the ROM. Trap knows
    // the INT by that offset, and the IRET returns to the caller. A program that hooks a vector
    // can still pass the call on to the old address.
    for (int vector = 0; vector < 256; vector++) {
        uint8_t entry[] = {INT_OPCODE, static_cast<uint8_t>(vector), IRET_OPCODE};
        cpu_.Write(ROM_START + vector * ENTRY_BYTES, entry, sizeof entry);
        cpu_.Poke16(vector * 4u, static_cast<uint16_t>(vector * ENTRY_BYTES));
        cpu_.Poke16(vector * 4u + 2, ROM_SEGMENT);
    }
    // After a tick the user's tick; after Ctrl-Break (the service leaves
    // carry set) the break handler.
    uint8_t timer[] = {INT_OPCODE, 0x08, INT_OPCODE, 0x1C, IRET_OPCODE};
    // The INT 1Ch lies two bytes into the entry, at no multiple of ENTRY_BYTES, so Trap does not
    // claim it.
    cpu_.Write(ROM_START + 0x08 * ENTRY_BYTES, timer, sizeof timer);
    uint8_t keyboard[] = {INT_OPCODE, 0x09, JNC_OPCODE, 0x02, INT_OPCODE, 0x1B, IRET_OPCODE};
    // Without carry the jump skips the two bytes of INT 1Bh and lands on the IRET. These seven
    // bytes must fit in ENTRY_BYTES, or they would overwrite the entry of vector 0Ah, written in
    // the loop above.
    cpu_.Write(ROM_START + 0x09 * ENTRY_BYTES, keyboard, sizeof keyboard);

    // The diskette parameters: step rate, head times, motor wait, 512-byte
    // sectors, 18 a track, gap, data length, format gap, fill, settle, start.
    uint8_t diskette[] = {0xDF, 0x02, 0x25, 0x02, 18, 0x1B, 0xFF, 0x6C, 0xF6, 0x0F, 0x08};
    cpu_.Write(ROM_START + DISKETTE_TABLE, diskette, sizeof diskette);
    // Cylinders at offset 0, heads at 2 and sectors at 14; the other bytes stay zero from the
    // fill.
    for (int unit = 0; unit < 2; unit++) {
        uint32_t table = ROM_START + HARD_DISK_TABLE + 16u * unit;
        cpu_.Poke16(table, hardDisks_[unit].cylinders);
        cpu_.Poke(table + 2, hardDisks_[unit].heads);
        cpu_.Poke(table + 14, hardDisks_[unit].sectors);
    }
    // Just the offsets change here and below; the loop above has already set the segment to the
    // ROM.
    for (uint8_t vector : {0x1D, 0x1F, 0x43})
        cpu_.Poke16(vector * 4u, EMPTY_TABLE);
    cpu_.Poke16(0x1E * 4u, DISKETTE_TABLE);
    cpu_.Poke16(0x41 * 4u, HARD_DISK_TABLE);
    cpu_.Poke16(0x46 * 4u, HARD_DISK_TABLE + 16);
    // The program's reach of the PC: the hardware vectors as the card's PC keeps them.
    for (int line = 2; line < 16; line++) {
        uint8_t vector = static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8);
        uint32_t address = card_.Vector(vector);
        cpu_.Poke16(vector * 4u, static_cast<uint16_t>(address));
        cpu_.Poke16(vector * 4u + 2, static_cast<uint16_t>(address >> 16));
    }

    // The first diskette drive is counted even if none was attached. Bits 6 and 7 of the equipment
    // word hold the count less one: 0021h for one drive, 0061h for two.
    uint16_t floppies = (floppies_[1].heads ? 2 : 1);
    cpu_.Poke16(BDA_EQUIPMENT, static_cast<uint16_t>(0x0001 | 0x0020 | (floppies - 1) << 6));  // colour 80 x 25
    cpu_.Poke16(BDA_MEMORY_KB, memoryKb_);
    cpu_.Poke16(BDA_KEY_HEAD, KEY_BUFFER);
    cpu_.Poke16(BDA_KEY_TAIL, KEY_BUFFER);
    cpu_.Poke16(BDA_KEY_START, KEY_BUFFER);
    cpu_.Poke16(BDA_KEY_END, KEY_BUFFER_END);
    cpu_.Poke(BDA_VIDEO_MODE, 3);
    cpu_.Poke16(BDA_COLUMNS, COLUMNS);
    cpu_.Poke16(BDA_PAGE_SIZE, PAGE_BYTES);
    cpu_.Poke16(BDA_CURSOR_SHAPE, 0x0607);
    cpu_.Poke16(BDA_CRTC_PORT, 0x3D4);
    cpu_.Poke(BDA_LAST_ROW, ROWS - 1);
    cpu_.Poke16(BDA_CHARACTER_HEIGHT, 16);
    cpu_.Poke(BDA_HARD_DISKS, HardDisks());
    cpu_.Poke16(BDA_TICKS, static_cast<uint16_t>(NOON));
    cpu_.Poke16(BDA_TICKS + 2, static_cast<uint16_t>(NOON >> 16));
    // A cell is the character in the low byte and the attribute in the high one, so a blank is
    // 0720h.
    for (uint32_t at = TEXT_START; at < TEXT_START + 8 * PAGE_BYTES; at += 2)
        cpu_.Poke16(at, BLANK_ATTRIBUTE << 8 | ' ');
}

// Reads the first sector of A: to 0000:7C00 and sets the registers to start there. Returns "" or
// why the diskette cannot boot. Install has to come first, since the boot code needs the vectors
// and would lose its stack and data to the fills.
std::string Bios::Boot()
{
    DiskDrive& a = floppies_[0];
    if (!a.file)
        return "no diskette in drive A: to boot from";
    uint8_t sector[SECTOR];
    a.file->seekg(0);
    if (!a.file->read(reinterpret_cast<char*>(sector), SECTOR))
        return "the boot sector of " + a.path + " cannot be read";
    if (sector[510] != 0x55 || sector[511] != 0xAA)
        return "the diskette in drive A: is no boot disk (no 55 AA at the end of its boot sector)";
    cpu_.Write(BOOT_ADDRESS, sector, SECTOR);
    for (Reg reg : {Reg::AX, Reg::BX, Reg::CX, Reg::SI, Reg::DI, Reg::BP, Reg::DS, Reg::ES})
        cpu_.Set(reg, 0);
    cpu_.SetUpperHalves(0);
    cpu_.Set(Reg::DX, 0);  // booted from unit 0
    // 0030:0100 is linear 400h, right below the BIOS data area. Pushes grow down over the highest
    // interrupt vectors until the boot code sets up a stack of its own.
    cpu_.Set(Reg::SS, 0x0030);
    cpu_.Set(Reg::SP, 0x0100);
    // Interrupts on; bit 1 of FLAGS is set on every x86.
    cpu_.Set(Reg::FLAGS, 0x0202);
    cpu_.JumpTo(0, BOOT_ADDRESS);
    return "";
}

// ---------------------------------------------------------------- entries

bool Bios::Trap(uint16_t at)
{
    // Takes an offset in the ROM segment. Just the start of one of the 256 entries is a service
    // call; for any other offset the answer is false and nothing has been done.
    if (at >= 256 * ENTRY_BYTES || at % ENTRY_BYTES)
        return false;
    Service(static_cast<uint8_t>(at / ENTRY_BYTES));
    return true;
}

// The caller's INT left IP at SP, CS at SP + 2 and FLAGS at SP + 4. The IRET of the ROM entry
// loads FLAGS from there, so a result meant for the caller has to go into this copy; a change to
// the live register would be lost.
void Bios::SetStackedFlag(uint16_t flag, bool on)
{
    uint32_t at = Linear(cpu_.Get(Reg::SS), static_cast<uint16_t>(cpu_.Get(Reg::SP) + 4));
    uint16_t flags = cpu_.Peek16(at);
    cpu_.Poke16(at, static_cast<uint16_t>(on ? flags | flag : flags & ~flag));
}

// Runs the service of one vector and counts the call under a readable key. The key is built before
// the handler runs, because handlers overwrite AH. Calls that end in Fail are counted too.
void Bios::Service(uint8_t vector)
{
    uint8_t ah = High(cpu_.Get(Reg::AX));
    const char* name = nullptr;
    for (const ServiceName& known : SERVICE_NAMES)
        if (known.vector == vector && (known.function < 0 || known.function == ah))
            name = known.name;
    bool perFunction = vector == 0x10 || vector == 0x13 || vector == 0x15 || vector == 0x16 || vector == 0x1A;
    std::string key = perFunction ? Format("int %02Xh AH=%02Xh ", vector, ah) : Format("int %02Xh ", vector);
    key += name ? name : "(not offered)";
    switch (vector) {
    case 0x08:
        TimerInterrupt();
        break;
    case 0x09:
        KeyboardInterrupt();
        break;
    case 0x10:
        Video();
        break;
    case 0x11:
        cpu_.Set(Reg::AX, cpu_.Peek16(BDA_EQUIPMENT));
        break;
    case 0x12:
        cpu_.Set(Reg::AX, cpu_.Peek16(BDA_MEMORY_KB));
        break;
    case 0x13:
        Disk();
        break;
    case 0x15:
        System();
        break;
    case 0x16:
        Keyboard();
        break;
    case 0x1A:
        Clock();
        break;
    case 0x1B:  // Ctrl-Break, the user's tick, print screen: nothing behind them
    case 0x1C:
    case 0x05:
        break;
    case 0x14:  // no serial port, no printer
    case 0x17:
        cpu_.Set(Reg::AX, 0);
        break;
    case 0x18:
    case 0x19:
        Fail(Format("int %02Xh: the kernel gave up and asked the BIOS to boot again", vector));
        break;
    default: {
        // The IRQ a vector belongs to, or -1: 0Ah is 2, and 72h is 72h - 68h = 10.
        int irq = vector >= 0x08 && vector < 0x10   ? vector - 0x08
                  : vector >= 0x70 && vector < 0x78 ? vector - 0x68
                                                    : -1;
        const vcard::ControllerChip& chip = card_.Controllers().Chip(irq >= 8);
        // The in-service bit tells a hardware interrupt, which still has to be acknowledged, from
        // a program's own INT with the same number, which ends in Fail.
        if (irq >= 0 && (chip.inService & (1u << (irq & 7)))) {
            key = Format("IRQ %d with nobody behind it", irq);
            int next = bios::UnhookedIrq(irq, [this](uint16_t port, uint8_t value) { card_.Out(port, value, false); });
            // A result of 0 or more is a further line of the first controller, raised as the
            // interrupt that many above its vector base.
            if (next >= 0)
                cpu_.Interrupt(static_cast<uint8_t>(card_.Controllers().Chip(0).vectorBase + next));
        } else {
            Fail(Format("int %02Xh (AX=%04X), which this PC's BIOS does not offer", vector, cpu_.Get(Reg::AX)));
        }
    }
    }
    services_[key]++;
}

// Frees the first controller after IRQ 0 or 1. Until then it holds back interrupts of the same and
// lower priority, so a handler that left this out would get no second tick or key.
void Bios::EndOfInterrupt() { card_.Controllers().Write(bios::MASTER_COMMAND_PORT, bios::NONSPECIFIC_EOI); }

// ---------------------------------------------------------------- int 13h

DiskDrive* Bios::DriveOf(uint8_t unit)
{
    // A head count of 0 marks a slot with no drive in it. Units other than 0, 1, 80h and 81h give
    // null.
    if (unit < 2 && floppies_[unit].heads)
        return &floppies_[unit];
    if ((unit == 0x80 || unit == 0x81) && hardDisks_[unit & 1].heads)
        return &hardDisks_[unit & 1];
    return nullptr;
}

// Moves the sectors int 13h asks for between image and memory, one at a time, and returns the
// status. AL ends up as the number of sectors done, also after an error; Disk puts the status into
// AH.
uint8_t Bios::Transfer(DiskDrive& drive, bool write)
{
    uint16_t cx = cpu_.Get(Reg::CX);
    uint8_t count = Low(cpu_.Get(Reg::AX));
    // CH holds the low eight bits of the cylinder, and the top two bits of CL are its bits 8 and
    // 9. CH = 2Ch and CL = 45h give cylinder 12Ch (300) and sector 5.
    uint16_t cylinder = static_cast<uint16_t>(High(cx) | (Low(cx) & 0xC0) << 2);
    uint8_t sector = Low(cx) & 0x3F;
    uint8_t head = High(cpu_.Get(Reg::DX));
    uint32_t buffer = Linear(cpu_.Get(Reg::ES), cpu_.Get(Reg::BX));
    // The registers must have been read by now, as this wipes the function and the sector count.
    cpu_.Set(Reg::AX, 0);  // AL: none transferred yet
    if (!drive.file)
        return DISK_TIMEOUT;
    if (count == 0 || sector == 0 || sector > drive.sectors || head >= drive.heads || cylinder >= drive.cylinders)
        return DISK_SECTOR_NOT_FOUND;
    // A diskette's DMA cannot cross a 64 KB boundary.
    if (drive.floppyType && (buffer & 0xFFFF) + uint32_t{count} * SECTOR > 0x10000)
        return DISK_DMA_BOUNDARY;
    // Sectors count from 1, cylinders and heads from 0. On a 1.44 MB diskette cylinder 1, head 0,
    // sector 1 is (1 * 2 + 0) * 18 + 0 = 36.
    uint32_t lba = (uint32_t{cylinder} * drive.heads + head) * drive.sectors + sector - 1;
    uint32_t total = uint32_t{drive.cylinders} * drive.heads * drive.sectors;
    // A transfer may run on from one track into the next; the end of the disk stops it.
    for (uint8_t done = 0; done < count; done++, lba++, buffer += SECTOR) {
        uint8_t status = DISK_OK;
        if (lba >= total)
            status = DISK_SECTOR_NOT_FOUND;
        else if (write && drive.readOnly)
            status = DISK_WRITE_PROTECTED;
        else if (write ? drive.badWrites.count(lba) : drive.badReads.count(lba))
            status = write ? DISK_SECTOR_NOT_FOUND : DISK_CRC_ERROR;
        // The sectors before the bad one stay transferred: if the third fails, AL is 2.
        if (status != DISK_OK) {
            cpu_.Set(Reg::AX, done);
            return status;
        }
        uint8_t bytes[SECTOR];
        // A stream that failed once refuses further work until its state is cleared.
        drive.file->clear();
        if (write) {
            cpu_.Read(buffer, bytes, SECTOR);
            drive.file->seekp(std::streamoff{lba} * SECTOR);
            drive.file->write(reinterpret_cast<char*>(bytes), SECTOR);
            // The flush hands the sector to the host now, so that a failed write shows in the
            // check below and not at some later call.
            drive.file->flush();
        } else {
            drive.file->seekg(std::streamoff{lba} * SECTOR);
            drive.file->read(reinterpret_cast<char*>(bytes), SECTOR);
            cpu_.Write(buffer, bytes, SECTOR);
        }
        if (!*drive.file) {
            Fail("the disk image " + drive.path + " failed on the host");
            return DISK_BAD_COMMAND;
        }
    }
    cpu_.Set(Reg::AX, count);
    return DISK_OK;
}

void Bios::Disk()
{
    uint8_t ah = High(cpu_.Get(Reg::AX));
    uint8_t unit = Low(cpu_.Get(Reg::DX));
    DiskDrive* drive = DriveOf(unit);
    uint8_t status = DISK_OK;
    // Four slots: units 0 and 1 use the first two, and 80h and 81h the last two, as 80h >> 6 is 2.
    uint8_t& last = lastStatus_[(unit >> 6 & 2) | (unit & 1)];
    // Answered before anything else, so that asking for the last status does not replace it.
    if (ah == 0x01) {
        cpu_.Set(Reg::AX, last);
        Return(last != DISK_OK);
        return;
    }
    if (!drive) {
        status = DISK_BAD_COMMAND;
        cpu_.Set(Reg::AX, 0);
        if (ah == 0x15) {  // no such drive
            cpu_.Set(Reg::AX, 0);
            Return(false);
            return;
        }
    } else {
        switch (ah) {
        case 0x00:  // reset
            break;
        case 0x02:
        case 0x03:
            status = Transfer(*drive, ah == 0x03);
            break;
        case 0x04:
            status = drive->file ? DISK_OK : DISK_TIMEOUT;
            break;
        case 0x08: {
            // The highest cylinder number, not the count, is reported. A 1.44 MB drive has 79 =
            // 4Fh and 18 = 12h sectors, so CX is 4F12h; bits 8 and 9 of the cylinder go into the
            // top of CL.
            uint16_t maxCylinder = static_cast<uint16_t>(drive->cylinders - 1);
            cpu_.Set(Reg::CX,
                     static_cast<uint16_t>((maxCylinder & 0xFF) << 8 | (maxCylinder >> 2 & 0xC0) | drive->sectors));
            bool floppy = unit < 2;
            cpu_.Set(Reg::DX, static_cast<uint16_t>((drive->heads - 1) << 8 |
                                                    (floppy ? (floppies_[1].heads ? 2 : 1) : HardDisks())));
            cpu_.Set(Reg::BX, floppy ? drive->floppyType : 0);
            if (floppy) {
                cpu_.Set(Reg::ES, ROM_SEGMENT);
                cpu_.Set(Reg::DI, DISKETTE_TABLE);
            }
            cpu_.Set(Reg::AX, 0);
            break;
        }
        case 0x15:
            // AH returns the drive type here and not a status, so this case leaves before the
            // common ending below, which would overwrite it.
            if (unit < 2) {
                cpu_.Set(Reg::AX, 0x0200);  // a diskette drive that tells a change
            } else {
                uint32_t sectors = uint32_t{drive->cylinders} * drive->heads * drive->sectors;
                cpu_.Set(Reg::AX, 0x0300);
                cpu_.Set(Reg::CX, static_cast<uint16_t>(sectors >> 16));
                cpu_.Set(Reg::DX, static_cast<uint16_t>(sectors));
            }
            Return(false);
            return;
        case 0x16:  // the change line: the diskette never changes during a run
            status = drive->file ? DISK_OK : DISK_TIMEOUT;
            break;
        default:
            status = DISK_BAD_COMMAND;
        }
    }
    last = status;
    cpu_.Poke(unit >= 0x80 ? BDA_HARD_DISK_STATUS : BDA_DISKETTE_STATUS, status);
    // AH takes the status while AL keeps the sector count Transfer left there.
    cpu_.Set(Reg::AX, static_cast<uint16_t>(status << 8 | Low(cpu_.Get(Reg::AX))));
    Return(status != DISK_OK);
}

// ---------------------------------------------------------------- int 10h

void Bios::SetCursor(uint8_t page, uint8_t row, uint8_t col)
{
    // One word a page, row in the high byte: row 3, column 5 on page 1 is 0305h at 452h.
    cpu_.Poke16(BDA_CURSORS + 2u * (page & 7), static_cast<uint16_t>(row << 8 | col));
}

void Bios::PutCell(uint8_t page, uint8_t row, uint8_t col, uint8_t ch, uint8_t attr, bool withAttr)
{
    // Two bytes a cell and 160 a row, so row 1, column 0 of page 0 is at B80A0h.
    uint32_t at = TEXT_START + (page & 7) * PAGE_BYTES + (uint32_t{row} * COLUMNS + col) * 2;
    cpu_.Poke(at, ch);
    if (withAttr)
        cpu_.Poke(at + 1, attr);
}

void Bios::Scroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right)
{
    // Moves a window of the active page by some lines and fills the lines set free with blanks in
    // the given attribute. The corners are inclusive; they are cut to the screen, and a window
    // turned inside out is left alone.
    uint8_t page = cpu_.Peek(BDA_ACTIVE_PAGE) & 7;
    if (bottom >= ROWS)
        bottom = ROWS - 1;
    if (right >= COLUMNS)
        right = COLUMNS - 1;
    if (top > bottom || left > right)
        return;
    uint8_t height = static_cast<uint8_t>(bottom - top + 1);
    // Zero lines means clear the window, which is the same as scrolling by its full height.
    if (lines == 0 || lines > height)
        lines = height;
    uint32_t base = TEXT_START + page * PAGE_BYTES;
    auto cell = [&](int row, int col) { return base + (uint32_t(row) * COLUMNS + col) * 2; };
    // Scrolling up works from the top row down, scrolling down from the bottom row up, so a row is
    // read before it is overwritten. With one line up on rows 0 to 24, row 0 takes row 1, and row
    // 24, whose source would be 25, is blanked.
    for (int i = 0; i < height; i++) {
        int row = up ? top + i : bottom - i;
        int from = up ? row + lines : row - lines;
        for (int col = left; col <= right; col++) {
            bool inside = up ? from <= bottom : from >= top;
            cpu_.Poke16(cell(row, col), inside ? cpu_.Peek16(cell(from, col)) : uint16_t(attribute << 8 | ' '));
        }
    }
}

void Bios::Teletype(uint8_t ch)
{
    uint8_t page = cpu_.Peek(BDA_ACTIVE_PAGE) & 7;
    uint16_t cursor = cpu_.Peek16(BDA_CURSORS + 2u * page);
    uint8_t row = High(cursor), col = Low(cursor);
    switch (ch) {
    case 0x07:
        return;
    // Moves the cursor without erasing, and stops at the left edge.
    case 0x08:
        if (col > 0)
            col--;
        break;
    case 0x0D:
        col = 0;
        break;
    case 0x0A:
        row++;
        break;
    default:
        // The cell keeps the attribute it has.
        PutCell(page, row, col, ch, 0, false);
        if (++col == COLUMNS) {
            col = 0;
            row++;
        }
    }
    // Reached by a line feed on the last row or by a character in its last column. The cursor then
    // stays on the last row, which is now blank.
    if (row == ROWS) {
        Scroll(true, 1, BLANK_ATTRIBUTE, 0, 0, ROWS - 1, COLUMNS - 1);
        row = ROWS - 1;
    }
    SetCursor(page, row, col);
}

void Bios::Video()
{
    uint16_t ax = cpu_.Get(Reg::AX), bx = cpu_.Get(Reg::BX), cx = cpu_.Get(Reg::CX), dx = cpu_.Get(Reg::DX);
    uint8_t page = High(bx) & 7;
    switch (High(ax)) {
    case 0x00:
        cpu_.Poke(BDA_VIDEO_MODE, Low(ax) & 0x7F);
        cpu_.Poke(BDA_ACTIVE_PAGE, 0);
        cpu_.Poke16(BDA_PAGE_START, 0);
        for (int p = 0; p < 8; p++)
            SetCursor(static_cast<uint8_t>(p), 0, 0);
        // Bit 7 of the mode asks to keep the screen contents. The bit is left out of the stored
        // mode.
        if (!(Low(ax) & 0x80))
            for (uint32_t at = TEXT_START; at < TEXT_START + 8 * PAGE_BYTES; at += 2)
                cpu_.Poke16(at, BLANK_ATTRIBUTE << 8 | ' ');
        break;
    case 0x01:
        cpu_.Poke16(BDA_CURSOR_SHAPE, cx);
        break;
    case 0x02:
        SetCursor(page, High(dx), Low(dx));
        break;
    case 0x03:
        cpu_.Set(Reg::DX, cpu_.Peek16(BDA_CURSORS + 2u * page));
        cpu_.Set(Reg::CX, cpu_.Peek16(BDA_CURSOR_SHAPE));
        break;
    case 0x05:
        cpu_.Poke(BDA_ACTIVE_PAGE, Low(ax) & 7);
        cpu_.Poke16(BDA_PAGE_START, static_cast<uint16_t>((Low(ax) & 7) * PAGE_BYTES));
        break;
    case 0x06:
    case 0x07:
        Scroll(High(ax) == 0x06, Low(ax), High(bx), High(cx), Low(cx), High(dx), Low(dx));
        break;
    case 0x08: {
        uint16_t cursor = cpu_.Peek16(BDA_CURSORS + 2u * page);
        cpu_.Set(Reg::AX,
                 cpu_.Peek16(TEXT_START + page * PAGE_BYTES + (uint32_t{High(cursor)} * COLUMNS + Low(cursor)) * 2));
        break;
    }
    case 0x09:
    case 0x0A: {
        uint16_t cursor = cpu_.Peek16(BDA_CURSORS + 2u * page);
        uint32_t cell = uint32_t{High(cursor)} * COLUMNS + Low(cursor);
        // Writes CX copies from the cursor on, over the row's end if needed, and stops at the end
        // of the screen: four copies from row 0, column 78 end in column 1 of row 1. The cursor
        // does not move, and function 0Ah keeps the attributes.
        for (uint16_t i = 0; i < cx && cell + i < uint32_t{ROWS} * COLUMNS; i++)
            PutCell(page, static_cast<uint8_t>((cell + i) / COLUMNS), static_cast<uint8_t>((cell + i) % COLUMNS),
                    Low(ax), Low(bx), High(ax) == 0x09);
        break;
    }
    case 0x0E:
        Teletype(Low(ax));
        break;
    case 0x0F:
        cpu_.Set(Reg::AX, static_cast<uint16_t>(COLUMNS << 8 | cpu_.Peek(BDA_VIDEO_MODE)));
        cpu_.Set(Reg::BX, static_cast<uint16_t>(cpu_.Peek(BDA_ACTIVE_PAGE) << 8 | Low(bx)));
        break;
    case 0x11:
        if (Low(ax) == 0x30) {  // font information: 16 lines a character, 25 rows
            cpu_.Set(Reg::CX, 16);
            cpu_.Set(Reg::DX, ROWS - 1);
            cpu_.Set(Reg::ES, ROM_SEGMENT);
            cpu_.Set(Reg::BP, EMPTY_TABLE);
        }
        break;
    case 0x12:
        if (Low(bx) == 0x10) {  // colour, 256 KB
            cpu_.Set(Reg::BX, 0x0003);
            cpu_.Set(Reg::CX, 0x0009);
        }
        break;
    case 0x1A:
        if (Low(ax) == 0x00) {
            cpu_.Set(Reg::AX, 0x001A);
            cpu_.Set(Reg::BX, 0x0008);  // colour VGA, no second display
        }
        break;
    default:
        break;
    }
}

std::string Bios::ScreenText() const
{
    std::string text;
    uint32_t base = TEXT_START + (cpu_.Peek(BDA_ACTIVE_PAGE) & 7) * PAGE_BYTES;
    for (int row = 0; row < ROWS; row++) {
        std::string line;
        for (int col = 0; col < COLUMNS; col++) {
            uint8_t ch = cpu_.Peek(base + (uint32_t(row) * COLUMNS + col) * 2);
            line += static_cast<char>(ch ? ch : ' ');
        }
        // On a blank row find_last_not_of gives npos, and npos + 1 is 0, so the whole line is
        // erased.
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + "\r\n";
    }
    return text;
}

// ---------------------------------------------------------------- keyboard

std::vector<uint8_t> Bios::CtrlBreak()
{
    // One group, so KeyboardInterrupt handles it in a single interrupt: Ctrl down, the prefixed
    // key down and up, Ctrl up. A release is the key's code with bit 7 set, so 46h becomes C6h.
    return {SCAN_CTRL, SCAN_EXTENDED, SCAN_BREAK_KEY, SCAN_EXTENDED, SCAN_BREAK_KEY | RELEASED, SCAN_CTRL | RELEASED};
}

void Bios::Type(std::vector<uint8_t> scanCodes)
{
    bool first = keys_.empty();
    keys_.push_back(std::move(scanCodes));
    // The line is pulsed for the first group waiting; KeyboardInterrupt pulses it again for those
    // queued behind. Raising and dropping the line gives the controller one edge, and so one
    // interrupt.
    if (first) {
        vcard::InterruptControllers& pic = card_.Controllers();
        pic.SetLines(pic.Lines() | 0x0002);
        pic.SetLines(pic.Lines() & ~0x0002);
    }
}

void Bios::StoreKey(uint16_t key)
{
    // The tail is where the next key goes. From 3Ch it wraps to 1Eh. If the step would make it
    // meet the head, the buffer counts as full, since equal offsets mean empty.
    uint16_t tail = cpu_.Peek16(BDA_KEY_TAIL);
    uint16_t next = static_cast<uint16_t>(tail + 2 == KEY_BUFFER_END ? KEY_BUFFER : tail + 2);
    if (next == cpu_.Peek16(BDA_KEY_HEAD))
        return;  // the buffer is full: the key is lost (a real BIOS beeps)
    cpu_.Poke16(0x400 + tail, key);
    cpu_.Poke16(BDA_KEY_TAIL, next);
}

// One key from the keyboard controller, all its scan codes at once; carry
// set in FLAGS itself (not the stacked copy) sends the entry on to int 1Bh.
void Bios::KeyboardInterrupt()
{
    bool ctrlBreak = false;
    if (!keys_.empty()) {
        for (uint8_t code : keys_.front()) {
            lastScanCode_ = code;
            // Read afresh for each code, because an earlier code of the same group may have
            // pressed or released Ctrl or Shift.
            uint8_t flags = cpu_.Peek(BDA_SHIFT_FLAGS);
            // The prefix holds for the code after it; the flag is cleared once that one has been
            // handled.
            if (code == SCAN_EXTENDED) {
                extended_ = true;
                continue;
            }
            bool released = code & RELEASED;
            uint8_t make = code & ~RELEASED;
            if (make == SCAN_CTRL) {
                cpu_.Poke(BDA_SHIFT_FLAGS, released ? flags & ~SHIFT_CTRL : flags | SHIFT_CTRL);
            } else if (make == 0x2A || make == 0x36) {
                cpu_.Poke(BDA_SHIFT_FLAGS, released ? flags & ~0x02 : flags | 0x02);
            } else if (!released && extended_ && make == SCAN_BREAK_KEY && (flags & SHIFT_CTRL)) {
                cpu_.Poke16(BDA_KEY_HEAD, KEY_BUFFER);  // the buffer emptied, a zero key in it
                cpu_.Poke16(BDA_KEY_TAIL, KEY_BUFFER);
                StoreKey(0);
                cpu_.Poke(BDA_BREAK, 0x80);
                ctrlBreak = true;
            } else if (!released && make < sizeof KEYS_PLAIN) {
                // The key word has the scan code in its high byte and the character in the low
                // one. With Ctrl a letter becomes its place in the alphabet: Ctrl-C is 2E03h.
                char ascii = (flags & 0x02 ? KEYS_SHIFTED : KEYS_PLAIN)[make];
                if ((flags & SHIFT_CTRL) && ascii >= 'a' && ascii <= 'z')
                    ascii = static_cast<char>(ascii - 'a' + 1);
                StoreKey(static_cast<uint16_t>(make << 8 | static_cast<uint8_t>(ascii)));
            }
            extended_ = false;
        }
        keys_.pop_front();
    }
    EndOfInterrupt();
    // Type raised the line for the first group alone, so without this pulse the rest of the queue
    // would stay there.
    if (!keys_.empty()) {
        vcard::InterruptControllers& pic = card_.Controllers();
        pic.SetLines(pic.Lines() | 0x0002);
        pic.SetLines(pic.Lines() & ~0x0002);
    }
    uint16_t flags = cpu_.Get(Reg::FLAGS);
    cpu_.Set(Reg::FLAGS, static_cast<uint16_t>(ctrlBreak ? flags | FLAG_CARRY : flags & ~FLAG_CARRY));
}

// Asked for a key over and over within one DOS call: the PC waits for the
// user, who types the next key of the answer, or there is none to come.
void Bios::Waiting()
{
    emptyPolls_ = 0;
    if (answer_.empty()) {
        Fail("the PC waits for a key and none is to come");
        return;
    }
    char key = answer_.front();
    answer_.erase(0, 1);
    // The loop ends before the terminating zero of the table. A character found on the shifted
    // side gets Shift around it: "?" is on the key of "/", code 35h, and gives 2Ah, 35h, B5h, AAh.
    for (uint8_t code = 0; code < sizeof KEYS_PLAIN - 1; code++)
        if (KEYS_PLAIN[code] == key || (KEYS_SHIFTED[code] == key && KEYS_PLAIN[code] != key)) {
            bool shift = KEYS_PLAIN[code] != key;
            std::vector<uint8_t> codes = {code, static_cast<uint8_t>(code | RELEASED)};
            if (shift)
                codes = {0x2A, code, static_cast<uint8_t>(code | RELEASED), 0x2A | RELEASED};
            Type(codes);
            return;
        }
    Fail(Format("no key types %c", key));
}

void Bios::Keyboard()
{
    uint8_t ah = High(cpu_.Get(Reg::AX));
    uint16_t head = cpu_.Peek16(BDA_KEY_HEAD), tail = cpu_.Peek16(BDA_KEY_TAIL);
    switch (ah) {
    case 0x00:
    case 0x10:
        if (head == tail) {
            // A queued key already has its interrupt coming, so the next key of the answer is left
            // for later.
            if (keys_.empty())
                Waiting();
            if (Ended())
                return;
            // Wait: the INT again once the key's interrupt has come.
            uint32_t frame = Linear(cpu_.Get(Reg::SS), cpu_.Get(Reg::SP));
            // The stacked IP goes back over the two bytes of the caller's INT, so the IRET leads
            // to the same call again. The interrupt flag is set in the stacked FLAGS because the
            // keyboard interrupt could not come in otherwise, and the call would repeat without
            // end.
            cpu_.Poke16(frame, static_cast<uint16_t>(cpu_.Peek16(frame) - 2));
            SetStackedFlag(FLAG_INTERRUPT, true);
            return;
        }
        cpu_.Set(Reg::AX, cpu_.Peek16(0x400 + head));
        // Taking a key moves the head, which wraps like the tail in StoreKey. Functions 01h and
        // 11h below show the key and leave it in place.
        cpu_.Poke16(BDA_KEY_HEAD, static_cast<uint16_t>(head + 2 == KEY_BUFFER_END ? KEY_BUFFER : head + 2));
        break;
    case 0x01:
    case 0x11:
        if (head != tail)
            cpu_.Set(Reg::AX, cpu_.Peek16(0x400 + head));
        SetStackedFlag(0x0040, head == tail);  // ZF: no key
        // Polls count while no key is queued. Waiting sets the counter back to 0, so the next key
        // of the answer takes a full round of polls again.
        if (head == tail && keys_.empty() && ++emptyPolls_ == WAITING_POLLS)
            Waiting();
        break;
    case 0x02:
    case 0x12:
        cpu_.Set(Reg::AX, static_cast<uint16_t>((cpu_.Get(Reg::AX) & 0xFF00) | cpu_.Peek(BDA_SHIFT_FLAGS)));
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- clock

void Bios::Tick()
{
    // Pulses IRQ 0. The time moves on when the interrupt is taken and TimerInterrupt runs, not
    // here.
    vcard::InterruptControllers& pic = card_.Controllers();
    pic.SetLines(pic.Lines() | 0x0001);
    pic.SetLines(pic.Lines() & ~0x0001);
}

void CountTimerTick(Cpu& cpu)
{
    uint32_t ticks = uint32_t{cpu.Peek16(BDA_TICKS + 2)} << 16 | cpu.Peek16(BDA_TICKS);
    // The count runs from 0 to 1800AFh. The step after that starts the new day at 0 and sets the
    // midnight flag.
    if (++ticks >= TICKS_PER_DAY) {
        ticks = 0;
        cpu.Poke(BDA_MIDNIGHT, 1);
    }
    cpu.Poke16(BDA_TICKS, static_cast<uint16_t>(ticks));
    cpu.Poke16(BDA_TICKS + 2, static_cast<uint16_t>(ticks >> 16));
}

void Bios::TimerInterrupt()
{
    CountTimerTick(cpu_);
    // Acknowledged before the ROM entry goes on to INT 1Ch, so a user's tick handler need not do
    // it.
    EndOfInterrupt();
}

void Bios::Clock()
{
    uint32_t ticks = uint32_t{cpu_.Peek16(BDA_TICKS + 2)} << 16 | cpu_.Peek16(BDA_TICKS);
    // Computed in 64 bits, as a day's ticks times 86400 do not fit in 32. The starting count of
    // 786520 gives 43200 seconds, 12:00:00, which function 02h returns as CX = 1200h.
    uint32_t seconds = static_cast<uint32_t>(uint64_t{ticks} * 86400 / TICKS_PER_DAY);
    switch (High(cpu_.Get(Reg::AX))) {
    case 0x00:
        cpu_.Set(Reg::CX, static_cast<uint16_t>(ticks >> 16));
        cpu_.Set(Reg::DX, static_cast<uint16_t>(ticks));
        cpu_.Set(Reg::AX, cpu_.Peek(BDA_MIDNIGHT));
        // Reading the count clears the midnight flag, so one caller gets to see that a day has
        // passed.
        cpu_.Poke(BDA_MIDNIGHT, 0);
        break;
    case 0x01:
        // Function 02h derives its time from this same count, so setting the ticks moves the clock
        // time too.
        cpu_.Poke16(BDA_TICKS, cpu_.Get(Reg::DX));
        cpu_.Poke16(BDA_TICKS + 2, cpu_.Get(Reg::CX));
        break;
    case 0x02:
        cpu_.Set(Reg::CX, static_cast<uint16_t>(Bcd(seconds / 3600) << 8 | Bcd(seconds / 60 % 60)));
        cpu_.Set(Reg::DX, static_cast<uint16_t>(Bcd(seconds % 60) << 8));
        Return(false);
        break;
    case 0x04:
        // The date is fixed, in BCD: century 20 and year 00 in CX, month 01 and day 01 in DX.
        // Passing midnight does not change it.
        cpu_.Set(Reg::CX, 0x2000);
        cpu_.Set(Reg::DX, 0x0101);
        Return(false);
        break;
    case 0x03:
    case 0x05:  // the clock keeps its own time
        Return(false);
        break;
    default:
        Return(true);
    }
}

// ---------------------------------------------------------------- int 15h

void Bios::System()
{
    uint8_t ah = High(cpu_.Get(Reg::AX));
    if (ah == 0x88) {  // no memory above 1 MB
        cpu_.Set(Reg::AX, 0);
        Return(false);
        return;
    }
    // AH = 86h is the BIOS's answer for a function it does not have; AL is kept.
    cpu_.Set(Reg::AX, static_cast<uint16_t>(0x8600 | Low(cpu_.Get(Reg::AX))));
    Return(true);
}

}  // namespace dosvm
