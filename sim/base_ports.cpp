/*
 * Emulates the card's base registers: writes are kept as raw bytes in state, and reads, interrupt
 * lines and reports are worked out from those bytes when asked for. MapPorts puts the object on
 * the bus, after which accesses arrive through Read and Write. One port, base+0b, leads to several
 * registers, so what was last written to mix control and register control decides where its byte
 * lands. What the description says of the card decides which ports are mapped and what can be read
 * back.
 */
#include "sim/base_ports.h"

#include "sim/bus.h"
#include "sim/registers.h"
#include "standin/text.h"

namespace vcard {

namespace {

struct MixBit {
    uint8_t mask;
    const char* whenSet;
    const char* whenClear;
};

// Row n has to describe bit n, since ReportMixControl uses the row index as the bit number and
// walks eight rows. The sense differs by bit: setting bits 0 and 1 disables, setting bit 2
// enables. A row with empty texts is reported as just set or clear.
const MixBit MIX_BITS[] = {
    {0x01, "line input disabled", "line input enabled"},
    {0x02, "line output disabled", "line output enabled"},
    {0x04, "microphone input enabled", "microphone input disabled"},
    {0x08, "", ""},
    {0x10, "", ""},
    {0x20, "", ""},
    {0x40, "base+0b reaches the IRQ latch", "base+0b reaches the DMA latch"},
    {0x80, "", ""},
};

// Code 0 means nothing was chosen, while a nonzero code whose table entry is 0 was chosen but
// leads nowhere; the two are worded differently. The code indexes the table unchecked, so callers
// mask it first.
std::string LatchChannel(const char* what, uint8_t code, const uint8_t* table, const char* unit)
{
    if (code == 0)
        return Format("%s none", what);
    if (table[code] == 0)
        return Format("%s code %u (no channel)", what, code);
    return Format("%s %s %u", what, unit, table[code]);
}

}  // namespace

void BasePorts::MapPorts(Bus& bus)
{
    if (!description.hasCard)
        return;
    bus.Map(ADLIB_INDEX_PORT, 1, this);
    for (uint16_t offset : {MIX_CONTROL_OFFSET, ADLIB_READBACK_OFFSET, IRQ_DMA_CONTROL_OFFSET, REGISTER_CONTROL_OFFSET})
        bus.Map(static_cast<uint16_t>(description.basePort + offset), 1, this);
}

uint8_t BasePorts::Read(uint16_t port)
{
    // The subtraction is done in int, so a port below the base gives a negative number and falls
    // to the default instead of wrapping onto an offset.
    switch (port - description.basePort) {
    case ADLIB_READBACK_OFFSET:
        // The index was written at ADLIB_INDEX_PORT but comes back here, at an offset from the
        // card's own base.
        if (description.readback == ReadbackKind::LATCH)
            return state.adlibIndex;
        if (description.readback == ReadbackKind::FIXED)
            return description.readbackValue;
        return NO_ANSWER;
    case REGISTER_CONTROL_OFFSET:
        if (!description.registerControlReads)
            return NO_ANSWER;
        // The present bits are added only to the answer; state keeps the byte as written, which
        // WriteIrqDmaControl compares whole.
        return static_cast<uint8_t>(state.registerControl | REGISTER_CONTROL_PRESENT);
    default:  // mix control and the latches are write-only; the AdLib status is not modelled
        return NO_ANSWER;
    }
}

void BasePorts::Write(uint16_t port, uint8_t value)
{
    // This port is absolute, not relative to the base, so it is tested before the offsets.
    if (port == ADLIB_INDEX_PORT) {
        state.adlibIndex = value;
        return;
    }
    switch (port - description.basePort) {
    case MIX_CONTROL_OFFSET:
        state.mixControl = value;
        break;
    case IRQ_DMA_CONTROL_OFFSET:
        WriteIrqDmaControl(value);
        break;
    case REGISTER_CONTROL_OFFSET:
        state.registerControl = value;
        break;
    default:  // the AdLib read-back is an emulation register: not modelled
        break;
    }
}

// Register control 0: the DMA or the IRQ latch, as mix control bit 6 says;
// 6: the jumper register; anything else reaches nothing kept here.
void BasePorts::WriteIrqDmaControl(uint8_t value)
{
    // The jumper is tested first, so mix control bit 6 matters only while register control selects
    // the latches.
    if (state.registerControl == REGISTER_CONTROL_JUMPER)
        state.jumper = value;
    else if (state.registerControl != REGISTER_CONTROL_LATCHES)
        return;
    else if (state.mixControl & MIX_CONTROL_IRQ_LATCH)
        state.irqLatch = value;
    else
        state.dmaLatch = value;
}

// The GF1's sources go out on the line of the IRQ latch's first code, the MIDI
// sources on the second's (or the first's, when the latch has them share it).
// Nothing leaves the card until mix control bit 3 lets the latches out.
uint16_t BasePorts::DrivenLines(bool gf1, bool midi) const
{
    if (!(state.mixControl & MIX_CONTROL_LATCHES_ON))
        return 0;
    uint8_t first = state.irqLatch & LATCH_CODE_MASK;
    // The second code starts three bits above the first: a latch of 0x10 gives 0x10 >> 3 = 2.
    uint8_t second = (state.irqLatch >> 3) & LATCH_CODE_MASK;
    // Sharing folds the MIDI request into the GF1's and clears it, so the second code is ignored
    // even when it is nonzero.
    if (state.irqLatch & LATCH_SHARED) {
        gf1 = gf1 || midi;
        midi = false;
    }
    uint16_t lines = 0;
    // Code 0 drives no line, so it must not reach the shift. Two sources on the same line merge
    // into one bit.
    if (gf1 && first)
        lines |= static_cast<uint16_t>(1 << IRQ_LINE_OF_CODE[first]);
    if (midi && second)
        lines |= static_cast<uint16_t>(1 << IRQ_LINE_OF_CODE[second]);
    return lines;
}

void BasePorts::Rows(StateRows& rows)
{
    // Without a card the rows are still handed over, marked as not present.
    bool present = description.hasCard;
    rows.Hex("mix-control", present, state.mixControl);
    rows.Hex("adlib-index", present, state.adlibIndex);
    rows.Hex("register-control", present, state.registerControl);
    rows.Hex("dma-latch", present, state.dmaLatch);
    rows.Hex("irq-latch", present, state.irqLatch);
    rows.Hex("jumper", present, state.jumper);
}

std::string BasePorts::ReportAdlib() const
{
    std::string text = Format("AdLib index (%x): %02x, read back at %x ", ADLIB_INDEX_PORT, state.adlibIndex,
                              description.basePort + ADLIB_READBACK_OFFSET);
    switch (description.readback) {
    case ReadbackKind::LATCH:
        return text + "as written\n";
    case ReadbackKind::NONE:
        return text + "as ff (no read-back)\n";
    case ReadbackKind::FIXED:
        // Only the fixed kind gets past the switch, to the line that prints its value.
        break;
    }
    return text + Format("always as %02x\n", description.readbackValue);
}

std::string BasePorts::ReportMixControl() const
{
    std::string text = Format("mix control (%x): %02x\n", description.basePort + MIX_CONTROL_OFFSET, state.mixControl);
    for (size_t bit = 0; bit < 8; ++bit) {
        const MixBit& b = MIX_BITS[bit];
        bool set = state.mixControl & b.mask;
        std::string meaning = set ? b.whenSet : b.whenClear;
        text += Format("  bit %zu (%02x) %s", bit, b.mask, set ? "set" : "clear");
        // "set" is two letters shorter than "clear"; the extra two spaces keep the meanings in one
        // column.
        text += meaning.empty() ? "\n" : Format("%s  %s\n", set ? "  " : "", meaning.c_str());
    }
    return text;
}

// Decodes the latches as they stand, whether or not mix control lets them out: an IRQ can be named
// here while DrivenLines returns 0.
std::string BasePorts::ReportLatches() const
{
    uint8_t control = state.registerControl;
    uint8_t irq = state.irqLatch;
    uint8_t dma = state.dmaLatch;
    std::string text =
        Format("register control (%x): %02x, %s\n", description.basePort + REGISTER_CONTROL_OFFSET, control,
               control == REGISTER_CONTROL_LATCHES  ? "base+0b reaches the latches"
               : control == REGISTER_CONTROL_JUMPER ? "base+0b reaches the jumper register"
                                                    : "base+0b reaches nothing kept");
    if (!description.registerControlReads)
        text += "  (it does not read back)\n";
    text += Format("IRQ latch: %02x  %s, %s\n", irq,
                   LatchChannel("GF1 on", irq & LATCH_CODE_MASK, IRQ_NUMBER_OF_CODE, "IRQ").c_str(),
                   irq & LATCH_SHARED
                       ? "MIDI on the same line"
                       : LatchChannel("MIDI on", (irq >> 3) & LATCH_CODE_MASK, IRQ_NUMBER_OF_CODE, "IRQ").c_str());
    text += Format("DMA latch: %02x  %s, %s%s\n", dma,
                   LatchChannel("playback", dma & LATCH_CODE_MASK, DMA_CHANNEL_OF_CODE, "DMA").c_str(),
                   dma & LATCH_SHARED
                       ? "record on the same channel"
                       : LatchChannel("record", (dma >> 3) & LATCH_CODE_MASK, DMA_CHANNEL_OF_CODE, "DMA").c_str(),
                   dma & 0x80 ? ", bit 7 set" : "");
    text += Format("jumper register: %02x  joystick port %s, MIDI port %s\n", state.jumper,
                   state.jumper & 0x04 ? "enabled" : "disabled", state.jumper & 0x02 ? "enabled" : "disabled");
    return text;
}

}  // namespace vcard
