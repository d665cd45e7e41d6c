// A program run's card from VCARD, VCARD_STATE and VCARD_TRACE.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sim/card_session.h"
#include "tests/unit/sim/sim_card.h"

using ::testing::HasSubstr;

namespace {

using namespace sim_test;

// ================================================================ one run's card

class CardSessionTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so no file is left for the next test. Removing one that
    // was never made does no harm.
    void TearDown() override
    {
        remove(statePath.c_str());
        remove(tracePath.c_str());
    }
    // nullopt stands for VCARD not being set at all, which differs from setting it to some text.
    CardEnvironment Environment(std::optional<std::string> vcard)
    {
        CardEnvironment environment;
        environment.vcard = vcard;
        environment.statePath = statePath;
        environment.tracePath = tracePath;
        return environment;
    }
    std::string statePath = TempPath("session.state");
    std::string tracePath = TempPath("session.trace");
};

TEST_F(CardSessionTest, SeparateRunsMeetTheSameCard)
{
    {
        CardSession first(Environment("rev=09"));
        // The false argument is what the trace shows as "cli" below; accesses made with true are
        // logged without it.
        first.Card().Out(REVISION, 0x42, false);
        first.Card().Out(0x32C, 0x01, false);
        first.Finish();
    }
    {
        // The saved card is the one in the machine, whatever VCARD says now.
        CardSession second(Environment(std::nullopt));
        // Revision 09 can only have come from the state file, since the default card is 0a.
        EXPECT_EQ(second.Card().Description().revision, 0x09);
        EXPECT_EQ(second.Card().In(0x32C, true), 0x01);
        second.Finish();
    }
    // The second session adds to the trace instead of starting it over, so the lines of both runs
    // are there in order.
    EXPECT_EQ(ReadFile(tracePath), "out 326 42 cli\nout 32c 1 cli\nin 32c 1\n");
    EXPECT_THAT(ReadFile(statePath), HasSubstr("board-control 42\n"));
}

TEST_F(CardSessionTest, NoStateFileMeansAFreshCard)
{
    // Neither a VCARD nor any path is given here, and the session must still open and finish.
    CardEnvironment environment;
    CardSession session(environment);
    EXPECT_EQ(session.Card().Description(), CardDescription::Default());
    session.Finish();
}

TEST_F(CardSessionTest, ReportsWhichVariableIsWrong)
{
    struct Case {
        // Breaks one thing about an otherwise good environment, either a field or the state file
        // on disk.
        std::function<void(CardEnvironment&)> spoil;
        const char* message;
    };
    const Case CASES[] = {
        {[](CardEnvironment& e) { e.vcard = "rev=0a,ram=9999"; }, "VCARD=rev=0a,ram=9999: bad value"},
        {[&](CardEnvironment&) { std::ofstream(statePath) << "garbage\n"; }, "VCARD_STATE: "},
        {[](CardEnvironment& e) { e.tracePath = "/nonexistent-dir/trace"; }, "VCARD_TRACE=/nonexistent-dir/trace"},
    };
    for (const Case& c : CASES) {
        // Built anew for each case, so the bad VCARD of the first does not carry into the others.
        CardEnvironment environment = Environment("rev=0a");
        c.spoil(environment);
        try {
            CardSession session(environment);
            ADD_FAILURE() << c.message;
        } catch (const CardError& error) {
            EXPECT_THAT(error.what(), HasSubstr(c.message));
        }
        // Without this the garbage file would still be there for the trace case, which would then
        // meet a bad state file as well.
        remove(statePath.c_str());
    }
}

}  // namespace
