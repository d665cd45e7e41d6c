// RUZUZARU.INI: the loader's key and value rules and section limits, the
// creation and the appended default section, and the update's line rules and
// its failures, on files in a host folder mapped to drive C:.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "card/probe.h"
#include "mixer/channels.h"
#include "mixer/mixer_driver.h"
#include "platform/host/host_startup.h"
#include "platform/platform.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "hostmain/attach.h"
#include "sim/virtual_card.h"
#include "temp_drive.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

const std::string DEFAULT_SECTION =
    "\r\n[DOS Levels]\r\n"
    "Line_Left=0\r\nLine_Right=0\r\nLine_Left_Mute=1\r\nLine_Right_Mute=1\r\n"
    "Mic_Left=0\r\nMic_Right=0\r\nMic_Left_Mute=1\r\nMic_Right_Mute=1\r\n"
    "CD_Left=0\r\nCD_Right=0\r\nCD_Left_Mute=1\r\nCD_Right_Mute=1\r\n"
    "GF1_Left=0\r\nGF1_Right=0\r\nGF1_Left_Mute=0\r\nGF1_Right_Mute=0\r\n"
    "Codec_Left=0\r\nCodec_Right=0\r\nCodec_Left_Mute=0\r\nCodec_Right_Mute=0\r\n"
    "Output_Left=0\r\nOutput_Right=0\r\nOutput_Left_Mute=0\r\nOutput_Right_Mute=0\r\n";

// The value of a key in channelSettings, by its name in the file.
int Field(const std::string& key)
{
    for (uint8_t k = 0; k < SETTINGS_KEY_COUNT; k++) {
        if (key == SETTINGS_KEYS[k]) {
            const ChannelSettings& c = channelSettings[k / 4];
            const int values[] = {c.levelLeft, c.levelRight, c.muteLeft, c.muteRight};
            return values[k % 4];
        }
    }
    ADD_FAILURE() << "no key " << key;
    return 0;
}

// The entry lines that the update writes in table order, for the factory
// defaults with the Line left level at -5, leaving out the keys named.
std::string Entries(std::initializer_list<std::string> without = {})
{
    std::string text;
    for (uint8_t k = 0; k < SETTINGS_KEY_COUNT; k++) {
        std::string key = SETTINGS_KEYS[k];
        if (std::find(without.begin(), without.end(), key) != without.end())
            continue;
        int value = key == "Line_Left=" ? -5 : k % 4 >= 2 && k < 12 ? 1 : 0;
        text += key + std::to_string(value) + "\r\n";
    }
    return text;
}

class SettingsFile : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(drive / "ULTRA");
        setenv("ULTRADIR", "C:\\ULTRA", 1);
        card.emplace("rev=0a,codec=32c");
        AttachCard(&*card);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
    }

    void TearDown() override
    {
        Faults("");
        AttachCard(nullptr);
        unsetenv("ULTRADIR");
    }

    fs::path Path(const char* name) const { return drive / "ULTRA" / name; }

    void Put(const char* name, const std::string& bytes) const { std::ofstream(Path(name), std::ios::binary) << bytes; }

    std::optional<std::string> Get(const char* name) const
    {
        std::ifstream in(Path(name), std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // DOS_FAULTS rules for the calls from now on.
    static void Faults(const char* rules)
    {
        setenv("DOS_FAULTS", rules, 1);
        HostStartup();
    }

    void ReadOnly(const char* name) const { std::ofstream(drive / "ULTRA" / ".dosattr") << name << " 21\n"; }

    // What the call printed.
    template <typename Call>
    std::string Printed(Call call)
    {
        testing::internal::CaptureStdout();
        call();
        return testing::internal::GetCapturedStdout();
    }

    // What the load printed; loaded keeps its result and asLoaded the levels
    // it left, for the update.
    std::string Load()
    {
        std::string printed = Printed([this] { loaded = LoadMixerSettings(); });
        std::copy(channelSettings, channelSettings + CHANNEL_COUNT, asLoaded);
        return printed;
    }
    std::string Save()
    {
        return Printed([this] { SaveMixerSettings(loaded, asLoaded); });
    }

    TempDrive temp{"settings-tests"};
    fs::path drive = temp.Path();
    std::optional<VirtualCard> card;
    SettingsLoad loaded = SETTINGS_LOADED;  // as after a load that read the file
    ChannelSettings asLoaded[CHANNEL_COUNT] = {};
};

// ---------------------------------------------------------------- loading

TEST_F(SettingsFile, TheLoaderReadsKeysAndValuesByItsRules)
{
    // Before loading every channel is at 0 dB and muted, so a key that is not
    // read shows 0 for a level and 1 for a mute.
    struct Case {
        const char* section;  // lines after the header
        const char* key;
        int value;
    } const CASES[] = {
        {"Line_Left=-12dB", "Line_Left=", -12},
        {"Line_Left=300", "Line_Left=", 127},
        {"Line_Left=-200", "Line_Left=", -128},
        {"Line_Left=  7", "Line_Left=", 7},
        {"Line_Left=\t+7", "Line_Left=", 7},
        // Every digit counts: none of these is the level its low 32 bits make.
        {"Line_Left=99999999999", "Line_Left=", 127},           // 0x174876E7FF: 0x4876E7FF
        {"GF1_Right=4294967295", "GF1_Right=", 127},            // -1
        {"Codec_Right=-4294967296", "Codec_Right=", -128},      // 0
        {"CD_Left=-2147483649", "CD_Left=", -128},              // 2147483647
        {"Mic_Right=18446744073709551488", "Mic_Right=", 127},  // 2^64 - 128: -128
        {"line_left=5", "Line_Left=", 0},
        {"Line_Left = 5", "Line_Left=", 0},
        {"XLine_Left=5", "Line_Left=", 5},
        {";Line_Left=5", "Line_Left=", 5},
        {"a=1 Line_Left=5", "Line_Left=", 1},
        {"Mic_Left=3 Mic_Right=4", "Mic_Left=", 3},
        {"Mic_Left=3 Mic_Right=4", "Mic_Right=", 3},
        {"CD_Right=1\r\nCD_Right=-2", "CD_Right=", -2},
        {"Codec_Right=-95", "Codec_Right=", -95},
        {"Line_Left_Mute=x", "Line_Left_Mute=", 0},
        {"Line_Left_Mute=0", "Line_Left_Mute=", 0},
        {"Line_Left_Mute=1", "Line_Left_Mute=", 1},
        // Mute flags other than 0 and 1 come only from a hand-edited file:
        // anything but 0 mutes, however large (none of these has a bit in the
        // low 8, nor the last in the low 32).
        {"Line_Left_Mute=2", "Line_Left_Mute=", 1},
        {"Line_Left_Mute=-1", "Line_Left_Mute=", 1},
        {"Line_Left_Mute=256", "Line_Left_Mute=", 1},
        {"Line_Right_Mute=512", "Line_Right_Mute=", 1},
        {"GF1_Left_Mute=-65536", "GF1_Left_Mute=", 1},
        {"Codec_Left_Mute=4294967296", "Codec_Left_Mute=", 1},
        {"Codec_Right_Mute=-000", "Codec_Right_Mute=", 0},
        {"Output_Right_Mute=0", "Output_Right_Mute=", 0},
        {"GF1_Left_Mute=0", "CD_Right_Mute=", 1},  // a key missing from the section
    };
    for (const Case& c : CASES) {
        std::string file = std::string("[DOS Levels]\r\n") + c.section + "\r\n";
        Put("RUZUZARU.INI", file);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "");
        EXPECT_EQ(Field(c.key), c.value) << c.section;
        EXPECT_EQ(Get("RUZUZARU.INI"), file) << "a file with the section is not changed";
    }
}

TEST_F(SettingsFile, OnlyTheLinesOfTheSectionAreRead)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::pair<std::string, int>> fields;
    } const CASES[] = {
        {"a section in the middle",
         "[Other]\r\nLine_Left=1\r\n[DOS Levels]\r\nLine_Right=2\r\n[More]\r\nMic_Left=3\r\n",
         {{"Line_Left=", 0}, {"Line_Right=", 2}, {"Mic_Left=", 0}}},
        {"the header anywhere in its line; bare line feeds",
         "x [DOS Levels] y\nLine_Left=4\nLine_Right=5",
         {{"Line_Left=", 4}, {"Line_Right=", 5}}},
        {"the header is case-sensitive",
         "[dos levels]\r\nLine_Left=4\r\n[DOS Levels]\r\nLine_Right=5\r\n",
         {{"Line_Left=", 0}, {"Line_Right=", 5}}},
        {"a line with ] and [ in any order ends it",
         "[DOS Levels]\r\nLine_Left=4\r\n]x[\r\nLine_Right=5\r\n",
         {{"Line_Left=", 4}, {"Line_Right=", 0}}},
        {"a second header ends it",
         "[DOS Levels]\r\nLine_Left=4\r\n[DOS Levels]\r\nLine_Right=5\r\n",
         {{"Line_Left=", 4}, {"Line_Right=", 0}}},
        {"carriage returns anywhere are dropped", "[DOS Levels]\r\r\nLi\rne_Left=4\r\n", {{"Line_Left=", 4}}},
        {"nothing after a Ctrl-Z",
         "[DOS Levels]\r\nLine_Left=4\r\n\x1aLine_Right=5\r\n",
         {{"Line_Left=", 4}, {"Line_Right=", 0}}},
        {"a line with one bracket does not end it",
         "[DOS Levels]\r\n; see [notes\r\nLine_Left=4\r\n] x\r\nMic_Left=2\r\n",
         {{"Line_Left=", 4}, {"Mic_Left=", 2}}},
        // The text of a line is read up to a NUL byte.
        {"a line holding a NUL byte",
         "[DOS Levels]\r\nLine_Left=4\0Line_Right=5\r\n\0Mic_Left=2\r\n"s,
         {{"Line_Left=", 4}, {"Line_Right=", 0}, {"Mic_Left=", 0}}},
        // The first piece ends right after the key, before its value (0, not
        // the 1 it had); a line of 511 characters keeps its line end.
        {"a long line reads as pieces of 511 characters",
         "[DOS Levels]\r\n" + std::string(496, ';') + "Line_Left_Mute=1\r\n" + std::string(511, ';') +
             "\r\nMic_Left=3\r\n",
         {{"Line_Left_Mute=", 0}, {"Mic_Left=", 3}}},
    };
    for (const Case& c : CASES) {
        Put("RUZUZARU.INI", c.file);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "") << c.name;
        for (const auto& field : c.fields)
            EXPECT_EQ(Field(field.first), field.second) << c.name << ": " << field.first;
        EXPECT_EQ(Get("RUZUZARU.INI"), c.file) << c.name;
    }
}

TEST_F(SettingsFile, AMissingFileIsCreatedWithTheDefaultsAndTheCardProgrammed)
{
    card->ClearTrace();
    EXPECT_EQ(Load(), "");
    EXPECT_EQ(Get("RUZUZARU.INI"), DEFAULT_SECTION);
    EXPECT_EQ(DEFAULT_SECTION.size(), 396u);
    for (MixerChannel channel = 0; channel < CHANNEL_COUNT; channel++) {
        const ChannelSettings& want = CHANNEL_FACTORY_DEFAULTS[channel];
        const ChannelSettings& got = channelSettings[channel];
        EXPECT_EQ(got.levelLeft, want.levelLeft);
        EXPECT_EQ(got.muteRight, want.muteRight);
    }
    // Line muted at 0 dB, the synth enabled at 0 dB, the microphone switched off.
    EXPECT_EQ(card->CodecRegister(0x12), 0x88);
    EXPECT_EQ(card->CodecRegister(0x02), 0x08);
    EXPECT_EQ(card->MixControl() & 0x07, 0x01 | 0x00);
}

TEST_F(SettingsFile, AFileWithoutTheSectionGetsItAppended)
{
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } const CASES[] = {
        {"after a complete last line, an empty line", "[Other]\r\nA=1\r\n", "[Other]\r\nA=1\r\n" + DEFAULT_SECTION},
        {"after a last line without line end, the next line", "[Other]\r\nA=1", "[Other]\r\nA=1" + DEFAULT_SECTION},
        {"an empty file", "", DEFAULT_SECTION},
        // Behind a Ctrl-Z the section would stay hidden from every reader: it
        // goes where the text ends, and what followed the Ctrl-Z is cut off.
        {"at a Ctrl-Z", "[Other]\r\nA=1\r\n\x1a" + std::string(500, 'j'), "[Other]\r\nA=1\r\n" + DEFAULT_SECTION},
        {"at a Ctrl-Z with nothing behind it", "A=1\x1a", "A=1" + DEFAULT_SECTION},
    };
    for (const Case& c : CASES) {
        Put("RUZUZARU.INI", c.before);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "") << c.name;
        EXPECT_EQ(Get("RUZUZARU.INI"), c.after) << c.name;
        EXPECT_EQ(Field("Line_Left_Mute="), 1) << c.name;
        EXPECT_EQ(Field("GF1_Left_Mute="), 0) << c.name << ": the defaults are in force";
        // The next run finds the section and leaves the file alone.
        EXPECT_EQ(Load(), "");
        EXPECT_EQ(Get("RUZUZARU.INI"), c.after) << c.name;
    }
}

TEST_F(SettingsFile, WithoutAUsableUltradirNothingIsLoadedAndTheRunEnds)
{
    struct Case {
        const char* ultradir;  // nullptr: not set
        SettingsLoad result;
        const char* message;
    } const CASES[] = {
        {nullptr, SETTINGS_NO_ULTRADIR, "Error: ULTRADIR environment variable not found.\r\n"},
        {"C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\A", SETTINGS_ULTRADIR_TOO_LONG,
         "Error: ULTRADIR is longer than 66 characters.\r\n"},
    };
    for (const Case& c : CASES) {
        if (c.ultradir)
            setenv("ULTRADIR", c.ultradir, 1);
        else
            unsetenv("ULTRADIR");
        card->ClearTrace();
        EXPECT_EQ(Load(), c.message);
        EXPECT_EQ(loaded, c.result);
        EXPECT_TRUE(SettingsEndRun(loaded));
        EXPECT_EQ(Field("GF1_Left_Mute="), 1) << "the driver-selection values stay";
        EXPECT_TRUE(card->Trace().empty());
        EXPECT_FALSE(Get("RUZUZARU.INI"));
    }
    for (SettingsLoad going : {SETTINGS_LOADED, SETTINGS_READ_ONLY, SETTINGS_UNREAD})
        EXPECT_FALSE(SettingsEndRun(going)) << going;
}

TEST_F(SettingsFile, AFileThatCannotBeOpenedNorCreatedIsReportedAndNotRead)
{
    setenv("ULTRADIR", "C:\\NOWHERE", 1);
    EXPECT_EQ(Load(), "Error creating RUZUZARU.INI ...\r\n");
    EXPECT_EQ(loaded, SETTINGS_UNREAD);
    EXPECT_EQ(Field("GF1_Left_Mute="), 1) << "the driver-selection values stay";
    EXPECT_EQ(Save(), "Error updating RUZUZARU.INI: settings not saved.\r\n");
}

// The user protected the file: its levels are the ones wanted, and it stays
// as it is, backup and all.
TEST_F(SettingsFile, AReadOnlyFileIsReadAndLeftAlone)
{
    struct Case {
        const char* name;
        std::string file;
        int gf1LeftMute;
    } const CASES[] = {
        {"with the section", "[DOS Levels]\r\nGF1_Left_Mute=1\r\nLine_Left=-7\r\n", 1},
        {"without it: the factory levels, nothing appended", "[Other]\r\nLine_Left=-7\r\n", 0},
    };
    for (const Case& c : CASES) {
        Put("RUZUZARU.INI", c.file);
        Put("RUZUZARU.BAK", "older");
        ReadOnly("RUZUZARU.INI");
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "") << c.name;
        EXPECT_EQ(loaded, SETTINGS_READ_ONLY) << c.name;
        EXPECT_EQ(Field("GF1_Left_Mute="), c.gf1LeftMute) << c.name;
        EXPECT_EQ(Field("Line_Left="), c.gf1LeftMute ? -7 : 0) << c.name;
        // Nothing to say when the run changed nothing (QUILLON.BAT runs the
        // mixer tool at every start); a change that is not kept is said.
        EXPECT_EQ(Save(), "") << c.name;
        channelSettings[CHANNEL_MIC].muteRight ^= 1;
        EXPECT_EQ(Save(), "RUZUZARU.INI is read-only: settings not saved.\r\n") << c.name;
        EXPECT_EQ(Get("RUZUZARU.INI"), c.file) << c.name;
        EXPECT_EQ(Get("RUZUZARU.BAK"), "older") << c.name;
        fs::remove(Path(".dosattr"));
    }
}

// No RUZUZARU.INI beside a RUZUZARU.BAK: an update failed twice, or the file
// was deleted. The backup holds the user's levels; the factory file would
// replace them at the next update.
TEST_F(SettingsFile, AMissingFileIsMadeFromTheBackup)
{
    const std::string RESTORED = "RUZUZARU.INI restored from RUZUZARU.BAK.\r\n";
    struct Case {
        const char* name;
        std::string backup;
        std::string made;
        int lineLeft;
        bool updated;  // by the next run, which writes only a file that changes
    } const CASES[] = {
        {"byte for byte", "; mine\n[DOS Levels]\nLine_Left=-7\r\n\0x\r\n\x1atail"s,
         "; mine\n[DOS Levels]\nLine_Left=-7\r\n\0x\r\n\x1atail"s, -7, true},
        {"a backup without the section gets it", "[Other]\r\n", "[Other]\r\n" + DEFAULT_SECTION, 0, false},
    };
    for (const Case& c : CASES) {
        fs::remove(Path("RUZUZARU.INI"));
        Put("RUZUZARU.BAK", c.backup);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), RESTORED) << c.name;
        EXPECT_EQ(loaded, SETTINGS_LOADED) << c.name;
        EXPECT_EQ(Field("Line_Left="), c.lineLeft) << c.name;
        EXPECT_EQ(Get("RUZUZARU.INI"), c.made) << c.name;
        EXPECT_EQ(Get("RUZUZARU.BAK"), c.backup) << c.name;
        // The update that follows keeps the file made as the new backup.
        EXPECT_EQ(Save(), "") << c.name;
        EXPECT_EQ(Get("RUZUZARU.BAK"), c.updated ? c.made : c.backup) << c.name;
        EXPECT_EQ(Load(), "") << c.name;
        EXPECT_EQ(Field("Line_Left="), c.lineLeft) << c.name;
    }
}

// When no whole copy of the backup can be made, the backup stays as it was
// and no factory file is made; the levels still come from the backup when it
// reads. A backup that does not read is never taken for one without levels:
// nothing is written, and the factory levels are in force, said as such.
TEST_F(SettingsFile, ABackupThatCannotBeCopiedIsKept)
{
    const std::string MINE = "[DOS Levels]\r\nLine_Left=-7\r\n";
    const std::string CANNOT_CREATE = "Error creating RUZUZARU.INI ...\r\n";
    const std::string CANNOT_READ = "Error reading RUZUZARU.BAK ...\r\n";
    struct Case {
        const char* rules;
        const std::string& message;
        SettingsLoad result;
        int lineLeft;
    } const CASES[] = {
        {"open:RUZUZARU.BAK=5", CANNOT_READ, SETTINGS_FACTORY, 0},
        {"open:RUZUZARU.BAK=4", CANNOT_READ, SETTINGS_FACTORY, 0},
        {"read:RUZUZARU.BAK#1=critical2", CANNOT_READ, SETTINGS_FACTORY, 0},
        // Read, but it does not read again for its copy, or for the check.
        {"open:RUZUZARU.BAK#2=critical2", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"open:RUZUZARU.BAK#3=critical2", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"create:RUZUZARU.IN$=5", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"write:RUZUZARU.IN$=critical0", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"diskfull=10", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"close:RUZUZARU.IN$#1=critical2", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        // Every write reported as made: only reading the copy back shows
        // that it holds nothing, or a part of the backup.
        {"silentfull=0", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"silentfull=20", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"open:RUZUZARU.IN$#1=critical2", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},  // no check
        // Whole, but not put in place; its removal failing too leaves it,
        // never to be read.
        {"rename:RUZUZARU.IN$=5", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        {"silentfull=20,delete:RUZUZARU.IN$=5", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
        // The finding of the sweep: a failed copy whose delete fails.
        {"silentfull=20,delete:RUZUZARU.INI=5", CANNOT_CREATE, SETTINGS_FROM_BACKUP, -7},
    };
    for (const Case& c : CASES) {
        fs::remove(Path("RUZUZARU.INI"));
        fs::remove(Path("RUZUZARU.IN$"));
        Put("RUZUZARU.BAK", MINE);
        Faults(c.rules);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), c.message) << c.rules;
        EXPECT_EQ(loaded, c.result) << c.rules;
        EXPECT_EQ(Field("Line_Left="), c.lineLeft) << c.rules;
        EXPECT_EQ(Field("GF1_Left_Mute="), c.result == SETTINGS_FACTORY ? 0 : 1) << c.rules;
        EXPECT_EQ(Save(), "Error updating RUZUZARU.INI: settings not saved.\r\n") << c.rules;
        Faults("");
        EXPECT_FALSE(Get("RUZUZARU.INI")) << c.rules;
        EXPECT_EQ(Get("RUZUZARU.BAK"), MINE) << c.rules;
        // Once the disk answers again the file is made from the backup, over
        // whatever stayed under the temporary name.
        EXPECT_EQ(Load(), "RUZUZARU.INI restored from RUZUZARU.BAK.\r\n") << c.rules;
        EXPECT_EQ(Field("Line_Left="), -7) << c.rules;
        EXPECT_EQ(Get("RUZUZARU.INI"), MINE) << c.rules;
        EXPECT_FALSE(Get("RUZUZARU.IN$")) << c.rules;
    }
}

// A disk behind a cache that reports every write and close as made keeps
// only what fit. What the load writes is trusted only once it reads back:
// the factory file and the file with the section appended that do not are
// never put in place, so RUZUZARU.INI stays as it was (missing, or its text
// alone); the factory levels are in force but not taken for kept, and the
// next run with room makes them.
TEST_F(SettingsFile, WhatTheLoadWritesIsTrustedOnlyOnceItReadsBack)
{
    const std::string OTHER = "[Other]\r\nA=1\r\n\x1atail";  // the section goes where the text ends
    struct Case {
        const char* rules;
        std::optional<std::string> before;  // nullopt: no file
    } const CASES[] = {
        {"silentfull=0", std::nullopt},   {"silentfull=100", std::nullopt},
        {"silentfull=395", std::nullopt},  // all but the last line end
        {"diskfull=100", std::nullopt},   {"diskfull=100,open:RUZUZARU.INI#3=3", std::nullopt},
        {"silentfull=0", OTHER},          {"silentfull=30", OTHER},
        {"diskfull=30", OTHER},           {"diskfull=30,open:RUZUZARU.INI#3=3", OTHER},
        {"delete:RUZUZARU.INI=5", OTHER},  // the old file stays: nothing put in place
    };
    for (const Case& c : CASES) {
        fs::remove(Path("RUZUZARU.INI"));
        if (c.before)
            Put("RUZUZARU.INI", *c.before);
        Faults(c.rules);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "Error creating RUZUZARU.INI ...\r\n") << c.rules;
        EXPECT_EQ(loaded, SETTINGS_FACTORY) << c.rules;
        EXPECT_EQ(Field("GF1_Left_Mute="), 0) << c.rules << ": the factory levels";
        EXPECT_EQ(Save(), "Error updating RUZUZARU.INI: settings not saved.\r\n") << c.rules;
        Faults("");
        EXPECT_EQ(Get("RUZUZARU.INI"), c.before) << c.rules;
        EXPECT_FALSE(Get("RUZUZARU.BAK")) << c.rules;
        EXPECT_FALSE(Get("RUZUZARU.IN$")) << c.rules;
        EXPECT_EQ(Load(), "") << c.rules;
        EXPECT_EQ(loaded, SETTINGS_LOADED) << c.rules;
        std::string text = c.before ? c.before->substr(0, c.before->find('\x1a')) : "";
        EXPECT_EQ(Get("RUZUZARU.INI"), text + DEFAULT_SECTION) << c.rules;
    }
}

// The update is trusted only once the new file reads back as made, and put
// in place only then: each failure leaves the state the manual's table
// gives, with the user's levels in RUZUZARU.INI or, said so, RUZUZARU.BAK.
TEST_F(SettingsFile, AnUpdateThatDoesNotReadBackIsNeverPutInPlace)
{
    const std::string MINE = "; mine\n[DOS Levels]\nLine_Left=7\n";
    const std::string NOT_SAVED = "Error updating RUZUZARU.INI: settings not saved.\r\n";
    const std::string KEPT =
        "Error updating RUZUZARU.INI: settings not saved, previous version kept in RUZUZARU.BAK.\r\n";
    const std::optional<std::string> OLDER = "older";
    struct Case {
        const char* rules;
        std::string message;
        std::optional<std::string> ini, bak;
        bool temporaryStays = false;  // its removal failed: never read
    } const CASES[] = {
        {"silentfull=0", NOT_SAVED, MINE, OLDER},
        {"silentfull=30", NOT_SAVED, MINE, OLDER},
        {"diskfull=30", NOT_SAVED, MINE, OLDER},
        {"create:RUZUZARU.IN$=critical0", NOT_SAVED, MINE, OLDER},
        {"read:RUZUZARU.IN$#1=5", NOT_SAVED, MINE, OLDER},  // the new file does not read for its check
        {"silentfull=0,rename:RUZUZARU.BAK=5", NOT_SAVED, MINE, OLDER},
        // The sweep's finding: the drive stops answering from the fifth
        // write on.
        {"write:RUZUZARU.IN$#5=critical2,delete:RUZUZARU.IN$=critical2,create:RUZUZARU.IN$#2=critical2", NOT_SAVED,
         MINE, OLDER, true},
        {"delete:RUZUZARU.BAK=5", NOT_SAVED, MINE, OLDER},
        {"rename:RUZUZARU.INI=critical2", NOT_SAVED, MINE, std::nullopt},
        {"rename:RUZUZARU.IN$=5", NOT_SAVED, MINE, std::nullopt},  // the backup renamed back
        {"rename:RUZUZARU.IN$=5,rename:RUZUZARU.BAK=5", KEPT, std::nullopt, MINE},
    };
    for (const Case& c : CASES) {
        fs::remove(Path("RUZUZARU.IN$"));
        Put("RUZUZARU.INI", MINE);
        Put("RUZUZARU.BAK", "older");
        Faults(c.rules);
        channelSettings[CHANNEL_LINE].levelLeft = -5;
        EXPECT_EQ(Save(), c.message) << c.rules;
        Faults("");
        EXPECT_EQ(Get("RUZUZARU.INI"), c.ini) << c.rules;
        EXPECT_EQ(Get("RUZUZARU.BAK"), c.bak) << c.rules;
        EXPECT_EQ(Get("RUZUZARU.IN$").has_value(), c.temporaryStays) << c.rules;
        // The next run loads the levels of before, from RUZUZARU.BAK when
        // RUZUZARU.INI is gone.
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), c.ini ? "" : "RUZUZARU.INI restored from RUZUZARU.BAK.\r\n") << c.rules;
        EXPECT_EQ(Field("Line_Left="), 7) << c.rules;
    }
}

// A temporary file that stayed (its removal failed, or a reset came) is
// never read, and the next update writes over it.
TEST_F(SettingsFile, AStaleTemporaryFileIsNeverTrusted)
{
    const std::string MINE = "[DOS Levels]\r\nLine_Left=7\r\n";
    for (const std::string& stale : {"[DOS Levels]\r\nLine_Left=-9\r\n"s, "[DOS Le"s, std::string(3000, 'x')}) {
        fs::remove(Path("RUZUZARU.BAK"));
        Put("RUZUZARU.INI", MINE);
        Put("RUZUZARU.IN$", stale);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "");
        EXPECT_EQ(Field("Line_Left="), 7);
        EXPECT_EQ(Save(), "") << "the missing keys written";
        EXPECT_EQ(Get("RUZUZARU.BAK"), MINE);
        EXPECT_FALSE(Get("RUZUZARU.IN$"));
        std::optional<std::string> whole = Get("RUZUZARU.INI");
        Put("RUZUZARU.IN$", stale);
        EXPECT_EQ(Load(), "");
        EXPECT_EQ(Save(), "") << "nothing changed: nothing written";
        EXPECT_EQ(Get("RUZUZARU.IN$"), stale);
        EXPECT_EQ(Get("RUZUZARU.BAK"), MINE);
        channelSettings[CHANNEL_LINE].levelLeft = -5;
        EXPECT_EQ(Save(), "");
        EXPECT_EQ(Get("RUZUZARU.BAK"), whole);
        EXPECT_FALSE(Get("RUZUZARU.IN$"));
        EXPECT_EQ(Load(), "");
        EXPECT_EQ(Field("Line_Left="), -5);
    }
}

// A text file opened to check takes the writes that made it and compares
// each with the bytes it holds, from an offset on; a difference, or a file
// that ends too soon, is a write fault (0x1D).
TEST_F(SettingsFile, AFileOpenedToCheckComparesEachWriteWithWhatItHolds)
{
    const std::string WRITTEN = "head\r\nab\r\n" + std::string(300, 'x') + "\r\n";
    struct Case {
        const char* name;
        std::string file;
        DosError error;
    } const CASES[] = {
        {"the same bytes", WRITTEN, DOS_OK},
        {"one byte differs", "head\r\nab\r\n" + std::string(299, 'x') + "y\r\n", 0x1D},
        {"the last line end missing", "head\r\nab\r\n" + std::string(300, 'x') + "\r", 0x1D},
        {"empty", "", 0x1D},
        {"one byte more", WRITTEN + "x", 0x1D},
        {"a Ctrl-Z more", WRITTEN + "\x1a", 0x1D},
        {"a piece more", WRITTEN + std::string(200, 'x'), 0x1D},
    };
    for (const Case& c : CASES) {
        Put("CHECK.TXT", c.file);
        LfTextFile file;
        DosError error = TextOpen(&file, "C:\\ULTRA\\CHECK.TXT", TEXT_CHECK);
        if (error == DOS_OK) {
            TextPrint(&file, "head\n");
            TextWriteLine(&file, "ab", 2);
            TextWriteLine(&file, std::string(300, 'x').c_str(), 300);
            error = TextClose(&file);
        }
        EXPECT_EQ(error, c.error) << c.name;
        EXPECT_EQ(Get("CHECK.TXT"), c.file) << c.name << ": a check writes nothing";
    }
}

// A file that is there but did not open or read through holds the user's
// levels: it is neither emptied nor made afresh, and the update that follows
// does not write values that were never read from it.
TEST_F(SettingsFile, AFileThatFailsToLoadIsLeftForTheUpdateToKeep)
{
    const std::string MINE = "[DOS Levels]\r\nLine_Left=7\r\n";
    const std::string FAR = ";" + std::string(300, 'x') + "\r\n" + MINE;  // the section past the first read
    const std::string NOT_SAVED = "Error updating RUZUZARU.INI: settings not saved.\r\n";
    struct Case {
        const char* rules;
        std::string file;
        const char* loadMessage;
    } const CASES[] = {
        {"open:RUZUZARU.INI=4", MINE, "Error creating RUZUZARU.INI ...\r\n"},
        {"open:RUZUZARU.INI=critical2", MINE, "Error creating RUZUZARU.INI ...\r\n"},
        {"read:RUZUZARU.INI=5", MINE, "Error reading RUZUZARU.INI ...\r\n"},
        {"read:RUZUZARU.INI#2=5", FAR, "Error reading RUZUZARU.INI ...\r\n"},
        {"read:RUZUZARU.INI#2=5", "[Other]\r\n" + FAR, "Error reading RUZUZARU.INI ...\r\n"},
        // A section appended that did not come out whole.
        {"diskfull=40", "[Other]\r\n", "Error creating RUZUZARU.INI ...\r\n"},
    };
    for (const Case& c : CASES) {
        Put("RUZUZARU.INI", c.file);
        Put("RUZUZARU.BAK", "older");
        Faults(c.rules);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), c.loadMessage) << c.rules;
        channelSettings[CHANNEL_LINE].levelLeft = -5;
        EXPECT_EQ(Save(), NOT_SAVED) << c.rules;
        Faults("");
        EXPECT_EQ(Get("RUZUZARU.INI"), c.file) << c.rules;
        EXPECT_EQ(Get("RUZUZARU.BAK"), "older") << c.rules;
        // Once the disk answers again the levels are read as they were kept.
        if (c.file.find("Line_Left=7") != std::string::npos) {
            EXPECT_EQ(Load(), "") << c.rules;
            EXPECT_EQ(Field("Line_Left="), 7) << c.rules;
        }
    }
}

// ---------------------------------------------------------------- the update

TEST_F(SettingsFile, TheUpdateRenewsTheEntryLinesAndKeepsTheRest)
{
    const std::string ENTRIES = Entries();
    const std::string LONG(600, 'x');
    struct Case {
        const char* name;
        std::string before;
        std::string after;
    } const CASES[] = {
        {"a file as the loader makes it", DEFAULT_SECTION, "\r\n[DOS Levels]\r\n" + ENTRIES},
        {"comments stay, empty lines of the section go, missing keys follow in table order",
         "[DOS Levels]\r\n;comment\r\n\r\nMic_Right=7\r\n  \r\n\r\n",
         "[DOS Levels]\r\n;comment\r\nMic_Right=0\r\n  \r\n" + Entries({"Mic_Right="})},
        {"lines keep their order", "[DOS Levels]\r\nMic_Left=1\r\nLine_Left=2\r\n",
         "[DOS Levels]\r\nMic_Left=0\r\nLine_Left=-5\r\n" + Entries({"Mic_Left=", "Line_Left="})},
        {"one empty line before the next section, whose text is copied unchanged",
         "Head=1\r\n[DOS Levels]\r\n\r\n[Next]\r\n\r\nLine_Left=9\r\n \r\n[Last]",
         "Head=1\r\n[DOS Levels]\r\n" + ENTRIES + "\r\n[Next]\r\n\r\nLine_Left=9\r\n \r\n[Last]\r\n"},
        {"the first key of a line in table order names it, the rest of the line goes",
         "[DOS Levels]\r\nMic_Left=3 Mic_Right=4\r\nCD_Left=1 Line_Right=2\r\n",
         "[DOS Levels]\r\nMic_Left=0\r\nLine_Right=0\r\n" + Entries({"Mic_Left=", "Line_Right="})},
        {"a key on two lines, a commented-out entry", "[DOS Levels]\r\nLine_Left=1\r\n;Line_Left=2\r\n",
         "[DOS Levels]\r\nLine_Left=-5\r\nLine_Left=-5\r\n" + Entries({"Line_Left="})},
        {"a second header ends the section", "[DOS Levels]\r\n[DOS Levels]\r\nLine_Left=1\r\n",
         "[DOS Levels]\r\n" + ENTRIES + "\r\n[DOS Levels]\r\nLine_Left=1\r\n"},
        {"bare line feeds and carriage returns inside lines", "a\rb\n[DOS Levels]\n;c\r\rd\n",
         "ab\r\n[DOS Levels]\r\n;cd\r\n" + ENTRIES},
        {"nothing after a Ctrl-Z", "[DOS Levels]\r\n;c\r\n\x1a;gone\r\n", "[DOS Levels]\r\n;c\r\n" + ENTRIES},
        {"a line longer than 511 characters becomes two", LONG + "\r\n[DOS Levels]\r\n",
         LONG.substr(0, 511) + "\r\n" + LONG.substr(511) + "\r\n[DOS Levels]\r\n" + ENTRIES},
        {"a line of 511 characters stays one", LONG.substr(0, 511) + "\r\n[DOS Levels]\r\n",
         LONG.substr(0, 511) + "\r\n[DOS Levels]\r\n" + ENTRIES},
        {"a line with one bracket stays in its place inside the section",
         "[DOS Levels]\r\n; see [notes\r\nMic_Left=1\r\nx]\r\n",
         "[DOS Levels]\r\n; see [notes\r\nMic_Left=0\r\nx]\r\n" + Entries({"Mic_Left="})},
        {"NUL bytes are copied with their lines, in the head, the section and the tail",
         "A=1\0B=2\r\n[DOS Levels]\r\n\0\r\n;\0\r\n[Other]\r\nA=1\0B=2\r\n"s,
         "A=1\0B=2\r\n[DOS Levels]\r\n\0\r\n;\0\r\n"s + ENTRIES + "\r\n[Other]\r\nA=1\0B=2\r\n"s},
    };
    for (const Case& c : CASES) {
        Put("RUZUZARU.INI", c.before);
        Put("RUZUZARU.BAK", "the old backup");
        ResetChannelDefaults();
        channelSettings[CHANNEL_LINE].levelLeft = -5;
        EXPECT_EQ(Save(), "") << c.name;
        EXPECT_EQ(Get("RUZUZARU.INI"), c.after) << c.name;
        EXPECT_EQ(Get("RUZUZARU.BAK"), c.before) << c.name;
    }
}

TEST_F(SettingsFile, AnUpdateWithoutTheSectionCopiesTheFileAndSaysSo)
{
    Put("RUZUZARU.INI", "[Other]\nA=1\n");
    EXPECT_EQ(Save(), "Error: [DOS Levels] section not present.\r\n");
    EXPECT_EQ(Get("RUZUZARU.INI"), "[Other]\r\nA=1\r\n");
    EXPECT_EQ(Get("RUZUZARU.BAK"), "[Other]\nA=1\n");
}

// The first run writes the key the file lacks; a run that changes nothing
// after it writes nothing, also on a disk that takes no write at all (a
// write-protected boot disk, a CF card or a floppy written at every start).
TEST_F(SettingsFile, ARunWithoutChangesWritesNothing)
{
    const std::string MINE = "; mine\r\n[DOS Levels]\r\nCD_Left=-3\r\n\r\n[Tail]\r\nx=1\r\n";
    Put("RUZUZARU.INI", MINE);
    SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
    Load();
    EXPECT_EQ(Save(), "");
    std::optional<std::string> whole = Get("RUZUZARU.INI");
    EXPECT_NE(whole, MINE);
    EXPECT_EQ(Get("RUZUZARU.BAK"), MINE);
    for (const char* rules : {"", "create:*=critical0,write:*=critical0,rename:*=critical0,delete:*=critical0"}) {
        Faults(rules);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "") << rules;
        EXPECT_EQ(Field("CD_Left="), -3) << rules;
        EXPECT_EQ(Save(), "") << rules;
        Faults("");
        EXPECT_EQ(Get("RUZUZARU.INI"), whole) << rules;
        EXPECT_EQ(Get("RUZUZARU.BAK"), MINE) << rules;
    }
    // A file the update would mend (a key missing) on a disk that takes no
    // write: a run that changed nothing says nothing, since the file holds
    // its levels; one that changed a level says that it was not saved.
    const char* PROTECTED = "create:*=critical0,write:*=critical0,rename:*=critical0,delete:*=critical0";
    for (bool change : {false, true}) {
        Put("RUZUZARU.INI", MINE);
        Faults(PROTECTED);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        EXPECT_EQ(Load(), "") << change;
        if (change)
            channelSettings[CHANNEL_CD].levelLeft = -4;
        EXPECT_EQ(Save(), change ? "Error updating RUZUZARU.INI: settings not saved.\r\n" : "") << change;
        Faults("");
        EXPECT_EQ(Get("RUZUZARU.INI"), MINE) << change;
        EXPECT_EQ(Get("RUZUZARU.BAK"), MINE) << change;
    }
    // Any difference is written: a byte after a Ctrl-Z, a line end, a key.
    for (const std::string& more : {"\x1a"s, "x"s, "\r"s}) {
        Put("RUZUZARU.INI", *whole + more);
        SelectMixerDriver(CardConfig{0x32C, 0x220, 1, 1, 11, 5}, BOARD_CODEC);
        Load();
        EXPECT_EQ(Save(), "");
        EXPECT_EQ(Get("RUZUZARU.BAK"), *whole + more);
    }
}

TEST_F(SettingsFile, AnUpdateThatCannotBeMadeLeavesTheSettingsFileAsItWas)
{
    const std::string MINE = "[DOS Levels]\r\nLine_Left=7\r\n";
    const std::string NOT_SAVED = "Error updating RUZUZARU.INI: settings not saved.\r\n";
    struct Case {
        const char* name;
        std::optional<std::string> ini;
        std::optional<std::string> bak;
        const char* readOnly;
    } const CASES[] = {
        // DOS would let the old backup stay and the rename fail, and the old
        // backup be copied over the settings.
        {"a read-only backup", MINE, std::string("older"), "RUZUZARU.BAK"},
        // DOS renames a read-only file: the user's protected file would be
        // moved aside and replaced with values never read from it.
        {"a read-only settings file", MINE, std::string("older"), "RUZUZARU.INI"},
        // The old backup may hold the only copy of the settings.
        {"no settings file", std::nullopt, std::string("older"), nullptr},
    };
    for (const Case& c : CASES) {
        fs::remove(Path("RUZUZARU.INI"));
        fs::remove(Path(".dosattr"));
        if (c.ini)
            Put("RUZUZARU.INI", *c.ini);
        Put("RUZUZARU.BAK", *c.bak);
        if (c.readOnly)
            ReadOnly(c.readOnly);
        EXPECT_EQ(Save(), NOT_SAVED) << c.name;
        EXPECT_EQ(Get("RUZUZARU.INI"), c.ini) << c.name;
        EXPECT_EQ(Get("RUZUZARU.BAK"), c.bak) << c.name;
    }
}

}  // namespace
