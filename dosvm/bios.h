// The test PC's PC BIOS, for booting a DOS kernel from a disk image: disk
// services over floppy and hard-disk images (int 13h), text video into the
// colour text memory at B800:0000 (int 10h), the keyboard (int 16h, and
// int 09h behind IRQ 1), the clock (int 1Ah, int 08h behind IRQ 0),
// equipment and memory size (int 11h, 12h), the system services a kernel
// asks for (int 15h), and the boot itself (sector 0 to 0000:7C00).
//
// As the test PC's DOS does (firmware.h), every vector starts at its own
// entry in the ROM, F000:(16 * vector), whose first instruction, INT vector,
// traps into Trap() with the caller's frame on the stack; results go into the
// registers and the stacked FLAGS, and the entry's IRET returns. The entries
// of int 08h and int 09h go on in x86 code: INT 1Ch after a tick, INT 1Bh
// after Ctrl-Break, so that whoever hooked those vectors is called.
//
// Every service asked for is counted by name (Services()), and so is every
// one this BIOS does not offer, which answers as an old BIOS does (carry
// set, AH = 86h or 01h).
#pragma once

#include <stdint.h>

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class VirtualCard;

namespace dosvm {

class Cpu;

// The BIOS's timer handler's count: one tick more at 0040:006C, wrapping at
// midnight and saying so at 0040:0070. Both the booted PC's BIOS and the
// test PC's own (dosvm/firmware.cpp) count with it.
void CountTimerTick(Cpu& cpu);

// One drive: an image file, its geometry, and the faults it shows.
struct DiskDrive {
    std::string path;  // "" no diskette in the drive (a floppy drive only)
    bool readOnly = false;
    std::set<uint32_t> badReads;   // sectors (LBA) that fail to read
    std::set<uint32_t> badWrites;  // sectors that fail to be written
    // Set by Attach: the geometry, from the image's size.
    uint16_t cylinders = 0;
    uint8_t heads = 0;
    uint8_t sectors = 0;
    uint8_t floppyType = 0;  // int 13h AH=08h's BL: 4 for 1.44 MB
    std::unique_ptr<std::fstream> file;
};

class Bios {
public:
    Bios(Cpu& cpu, VirtualCard& card);

    // Units 0 and 1 are the diskette drives A: and B:, 80h and 81h the hard disks.
    // Returns "" or why the image cannot serve.
    std::string Attach(uint8_t unit, DiskDrive drive);
    // Conventional memory in KB (int 12h); 640 unless told otherwise.
    void SetMemoryKb(uint16_t kb) { memoryKb_ = kb; }

    // The vector table, the BIOS data area, the ROM and the text screen.
    void Install();
    // Loads the floppy's boot sector to 0000:7C00 and sets the registers as
    // a BIOS leaves them for it. Returns "" or why it cannot boot.
    std::string Boot();

    // An INT executed in the ROM at offset at; false when it is none of the
    // entries (the INT goes through the vector table then).
    bool Trap(uint16_t at);

    // One timer tick: IRQ 0 requested at the controllers.
    void Tick();
    // Keys typed: each entry is the scan codes of one key (make and break,
    // with their shift keys), delivered through IRQ 1 one key at a time.
    void Type(std::vector<uint8_t> scanCodes);
    static std::vector<uint8_t> CtrlBreak();
    // What the user types, a key at a time, whenever the PC waits for one
    // (the keyboard polled empty over and over); when nothing is left to
    // type, such a wait ends the run.
    void SetAnswer(std::string keys) { answer_ = std::move(keys); }
    // A DOS call: the polls of the keyboard count anew.
    void DosCall() { emptyPolls_ = 0; }
    bool KeyboardIdle() const { return keys_.empty(); }
    // What the keyboard controller shows at port 60h and 64h.
    uint8_t KeyboardData() const { return lastScanCode_; }
    uint8_t KeyboardStatus() const { return 0x14; }  // no output waiting, self-test passed

    bool Ended() const { return !failure_.empty(); }
    const std::string& Failure() const { return failure_; }
    void Fail(const std::string& why)
    {
        if (failure_.empty())
            failure_ = why;
    }

    // The text screen: 25 rows of 80 characters, blanks at the end of a row
    // cut, each row ended by CR LF.
    std::string ScreenText() const;
    // "int 13h AH=02h read sectors" and the like, with how often each came.
    const std::map<std::string, uint64_t>& Services() const { return services_; }

private:
    void Service(uint8_t vector);
    void SetStackedFlag(uint16_t flag, bool on);
    void Return(bool carry) { SetStackedFlag(0x0001, carry); }

    void Disk();
    uint8_t Transfer(DiskDrive& drive, bool write);
    DiskDrive* DriveOf(uint8_t unit);
    uint8_t HardDisks() const { return (hardDisks_[0].heads ? 1 : 0) + (hardDisks_[1].heads ? 1 : 0); }
    void Video();
    void Teletype(uint8_t ch);
    void Scroll(bool up, uint8_t lines, uint8_t attribute, uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
    void PutCell(uint8_t page, uint8_t row, uint8_t col, uint8_t ch, uint8_t attr, bool withAttr);
    void SetCursor(uint8_t page, uint8_t row, uint8_t col);
    void Keyboard();
    void KeyboardInterrupt();
    void Waiting();
    void StoreKey(uint16_t key);
    void Clock();
    void TimerInterrupt();
    void System();
    void EndOfInterrupt();

    Cpu& cpu_;
    VirtualCard& card_;
    DiskDrive floppies_[2];
    DiskDrive hardDisks_[2];
    uint8_t lastStatus_[4] = {};
    uint16_t memoryKb_ = 640;
    std::deque<std::vector<uint8_t>> keys_;
    uint8_t lastScanCode_ = 0;
    bool extended_ = false;  // an E0 prefix came
    std::string answer_;
    uint32_t emptyPolls_ = 0;
    std::map<std::string, uint64_t> services_;
    std::string failure_;
};

}  // namespace dosvm
