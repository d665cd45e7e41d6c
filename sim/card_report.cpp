#include "sim/card_report.h"

#include <cstdio>

#include "standin/text.h"

namespace {

// Tenths of a dB as "+12.0", "-22.5", "0.0".
std::string Decibels(int tenths)
{
    int magnitude = tenths < 0 ? -tenths : tenths;
    const char* sign = tenths > 0 ? "+" : tenths < 0 ? "-" : "";
    return Format("%s%d.%d dB", sign, magnitude / 10, magnitude % 10);
}

std::string Rows(const char* name, const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t row = 0; row < size; row += 16) {
        text += Format("  %s %02zx:", name, row);
        for (size_t i = row; i < row + 16 && i < size; ++i)
            text += Format(" %02x", data[i]);
        text += "\n";
    }
    return text;
}

// ---------------------------------------------------------------- mix control

struct MixBit {
    uint8_t mask;
    const char* whenSet;
    const char* whenClear;
};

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

std::string ShowMixControl(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text = Format("mix control (%x): %02x\n", d.basePort + MIX_CONTROL_OFFSET, card.MixControl());
    for (size_t bit = 0; bit < 8; ++bit) {
        const MixBit& b = MIX_BITS[bit];
        bool set = card.MixControl() & b.mask;
        std::string meaning = set ? b.whenSet : b.whenClear;
        text += Format("  bit %zu (%02x) %s", bit, b.mask, set ? "set" : "clear");
        text += meaning.empty() ? "\n" : Format("%s  %s\n", set ? "  " : "", meaning.c_str());
    }
    return text;
}

// ---------------------------------------------------------------- board control

std::string ShowBoardControl(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    uint8_t value = card.BoardControl();
    std::string text = Format("board control (%x): %02x\n", d.basePort + REVISION_OFFSET, value);
    int port = BOARD_CODEC_FIRST_PORT + BOARD_CODEC_PORT_STEP * (value & BOARD_CONTROL_PORT_BITS);
    if (value & BOARD_CONTROL_CODEC_ON)
        text += Format("  bit 6 (40) set    CODEC on at %x (port bits %x)\n", port, value & BOARD_CONTROL_PORT_BITS);
    else
        text += "  bit 6 (40) clear  CODEC off\n";
    for (int bit : {7, 5, 4})
        text += Format("  bit %d (%02x) %s\n", bit, 1 << bit, value & (1 << bit) ? "set" : "clear");
    if (d.codec != CodecKind::BOARD)
        text += "  (the CODEC has been taken off this board)\n";
    return text;
}

// ---------------------------------------------------------------- CODEC

enum class CodecCode { GAIN, ATTENUATION, MICROPHONE };

struct CodecLevel {
    const char* name;
    uint8_t reg;
    CodecCode code;
};

const CodecLevel CODEC_LEVELS[] = {
    {"Line left", 0x12, CodecCode::GAIN},   {"Line right", 0x13, CodecCode::GAIN},
    {"Mic", 0x1A, CodecCode::MICROPHONE},   {"CD left", 0x04, CodecCode::GAIN},
    {"CD right", 0x05, CodecCode::GAIN},    {"GF1 left", 0x02, CodecCode::GAIN},
    {"GF1 right", 0x03, CodecCode::GAIN},   {"Codec left", 0x06, CodecCode::ATTENUATION},
    {"Codec right", 0x07, CodecCode::ATTENUATION},
};

// The level a register value stands for, in tenths of a dB.
int CodecTenths(CodecCode code, uint8_t value)
{
    switch (code) {
    case CodecCode::GAIN:  // 5 bits, 0 = +12 dB, 1.5 dB a step
        return 120 - 15 * (value & 0x1F);
    case CodecCode::ATTENUATION:  // 6 bits, 0 = 0 dB, 1.5 dB a step
        return -15 * (value & 0x3F);
    case CodecCode::MICROPHONE:  // 4 bits, 0 = 0 dB, 3 dB a step
        return -30 * (value & 0x0F);
    }
    return 0;
}

std::string ShowCodec(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    if (!d.HasCodec())
        return "CODEC: none\n";
    std::optional<uint16_t> port = card.CodecPort();
    std::string text = port ? Format("CODEC at %x", *port) : std::string("CODEC switched off");
    text += Format(": index %02x (register %02x), status %02x\n", card.CodecIndex(),
                   card.CodecIndex() & CODEC_REGISTER_MASK, card.CodecStatus());
    for (const CodecLevel& level : CODEC_LEVELS) {
        uint8_t value = card.CodecRegister(level.reg);
        text += Format("  %-12s (%02x) %02x  %9s%s\n", level.name, level.reg, value,
                       Decibels(CodecTenths(level.code, value)).c_str(), value & 0x80 ? "  muted" : "");
    }
    text += Format("  %-12s (%02x) %02x  identification %x\n", "Mode and id", CODEC_ID_REGISTER,
                   card.CodecRegister(CODEC_ID_REGISTER), card.CodecRegister(CODEC_ID_REGISTER) & 0x0F);
    text += Rows("registers", card.State().codecRegisters.data(), CODEC_REGISTER_COUNT);
    return text;
}

// ---------------------------------------------------------------- attenuator mixer

struct MixerGroup {
    const char* name;
    uint8_t reg;
};

const MixerGroup ATTENUATOR_GROUPS[] = {
    {"Mic", 0x00}, {"Line", 0x08}, {"CD", 0x10}, {"GF1", 0x18}, {"Output", 0x28},
};

std::string AttenuatorSide(const char* side, uint8_t control, uint8_t attenuation)
{
    // Two units a dB, 127 at 0 dB.
    std::string state = control == 0 ? "off" : Format("on (%u)", control);
    return Format("%s %-7s %02x %9s", side, state.c_str(), attenuation, Decibels((attenuation - 127) * 5).c_str());
}

std::string ShowAttenuator(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text = Format("attenuator mixer (select %x, data %x): select %02x\n", d.basePort + MIXER_PORT_OFFSET,
                              d.basePort + REVISION_OFFSET, card.AttenuatorSelect());
    for (const MixerGroup& group : ATTENUATOR_GROUPS) {
        auto reg = [&](int sub) { return card.AttenuatorRegister(static_cast<uint8_t>(group.reg + sub)); };
        text += Format("  %-7s (%02x)  %s   %s\n", group.name, group.reg, AttenuatorSide("left", reg(0), reg(2)).c_str(),
                       AttenuatorSide("right", reg(1), reg(3)).c_str());
    }
    text += Rows("registers", card.State().attenuator.data(), ATTENUATOR_REGISTER_COUNT);
    return text;
}

// ---------------------------------------------------------------- step mixer

const MixerGroup STEP_GROUPS[] = {
    {"Line", 0x2E}, {"CD", 0x28}, {"GF1", 0x26}, {"Output", 0x22},
};

const char* const STEP_LEVELS[] = {
    "muted", "below -24 dB", "-24 to -19 dB", "-18 to -14 dB", "-13 to -9 dB", "-8 to -5 dB", "-4 to -2 dB",
    "-1 dB and above",
};

const char* const MIC_STEP_LEVELS[] = {"muted", "-15 dB and below", "-14 to -9 dB", "-8 dB and above"};

std::string StepSide(const char* side, uint8_t step)
{
    return Format("%s step %u (%s)", side, step, STEP_LEVELS[step]);
}

std::string ShowStepMixer(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text = Format("step mixer (index %x, data %x): index %02x\n", d.basePort + REVISION_OFFSET,
                              d.basePort + MIXER_PORT_OFFSET, card.StepIndex());
    for (const MixerGroup& group : STEP_GROUPS) {
        uint8_t value = card.StepRegister(group.reg);
        std::string left = StepSide("left", (value >> 5) & 7);
        text += Format("  %-7s (%02x) %02x  %-30s %s\n", group.name, group.reg, value, left.c_str(),
                       StepSide("right", (value >> 1) & 7).c_str());
    }
    uint8_t mic = card.StepRegister(0x0A);
    text += Format("  %-7s (%02x) %02x  step %u (%s)\n", "Mic", 0x0A, mic, (mic >> 1) & 3, MIC_STEP_LEVELS[(mic >> 1) & 3]);
    text += Rows("registers", card.State().step.data(), STEP_REGISTER_COUNT);
    return text;
}

// ---------------------------------------------------------------- the GF1

std::string Bits(uint8_t value, const char* const names[8])
{
    std::string text;
    for (int bit = 0; bit < 8; ++bit)
        if ((value & (1 << bit)) && names[bit])
            text += std::string(text.empty() ? "" : ", ") + names[bit];
    return text.empty() ? "none" : text;
}

const char* const IRQ_SOURCE_NAMES[8] = {"MIDI transmit", "MIDI receive", "timer 1", "timer 2", "bit 4",
                                          "wavetable", "volume ramp", "DMA done"};
const char* const RESET_BITS[8] = {"running", "DAC on", "interrupts on", nullptr, nullptr, nullptr, nullptr, nullptr};

std::string VoiceList(uint32_t voices)
{
    std::string text;
    for (int voice = 0; voice < 32; ++voice)
        if (voices & (1u << voice))
            text += Format("%s%d", text.empty() ? "" : " ", voice);
    return text.empty() ? "none" : text;
}

std::string ShowGf1(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    const CardState& s = card.State();
    uint8_t reset = static_cast<uint8_t>(card.Gf1Register(GF1_REG_RESET));
    std::string text = Format("GF1 (voice select %x, register select %x, data %x and %x):\n",
                              d.basePort + GF1_VOICE_SELECT_OFFSET, d.basePort + GF1_REG_SELECT_OFFSET,
                              d.basePort + GF1_REG_LOW_OFFSET, d.basePort + GF1_REG_HIGH_OFFSET);
    text += Format("  reset (4c) %02x: %s\n", reset, reset & GF1_RESET_RUN ? Bits(reset, RESET_BITS).c_str() : "held in reset");
    text += Format("  active voices (0e) %02x: %d voices\n", s.gf1ActiveVoices, card.ActiveVoices());
    text += Format("  selected: voice %02x, register %02x\n", s.gf1VoiceSelect, s.gf1RegisterSelect);
    text += Format("  timer control (45) %02x, timer 1 (46) %02x, timer 2 (47) %02x\n", card.Gf1Register(0x45),
                   card.Gf1Register(0x46), card.Gf1Register(0x47));
    text += Format("  DMA control (41) %02x, sampling control (49) %02x, sound-memory address (43, 44) %05x\n",
                   card.Gf1Register(0x41), card.Gf1Register(0x49),
                   (card.Gf1Register(GF1_REG_MEMORY_HIGH) << 16 | card.Gf1Register(GF1_REG_MEMORY_LOW)) & SOUND_MEMORY_ADDRESS_MASK);
    text += Format("  IRQ status (%x) %02x: %s\n", d.basePort + IRQ_STATUS_OFFSET, card.IrqStatus(),
                   Bits(card.IrqStatus(), IRQ_SOURCE_NAMES).c_str());
    text += Format("  voice interrupts pending: wavetable %s; volume ramp %s\n", VoiceList(s.waveIrqs).c_str(),
                   VoiceList(s.rampIrqs).c_str());
    text += "  voices (registers 00 to 0d):\n";
    for (size_t voice = 0; voice < GF1_VOICES; ++voice) {
        text += Format("    %2zu:", voice);
        for (uint8_t reg = 0; reg < GF1_VOICE_REGISTERS; ++reg) {
            uint16_t value = s.gf1Voices[voice][reg];
            text += VirtualCard::IsByteRegister(reg) ? Format(" %02x", value) : Format(" %04x", value);
        }
        text += "\n";
    }
    return text;
}

// ---------------------------------------------------------------- latches, jumper, register control

std::string LatchChannel(const char* what, uint8_t code, const uint8_t* table, const char* unit)
{
    if (code == 0)
        return Format("%s none", what);
    if (table[code] == 0)
        return Format("%s code %u (no channel)", what, code);
    return Format("%s %s %u", what, unit, table[code]);
}

std::string ShowLatches(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    uint8_t irq = card.IrqLatch();
    uint8_t dma = card.DmaLatch();
    std::string text = Format("register control (%x): %02x, %s\n", d.basePort + REGISTER_CONTROL_OFFSET,
                              card.RegisterControl(),
                              card.RegisterControl() == REGISTER_CONTROL_LATCHES ? "base+0b reaches the latches"
                              : card.RegisterControl() == REGISTER_CONTROL_JUMPER ? "base+0b reaches the jumper register"
                                                                                  : "base+0b reaches nothing kept");
    if (!d.registerControlReads)
        text += "  (it does not read back)\n";
    text += Format("IRQ latch: %02x  %s, %s\n", irq,
                   LatchChannel("GF1 on", irq & LATCH_CODE_MASK, IRQ_NUMBER_OF_CODE, "IRQ").c_str(),
                   irq & LATCH_SHARED ? "MIDI on the same line"
                                      : LatchChannel("MIDI on", (irq >> 3) & LATCH_CODE_MASK, IRQ_NUMBER_OF_CODE, "IRQ").c_str());
    text += Format("DMA latch: %02x  %s, %s%s\n", dma,
                   LatchChannel("playback", dma & LATCH_CODE_MASK, DMA_CHANNEL_OF_CODE, "DMA").c_str(),
                   dma & LATCH_SHARED ? "record on the same channel"
                                      : LatchChannel("record", (dma >> 3) & LATCH_CODE_MASK, DMA_CHANNEL_OF_CODE, "DMA").c_str(),
                   dma & 0x80 ? ", bit 7 set" : "");
    uint8_t jumper = card.Jumper();
    text += Format("jumper register: %02x  joystick port %s, MIDI port %s\n", jumper,
                   jumper & 0x04 ? "enabled" : "disabled", jumper & 0x02 ? "enabled" : "disabled");
    return text;
}

// ---------------------------------------------------------------- the PC

std::string Lines(uint8_t bits, int first)
{
    std::string text;
    for (int line = 0; line < 8; ++line)
        if (bits & (1 << line))
            text += Format(" %d", first + line);
    return text.empty() ? " none" : text;
}

std::string FarText(uint32_t vector) { return Format("%04x:%04x", vector >> 16, vector & 0xFFFF); }

std::string ShowControllers(const VirtualCard& card)
{
    static const char* const NAMES[] = {"master (20, 21)", "slave (a0, a1)"};
    std::string text = "interrupt controllers:\n";
    for (int i = 0; i < 2; ++i) {
        const ControllerChip& chip = card.Controllers().Chip(i);
        text += Format("  %s: mask %02x (masked:%s), requests %02x, in service %02x, vectors from %02x\n", NAMES[i],
                       chip.mask, Lines(chip.mask, 8 * i).c_str(), chip.requests, chip.inService, chip.vectorBase);
    }
    text += "  IRQ vectors:";
    for (int line = 0; line < 16; ++line) {
        uint8_t number = static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8);
        uint32_t vector = card.Vector(number);
        text += Format("%s%d %s%s", line % 4 ? "   " : "\n    ", line, FarText(vector).c_str(),
                       vector == VirtualCard::PowerUpVector(number) ? "" : "*");
    }
    text += "\n  (* not the BIOS's)\n";
    text += Format("system control (61): %02x\n", card.SystemControl());
    return text;
}

// ---------------------------------------------------------------- sound memory

// The free-block headers, followed from the first at 0x20 for as long as the
// links rise and stay inside the memory.
std::string ShowPool(const VirtualCard& card)
{
    constexpr uint32_t FIRST_BLOCK = 0x20;
    constexpr int MOST_BLOCKS = 64;
    uint32_t size = card.SoundMemorySize();
    if (size < FIRST_BLOCK + 12 || card.SoundMemoryLong(FIRST_BLOCK + 8) == 0)
        return "  no free-block header at 20\n";
    std::string text = "  free blocks, from 20:\n";
    uint32_t block = FIRST_BLOCK;
    for (int count = 0; count < MOST_BLOCKS; ++count) {
        uint32_t next = card.SoundMemoryLong(block);
        text += Format("    %05x  size %05x  next %05x  previous %05x\n", block, card.SoundMemoryLong(block + 8), next,
                       card.SoundMemoryLong(block + 4));
        if (next == 0)
            return text;
        if (next <= block || next + 12 > size)
            return text + Format("    (the link to %x leaves the memory or goes back)\n", next);
        block = next;
    }
    return text + "    (and more)\n";
}

// ---------------------------------------------------------------- the card

const char* BoardName(BoardMixer mixer)
{
    switch (mixer) {
    case BoardMixer::ATTENUATOR:
        return "attenuator mixer";
    case BoardMixer::BOARD_CONTROL:
        return "board control register, CODEC on the board";
    case BoardMixer::STEP:
        return "step mixer";
    case BoardMixer::NONE:
        break;
    }
    return "no mixer of its own";
}

std::string ShowAdlib(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text = Format("AdLib index (%x): %02x, read back at %x ", ADLIB_INDEX_PORT, card.AdlibIndex(),
                              d.basePort + ADLIB_READBACK_OFFSET);
    switch (d.readback) {
    case ReadbackKind::LATCH:
        return text + "as written\n";
    case ReadbackKind::NONE:
        return text + "as ff (no read-back)\n";
    case ReadbackKind::FIXED:
        break;
    }
    return text + Format("always as %02x\n", d.readbackValue);
}

std::string ShowFaults(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text;
    if (d.busyForever)
        text += "  CODEC stays busy\n";
    else if (d.busyReads != 0)
        text += Format("  CODEC busy for %u index reads after it starts\n", d.busyReads);
    if (d.answerOnce)
        text += "  CODEC reads back a written index 1 only once\n";
    if (d.readback != ReadbackKind::LATCH)
        text += "  no AdLib read-back\n";
    if (!d.registerControlReads)
        text += "  the register control port does not read back\n";
    if (d.raise)
        text += Format("  raises %s once its interrupts are on%s\n", Bits(d.raise, IRQ_SOURCE_NAMES).c_str(),
                       card.State().raiseDone ? " (done)" : "");
    return text.empty() ? "" : "faults:\n" + text;
}

}  // namespace

std::string ShowCard(const VirtualCard& card)
{
    const CardDescription& d = card.Description();
    std::string text = "card: " + d.Format() + "\n";
    if (d.hasCard) {
        text += Format("revision: %02x (%s)\n", d.revision, BoardName(d.Mixer()));
        text += Format("base port: %x\n", d.basePort);
        text += Format("sound memory: %u KB\n", d.ramKb);
        text += ShowPool(card);
        text += ShowFaults(card);
        text += ShowAdlib(card);
        text += ShowMixControl(card);
        switch (d.Mixer()) {
        case BoardMixer::BOARD_CONTROL:
            text += ShowBoardControl(card);
            break;
        case BoardMixer::ATTENUATOR:
            text += ShowAttenuator(card);
            break;
        case BoardMixer::STEP:
            text += ShowStepMixer(card);
            break;
        case BoardMixer::NONE:
            break;
        }
        text += ShowLatches(card);
        text += ShowGf1(card);
    } else {
        text += "no card at the base port\n";
        text += ShowFaults(card);
    }
    text += ShowCodec(card);
    text += ShowControllers(card);
    return text;
}
