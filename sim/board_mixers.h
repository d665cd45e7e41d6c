// The boards, as the revision byte tells them apart: which part sits behind
// base+0x106 and base+0x506 (the board control register with the CODEC on
// the board, the attenuator mixer or the step mixer) and which mixer
// channels the board has. Reading base+0x106 gives the revision on every
// board.
//
// The table of boards, BOARD_MODELS in board_mixers.cpp, is the virtual
// card's one list of them: the description parser, vcard's help and
// vcard show read it. It is this model's own reading of the hardware; a test
// holds it to the tools' table (card/boards.h) without either including the
// other. A new board is a row there; a new part is a value of BoardPart, its
// registers in State and its functions beside its row.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <array>
#include <optional>
#include <string>

#include "sim/card_description.h"
#include "sim/device.h"
#include "sim/registers.h"

namespace vcard {

// What a board puts behind base+0x106 and base+0x506.
enum class BoardPart {
    NONE,
    ATTENUATOR,              // select base+0x506, data base+0x106
    BOARD_CONTROL_REGISTER,  // write base+0x106; the CODEC on the board
    STEP_MIXER,              // index base+0x106, data base+0x506
};

// The mixer channels a board has, as bits.
namespace Channel {
constexpr uint8_t LINE = 0x01;
constexpr uint8_t MIC = 0x02;
constexpr uint8_t CD = 0x04;
constexpr uint8_t GF1 = 0x08;
constexpr uint8_t CODEC = 0x10;
constexpr uint8_t OUTPUT = 0x20;
}  // namespace Channel

// One board: its name, the revisions that carry it, its part and its
// channels.
struct BoardModel {
    const char* name;
    uint8_t firstRevision;
    uint8_t lastRevision;
    BoardPart part;
    uint8_t channels;  // Channel bits
};

// "revision 0a", "revisions 0a to 0b".
std::string RevisionRange(const BoardModel& board);

struct PartRow;  // board_mixers.cpp

class BoardMixers : public Device {
public:
    struct State {
        uint8_t boardControl = 0;
        uint8_t attenuatorSelect = 0;
        std::array<uint8_t, ATTENUATOR_REGISTER_COUNT> attenuator{};
        uint8_t stepIndex = 0;
        std::array<uint8_t, STEP_REGISTER_COUNT> step{};

        bool operator==(const State&) const = default;
    };

    explicit BoardMixers(const CardDescription& description);

    // The board of a revision byte; a revision no board has gives the last
    // row, "unknown board", with no part and no channels.
    static const BoardModel& OfRevision(uint8_t revision);
    // Every board, in the table's order, the unknown board last.
    static const BoardModel* Models(size_t* count);
    // "attenuator mixer", "step mixer", ...
    static const char* PartName(BoardPart part);
    // The channels' names, as vcard show writes them ("Line Mic CD").
    static std::string ChannelNames(uint8_t channels);
    // Where the board control register puts the board's CODEC; nothing: off.
    std::optional<uint16_t> BoardCodecPort() const;
    // The board's own gain of the synth (GF1) channel on one side, as a
    // factor (0 muted); nothing on a board without a mixer of its own.
    std::optional<double> SynthGain(bool right) const;
    // Whether the board has one of the Channel bits.
    bool HasChannel(uint8_t channel) const { return model->channels & channel; }
    // Whether a board control write has restarted the CODEC since the last call.
    bool TakeCodecRestart();

    void MapPorts(Bus& bus) override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    void Rows(StateRows& rows) override;
    // "revision: 0a (MAX board: board control register, CODEC on the board)"
    // and the board's channels.
    std::string ReportRevision() const;
    // The registers of the board's kind.
    std::string Report() const;

    State state;

private:
    CardDescription description;
    const BoardModel* model;  // a row of the table of boards
    const PartRow* part;      // what its part's ports do
    bool codecRestart = false;
};

}  // namespace vcard
