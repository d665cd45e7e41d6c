// The DOS file layer: DOS's name rules as a table, the fault rules' grammar
// and what each rule does to the calls, and the handles a program leaves
// open. tests/e2e/name_cases.py holds the same name rules to DOSBox.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dosfs/dos_files.h"
#include "temp_drive.h"

namespace {

using dosfs::Disk;
using dosfs::DosName;
using dosfs::Fault;
using dosfs::Faults;
using dosfs::ParseDosName;

// ================================================================ names

// A parsed name spelt back: "C:\DIR\FILE.TXT", the root "C:\".
std::string Spelt(const DosName& name)
{
    std::string text = std::string(1, name.drive) + ":";
    for (const std::string& part : name.parts)
        text += "\\" + part;
    return name.parts.empty() ? text + "\\" : text;
}

struct NameCase {
    std::string name;
    uint16_t error;
    const char* parsed;  // when error is 0
};

const std::string DEEP = "D0000000\\D0000001\\D0000002\\D0000003\\D0000004\\D0000005\\D0000006\\EEEEEEEE";  // 71

const NameCase NAME_CASES[] = {
    // Each part cut to 8 + 3, without spaces, in capitals.
    {"abcdefghij.txtx", 0, "C:\\ABCDEFGH.TXT"},
    {"SP ACE.T X", 0, "C:\\SPACE.TX"},
    {"TRAIL .TXT ", 0, "C:\\TRAIL.TXT"},
    {"NODOT.", 0, "C:\\NODOT"},
    {".X", 2, nullptr},  // an extension without a name
    {".X\\FILE", 3, nullptr},
    {"A\xe9"
     "b",
     0,
     "C:\\A\xe9"
     "B"},  // a byte above 127 is a letter of the code page, kept
    {"!#$%&'()", 0, "C:\\!#$%&'()"},
    // Drives: the letter in capitals, C: without one; whether it exists is
    // not the name's business.
    {"c:x", 0, "C:\\X"},
    {"q:\\dir\\x", 0, "Q:\\DIR\\X"},
    {"C:", 0, "C:\\"},
    // Folders: either separator, "." and ".." taken away, ".." at the root
    // refused, a doubled separator further in passed over.
    {"DIR/FILE.TXT", 0, "C:\\DIR\\FILE.TXT"},
    {"DIR.\\FILE.TXT", 0, "C:\\DIR\\FILE.TXT"},
    {"DIR\\\\FILE.TXT", 0, "C:\\DIR\\FILE.TXT"},
    {"\\.\\DIR\\.\\FILE.TXT", 0, "C:\\DIR\\FILE.TXT"},
    {"\\..\\DIR\\FILE.TXT", 3, nullptr},
    {"DIR\\..\\..\\X", 3, nullptr},
    {"C:\\DIR\\..\\X", 0, "C:\\X"},
    {"FOLDER123456\\X.TXT", 0, "C:\\FOLDER12\\X.TXT"},
    // Two separators at the start, or right after the drive: a network name.
    {"\\\\SERVER\\SHARE", 3, nullptr},
    {"//SERVER/SHARE", 3, nullptr},
    {"C:\\\\DIR\\FILE.TXT", 3, nullptr},
    {"C://DIR/FILE.TXT", 3, nullptr},
    {"C:\\/X", 3, nullptr},
    {"\\X\\\\Y", 0, "C:\\X\\Y"},
    // At most 79 characters after the drive, counted as given.
    {"\\" + DEEP + "\\ABCDEF", 0, nullptr},             // 79
    {"\\" + DEEP + "\\ABCDEFG", 3, nullptr},            // 80
    {"C:" + DEEP + "\\ABCDEFG", 0, nullptr},            // 79 after C:
    {"C:" + DEEP + "\\ABCDEFGH", 3, nullptr},           // 80 after C:
    {"\\" + DEEP + "\\ABCDE ", 0, nullptr},             // 79 with a trailing space
    {"\\" + DEEP + "\\ABCDEF ", 3, nullptr},            // and 80
    {"C:\\" + DEEP + "\\..\\EEEEEEEE\\K", 3, nullptr},  // 86 before ".." is taken back
    // A second dot: no such file in the last part, no such path further up.
    {"A.B.C", 2, nullptr},
    {"...", 2, nullptr},
    {"DIR\\FILE.TXT.", 2, nullptr},
    {"A.B.C\\FILE.TXT", 3, nullptr},
    {"A.B\\FILE.TXT", 0, "C:\\A.B\\FILE.TXT"},
    {"", 2, nullptr},
};

TEST(DosNames, EachNameIsReadAsDosReadsIt)
{
    for (const NameCase& c : NAME_CASES) {
        DosName parsed;
        EXPECT_EQ(ParseDosName(c.name.c_str(), &parsed), c.error) << c.name;
        if (c.error == 0 && c.parsed) {
            EXPECT_EQ(Spelt(parsed), c.parsed) << c.name;
        }
    }
}

TEST(DosNames, ARefusedCharacterAnywhereIsNoSuchPath)
{
    const std::string refused = "\"*+,:;<=>?[]|\x01\x1f";
    for (char c : refused) {
        for (std::string name : {"AB?C", "DI?\\FILE.TXT", "DIR\\FI?E.TXT", "C:\\X.T?T"}) {
            name[name.find('?')] = c;
            DosName parsed;
            EXPECT_EQ(ParseDosName(name.c_str(), &parsed), 3) << name;
        }
    }
    DosName parsed;
    EXPECT_EQ(ParseDosName("AB-@^_`{}~", &parsed), 0);
}

// ================================================================ the fault grammar

struct Probe {
    const char* op;
    const char* name;
    bool breaks;  // asked at the call's entry
    bool matches;
    uint16_t error;  // of the fault that matched
    bool critical;
};

struct GrammarCase {
    const char* rules;
    std::vector<Probe> probes;  // asked in this order, on one set of rules
};

const GrammarCase GRAMMAR_CASES[] = {
    // The last part of the name, in any case; the op must be the call's.
    {"open:X.TXT=5",
     {{"open", "C:\\DIR\\x.txt", false, true, 5, false},
      {"open", "X.TXT\\Y", false, false, 0, false},
      {"create", "X.TXT", false, false, 0, false},
      {"open", "X.TXT", true, false, 0, false}}},
    {"write:*=critical2,close:*=critical0",
     {{"write", "ANY", false, true, 152, true}, {"close", "", false, true, 150, true}}},
    // The K-th call alone.
    {"read:X#2=6",
     {{"read", "X", false, false, 0, false},
      {"read", "X", false, true, 6, false},
      {"read", "X", false, false, 0, false}}},
    // A break comes at the entry only, and counts apart from a failure.
    {"create:X#2=5,create:X#1=break",
     {{"create", "X", true, true, 0, false},
      {"create", "X", false, false, 0, false},
      {"create", "X", true, false, 0, false},
      {"create", "X", false, true, 5, false}}},
    {"vector:23=break,vector:*#2=break",
     {{"vector", "23", true, true, 0, false},
      {"vector", "08", true, false, 0, false},
      {"vector", "08", true, true, 0, false}}},
    // A read that succeeds with no byte: a fault of error 0.
    {"read:X#2=zero,seek:X=6",
     {{"read", "X", false, false, 0, false},
      {"read", "X", false, true, 0, false},
      {"seek", "X", false, true, 6, false}}},
    // Empty items are passed over; the first rule that takes a call tells.
    {",delete:A=3,,delete:*=5,", {{"delete", "A", false, true, 3, false}, {"delete", "B", false, true, 5, false}}},
};

TEST(FaultRules, EachFormMakesTheCallsItNamesFail)
{
    for (const GrammarCase& c : GRAMMAR_CASES) {
        Faults faults;
        std::string error;
        ASSERT_TRUE(faults.Parse(c.rules, &error)) << c.rules << ": " << error;
        int n = 0;
        for (const Probe& p : c.probes) {
            Fault fault;
            bool matched = faults.Match(p.op, p.name, p.breaks, &fault);
            std::string where = std::string(c.rules) + ", probe " + std::to_string(++n);
            EXPECT_EQ(matched, p.matches) << where;
            if (!matched)
                continue;
            EXPECT_EQ(fault.ctrlBreak, p.breaks) << where;
            EXPECT_EQ(fault.error, p.error) << where;
            EXPECT_EQ(fault.critical, p.critical) << where;
        }
    }
}

TEST(FaultRules, RulesTheGrammarDoesNotAllowAreRefusedByName)
{
    std::string tooMany;
    for (int i = 0; i < 33; i++)
        tooMany += "open:X=5,";
    for (const std::string& rule : std::vector<std::string>{"lock:X=5",
                                                            "write:X=zero",
                                                            "seek:X=zero",
                                                            "seek:X=critical2",
                                                            "read:X=zero5",
                                                            "open:X=",
                                                            "open=5",
                                                            "open",
                                                            "openX=5",
                                                            "open:=5",
                                                            "open:#2=5",
                                                            "vector:08=5",
                                                            "vector:08=critical0",
                                                            "open:X=5x",
                                                            "open:X=0",
                                                            "open:X=256",
                                                            "open:X=-5",
                                                            "open:X=critical",
                                                            "open:X=criticalx",
                                                            "open:X=critical16",
                                                            "open:X#0=5",
                                                            "open:X#=5",
                                                            "open:X#two=5",
                                                            "diskfull=",
                                                            "diskfull=12k",
                                                            "diskfull=-1",
                                                            "silentfull=99999999999",
                                                            "diskfull",
                                                            tooMany}) {
        Faults faults;
        std::string error;
        EXPECT_FALSE(faults.Parse(rule, &error)) << rule;
        std::string item = rule == tooMany ? "open:X=5" : rule;
        EXPECT_NE(error.find(item), std::string::npos) << rule << ": " << error;
    }
}

TEST(FaultRules, AFullDiskTakesWhatIsLeftAndNoMore)
{
    Faults unlimited;
    EXPECT_EQ(unlimited.Take(60000), 60000u);

    for (const char* rule : {"diskfull=100", "silentfull=100"}) {
        Faults faults;
        std::string error;
        ASSERT_TRUE(faults.Parse(rule, &error)) << rule;
        EXPECT_EQ(faults.Silent(), rule[0] == 's') << rule;
        EXPECT_EQ(faults.Take(60), 60u) << rule;
        EXPECT_EQ(faults.Take(60), 40u) << rule;
        EXPECT_EQ(faults.Take(1), 0u) << rule;
    }
}

// ================================================================ the rules on a disk

class DiskTest : public testing::Test {
protected:
    std::string HostFile(const char* name)
    {
        std::ifstream in(drive.Path() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A new 100-byte file written in two writes of 50 under the rules: each
    // write's error and count, the close's error, and what the file kept.
    // (One there from before would give its room back to the create.)
    struct Written {
        uint16_t errors[2];
        uint16_t counts[2];
        uint16_t closed;
        size_t kept;
    };
    Written WriteFile(const char* rules)
    {
        Disk disk;
        std::string error;
        EXPECT_TRUE(disk.Configure(rules, &error)) << error;
        uint16_t handle = 0;
        std::remove((drive.Path() + "/F.TXT").c_str());
        EXPECT_EQ(disk.Create("C:\\F.TXT", 0, &handle), 0);
        Written w{};
        const std::string half(50, 'x');
        for (int i = 0; i < 2; i++)
            w.errors[i] = disk.Write(handle, half.data(), 50, &w.counts[i]);
        w.closed = disk.Close(handle);
        w.kept = HostFile("F.TXT").size();
        return w;
    }

    TempDrive drive{"dosfs-tests"};
};

TEST_F(DiskTest, AFullDiskCutsWritesShortOrSilently)
{
    struct {
        const char* rules;
        uint16_t counts[2];
        size_t kept;
    } cases[] = {
        {"", {50, 50}, 100},           {"diskfull=70", {50, 20}, 70},    // the short write tells
        {"diskfull=0", {0, 0}, 0},     {"silentfull=70", {50, 50}, 70},  // every byte reported, 70 kept
        {"silentfull=0", {50, 50}, 0},
    };
    for (const auto& c : cases) {
        Written w = WriteFile(c.rules);
        EXPECT_EQ(w.errors[0], 0) << c.rules;
        EXPECT_EQ(w.errors[1], 0) << c.rules;
        EXPECT_EQ(w.counts[0], c.counts[0]) << c.rules;
        EXPECT_EQ(w.counts[1], c.counts[1]) << c.rules;
        EXPECT_EQ(w.closed, 0) << c.rules;  // the close reports success even on a silently full disk
        EXPECT_EQ(w.kept, c.kept) << c.rules;
    }
}

// A full disk is full of files: deleting one, cutting one or emptying one
// by a create gives its room back, and a write over bytes a file has takes
// none. (Without this a program that removes a part it wrote would find
// the disk as full as before, which no real disk is.)
TEST_F(DiskTest, AFullDiskGetsItsRoomBackWhenAFileGoes)
{
    const std::string bytes(60, 'x');
    struct {
        const char* what;
        void (*free)(Disk& disk, uint16_t* handle);  // with F.TXT of 60 bytes open, at its end
        size_t kept;                                 // of the 60 bytes written to G.TXT next
    } cases[] = {
        {"nothing freed", [](Disk&, uint16_t*) {}, 40},
        {"deleted",
         [](Disk& disk, uint16_t* handle) {
             disk.Close(*handle);
             disk.Delete("C:\\F.TXT");
         },
         60},
        {"emptied by a create",
         [](Disk& disk, uint16_t* handle) {
             disk.Close(*handle);
             disk.Create("C:\\F.TXT", 0, handle);
         },
         60},
        {"cut to 30 bytes",
         [](Disk& disk, uint16_t* handle) {
             disk.Close(*handle);
             uint16_t done;
             char piece[30];
             disk.Open("C:\\F.TXT", 2, handle);
             disk.Read(*handle, piece, 30, &done);
             disk.Write(*handle, piece, 0, &done);
         },
         60},
        {"written over",
         [](Disk& disk, uint16_t* handle) {
             disk.Close(*handle);
             uint16_t done;
             disk.Open("C:\\F.TXT", 2, handle);
             disk.Write(*handle, std::string(60, 'y').data(), 60, &done);
         },
         40},
    };
    for (const auto& c : cases) {
        Disk disk;
        std::string error;
        ASSERT_TRUE(disk.Configure("diskfull=100", &error));
        uint16_t handle, other, done;
        ASSERT_EQ(disk.Create("C:\\F.TXT", 0, &handle), 0);
        ASSERT_EQ(disk.Write(handle, bytes.data(), 60, &done), 0);
        c.free(disk, &handle);
        disk.Close(handle);
        ASSERT_EQ(disk.Create("C:\\G.TXT", 0, &other), 0);
        EXPECT_EQ(disk.Write(other, bytes.data(), 60, &done), 0) << c.what;
        EXPECT_EQ(done, c.kept) << c.what;
        disk.Close(other);
        EXPECT_EQ(HostFile("G.TXT").size(), c.kept) << c.what;
        disk.Delete("C:\\F.TXT");
        disk.Delete("C:\\G.TXT");
    }
}

// The pointer where DOS puts it, by origin, on a file of 100 bytes whose
// first 40 were read: a 32-bit position, wrapping; a read that the rules
// make succeed with no byte leaves it where it was.
TEST_F(DiskTest, ASeekPutsThePointerWhereDosDoes)
{
    const std::string bytes(100, 'x');
    struct {
        const char* rules;
        bool badHandle;
        uint8_t origin;
        uint32_t offset;
        uint16_t error;
        uint32_t position;
    } cases[] = {
        {"", false, 2, 0, 0, 100},
        {"", false, 2, 0xFFFFFFF6, 0, 90},  // 10 before the end
        {"", false, 1, 0, 0, 40},
        {"", false, 0, 7, 0, 7},
        {"", false, 2, 20, 0, 120},
        {"read:F.TXT#2=zero", false, 1, 0, 0, 40},
        {"", false, 3, 0, 1, 0},
        {"", true, 2, 0, 6, 0},
        {"seek:F.TXT=6", false, 2, 0, 6, 0},
    };
    for (const auto& c : cases) {
        Disk disk;
        std::string error;
        ASSERT_TRUE(disk.Configure(c.rules, &error)) << error;
        uint16_t handle, done;
        std::remove((drive.Path() + "/F.TXT").c_str());
        ASSERT_EQ(disk.Create("C:\F.TXT", 0, &handle), 0);
        ASSERT_EQ(disk.Write(handle, bytes.data(), 100, &done), 0);
        disk.Close(handle);
        ASSERT_EQ(disk.Open("C:\F.TXT", 0, &handle), 0);
        char piece[40];
        ASSERT_EQ(disk.Read(handle, piece, 40, &done), 0);
        ASSERT_EQ(done, 40);
        if (std::string(c.rules).find("zero") != std::string::npos) {
            EXPECT_EQ(disk.Read(handle, piece, 40, &done), 0) << c.rules;
            EXPECT_EQ(done, 0) << c.rules;
        }
        uint32_t position = 0xDEAD;
        EXPECT_EQ(disk.Seek(c.badHandle ? 19 : handle, c.origin, c.offset, &position), c.error) << c.rules;
        EXPECT_EQ(position, c.position) << c.rules << " origin " << int{c.origin};
        disk.Close(handle);
    }
}

TEST_F(DiskTest, AFaultGoesByTheNameTheHandleWasOpenedWith)
{
    Written w = WriteFile("write:f.txt#2=5,close:F.TXT=critical2");
    EXPECT_EQ(w.errors[0], 0);
    EXPECT_EQ(w.errors[1], 5);
    EXPECT_EQ(w.counts[1], 0);
    EXPECT_EQ(w.closed, 152);  // failed, and yet closed: the handle is free
    EXPECT_EQ(w.kept, 50u);
}

TEST_F(DiskTest, RulesOfALaterConfigureReplaceTheEarlierOnes)
{
    Disk disk;
    std::string error;
    ASSERT_TRUE(disk.Configure("attr:*=2", &error));
    uint16_t attributes = 0;
    EXPECT_EQ(disk.GetAttributes("C:\\", &attributes), 2);
    EXPECT_EQ(disk.LastFault().error, 2);
    ASSERT_TRUE(disk.Configure(nullptr, &error));
    EXPECT_EQ(disk.GetAttributes("C:\\", &attributes), 0);
    EXPECT_EQ(attributes, 0x10);
    EXPECT_FALSE(disk.Configure("attr:*=0", &error));
}

TEST_F(DiskTest, CloseAllClosesAndNamesEveryHandleLeftOpen)
{
    Disk disk;
    uint16_t a, b, c;
    ASSERT_EQ(disk.Create("C:\\A.TXT", 0, &a), 0);
    ASSERT_EQ(disk.Create("c:\\dir\\..\\b.txt", 0, &b), 0);
    ASSERT_EQ(disk.Open("C:\\A.TXT", 0, &c), 0);
    ASSERT_EQ(disk.Close(a), 0);

    std::vector<Disk::OpenHandle> open = disk.CloseAll();
    ASSERT_EQ(open.size(), 2u);
    EXPECT_EQ(open[0].handle, b);
    EXPECT_EQ(open[0].dosName, "c:\\dir\\..\\b.txt");  // as the program named it
    EXPECT_EQ(open[1].handle, c);
    EXPECT_EQ(open[1].dosName, "C:\\A.TXT");
    EXPECT_EQ(disk.Close(b), 6);  // closed: the handle names no file now
    EXPECT_TRUE(disk.CloseAll().empty());
    EXPECT_EQ(disk.Create("C:\\D.TXT", 0, &a), 0);
    EXPECT_EQ(a, 5);  // the first handle is free again
}

}  // namespace
