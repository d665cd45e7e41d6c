// The state file: what a card, and the PC around it, look like between two
// program runs.
//
//   # virtual card: loaded at start, saved at exit
//   vcard-state 1
//   card rev=0a,base=220,ram=1024
//   mix-control 0b
//   pic-master-mask b8
//   codec-registers 00: 00 00 08 08 ...
//   gf1-voices 00: 0003 0400 0000 ...
//   irq-vectors 00: f0000080 f0000090 ...
//   sound-memory 00020: 20 00 04 00 ...
//
// One register a line, register files in rows (sixteen bytes, eight words or
// long words, or one voice); sound memory in rows of sixteen bytes, those that
// are all zero left out. Only the registers the card has are written (the PC's
// always); a register missing from the file keeps its power-up value.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim/virtual_card.h"
#include "standin/text.h"

namespace {

constexpr const char* STATE_HEADER = "vcard-state";
constexpr const char* STATE_VERSION = "1";
constexpr size_t ROW_BYTES = 16;

// Which cards carry a register. PC: the machine around the card, always there.
enum class Feature { PC, CARD, BOARD_CONTROL, CODEC, CODEC_BUSY, CODEC_ONCE, ATTENUATOR, STEP };

bool Has(const CardDescription& card, Feature feature)
{
    switch (feature) {
    case Feature::PC:
        return true;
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
    bool decimal;  // a count rather than a register
    uint32_t max;
    uint32_t (*get)(const CardState&);
    void (*set)(CardState&, uint32_t);
};

// A byte of the state as a scalar of the table below.
#define BYTE_SCALAR(NAME, FEATURE, FIELD)                                              \
    {                                                                                  \
        NAME, FEATURE, false, 0xFF, [](const CardState& s) -> uint32_t { return FIELD; }, \
            [](CardState& s, uint32_t v) { FIELD = static_cast<uint8_t>(v); }          \
    }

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
    BYTE_SCALAR("register-control", Feature::CARD, s.registerControl),
    BYTE_SCALAR("dma-latch", Feature::CARD, s.dmaLatch),
    BYTE_SCALAR("irq-latch", Feature::CARD, s.irqLatch),
    BYTE_SCALAR("jumper", Feature::CARD, s.jumper),
    BYTE_SCALAR("gf1-register-select", Feature::CARD, s.gf1RegisterSelect),
    BYTE_SCALAR("gf1-voice-select", Feature::CARD, s.gf1VoiceSelect),
    BYTE_SCALAR("gf1-active-voices", Feature::CARD, s.gf1ActiveVoices),
    {"gf1-irq-sources", Feature::CARD, false, IRQ_LATCHED_SOURCES,
     [](const CardState& s) -> uint32_t { return s.irqSources; },
     [](CardState& s, uint32_t v) { s.irqSources = static_cast<uint8_t>(v); }},
    {"gf1-dma-done", Feature::CARD, false, 3, [](const CardState& s) -> uint32_t { return s.dmaDone; },
     [](CardState& s, uint32_t v) { s.dmaDone = static_cast<uint8_t>(v); }},
    {"gf1-wave-irqs", Feature::CARD, false, 0xFFFFFFFF, [](const CardState& s) -> uint32_t { return s.waveIrqs; },
     [](CardState& s, uint32_t v) { s.waveIrqs = v; }},
    {"gf1-ramp-irqs", Feature::CARD, false, 0xFFFFFFFF, [](const CardState& s) -> uint32_t { return s.rampIrqs; },
     [](CardState& s, uint32_t v) { s.rampIrqs = v; }},
    BYTE_SCALAR("midi-control", Feature::CARD, s.midiControl),
    BYTE_SCALAR("midi-received", Feature::CARD, s.midiReceived),
    {"raise-done", Feature::CARD, true, 1, [](const CardState& s) -> uint32_t { return s.raiseDone; },
     [](CardState& s, uint32_t v) { s.raiseDone = v != 0; }},
    BYTE_SCALAR("pic-master-mask", Feature::PC, s.controllers.Chip(0).mask),
    BYTE_SCALAR("pic-master-requests", Feature::PC, s.controllers.Chip(0).requests),
    BYTE_SCALAR("pic-master-in-service", Feature::PC, s.controllers.Chip(0).inService),
    BYTE_SCALAR("pic-master-vectors", Feature::PC, s.controllers.Chip(0).vectorBase),
    {"pic-master-reads-in-service", Feature::PC, true, 1,
     [](const CardState& s) -> uint32_t { return s.controllers.Chip(0).readInService; },
     [](CardState& s, uint32_t v) { s.controllers.Chip(0).readInService = v != 0; }},
    BYTE_SCALAR("pic-slave-mask", Feature::PC, s.controllers.Chip(1).mask),
    BYTE_SCALAR("pic-slave-requests", Feature::PC, s.controllers.Chip(1).requests),
    BYTE_SCALAR("pic-slave-in-service", Feature::PC, s.controllers.Chip(1).inService),
    BYTE_SCALAR("pic-slave-vectors", Feature::PC, s.controllers.Chip(1).vectorBase),
    {"pic-slave-reads-in-service", Feature::PC, true, 1,
     [](const CardState& s) -> uint32_t { return s.controllers.Chip(1).readInService; },
     [](CardState& s, uint32_t v) { s.controllers.Chip(1).readInService = v != 0; }},
    BYTE_SCALAR("system-control", Feature::PC, s.systemControl),
};

#undef BYTE_SCALAR

// The hardware IRQ vectors: 08h to 0Fh for lines 0 to 7, 70h to 77h for 8 to 15.
uint8_t IrqVector(size_t line) { return static_cast<uint8_t>(line < 8 ? 0x08 + line : 0x70 + line - 8); }

// Registers written in rows: a row's offset, a colon, then its values.
struct RegisterFile {
    const char* name;
    Feature feature;
    size_t size;
    int digits;  // 2 bytes, 4 words, 8 long words
    size_t rowLength;
    uint32_t (*get)(const CardState&, size_t);
    void (*set)(CardState&, size_t, uint32_t);
};

#define BYTE_FILE(NAME, FEATURE, SIZE, ARRAY)                                                     \
    {                                                                                             \
        NAME, FEATURE, SIZE, 2, 16, [](const CardState& s, size_t i) -> uint32_t { return ARRAY[i]; }, \
            [](CardState& s, size_t i, uint32_t v) { ARRAY[i] = static_cast<uint8_t>(v); }       \
    }

const RegisterFile REGISTER_FILES[] = {
    BYTE_FILE("codec-registers", Feature::CODEC, CODEC_REGISTER_COUNT, s.codecRegisters),
    BYTE_FILE("attenuator-registers", Feature::ATTENUATOR, ATTENUATOR_REGISTER_COUNT, s.attenuator),
    BYTE_FILE("step-registers", Feature::STEP, STEP_REGISTER_COUNT, s.step),
    // Registers 0x40 to 0x4F.
    {"gf1-globals", Feature::CARD, GF1_GLOBALS, 4, 8,
     [](const CardState& s, size_t i) -> uint32_t { return s.gf1Globals[i]; },
     [](CardState& s, size_t i, uint32_t v) { s.gf1Globals[i] = static_cast<uint16_t>(v); }},
    // One voice a row: registers 0x00 to 0x0D.
    {"gf1-voices", Feature::CARD, GF1_VOICES * GF1_VOICE_REGISTERS, 4, GF1_VOICE_REGISTERS,
     [](const CardState& s, size_t i) -> uint32_t {
         return s.gf1Voices[i / GF1_VOICE_REGISTERS][i % GF1_VOICE_REGISTERS];
     },
     [](CardState& s, size_t i, uint32_t v) {
         s.gf1Voices[i / GF1_VOICE_REGISTERS][i % GF1_VOICE_REGISTERS] = static_cast<uint16_t>(v);
     }},
    // Lines 0 to 15: segment and offset.
    {"irq-vectors", Feature::PC, 16, 8, 8,
     [](const CardState& s, size_t i) -> uint32_t { return s.vectors[IrqVector(i)]; },
     [](CardState& s, size_t i, uint32_t v) { s.vectors[IrqVector(i)] = v; }},
};

#undef BYTE_FILE

constexpr const char* SOUND_MEMORY_NAME = "sound-memory";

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

uint32_t MaxOf(int digits) { return digits >= 8 ? 0xFFFFFFFF : (1u << (4 * digits)) - 1; }

// "NAME OFFSET: VALUE ...": the offset, then at most size - offset values.
size_t RowOffset(const char* name, size_t size, const std::vector<std::string>& words, size_t line)
{
    uint32_t offset;
    const std::string& first = words.size() > 1 ? words[1] : std::string();
    if (words.size() < 3 || first.back() != ':' ||
        !ParseNumber(first.substr(0, first.size() - 1), 16, static_cast<uint32_t>(size - 1), &offset))
        Fail(line, std::string(name) + " takes an offset below " + Hex(static_cast<uint32_t>(size), 2) +
                       " with a colon, then hex values");
    if (offset + (words.size() - 2) > size)
        Fail(line, std::string(name) + " has only " + std::to_string(size) + " registers");
    return offset;
}

uint32_t RowValue(const std::string& word, int digits, size_t line)
{
    uint32_t value;
    if (!ParseNumber(word, 16, MaxOf(digits), &value))
        Fail(line, "'" + word + "' is not a hex " + (digits == 2 ? "byte" : digits == 4 ? "word" : "long word"));
    return value;
}

void LoadRow(const RegisterFile& file, const std::vector<std::string>& words, size_t line, Loading& card)
{
    size_t offset = RowOffset(file.name, file.size, words, line);
    for (size_t i = 2; i < words.size(); ++i)
        file.set(card.state, offset + i - 2, RowValue(words[i], file.digits, line));
}

void LoadMemoryRow(const std::vector<std::string>& words, size_t line, Loading& card)
{
    std::vector<uint8_t>& memory = card.state.soundMemory;
    if (memory.empty())
        Fail(line, "this card has no sound memory");
    size_t offset = RowOffset(SOUND_MEMORY_NAME, memory.size(), words, line);
    for (size_t i = 2; i < words.size(); ++i)
        memory[offset + i - 2] = static_cast<uint8_t>(RowValue(words[i], 2, line));
}

// Sound memory, written as the rows of sixteen bytes that are not all zero.
std::string MemoryRows(const std::vector<uint8_t>& memory)
{
    std::string text;
    for (size_t row = 0; row < memory.size(); row += ROW_BYTES) {
        bool zero = true;
        for (size_t i = row; i < row + ROW_BYTES && i < memory.size(); ++i)
            zero = zero && memory[i] == 0;
        if (zero)
            continue;
        text += std::string(SOUND_MEMORY_NAME) + " " + Hex(static_cast<uint32_t>(row), 5) + ":";
        for (size_t i = row; i < row + ROW_BYTES && i < memory.size(); ++i)
            text += " " + Hex(memory[i], 2);
        text += "\n";
    }
    return text;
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
    if (key == SOUND_MEMORY_NAME) {
        LoadMemoryRow(words, line, card);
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
    for (const RegisterFile& file : REGISTER_FILES) {
        if (!Has(description, file.feature))
            continue;
        for (size_t row = 0; row < file.size; row += file.rowLength) {
            text += std::string(file.name) + " " + Hex(static_cast<uint32_t>(row), 2) + ":";
            for (size_t i = row; i < row + file.rowLength && i < file.size; ++i)
                text += " " + Hex(file.get(state, i), file.digits);
            text += "\n";
        }
    }
    return text + MemoryRows(state.soundMemory);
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
    // The lines as the loaded card drives them: no edge, nothing new requested.
    state.controllers.RestoreLines(DrivenLines());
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
