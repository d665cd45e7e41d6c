/*
 * Models the CODEC's three ports. A program writes a register number to the index port and then
 * reads or writes that register through the data port, so the index in State links the two
 * accesses. Busy gates the ports, and index reads count the busy time down. SynthGain and Report
 * look at the registers directly, so they neither wait for it nor use it up. Read and Write work
 * from the port set by Place, which must hold one by then.
 */
#include "sim/codec.h"

#include <cmath>

#include "sim/bus.h"
#include "sim/report_text.h"
#include "standin/text.h"

namespace vcard {

namespace {

constexpr uint8_t CODEC_INTERFACE_REGISTER = 9;
constexpr uint8_t CODEC_MODE_CHANGE = 0x40;  // index bit 6: registers 8 and 9 may change

enum class CodecCode { GAIN, ATTENUATION, MICROPHONE };

struct CodecLevel {
    const char* name;
    uint8_t reg;
    CodecCode code;
};

// Report prints in this order; SynthGain has its own register number.
const CodecLevel CODEC_LEVELS[] = {
    {"Line left", 0x12, CodecCode::GAIN},          {"Line right", 0x13, CodecCode::GAIN},
    {"Mic", 0x1A, CodecCode::MICROPHONE},          {"CD left", 0x04, CodecCode::GAIN},
    {"CD right", 0x05, CodecCode::GAIN},           {"GF1 left", 0x02, CodecCode::GAIN},
    {"GF1 right", 0x03, CodecCode::GAIN},          {"Codec left", 0x06, CodecCode::ATTENUATION},
    {"Codec right", 0x07, CodecCode::ATTENUATION},
};

// The level a register value stands for, in tenths of a dB.
int CodecTenths(CodecCode code, uint8_t value)
{
    switch (code) {
    case CodecCode::GAIN:  // 5 bits, 0 = +12 dB, 1.5 dB a step
        // The mask drops the mute bit, which callers test themselves. A value of 08 gives 120 - 15
        // * 8 = 0, so 0 dB.
        return 120 - 15 * (value & 0x1F);
    case CodecCode::ATTENUATION:  // 6 bits, 0 = 0 dB, 1.5 dB a step
        return -15 * (value & 0x3F);
    case CodecCode::MICROPHONE:  // 4 bits, 0 = 0 dB, 3 dB a step
        return -30 * (value & 0x0F);
    }
    return 0;
}

}  // namespace

Codec::Codec(const CardDescription& card) : description(card)
{
    state.registers[CODEC_ID_REGISTER] = description.codecId;
    state.busyReadsLeft = description.busyReads;
}

bool Codec::Busy() const { return description.busyForever || state.busyReadsLeft != 0; }

void Codec::MapPorts(Bus& bus) { bus.Map(at, CODEC_PORT_COUNT, this); }

uint8_t Codec::Read(uint16_t port)
{
    switch (port - *at) {
    case CODEC_INDEX_OFFSET:
        return ReadIndex();
    case CODEC_DATA_OFFSET:
        // A busy read here does not count down; that happens in ReadIndex.
        return Busy() ? CODEC_BUSY : state.registers[state.index & CODEC_REGISTER_MASK];
    default:
        return Busy() ? CODEC_BUSY : state.status;
    }
}

void Codec::Write(uint16_t port, uint8_t value)
{
    switch (port - *at) {
    case CODEC_INDEX_OFFSET:
        WriteIndex(value);
        break;
    case CODEC_DATA_OFFSET:
        WriteData(value);
        break;
    default:
        // The value written does not matter: any write clears the interrupt bit.
        if (!Busy())
            state.status &= static_cast<uint8_t>(~CODEC_STATUS_INTERRUPT);
        break;
    }
}

uint8_t Codec::ReadIndex()
{
    if (Busy()) {
        // With busyReads at 2, two reads give the busy value and the third the index. The test
        // keeps a count of 0 from wrapping when busyForever is set.
        if (state.busyReadsLeft != 0)
            --state.busyReadsLeft;
        return CODEC_BUSY;
    }
    // The faulty CODEC gives back a written 1 the first time only.
    if (description.answerOnce && state.index == 1 && state.onesWritten > 1)
        return 0;
    return state.index;
}

void Codec::WriteIndex(uint8_t value)
{
    if (Busy())
        return;  // a CODEC that is not ready ignores writes
    state.index = value & CODEC_INDEX_WRITABLE;
    // Writes are counted, not reads: after the first 1 the index reads back as 1 however often,
    // after the second as 0. The count stops at 2, the limit given in Rows.
    if (description.answerOnce && state.index == 1 && state.onesWritten < 2)
        ++state.onesWritten;
}

void Codec::WriteData(uint8_t value)
{
    if (Busy())
        return;
    uint8_t reg = state.index & CODEC_REGISTER_MASK;
    // The low four bits are fixed: with codecId a, writing 40 stores 4a.
    if (reg == CODEC_ID_REGISTER)
        value = static_cast<uint8_t>((value & 0xF0) | description.codecId);
    // The interface configuration changes only in mode-change state.
    if (reg == CODEC_INTERFACE_REGISTER && !(state.index & CODEC_MODE_CHANGE))
        return;
    state.registers[reg] = value;
}

double Codec::SynthGain(bool right) const
{
    constexpr uint8_t GF1_LEFT = 0x02;
    uint8_t value = state.registers[GF1_LEFT + (right ? 1 : 0)];
    if (value & 0x80)
        return 0;
    // Tenths of a dB over 200 is dB over 20, the exponent of an amplitude ratio: value 00 is +12
    // dB, a factor of about 3.98.
    return std::pow(10.0, CodecTenths(CodecCode::GAIN, value) / 200.0);
}

// The second argument says whether this card has the row, so the fault counters depend on the
// fault being described.
void Codec::Rows(StateRows& rows)
{
    bool present = description.HasCodec();
    rows.Hex("codec-index", present, state.index, CODEC_INDEX_WRITABLE);
    rows.Hex("codec-status", present, state.status);
    rows.Count("codec-busy-reads-left", present && description.busyReads != 0, state.busyReadsLeft, 0xFFFFFFFF);
    rows.Count("codec-ones-written", present && description.answerOnce, state.onesWritten, 2);
    rows.Registers("codec-registers", present, 2, 16, state.registers);
}

std::string Codec::Report() const
{
    if (!description.HasCodec())
        return "CODEC: none\n";
    std::string text = at ? Format("CODEC at %x", *at) : std::string("CODEC switched off");
    text += Format(": index %02x (register %02x), status %02x\n", state.index, state.index & CODEC_REGISTER_MASK,
                   state.status);
    for (const CodecLevel& level : CODEC_LEVELS) {
        uint8_t value = state.registers[level.reg];
        text += Format("  %-12s (%02x) %02x  %9s%s\n", level.name, level.reg, value,
                       Decibels(CodecTenths(level.code, value)).c_str(), value & 0x80 ? "  muted" : "");
    }
    text += Format("  %-12s (%02x) %02x  identification %x\n", "Mode and id", CODEC_ID_REGISTER,
                   state.registers[CODEC_ID_REGISTER], state.registers[CODEC_ID_REGISTER] & 0x0F);
    text += RegisterRows("registers", state.registers.data(), CODEC_REGISTER_COUNT);
    return text;
}

}  // namespace vcard
