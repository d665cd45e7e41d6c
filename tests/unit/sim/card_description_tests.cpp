// The VCARD description: what it parses to, how it prints, and why a bad one is refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/unit/sim/sim_card.h"

using ::testing::HasSubstr;

namespace {

using namespace sim_test;

// ================================================================ descriptions

struct GoodDescription {
    const char* text;
    bool hasCard;
    uint8_t revision;
    uint16_t base;
    CodecKind codec;
    // Zero when the text names no port: plain rev=0a gives a BOARD codec with port 0, while
    // codec=32c gives BOARD with 0x32C.
    uint16_t codecPort;
    // Read as decimal, unlike base: ram=512 is 512 KB, but base=240 is port 0x240.
    uint16_t ramKb;
};

// The table fixes the defaults as well as the keys. Without codec=, revisions 09 and 0a get a
// board CODEC while 06 and 6f get none. With rev=none the other fields still hold defaults, and a
// daughter card can sit on the bus alone. Blanks around items, capitals and a 0x prefix are
// accepted.
TEST(CardDescription, ParsesGoodDescriptions)
{
    const GoodDescription CASES[] = {
        {"", true, 0x0A, 0x220, CodecKind::BOARD, 0, 1024},
        {"none", false, 0x0A, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=0a", true, 0x0A, 0x220, CodecKind::BOARD, 0, 1024},
        {"rev=9,base=240,ram=512", true, 0x09, 0x240, CodecKind::BOARD, 0, 512},
        {"rev=0b,codec=32c", true, 0x0B, 0x220, CodecKind::BOARD, 0x32C, 1024},
        {"rev=0a,codec=3fc", true, 0x0A, 0x220, CodecKind::BOARD, 0x3FC, 1024},
        {"rev=0a,codec=none", true, 0x0A, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=06", true, 0x06, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=ff,codec=530", true, 0xFF, 0x220, CodecKind::DAUGHTER, 0x530, 1024},
        {"rev=6f,ram=0", true, 0x6F, 0x220, CodecKind::NONE, 0, 0},
        {"rev=none", false, 0x0A, 0x220, CodecKind::NONE, 0, 1024},
        {"rev=none,codec=530", false, 0x0A, 0x220, CodecKind::DAUGHTER, 0x530, 1024},
        {" REV=0x0A , Base=0X260 ", true, 0x0A, 0x260, CodecKind::BOARD, 0, 1024},
    };
    for (const GoodDescription& c : CASES) {
        SCOPED_TRACE(c.text);
        CardDescription card;
        std::string error;
        // ASSERT rather than EXPECT: after a failed parse the field checks below would only add
        // noise.
        ASSERT_TRUE(CardDescription::Parse(c.text, &card, &error)) << error;
        EXPECT_EQ(card.hasCard, c.hasCard);
        EXPECT_EQ(card.revision, c.revision);
        EXPECT_EQ(card.basePort, c.base);
        EXPECT_EQ(card.codec, c.codec);
        EXPECT_EQ(card.codecPort, c.codecPort);
        EXPECT_EQ(card.ramKb, c.ramKb);

        CardDescription again;
        // Format need not give back the input. For example, rev=0a comes back with its base and
        // ram spelled out, so the check is that a second parse yields an equal card. A field that
        // Format dropped while it held an unusual value would show up here.
        ASSERT_TRUE(CardDescription::Parse(card.Format(), &again, &error)) << card.Format() << ": " << error;
        EXPECT_EQ(again, card) << card.Format();
    }
}

// Both parses go into the same CardDescription, so the second also proves that Parse starts from
// defaults instead of merging into what the object held.
TEST(CardDescription, ParsesFaults)
{
    CardDescription card;
    std::string error;
    ASSERT_TRUE(CardDescription::Parse("rev=0a,busy=forever,answer=once,id=0,readback=none", &card, &error)) << error;
    EXPECT_TRUE(card.busyForever);
    EXPECT_TRUE(card.answerOnce);
    EXPECT_EQ(card.codecId, 0);
    EXPECT_EQ(card.readback, ReadbackKind::NONE);
    // Format writes keys in its own fixed order. The CODEC is not mentioned because it is the one
    // revision 0a has anyway.
    EXPECT_EQ(card.Format(), "rev=0a,base=220,ram=1024,busy=forever,answer=once,id=0,readback=none");

    ASSERT_TRUE(CardDescription::Parse("rev=06,codec=530,busy=250,readback=aa,answer=always", &card, &error)) << error;
    // busy= is a decimal count, so 250 is 250 reads, while readback=aa is a hex byte.
    EXPECT_EQ(card.busyReads, 250u);
    // busyForever, answerOnce and the id of 0 were set by the first parse and must be gone.
    EXPECT_FALSE(card.busyForever);
    EXPECT_FALSE(card.answerOnce);
    EXPECT_EQ(card.readback, ReadbackKind::FIXED);
    EXPECT_EQ(card.readbackValue, 0xAA);
    // answer=always is the default and is left out. codec=530 has to be printed, since revision 06
    // has no CODEC of its own.
    EXPECT_EQ(card.Format(), "rev=06,base=220,ram=1024,codec=530,busy=250,readback=aa");
}

TEST(CardDescription, ParsesTheRegisterControlAndRaisedSources)
{
    CardDescription card;
    std::string error;
    ASSERT_TRUE(CardDescription::Parse("rev=06,regctl=no,raise=0xEE", &card, &error)) << error;
    EXPECT_FALSE(card.registerControlReads);
    // raise= takes a hex byte with or without 0x, and prints without it.
    EXPECT_EQ(card.raise, 0xEE);
    EXPECT_EQ(card.Format(), "rev=06,base=220,ram=1024,regctl=no,raise=ee");
    ASSERT_TRUE(CardDescription::Parse("rev=06,regctl=yes", &card, &error)) << error;
    EXPECT_TRUE(card.registerControlReads);
    // Neither regctl=yes, which is the default, nor the raise=ee of the previous parse may appear.
    EXPECT_EQ(card.Format(), "rev=06,base=220,ram=1024");
}

TEST(CardDescription, SoundMemoryAboveItsSizeRepeatsOrReadsFF)
{
    CardDescription card;
    std::string error;
    EXPECT_TRUE(CardDescription::Default().ramRepeats);
    ASSERT_TRUE(CardDescription::Parse("rev=0a,ram=256,ramabove=repeat", &card, &error)) << error;
    EXPECT_TRUE(card.ramRepeats);
    ASSERT_TRUE(CardDescription::Parse("rev=0a,ram=256,ramabove=ff", &card, &error)) << error;
    EXPECT_FALSE(card.ramRepeats);
    // The default, repeat, would be left out of the text, so ramabove shows up just for ff.
    EXPECT_EQ(card.Format(), "rev=0a,base=220,ram=256,ramabove=ff");
}

TEST(CardDescription, FormatsTheDefaultAndTheEmptyBus)
{
    EXPECT_EQ(CardDescription::Default().Format(), "rev=0a,base=220,ram=1024");
    EXPECT_EQ(CardDescription::NoCard().Format(), "none");
}

struct BadDescription {
    const char* text;
    // A part of the expected message, enough to tell that the right rule refused the text.
    const char* message;
};

// Three kinds of fault are covered: broken syntax, values out of range, and keys that make no
// sense together. The last kind depends on the whole text: busy=3 is fine on a card with a CODEC
// but refused for rev=06, which has none unless codec= adds one.
TEST(CardDescription, RejectsBadDescriptionsWithAReason)
{
    // A board CODEC sits at a port of the form 3xc: 32c and 3fc parse above, while 530 and 330 are
    // refused here for rev=0a with a message naming 30c. The same 530 is accepted for rev=06 as a
    // daughter card. The sizes and ids next to the limits are refused too: ram=2048, and id=10,
    // which needs more than four bits.
    const BadDescription CASES[] = {
        {"base=220", "rev= is missing"},
        {"rev=100", "bad value '100' for rev"},
        {"rev=xy", "hex byte"},
        {"rev=", "bad value '' for rev"},
        {"rev", "'rev' is not key=value"},
        {"rev=0a,rev=0b", "key 'rev' given twice"},
        {"rev=0a,colour=red", "unknown key 'colour'"},
        {"rev=0a,,ram=512", "empty item"},
        {"rev=0a,", "empty item"},
        {"rev=0a,base=fb00", "bad value 'fb00' for base"},
        {"rev=0a,ram=2048", "bad value '2048' for ram"},
        {"rev=0a,ram=-1", "bad value '-1' for ram"},
        {"rev=0a,ram=1k", "decimal"},
        {"rev=0a,codec=530", "30c"},
        {"rev=0a,codec=330", "30c"},
        {"rev=06,codec=fffe", "bad value 'fffe' for codec"},
        {"rev=06,busy=3", "busy= needs a CODEC"},
        {"rev=0a,codec=none,answer=once", "answer= needs a CODEC"},
        {"rev=0a,busy=soon", "forever"},
        {"rev=0a,answer=twice", "once or always"},
        {"rev=0a,id=10", "bad value '10' for id"},
        {"rev=none,readback=none", "readback= needs a card"},
        {"rev=0a,readback=maybe", "latch, none or a hex byte"},
        {"rev=0a,regctl=maybe", "yes or no"},
        {"rev=none,regctl=no", "regctl= needs a card"},
        {"rev=0a,raise=100", "hex byte"},
        {"none,raise=01", "not key=value"},
        {"rev=0a,ramabove=wrap", "repeat or ff"},
        {"rev=none,ramabove=ff", "ramabove= needs a card"},
    };
    for (const BadDescription& c : CASES) {
        SCOPED_TRACE(c.text);
        CardDescription card;
        std::string error;
        EXPECT_FALSE(CardDescription::Parse(c.text, &card, &error));
        EXPECT_THAT(error, HasSubstr(c.message));
        // The constructor goes by the same rules, but reports a bad text by throwing instead of
        // returning false.
        EXPECT_THROW(VirtualCard{std::string(c.text)}, CardError);
    }
}

}  // namespace
