/*
 * Converts device state to and from the lines of a text file, and moves that text to and from
 * disk. Saving and loading share the walk in Device::Rows: SavedRows appends a line for what it is
 * shown, while LoadedRow holds one line and picks out the row of that name. Reading goes in a
 * fixed order, header, card line, rows, because the card line builds the devices that take the
 * rows. Failures are thrown as CardError, with a line number when the text is at fault.
 */
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "sim/card_state.h"
#include "standin/text.h"

namespace vcard {

namespace {

constexpr const char* STATE_HEADER = "vcard-state";
constexpr const char* STATE_VERSION = "1";
constexpr size_t ROW_BYTES = 16;

// Splits at any whitespace, so tabs, repeated blanks and a carriage return at the line's end do
// not become part of a word.
std::vector<std::string> Words(const std::string& line)
{
    std::istringstream stream(line);
    std::vector<std::string> words;
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// Takes the whole word or fails, leaving *value alone on failure. Ten characters are enough for
// 4294967295, the largest 32-bit count in decimal.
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
    // stoull stops at the first bad character, so "12g" gives 12 with used at 2, and it accepts a
    // sign; both are refused here. The range is checked while the number is still wide, before the
    // cast could cut it.
    if (used != text.size() || text[0] == '-' || text[0] == '+' || number > max)
        return false;
    *value = static_cast<uint32_t>(number);
    return true;
}

[[noreturn]] void Fail(size_t line, const std::string& why)
{
    throw CardError("line " + std::to_string(line) + ": " + why);
}

// Two digits give FF and four give FFFF. Eight are handled apart, because shifting a 32-bit value
// by 32 is undefined.
uint32_t MaxOf(int digits) { return digits >= 8 ? 0xFFFFFFFF : (1u << (4 * digits)) - 1; }

// Writes every row the card has.
class SavedRows : public StateRows {
public:
    bool Wants(const char*) const override { return true; }

    void Scalar(const char* name, bool present, bool decimal, uint32_t, uint32_t& value) override
    {
        if (present)
            text += std::string(name) + " " + (decimal ? std::to_string(value) : ::Hex(value, 2)) + "\n";
    }

    // The offset before the colon counts registers, not bytes: sixteen registers in rows of eight
    // start at 00 and 08. The last row may be shorter.
    void File(const char* name, bool present, int digits, size_t rowLength, std::vector<uint32_t>& values) override
    {
        if (!present)
            return;
        for (size_t row = 0; row < values.size(); row += rowLength) {
            text += std::string(name) + " " + ::Hex(static_cast<uint32_t>(row), 2) + ":";
            for (size_t i = row; i < row + rowLength && i < values.size(); ++i)
                text += " " + ::Hex(values[i], digits);
            text += "\n";
        }
    }

    void Memory(const char* name, std::vector<uint8_t>& memory) override
    {
        for (size_t row = 0; row < memory.size(); row += ROW_BYTES) {
            bool zero = true;
            for (size_t i = row; i < row + ROW_BYTES && i < memory.size(); ++i)
                zero = zero && memory[i] == 0;
            // A newly built GF1 starts with zeroed sound memory, so a row left out here still
            // loads as zeros.
            if (zero)
                continue;
            text += std::string(name) + " " + ::Hex(static_cast<uint32_t>(row), 5) + ":";
            for (size_t i = row; i < row + ROW_BYTES && i < memory.size(); ++i)
                text += " " + ::Hex(memory[i], 2);
            text += "\n";
        }
    }

    std::string text;
};

// Reads the one row a line of the file holds.
class LoadedRow : public StateRows {
public:
    LoadedRow(const std::vector<std::string>& words, size_t line) : words(words), line(line) {}

    // words[0] exists because ReadStateFile skips lines without words before it makes a row.
    bool Wants(const char* name) const override { return words[0] == name; }

    void Scalar(const char* name, bool present, bool decimal, uint32_t max, uint32_t& value) override
    {
        Found(name, present);
        if (words.size() != 2 || !ParseNumber(words[1], decimal ? 10 : 16, max, &value))
            Fail(line, std::string(name) + " takes one " + (decimal ? "decimal count" : "hex value") + " up to " +
                           (decimal ? std::to_string(max) : ::Hex(max, 2)));
    }

    // Fills registers from the offset on: "10: 0a 0b" sets registers 10 and 11 (hex). The length
    // of the row is not compared with the saved one, so a shorter line changes just the registers
    // it gives.
    void File(const char* name, bool present, int digits, size_t, std::vector<uint32_t>& values) override
    {
        Found(name, present);
        size_t offset = RowOffset(name, values.size());
        for (size_t i = 2; i < words.size(); ++i)
            values[offset + i - 2] = RowValue(words[i], digits);
    }

    void Memory(const char* name, std::vector<uint8_t>& memory) override
    {
        found = true;
        // Must come before RowOffset, which takes size - 1 as the largest offset; for a size of 0
        // that would wrap round.
        if (memory.empty())
            Fail(line, "this card has no sound memory");
        size_t offset = RowOffset(name, memory.size());
        for (size_t i = 2; i < words.size(); ++i)
            memory[offset + i - 2] = static_cast<uint8_t>(RowValue(words[i], 2));
    }

    // Stays false when no device has a row of this name, which is how ReadStateFile detects an
    // unknown entry.
    bool found = false;

private:
    void Found(const char* name, bool present)
    {
        found = true;
        if (!present)
            Fail(line, std::string("this card has no ") + name);
    }

    // "NAME OFFSET: VALUE ...": the offset, then at most size - offset values.
    size_t RowOffset(const char* name, size_t size) const
    {
        // The word count is tested first, so back() is not called on an empty string. A lone colon
        // fails too, as ParseNumber refuses empty text.
        uint32_t offset;
        const std::string& first = words.size() > 1 ? words[1] : std::string();
        if (words.size() < 3 || first.back() != ':' ||
            !ParseNumber(first.substr(0, first.size() - 1), 16, static_cast<uint32_t>(size - 1), &offset))
            Fail(line, std::string(name) + " takes an offset below " + ::Hex(static_cast<uint32_t>(size), 2) +
                           " with a colon, then hex values");
        // For 32 registers, offset 1e with two values ends exactly at 32 and passes; a third value
        // would make 33 and fail.
        if (offset + (words.size() - 2) > size)
            Fail(line, std::string(name) + " has only " + std::to_string(size) + " registers");
        return offset;
    }

    uint32_t RowValue(const std::string& word, int digits) const
    {
        uint32_t value;
        if (!ParseNumber(word, 16, MaxOf(digits), &value))
            Fail(line, "'" + word + "' is not a hex " + (digits == 2 ? "byte" : digits == 4 ? "word" : "long word"));
        return value;
    }

    // A reference to the caller's words, which must outlive this row.
    const std::vector<std::string>& words;
    size_t line;
};

}  // namespace

// The card line has to precede the device rows, since ReadStateFile needs it to create the
// devices. The order of the devices sets the order of the rows.
std::string StateFileText(const CardDescription& description, const std::vector<Device*>& devices)
{
    SavedRows rows;
    rows.text = "# virtual card: loaded at start, saved at exit\n";
    rows.text += std::string(STATE_HEADER) + " " + STATE_VERSION + "\n";
    rows.text += "card " + description.Format() + "\n";
    for (Device* device : devices)
        device->Rows(rows);
    return rows.text;
}

void ReadStateFile(const std::string& text, const std::function<std::vector<Device*>(const CardDescription&)>& powerUp)
{
    std::istringstream stream(text);
    std::string rawLine;
    size_t line = 0;
    bool headerSeen = false;
    std::vector<Device*> devices;
    bool cardSeen = false;
    while (std::getline(stream, rawLine)) {
        ++line;
        std::vector<std::string> words = Words(rawLine);
        // Skipped lines have already been counted, so error messages keep the file's real line
        // numbers.
        if (words.empty() || words[0][0] == '#')
            continue;
        if (!headerSeen) {
            if (words.size() != 2 || words[0] != STATE_HEADER || words[1] != STATE_VERSION)
                Fail(line,
                     std::string("expected '") + STATE_HEADER + " " + STATE_VERSION + "' (not a card state file?)");
            headerSeen = true;
        } else if (!cardSeen) {
            std::string error;
            if (words[0] != "card")
                Fail(line, "expected 'card' and the card's description");
            std::string cardText;
            // The words are joined without blanks, so a description written with spaces after its
            // commas reads as one without them.
            for (size_t i = 1; i < words.size(); ++i)
                cardText += words[i];
            CardDescription card;
            if (!CardDescription::Parse(cardText, &card, &error))
                Fail(line, "bad card description: " + error);
            devices = powerUp(card);
            cardSeen = true;
        } else {
            LoadedRow row(words, line);
            // Each line walks all devices, and fields of other names are passed over. Values are
            // stored at once: a repeated entry overwrites the earlier one, and a failure further
            // down leaves the rows before it applied.
            for (Device* device : devices)
                device->Rows(row);
            if (!row.found)
                Fail(line, "unknown entry '" + words[0] + "'");
        }
    }
    if (!cardSeen)
        Fail(line, "the file ends before the card's description");
}

void WriteStateFile(const std::string& path, const std::string& text)
{
    // Write aside, then rename: a run that dies half-way leaves the old card.
    std::string temporary = path + ".new";
    {
        // Closing before the test makes a failed final flush count as an error, and the inner
        // block ends the stream's use of the file before the rename.
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file)
            throw CardError("cannot write the card state to " + temporary);
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        throw CardError("cannot rename " + temporary + " to " + path);
    }
}

std::string ReadStateFileText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw CardError("cannot read the card state from " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace vcard
