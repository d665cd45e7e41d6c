// What the programs reach of the PC around the card: the two interrupt
// controllers, the system control port 0x61 and the interrupt vector table.
// They are there with or without a card.
#pragma once

#include <stdint.h>

#include <array>
#include <string>

#include "sim/device.h"
#include "sim/interrupt_controllers.h"

namespace vcard {

class PcPorts : public Device {
public:
    struct State {
        InterruptControllers controllers;
        uint8_t systemControl = 0x30;
        std::array<uint32_t, 256> vectors{};  // segment in the high half, offset in the low

        bool operator==(const State&) const = default;
    };

    PcPorts();

    // What the BIOS leaves in a vector: F000:(number * 16).
    static uint32_t PowerUpVector(uint8_t number) { return 0xF0000000u | static_cast<uint32_t>(number) << 4; }

    void MapPorts(Bus& bus) override;
    uint8_t Read(uint16_t port) override;
    void Write(uint16_t port, uint8_t value) override;
    void Rows(StateRows& rows) override;
    std::string Report() const;

    State state;
};

}  // namespace vcard
