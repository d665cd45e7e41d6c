#include "buildtools/lz.h"

#include <algorithm>
#include <limits>

namespace lz {

namespace {

constexpr size_t MIN_MATCH = 2;
constexpr size_t LITERAL_BITS = 9;
// The match finder follows at most this many earlier places with the same
// two bytes, and prices every length up to EXACT_LENGTHS (longer matches
// only at their full length).
constexpr size_t CHAIN_LIMIT = 2048;
constexpr size_t EXACT_LENGTHS = 64;

size_t GammaBits(size_t value)
{
    size_t bits = 1;
    while (value > 1) {
        value >>= 1;
        bits += 2;
    }
    return bits;
}

size_t MatchBits(size_t distance, size_t length)
{
    return 1 + GammaBits(((distance - 1) >> 8) + 1) + 8 + GammaBits(length - 1);
}

class BitWriter {
public:
    explicit BitWriter(Bytes* out) : out_(out) {}

    void Bit(unsigned bit)
    {
        if (mask_ == 0) {
            control_ = out_->size();
            out_->push_back(0);
            mask_ = 0x80;
        }
        if (bit)
            (*out_)[control_] |= mask_;
        mask_ >>= 1;
    }

    void Gamma(size_t value)
    {
        int top = 0;
        while (value >> (top + 1))
            top++;
        for (int i = top - 1; i >= 0; i--) {
            Bit(1);
            Bit((value >> i) & 1);
        }
        Bit(0);
    }

    void Byte(uint8_t byte) { out_->push_back(byte); }

private:
    Bytes* out_;
    size_t control_ = 0;
    unsigned mask_ = 0;
};

// Each place's earlier places with the same two bytes, nearest first.
std::vector<size_t> PreviousSame(const Bytes& image)
{
    std::vector<size_t> previous(image.size(), SIZE_MAX);
    std::vector<size_t> last(0x10000, SIZE_MAX);
    for (size_t i = 0; i + 1 < image.size(); i++) {
        size_t key = image[i] | image[i + 1] << 8;
        previous[i] = last[key];
        last[key] = i;
    }
    return previous;
}

struct Step {
    size_t bits = std::numeric_limits<size_t>::max();  // from here to the end
    size_t length = 1;                                 // 1: a literal
    size_t distance = 0;
};

}  // namespace

Bytes Pack(const Bytes& image)
{
    size_t n = image.size();
    std::vector<size_t> previous = PreviousSame(image);
    // The cheapest way from each place to the end, worked out from the end.
    std::vector<Step> best(n + 1);
    best[n].bits = 0;
    // The match length found at each distance, and the place it was found
    // at: one place on, the same distance matches one byte more (a run is
    // measured once, not once per place).
    std::vector<size_t> lengthAt(n + 1, 0), foundAt(n + 1, SIZE_MAX);
    for (size_t i = n; i-- > 0;) {
        best[i] = {LITERAL_BITS + best[i + 1].bits, 1, 0};
        size_t longest = MIN_MATCH - 1, room = n - i;
        size_t chain = 0;
        for (size_t j = previous[i]; j != SIZE_MAX && chain < CHAIN_LIMIT && longest < room; j = previous[j], chain++) {
            size_t distance = i - j, length = 0;
            if (foundAt[distance] == i + 1) {
                length = lengthAt[distance] + 1;  // image[j] == image[i]: the same two bytes
            } else {
                while (length < room && image[j + length] == image[i + length])
                    length++;
            }
            lengthAt[distance] = length;
            foundAt[distance] = i;
            if (length <= longest)
                continue;
            // The nearest distance is the cheapest for every length it reaches first.
            auto price = [&](size_t l) {
                size_t bits = MatchBits(distance, l) + best[i + l].bits;
                if (bits < best[i].bits)
                    best[i] = {bits, l, distance};
            };
            for (size_t l = longest + 1; l <= std::min(length, EXACT_LENGTHS); l++)
                price(l);
            if (length > EXACT_LENGTHS)
                price(length);
            longest = length;
        }
    }
    Bytes out;
    BitWriter writer(&out);
    for (size_t i = 0; i < n; i += best[i].length) {
        if (best[i].length == 1) {
            writer.Bit(0);
            writer.Byte(image[i]);
            continue;
        }
        size_t d = best[i].distance - 1;
        writer.Bit(1);
        writer.Gamma((d >> 8) + 1);
        writer.Byte(static_cast<uint8_t>(d));
        writer.Gamma(best[i].length - 1);
    }
    return out;
}

namespace {

// The decoder of unpack.S, over one buffer; lowestEnd (when given) learns how
// far up the packed bytes must lie for this stream to decode in place.
class Decoder {
public:
    Decoder(Bytes* memory, size_t from) : memory_(*memory), in_(from), start_(from) {}

    bool Run(size_t imageBytes, size_t* lowestEnd)
    {
        size_t packedBytes = memory_.size() - start_;
        size_t end = std::max(imageBytes, packedBytes);
        for (size_t out = 0; out < imageBytes;) {
            unsigned bit;
            if (!Bit(&bit))
                return false;
            size_t length = 1, distance = 0;
            if (bit) {
                size_t high, low, rest;
                if (!Gamma(&high) || !Byte(&low) || !Gamma(&rest))
                    return false;
                distance = (high - 1) * 256 + low + 1;
                length = rest + 1;
                if (distance > out || length > imageBytes - out)
                    return false;
            } else if (in_ >= memory_.size()) {
                return false;
            }
            // Every byte this token writes must lie below the packed bytes
            // still to be read (a literal's own byte is read first).
            size_t read = in_ - start_ + (bit ? 0 : 1);
            end = std::max(end, out + length + packedBytes - read);
            if (out + length > in_ + (bit ? 0 : 1) && !lowestEnd)
                return false;
            for (size_t k = 0; k < length; k++, out++)
                memory_[out] = bit ? memory_[out - distance] : memory_[in_++];
        }
        if (lowestEnd)
            *lowestEnd = end;
        return true;
    }

private:
    bool Bit(unsigned* bit)
    {
        if (mask_ == 0) {
            if (in_ >= memory_.size())
                return false;
            control_ = memory_[in_++];
            mask_ = 0x80;
        }
        *bit = (control_ & mask_) ? 1 : 0;
        mask_ >>= 1;
        return true;
    }

    bool Gamma(size_t* value)
    {
        *value = 1;
        for (;;) {
            unsigned more, digit;
            if (!Bit(&more))
                return false;
            if (!more)
                return true;
            if (!Bit(&digit) || *value > 0xFFFF)
                return false;
            *value = *value * 2 + digit;
        }
    }

    bool Byte(size_t* value)
    {
        if (in_ >= memory_.size())
            return false;
        *value = memory_[in_++];
        return true;
    }

    Bytes& memory_;
    size_t in_;
    size_t start_;
    uint8_t control_ = 0;
    unsigned mask_ = 0;
};

}  // namespace

bool Unpack(Bytes* memory, size_t from, size_t imageBytes)
{
    if (from > memory->size() || imageBytes > memory->size())
        return false;
    return Decoder(memory, from).Run(imageBytes, nullptr);
}

size_t InPlaceEnd(const Bytes& packed, size_t imageBytes)
{
    Bytes memory(imageBytes, 0);
    memory.insert(memory.end(), packed.begin(), packed.end());
    size_t end = 0;
    Decoder(&memory, imageBytes).Run(imageBytes, &end);
    return end;
}

}  // namespace lz
