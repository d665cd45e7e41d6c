// The card's own ports around its base: mix control, the AdLib index port and
// its read-back, the register control port and what it selects behind
// base+0x0B (the DMA and IRQ latches, the jumper register). The IRQ latch and
// mix control decide which PC lines the card's interrupt sources pull up.
#pragma once

#include <stdint.h>

#include <string>

#include "sim/card_description.h"
#include "sim/device.h"

namespace vcard {

class BasePorts : public Device {
public:
    struct State {
        uint8_t mixControl = 0;
        uint8_t adlibIndex = 0;
        uint8_t registerControl = 0;
        uint8_t dmaLatch = 0;
        uint8_t irqLatch = 0;
        uint8_t jumper = 0;

        bool operator==(const State&) const = default;
    };

    explicit BasePorts(const CardDescription& description) : description(description) {}

    // The PC lines the card pulls up for its GF1's and its MIDI's pending
    // interrupts (bit n: line n).
    uint16_t DrivenLines(bool gf1, bool midi) const;

    void MapPorts(Bus& bus) override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    void Rows(StateRows& rows) override;
    // The AdLib ports, mix control, and the latches with register control.
    std::string ReportAdlib() const;
    std::string ReportMixControl() const;
    std::string ReportLatches() const;

    State state;

private:
    void WriteIrqDmaControl(uint8_t value);

    CardDescription description;
};

}  // namespace vcard
