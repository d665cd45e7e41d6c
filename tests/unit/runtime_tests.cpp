// Formatted output and bounded strings: both builds write these same bytes.
#include <gtest/gtest.h>

#include <string>

#include "runtime/format.h"
#include "runtime/text.h"

namespace {

std::string Format(const char* format, int value)
{
    char buffer[64];
    FormatText(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(Format, NumbersWithWidthsAndFlags)
{
    struct Case {
        const char* format;
        int value;
        const char* text;
    } const CASES[] = {
        {"%d", 0, "0"},           {"%d", -128, "-128"},     {"%i", 2147483647, "2147483647"},
        {"%3i", -35, "-35"},      {"%3i", 5, "  5"},        {"%2i", 0, " 0"},
        {"%-4d|", 7, "7   |"},    {"%03u", 2, "002"},       {"%03u", 101, "101"},
        {"%04X", 0xab, "00AB"},   {"%x", 0x32c, "32c"},     {"%05d", -42, "-0042"},
        {"%c", 'q', "q"},         {"100%%", 0, "100%"},     {"%u", -1, "4294967295"},
        {"%d", -2147483647 - 1, "-2147483648"},
    };
    for (const Case& c : CASES)
        EXPECT_EQ(Format(c.format, c.value), c.text) << c.format;
}

TEST(Format, StringsArePaddedAndCut)
{
    char buffer[64];
    FormatText(buffer, sizeof buffer, "[%-19s][%5s][%.2s]", "Line input", "ab", "xyz");
    EXPECT_STREQ(buffer, "[Line input         ][   ab][xy]");
}

TEST(Format, TheBufferIsNeverOverrun)
{
    char buffer[8] = "zzzzzzz";
    EXPECT_EQ(FormatText(buffer, 5, "%s", "abcdefgh"), 4);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(buffer[5], 'z');
}

TEST(Format, PrintWritesEachLineEndAsCrLf)
{
    testing::internal::CaptureStdout();
    Print("\n%s\n%d\n", "a\nb", 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\r\na\r\nb\r\n5\r\n");
}

TEST(Format, LongOutputLeavesNothingOut)
{
    std::string long_text(1000, 'x');
    testing::internal::CaptureStdout();
    Print("%s\n", long_text.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), long_text + "\r\n");
}

TEST(Text, BoundedCopiesAndSearches)
{
    char buffer[6];
    EXPECT_TRUE(TextCopy(buffer, sizeof buffer, "abc"));
    EXPECT_FALSE(TextAppend(buffer, sizeof buffer, "defg"));
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_FALSE(TextCopy(buffer, sizeof buffer, "0123456789"));
    EXPECT_STREQ(buffer, "01234");
    EXPECT_STREQ(TextFind("x[DOS Levels]y", "[DOS Levels]"), "[DOS Levels]y");
    EXPECT_EQ(TextFind("[dos levels]", "[DOS Levels]"), nullptr);
    EXPECT_TRUE(TextEqual("windir", "windir"));
    EXPECT_FALSE(TextEqual("windir", "WINDIR"));
    EXPECT_STREQ(TextFindChar("a,b,c", ','), ",b,c");
}

}  // namespace
