/*
 * Turns the text that describes a virtual card into a CardDescription and back. Parse splits the
 * text at commas and hands each item to ParseItem, which finds the key's parser in KEYS; these
 * parsers fill one shared Parsed. What depends on several keys waits until the last item is read:
 * ResolveCodec settles where the CODEC is, then CheckFaults refuses keys the resulting card cannot
 * have. The caller's card is written once everything has passed. Format goes the other way and
 * leaves out fault settings that equal their defaults.
 */
#include "sim/card_description.h"

#include <cctype>
#include <set>
#include <vector>

#include "sim/board_mixers.h"
#include "sim/registers.h"
#include "standin/text.h"

using vcard::BOARD_CODEC_FIRST_PORT;
using vcard::BOARD_CODEC_PORT_COUNT;
using vcard::BOARD_CODEC_PORT_STEP;

namespace {

// The highest base port whose registers (up to base+0x506) still fit below 0x10000.
constexpr uint32_t MAX_BASE_PORT = 0xFFFF - 0x506;
// The CODEC takes three ports: index, data, status.
constexpr uint32_t MAX_CODEC_PORT = 0xFFFF - 2;
constexpr uint32_t MAX_RAM_KB = 1024;
constexpr uint32_t MAX_BUSY_READS = 100000000;

// Hex digits with an optional 0x in front; false when empty, not hex or above max.
bool ParseHex(const std::string& text, uint32_t max, uint32_t* value)
{
    // The text must be lower-case already, which Parse sees to: the letter branch below counts
    // from 'a', and just a small x is taken as a prefix.
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && digits[1] == 'x')
        digits = digits.substr(2);
    // Eight hex digits fill 32 bits exactly, so the sum below cannot overflow.
    if (digits.empty() || digits.size() > 8)
        return false;
    uint32_t result = 0;
    for (char c : digits) {
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return false;
        // 30c runs 3, then 3 * 16 + 0 = 48, then 48 * 16 + 12 = 780.
        result =
            result * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : c - 'a' + 10);
    }
    if (result > max)
        return false;
    *value = result;
    return true;
}

// Digits alone, no sign; false leaves value untouched. The limit of nine, leading zeros included,
// keeps the largest sum, 999999999, within 32 bits.
bool ParseDecimal(const std::string& text, uint32_t max, uint32_t* value)
{
    if (text.empty() || text.size() > 9)
        return false;
    uint32_t result = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        result = result * 10 + static_cast<uint32_t>(c - '0');
    }
    if (result > max)
        return false;
    *value = result;
    return true;
}

// One key=value item, with what the other items of the description said so far.
struct Parsed {
    // Starts as the default card, so a key that is not given keeps its default.
    CardDescription card;
    // The codec= item is held here and not put into card, because its meaning depends on the
    // revision and rev= may come later in the text.
    bool codecGiven = false;
    uint16_t codecPort = 0;
    bool codecNone = false;
    // Lets ParseItem refuse repeats, and CheckFaults tell a key that was written from a default.
    std::set<std::string> keys;
};

// Takes a trimmed, lower-case value. On false it has put the expected form in why, which ends
// ParseItem's message.
typedef bool (*KeyParser)(const std::string& value, Parsed& parsed, std::string& why);

bool ParseRev(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t revision;
    if (value == "none") {
        parsed.card.hasCard = false;
        return true;
    }
    if (!ParseHex(value, 0xFF, &revision)) {
        why = "expected a hex byte (00 to ff) or none";
        return false;
    }
    parsed.card.revision = static_cast<uint8_t>(revision);
    return true;
}

bool ParseBase(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t port;
    // The limit, faf9, also keeps the port within the 16 bits it is stored in.
    if (!ParseHex(value, MAX_BASE_PORT, &port)) {
        why = "expected a hex port from 0 to " + Hex(MAX_BASE_PORT);
        return false;
    }
    parsed.card.basePort = static_cast<uint16_t>(port);
    return true;
}

bool ParseCodec(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t port;
    parsed.codecGiven = true;
    if (value == "none") {
        parsed.codecNone = true;
        return true;
    }
    if (!ParseHex(value, MAX_CODEC_PORT, &port)) {
        why = "expected a hex port from 0 to " + Hex(MAX_CODEC_PORT) + ", or none";
        return false;
    }
    parsed.codecPort = static_cast<uint16_t>(port);
    return true;
}

bool ParseRam(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t kb;
    if (!ParseDecimal(value, MAX_RAM_KB, &kb)) {
        why = "expected kilobytes in decimal, 0 to 1024";
        return false;
    }
    parsed.card.ramKb = static_cast<uint16_t>(kb);
    return true;
}

bool ParseRamAbove(const std::string& value, Parsed& parsed, std::string& why)
{
    if (value != "repeat" && value != "ff") {
        why = "expected repeat or ff";
        return false;
    }
    parsed.card.ramRepeats = value == "repeat";
    return true;
}

bool ParseBusy(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t reads;
    if (value == "forever") {
        parsed.card.busyForever = true;
        return true;
    }
    if (!ParseDecimal(value, MAX_BUSY_READS, &reads)) {
        why = "expected a decimal count of reads or forever";
        return false;
    }
    parsed.card.busyReads = reads;
    return true;
}

bool ParseAnswer(const std::string& value, Parsed& parsed, std::string& why)
{
    if (value != "once" && value != "always") {
        why = "expected once or always";
        return false;
    }
    parsed.card.answerOnce = value == "once";
    return true;
}

// readbackValue changes for a fixed byte alone. An explicit ff is FIXED with 0xFF, so it compares
// unequal to none although both read ff.
bool ParseReadback(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t byte;
    if (value == "latch") {
        parsed.card.readback = ReadbackKind::LATCH;
    } else if (value == "none") {
        parsed.card.readback = ReadbackKind::NONE;
    } else if (ParseHex(value, 0xFF, &byte)) {
        parsed.card.readback = ReadbackKind::FIXED;
        parsed.card.readbackValue = static_cast<uint8_t>(byte);
    } else {
        why = "expected latch, none or a hex byte";
        return false;
    }
    return true;
}

bool ParseId(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t id;
    if (!ParseHex(value, 0xF, &id)) {
        why = "expected one hex digit (0 to f)";
        return false;
    }
    parsed.card.codecId = static_cast<uint8_t>(id);
    return true;
}

bool ParseRegctl(const std::string& value, Parsed& parsed, std::string& why)
{
    if (value != "yes" && value != "no") {
        why = "expected yes or no";
        return false;
    }
    parsed.card.registerControlReads = value == "yes";
    return true;
}

bool ParseRaise(const std::string& value, Parsed& parsed, std::string& why)
{
    uint32_t bits;
    if (!ParseHex(value, 0xFF, &bits)) {
        why = "expected IRQ status bits as a hex byte";
        return false;
    }
    parsed.card.raise = static_cast<uint8_t>(bits);
    return true;
}

struct Key {
    const char* name;
    KeyParser parse;
};

// A key listed here is recognised and named in the error for unknown keys. A new one may also need
// a place in CheckFaults, if it depends on a card or CODEC, and in Format, or the text written
// there would lose it.
const Key KEYS[] = {
    {"rev", ParseRev},       {"base", ParseBase},     {"codec", ParseCodec},       {"ram", ParseRam},
    {"busy", ParseBusy},     {"answer", ParseAnswer}, {"readback", ParseReadback}, {"id", ParseId},
    {"regctl", ParseRegctl}, {"raise", ParseRaise},   {"ramabove", ParseRamAbove},
};

std::string KeyList()
{
    std::string list;
    for (const Key& key : KEYS)
        list += (list.empty() ? "" : ", ") + std::string(key.name);
    return list;
}

// Gives one item more than there are separators, empty ones included: "a,,b" makes three.
// ParseItem relies on this to report stray commas.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        items.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return items;
        start = end + 1;
    }
}

bool ParseItem(const std::string& item, Parsed& parsed, std::string& error)
{
    size_t equals = item.find('=');
    if (item.empty()) {
        error = "empty item (two commas in a row, or a comma at an end)";
        return false;
    }
    if (equals == std::string::npos) {
        error = "'" + item + "' is not key=value";
        return false;
    }
    // The first = ends the key; a later one stays in the value, where the key's parser refuses it.
    std::string key = Trim(item.substr(0, equals));
    std::string value = Trim(item.substr(equals + 1));
    const Key* found = nullptr;
    for (const Key& candidate : KEYS)
        if (key == candidate.name)
            found = &candidate;
    if (!found) {
        error = "unknown key '" + key + "' (known keys: " + KeyList() + ")";
        return false;
    }
    if (!parsed.keys.insert(key).second) {
        error = "key '" + key + "' given twice";
        return false;
    }
    std::string why;
    if (!found->parse(value, parsed, why)) {
        error = "bad value '" + value + "' for " + key + ": " + why;
        return false;
    }
    return true;
}

// Where the CODEC is once every key is known: that depends on the revision.
bool ResolveCodec(Parsed& parsed, std::string& error)
{
    CardDescription& card = parsed.card;
    // Without a card the revision is still the default one, so hasCard has to be tested too.
    bool boardCodec = card.hasCard && card.HasBoardControl();
    if (parsed.codecNone) {
        card.codec = CodecKind::NONE;
        card.codecPort = 0;
    } else if (boardCodec) {
        card.codec = CodecKind::BOARD;
        card.codecPort = 0;
        if (parsed.codecGiven) {
            // A port below the first wraps around in 16 bits, so the condition below also compares
            // the port itself. Of the ports in the message, 32c is 20 hex past 30c, two steps, and
            // passes; 310 is 4 past it, between steps, and fails.
            uint16_t offset = static_cast<uint16_t>(parsed.codecPort - BOARD_CODEC_FIRST_PORT);
            if (parsed.codecPort < BOARD_CODEC_FIRST_PORT || offset % BOARD_CODEC_PORT_STEP != 0 ||
                offset / BOARD_CODEC_PORT_STEP >= BOARD_CODEC_PORT_COUNT) {
                const vcard::BoardModel& board = vcard::BoardMixers::OfRevision(card.revision);
                error = "codec=" + Hex(parsed.codecPort) + ": on the " + board.name + " (" +
                        vcard::RevisionRange(board) +
                        ") the CODEC answers only at 30c, 31c, ... 3fc (where the board control register puts it)";
                return false;
            }
            // Without codec= the port stays 0, which means switched off at power-up.
            card.codecPort = parsed.codecPort;
        }
    } else if (parsed.codecGiven) {
        // Also reached with rev=none: a daughter-card CODEC can be on the bus without a card.
        card.codec = CodecKind::DAUGHTER;
        card.codecPort = parsed.codecPort;
    } else {
        card.codec = CodecKind::NONE;
        card.codecPort = 0;
    }
    return true;
}

// Goes by the keys written, not their values, so busy=0 without a CODEC is refused too. It has to
// run after ResolveCodec, since HasCodec reads the kind set there. base= and ram= are not tested:
// with rev=none, Parse resets them instead.
bool CheckFaults(const Parsed& parsed, std::string& error)
{
    static const char* const CODEC_FAULTS[] = {"busy", "answer", "id"};
    for (const char* key : CODEC_FAULTS)
        if (parsed.keys.count(key) && !parsed.card.HasCodec()) {
            error = std::string(key) + "= needs a CODEC, and this card has none";
            return false;
        }
    static const char* const CARD_FAULTS[] = {"readback", "regctl", "raise", "ramabove"};
    for (const char* key : CARD_FAULTS)
        if (parsed.keys.count(key) && !parsed.card.hasCard) {
            error = std::string(key) + "= needs a card (rev= is none)";
            return false;
        }
    return true;
}

}  // namespace

CardDescription CardDescription::Default() { return CardDescription(); }

// The codec has to be cleared too, as a fresh description has a board CODEC.
CardDescription CardDescription::NoCard()
{
    CardDescription card;
    card.hasCard = false;
    card.codec = CodecKind::NONE;
    return card;
}

bool CardDescription::Parse(const std::string& text, CardDescription* out, std::string* error)
{
    // Key names, words and hex digits are matched in lower case from here on, and messages quote
    // the items in that form.
    std::string trimmed = Lower(Trim(text));
    if (trimmed.empty()) {
        *out = Default();
        return true;
    }
    if (trimmed == "none") {
        *out = NoCard();
        return true;
    }
    Parsed parsed;
    std::string why;
    for (const std::string& item : Split(trimmed, ','))
        if (!ParseItem(Trim(item), parsed, why)) {
            *error = why;
            return false;
        }
    if (!parsed.keys.count("rev")) {
        *error = "rev= is missing (a hex revision byte, or none)";
        return false;
    }
    if (!ResolveCodec(parsed, why) || !CheckFaults(parsed, why)) {
        *error = why;
        return false;
    }
    // The reset makes descriptions of the same bus compare equal: rev=none,base=240 gives the same
    // card as none.
    if (!parsed.card.hasCard) {
        // Without a card its revision, base port and memory mean nothing.
        const CardDescription defaults;
        parsed.card.revision = defaults.revision;
        parsed.card.basePort = defaults.basePort;
        parsed.card.ramKb = defaults.ramKb;
        parsed.card.ramRepeats = defaults.ramRepeats;
    }
    *out = parsed.card;
    return true;
}

// The default card gives rev=0a,base=220,ram=1024. Base and memory are written whenever there is a
// card; the settings after them appear when they differ from what Parse assumes.
std::string CardDescription::Format() const
{
    if (!hasCard && codec == CodecKind::NONE)
        return "none";
    const CardDescription defaults;
    std::string text;
    if (hasCard) {
        text = "rev=" + Hex(revision, 2) + ",base=" + Hex(basePort) + ",ram=" + std::to_string(ramKb);
        if (ramRepeats != defaults.ramRepeats)
            text += ramRepeats ? ",ramabove=repeat" : ",ramabove=ff";
    } else {
        text = "rev=none";
    }
    // On these boards a missing codec= means the board CODEC, so its absence has to be spelled
    // out; on others a missing key already means none.
    bool boardCodec = hasCard && HasBoardControl();
    if (codec == CodecKind::NONE && boardCodec)
        text += ",codec=none";
    // A board CODEC at port 0 is what Parse assumes when codec= is missing, so it is not written.
    if (codec == CodecKind::DAUGHTER || (codec == CodecKind::BOARD && codecPort != 0))
        text += ",codec=" + Hex(codecPort);
    if (busyForever)
        text += ",busy=forever";
    else if (busyReads != 0)
        text += ",busy=" + std::to_string(busyReads);
    if (answerOnce)
        text += ",answer=once";
    // Parse refuses id= without a CODEC, so it must not be written then.
    if (codec != CodecKind::NONE && codecId != defaults.codecId)
        text += ",id=" + Hex(codecId);
    if (readback == ReadbackKind::NONE)
        text += ",readback=none";
    if (readback == ReadbackKind::FIXED)
        text += ",readback=" + Hex(readbackValue, 2);
    if (!registerControlReads)
        text += ",regctl=no";
    if (raise != 0)
        text += ",raise=" + Hex(raise, 2);
    return text;
}

// Goes by the revision alone, whatever hasCard says.
bool CardDescription::HasBoardControl() const
{
    return vcard::BoardMixers::OfRevision(revision).part == vcard::BoardPart::BOARD_CONTROL_REGISTER;
}
