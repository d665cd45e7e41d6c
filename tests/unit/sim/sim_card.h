// What the virtual card's tests share: the default card's ports and a card
// driven as a program drives it.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sim/virtual_card.h"

namespace sim_test {

constexpr uint16_t BASE = 0x220;
constexpr uint16_t MIX_CONTROL = BASE + 0x000;
constexpr uint16_t READBACK = BASE + 0x00A;
constexpr uint16_t REVISION = BASE + 0x106;
constexpr uint16_t MIXER_PORT = BASE + 0x506;
constexpr uint16_t ADLIB = 0x388;

// A card and the few calls a program makes on it, interrupts enabled.
struct Card {
    explicit Card(const std::string& description) : card(description) {}
    uint8_t In(uint16_t port) { return card.In(port, true); }
    void Out(uint16_t port, uint8_t value) { card.Out(port, value, true); }
    // An index/data pair, as the drivers write one.
    void Pair(uint16_t index, uint8_t reg, uint16_t data, uint8_t value)
    {
        Out(index, reg);
        Out(data, value);
    }
    VirtualCard card;
};

inline std::string TempPath(const std::string& name)
{
    const char* dir = getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/sim_tests_" + std::to_string(getpid()) + "_" + name;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The GF1's ports.
constexpr uint16_t STATUS = BASE + 0x006;
constexpr uint16_t LATCH = BASE + 0x00B;
constexpr uint16_t REGISTER_CONTROL = BASE + 0x00F;
constexpr uint16_t MIDI_CONTROL = BASE + 0x100;
constexpr uint16_t MIDI_DATA = BASE + 0x101;
constexpr uint16_t VOICE_SELECT = BASE + 0x102;
constexpr uint16_t SELECT = BASE + 0x103;
constexpr uint16_t DATA_LOW = BASE + 0x104;
constexpr uint16_t DATA_HIGH = BASE + 0x105;
constexpr uint16_t MEMORY = BASE + 0x107;

// The GF1 calls a program makes, interrupts enabled.
struct Gf1Card : Card {
    using Card::Card;
    void Byte(uint8_t reg, uint8_t value) { Pair(SELECT, reg, DATA_HIGH, value); }
    void Word(uint8_t reg, uint16_t value)
    {
        Out(SELECT, reg);
        card.OutWord(DATA_LOW, value, true);
    }
    uint8_t Read(uint8_t reg)
    {
        Out(SELECT, reg);
        return In(DATA_HIGH);
    }
    void Address(uint32_t address)
    {
        Word(0x43, static_cast<uint16_t>(address));
        Byte(0x44, static_cast<uint8_t>(address >> 16));
    }
};

}  // namespace sim_test
