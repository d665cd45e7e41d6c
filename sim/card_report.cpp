#include "sim/card_report.h"

#include <cstdarg>
#include <cstdio>

namespace {

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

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

std::string ShowFaults(const CardDescription& d)
{
    std::string text;
    if (d.busyForever)
        text += "  CODEC stays busy\n";
    else if (d.busyReads != 0)
        text += Format("  CODEC busy for %u index reads after it starts\n", d.busyReads);
    if (d.answerOnce)
        text += "  CODEC reads back a written index 1 only once\n";
    if (d.readback != ReadbackKind::LATCH)
        text += "  no AdLib read-back\n";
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
        text += ShowFaults(d);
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
    } else {
        text += "no card at the base port\n";
        text += ShowFaults(d);
    }
    text += ShowCodec(card);
    return text;
}
