// The state file: what a card looks like between two program runs.
//
//   # virtual card: loaded at start, saved at exit
//   vcard-state 1
//   card rev=0a,base=220,ram=1024
//   mix-control 0b
//   codec-registers 00: 00 00 08 08 ...
//
// One register a line, register files in rows of sixteen. Only the registers the
// card has are written; a register missing from the file keeps its power-up value.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim/virtual_card.h"

namespace {

constexpr const char* STATE_HEADER = "vcard-state";
constexpr const char* STATE_VERSION = "1";
constexpr size_t ROW_BYTES = 16;

// Which cards carry a register.
enum class Feature { CARD, BOARD_CONTROL, CODEC, CODEC_BUSY, CODEC_ONCE, ATTENUATOR, STEP };

bool Has(const CardDescription& card, Feature feature)
{
    switch (feature) {
    case Feature::CARD:
        return card.hasCard;
    case Feature::BOARD_CONTROL:
        return card.hasCard && card.Mixer() == BoardMixer::BOARD_CONTROL;
    case Feature::CODEC:
        return card.HasCodec();
    case Feature::CODEC_BUSY:
        return card.HasCodec() && card.busyReads != 0;
    case Feature::CODEC_ONCE:
        return card.HasCodec() && card.answerOnce;
    case Feature::ATTENUATOR:
        return card.hasCard && card.Mixer() == BoardMixer::ATTENUATOR;
    case Feature::STEP:
        return card.hasCard && card.Mixer() == BoardMixer::STEP;
    }
    return false;
}

struct Scalar {
    const char* name;
    Feature feature;
    bool decimal;  // a count rather than a register byte
    uint32_t max;
    uint32_t (*get)(const CardState&);
    void (*set)(CardState&, uint32_t);
};

const Scalar SCALARS[] = {
    {"mix-control", Feature::CARD, false, 0xFF, [](const CardState& s) -> uint32_t { return s.mixControl; },
     [](CardState& s, uint32_t v) { s.mixControl = static_cast<uint8_t>(v); }},
    {"adlib-index", Feature::CARD, false, 0xFF, [](const CardState& s) -> uint32_t { return s.adlibIndex; },
     [](CardState& s, uint32_t v) { s.adlibIndex = static_cast<uint8_t>(v); }},
    {"board-control", Feature::BOARD_CONTROL, false, 0xFF,
     [](const CardState& s) -> uint32_t { return s.boardControl; },
     [](CardState& s, uint32_t v) { s.boardControl = static_cast<uint8_t>(v); }},
    {"codec-index", Feature::CODEC, false, CODEC_INDEX_WRITABLE,
     [](const CardState& s) -> uint32_t { return s.codecIndex; },
     [](CardState& s, uint32_t v) { s.codecIndex = static_cast<uint8_t>(v); }},
    {"codec-status", Feature::CODEC, false, 0xFF, [](const CardState& s) -> uint32_t { return s.codecStatus; },
     [](CardState& s, uint32_t v) { s.codecStatus = static_cast<uint8_t>(v); }},
    {"codec-busy-reads-left", Feature::CODEC_BUSY, true, 0xFFFFFFFF,
     [](const CardState& s) -> uint32_t { return s.codecBusyReadsLeft; },
     [](CardState& s, uint32_t v) { s.codecBusyReadsLeft = v; }},
    {"codec-ones-written", Feature::CODEC_ONCE, true, 2,
     [](const CardState& s) -> uint32_t { return s.codecOnesWritten; },
     [](CardState& s, uint32_t v) { s.codecOnesWritten = static_cast<uint8_t>(v); }},
    {"attenuator-select", Feature::ATTENUATOR, false, 0xFF,
     [](const CardState& s) -> uint32_t { return s.attenuatorSelect; },
     [](CardState& s, uint32_t v) { s.attenuatorSelect = static_cast<uint8_t>(v); }},
    {"step-index", Feature::STEP, false, 0xFF, [](const CardState& s) -> uint32_t { return s.stepIndex; },
     [](CardState& s, uint32_t v) { s.stepIndex = static_cast<uint8_t>(v); }},
};

struct RegisterFile {
    const char* name;
    Feature feature;
    size_t size;
    uint8_t* (*data)(CardState&);
};

const RegisterFile REGISTER_FILES[] = {
    {"codec-registers", Feature::CODEC, CODEC_REGISTER_COUNT,
     [](CardState& s) { return s.codecRegisters.data(); }},
    {"attenuator-registers", Feature::ATTENUATOR, ATTENUATOR_REGISTER_COUNT,
     [](CardState& s) { return s.attenuator.data(); }},
    {"step-registers", Feature::STEP, STEP_REGISTER_COUNT, [](CardState& s) { return s.step.data(); }},
};

std::string Hex(uint32_t value, int width)
{
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", width, value);
    return text;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

bool ParseNumber(const std::string& text, int base, uint32_t max, uint32_t* value)
{
    if (text.empty() || text.size() > 10)
        return false;
    size_t used = 0;
    unsigned long long number;
    try {
        number = std::stoull(text, &used, base);
    } catch (const std::exception&) {
        return false;
    }
    if (used != text.size() || text[0] == '-' || text[0] == '+' || number > max)
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

// A card while its state file is read.
struct Loading {
    CardDescription description;
    CardState state;
};

[[noreturn]] void Fail(size_t line, const std::string& why)
{
    throw CardError("line " + std::to_string(line) + ": " + why);
}

void LoadScalar(const Scalar& scalar, const std::vector<std::string>& words, size_t line, Loading& card)
{
    uint32_t value;
    if (words.size() != 2 || !ParseNumber(words[1], scalar.decimal ? 10 : 16, scalar.max, &value))
        Fail(line, std::string(scalar.name) + " takes one " + (scalar.decimal ? "decimal count" : "hex value") +
                       " up to " + (scalar.decimal ? std::to_string(scalar.max) : Hex(scalar.max, 2)));
    scalar.set(card.state, value);
}

void LoadRow(const RegisterFile& file, const std::vector<std::string>& words, size_t line, Loading& card)
{
    uint32_t offset;
    const std::string& first = words.size() > 1 ? words[1] : std::string();
    if (words.size() < 3 || first.back() != ':' ||
        !ParseNumber(first.substr(0, first.size() - 1), 16, static_cast<uint32_t>(file.size - 1), &offset))
        Fail(line, std::string(file.name) + " takes an offset below " + Hex(static_cast<uint32_t>(file.size), 2) +
                       " with a colon, then hex bytes");
    if (offset + (words.size() - 2) > file.size)
        Fail(line, std::string(file.name) + " has only " + std::to_string(file.size) + " registers");
    uint8_t* data = file.data(card.state);
    for (size_t i = 2; i < words.size(); ++i) {
        uint32_t byte;
        if (!ParseNumber(words[i], 16, 0xFF, &byte))
            Fail(line, "'" + words[i] + "' is not a hex byte");
        data[offset + i - 2] = static_cast<uint8_t>(byte);
    }
}

void LoadLine(const std::vector<std::string>& words, size_t line, Loading& card)
{
    const std::string& key = words[0];
    for (const Scalar& scalar : SCALARS)
        if (key == scalar.name) {
            if (!Has(card.description, scalar.feature))
                Fail(line, "this card has no " + key);
            LoadScalar(scalar, words, line, card);
            return;
        }
    for (const RegisterFile& file : REGISTER_FILES)
        if (key == file.name) {
            if (!Has(card.description, file.feature))
                Fail(line, "this card has no " + key);
            LoadRow(file, words, line, card);
            return;
        }
    Fail(line, "unknown entry '" + key + "'");
}

}  // namespace

std::string VirtualCard::StateText() const
{
    std::string text = "# virtual card: loaded at start, saved at exit\n";
    text += std::string(STATE_HEADER) + " " + STATE_VERSION + "\n";
    text += "card " + description.Format() + "\n";
    for (const Scalar& scalar : SCALARS)
        if (Has(description, scalar.feature)) {
            uint32_t value = scalar.get(state);
            text += std::string(scalar.name) + " " + (scalar.decimal ? std::to_string(value) : Hex(value, 2)) + "\n";
        }
    CardState copy = state;
    for (const RegisterFile& file : REGISTER_FILES) {
        if (!Has(description, file.feature))
            continue;
        const uint8_t* data = file.data(copy);
        for (size_t row = 0; row < file.size; row += ROW_BYTES) {
            text += std::string(file.name) + " " + Hex(static_cast<uint32_t>(row), 2) + ":";
            for (size_t i = row; i < row + ROW_BYTES && i < file.size; ++i)
                text += " " + Hex(data[i], 2);
            text += "\n";
        }
    }
    return text;
}

void VirtualCard::LoadStateText(const std::string& text)
{
    std::istringstream stream(text);
    std::string rawLine;
    size_t line = 0;
    bool headerSeen = false;
    bool cardSeen = false;
    Loading card;
    while (std::getline(stream, rawLine)) {
        ++line;
        std::vector<std::string> words = Words(rawLine);
        if (words.empty() || words[0][0] == '#')
            continue;
        if (!headerSeen) {
            if (words.size() != 2 || words[0] != STATE_HEADER || words[1] != STATE_VERSION)
                Fail(line, std::string("expected '") + STATE_HEADER + " " + STATE_VERSION + "' (not a card state file?)");
            headerSeen = true;
        } else if (!cardSeen) {
            std::string error;
            if (words[0] != "card")
                Fail(line, "expected 'card' and the card's description");
            std::string cardText;
            for (size_t i = 1; i < words.size(); ++i)
                cardText += words[i];
            if (!CardDescription::Parse(cardText, &card.description, &error))
                Fail(line, "bad card description: " + error);
            VirtualCard powered(card.description);
            card.state = powered.state;
            cardSeen = true;
        } else {
            LoadLine(words, line, card);
        }
    }
    if (!cardSeen)
        Fail(line, "the file ends before the card's description");
    description = card.description;
    state = card.state;
}

void VirtualCard::SaveState(const std::string& path) const
{
    // Write aside, then rename: a run that dies half-way leaves the old card.
    std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << StateText();
        file.close();
        if (!file)
            throw CardError("cannot write the card state to " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw CardError("cannot rename " + temporary + " to " + path);
    }
}

void VirtualCard::LoadState(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CardError("cannot read the card state from " + path);
    std::ostringstream text;
    text << file.rdbuf();
    try {
        LoadStateText(text.str());
    } catch (const CardError& error) {
        throw CardError(path + ": " + error.what());
    }
}
