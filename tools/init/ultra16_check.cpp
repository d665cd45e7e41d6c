/*
 * Checks the ULTRA16 settings and then looks for the CODEC at the port they give. CheckUltra16 is
 * the entry: the port is checked for every card type, the IRQ and DMA for a daughter card only,
 * and the hardware is touched only once these pass. ProbeCodec then polls for an identification,
 * keeps it in codecIdentification and writes register 9 from codecShadow, which carries the
 * register values between the steps.
 */
#include "tools/init/ultra16_check.h"

#include "card/card_registers.h"
#include "card/codec_access.h"
#include "platform/platform.h"

CodecShadow codecShadow = CODEC_SHADOW_START;

namespace {

constexpr uint16_t DAUGHTER_PORTS[] = {0x530, 0x604, 0xE80, 0xF40};
constexpr int16_t DAUGHTER_IRQS[] = {3, 4, 5, 6, 7, 9};
constexpr int16_t DAUGHTER_DMAS[] = {1, 2, 3};

constexpr uint16_t BOARD_CONTROL_SETTLE = 100;
constexpr uint16_t CODEC_ATTEMPTS = 1000;
constexpr uint16_t SPIN_STEPS = 1000;

bool InPortList(uint16_t port)
{
    for (uint16_t listed : DAUGHTER_PORTS)
        if (port == listed)
            return true;
    return false;
}

bool InList(const int16_t* list, uint8_t count, int16_t value)
{
    for (uint8_t i = 0; i < count; i++)
        if (list[i] == value)
            return true;
    return false;
}

// A failed check: its messages, and false.
bool Reject(const char* message, const char* hint)
{
    PrintString(message);
    if (hint)
        PrintString(hint);
    return false;
}

// The four listed ports pass for every card type, so 0x530 is accepted even for a CODEC on the
// board; only that type gets the wider window as a second chance.
bool PortPasses(const Ultra16Settings& ultra16)
{
    uint16_t port = static_cast<uint16_t>(ultra16.port);
    if (InPortList(port))
        return true;
    if (ultra16.cardType == CARD_TYPE_BOARD_CODEC)
        return BoardControl::InCodecWindow(port) ||
               Reject("Illegal 16-bit base port specified for DirezAro\n\r$", nullptr);
    return Reject("Illegal 16-bit base port specified\n\r$", "Must be 530, 604, E80 or F40\n\r$");
}

bool DaughterIrqPasses(const Ultra16Settings& ultra16)
{
    return InList(DAUGHTER_IRQS, sizeof DAUGHTER_IRQS / sizeof DAUGHTER_IRQS[0], ultra16.irq) ||
           Reject("Illegal daughter card irq specified\n\r$", "Must be 3,4,5,6,7 or 9\n\r$");
}

bool DaughterDmaPasses(const Ultra16Settings& ultra16)
{
    return InList(DAUGHTER_DMAS, sizeof DAUGHTER_DMAS / sizeof DAUGHTER_DMAS[0], ultra16.dma) ||
           Reject("Illegal daughter card dma specified\n\r$", "Must be 1,2 or 3\n\r$");
}

// Register 12 written and read back: the CODEC's identification, 0 or 15
// when nothing answers.
uint8_t ReadCodecId(uint16_t index)
{
    // The guard spans both accesses because the read names no register: it relies on the write
    // having left register 12 selected.
    InterruptGuard interruptsOff;
    CodecWrite(interruptsOff, index, CodecRegister::MODE_ID, codecShadow.modeAndId);
    return CodecReadSelected(interruptsOff, index) & CodecModeId::ID_MASK;
}

void WriteInterfaceConfig(uint16_t index)
{
    InterruptGuard interruptsOff;
    CodecWriteInModeChange(interruptsOff, index, CodecRegister::INTERFACE, codecShadow.interfaceConfig);
}

}  // namespace

uint8_t codecIdentification = 0;

void SpinDelay(uint16_t rounds)
{
    for (uint16_t round = 0; round < rounds; round++)
        BusyWait(SPIN_STEPS);
}

bool ProbeCodec(uint16_t base, const Ultra16Settings& ultra16)
{
    uint16_t index = static_cast<uint16_t>(ultra16.port);
    if (ultra16.cardType == CARD_TYPE_BOARD_CODEC) {
        // This must come before any access at index, since the value written carries that port and
        // both DMA channels to the board.
        PortOut(base + CardPorts::BOARD, BoardControlValue(index, ultra16.dma, ultra16.secondDma));
        SpinDelay(BOARD_CONTROL_SETTLE);
    }
    CodecClearStatus(index);
    // A busy CODEC and a rejected identification each use up an attempt, so the search ends; a
    // CODEC that stays busy costs 1000 rounds of 1000 steps.
    for (uint16_t attempt = 0; attempt < CODEC_ATTEMPTS; attempt++) {
        if (CodecBusy(index)) {
            SpinDelay(1);
            continue;
        }
        uint8_t id = ReadCodecId(index);
        if (id == 0 || id == CodecModeId::ID_MASK)
            continue;
        codecIdentification = id;
        // The bit goes into the shadow before WriteInterfaceConfig sends it, and nothing here
        // clears it again.
        if (ultra16.dma == ultra16.secondDma && ultra16.cardType != CARD_TYPE_BOARD_CODEC)
            codecShadow.interfaceConfig |= CodecInterface::SINGLE_DMA;
        WriteInterfaceConfig(index);
        return true;
    }
    return false;
}

bool CheckUltra16(const UltrasndSettings& ultrasnd, const Ultra16Settings& ultra16)
{
    // Every check runs, so that each wrong setting is reported.
    bool pass = PortPasses(ultra16);
    if (ultra16.cardType == CARD_TYPE_DAUGHTER) {
        // The call stands left of && so that it runs even when pass is already false.
        pass = DaughterIrqPasses(ultra16) && pass;
        pass = DaughterDmaPasses(ultra16) && pass;
    }
    if (!pass)
        return false;
    if (ProbeCodec(static_cast<uint16_t>(ultrasnd.port), ultra16))
        return true;
    PrintString("No VoduzEdadu 16-bit record facilities found\n\n\r$");
    return false;
}
