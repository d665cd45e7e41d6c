// The formatted-input scanner: C's rules for %d, %i and %x, numbers of any
// length, and where a scan stops.
#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>

#include "runtime/scan.h"

namespace {

constexpr int UNTOUCHED = 0x5A5A;

struct IntegerCase {
    const char* text;
    char conversion;  // d, i or x
    int assigned;     // 1 or 0
    int value;        // when assigned
};

int ScanOne(const char* text, char conversion, int* value)
{
    if (conversion == 'd')
        return ScanString(text, "%d", value);
    if (conversion == 'i')
        return ScanString(text, "%i", value);
    return ScanString(text, "%x", reinterpret_cast<unsigned*>(value));
}

void PrintTo(const IntegerCase& c, std::ostream* os) { *os << "\"" << c.text << "\" with %" << c.conversion; }

class ScanIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(ScanIntegerTest, ReadsTheFieldAsCDoes)
{
    const IntegerCase& c = GetParam();
    int value = UNTOUCHED;
    EXPECT_EQ(ScanOne(c.text, c.conversion, &value), c.assigned);
    EXPECT_EQ(value, c.assigned ? c.value : UNTOUCHED);
}

INSTANTIATE_TEST_SUITE_P(
    Conversions, ScanIntegerTest,
    testing::Values(
        // %d: decimal only; a leading 0 is just a digit
        IntegerCase{"12", 'd', 1, 12}, IntegerCase{"012", 'd', 1, 12}, IntegerCase{"-7", 'd', 1, -7},
        IntegerCase{"+7", 'd', 1, 7}, IntegerCase{" \t\n42", 'd', 1, 42}, IntegerCase{"0x1F", 'd', 1, 0},
        IntegerCase{"12abc", 'd', 1, 12}, IntegerCase{"abc", 'd', 0, 0}, IntegerCase{"", 'd', 0, 0},
        IntegerCase{"-", 'd', 0, 0}, IntegerCase{"+-1", 'd', 0, 0}, IntegerCase{"- 1", 'd', 0, 0},
        // every digit read, never wrapped: beyond an int, its nearest end
        IntegerCase{"2147483647", 'd', 1, INT_MAX}, IntegerCase{"2147483648", 'd', 1, INT_MAX},
        IntegerCase{"-2147483648", 'd', 1, INT_MIN}, IntegerCase{"-2147483649", 'd', 1, INT_MIN},
        IntegerCase{"4294967301", 'd', 1, INT_MAX}, IntegerCase{"-4294967296", 'd', 1, INT_MIN},
        IntegerCase{"99999999999999999999x", 'd', 1, INT_MAX}, IntegerCase{"-99999999999999999999", 'd', 1, INT_MIN},
        IntegerCase{"000000000000000000000012", 'd', 1, 12},
        // %i: C notation
        IntegerCase{"012", 'i', 1, 10}, IntegerCase{"0x12", 'i', 1, 0x12}, IntegerCase{"0X1f", 'i', 1, 0x1F},
        IntegerCase{"12", 'i', 1, 12}, IntegerCase{"0", 'i', 1, 0}, IntegerCase{"08", 'i', 1, 0},
        IntegerCase{"-010", 'i', 1, -8}, IntegerCase{" 0x", 'i', 0, 0}, IntegerCase{"0xg", 'i', 0, 0},
        IntegerCase{"0x80000000", 'i', 1, INT_MAX}, IntegerCase{"-0x80000000", 'i', 1, INT_MIN},
        IntegerCase{"-0x80000001", 'i', 1, INT_MIN}, IntegerCase{"040000000000", 'i', 1, INT_MAX},  // 2^32 in octal
        // %x: either case, optional prefix
        IntegerCase{"220", 'x', 1, 0x220}, IntegerCase{"32c", 'x', 1, 0x32C}, IntegerCase{"32C", 'x', 1, 0x32C},
        IntegerCase{"0x240", 'x', 1, 0x240}, IntegerCase{"0XaBc", 'x', 1, 0xABC}, IntegerCase{"  ff", 'x', 1, 0xFF},
        IntegerCase{"fg", 'x', 1, 0xF}, IntegerCase{"g", 'x', 0, 0}, IntegerCase{"0x", 'x', 0, 0},
        IntegerCase{"-1", 'x', 1, -1},
        // all 32 bits; a magnitude beyond them stays at 0xFFFFFFFF, before its sign
        IntegerCase{"FFFFFFFF", 'x', 1, -1}, IntegerCase{"100000000", 'x', 1, -1},
        IntegerCase{"0x10000000000000220", 'x', 1, -1}, IntegerCase{"-FFFFFFFF", 'x', 1, 1},
        IntegerCase{"-100000000", 'x', 1, 1}));

TEST(ScanString, AssignsFieldsUntilTheFirstMismatchAndLeavesTheRest)
{
    struct Case {
        const char* text;
        int assigned;
        unsigned port;
        int a, b;
    } cases[] = {
        {"220,1,5", 3, 0x220, 1, 5},
        {"220,1", 2, 0x220, 1, UNTOUCHED},
        {"220", 1, 0x220, UNTOUCHED, UNTOUCHED},
        {"220;1,5", 1, 0x220, UNTOUCHED, UNTOUCHED},   // the literal comma must match
        {"220 ,1,5", 1, 0x220, UNTOUCHED, UNTOUCHED},  // no white space before a literal
        {"220, 1, 5", 3, 0x220, 1, 5},                 // but before a number
        {"220,x,5", 1, 0x220, UNTOUCHED, UNTOUCHED},   // a bad field stops the scan
        {"x,1,5", 0, UNTOUCHED, UNTOUCHED, UNTOUCHED},
        {"", 0, UNTOUCHED, UNTOUCHED, UNTOUCHED},
        {"220,1,5,9,trailing", 3, 0x220, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned port = UNTOUCHED;
        int a = UNTOUCHED, b = UNTOUCHED;
        EXPECT_EQ(ScanString(c.text, "%x,%d,%d", &port, &a, &b), c.assigned);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(a, c.a);
        EXPECT_EQ(b, c.b);
    }
}

TEST(ScanString, WhiteSpaceInTheFormatMatchesAnyWhiteSpaceIncludingNone)
{
    int a = 0, b = 0;
    EXPECT_EQ(ScanString("1  =\t2", "%d = %d", &a, &b), 2);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(ScanString("3=4", "%d = %d", &a, &b), 2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
}

TEST(ScanString, AnUnknownDirectiveEndsTheScan)
{
    // Formats the compiler's checks would refuse, so built at run time.
    const std::string unknown = "%q%d", truncated = "%";
    int a = UNTOUCHED;
    EXPECT_EQ(ScanString("5", unknown.c_str(), &a), 0);
    EXPECT_EQ(ScanString("5", truncated.c_str(), &a), 0);
    EXPECT_EQ(a, UNTOUCHED);
}

}  // namespace
