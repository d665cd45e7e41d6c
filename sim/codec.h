// The CODEC: index, data and status ports, its 32 registers, and the faults
// of a slow or forgetful one. It answers where the card puts it (Place).
#pragma once

#include <stdint.h>

#include <array>
#include <optional>
#include <string>

#include "sim/card_description.h"
#include "sim/device.h"
#include "sim/registers.h"

namespace vcard {

class Codec : public Device {
public:
    struct State {
        uint8_t index = 0;
        uint8_t status = 0;
        std::array<uint8_t, CODEC_REGISTER_COUNT> registers{};
        uint32_t busyReadsLeft = 0;  // busy fault: index reads still to see bit 7 set
        uint8_t onesWritten = 0;     // answer-once fault: writes of index 1 so far (up to 2)

        bool operator==(const State&) const = default;
    };

    explicit Codec(const CardDescription& description);

    // Where its three ports start now; nothing: it does not answer.
    void Place(std::optional<uint16_t> port) { at = port; }
    std::optional<uint16_t> Port() const { return at; }
    // The board has restarted it: a slow CODEC is busy again.
    void Restart() { state.busyReadsLeft = description.busyReads; }

    // The gain of its GF1 input on one side, as a factor (0 muted).
    double SynthGain(bool right) const;

    void MapPorts(Bus& bus) override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    void Rows(StateRows& rows) override;
    std::string Report() const;

    State state;

private:
    bool Busy() const;
    uint8_t ReadIndex();
    void WriteIndex(uint8_t value);
    void WriteData(uint8_t value);

    CardDescription description;
    std::optional<uint16_t> at;
};

}  // namespace vcard
