// The virtual card's line output: its voices played from sound memory and
// their registers, through the board's mixer path, at the output rate; the
// PC's timer ticks; the WAV a session writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "sim/card_session.h"
#include "tests/unit/sim/sim_card.h"

namespace {

using namespace sim_test;

constexpr uint32_t WAVE = 0x1000;
constexpr uint16_t A440 = 654;  // at 14 voices, over a 64-sample period

struct Heard {
    std::vector<int16_t> left, right;
    double Peak(const std::vector<int16_t>& side) const
    {
        int peak = 0;
        for (int16_t v : side)
            peak = std::max(peak, std::abs(static_cast<int>(v)));
        return peak;
    }
    // Hz from the upward zero crossings.
    double Pitch(const std::vector<int16_t>& side) const
    {
        std::vector<size_t> up;
        for (size_t i = 1; i < side.size(); i++)
            if (side[i - 1] < 0 && side[i] >= 0)
                up.push_back(i);
        return up.size() < 2 ? 0 : (up.size() - 1) * 44100.0 / (up.back() - up.front());
    }
};

// A voice as a program sets it: the sine period at WAVE, the addresses in
// their high and low form.
struct Voice {
    uint8_t control = 0x08;
    uint16_t frequency = A440;
    uint16_t volume = 0xF000;
    uint8_t pan = 7;
    uint32_t end = WAVE + 64;
};

uint16_t High(uint32_t address) { return static_cast<uint16_t>(address >> 7); }
uint16_t Low(uint32_t address) { return static_cast<uint16_t>((address & 0x7F) << 9); }

struct SynthCard : Gf1Card {
    explicit SynthCard(const std::string& description, uint8_t reset = 0x03) : Gf1Card(description)
    {
        Byte(0x4C, reset);
        Byte(0x0E, 0xCD);  // 14 voices: 44,100 frames a second
        for (int i = 0; i <= 64; i++) {
            Address(WAVE + i);
            Out(MEMORY, static_cast<uint8_t>(std::lround(96 * std::sin(2 * M_PI * (i % 64) / 64))));
        }
        card.SetAudioListener([this](int16_t l, int16_t r) {
            heard.left.push_back(l);
            heard.right.push_back(r);
        });
    }
    void Play(uint8_t number, const Voice& v)
    {
        Out(VOICE_SELECT, number);
        Byte(0x00, 0x03);
        Word(0x01, v.frequency);
        Word(0x02, High(WAVE));
        Word(0x03, Low(WAVE));
        Word(0x04, High(v.end));
        Word(0x05, Low(v.end));
        Word(0x0A, High(WAVE));
        Word(0x0B, Low(WAVE));
        Word(0x09, v.volume);
        Byte(0x0C, v.pan);
        Byte(0x00, v.control);
    }
    Heard heard;
};

TEST(SynthOutput, AVoiceSoundsAtItsPitchLevelAndPan)
{
    struct Case {
        const char* what;
        Voice voice;
        double hz;
        double leftPeak, rightPeak;  // of 32,767 at full scale
    } const CASES[] = {
        {"full left", {0x08, A440, 0xF000, 0}, 440, 12288, 0},
        {"full right", {0x08, A440, 0xF000, 15}, 440, 0, 12288},
        {"12 dB down", {0x08, A440, 0xE000, 0}, 440, 6166, 0},
        {"an octave up", {0x08, 2 * A440, 0xF000, 0}, 880, 12288, 0},
        {"silent at volume 0", {0x08, A440, 0x0000, 0}, 0, 0, 0},
    };
    for (const Case& c : CASES) {
        SynthCard card("rev=ff");
        card.Play(13, c.voice);
        card.card.Elapse(100000);
        const Heard& h = card.heard;
        EXPECT_NEAR(h.Peak(h.left), c.leftPeak, c.leftPeak * 0.02 + 1) << c.what;
        EXPECT_NEAR(h.Peak(h.right), c.rightPeak, c.rightPeak * 0.02 + 1) << c.what;
        if (c.hz)
            EXPECT_NEAR(h.Pitch(c.leftPeak ? h.left : h.right), c.hz, 2) << c.what;
    }
}

TEST(SynthOutput, AVoiceLoopsUpToItsEndStopsThereWithoutALoopAndAStoppedOneHoldsItsSample)
{
    SynthCard half("rev=ff");
    half.Play(0, {0x08, A440, 0xF000, 0, WAVE + 32});  // the loop ends half way
    half.card.Elapse(100000);
    EXPECT_GT(half.heard.Peak(half.heard.left), 12000);
    for (int16_t v : half.heard.left)
        ASSERT_GE(v, 0) << "the period's lower half is past the loop's end";

    SynthCard once("rev=ff");
    once.Play(0, {0x20, A440, 0xF000, 0});  // no loop, its interrupt asked for
    once.card.Elapse(100000);
    EXPECT_EQ(once.card.VoiceRegister(0, 0x00) & 0x01, 0x01) << "stopped at its end";
    EXPECT_EQ(once.card.IrqStatus() & 0x20, 0x20) << "its wavetable interrupt";
    // Past the end it holds the end's sample: the first of the period, 0.
    EXPECT_EQ(once.heard.Peak(std::vector<int16_t>(once.heard.left.begin() + 200, once.heard.left.end())), 0);

    SynthCard held("rev=ff");
    held.Play(0, {0x08, A440, 0xF000, 0});
    held.card.Elapse(1000);
    held.Out(VOICE_SELECT, 0);
    held.Byte(0x00, 0x03);  // stopped, its volume left up
    held.heard.left.clear();
    held.card.Elapse(10000);
    int16_t first = held.heard.left.front();
    EXPECT_NE(first, 0) << "a stopped voice at a volume still sounds its sample";
    for (int16_t v : held.heard.left)
        EXPECT_EQ(v, first);
}

TEST(SynthOutput, TheBoardsMixerPathDecidesWhatReachesTheLineOutput)
{
    // Each row: a card, the writes that set its path, the gain expected on
    // each side.
    struct Write {
        uint16_t port;
        uint8_t value;
    };
    struct Case {
        const char* card;
        std::vector<Write> writes;
        double left, right;
    } const CASES[] = {
        {"rev=ff", {}, 1, 1},
        {"rev=ff", {{MIX_CONTROL, 0x02}}, 0, 0},  // the line output switched off
        // The CODEC's GF1 inputs at 0 dB (code 8) on both sides, then one
        // side changed: revision 9's CODEC drives the output alone.
        {"rev=09", {{MIX_CONTROL, 0x02}, {REVISION, 0x42}, {0x32C, 2}, {0x32D, 8}, {0x32C, 3}, {0x32D, 8}}, 1, 1},
        {"rev=09", {{REVISION, 0x42}, {0x32C, 2}, {0x32D, 0x88}, {0x32C, 3}, {0x32D, 8}}, 0, 1},    // left muted
        {"rev=0a", {{REVISION, 0x42}, {0x32C, 2}, {0x32D, 8}, {0x32C, 3}, {0x32D, 0x0C}}, 1, 0.5},  // right -6 dB
        {"rev=0a", {{REVISION, 0x42}}, 3.98, 3.98},  // the CODEC's power-up code 0: +12 dB
        {"rev=06", {}, 0, 0},                        // the attenuator's controls off at power-up
        {"rev=06",
         {{MIXER_PORT, 0x18},
          {REVISION, 1},
          {MIXER_PORT, 0x19},
          {REVISION, 2},
          {MIXER_PORT, 0x1A},
          {REVISION, 127},
          {MIXER_PORT, 0x1B},
          {REVISION, 115}},
         1,
         0.5},
        {"rev=60", {{REVISION, 0x26}, {MIXER_PORT, 0xE0}}, 1, 0},  // step 7 left, step 0 (off) right
    };
    for (const Case& c : CASES) {
        Card card(c.card);
        for (const Write& w : c.writes)
            card.Out(w.port, w.value);
        EXPECT_NEAR(card.card.SynthPathGain(false), c.left, 0.01) << c.card;
        EXPECT_NEAR(card.card.SynthPathGain(true), c.right, 0.01) << c.card;
    }
}

TEST(SynthOutput, HeldInResetOrWithItsDacOffTheSynthesizerIsSilent)
{
    for (uint8_t reset : {0x00, 0x01}) {
        SynthCard card("rev=ff", reset);
        card.Play(0, {0x08, A440, 0xF000, 0});
        card.card.Elapse(50000);
        EXPECT_EQ(card.heard.Peak(card.heard.left), 0) << int(reset);
    }
}

TEST(SynthOutput, TheTimerTicks182TimesASecondUnlessItsLineIsMasked)
{
    for (bool masked : {false, true}) {
        Card card("rev=ff");
        if (masked)
            card.Out(0x21, 0xB9);
        int ticks = 0;
        for (int ms = 0; ms < 1000; ms++) {
            card.card.Elapse(1000);
            if (card.card.Acknowledge() == 0x08) {
                ticks++;
                card.card.EndTimerInterrupt();
            }
        }
        EXPECT_EQ(ticks, masked ? 0 : 18);
    }
}

TEST(SynthOutput, ASessionWritesItsLineOutputAsAWavPastTheRunsEnd)
{
    std::string wav = TempPath("line-out.wav");
    CardEnvironment environment;
    environment.wavPath = wav;
    {
        CardSession session(environment);
        session.Card().Elapse(100000);
        session.Finish();
    }
    std::string bytes = ReadFile(wav);
    remove(wav.c_str());
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
    auto little = [&bytes](size_t at, int size) {
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; i--)
            value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
        return value;
    };
    EXPECT_EQ(little(22, 2), 2u);
    EXPECT_EQ(little(24, 4), 44100u);
    EXPECT_EQ(little(34, 2), 16u);
    // A tenth of a second of the run and a quarter past it, four bytes a frame.
    EXPECT_NEAR(little(40, 4) / 4.0, 0.35 * 44100, 2);
    EXPECT_EQ(little(40, 4) + 44, bytes.size());
}

}  // namespace
