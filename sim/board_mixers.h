// What the revision byte puts behind base+0x106 and base+0x506: the board
// control register with the CODEC on the board, the attenuator mixer or the
// step mixer. Reading base+0x106 gives the revision on every board.
//
// A new board kind is a value of BoardMixer, its registers in State, and a row
// of BOARDS in board_mixers.cpp with its registers' functions beside it.
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <string>

#include "sim/card_description.h"
#include "sim/device.h"
#include "sim/registers.h"

namespace vcard {

// What the revision byte puts behind base+0x106 and base+0x506.
enum class BoardMixer {
    NONE,
    ATTENUATOR,     // revisions 5 to 7: select base+0x506, data base+0x106
    BOARD_CONTROL,  // revisions 9 to 11: board control register at base+0x106
    STEP,           // revisions 0x60 to 0x6F: index base+0x106, data base+0x506
};
// The table of boards in board_mixers.cpp has a row for each, checked when it
// is compiled.
constexpr int BOARD_MIXER_KINDS = 4;

struct BoardKind;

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

    // The board kind of a revision byte.
    static BoardMixer OfRevision(uint8_t revision);
    // Where the board control register puts the board's CODEC; nothing: off.
    std::optional<uint16_t> BoardCodecPort() const;
    // The board's own gain of the synth (GF1) channel on one side, as a
    // factor (0 muted); nothing on a board without a mixer of its own.
    std::optional<double> SynthGain(bool right) const;
    // Whether a board control write has restarted the CODEC since the last call.
    bool TakeCodecRestart();

    void MapPorts(Bus& bus) override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    void Rows(StateRows& rows) override;
    // "revision: 0a (board control register, CODEC on the board)".
    std::string ReportRevision() const;
    // The registers of the board's kind.
    std::string Report() const;

    State state;

private:
    CardDescription description;
    const BoardKind* kind;  // a row of the table of boards
    bool codecRestart = false;
};

}  // namespace vcard
