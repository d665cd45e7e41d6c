// The init tool's GF1 layer against the virtual card: the presence test and
// sound-memory access, reset, open and close, the latches, the interrupt
// handlers as the card's own interrupts reach them, and the memory pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/port_bus.h"
#include "platform/platform.h"
#include "port_trace.h"
#include "hostmain/attach.h"
#include "sim/virtual_card.h"
#include "tools/init/gf1/gf1.h"

namespace {

using trace::AllDisabled;
using trace::Describe;
using trace::Written;

// The other card ports are offsets from this one, so LATCH is 0x22B, SELECT 0x323 and MEMORY
// 0x327. The emulation test spells out 0x228 to 0x22E as plain numbers, so a change of base must
// be made there too.
constexpr uint16_t BASE = 0x220;
constexpr uint16_t MIX = BASE;
constexpr uint16_t LATCH = BASE + 0x0B;
constexpr uint16_t REGISTER_CONTROL = BASE + 0x0F;
constexpr uint16_t MIDI_DATA = BASE + 0x101;
constexpr uint16_t VOICE_SELECT = BASE + 0x102;
constexpr uint16_t SELECT = BASE + 0x103;
constexpr uint16_t DATA_LOW = BASE + 0x104;
constexpr uint16_t DATA_HIGH = BASE + 0x105;
constexpr uint16_t MEMORY = BASE + 0x107;
constexpr uint16_t STATUS = BASE + 0x006;

// The hardware vectors: IRQ n at 8 + n, from 8 on at 0x68 + n.
uint8_t VectorOf(int irq) { return static_cast<uint8_t>(irq < 8 ? 8 + irq : 0x68 + irq); }

// The low word of the power-up value goes into the first member and the high word into the second,
// so the result compares directly with GetVector. IRQ 11 has vector 0x68 + 11 = 0x73, IRQ 5 has 8
// + 5 = 0x0D.
FarPointer BiosVector(int irq)
{
    uint32_t vector = VirtualCard::PowerUpVector(VectorOf(irq));
    return {static_cast<uint16_t>(vector), static_cast<uint16_t>(vector >> 16)};
}

// What the service routine handed to its hooks, in order.
std::vector<std::string> hookCalls;
// Sticky: one hook that runs with interrupts enabled sets it, and it stays set until the next Use.
// A test can therefore check it once after the whole service run.
bool hookSawInterruptsEnabled;
// It has to live outside the test because Serve takes a plain function pointer, and a lambda that
// captures the current case does not convert to one.
bool raiseWave;  // which cause AVoiceThatDoesNotLoop... raises

// Every recording hook goes through here, so each call is logged in order and has its interrupt
// state checked at the moment it runs, not afterwards.
void Note(const std::string& call)
{
    hookCalls.push_back(call);
    hookSawInterruptsEnabled = hookSawInterruptsEnabled || InterruptsEnabled();
}

// The entries are matched to the members of InterruptHooks by position. Several have the same
// signature, so two swapped lines would still compile and only show as wrong names in the log.
// Bytes are logged in decimal: a received 0x90 reads as 144.
const InterruptHooks RECORDING_HOOKS = {
    [](uint8_t status) { Note("midi transmit " + std::to_string(status)); },
    [](uint8_t status, uint8_t data) { Note("midi receive " + std::to_string(status) + " " + std::to_string(data)); },
    [] { Note("timer 1"); },
    [] { Note("timer 2"); },
    [](uint8_t voice) { Note("wave end " + std::to_string(voice)); },
    [](uint8_t voice) { Note("ramp end " + std::to_string(voice)); },
    [] { Note("playback done"); },
    [] { Note("record done"); },
    [] { Note("service done"); },
};

// The code under test reaches the card through the port functions, while the test looks at the
// card object directly. Port table, mix shadow and hook log are global, so a test, or each case of
// a table, starts with Use to keep earlier values out.
class Gf1Test : public testing::Test {
protected:
    void SetUp() override { Use("rev=0a"); }
    void TearDown() override
    {
        // The card is a member of the fixture and goes away with it, so it is detached first.
        // Enabling interrupts comes second because that is the moment a pending interrupt is
        // taken.
        AttachCard(nullptr);
        EnableInterrupts();
    }

    // A fresh card and a fresh GF1State, as at the start of a run.
    void Use(const std::string& description)
    {
        // Replaces the card of an earlier Use, which is destroyed here. References into its trace
        // end with it, and the new card has to be attached before the next port access.
        card.emplace(description);
        AttachCard(&*card);
        gf1State = GF1_STATE_START;
        // The shadow is a variable of its own beside gf1State, so resetting the state alone would
        // carry the last case's mix bits into this one.
        mixControlShadow = MIX_CONTROL_ALL_OFF;
        hookCalls.clear();
        hookSawInterruptsEnabled = false;
    }

    // The port table derived, the trace empty.
    void Present()
    {
        // Called for its side effect: it fills gf1State.ports, which the switches, latches and
        // reset take their port numbers from. Its own accesses are then dropped, so the trace
        // begins with those of the call being tested.
        GF1Present(BASE);
        card->ClearTrace();
    }

    // This is a reference and not a copy. A test that keeps it must not call Use or SetUp while it
    // still reads from it.
    const std::vector<PortAccess>& Trace() { return card->Trace(); }

    // A voice register as the card holds it.
    void SetVoiceRegister(uint8_t voice, uint8_t reg, uint8_t value)
    {
        // The voice is chosen before the register, since the register number alone does not say
        // whose copy is meant. Only the high data port is written, so for a 16-bit register this
        // sets the upper byte. The last argument marks the access as made with interrupts enabled.
        card->Out(VOICE_SELECT, voice, true);
        card->Out(SELECT, reg, true);
        card->Out(DATA_HIGH, value, true);
    }

    Gf1Result Open(int16_t dma1, int16_t dma2, int16_t irq1, int16_t irq2)
    {
        // Opens with 32 voices, which is why a later count of 14 can only come from the close.
        return GF1Open(UltrasndSettings{static_cast<int16_t>(BASE), dma1, dma2, irq1, irq2}, 32);
    }

    // Empty until SetUp calls Use. The optional lets one test build several cards in turn from
    // different descriptions.
    std::optional<VirtualCard> card;
};

// ================================================================ access and presence

TEST_F(Gf1Test, PresenceTestNeedsSoundMemoryThatKeepsBothTestBytes)
{
    struct Case {
        const char* card;
        Gf1Result result;
    } const CASES[] = {
        {"rev=0a", GF1_OK}, {"rev=ff,ram=256", GF1_OK}, {"none", GF1_NO_CARD}, {"rev=0a,ram=0", GF1_NO_CARD}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.card);
        Use(c.card);
        EXPECT_EQ(GF1Present(BASE), c.result);
        EXPECT_EQ(gf1State.ports[PORT_SOUND_MEMORY], MEMORY);
        // Four writes are the two test bytes at 0 and 1 and the two old bytes put back. They are
        // expected on an empty port as well, so the restore does not depend on the outcome.
        EXPECT_EQ(trace::Count(Trace(), PortAccess::OUT, MEMORY), 4u);  // the pokes happen either way
    }
}

TEST_F(Gf1Test, PresenceTestPulsesTheResetAndGivesBytesZeroAndOneBack)
{
    // Two different values, so that bytes given back in the wrong order would show as well as
    // bytes not given back.
    GF1Poke(BASE, 0, 0x12);
    GF1Poke(BASE, 1, 0x34);
    card->ClearTrace();
    ASSERT_EQ(GF1Present(BASE), GF1_OK);
    EXPECT_EQ(card->SoundMemory(0), 0x12);
    EXPECT_EQ(card->SoundMemory(1), 0x34);
    EXPECT_EQ(card->Gf1Register(Gf1Register::RESET), 1);  // out of reset

    // The reset pulse runs with interrupts as they are: enabled.
    std::vector<PortAccess> pulse(Trace().begin(), Trace().begin() + 44);
    // The first 44 accesses are 4 writes and 40 delay reads. Register 0x4C is written 0 and then
    // 1, each time with its own select, which puts the GF1 into reset and takes it out again.
    EXPECT_EQ(trace::At(pulse, {SELECT, DATA_HIGH}),
              (std::vector<PortAccess>{trace::Out(SELECT, 0x4C, true), trace::Out(DATA_HIGH, 0, true),
                                       trace::Out(SELECT, 0x4C, true), trace::Out(DATA_HIGH, 1, true)}));
    // The delay is made of reads of the voice select port, which change nothing. Reset waits ten
    // such reads between its paired writes; the pulse has forty in all.
    EXPECT_EQ(trace::Count(pulse, PortAccess::IN, VOICE_SELECT), 40u);
    // Every memory access runs with interrupts disabled.
    EXPECT_TRUE(AllDisabled(Trace(), 44)) << Describe(Trace());
}

TEST_F(Gf1Test, SoundMemoryAddressGoesToRegisters43And44WithInterruptsDisabled)
{
    struct Case {
        uint32_t address;
        uint16_t low;
        // The 20-bit address is split into a low word and the four bits above it: 0xC0020 gives
        // 0x0020 for register 0x43 and 0x0C for register 0x44. 0xFFFFF is the last byte of a
        // megabyte and fills both parts.
        uint8_t high;
    } const CASES[] = {{0x401, 0x0401, 0x00}, {0xC0020, 0x0020, 0x0C}, {0xFFFFF, 0xFFFF, 0x0F}};
    for (const Case& c : CASES) {
        card->ClearTrace();
        GF1Poke(BASE, c.address, 0x5A);
        uint8_t read = GF1Peek(BASE, c.address);
        // Built once and used twice, because the peek sends the full address again even though the
        // poke has just set the same one. Entries without a final true are accesses made with
        // interrupts disabled, which keeps a handler from moving the address halfway.
        const std::vector<PortAccess> address = {trace::Out(SELECT, 0x43), trace::OutWord(DATA_LOW, c.low),
                                                 trace::Out(SELECT, 0x44), trace::Out(DATA_HIGH, c.high)};
        std::vector<PortAccess> expected = address;
        expected.push_back(trace::Out(MEMORY, 0x5A));
        expected.insert(expected.end(), address.begin(), address.end());
        expected.push_back(trace::In(MEMORY, 0x5A));
        EXPECT_EQ(Trace(), expected) << Describe(Trace());
        EXPECT_EQ(read, 0x5A);
        EXPECT_EQ(card->SoundMemory(c.address), 0x5A);
    }
}

TEST_F(Gf1Test, SwitchesChangeOneBitAndWriteTheWholeShadow)
{
    Present();
    struct Step {
        void (*change)();
        uint8_t before;
        uint8_t written;
    } const STEPS[] = {
        {EnableOutput, 0x0B, 0x09}, {DisableOutput, 0x09, 0x0B}, {DisableLineIn, 0x0B, 0x0B},
        {DisableMicIn, 0x0F, 0x0B}, {DisableLineIn, 0x0A, 0x0B},
    };
    for (const Step& step : STEPS) {
        card->ClearTrace();
        mixControlShadow = step.before;
        step.change();
        EXPECT_EQ(Trace(), std::vector<PortAccess>{trace::Out(MIX, step.written, true)});
        EXPECT_EQ(mixControlShadow, step.written);
    }
}

// ================================================================ reset

TEST_F(Gf1Test, ResetRefusesVoiceCountsOutsideFourteenToThirtyTwo)
{
    Present();
    // 13 and 33 are the first values outside each end, and -14 catches a check that loses the
    // sign. The count is refused before the first port access, so the card keeps running as it
    // was.
    for (int16_t voices : {13, 33, 0, -14}) {
        EXPECT_EQ(GF1Reset(voices), GF1_BAD_VOICE_COUNT) << voices;
        EXPECT_TRUE(Trace().empty()) << voices;
    }
    // Still the start value: a refused count must not be stored, since later code would take it
    // for the number of voices.
    EXPECT_EQ(gf1State.voiceCount, 32);
}

TEST_F(Gf1Test, ResetSetsTheVoiceCountAndRestsEveryActiveVoice)
{
    struct Case {
        int16_t voices;
        uint8_t activeVoicesRegister;
    } const CASES[] = {{14, 0xCD}, {20, 0xD3}, {32, 0xDF}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.voices);
        Use("rev=0a");
        Present();
        for (uint8_t voice = 0; voice < 32; voice++)
            SetVoiceRegister(voice, 0x0C, 0x0F);  // pan hard right: a voice left alone keeps it
        // Byte 1 and the timer shadow get values other than zero first, so the zeros checked below
        // can only come from the reset.
        GF1Poke(BASE, 1, 0x99);
        gf1State.timerControl = 0x0C;
        card->ClearTrace();

        ASSERT_EQ(GF1Reset(c.voices), GF1_OK);
        EXPECT_EQ(card->Gf1Register(Gf1Register::ACTIVE_VOICES), c.activeVoicesRegister);
        EXPECT_EQ(card->Gf1Register(Gf1Register::RESET), 0x07);
        EXPECT_EQ(gf1State.voiceCount, c.voices);
        EXPECT_EQ(gf1State.timerControl, 0);
        EXPECT_EQ(card->SoundMemory(0), 0);
        EXPECT_EQ(card->SoundMemory(1), 0);
        // Indexed by register number. Registers 0 and 0x0D hold 3, which is voice and ramp
        // stopped, and 0x0C holds 7, the middle of the pan range.
        const uint16_t REST[14] = {3, 0x0400, 0, 0, 0, 0, 1, 0x10, 0xE0, 0, 0, 0, 7, 3};
        for (uint8_t voice = 0; voice < 32; voice++)
            for (uint8_t reg = 0; reg < 14; reg++) {
                // With 14 voices, voice 13 must show the rest values, while voice 14 keeps the
                // 0x0F written to register 0x0C above and zero elsewhere. With 32 voices the
                // second half of the expression is not reached.
                uint16_t expected = voice < c.voices ? REST[reg] : reg == 0x0C ? 0x0F : 0;
                EXPECT_EQ(card->VoiceRegister(voice, reg), expected)
                    << "voice " << int(voice) << " register " << int(reg);
            }

        // The voices are selected in order, once each; after the two pokes
        // everything runs with interrupts disabled.
        std::vector<uint16_t> selected = Written(Trace(), VOICE_SELECT);
        // An assertion and not an expectation, because the loop below indexes the list up to the
        // voice count.
        ASSERT_EQ(selected.size(), static_cast<size_t>(c.voices));
        for (int voice = 0; voice < c.voices; voice++)
            EXPECT_EQ(selected[voice], voice);
        EXPECT_TRUE(AllDisabled(Trace())) << Describe(Trace());
        // The last write turns the GF1's output and interrupts on. It has to follow the voices,
        // which until then may still hold old settings.
        EXPECT_EQ(Trace().back(), trace::Out(DATA_HIGH, 0x07));
    }
}

TEST_F(Gf1Test, ResetStopsEachVoiceBeforeItsOtherRegistersAndDrainsWhatIsPending)
{
    Present();
    GF1Reset(14);
    const std::vector<PortAccess>& all = Trace();
    // The first voice: select, voice and volume control, one delay, then
    // registers 1 to 12 in order.
    size_t first = 0;
    // The delays read the same port that selects the voice, so the port alone is not enough; the
    // loop stops at the first write to it.
    while (!(all[first].port == VOICE_SELECT && all[first].kind == PortAccess::OUT))
        first++;
    // The slice is 39 accesses long: 1 voice select, 4 for the two controls, 10 delay reads, and a
    // select and a write for each of 12 registers.
    std::vector<PortAccess> voice(all.begin() + first, all.begin() + first + 1 + 4 + 10 + 12 * 2);
    std::vector<PortAccess> expected = {trace::Out(VOICE_SELECT, 0), trace::Out(SELECT, 0x00), trace::Out(DATA_HIGH, 3),
                                        trace::Out(SELECT, 0x0D), trace::Out(DATA_HIGH, 3)};
    for (int i = 0; i < 10; i++)
        expected.push_back(trace::In(VOICE_SELECT, 0));
    // Entry reg - 1 belongs to register reg. The 16-bit registers take one word at the low data
    // port, while 6, 7, 8 and 12 take one byte at the high data port, so the port is part of what
    // is checked.
    const PortAccess REST[] = {
        trace::OutWord(DATA_LOW, 0x400), trace::OutWord(DATA_LOW, 0), trace::OutWord(DATA_LOW, 0),
        trace::OutWord(DATA_LOW, 0),     trace::OutWord(DATA_LOW, 0), trace::Out(DATA_HIGH, 1),
        trace::Out(DATA_HIGH, 0x10),     trace::Out(DATA_HIGH, 0xE0), trace::OutWord(DATA_LOW, 0),
        trace::OutWord(DATA_LOW, 0),     trace::OutWord(DATA_LOW, 0), trace::Out(DATA_HIGH, 7),
    };
    for (uint8_t reg = 1; reg <= 12; reg++) {
        expected.push_back(trace::Out(SELECT, reg));
        expected.push_back(REST[reg - 1]);
    }
    EXPECT_EQ(voice, expected) << Describe(voice);
    // Twice, before and after the voices: the status, both DMA controls and
    // the voice interrupt source are read away.
    std::vector<uint16_t> reads;
    // A register read shows as a write to the select port followed directly by a read of the high
    // data port. The bound is i + 1 because each step looks one entry ahead, and it also holds for
    // an empty trace.
    for (size_t i = 0; i + 1 < all.size(); i++)
        if (all[i].port == SELECT && all[i + 1].kind == PortAccess::IN && all[i + 1].port == DATA_HIGH)
            reads.push_back(all[i].value);
    EXPECT_EQ(reads, (std::vector<uint16_t>{0x41, 0x49, 0x8F, 0x41, 0x49, 0x8F}));
    EXPECT_EQ(trace::Count(all, PortAccess::IN, STATUS), 2u);
}

// ================================================================ open and close

TEST_F(Gf1Test, OpenOnAnEmptyPortTouchesNothing)
{
    Use("none");
    // The presence test still probes the port. What must not follow it are mix control writes,
    // accesses to the interrupt controllers, or a hooked vector.
    EXPECT_EQ(Open(1, 1, 11, 5), GF1_NO_CARD);
    EXPECT_TRUE(Written(Trace(), MIX).empty());
    EXPECT_TRUE(trace::At(Trace(), {0x20, 0x21, 0xA0, 0xA1}).empty());
    EXPECT_EQ(GetVector(0x73), BiosVector(11));
    EXPECT_EQ(gf1State.revision, 0xFF);
}

TEST_F(Gf1Test, OpenAndCloseWriteTheMixControlInTheirOrder)
{
    ASSERT_EQ(Open(1, 1, 11, 5), GF1_OK);
    ASSERT_EQ(GF1Close(), GF1_OK);
    // Output goes on (0x09) only after the latches are written, and the close turns it off again
    // first. The 0x4B values are the latch writes that have bit 6 set.
    EXPECT_EQ(Written(Trace(), MIX), (std::vector<uint16_t>{0x0B, 0x0B, 0x0B,                    // the three switches
                                                            0x0B, 0x0B, 0x4B, 0x0B, 0x4B, 0x0B,  // the latches
                                                            0x09,                                // output on
                                                            0x0B, 0x0B, 0x0B}));                 // closed
}

TEST_F(Gf1Test, OpenAndCloseLeaveTheGf1RunningWithFourteenVoices)
{
    Use("rev=0a");
    // Written before the open so that the memory sizing runs over it. The address is not on a
    // kilobyte boundary, and the check at the end shows it was left alone.
    GF1Poke(BASE, 0x1234, 0x77);
    ASSERT_EQ(Open(1, 7, 11, 5), GF1_OK);
    EXPECT_EQ(gf1State.revision, 0x0A);
    EXPECT_EQ(card->ActiveVoices(), 32);
    ASSERT_EQ(GF1Close(), GF1_OK);
    EXPECT_EQ(card->Gf1Register(Gf1Register::RESET), 0x07);
    EXPECT_EQ(card->Gf1Register(Gf1Register::ACTIVE_VOICES), 0xCD);
    EXPECT_EQ(card->MixControl(), 0x0B);
    // The latches keep the values of the open after the close: 0x15 is code 5 for IRQ 11 with code
    // 2 for IRQ 5 shifted up three bits, 0x29 is code 1 for DMA 1 with code 5 for DMA 7 shifted
    // the same way.
    EXPECT_EQ(card->IrqLatch(), 0x15);
    EXPECT_EQ(card->DmaLatch(), 0x29);
    EXPECT_EQ(card->RegisterControl(), 0);
    EXPECT_EQ(card->Controllers().Chip(0).mask, vcard::PIC_MASTER_POWER_UP_MASK);
    EXPECT_EQ(card->Controllers().Chip(1).mask, vcard::PIC_SLAVE_POWER_UP_MASK);
    EXPECT_EQ(GetVector(0x73), BiosVector(11));
    EXPECT_EQ(GetVector(0x0D), BiosVector(5));
    EXPECT_EQ(card->SoundMemory(0x1234), 0x77);  // sizing touches one byte a KB, and puts it back
    // The pool stays in sound memory after the close as well: its head is at 0x20, and the long
    // stored there links to the next bank's block at 0x40020.
    EXPECT_EQ(gf1State.poolHead, 0x20u);
    EXPECT_EQ(card->SoundMemoryLong(0x20), 0x40020u);
}

// ================================================================ latches

TEST_F(Gf1Test, LatchValuesAndTheirFifteenWrites)
{
    struct Case {
        int16_t dma1, dma2, irq1, irq2;
        uint8_t dma, irq;
    } const CASES[] = {
        {1, 1, 11, 5, 0x41, 0x15},   // one DMA channel for both; two lines
        {1, 7, 11, 11, 0x29, 0x45},  // two channels; one line for both
        {0, 0, 0, 0, 0x00, 0x00},    // nothing given
        {3, 5, 7, 12, 0x1A, 0x34},  {6, 6, 15, 15, 0x44, 0x47},
        {0, 3, 2, 0, 0x10, 0x01},   {2, 4, 4, 9, 0x00, 0x00},  // numbers without a setting of their own
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.dma1) + "," + std::to_string(c.dma2) + "," + std::to_string(c.irq1) + "," +
                     std::to_string(c.irq2));
        Use("rev=0a");
        Present();
        SetInterfaceLatches(c.dma1, c.dma2, c.irq1, c.irq2);
        // Bit 6 of the mix control picks which latch the next write to LATCH reaches: clear for
        // DMA, set for IRQ. Each latch write therefore needs its mix write before it. The DMA
        // value goes out first with bit 7 set and then without: for 1,1,11,5 the latch port gets
        // 0, 0xC1, 0x15, 0x41, 0x15.
        const std::vector<PortAccess> EXPECTED = {
            trace::Out(REGISTER_CONTROL, 5), trace::Out(MIX, 0x0B),    trace::Out(LATCH, 0),
            trace::Out(REGISTER_CONTROL, 0), trace::Out(MIX, 0x0B),    trace::Out(LATCH, c.dma | 0x80u),
            trace::Out(MIX, 0x4B),           trace::Out(LATCH, c.irq), trace::Out(MIX, 0x0B),
            trace::Out(LATCH, c.dma),        trace::Out(MIX, 0x4B),    trace::Out(LATCH, c.irq),
            trace::Out(VOICE_SELECT, 0),     trace::Out(MIX, 0x0B),    trace::Out(VOICE_SELECT, 0),
        };
        EXPECT_EQ(Trace(), EXPECTED) << Describe(Trace());
        EXPECT_EQ(card->DmaLatch(), c.dma);
        EXPECT_EQ(card->IrqLatch(), c.irq);
        EXPECT_EQ(mixControlShadow, 0x0B);
    }
}

TEST_F(Gf1Test, LatchesKeepTheShadowsOtherBits)
{
    Present();
    // Unlike the usual 0x0B, this value has bit 4 set and bit 0 clear. Bit 4 must survive every
    // write, and bit 0 is set by the last one, which ends at 0x1B. Bit 6 goes to the card only and
    // does not stay in the shadow.
    mixControlShadow = 0x1A;
    SetInterfaceLatches(1, 1, 11, 5);
    EXPECT_EQ(Written(Trace(), MIX), (std::vector<uint16_t>{0x1A, 0x1A, 0x5A, 0x1A, 0x5A, 0x1B}));
    EXPECT_EQ(mixControlShadow, 0x1B);
}

// ================================================================ hooking and masking

TEST_F(Gf1Test, VectorsHookedAndGivenBackAndLinesUnmaskedAndMasked)
{
    struct Case {
        int16_t irq1, irq2;
        std::vector<int> hooked;  // IRQs whose vector holds a handler while open
        uint8_t masterOpen, slaveOpen, masterClosed, slaveClosed;
    };
    // A set mask bit is a closed line. From the power-up masks 0xB8 and 0x9C, IRQ 5 clears bit 5
    // of the master (0x98), and IRQ 11 clears bit 3 of the slave (0x94). IRQ 2 changes nothing, as
    // its bit is already clear in 0xB8.
    const Case CASES[] = {
        {11, 5, {11, 5}, 0x98, 0x94, 0xB8, 0x9C},
        {11, 11, {11}, 0xB8, 0x94, 0xB8, 0x9C},  // one line for both: one handler
        {5, 7, {5, 7}, 0x18, 0x9C, 0xB8, 0x9C},
        {2, 5, {2, 5}, 0x98, 0x9C, 0xB8, 0x9C},  // line 2 is opened and stays open
        {5, 0, {5}, 0x98, 0x9C, 0xB8, 0x9C},
        {0, 12, {12}, 0xB8, 0x8C, 0xB8, 0x9C},
        {3, 15, {3, 15}, 0xB0, 0x1C, 0xB8, 0x9C},
        {0, 0, {}, 0xB8, 0x9C, 0xB8, 0x9C},
        {16, -1, {}, 0xB8, 0x9C, 0xB8, 0x9C},  // beyond the table: no line at all
        {1, 5, {5}, 0x98, 0x9C, 0xB8, 0x9C},   // no latch code: no line either
        {9, 14, {}, 0xB8, 0x9C, 0xB8, 0x9C},
        {99, 7, {7}, 0x38, 0x9C, 0xB8, 0x9C},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.irq1) + "," + std::to_string(c.irq2));
        Use("rev=0a");
        ASSERT_EQ(Open(1, 1, c.irq1, c.irq2), GF1_OK);
        // All sixteen vectors are compared, not only the two asked for, so a handler put into the
        // wrong vector is caught too.
        for (int irq = 0; irq < 16; irq++) {
            bool hooked = std::find(c.hooked.begin(), c.hooked.end(), irq) != c.hooked.end();
            EXPECT_EQ(GetVector(VectorOf(irq)) != BiosVector(irq), hooked) << "IRQ " << irq;
        }
        EXPECT_EQ(card->Controllers().Chip(0).mask, c.masterOpen);
        EXPECT_EQ(card->Controllers().Chip(1).mask, c.slaveOpen);
        ASSERT_EQ(GF1Close(), GF1_OK);
        for (int irq = 0; irq < 16; irq++)
            EXPECT_EQ(GetVector(VectorOf(irq)), BiosVector(irq)) << "IRQ " << irq;
        EXPECT_EQ(card->Controllers().Chip(0).mask, c.masterClosed);
        EXPECT_EQ(card->Controllers().Chip(1).mask, c.slaveClosed);
        // With no usable line the controllers are not even read, on the open or on the close.
        if (c.hooked.empty()) {
            EXPECT_TRUE(trace::At(Trace(), {0x20, 0x21, 0xA0, 0xA1}).empty()) << Describe(Trace());
        }
    }
}

TEST_F(Gf1Test, CloseGivesEachLineTheMaskBitItHadBeforeTheOpen)
{
    struct Case {
        int16_t irq1, irq2;
        uint8_t master, slave;  // before the open, and again after the close
    } const CASES[] = {
        {11, 5, 0x98, 0x94},   // both open before: another driver's
        {5, 7, 0x98, 0x9C},    // one open, one masked
        {11, 11, 0xB8, 0x94},  // one line for both, masked twice
        {3, 15, 0x00, 0x00},  {2, 12, 0xB8, 0xEF}, {7, 0, 0x7F, 0xFF},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.irq1) + "," + std::to_string(c.irq2));
        Use("rev=0a");
        card->Out(0x21, c.master, true);
        card->Out(0xA1, c.slave, true);
        ASSERT_EQ(Open(1, 1, c.irq1, c.irq2), GF1_OK);
        GF1Close();
        EXPECT_EQ(card->Controllers().Chip(0).mask, c.master);
        EXPECT_EQ(card->Controllers().Chip(1).mask, c.slave);
    }
}

TEST_F(Gf1Test, UnmaskingEndsWhatIsPendingAndOpensTheCascadeForTheSecondController)
{
    Present();
    UnmaskInterrupts(11, 5);
    EXPECT_EQ(trace::At(Trace(), {0x20, 0x21, 0xA0, 0xA1}),
              (std::vector<PortAccess>{
                  trace::In(0xA1, 0x9C, true), trace::Out(0xA1, 0x94, true), trace::Out(0xA0, 0x63, true),
                  trace::In(0x21, 0xB8, true), trace::Out(0x21, 0x98, true), trace::Out(0x20, 0x65, true),
                  trace::In(0x21, 0x98, true), trace::Out(0x21, 0x98, true), trace::Out(0x20, 0x62, true)}));
}

TEST_F(Gf1Test, AnIrqAboveSevenOpensTheCascadeLineWhicheverNumberItIs)
{
    struct Case {
        int16_t irq1, irq2;
        bool cascadeOpened;
    } const CASES[] = {{11, 5, true}, {5, 11, true}, {12, 12, true}, {5, 7, false}, {0, 0, false}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::to_string(c.irq1) + "," + std::to_string(c.irq2));
        Use("rev=0a");
        // The power-up mask 0xB8 already has the cascade open, which would hide whether the open
        // does it. 0xBC is the same mask with bit 2 set.
        card->Out(0x21, 0xBC, true);  // line 2 masked
        ASSERT_EQ(Open(1, 1, c.irq1, c.irq2), GF1_OK);
        EXPECT_EQ((card->Controllers().Chip(0).mask & 0x04) == 0, c.cascadeOpened);
        GF1Close();
        EXPECT_EQ((card->Controllers().Chip(0).mask & 0x04) == 0, c.cascadeOpened);  // and left open
    }
}

TEST_F(Gf1Test, MaskingTakesBothNumbersEvenWhenTheyAreOneLineButNeverLineTwo)
{
    Present();
    MaskInterrupts(11, 11);
    // 0x9C already has bit 3 set, so both writes repeat the value that was read. The mask is
    // written once for each number given, without comparing the two.
    EXPECT_EQ(Written(Trace(), 0xA1), (std::vector<uint16_t>{0x9C, 0x9C}));
    card->ClearTrace();
    MaskInterrupts(2, 0);
    EXPECT_TRUE(Trace().empty());
}

// ================================================================ the handlers

// The card open on IRQs 11 (GF1) and 5 (MIDI), recording hooks in place.
class ServiceTest : public Gf1Test {
protected:
    // Tests also call this between cases to get a fresh card. The trace is cleared last, after the
    // open, so its first entry is the first access the handler makes.
    void SetUp() override
    {
        Use("rev=0a");
        ASSERT_EQ(Open(1, 1, 11, 5), GF1_OK);
        gf1State.hooks = RECORDING_HOOKS;
        card->ClearTrace();
        hookCalls.clear();
    }

    // Raises, then lets the processor take what the controllers present.
    std::vector<std::string> Serve(void (*raise)(VirtualCard&))
    {
        // Raising only makes the request pending at the controllers; the handler runs inside
        // EnableInterrupts. When that returns the service is over, and the log is handed back as a
        // copy.
        raise(*card);
        EnableInterrupts();
        return hookCalls;
    }

    // The service routine reads the status once a round, so this is the number of rounds it took.
    size_t StatusReads() { return trace::Count(Trace(), PortAccess::IN, STATUS); }
};

TEST_F(ServiceTest, EachSourceReachesItsHookAndIsCleared)
{
    struct Case {
        const char* what;
        void (*raise)(VirtualCard&);
        std::vector<std::string> calls;
    };
    // The order within a case is part of the check: DMA first, then the timers, then the voices,
    // with the wave cause before the ramp cause. The closing hook comes once, after all sources
    // and not after each. 0xEC is timer bits 0x04 and 0x08 plus 0xE0 for the two voice causes and
    // DMA.
    const Case CASES[] = {
        {"playback DMA", [](VirtualCard& c) { c.RaiseDmaDone(false); }, {"playback done", "service done"}},
        {"record DMA", [](VirtualCard& c) { c.RaiseDmaDone(true); }, {"record done", "service done"}},
        {"both DMA",
         [](VirtualCard& c) { c.RaiseDmaDone(false), c.RaiseDmaDone(true); },
         {"playback done", "record done", "service done"}},
        {"MIDI receive", [](VirtualCard& c) { c.ReceiveMidi(0x90); }, {"midi receive 2 144", "service done"}},
        {"timer 1", [](VirtualCard& c) { c.RaiseInterrupts(0x04); }, {"timer 1", "service done"}},
        {"timer 2", [](VirtualCard& c) { c.RaiseInterrupts(0x08); }, {"timer 2", "service done"}},
        {"wavetable", [](VirtualCard& c) { c.RaiseVoiceInterrupt(3, true, false); }, {"wave end 3", "service done"}},
        {"volume ramp", [](VirtualCard& c) { c.RaiseVoiceInterrupt(4, false, true); }, {"ramp end 4", "service done"}},
        {"both causes",
         [](VirtualCard& c) { c.RaiseVoiceInterrupt(9, true, true); },
         {"wave end 9", "ramp end 9", "service done"}},
        {"two voices",
         [](VirtualCard& c) { c.RaiseVoiceInterrupt(2, true, false), c.RaiseVoiceInterrupt(31, false, true); },
         {"wave end 2", "ramp end 31", "service done"}},
        {"everything the GF1 line carries",
         [](VirtualCard& c) { c.RaiseInterrupts(0xEC); },
         {"playback done", "timer 1", "timer 2", "wave end 0", "ramp end 0", "service done"}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        SetUp();
        EXPECT_EQ(Serve(c.raise), c.calls);
        EXPECT_EQ(card->IrqStatus(), 0);
        EXPECT_FALSE(hookSawInterruptsEnabled);
        EXPECT_TRUE(InterruptsEnabled());
        // Both in-service registers must be empty. A bit left set would make that controller hold
        // back the same line and those of lower priority from then on.
        EXPECT_EQ(card->Controllers().Chip(0).inService | card->Controllers().Chip(1).inService, 0);
    }
}

TEST_F(ServiceTest, TheHandlerEndsTheInterruptBeforeItServicesTheCard)
{
    Serve([](VirtualCard& c) { c.RaiseInterrupts(0x04); });
    const std::vector<PortAccess>& all = Trace();
    ASSERT_GE(all.size(), 3u);
    // The slave's line, then the cascade at the master, then the status.
    EXPECT_EQ(all[0], trace::Out(0xA0, 0x63));
    // The slave was told its line by number (0x63), while the master gets the plain 0x20, which
    // ends the highest interrupt in service there, here the cascade.
    EXPECT_EQ(all[1], trace::Out(0x20, 0x20));
    EXPECT_EQ(all[2], trace::In(STATUS, 0x04));
    EXPECT_TRUE(AllDisabled(all)) << Describe(all);
}

TEST_F(ServiceTest, MidiGoesToTheSecondHandlerOnItsOwnLine)
{
    Serve([](VirtualCard& c) { c.ReceiveMidi(0x3C); });
    // Only one controller is involved below IRQ 8, so the first access already ends the interrupt
    // by number, 0x60 + 5.
    EXPECT_EQ(Trace()[0], trace::Out(0x20, 0x65));  // IRQ 5: the master only
    EXPECT_EQ(trace::Count(Trace(), PortAccess::IN, MIDI_DATA), 1u);
}

TEST_F(ServiceTest, TimerInterruptEndsByItsEnableBitWrittenClearThenSetAgain)
{
    // Only the shadow is set and not the card's register, so the values written below must come
    // from the shadow. Timer 2 owns bit 3: 0x0C goes out as 0x04 and then as 0x0C again, and timer
    // 1's bit 2 stays set throughout.
    gf1State.timerControl = 0x0C;
    Serve([](VirtualCard& c) { c.RaiseInterrupts(0x08); });
    std::vector<PortAccess> writes = trace::At(Trace(), {SELECT, DATA_HIGH});
    ASSERT_GE(writes.size(), 4u);
    std::vector<PortAccess> timer(writes.begin(), writes.begin() + 4);
    EXPECT_EQ(timer, (std::vector<PortAccess>{trace::Out(SELECT, 0x45), trace::Out(DATA_HIGH, 0x04),
                                              trace::Out(SELECT, 0x45), trace::Out(DATA_HIGH, 0x0C)}))
        << Describe(Trace());
}

// A running voice plays on the card: with its end this far off (the end
// address's high byte, address F8000), it does not reach it and stop by
// itself while a test runs.
constexpr uint8_t FAR_END = 0x1F;

TEST_F(ServiceTest, AVoiceThatDoesNotLoopIsStoppedOneThatLoopsRunsOn)
{
    struct Case {
        uint8_t voiceControl, volumeControl;
        bool wave;
        uint8_t voiceControlAfter, volumeControlAfter;
    } const CASES[] = {
        {0x20, 0x04, true, 0x20, 0x04},   // rollover set: the voice goes on
        {0x28, 0x00, true, 0x28, 0x00},   // looping: it goes on
        {0x24, 0x20, true, 0x07, 0x20},   // stopped, its interrupt off
        {0x00, 0x24, false, 0x00, 0x27},  // a ramp that does not loop is stopped
        {0x00, 0x2C, false, 0x00, 0x2C},  // a looping ramp goes on
    };
    for (const Case& c : CASES) {
        SetUp();
        // The end address is set before the voice control, because writing that control without
        // its stop bits starts the voice.
        SetVoiceRegister(6, 0x04, FAR_END);
        SetVoiceRegister(6, 0x00, c.voiceControl);
        SetVoiceRegister(6, 0x0D, c.volumeControl);
        card->ClearTrace();
        raiseWave = c.wave;
        Serve([](VirtualCard& card) { card.RaiseVoiceInterrupt(6, raiseWave, !raiseWave); });
        EXPECT_EQ(card->VoiceRegister(6, 0x00), c.voiceControlAfter);
        EXPECT_EQ(card->VoiceRegister(6, 0x0D), c.volumeControlAfter);
        EXPECT_TRUE(AllDisabled(Trace()));
    }
}

TEST_F(ServiceTest, StoppingWritesEachControlTwiceAroundADelay)
{
    SetVoiceRegister(6, 0x04, FAR_END);
    SetVoiceRegister(6, 0x00, 0x20);
    SetVoiceRegister(6, 0x0D, 0x20);
    card->ClearTrace();
    Serve([](VirtualCard& c) { c.RaiseVoiceInterrupt(6, true, false); });
    const std::vector<PortAccess>& all = Trace();
    // Finds the write half of the volume control step. Registers are read back under their number
    // plus 0x80, so the read of this one does not match 0x0D.
    auto first = std::find(all.begin(), all.end(), trace::Out(SELECT, 0x0D));
    ASSERT_NE(first, all.end()) << Describe(all);
    // The register is selected once for both writes, since the ten reads between them are of
    // another port and leave the selection alone. They return 6, the voice selected at the time.
    auto twice = [](std::vector<PortAccess>& into, uint8_t reg, uint8_t value) {
        into.push_back(trace::Out(SELECT, reg));
        into.push_back(trace::Out(DATA_HIGH, value));
        for (int i = 0; i < 10; i++)
            into.push_back(trace::In(VOICE_SELECT, 6));
        into.push_back(trace::Out(DATA_HIGH, value));
    };
    // Volume control without its rollover bit, then voice control stopped
    // with its interrupt off, each read back first.
    std::vector<PortAccess> expected;
    twice(expected, 0x0D, 0x20);
    expected.push_back(trace::Out(SELECT, 0x80));
    expected.push_back(trace::In(DATA_HIGH, 0x20));
    // 0x20 was read back: bit 5, the interrupt enable, is dropped and the two stop bits are set,
    // which leaves 0x03.
    twice(expected, 0x00, 0x03);
    ASSERT_GE(static_cast<size_t>(all.end() - first), expected.size());
    EXPECT_EQ(std::vector<PortAccess>(first, first + expected.size()), expected) << Describe(all);
}

TEST_F(ServiceTest, ASourceNothingClearsCostsABoundedNumberOfRounds)
{
    // The empty list shows that the service done hook is not called when the routine gives up. It
    // belongs to a status that has come down to zero.
    EXPECT_EQ(Serve([](VirtualCard& c) { c.RaiseInterrupts(0x10); }), std::vector<std::string>{});
    EXPECT_EQ(StatusReads(), GF1_SERVICE_ROUNDS);
    EXPECT_TRUE(InterruptsEnabled());

    // A transmitter nobody feeds holds its interrupt too; one that the hook
    // feeds is served once.
    SetUp();
    // One transmit call a round and no service done, so the list is exactly as long as the round
    // limit.
    EXPECT_EQ(Serve([](VirtualCard& c) { c.RaiseInterrupts(0x01); }).size(), GF1_SERVICE_ROUNDS);
    SetUp();
    // Writing the data port is what takes the transmit request away. The next round then reads a
    // status of zero, and the closing hook follows.
    gf1State.hooks.midiTransmit = [](uint8_t status) {
        Note("midi transmit " + std::to_string(status));
        PortOut(MIDI_DATA, 0xF8);
    };
    EXPECT_EQ(Serve([](VirtualCard& c) { c.RaiseInterrupts(0x01); }),
              (std::vector<std::string>{"midi transmit 1", "service done"}));
}

TEST_F(ServiceTest, AStatusOfZeroCallsOnlyTheServiceDoneHook)
{
    // Called directly and not from an interrupt, so the status read is recorded with interrupts
    // enabled. One read of zero is enough to end the loop.
    ServiceCardInterrupts();
    EXPECT_EQ(hookCalls, std::vector<std::string>{"service done"});
    EXPECT_EQ(Trace(), std::vector<PortAccess>{trace::In(STATUS, 0, true)});
}

TEST_F(Gf1Test, IrqTwoArrivesThroughTheBiosRedirectionOfIrqNine)
{
    ASSERT_EQ(Open(1, 1, 2, 5), GF1_OK);
    gf1State.hooks = RECORDING_HOOKS;
    card->ClearTrace();
    hookCalls.clear();
    // The request comes in at the second controller as IRQ 9, whose BIOS handler passes it on to
    // the vector of IRQ 2. That vector, 8 + 2 = 0x0A, is the one the open hooked.
    card->RaiseInterrupts(0x04);
    EnableInterrupts();
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"timer 1", "service done"}));
    // The BIOS ends IRQ 9 at the slave; the handler ends IRQ 2 at the master.
    EXPECT_EQ(Trace()[0], trace::Out(0xA0, 0x20));
    EXPECT_EQ(Trace()[1], trace::Out(0x20, 0x62));
    EXPECT_EQ(card->Controllers().Chip(0).inService | card->Controllers().Chip(1).inService, 0);
}

TEST_F(Gf1Test, NoHandlerRunsOnceTheCardIsClosed)
{
    ASSERT_EQ(Open(1, 1, 11, 5), GF1_OK);
    gf1State.hooks = RECORDING_HOOKS;
    GF1Close();
    // Cleared after the close, so that only calls made from here on count against it.
    hookCalls.clear();
    card->RaiseInterrupts(0x0C);
    EnableInterrupts();
    EXPECT_TRUE(hookCalls.empty());
}

// ================================================================ sound memory

struct Block {
    // The address is where the block lies and is not stored. The other three are longs in sound
    // memory at offsets 0, 4 and 8 from it, with 0 standing for no neighbour.
    uint32_t address, next, previous, size;
    bool operator==(const Block& o) const
    {
        return address == o.address && next == o.next && previous == o.previous && size == o.size;
    }
};

// GoogleTest finds this by its name and argument type and uses it in failure messages. Without it
// a wrong block would be shown as raw bytes.
void PrintTo(const Block& b, std::ostream* out)
{
    *out << std::hex << "(" << b.address << ": next " << b.next << ", previous " << b.previous << ", size " << b.size
         << ")";
}

// Most tests here build their pool with PoolFree alone, starting from the empty list of a fresh
// state, so the block sizes can be small and easy to follow.
class PoolTest : public Gf1Test {
protected:
    // The list as it stands in sound memory, from the pool head.
    std::vector<Block> Blocks()
    {
        std::vector<Block> blocks;
        // Address 0 ends the walk, which works because no block starts there. The limit of 16
        // keeps a list whose links run in a circle from hanging the test; the expected lists have
        // at most four blocks.
        for (uint32_t at = gf1State.poolHead; at && blocks.size() < 16; at = card->SoundMemoryLong(at))
            blocks.push_back(
                {at, card->SoundMemoryLong(at), card->SoundMemoryLong(at + 4), card->SoundMemoryLong(at + 8)});
        return blocks;
    }
};

TEST_F(PoolTest, SizingAndTheLayoutForEachMemorySize)
{
    struct Case {
        const char* card;
        uint16_t kb;
        std::vector<Block> blocks;
    };
    // Each 256 KB bank gets a block of its own that starts 0x20 into the bank. The first of
    // several ends at 0x20 + 0x3FFE0 = 0x40000 and the next starts at 0x40020, so they do not
    // touch and cannot merge. A single bank also stays 0x20 short of its end: 0x40000 - 0x40 =
    // 0x3FFC0.
    const Case CASES[] = {
        {"rev=0a,ram=0", 0, {}},  // keeps nothing: no pool at all
        {"rev=0a,ram=1", 1, {{0x20, 0, 0, 0x3C0}}},
        {"rev=0a,ram=256", 256, {{0x20, 0, 0, 0x3FFC0}}},
        {"rev=0a,ram=300", 300, {{0x20, 0x40020, 0, 0x3FFE0}, {0x40020, 0, 0x20, 0x3FFE0}}},
        {"rev=0a,ram=512", 512, {{0x20, 0x40020, 0, 0x3FFE0}, {0x40020, 0, 0x20, 0x3FFE0}}},
        {"rev=0a,ram=768",
         768,
         {{0x20, 0x40020, 0, 0x3FFE0}, {0x40020, 0x80020, 0x20, 0x3FFE0}, {0x80020, 0, 0x40020, 0x3FFE0}}},
        {"rev=0a,ram=1024",
         1024,
         {{0x20, 0x40020, 0, 0x3FFE0},
          {0x40020, 0x80020, 0x20, 0x3FFE0},
          {0x80020, 0xC0020, 0x40020, 0x3FFE0},
          {0xC0020, 0, 0x80020, 0x3FFE0}}},
    };
    // Memory that reads ff above its size, and memory that repeats there as
    // on real cards (768 KB: the fourth bank of three reads ff).
    for (const Case& c : CASES)
        for (const char* above : {",ramabove=ff", ",ramabove=repeat"}) {
            std::string description = c.card + std::string(above);
            SCOPED_TRACE(description);
            Use(description);
            Present();
            GF1Poke(BASE, 0, 0x42);
            GF1Poke(BASE, 0x800, 0x42);
            EXPECT_EQ(InitMemoryPool(), c.kb);
            EXPECT_EQ(Blocks(), c.blocks);
            // 0x800 is the first byte of the third kilobyte, so smaller memories do not have it.
            if (c.kb > 2) {
                EXPECT_EQ(card->SoundMemory(0), 0x42);  // the probed bytes get their own back
                EXPECT_EQ(card->SoundMemory(0x800), 0x42);
            }
        }
}

TEST_F(PoolTest, SizingStopsAtTheFirstKilobyteThatDoesNotKeepItsProbe)
{
    // Sizes beside the bank borders, to show that the count is by kilobyte. Where memory repeats,
    // a probe above the size can land on a byte that does exist, so reading the probe back at its
    // own address does not prove that the memory is there.
    for (uint16_t kb : {1, 2, 255, 1000, 1023})
        for (const char* above : {",ramabove=ff", ",ramabove=repeat"}) {
            Use("rev=0a,ram=" + std::to_string(kb) + above);
            Present();
            EXPECT_EQ(SizeSoundMemory(), kb) << above;
        }
}

TEST_F(PoolTest, AllocationTakesTheTopOfTheFirstBlockThatFits)
{
    struct Case {
        uint32_t size;
        Gf1Result result;
        uint32_t address;
        std::vector<Block> after;
    };
    // Sizes go up to the next multiple of 32: 100 becomes 0x80, and the block from 0x20 to 0x1020
    // gives 0x1020 - 0x80 = 0xFA0. Taking the top leaves the block's header where it is, with only
    // its size to change. 0x1001 rounds to 0x1020 and no longer fits.
    const Case CASES[] = {
        {100, GF1_OK, 0xFA0, {{0x20, 0, 0, 0xF80}}},        // rounded to 128
        {0x1000 - 8, GF1_OK, 0x20, {}},                     // rounds to the whole block
        {0x1000 - 20, GF1_OK, 0x20, {}},                    // a rest of 0 is no block
        {0x1000 - 40, GF1_OK, 0x40, {{0x20, 0, 0, 0x20}}},  // a rest of 32 is
        {0x1001, GF1_NO_MEMORY, 0, {{0x20, 0, 0, 0x1000}}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.size);
        Use("rev=0a");
        Present();
        PoolFree(0x20, 0x1000);
        // Set so that the failing case has a known value to compare with: a refused request must
        // not leave an address behind.
        uint32_t address = 0;
        EXPECT_EQ(PoolAlloc(c.size, &address), c.result);
        EXPECT_EQ(address, c.address);
        EXPECT_EQ(Blocks(), c.after);
    }
}

TEST_F(PoolTest, AllocationSkipsBlocksTooSmallAndUnlinksOneItUsesUp)
{
    Present();
    PoolFree(0x1000, 0x40);
    PoolFree(0x2000, 0x100);
    PoolFree(0x3000, 0x1000);
    uint32_t address;
    // The block at 0x1000 has only 0x40 bytes and is passed over; the one at 0x2000 fits exactly
    // and leaves the list. Both neighbours must be relinked, the next of 0x1000 and the previous
    // of 0x3000.
    ASSERT_EQ(PoolAlloc(0x100, &address), GF1_OK);
    EXPECT_EQ(address, 0x2000u);
    EXPECT_EQ(Blocks(), (std::vector<Block>{{0x1000, 0x3000, 0, 0x40}, {0x3000, 0, 0x1000, 0x1000}}));
    // This uses up the first block, so the pool head itself has to move to 0x3000, and that
    // block's previous link becomes 0.
    ASSERT_EQ(PoolAlloc(0x40, &address), GF1_OK);
    EXPECT_EQ(address, 0x1000u);
    EXPECT_EQ(Blocks(), (std::vector<Block>{{0x3000, 0, 0, 0x1000}}));
}

TEST_F(PoolTest, FreedBlocksGoInAddressOrderAndTouchingOnesMerge)
{
    struct Case {
        std::vector<std::pair<uint32_t, uint32_t>> frees;
        std::vector<Block> blocks;
    };
    // Blocks merge when one ends where the other starts: 0x20 + 0x40 = 0x60, in either order of
    // freeing. In the third case the last block touches both neighbours and one block of 0x80 is
    // left. A size of 1 is rounded up to 0x20, as in an allocation.
    const Case CASES[] = {
        {{{0x20, 0x40}, {0x60, 0x20}}, {{0x20, 0, 0, 0x60}}},
        {{{0x60, 0x20}, {0x20, 0x40}}, {{0x20, 0, 0, 0x60}}},
        {{{0x20, 0x20}, {0x80, 0x20}, {0x40, 0x40}}, {{0x20, 0, 0, 0x80}}},  // the middle joins all three
        {{{0x400, 0x20}, {0x100, 0x20}, {0x200, 0x1}},
         {{0x100, 0x200, 0, 0x20}, {0x200, 0x400, 0x100, 0x20}, {0x400, 0, 0x200, 0x20}}},
        {{{0x100, 0x20}, {0x400, 0x20}, {0x120, 0x20}, {0x800, 0x20}},
         {{0x100, 0x400, 0, 0x40}, {0x400, 0x800, 0x100, 0x20}, {0x800, 0, 0x400, 0x20}}},
    };
    for (const Case& c : CASES) {
        Use("rev=0a");
        Present();
        for (auto [address, size] : c.frees)
            EXPECT_EQ(PoolFree(address, size), GF1_OK);
        EXPECT_EQ(Blocks(), c.blocks);
    }
}

// ================================================================ emulation registers

TEST_F(Gf1Test, EmulationSequencesWriteTheirRegistersInOrder)
{
    EmulationReset(BASE);
    // The base is passed in, so no presence test comes first. At port 0x61 bit 3 is raised and the
    // old value put back: 0x30, 0x38, 0x30.
    EXPECT_EQ(Trace(), (std::vector<PortAccess>{trace::In(0x22C, 0xFF, true), trace::Out(0x228, 4, true),
                                                trace::Out(0x229, 0x80, true), trace::In(0x229, 0xFF, true),
                                                trace::Out(SELECT, 0x45, true), trace::Out(DATA_HIGH, 0, true),
                                                trace::Out(DATA_HIGH, 0x22, true), trace::In(0x61, 0x30, true),
                                                trace::Out(0x61, 0x38, true), trace::Out(0x61, 0x30, true)}))
        << Describe(Trace());
    card->ClearTrace();
    EmulationSetup(BASE);
    EXPECT_EQ(Trace(),
              (std::vector<PortAccess>{
                  trace::Out(0x22E, 0x80, true), trace::Out(0x22C, 0x39, true), trace::Out(0x22A, 0xAA, true),
                  trace::Out(0x228, 4, true), trace::Out(0x229, 0x80, true), trace::In(0x229, 0xFF, true),
                  trace::Out(SELECT, 0x46, true), trace::Out(DATA_HIGH, 0xFF, true), trace::Out(SELECT, 0x47, true),
                  trace::Out(DATA_HIGH, 0xFF, true), trace::Out(0x228, 4, true), trace::Out(0x229, 0, true),
                  trace::In(0x229, 0xFF, true), trace::Out(SELECT, 0x45, true), trace::Out(DATA_HIGH, 0, true),
                  trace::Out(DATA_HIGH, 0x22, true)}))
        << Describe(Trace());
    // The register gets 0 and then 0x22 under one select, so the second value is the one that
    // stays.
    EXPECT_EQ(card->Gf1Register(0x45), 0x22);
    EXPECT_EQ(card->Gf1Register(0x46), 0xFF);
    EXPECT_EQ(card->Gf1Register(0x47), 0xFF);
}

}  // namespace
