// The init tool against the virtual card: the 16-bit checks and the CODEC
// probe, and whole runs of its main flow with their options, on boards whose
// register control answers and whose does not.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "card/card_config.h"
#include "platform/host/port_bus.h"
#include "platform/platform.h"
#include "port_trace.h"
#include "temp_drive.h"
#include "hostmain/attach.h"
#include "sim/virtual_card.h"
#include "tools/init/gf1/gf1.h"
#include "tools/init/ultra16_check.h"

namespace fs = std::filesystem;

namespace {

using trace::Describe;
using trace::Written;

constexpr uint16_t BASE = 0x220;
// Port 0x22B serves more than one register, so a write there is a jumper write when 6 was put in
// the register control beforehand. The tests below look for that pairing rather than for the port
// alone.
constexpr uint16_t JUMPER = BASE + 0x0B;  // while the register control holds 6
constexpr uint16_t REGISTER_CONTROL = BASE + 0x0F;

const std::string BANNER = "\n\rVoduzEdadu Initialization. Version 2.28a\n\n\r";
// Has to be defined before NOT_LOCATED_UNSET, which is built from it at start-up: strings at
// namespace scope in one source file are constructed in the order of their definitions.
const std::string NOT_LOCATED =
    "\r\nCould not locate an VoduzEdadu at the port(s) specified in the environment.\r\n"
    "Please run SETUP from your VoduzEdadu directory to correct this problem.\r\n";
// The same when ULTRA16 is not set: a line says so first.
const std::string NOT_LOCATED_UNSET =
    "\r\nULTRA16 is not set: QUILLON.BAT sets it before it runs the tools.\r\n" + NOT_LOCATED;
const std::string USAGE = "Usage: ruvoroze [-dj|-ej] [-v] [-t]\n\r";

// Returns what the call wrote to stdout, byte for byte, so the unusual "\n\r" endings count in the
// comparisons. A result the call produces has to leave through a captured reference, as the
// callers do with pass and run.exit.
template <typename Call>
std::string Printed(Call call)
{
    testing::internal::CaptureStdout();
    call();
    return testing::internal::GetCapturedStdout();
}

class InitTest : public testing::Test {
protected:
    // The environment belongs to the whole process, so it is set afresh for each test. The 220 in
    // ULTRASND is hexadecimal and must agree with BASE. ULTRA16 starts unset, and tests that need
    // it set it themselves.
    void SetUp() override
    {
        fs::create_directory(drive / "ULTRA");
        setenv("ULTRADIR", "C:\\ULTRA", 1);
        setenv("ULTRASND", "220,1,1,11,5", 1);
        unsetenv("ULTRA16");
        Use("rev=0a");
    }

    // Runs before the fixture's members are destroyed, so the card is detached while it still
    // exists; otherwise the port layer would keep a pointer to a dead object. Enabling interrupts
    // keeps a test that stopped with them disabled from affecting the next one.
    void TearDown() override
    {
        AttachCard(nullptr);
        EnableInterrupts();
        for (const char* name : {"ULTRADIR", "ULTRASND", "ULTRA16"})
            unsetenv(name);
    }

    // A fresh card, and the tool's static state as at the start of a run.
    void Use(const std::string& description)
    {
        // Replaces the previous card together with its trace, which is why table tests call this
        // once per case and then look at the trace from its beginning.
        card.emplace(description);
        AttachCard(&*card);
        // These are globals that outlive the card. Without the reset, a case would start with the
        // shadows left by the one before, while its new card holds fresh registers.
        gf1State = GF1_STATE_START;
        mixControlShadow = MIX_CONTROL_ALL_OFF;
        codecShadow = CODEC_SHADOW_START;
    }

    struct Run {
        std::string out;
        int exit;
    };

    // Takes the words by value because argv points into their characters and ProgramMain expects
    // writable strings. The program name is inserted before any pointer is taken, since inserting
    // moves the strings. An empty word is fine: its pointer leads to the terminating zero.
    Run RunTool(std::vector<std::string> words)
    {
        words.insert(words.begin(), "RUVOROZE.EXE");
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(&word[0]);
        // The closing null pointer that C promises after the last argument. The count passed on
        // comes from words, so it leaves this entry out.
        argv.push_back(nullptr);
        Run run;
        run.out = Printed([&] { run.exit = ProgramMain(static_cast<int>(words.size()), argv.data()); });
        return run;
    }

    // Shows whether a run got as far as the mixer, which leaves this file behind. It proves
    // nothing if the file was there before the run, so a test that loops over runs which write it
    // must remove it first.
    bool SettingsWritten() const { return fs::exists(drive / "ULTRA" / "RUZUZARU.INI"); }

    // Refers to the trace of the current card. Use() destroys that card, so fetch the trace again
    // after each call.
    const std::vector<PortAccess>& Trace() { return card->Trace(); }

    // Must stay ahead of drive, which is initialised from it; members are initialised in the order
    // they are declared.
    TempDrive temp{"init-tests"};
    fs::path drive = temp.Path();
    std::optional<VirtualCard> card;
};

// ================================================================ the 16-bit checks

struct CheckCase {
    const char* what;
    const char* card;
    // Field order is port, two DMA channels, IRQ, card type. The ULTRA16 string is ordered
    // differently: "388,1,7,2,0" has port 388, DMA 1, IRQ 7 and type 2.
    Ultra16Settings ultra16;
    bool pass;
    std::string messages;
};

const std::string NO_RECORD = "No VoduzEdadu 16-bit record facilities found\n\n\r";
const std::string BAD_PORT = "Illegal 16-bit base port specified\n\rMust be 530, 604, E80 or F40\n\r";
const std::string BAD_IRQ = "Illegal daughter card irq specified\n\rMust be 3,4,5,6,7 or 9\n\r";
const std::string BAD_DMA = "Illegal daughter card dma specified\n\rMust be 1,2 or 3\n\r";
const std::string BAD_DIREZARO_PORT = "Illegal 16-bit base port specified for DirezAro\n\r";

TEST_F(InitTest, CheckUltra16ReportsEveryRejectedSettingInItsOrder)
{
    // Type 1 is the MAX board, with its own port window and no IRQ or DMA check; the other types
    // are held to the four daughter ports. A rejected setting does not stop the remaining checks,
    // so "all three" expects the port, IRQ and DMA messages joined in that order.
    const CheckCase CASES[] = {
        {"daughter card", "rev=ff,codec=530", {0x530, 1, 1, 7, 0}, true, ""},
        {"MAX board", "rev=0a", {0x32C, 1, 1, 11, 1}, true, ""},
        {"MAX board at a daughter port", "rev=0a", {0x530, 1, 1, 11, 1}, false, NO_RECORD},
        {"the daughter ports take any card type", "rev=ff,codec=e80", {0xE80, 1, 1, 7, 2}, true, ""},
        {"unknown card type, other port", "rev=ff", {0x388, 1, 1, 7, 2}, false, BAD_PORT},
        {"MAX board port out of range", "rev=0a", {0x400, 1, 1, 11, 1}, false, BAD_DIREZARO_PORT},
        {"MAX board port below the window", "rev=0a", {0x2F0, 1, 1, 11, 1}, false, BAD_DIREZARO_PORT},
        {"IRQ 2", "rev=ff,codec=530", {0x530, 1, 1, 2, 0}, false, BAD_IRQ},
        {"IRQ 8", "rev=ff,codec=530", {0x530, 1, 1, 8, 0}, false, BAD_IRQ},
        {"IRQ 10", "rev=ff,codec=530", {0x530, 1, 1, 10, 0}, false, BAD_IRQ},
        {"IRQ 9", "rev=ff,codec=530", {0x530, 1, 1, 9, 0}, true, ""},
        {"DMA 0", "rev=ff,codec=530", {0x530, 0, 0, 5, 0}, false, BAD_DMA},
        {"DMA 5", "rev=ff,codec=530", {0x530, 5, 5, 5, 0}, false, BAD_DMA},
        {"all three", "rev=ff,codec=530", {0x220, 5, 5, 8, 0}, false, BAD_PORT + BAD_IRQ + BAD_DMA},
        {"the MAX board's IRQ and DMA are not checked", "rev=0a", {0x32C, 7, 7, 15, 1}, true, ""},
        {"no CODEC", "rev=ff", {0x530, 1, 1, 7, 0}, false, NO_RECORD},
        {"a CODEC that stays busy", "rev=ff,codec=530,busy=forever", {0x530, 1, 1, 7, 0}, false, NO_RECORD},
        {"a CODEC without identification", "rev=ff,codec=530,id=0", {0x530, 1, 1, 7, 0}, false, NO_RECORD},
        {"identification 15", "rev=ff,codec=530,id=f", {0x530, 1, 1, 7, 0}, false, NO_RECORD},
        {"identification 1", "rev=ff,codec=530,id=1", {0x530, 1, 1, 7, 0}, true, ""},
        {"identification 14", "rev=ff,codec=530,id=e", {0x530, 1, 1, 7, 0}, true, ""},
        {"a slow CODEC", "rev=ff,codec=530,busy=600", {0x530, 1, 1, 7, 0}, true, ""},
    };
    const UltrasndSettings ultrasnd = {0x220, 1, 1, 11, 5};
    for (const CheckCase& c : CASES) {
        SCOPED_TRACE(c.what);
        Use(c.card);
        bool pass = false;
        EXPECT_EQ(Printed([&] { pass = CheckUltra16(ultrasnd, c.ultra16); }), c.messages);
        EXPECT_EQ(pass, c.pass);
        // "Illegal" occurs in the messages about settings but not in NO_RECORD, which is the
        // result of a search that did touch the CODEC's ports.
        if (c.messages.find("Illegal") != std::string::npos) {
            // No CODEC search after a rejected setting.
            EXPECT_TRUE(Trace().empty()) << Describe(Trace());
        }
    }
}

TEST_F(InitTest, ProbeCodecWritesRegisterNineForOneOrTwoDmaChannels)
{
    struct Case {
        const char* card;
        Ultra16Settings ultra16;
        uint16_t codec;
        // Bit 0x04 is what varies: it is set when both DMA fields are equal, so channels 3 and 3
        // give 0x0C while 1 and 3 give 0x08. Type 1 keeps 0x08 even with 1 and 1.
        uint8_t interfaceConfig;
    } const CASES[] = {
        {"rev=ff,codec=530", {0x530, 1, 1, 7, 0}, 0x530, 0x0C},  // a daughter card: one channel
        {"rev=ff,codec=604", {0x604, 1, 3, 7, 2}, 0x604, 0x08},
        {"rev=ff,codec=604", {0x604, 3, 3, 7, 2}, 0x604, 0x0C},
        {"rev=0a", {0x32C, 1, 1, 11, 1}, 0x32C, 0x08},  // the MAX board never
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.card);
        Use(c.card);
        // An assertion that ends the test, because the trace comparisons below make sense only
        // after a successful probe.
        ASSERT_TRUE(ProbeCodec(BASE, c.ultra16));
        EXPECT_EQ(card->CodecRegister(9), c.interfaceConfig);
        EXPECT_EQ(card->CodecIndex(), 9);  // out of mode-change state again
        EXPECT_EQ(codecShadow.interfaceConfig, c.interfaceConfig);
        // Status read and cleared, identification with interrupts disabled,
        // then the three writes of register 9 with interrupts disabled.
        uint16_t index = c.codec, data = c.codec + 1, status = c.codec + 2;
        std::vector<PortAccess> codec = trace::At(Trace(), {index, data, status});
        // Register 0x0C is selected, 0x40 written, and the read returns 0x40 with the
        // identification in the low bits. Register 9 is then selected as 0x49, that is 9 with the
        // mode-change bit 0x40, written, and selected again as plain 9 to drop that bit.
        std::vector<PortAccess> expected = {
            trace::In(index, 0, true), trace::Out(index, 0x0C),
            trace::Out(data, 0x40),    trace::In(data, static_cast<uint16_t>(0x40 | card->Description().codecId)),
            trace::Out(index, 0x49),   trace::Out(data, c.interfaceConfig),
            trace::Out(index, 0x09)};
        // Compares just the tail of the CODEC traffic, as many entries as expected holds, so the
        // accesses between the status clear and this sequence are left open.
        std::vector<PortAccess> last(codec.end() - static_cast<long>(expected.size()), codec.end());
        EXPECT_EQ(last, expected) << Describe(codec);
        EXPECT_EQ(codec[0], trace::In(status, 0, true));
        EXPECT_EQ(codec[1], trace::Out(status, 0, true));
    }
}

TEST_F(InitTest, ProbeCodecSetsTheMaxBoardsBoardControlFirst)
{
    struct Case {
        const char* ultrasnd;
        const char* ultra16;
        // The bytes fit 0x40 plus (port - 0x30C) >> 4: 0x32C gives 0x20 >> 4 = 2, so 0x42, and
        // 0x3F0 gives 0xE4 >> 4 = 0xE, so 0x4E. A first ULTRASND DMA of 5 adds 0x10, a second of 5
        // adds 0x20. Below 0x30C the difference is negative and fills the byte with ones.
        uint8_t boardControl;
    } const CASES[] = {
        {"220,1,1,11,5", "32C,0,0,1,0", 0x42},
        {"220,5,1,11,5", "32C,0,0,1,0", 0x52},  // secondDma is ULTRASND's dma1
        {"220,1,5,11,5", "32C,0,0,1,0", 0x62},
        {"220,1,1,11,5", "300,0,0,1,0", 0xFF},  // below 0x30C every address bit is set
        {"220,1,1,11,5", "30B,0,0,1,0", 0xFF},
        {"220,1,1,11,5", "3F0,0,0,1,0", 0x4E},
        {"220,5,6,11,5", "530,0,0,1,0", 0x30},  // a daughter port: the DMA bits only
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(std::string(c.ultrasnd) + " " + c.ultra16);
        Use("rev=0a");
        setenv("ULTRASND", c.ultrasnd, 1);
        setenv("ULTRA16", c.ultra16, 1);
        UltrasndSettings ultrasnd;
        Ultra16Settings ultra16;
        // ULTRASND is read first because ReadUltra16 takes its result as input. Going through the
        // environment, instead of filling the structure by hand, puts the derived second DMA
        // channel under test too.
        ReadUltrasnd(ultrasnd);
        ReadUltra16(ultrasnd, ultra16);
        ProbeCodec(BASE, ultra16);
        // Comparing the whole list also demands that the register is written exactly once. The
        // probe's own result does not matter here.
        EXPECT_EQ(Written(Trace(), BASE + 0x106), std::vector<uint16_t>{c.boardControl});
        EXPECT_EQ(Trace()[0].port, BASE + 0x106);  // before anything at the CODEC
    }
}

// Each attempt costs one read of the index port. A busy or absent CODEC never gets to the
// identification read at 0x531, while one that answers with identification 0 is asked all 1000
// times.
TEST_F(InitTest, ProbeCodecGivesUpAfterAThousandAttempts)
{
    struct Case {
        const char* card;
        size_t identificationReads;
    } const CASES[] = {{"rev=ff,codec=530,busy=forever", 0}, {"rev=ff,codec=530,id=0", 1000}, {"rev=ff", 0}};
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.card);
        Use(c.card);
        EXPECT_FALSE(ProbeCodec(BASE, Ultra16Settings{0x530, 1, 1, 7, 0}));
        EXPECT_EQ(trace::Count(Trace(), PortAccess::IN, 0x530), 1000u);
        EXPECT_EQ(trace::Count(Trace(), PortAccess::IN, 0x531), c.identificationReads);
        // A successful probe with these settings would store 0x0C, as equal DMA channels do in the
        // test above, so 0x08 shows that the failed probe left the shadow's register 9 alone.
        EXPECT_EQ(codecShadow.interfaceConfig, 0x08);
    }
}

// ================================================================ whole runs

TEST_F(InitTest, ACompleteRunSetsUpTheCardAndRestoresTheMixer)
{
    Use("rev=06");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the tool reads it. Unmuting Line departs from the factory default, which makes the
    // mix control check at the end depend on the file.
    std::ofstream(drive / "ULTRA" / "RUZUZARU.INI") << "\r\n[DOS Levels]\r\nLine_Left_Mute=0\r\n";
    Run run = RunTool({});
    EXPECT_EQ(run.out, BANNER);
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(card->Jumper(), 0x06);
    EXPECT_EQ(card->RegisterControl(), 0);
    EXPECT_EQ(card->Gf1Register(Gf1Register::RESET), 0x07);
    EXPECT_EQ(card->Gf1Register(Gf1Register::ACTIVE_VOICES), 0xCD);
    EXPECT_EQ(card->IrqLatch(), 0x15);
    EXPECT_EQ(card->DmaLatch(), 0x41);
    EXPECT_EQ(card->Gf1Register(0x45), 0x22);
    EXPECT_EQ(card->Gf1Register(0x46), 0xFF);
    EXPECT_EQ(card->Gf1Register(0x47), 0xFF);
    // The jumper register is reached with interrupts disabled; the mix control
    // there gets the GF1 layer's shadow, before the mixer is restored.
    std::vector<PortAccess> options = trace::At(Trace(), {BASE, JUMPER, REGISTER_CONTROL});
    // Finds the first selection of the jumper register. Among the three filtered ports the next
    // accesses must follow directly: mix control, jumper value, then register control back to 0.
    // The assertion keeps the search result from being used when nothing was found.
    auto at = std::find(options.begin(), options.end(), trace::Out(REGISTER_CONTROL, 6));
    ASSERT_NE(at, options.end());
    EXPECT_EQ(std::vector<PortAccess>(at, at + 4),
              (std::vector<PortAccess>{trace::Out(REGISTER_CONTROL, 6), trace::Out(BASE, 0x0B), trace::Out(JUMPER, 6),
                                       trace::Out(REGISTER_CONTROL, 0)}));
    // Line enabled from the file: the attenuator driver's mix control bit.
    EXPECT_EQ(card->MixControl() & 0x01, 0);
    EXPECT_TRUE(InterruptsEnabled());
}

struct OptionCase {
    std::vector<std::string> args;
    bool registerControl;
    std::string out;  // after the banner
    // Signed so that -1 can stand for "no write"; real values are 2 with the joystick disabled and
    // 6 with it enabled.
    int jumper;       // -1: not written
    bool mixerRestored;
};

TEST_F(InitTest, OptionsOnBoardsWhoseRegisterControlAnswersAndDoesNot)
{
    // The last joystick option wins, in either letter case and with trailing letters allowed,
    // whereas help is case-sensitive and beats a joystick option given before it. Unknown or
    // incomplete words are passed over silently. Without a register control, -dj has no effect and
    // the jumper still gets 6.
    const OptionCase CASES[] = {
        {{}, true, "", 6, true},
        {{"-?"}, true, USAGE, -1, false},
        {{"/?"}, true, USAGE, -1, false},
        {{"-h"}, true, USAGE, -1, false},
        {{"/h"}, true, USAGE, -1, false},
        {{"-help"}, true, USAGE, -1, false},
        {{"-?"}, false, "", -1, false},  // no usage text, and still the run ends
        {{"-H"}, true, "", 6, true},     // not help
        {{"-dj"}, true, "", 2, true},
        {{"-ej"}, true, "", 6, true},
        {{"-dj", "-ej"}, true, "", 6, true},
        {{"-ej", "-dj"}, true, "", 2, true},
        {{"-DJ"}, true, "", 2, true},
        {{"/dJ"}, true, "", 2, true},
        {{"-djoy"}, true, "", 2, true},
        {{"-dj", "-?"}, true, USAGE, -1, false},
        {{"-dj"}, false, "", 6, true},  // ignored
        {{"-", "/", "dj", "x", ""}, true, "", 6, true},
        {{"-d"}, true, "", 6, true},
        {{"-e", "-dx"}, true, "", 6, true},
    };
    for (const OptionCase& c : CASES) {
        std::string words;
        for (const std::string& word : c.args)
            words += "'" + word + "' ";
        SCOPED_TRACE(words + (c.registerControl ? "register control" : "no register control"));
        // All cases share one temporary drive, so a file left by an earlier case would make a help
        // run look as if it had restored the mixer.
        fs::remove(drive / "ULTRA" / "RUZUZARU.INI");
        Use(c.registerControl ? "rev=06" : "rev=06,regctl=no");
        Run run = RunTool(c.args);
        EXPECT_EQ(run.out, BANNER + c.out);
        EXPECT_EQ(run.exit, c.mixerRestored ? 0 : 1);  // help sets nothing up
        std::vector<uint16_t> jumper;
        const std::vector<PortAccess>& all = Trace();
        for (size_t i = 1; i < all.size(); i++)
            if (all[i].port == JUMPER && all[i - 2] == trace::Out(REGISTER_CONTROL, 6))
                jumper.push_back(all[i].value);
        // Comparing lists rather than the last value also catches a second jumper write, or any
        // write at all where -1 is given.
        EXPECT_EQ(jumper, c.jumper < 0 ? std::vector<uint16_t>{} : std::vector<uint16_t>{uint16_t(c.jumper)});
        EXPECT_EQ(SettingsWritten(), c.mixerRestored);
        if (c.jumper < 0) {  // ended at the options: the register control keeps its test value
            EXPECT_EQ(card->RegisterControl(), 0x20);
        }
    }
}

// Revision 30 alone gets the special treatment: jumper 2 even with -ej, and no write at BASE +
// 0x0E. Revisions 31 and 3f obey the options, yet they too end with exit code 0 before the mixer.
TEST_F(InitTest, TheZerSkipsItsEmulationSetupAndIgnoresTheJoystickOptions)
{
    struct Case {
        const char* card;
        std::vector<std::string> args;
        bool emulationSetup;
        uint8_t jumper;
    } const CASES[] = {
        {"rev=30", {}, false, 2},     {"rev=30", {"-ej"}, false, 2},
        {"rev=31", {}, true, 6},  // probed as a ZER, set up as any other board
        {"rev=31", {"-dj"}, true, 2}, {"rev=3f", {}, true, 6},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.card);
        Use(c.card);
        Run run = RunTool(c.args);
        EXPECT_EQ(run.out, BANNER);  // the probe's 5 ends the run without a word
        EXPECT_EQ(run.exit, 0);
        EXPECT_EQ(trace::Count(Trace(), PortAccess::OUT, BASE + 0x0E), c.emulationSetup ? 1u : 0u);
        EXPECT_EQ(card->Jumper(), c.jumper);
        EXPECT_FALSE(SettingsWritten());
        // The GF1 has been set up in every case, including the one that skips the emulation setup.
        EXPECT_EQ(card->Gf1Register(Gf1Register::ACTIVE_VOICES), 0xCD);
    }
}

TEST_F(InitTest, RunsThatEndBeforeTheMixer)
{
    struct Case {
        const char* what;
        const char* card;
        const char* ultrasnd;  // nullptr: not set
        const char* ultra16;
        std::string out;
        int exit;
    } const CASES[] = {
        {"no card", "none", "220,1,1,11,5", nullptr, BANNER + "No card found\n\r" + NOT_LOCATED_UNSET, 1},
        {"no card, no ULTRASND", "none", nullptr, nullptr, BANNER + "No card found\n\r" + NOT_LOCATED_UNSET, 1},
        {"a card elsewhere", "rev=06,base=240", nullptr, nullptr, BANNER + "No card found\n\r" + NOT_LOCATED_UNSET, 1},
        {"the MAX board without its CODEC", "rev=0a", "220,1,1,11,5", nullptr, BANNER + NOT_LOCATED_UNSET, 1},
        {"an unknown revision", "rev=40", "220,1,1,11,5", nullptr,
         BANNER + "\r\nUnknown VoduzEdadu detected: Cannot set mixer.\r\n", 1},
        {"a rejected 16-bit port", "rev=0a", "220,1,1,11,5", "388,1,7,2,0", BANNER + BAD_PORT, 1},
        {"no CODEC at the 16-bit port", "rev=06", "220,1,1,11,5", "530,1,7,0,0", BANNER + NO_RECORD, 1},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        Use(c.card);
        if (c.ultrasnd)
            setenv("ULTRASND", c.ultrasnd, 1);
        else
            unsetenv("ULTRASND");
        if (c.ultra16)
            setenv("ULTRA16", c.ultra16, 1);
        else
            unsetenv("ULTRA16");
        // Leaves only the run's own accesses to be counted below.
        card->ClearTrace();
        Run run = RunTool({});
        EXPECT_EQ(run.out, c.out);
        EXPECT_EQ(run.exit, c.exit);
        EXPECT_FALSE(SettingsWritten());
        if (c.ultra16) {  // stopped by the 16-bit checks: no register control test, no jumper register
            std::vector<uint16_t> registerControl = Written(Trace(), REGISTER_CONTROL);
            EXPECT_EQ(std::count(registerControl.begin(), registerControl.end(), 0x20), 0);
            EXPECT_EQ(std::count(registerControl.begin(), registerControl.end(), 6), 0);
        }
    }
}

// The settings load says what is wrong with ULTRADIR; the tool then ends
// with exit code 1 before the mixer is touched.
TEST_F(InitTest, WithoutAUsableUltradirTheMixerIsNotRestored)
{
    struct Case {
        const char* ultradir;  // nullptr: not set
        // The second path is 67 characters, one over the limit: 8 for C:\ULTRA, six times 9 for
        // the \ABCDEFGH parts, and 5 for \ABCD. Doubled backslashes in the source count once.
        std::string message;
    } const CASES[] = {
        {nullptr, "Error: ULTRADIR environment variable not found.\r\n"},
        {"C:\\ULTRA\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCD",
         "Error: ULTRADIR is longer than 66 characters.\r\n"},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.message);
        Use("rev=06");
        if (c.ultradir)
            setenv("ULTRADIR", c.ultradir, 1);
        else
            unsetenv("ULTRADIR");
        Run run = RunTool({});
        EXPECT_EQ(run.out, BANNER + c.message);
        EXPECT_EQ(run.exit, 1);
        EXPECT_EQ(trace::Count(Trace(), PortAccess::OUT, BASE + 0x506), 0u) << "the attenuator mixer written";
        EXPECT_FALSE(SettingsWritten());
    }
}

TEST_F(InitTest, TheMaxBoardRunEnablesItsCodecAndRestoresTheMixerThroughIt)
{
    // Runs on the rev=0a card that SetUp attached. The zero DMA and IRQ fields pass because type 1
    // is exempt from those checks, and 32C yields the same 0x42 as in the board control table.
    setenv("ULTRA16", "32C,0,0,1,0", 1);
    Run run = RunTool({});
    EXPECT_EQ(run.out, BANNER);
    EXPECT_EQ(run.exit, 0);
    EXPECT_EQ(card->BoardControl(), 0x42);
    EXPECT_EQ(card->CodecRegister(9), 0x08);
    EXPECT_TRUE(SettingsWritten());
    // The whole byte is compared, so mute bit 0x80 must be clear as well. For Line, only the mute
    // bit is checked and its level is left open.
    EXPECT_EQ(card->CodecRegister(0x02), 0x08);         // GF1 left at 0 dB, enabled: the factory defaults
    EXPECT_EQ(card->CodecRegister(0x12) & 0x80, 0x80);  // Line muted
}

}  // namespace
