// The installer's string and file functions, and the IW.INI scan.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "installer/install.h"
#include "installer/strings.h"
#include "temp_drive.h"

namespace fs = std::filesystem;

namespace {

// Fills in the count and the characters and adds no terminator. The count is a uint8_t, so the
// text may hold 255 characters at most; the longest one passed here has 250.
String255 S(const std::string& text)
{
    String255 s;
    s.length = static_cast<uint8_t>(text.size());
    text.copy(s.text, text.size());
    return s;
}

// Reads exactly as many characters as the count says, so whatever lies behind them in the buffer
// cannot influence a comparison.
std::string Text(const String255& s) { return std::string(s.text, s.length); }

// A drive C: of its own for each test.
class DriveTest : public ::testing::Test {
protected:
    // An ofstream does not create missing folders, so ULTRASND has to exist before a test calls
    // Write.
    void SetUp() override { fs::create_directories(drive / "ULTRASND"); }
    // Names are relative to the drive and use the host's forward slash, while the functions under
    // test get DOS paths. Writing a name again replaces the file.
    void Write(const std::string& name, const std::string& bytes)
    {
        // Binary mode keeps CR, LF and 0x1A as given, which the scan cases depend on. The stream
        // is a temporary, so the file is flushed and closed at the end of this statement, before
        // the tested code opens it.
        std::ofstream(drive / name, std::ios::binary) << bytes;
    }
    // Declared before drive because members are initialised in that order and drive asks temp for
    // its path.
    TempDrive temp{"installer-tests"};
    fs::path drive = temp.Path();
};

TEST(InstallerStrings, CaseFunctionsChangeOnlyTheAsciiLetters)
{
    EXPECT_EQ(Text(UpperCase(S("codecbase=0x534"))), "CODECBASE=0X534");
    EXPECT_EQ(Text(LowerCase(S("32C"))), "32c");
    // Punctuation, the digit and the bytes above 0x7F come back unchanged; only a and z turn into
    // capitals.
    EXPECT_EQ(Text(UpperCase(S("a\\ =9z\xe4\x80"))), "A\\ =9Z\xe4\x80");
    // '@' and '[' are the neighbours of 'A' and 'Z' in ASCII, so a range test that is off by one
    // at either end would change them.
    EXPECT_EQ(Text(LowerCase(S("AZ@[\xc4"))), "az@[\xc4");
    EXPECT_EQ(Text(UpperCase(S(""))), "");
}

TEST(InstallerStrings, RightStrTakesTheLastCharacters)
{
    EXPECT_EQ(Text(RightStr(S("CODECBASE=534"), 3)), "534");
    // Asking for more characters than there are gives the whole string, here 2 for 3, and 3 for
    // 255 below.
    EXPECT_EQ(Text(RightStr(S("AB"), 3)), "AB");
    EXPECT_EQ(Text(RightStr(S("ABC"), 0)), "");
    EXPECT_EQ(Text(RightStr(S("ABC"), 255)), "ABC");
}

TEST(InstallerStrings, JoiningKeepsTheFirst255Characters)
{
    // 250 characters and the 11 of the name make 261, so the last six are cut and only the first
    // five of the name remain.
    String255 joined = Join(S(std::string(250, 'a')), "\\REZORA.EXE");
    EXPECT_EQ(joined.length, 255);
    EXPECT_EQ(Text(joined), std::string(250, 'a') + "\\REZO");
}

TEST(InstallerStrings, NamesJoinULTRADIRWithoutDoublingItsLastSeparator)
{
    // ultradir is the variable's value, name what InUltraDir must make of it. One trailing
    // backslash or slash gives way to the separator the file name brings along; an empty value
    // leaves just the name.
    struct Case {
        const char* ultradir;
        const char* name;
    } const CASES[] = {
        {"", "\\QUILLON.BAT"},
        {"C:", "C:\\QUILLON.BAT"},
        {"C:\\", "C:\\QUILLON.BAT"},
        {"\\", "\\QUILLON.BAT"},
        {"C:\\ULTRASND", "C:\\ULTRASND\\QUILLON.BAT"},
        {"C:\\ULTRASND\\", "C:\\ULTRASND\\QUILLON.BAT"},
        {"C:\\ULTRASND/", "C:\\ULTRASND\\QUILLON.BAT"},
        {"C:\\ULTRASND\\\\", "C:\\ULTRASND\\\\QUILLON.BAT"},  // one separator only
    };
    for (const Case& c : CASES) {
        UltraDir = S(c.ultradir);
        EXPECT_EQ(Text(InUltraDir("\\QUILLON.BAT")), c.name) << c.ultradir;
        // Dropping the separator must happen on a copy, because UltraDir is shared by later calls.
        EXPECT_EQ(Text(UltraDir), c.ultradir) << "ULTRADIR stays as the environment holds it";
    }
}

// The read-back finds a file that differs from what was written anywhere:
// in a byte, at either side of a piece's end, in its length.
TEST_F(DriveTest, ReadBackFindsEveryDifference)
{
    // 1300 bytes are read back as two pieces of 512 and a rest of 276, so the cases can touch both
    // sides of a boundary and a partly filled piece.
    std::string written(1300, 0);
    // The i / 256 term keeps the pieces apart: i * 7 alone repeats every 256 bytes, but with it
    // byte 0 is 0 and byte 512 is 2. A piece compared with the wrong part of the data is therefore
    // noticed.
    for (size_t i = 0; i < written.size(); i++)
        written[i] = static_cast<char>(i * 7 + i / 256);
    // Works on a copy, so written stays the reference. The bytes replaced are 0, 250, 2 and 138,
    // none of them 'x' (120), so each change is a real one.
    auto with = [&](size_t at, char c) {
        std::string changed = written;
        changed[at] = c;
        return changed;
    };
    struct Case {
        const char* what;
        std::string file;
        DosError result;
    } const CASES[] = {
        {"the same bytes", written, DOS_OK},
        {"the first byte", with(0, 'x'), ERROR_SHORT_WRITE},
        {"the last of the first piece", with(511, 'x'), ERROR_SHORT_WRITE},
        {"the first of the second piece", with(512, 'x'), ERROR_SHORT_WRITE},
        {"the last byte", with(1299, 'x'), ERROR_SHORT_WRITE},
        {"one byte short", written.substr(0, 1299), ERROR_SHORT_WRITE},
        {"two pieces only", written.substr(0, 1024), ERROR_SHORT_WRITE},
        {"empty", "", ERROR_SHORT_WRITE},
        {"one byte more", written + "x", ERROR_SHORT_WRITE},
    };
    for (const Case& c : CASES) {
        Write("ULTRASND/RUVOROZE.EXE", c.file);
        // The same bytes are passed in two ways: near through the first pointer, far through the
        // second with the first one null. Both must give the same result for each file.
        Written near = {written.data(), {}, static_cast<uint16_t>(written.size())};
        Written far = {nullptr, {reinterpret_cast<const uint8_t*>(written.data())}, near.length};
        EXPECT_EQ(ReadBack("C:\\ULTRASND\\RUVOROZE.EXE", near), c.result) << c.what;
        EXPECT_EQ(ReadBack("C:\\ULTRASND\\RUVOROZE.EXE", far), c.result) << c.what << ", far data";
    }
    // Written whole up to a piece's end, with more behind it.
    Written pieces = {written.data(), {}, 1024};
    // Two full pieces match and 6 bytes follow. Comparing only the 1024 expected bytes would
    // accept this file, so the end of the file has to be checked too.
    Write("ULTRASND/RUVOROZE.EXE", written.substr(0, 1030));
    EXPECT_EQ(ReadBack("C:\\ULTRASND\\RUVOROZE.EXE", pieces), ERROR_SHORT_WRITE);
    Write("ULTRASND/RUVOROZE.EXE", written.substr(0, 1024));
    EXPECT_EQ(ReadBack("C:\\ULTRASND\\RUVOROZE.EXE", pieces), DOS_OK);
    // A file that cannot be found reports its own error, not a short write.
    EXPECT_EQ(ReadBack("C:\\ULTRASND\\GONE.EXE", pieces), DOS_FILE_NOT_FOUND);
}

TEST_F(DriveTest, FileExistsCountsFilesOfEveryAttributeButNotFolders)
{
    Write("ULTRASND/REZORA.EXE", "x");
    EXPECT_TRUE(FileExists(S("C:\\ULTRASND\\REZORA.EXE")));
    // DOS names ignore case, so the lower-case path must reach the same file.
    EXPECT_TRUE(FileExists(S("c:\\ultrasnd\\rezora.exe")));
    // 07 combines the DOS attributes read-only, hidden and system (1 + 2 + 4), which a plain DOS
    // file search passes over.
    Write("ULTRASND/.dosattr", "REZORA.EXE 07\n");
    EXPECT_TRUE(FileExists(S("C:\\ULTRASND\\REZORA.EXE")));
    EXPECT_FALSE(FileExists(S("C:\\ULTRASND")));
    EXPECT_FALSE(FileExists(S("")));
    EXPECT_FALSE(FileExists(S("C:\\ULTRASND\\IW.INI")));
    EXPECT_FALSE(FileExists(S("C:\\NOWHERE\\REZORA.EXE")));
}

// One IW.INI and its outcome. An empty port with a null refusal means that no key was found, which
// is not an error: the scan still returns true.
struct ScanCase {
    const char* what;
    std::string file;
    std::string port;     // shown, and kept for QUILLON.BAT
    const char* refusal;  // or a part of the line that says why it was refused
};

// googletest finds this by argument-dependent lookup and shows the case's description in its
// messages instead of the bytes of the struct.
void PrintTo(const ScanCase& c, std::ostream* out) { *out << c.what; }

class CodecPortScan : public DriveTest, public ::testing::WithParamInterface<ScanCase> {};

TEST_P(CodecPortScan, FindsThePortAndShowsItOrStops)
{
    Write("ULTRASND/IW.INI", GetParam().file);
    UltraDir = S("C:\\ULTRASND");
    // Capturing has to start before the scan, as its messages go to stderr; GetCapturedStderr ends
    // it again.
    testing::internal::CaptureStderr();
    bool taken = FindCodecPort();
    std::string screen = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Text(CodecPort), GetParam().port);
    // The h is shown only behind a port. Without a key the line ends directly after the dots.
    std::string shown = GetParam().port.empty() ? "" : GetParam().port + "h";
    if (GetParam().refusal) {
        EXPECT_FALSE(taken);
        // rfind with position 0 can match only at the start, so this demands that the screen
        // begins with these words. The reason is then looked for anywhere in the text.
        EXPECT_EQ(screen.rfind("Finding CODEC base port...\r\nError: IW.INI ", 0), 0u) << screen;
        EXPECT_NE(screen.find(GetParam().refusal), std::string::npos) << screen;
        return;
    }
    EXPECT_TRUE(taken);
    EXPECT_EQ(screen, "Finding CODEC base port..." + shown + "\r\n");
}

const char* const NO_PORT = "the port must be 1 to 3 hex digits";
const char* const LINE_FEEDS = "ends in LF: save IW.INI with CR LF";
// The 255th character of the line read is the value's last digit: the line
// goes on (more digits may follow), or it ends there.
const std::string DIGITS_AT_THE_CUT = std::string(242, 'X') + "CODECBASE=5345\r\n";
// 242 + 10 for the key and its equals sign + 3 digits = 255, so the whole value is in the part
// read. In the string above, 534 would look valid as well, but a fourth digit follows the cut, so
// that value must be refused.
const std::string DIGITS_AT_THE_END = std::string(242, 'X') + "CODECBASE=534\r\n";

// Leading zeros do not count towards the three digits: 00032c gives 32C, while 0x000 leaves no
// digit and is refused.
INSTANTIATE_TEST_SUITE_P(
    IwIni, CodecPortScan,
    ::testing::Values(
        ScanCase{"hex prefix", "[Card]\r\nCODECBASE=0x534\r\nIRQ=5\r\n", "534", nullptr},
        ScanCase{"capital prefix", "CODECBASE=0X534\r\n", "534", nullptr},
        ScanCase{"no prefix", "CODECBASE=534\r\n", "534", nullptr},
        ScanCase{"lower case, no line end", "codecbase=32c", "32C", nullptr},
        ScanCase{"leading zeros", "CODECBASE=0x0534\r\n", "534", nullptr},
        ScanCase{"leading zeros without prefix", "CODECBASE=00032c\r\n", "32C", nullptr},
        ScanCase{"one digit", "CODECBASE=0x5\r\n", "5", nullptr},
        ScanCase{"blanks and tabs before", "CODECBASE= \t 0x534\r\n", "534", nullptr},
        ScanCase{"a blank at the end", "CODECBASE=0x32C \r\n", "32C", nullptr},
        ScanCase{"a comment after", "CODECBASE=0x32C ;codec\r\n", "32C", nullptr},
        ScanCase{"anywhere in a line", "; codecbase=530 here\r\n", "530", nullptr},
        ScanCase{"inside a longer key", "XCODECBASE=530\r\n", "530", nullptr},
        ScanCase{"first match wins", "CODECBASE=111\r\nCODECBASE=222\r\n", "111", nullptr},
        ScanCase{"CR alone ends a line", "A\rCODECBASE=534\rB", "534", nullptr},
        ScanCase{"a long line read in part", "CODECBASE=0x534 ;" + std::string(300, 'x'), "534", nullptr},
        ScanCase{"a key beyond the 255th character", std::string(250, ' ') + "CODECBASE=534\r\n", "", nullptr},
        ScanCase{"Ctrl-Z ends the file",
                 "X\r\n\x1a"
                 "CODECBASE=534\r\n",
                 "", nullptr},
        ScanCase{"empty file", "", "", nullptr}, ScanCase{"empty lines only", "\r\n\r\n", "", nullptr},
        ScanCase{"the key alone", "CODECBASE=\r\n", "", NO_PORT},
        ScanCase{"a blank alone", "CODECBASE= \r\n", "", NO_PORT},
        ScanCase{"the prefix alone", "CODECBASE=0x\r\n", "", NO_PORT},
        ScanCase{"four digits", "CODECBASE=0x1534\r\n", "", NO_PORT},
        ScanCase{"zero", "CODECBASE=0x000\r\n", "", NO_PORT}, ScanCase{"a word", "CODECBASE=port\r\n", "", NO_PORT},
        ScanCase{"a sign", "CODECBASE=-534\r\n", "", NO_PORT},
        ScanCase{"digits that reach the cut", DIGITS_AT_THE_CUT, "", NO_PORT},
        ScanCase{"digits that end a line of 255 bytes", DIGITS_AT_THE_END, "534", nullptr},
        ScanCase{"bare LF lines are one line", "A=1\nCODECBASE=534\nB=2\n", "", LINE_FEEDS},
        ScanCase{"a bare LF past the 255th byte", ";" + std::string(300, 'x') + "\nCODECBASE=534\n", "", LINE_FEEDS},
        ScanCase{"a bare LF before the key's line", "[Card]\r\nA=1\nB=2\r\nCODECBASE=534\r\n", "", LINE_FEEDS}),
    [](const ::testing::TestParamInfo<ScanCase>& info) {
        // googletest allows only letters, digits and underscores in these names, so "hex prefix"
        // becomes hex_prefix. Two descriptions must not end up as the same name. The cast is
        // needed because isalnum is undefined for negative values.
        std::string name;
        for (char c : std::string(info.param.what))
            name += isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

}  // namespace
