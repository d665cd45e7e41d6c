// Formatted output and bounded strings: both builds write these same bytes.
#include <gtest/gtest.h>

#include <string>

#include "runtime/format.h"
#include "runtime/text.h"

namespace {

// What Print writes to standard output.
template <typename... Args>
std::string Printed(const char* format, Args... args)
{
    // Capturing must start before Print runs and ends when the text is fetched; googletest allows
    // one capture of standard output at a time, so calls to this helper cannot be nested.
    testing::internal::CaptureStdout();
    Print(format, args...);
    return testing::internal::GetCapturedStdout();
}

// Every value goes in as an int, even for the unsigned conversions, so -1 under %u comes out as
// its 32-bit pattern, 4294967295. The %% row consumes no argument.
TEST(Format, NumbersWithWidthsAndFlags)
{
    struct Case {
        const char* format;
        int value;
        const char* text;
    } const CASES[] = {
        {"%d", 0, "0"},
        {"%d", -128, "-128"},
        {"%i", 2147483647, "2147483647"},
        {"%3i", -35, "-35"},
        {"%3i", 5, "  5"},
        {"%2i", 0, " 0"},
        {"%-4d|", 7, "7   |"},
        {"%03u", 2, "002"},
        {"%03u", 101, "101"},
        {"%04X", 0xab, "00AB"},
        {"%x", 0x32c, "32c"},
        {"%05d", -42, "-0042"},
        {"%c", 'q', "q"},
        {"100%%", 0, "100%"},
        {"%u", -1, "4294967295"},
        {"%d", -2147483647 - 1, "-2147483648"},
    };
    for (const Case& c : CASES)
        EXPECT_EQ(Printed(c.format, c.value), c.text) << c.format;
}

TEST(Format, StringsArePaddedAndCut)
{
    EXPECT_EQ(Printed("[%-19s][%5s][%.2s]", "Line input", "ab", "xyz"), "[Line input         ][   ab][xy]");
}

// Line feeds inside a %s argument are expanded as well as those of the format: "a\nb" comes out as
// a, CR LF, b.
TEST(Format, PrintWritesEachLineEndAsCrLf) { EXPECT_EQ(Printed("\n%s\n%d\n", "a\nb", 5), "\r\na\r\nb\r\n5\r\n"); }

TEST(Format, LongOutputLeavesNothingOut)
{
    std::string long_text(1000, 'x');
    EXPECT_EQ(Printed("%s\n", long_text.c_str()), long_text + "\r\n");
}

TEST(Text, BoundedCopiesAndSearches)
{
    // Six bytes hold five characters and the terminating NUL. After "abc" two places are left, so
    // "defg" is cut to "de" and the append reports false.
    char buffer[6] = "";
    EXPECT_TRUE(TextAppend(buffer, sizeof buffer, "abc"));
    EXPECT_FALSE(TextAppend(buffer, sizeof buffer, "defg"));
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_FALSE(TextAppend(buffer, sizeof buffer, "f"));
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_STREQ(TextFind("x[DOS Levels]y", "[DOS Levels]"), "[DOS Levels]y");
    EXPECT_EQ(TextFind("[dos levels]", "[DOS Levels]"), nullptr);
    EXPECT_STREQ(TextFindChar("a,b,c", ','), ",b,c");
}

TEST(Text, OnlyAsciiLettersChangeCase)
{
    for (int c = 0; c < 256; c++) {
        char byte = static_cast<char>(c);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Upper and lower case differ only in bit 0x20: 'a' is 0x61, 'A' 0x41. Other bytes must
        // keep that bit, or '[' (0x5B) would become '{' (0x7B).
        EXPECT_EQ(AsciiUpper(byte), letter ? static_cast<char>(c & ~0x20) : byte) << c;
        EXPECT_EQ(AsciiLower(byte), letter ? static_cast<char>(c | 0x20) : byte) << c;
    }
}

}  // namespace
