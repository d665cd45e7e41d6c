// Formatted output and bounded strings: both builds write these same bytes;
// a new file put in place only once it is whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/host/host_startup.h"
#include "runtime/format.h"
#include "runtime/new_file.h"
#include "runtime/text.h"
#include "temp_drive.h"

namespace {

// What Print writes to standard output.
template <typename... Args>
std::string Printed(const char* format, Args... args)
{
    // Capture has to be running before Print is called, and fetching the text ends it, so each
    // call returns its own output only.
    testing::internal::CaptureStdout();
    Print(format, args...);
    return testing::internal::GetCapturedStdout();
}

TEST(Format, NumbersWithWidthsAndFlags)
{
    // Every case passes one int, whatever its format: %u reads the bits of -1 as 4294967295, and
    // "100%%" leaves its argument unused. The lowest int is written as a subtraction because
    // 2147483648 does not fit in an int.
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
    // "Line input" has 10 characters, so %-19s adds 9 spaces after it; %5s puts 3 before "ab", and
    // %.2s drops the "z".
    EXPECT_EQ(Printed("[%-19s][%5s][%.2s]", "Line input", "ab", "xyz"), "[Line input         ][   ab][xy]");
}

// The line feed that arrives inside the %s argument is expanded too, not just those in the format.
TEST(Format, PrintWritesEachLineEndAsCrLf) { EXPECT_EQ(Printed("\n%s\n%d\n", "a\nb", 5), "\r\na\r\nb\r\n5\r\n"); }

TEST(Format, LongOutputLeavesNothingOut)
{
    std::string long_text(1000, 'x');
    EXPECT_EQ(Printed("%s\n", long_text.c_str()), long_text + "\r\n");
}

TEST(Text, BoundedCopiesAndSearches)
{
    // Room for five characters and the terminating zero.
    char buffer[6] = "";
    EXPECT_TRUE(TextAppend(buffer, sizeof buffer, "abc"));
    // After "abc" only two more characters fit: "de" is kept, "fg" is dropped, and false reports
    // the cut.
    EXPECT_FALSE(TextAppend(buffer, sizeof buffer, "defg"));
    EXPECT_STREQ(buffer, "abcde");
    // A full buffer stays as it is and stays terminated.
    EXPECT_FALSE(TextAppend(buffer, sizeof buffer, "f"));
    EXPECT_STREQ(buffer, "abcde");
    // The result points into the searched text, so it runs on to that text's end and not just to
    // the end of the match.
    EXPECT_STREQ(TextFind("x[DOS Levels]y", "[DOS Levels]"), "[DOS Levels]y");
    EXPECT_EQ(TextFind("[dos levels]", "[DOS Levels]"), nullptr);
    EXPECT_STREQ(TextFindChar("a,b,c", ','), ",b,c");
}

TEST(Text, OnlyAsciiLettersChangeCase)
{
    for (int c = 0; c < 256; c++) {
        char byte = static_cast<char>(c);
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        // Upper and lower case differ in bit 0x20 alone: 'a' is 0x61, 'A' is 0x41. Other bytes
        // must come back unchanged, since '[' (0x5B) with that bit set would turn into '{'.
        EXPECT_EQ(AsciiUpper(byte), letter ? static_cast<char>(c & ~0x20) : byte) << c;
        EXPECT_EQ(AsciiLower(byte), letter ? static_cast<char>(c | 0x20) : byte) << c;
    }
}

// ---------------------------------------------------------------- new files

TEST(NewFile, TheTemporaryNameEndsInADollarSign)
{
    char temporary[NEW_FILE_NAME_SIZE];
    // The last character of the extension is replaced, not added to, so the name keeps its length
    // even when the extension is a single letter.
    for (auto [name, made] : {std::pair{"C:\\ULTRASND\\RUZUZARU.INI", "C:\\ULTRASND\\RUZUZARU.IN$"},
                              std::pair{"\\QUILLON.BAT", "\\QUILLON.BA$"}, std::pair{"C:X.E", "C:X.$"}}) {
        TemporaryName(temporary, name);
        EXPECT_STREQ(temporary, made);
    }
}

// The new file is "new", written once and read back; OLD.TXT holds "old"
// and OLD.BAK "older" before each case.
struct NewText {
    NewFile file = {Write};
    // With check false this creates the temporary file and writes it; with check true it opens the
    // same file and compares what it holds.
    static DosError Write(NewFile*, const char* temporary, bool check)
    {
        uint16_t handle, done;
        // One byte more than the text, so a file that is too long gives a count of 4 and fails the
        // comparison with 3.
        char read[4] = {};
        DosError error = check ? FileOpen(temporary, OPEN_READ, &handle) : FileCreate(temporary, 0, &handle);
        if (error != DOS_OK)
            return error;
        error = check ? FileRead(handle, read, sizeof read, &done) : FileWrite(handle, "new", 3, &done);
        // A short count is an error even though the call succeeded. With "silentfull=2" the write
        // passes, but the check reads only "ne", gets a count of 2 and returns 0x1D. The count is
        // looked at only after success, as it may be unset otherwise.
        if (error == DOS_OK && (done != 3 || (check && std::string(read, 3) != "new")))
            error = 0x1D;
        // The handle is closed after a failed read or write too, and the earlier error takes
        // precedence over one from closing.
        DosError closed = FileClose(handle);
        return error != DOS_OK ? error : closed;
    }
};

// Every state of the table in runtime/new_file.h: what name and backup
// hold, and that no temporary file stays unless its removal failed.
TEST(NewFile, AFailureLeavesTheStateOfTheTable)
{
    // NONE means that there is no such file, which differs from an empty one.
    const std::optional<std::string> NEW = "new", OLD = "old", OLDER = "older", NONE;
    struct Case {
        const char* rules;
        bool backup;
        // With a backup, a failed rename of OLD.TX$ is undone by renaming OLD.BAK back to OLD.TXT,
        // which leaves no backup. If that fails too, "old" survives only as OLD.BAK. Without a
        // backup the old file is already deleted by then, so no file has the name.
        NewFileState state;
        NewFileStage stage;
        std::optional<std::string> name, kept, temporary;
    } const CASES[] = {
        {"", false, NEW_IN_PLACE, NEW_FILE_RENAME, NEW, OLDER, NONE},
        {"", true, NEW_IN_PLACE, NEW_FILE_RENAME, NEW, OLD, NONE},
        {"create:OLD.TX$=critical0", true, OLD_IN_PLACE, NEW_FILE_WRITE, OLD, OLDER, NONE},
        {"silentfull=2", false, OLD_IN_PLACE, NEW_FILE_CHECK, OLD, OLDER, NONE},
        {"silentfull=2,delete:OLD.TX$=5", true, OLD_IN_PLACE, NEW_FILE_CHECK, OLD, OLDER, "ne"},
        {"delete:OLD.TXT=5", false, OLD_IN_PLACE, NEW_FILE_DELETE, OLD, OLDER, NONE},
        {"delete:OLD.BAK=critical2", true, OLD_IN_PLACE, NEW_FILE_DELETE, OLD, OLDER, NONE},
        {"rename:OLD.TXT=5", true, OLD_IN_PLACE, NEW_FILE_RENAME, OLD, NONE, NONE},
        {"rename:OLD.TX$=5", true, OLD_IN_PLACE, NEW_FILE_RENAME, OLD, NONE, NONE},
        {"rename:OLD.TX$=5,rename:OLD.BAK=5", true, NONE_IN_PLACE, NEW_FILE_RENAME, NONE, OLD, NONE},
        {"rename:OLD.TX$=5", false, NONE_IN_PLACE, NEW_FILE_RENAME, NONE, OLDER, NONE},
        {"rename:OLD.TX$=5,delete:OLD.TX$=5", false, NONE_IN_PLACE, NEW_FILE_RENAME, NONE, OLDER, NEW},
    };
    TempDrive drive("new-file-tests");
    auto path = [&](const char* name) { return drive.Path() + "/" + name; };
    auto get = [&](const char* name) -> std::optional<std::string> {
        std::ifstream in(path(name), std::ios::binary);
        if (!in)
            return std::nullopt;
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (const Case& c : CASES) {
        // Written afresh for each case, because the case before may have renamed or deleted them.
        std::ofstream(path("OLD.TXT")) << "old";
        std::ofstream(path("OLD.BAK")) << "older";
        setenv("DOS_FAULTS", c.rules, 1);
        // Called after each change of DOS_FAULTS so that the new rules apply; the second call ends
        // them before the results are examined.
        HostStartup();
        NewText text;
        Placing placing = ReplaceFile("C:\\OLD.TXT", c.backup ? "C:\\OLD.BAK" : nullptr, &text.file);
        setenv("DOS_FAULTS", "", 1);
        HostStartup();
        EXPECT_EQ(placing.error == DOS_OK, c.state == NEW_IN_PLACE) << c.rules;
        EXPECT_EQ(placing.state, c.state) << c.rules;
        EXPECT_EQ(placing.stage, c.stage) << c.rules;
        EXPECT_EQ(get("OLD.TXT"), c.name) << c.rules;
        EXPECT_EQ(get("OLD.BAK"), c.kept) << c.rules;
        EXPECT_EQ(get("OLD.TX$"), c.temporary) << c.rules;
        // Two cases leave a temporary file behind on purpose; it must not reach the next case.
        // Where there is none, the failed removal is ignored.
        std::remove(path("OLD.TX$").c_str());
    }
    unsetenv("DOS_FAULTS");
}

}  // namespace
