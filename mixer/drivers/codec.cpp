// Boards with a CODEC at the 16-bit port: levels and mutes in the CODEC's
// indexed registers (index at port16, data at port16 + 1), for the channels
// the board's controls offer. Bit 7 of every level register is the side's
// mute. Where the board's controls give a channel a mute rule, its bit of the
// mix control register is switched as well: CODEC_CONTROLS do for the line
// input, the microphone and the line output, CODEC_ONLY_CONTROLS do not.
#include "card/card_registers.h"
#include "card/codec_access.h"
#include "mixer/drivers/driver_support.h"
#include "mixer/drivers/drivers.h"
#include "platform/platform.h"

namespace {

// A code counts units below the top of its range, rounded to steps of three:
// units = offset - perDb * level, clamped to 0 .. maxUnits; code = (units + 1) / 3.
struct LevelCode {
    int16_t offset;
    int16_t perDb;
    int16_t maxUnits;
};

constexpr LevelCode GAIN_CODE = {24, 2, 93};                 // 0 = +12 dB, 1.5 dB steps, 5 bits
constexpr LevelCode DIGITAL_ATTENUATION_CODE = {0, 2, 189};  // 0 = 0 dB, 1.5 dB steps, 6 bits
constexpr LevelCode MIC_ATTENUATION_CODE = {0, 1, 45};       // 0 = 0 dB, 3 dB steps, 4 bits

constexpr uint8_t NO_REGISTER = 0x00;  // no CODEC register reaches the channel

struct CodecChannel {
    uint8_t leftIndex;  // the right register, if any, follows it
    const LevelCode* code;
};

constexpr CodecChannel CODEC_CHANNELS[CHANNEL_COUNT] = {
    {CodecRegister::LINE_LEFT, &GAIN_CODE},                    // CHANNEL_LINE
    {CodecRegister::MIC, &MIC_ATTENUATION_CODE},               // CHANNEL_MIC: one register
    {CodecRegister::CD_LEFT, &GAIN_CODE},                      // CHANNEL_CD
    {CodecRegister::GF1_LEFT, &GAIN_CODE},                     // CHANNEL_GF1
    {CodecRegister::DIGITAL_LEFT, &DIGITAL_ATTENUATION_CODE},  // CHANNEL_CODEC
    {NO_REGISTER, nullptr},                                    // CHANNEL_OUTPUT
};

constexpr bool HasRegisters(MixerChannel channel) { return CODEC_CHANNELS[channel].leftIndex != NO_REGISTER; }
static_assert(DriverCoversItsBoards(DRIVER_CODEC, HasRegisters) &&
                  DriverCoversItsBoards(DRIVER_CODEC_ONLY, HasRegisters),
              "a CODEC board offers levels only where the CODEC has registers");

uint8_t Code(const LevelCode& code, int8_t level)
{
    int16_t units = code.offset - code.perDb * level;
    units = units < 0 ? 0 : units > code.maxUnits ? code.maxUnits : units;
    return static_cast<uint8_t>((units + 1) / 3);
}

uint8_t RegisterValue(const LevelCode& code, int8_t level, uint8_t muteFlag)
{
    return Code(code, level) | (muteFlag == 1 ? CodecLevel::MUTE : 0);
}

// Rewrites the channel's registers from its stored levels and flags.
ControlKind ProgramCodec(MixerChannel channel)
{
    const CodecChannel& registers = CODEC_CHANNELS[channel];
    ControlKind kind = ControlsOf(channel).levelKind;
    if (kind == CONTROL_NONE)
        return CONTROL_NONE;
    const ChannelSettings& stored = channelSettings[channel];
    const int8_t levels[2] = {stored.levelLeft, stored.levelRight};
    const uint8_t mutes[2] = {stored.muteLeft, stored.muteRight};
    uint8_t sides = kind == CONTROL_STEREO ? 2 : 1;  // the right register follows the left one
    InterruptGuard interruptsOff;                    // both sides' pairs as one sequence
    for (uint8_t side = 0; side < sides; side++)
        CodecWrite(interruptsOff, selectedMixer.ports.port16, registers.leftIndex + side,
                   RegisterValue(*registers.code, levels[side], mutes[side]));
    return kind;
}

ControlKind SetLevel(MixerChannel channel, int16_t left, int16_t right)
{
    StoreLevels(channel, left, right);
    return ProgramCodec(channel);
}

// Mutes reach the CODEC only through bit 7 of the level registers, so every
// mute change rewrites them, after the mix control register.
ControlKind SetMute(MixerChannel channel, int16_t left, int16_t right)
{
    StoreMutesAndSwitch(channel, left, right);
    ProgramCodec(channel);
    return ControlsOf(channel).muteKind;
}

constexpr MixerDriver CODEC_OPERATIONS = {SetLevel, SetMute, ReportLevel, ReportMute, ReportLevelRange, ReportMuteKind};

}  // namespace

// The two CODEC boards share the operations; their controls tell them apart.
const MixerDriver CODEC_DRIVER = CODEC_OPERATIONS;
const MixerDriver CODEC_ONLY_DRIVER = CODEC_OPERATIONS;
