/*
 * Models the mixer hardware behind two ports of the virtual card, chosen by the card's revision
 * byte. The constructor looks the revision up in BOARD_MODELS, and the part named there picks a
 * row of PARTS, whose function pointers serve the port accesses and the report. Writes from the
 * bus land in the public State, and the reports, SynthGain and BoardCodecPort work out their
 * answers from it on each call. A restart of the CODEC is kept apart from State, as a flag that
 * TakeCodecRestart hands over once.
 */
#include "sim/board_mixers.h"

#include <cmath>

#include "sim/bus.h"
#include "sim/report_text.h"
#include "standin/text.h"

namespace vcard {

namespace {

using State = BoardMixers::State;

// ---------------------------------------------------------------- board control

std::string ReportBoardControl(const State& s, const CardDescription& d)
{
    uint8_t value = s.boardControl;
    std::string text = Format("board control (%x): %02x\n", d.basePort + REVISION_OFFSET, value);
    // The port bits count steps up from the first port, the same sum as in BoardCodecPort.
    int port = BOARD_CODEC_FIRST_PORT + BOARD_CODEC_PORT_STEP * (value & BOARD_CONTROL_PORT_BITS);
    if (value & BOARD_CONTROL_CODEC_ON)
        text += Format("  bit 6 (40) set    CODEC on at %x (port bits %x)\n", port, value & BOARD_CONTROL_PORT_BITS);
    else
        text += "  bit 6 (40) clear  CODEC off\n";
    for (int bit : {7, 5, 4})
        text += Format("  bit %d (%02x) %s\n", bit, 1 << bit, value & (1 << bit) ? "set" : "clear");
    // The register still takes writes and is reported in full, but here Write raises no restart.
    if (d.codec != CodecKind::BOARD)
        text += "  (the CODEC has been taken off this board)\n";
    return text;
}

// ---------------------------------------------------------------- attenuator mixer

struct MixerGroup {
    const char* name;
    // For the attenuator, the first of a group's four registers; for the step mixer, the one
    // register that holds both sides.
    uint8_t reg;
};

const MixerGroup ATTENUATOR_GROUPS[] = {
    {"Mic", 0x00}, {"Line", 0x08}, {"CD", 0x10}, {"GF1", 0x18}, {"Output", 0x28},
};

void WriteAttenuatorData(State& s, uint8_t value)
{
    // The select register takes any value, so the range is checked here: data for a register past
    // the end is dropped and the select stays as written.
    if (s.attenuatorSelect < ATTENUATOR_REGISTER_COUNT)
        s.attenuator[s.attenuatorSelect] = value;
}

void WriteAttenuatorSelect(State& s, uint8_t value) { s.attenuatorSelect = value; }

std::string AttenuatorSide(const char* side, uint8_t control, uint8_t attenuation)
{
    // Two units a dB, 127 at 0 dB.
    std::string state = control == 0 ? "off" : Format("on (%u)", control);
    // Half a dB a unit makes five tenths: an attenuation of 107 gives (107 - 127) * 5 = -100,
    // which is -10 dB.
    return Format("%s %-7s %02x %9s", side, state.c_str(), attenuation, Decibels((attenuation - 127) * 5).c_str());
}

std::string ReportAttenuator(const State& s, const CardDescription& d)
{
    std::string text = Format("attenuator mixer (select %x, data %x): select %02x\n", d.basePort + MIXER_PORT_OFFSET,
                              d.basePort + REVISION_OFFSET, s.attenuatorSelect);
    for (const MixerGroup& group : ATTENUATOR_GROUPS) {
        // Within a group, registers 0 and 1 are the left and right controls, 2 and 3 the left and
        // right attenuations. For Line at 08 the right side is therefore 09 and 0B.
        auto reg = [&](int sub) { return s.attenuator[group.reg + sub]; };
        text += Format("  %-7s (%02x)  %s   %s\n", group.name, group.reg,
                       AttenuatorSide("left", reg(0), reg(2)).c_str(), AttenuatorSide("right", reg(1), reg(3)).c_str());
    }
    return text + RegisterRows("registers", s.attenuator.data(), ATTENUATOR_REGISTER_COUNT);
}

// ---------------------------------------------------------------- step mixer

const MixerGroup STEP_GROUPS[] = {
    {"Line", 0x2E},
    {"CD", 0x28},
    {"GF1", 0x26},
    {"Output", 0x22},
};

// Indexed by a three-bit step. The ranges belong with STEP_DB in SynthGain, which has one value
// for each step, so the two have to change together.
const char* const STEP_LEVELS[] = {
    "muted",        "below -24 dB", "-24 to -19 dB", "-18 to -14 dB",
    "-13 to -9 dB", "-8 to -5 dB",  "-4 to -2 dB",   "-1 dB and above",
};

const char* const MIC_STEP_LEVELS[] = {"muted", "-15 dB and below", "-14 to -9 dB", "-8 dB and above"};

void WriteStepIndex(State& s, uint8_t value) { s.stepIndex = value; }

void WriteStepData(State& s, uint8_t value)
{
    if (s.stepIndex < STEP_REGISTER_COUNT)
        s.step[s.stepIndex] = value;
}

// The step mixer's registers read back.
uint8_t ReadStepData(const State& s) { return s.stepIndex < STEP_REGISTER_COUNT ? s.step[s.stepIndex] : NO_ANSWER; }

// The step indexes STEP_LEVELS unchecked; callers mask it to 0 to 7 first.
std::string StepSide(const char* side, uint8_t step)
{
    return Format("%s step %u (%s)", side, step, STEP_LEVELS[step]);
}

std::string ReportStepMixer(const State& s, const CardDescription& d)
{
    std::string text = Format("step mixer (index %x, data %x): index %02x\n", d.basePort + REVISION_OFFSET,
                              d.basePort + MIXER_PORT_OFFSET, s.stepIndex);
    for (const MixerGroup& group : STEP_GROUPS) {
        uint8_t value = s.step[group.reg];
        // Bits 7 to 5 hold the left step and bits 3 to 1 the right one: A6 is left step 5 and
        // right step 3.
        std::string left = StepSide("left", (value >> 5) & 7);
        text += Format("  %-7s (%02x) %02x  %-30s %s\n", group.name, group.reg, value, left.c_str(),
                       StepSide("right", (value >> 1) & 7).c_str());
    }
    // The microphone has one level of two bits, in bits 2 and 1, so it is kept out of STEP_GROUPS:
    // a value of 04 is step 2, "-14 to -9 dB".
    uint8_t mic = s.step[0x0A];
    text +=
        Format("  %-7s (%02x) %02x  step %u (%s)\n", "Mic", 0x0A, mic, (mic >> 1) & 3, MIC_STEP_LEVELS[(mic >> 1) & 3]);
    return text + RegisterRows("registers", s.step.data(), STEP_REGISTER_COUNT);
}

// ---------------------------------------------------------------- the boards

}  // namespace

// What a part's ports do. On the board control register, base+0x106 writes
// go to the register and base+0x506 reaches nothing.
struct PartRow {
    // Repeats the row's own index, so that PartsInOrder can check the order and Write can
    // recognise the board control register.
    BoardPart part;
    const char* name;
    // In this and the pointers below, null means that nothing is there: a write is dropped, a read
    // gives NO_ANSWER and the report is empty.
    void (*writeRevisionPort)(State&, uint8_t);
    void (*writeMixerPort)(State&, uint8_t);
    uint8_t (*readMixerPort)(const State&);
    std::string (*report)(const State&, const CardDescription&);
};

namespace {

// Indexed by BoardPart.
constexpr PartRow PARTS[] = {
    {BoardPart::NONE, "no mixer of its own", nullptr, nullptr, nullptr, nullptr},
    {BoardPart::ATTENUATOR, "attenuator mixer", WriteAttenuatorData, WriteAttenuatorSelect, nullptr, ReportAttenuator},
    {BoardPart::BOARD_CONTROL_REGISTER, "board control register, CODEC on the board", nullptr, nullptr, nullptr,
     ReportBoardControl},
    {BoardPart::STEP_MIXER, "step mixer", WriteStepIndex, WriteStepData, ReadStepData, ReportStepMixer},
};

// The constructor and PartName index PARTS with the enum's value and no search, so a row out of
// place would give a board another part's functions.
constexpr bool PartsInOrder()
{
    for (size_t i = 0; i < sizeof PARTS / sizeof PARTS[0]; i++)
        if (PARTS[i].part != static_cast<BoardPart>(i))
            return false;
    return true;
}
static_assert(PartsInOrder(), "PARTS: row n is BoardPart n");

constexpr uint8_t ALL_CHANNELS =
    Channel::LINE | Channel::MIC | Channel::CD | Channel::GF1 | Channel::CODEC | Channel::OUTPUT;
// All channels are 3F; without the CODEC's bit 10 this leaves 2F.
constexpr uint8_t ALL_BUT_DIGITAL = ALL_CHANNELS & ~Channel::CODEC;

// The boards by revision; the last row takes every other revision. Every
// board has the mix control register at base+0 as well, which switches the
// line input, the microphone and the line output.
constexpr BoardModel BOARD_MODELS[] = {
    {"revision 5 board", 0x05, 0x05, BoardPart::ATTENUATOR, ALL_BUT_DIGITAL},
    {"revision 6 board", 0x06, 0x06, BoardPart::ATTENUATOR, ALL_BUT_DIGITAL},
    {"revision 7 board", 0x07, 0x07, BoardPart::ATTENUATOR, ALL_BUT_DIGITAL},
    // No control of the overall output on this one.
    {"MAX board rev. 9", 0x09, 0x09, BoardPart::BOARD_CONTROL_REGISTER, ALL_CHANNELS & ~Channel::OUTPUT},
    {"MAX board", 0x0A, 0x0B, BoardPart::BOARD_CONTROL_REGISTER, ALL_CHANNELS},
    {"DuredOdide ZER", 0x30, 0x3F, BoardPart::NONE, 0},
    {"step mixer board", 0x60, 0x6F, BoardPart::STEP_MIXER, ALL_BUT_DIGITAL},
    // No revision register: the bus reads ff there; the mix control register
    // is the whole mixer.
    {"revision FF board", 0xFF, 0xFF, BoardPart::NONE, Channel::LINE | Channel::MIC | Channel::OUTPUT},
    {"unknown board", 0x00, 0xFF, BoardPart::NONE, 0},
};

constexpr size_t BOARD_MODEL_COUNT = sizeof BOARD_MODELS / sizeof BOARD_MODELS[0];

// One board for each revision: the ranges apart, the catch-all last.
constexpr bool OneBoardEachRevision()
{
    // The last row is left out of the comparison because it spans 00 to FF and overlaps every
    // other one.
    for (size_t i = 0; i + 1 < BOARD_MODEL_COUNT; i++) {
        if (BOARD_MODELS[i].firstRevision > BOARD_MODELS[i].lastRevision)
            return false;
        // Two ranges overlap when each starts no later than the other ends. 0A to 0B against 09 to
        // 09 passes, since 0A is above 09.
        for (size_t j = 0; j < i; j++)
            if (BOARD_MODELS[i].firstRevision <= BOARD_MODELS[j].lastRevision &&
                BOARD_MODELS[j].firstRevision <= BOARD_MODELS[i].lastRevision)
                return false;
    }
    const BoardModel& last = BOARD_MODELS[BOARD_MODEL_COUNT - 1];
    return last.firstRevision == 0x00 && last.lastRevision == 0xFF && last.part == BoardPart::NONE;
}
static_assert(OneBoardEachRevision(), "BOARD_MODELS: one board for each revision, the one for every other last");

// Entry n names the channel whose bit is 1 << n, so the order follows the constants in Channel.
constexpr const char* CHANNEL_NAMES[] = {"Line", "Mic", "CD", "GF1", "Codec", "Output"};

}  // namespace

// The members are initialised in the order the class declares them, and part reads model->part, so
// model has to stay declared before part.
BoardMixers::BoardMixers(const CardDescription& card)
    : description(card), model(&OfRevision(card.revision)), part(&PARTS[static_cast<int>(model->part)])
{
    if (description.codec == CodecKind::BOARD && description.codecPort != 0) {
        // The inverse of BoardCodecPort: a port three steps above the first gives slot 3, with the
        // enable bit added. It relies on codecPort being one of the ports that the port bits can
        // select. With a codecPort of 0 the register stays 0 and the CODEC off.
        int slot = (description.codecPort - BOARD_CODEC_FIRST_PORT) / BOARD_CODEC_PORT_STEP;
        state.boardControl = static_cast<uint8_t>(BOARD_CONTROL_CODEC_ON | slot);
    }
}

const BoardModel& BoardMixers::OfRevision(uint8_t revision)
{
    // The first match wins, which is why the row for every revision comes last: 0A stops at "MAX
    // board", while 42 gets as far as "unknown board".
    for (const BoardModel& board : BOARD_MODELS)
        if (revision >= board.firstRevision && revision <= board.lastRevision)
            return board;
    return BOARD_MODELS[BOARD_MODEL_COUNT - 1];
}

std::string RevisionRange(const BoardModel& board)
{
    if (board.firstRevision == board.lastRevision)
        return Format("revision %02x", board.firstRevision);
    return Format("revisions %02x to %02x", board.firstRevision, board.lastRevision);
}

const BoardModel* BoardMixers::Models(size_t* count)
{
    *count = BOARD_MODEL_COUNT;
    return BOARD_MODELS;
}

const char* BoardMixers::PartName(BoardPart part) { return PARTS[static_cast<int>(part)].name; }

std::string BoardMixers::ChannelNames(uint8_t channels)
{
    std::string names;
    // Bits 0 to 5 are looked at, lowest first: 23 gives "Line Mic Output", and 0 gives "none".
    for (int channel = 0; channel < 6; channel++)
        if (channels & (1 << channel))
            names += (names.empty() ? "" : " ") + std::string(CHANNEL_NAMES[channel]);
    return names.empty() ? "none" : names;
}

std::optional<uint16_t> BoardMixers::BoardCodecPort() const
{
    if (!(state.boardControl & BOARD_CONTROL_CODEC_ON))
        return std::nullopt;
    return static_cast<uint16_t>(BOARD_CODEC_FIRST_PORT +
                                 BOARD_CODEC_PORT_STEP * (state.boardControl & BOARD_CONTROL_PORT_BITS));
}

// The attenuator's GF1 group: a side's control 0 is off, its attenuation two
// units a dB below 127. The step mixer's GF1 register: a side's step 0 is off.
std::optional<double> BoardMixers::SynthGain(bool right) const
{
    constexpr uint8_t ATTENUATOR_GF1 = 0x18;
    constexpr uint8_t STEP_GF1 = 0x26;
    // One value in dB for each step, inside the range STEP_LEVELS prints for it. Entry 0 is a
    // filler, as step 0 returns a factor of 0 before the table is read.
    constexpr double STEP_DB[8] = {0, -27, -21.5, -16, -11, -6.5, -3, 0};
    int side = right ? 1 : 0;
    switch (model->part) {
    case BoardPart::ATTENUATOR: {
        if (state.attenuator[ATTENUATOR_GF1 + side] == 0)
            return 0.0;
        // Half the distance from 127 is the gain in dB, and a twentieth of that the power of ten:
        // 87 gives -40, then -20 dB, then a factor of 0.1.
        return std::pow(10.0, (state.attenuator[ATTENUATOR_GF1 + 2 + side] - 127) / 2.0 / 20.0);
    }
    case BoardPart::STEP_MIXER: {
        // The shift binds tighter than the mask, so the side's bits are moved down first and then
        // cut to three.
        int step = state.step[STEP_GF1] >> (right ? 1 : 5) & 7;
        return step == 0 ? 0.0 : std::pow(10.0, STEP_DB[step] / 20.0);
    }
    default:
        // No value, rather than a factor of 1, lets the caller tell a board without such a mixer
        // from one set to 0 dB.
        return std::nullopt;
    }
}

bool BoardMixers::TakeCodecRestart()
{
    bool restarted = codecRestart;
    // Reading clears the flag, so several writes between two calls count as one restart, and a
    // second caller would see none.
    codecRestart = false;
    return restarted;
}

// The revision port on every board; the mixer port whether or not the board
// has anything behind it (it reads ff there).
void BoardMixers::MapPorts(Bus& bus)
{
    if (!description.hasCard)
        return;
    bus.Map(static_cast<uint16_t>(description.basePort + REVISION_OFFSET), 1, this);
    bus.Map(static_cast<uint16_t>(description.basePort + MIXER_PORT_OFFSET), 1, this);
}

uint8_t BoardMixers::Read(uint16_t port)
{
    // The revision hides whatever was written to this port, so the step mixer's index can't be
    // read back. Any other port is taken for the mixer port, the only other one mapped.
    if (port - description.basePort == REVISION_OFFSET)
        return description.revision;
    return part->readMixerPort ? part->readMixerPort(state) : NO_ANSWER;
}

void BoardMixers::Write(uint16_t port, uint8_t value)
{
    if (port - description.basePort == MIXER_PORT_OFFSET) {
        // This port is handled first, so on a board control register board a write here can't
        // reach the register or restart the CODEC.
        if (part->writeMixerPort)
            part->writeMixerPort(state, value);
    } else if (part->part == BoardPart::BOARD_CONTROL_REGISTER) {
        // The board restarts its CODEC at every write.
        state.boardControl = value;
        // Set even when the value written is the one already there. This flag lies outside State,
        // which is why the register is written here and not through a function in PARTS.
        codecRestart = description.codec == CodecKind::BOARD;
    } else if (part->writeRevisionPort) {
        part->writeRevisionPort(state, value);
    }
}

void BoardMixers::Rows(StateRows& rows)
{
    // Every row is passed on every board, and the flag beside its name says whether this board has
    // the part. Without a card all the flags are false, whatever the revision.
    BoardPart has = description.hasCard ? model->part : BoardPart::NONE;
    rows.Hex("board-control", has == BoardPart::BOARD_CONTROL_REGISTER, state.boardControl);
    rows.Hex("attenuator-select", has == BoardPart::ATTENUATOR, state.attenuatorSelect);
    rows.Hex("step-index", has == BoardPart::STEP_MIXER, state.stepIndex);
    rows.Registers("attenuator-registers", has == BoardPart::ATTENUATOR, 2, 16, state.attenuator);
    rows.Registers("step-registers", has == BoardPart::STEP_MIXER, 2, 16, state.step);
}

std::string BoardMixers::ReportRevision() const
{
    return Format("revision: %02x (%s: %s)\nchannels: %s\n", description.revision, model->name, part->name,
                  ChannelNames(model->channels).c_str());
}

std::string BoardMixers::Report() const { return part->report ? part->report(state, description) : std::string(); }

}  // namespace vcard
