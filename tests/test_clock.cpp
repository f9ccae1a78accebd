// The clock commands of both protocols and the time budget computed from them.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/frontend.h"
#include "search/search.h"
#include "test_util.h"

namespace {

// Marks a field that a case leaves unchecked. It lies far outside the expected values in the
// table, so it can't be confused with a real clock or move count. Only TimeLeftAfter and
// MovesToGoAfter are tested against it; an Any in Budget would be compared literally.
constexpr int Any = -999999;

// One row of the table: the commands to feed in and the clock state expected before and after the
// budget is computed.
struct TClockCase {
    // Also becomes the test's name once punctuation and blanks are replaced, so two names that
    // differ only in those characters would clash.
    const char* Name;
    bool Uci; // the lines are UCI commands, otherwise xboard ones
    // The side whose clock counts: "go btime 60000 binc 1000" leaves White with 0, while Black to
    // move gets the 60000.
    int Side;
    // Run in order on the same state, so a later line may override an earlier one, and a malformed
    // line must leave the earlier values standing: "st 7" followed by bad levels still gives 7000.
    std::vector<const char*> Lines;
    int TimeLeftAfter; // after the lines, before the budget (milliseconds)
    // Without an increment or move count, the cases expect a thirtieth of the clock: 30000 gives
    // 1000. With an increment they expect a twentieth plus the increment: 60000 and 1000 give 3000
    // + 1000 = 4000. That is capped at half the clock and at the clock less the overhead: 120 with
    // an overhead of 100 gives 20.
    int Budget;        // milliseconds
    bool Extend;
    // Computing the budget uses up one move of the control: 40 becomes 39, and 1 becomes 0.
    int MovesToGoAfter; // after the budget
};

// The worked examples in whole seconds first (the same budgets as when the clock kept
// centiseconds, bar the short clock with an increment), then milliseconds and fractions.
// clang-format off
const TClockCase ClockCases[] = {
    {"st five seconds", false, White, {"st 5"}, Any, 5000, false, Any},
    {"forty moves in five minutes", false, White, {"level 40 5 0", "time 30000"},
     300000, 7500, true, 39},
    {"last move of the control", false, White, {"level 1 0:10 0"}, 10000, 7000, false, 0},
    {"game in 2:30 plus 5", false, White, {"level 0 2:30 5"}, 150000, 12500, true, Any},
    {"short of time the increment still counts, up to half the clock", false, White,
     {"level 0 2:30 5", "time 900"}, 9000, 4500, false, Any},
    {"uci white clock with increment", true, White, {"go wtime 60000 winc 1000"},
     60000, 4000, true, Any},
    {"uci black clock is not white's", true, White, {"go btime 60000 binc 1000"},
     0, 0, false, Any},
    {"uci black to move", true, Black, {"go wtime 1000 btime 60000 winc 5000 binc 1000"},
     60000, 4000, true, Any},
    {"uci moves to go", true, White, {"go wtime 30000 movestogo 10"}, 30000, 3000, true, 9},
    {"uci last word decides the mode", true, White, {"go movestogo 10 movetime 4000"},
     Any, 4000, false, Any},
    {"uci control of no moves", true, White, {"go wtime 30000 movestogo 0"},
     30000, 1000, true, Any},
    {"uci unknown words and a missing value", true, White,
     {"go infinite ponder nodes 5 wtime 30000 mate 2 searchmoves e2e4 winc"},
     30000, 1000, true, Any},
    {"uci value that is not a number", true, White, {"go wtime 30000", "go wtime soon"},
     30000, 1000, true, Any},
    {"bad level changes nothing", false, White,
     {"st 7", "level 40", "level 40 x 0", "level 40 5", "level -1 5 0", "level 40 5:x 0",
      "level 0 1 -0.5", "level 0 1 0.x"},
     Any, 7000, false, Any},
    {"bad st and time change nothing", false, White,
     {"st 3", "st five", "st .", "st 1.5s", "time 12.5", "time"}, Any, 3000, false, Any},
    {"huge values stay within bounds", false, White, {"level 0 999999999 999999999"},
     1000000000, 500000000, false, Any},

    {"uci movetime half a second", true, White, {"go movetime 500"}, Any, 500, false, Any},
    {"uci movetime just under two seconds", true, White, {"go movetime 1999"},
     Any, 1999, false, Any},
    {"uci increment under a second", true, White, {"go wtime 10000 winc 100"},
     10000, 600, false, Any},
    {"uci one second and ten milliseconds", true, White, {"go wtime 1000 winc 10"},
     1000, 60, false, Any},
    {"uci increment capped at half the clock", true, White, {"go wtime 400 winc 1000"},
     400, 200, false, Any},
    {"uci increment spent on a short clock", true, White, {"go wtime 290 winc 100"},
     290, 114, false, Any},
    {"uci clock inside the overhead", true, White, {"go wtime 20 winc 1000"}, 20, 0, false, Any},
    {"uci a negative clock is none", true, White, {"go wtime -5 winc 10"}, 0, 0, false, Any},
    {"uci last move of a control keeps the overhead", true, White,
     {"go wtime 80 movestogo 1"}, 80, 50, false, 0},
    {"uci move overhead option", true, White,
     {"setoption name Move Overhead value 500", "go wtime 1000 movestogo 1"}, 1000, 500, false,
     0},
    {"uci larger overhead, smaller budget", true, White,
     {"setoption name Move Overhead value 100", "go wtime 120 winc 100"}, 120, 20, false, Any},
    {"xboard clock in centiseconds, increment in tenths", false, White,
     {"level 0 0:10 0.1", "time 734"}, 7340, 467, false, Any},
    {"xboard increment written with a fraction", false, White, {"level 0 1 2.5", "time 6000"},
     60000, 5500, true, Any},
    {"xboard increment finer than a millisecond", false, White,
     {"level 0 1 .0125", "time 3000"}, 30000, 1512, true, Any},
    {"xboard move overhead option", false, White,
     {"option Move Overhead=500", "level 1 0:01 0"}, 1000, 500, false, 0},
    {"xboard st with a fraction", false, White, {"st 0.1"}, Any, 100, false, Any},
    {"xboard st with blanks around it", false, White, {"st  2.25 "}, Any, 2250, false, Any},
    // Clocks beyond every range are the longest clock, never none.
    {"uci clock of twenty digits", true, White,
     {"go wtime 99999999999999999999 movestogo 1000"}, 1000000000, 1000000, true, Any},
    {"xboard time of twenty digits", false, White, {"level 0 1 0", "time 99999999999999999999"},
     1000000000, 33333333, true, Any},
    // A fixed time per move never spends more than the clock holds.
    {"xboard time shorter than the default move time", false, White, {"time 1"}, 10, 0, false,
     Any},
    {"xboard st longer than the clock", false, White, {"st 30", "time 500"}, 5000, 4970, false,
     Any},
    {"uci movetime longer than the clock", true, White, {"go movetime 5000 wtime 1000"}, 1000,
     970, false, Any},
    {"uci movetime with the other side's clock", true, White, {"go movetime 5000 btime 1000"},
     Any, 5000, false, Any},
};
// clang-format on

// A case reads as its name in test listings and failures.
void PrintTo(const TClockCase& c, std::ostream* os) { *os << c.Name; }

// The clock settings are globals that outlive a test, so the fixture resets them before each case
// and puts the protocol and overhead back afterwards.
class ClockTest : public ::testing::TestWithParam<TClockCase> {
  protected:
    void SetUp() override {
        InitBoard();
        ResetClock();
        // A case that never sets the mover's own clock expects 0 here, which a value left by an
        // earlier case would spoil.
        TimeLeft = MovesToGo = 0;
        // Some cases change the overhead through an option, and the next case must not inherit it.
        MoveOverhead = DefaultMoveOverhead;
        Limits.DepthLimited = Limits.MayExtendTime = false;
        EditMode = false;
    }
    void TearDown() override {
        Protocol = TProtocol::Console;
        MoveOverhead = DefaultMoveOverhead;
    }
};

TEST_P(ClockTest, BudgetFollowsTheClockCommands) {
    const TClockCase& c = GetParam();
    SetPosition(StartPositionText);
    // Set after the position is loaded, because the start position has White to move and would
    // overwrite Black.
    SideToMove = c.Side;
    Protocol = c.Uci ? TProtocol::Uci : TProtocol::Xboard;
    // Replies to the commands are captured and dropped; only the resulting state is judged.
    testing::internal::CaptureStdout();
    for (const char* line : c.Lines) InterpretLine(line);
    testing::internal::GetCapturedStdout();
    // Compared before AllocateTime runs, so this checks the parsing of the commands separately
    // from the budget arithmetic.
    if (c.TimeLeftAfter != Any) {
        EXPECT_EQ(TimeLeft, c.TimeLeftAfter);
    }
    // Cleared so that a true value below can only come from AllocateTime, not from the commands
    // before it.
    Limits.MayExtendTime = false;
    // Called once only, since each call for a control with a move count takes one move off it.
    AllocateTime();
    EXPECT_EQ(Limits.TimeBudget, c.Budget);
    // The clock is looked at about every millisecond whatever the mode.
    EXPECT_LE(Limits.CheckInterval, 4096);
    EXPECT_EQ(Limits.MayExtendTime, c.Extend);
    if (c.MovesToGoAfter != Any) {
        EXPECT_EQ(MovesToGo, c.MovesToGoAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTest, ::testing::ValuesIn(ClockCases), [](const auto& test) {
    std::string name = test.param.Name;
    // GoogleTest accepts only letters, digits and underscores in these names, so "white's" becomes
    // "white_s". The loop variable is a reference, so the copy in name is edited in place.
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

// Runs without the ClockTest fixture, so it sets the protocol itself and restores it at the end.
// The steps build on each other: each limit must be set before the next command can be seen to
// lift it.
TEST(ClockState, LevelValuesAndDepthLimit) {
    InitBoard();
    Protocol = TProtocol::Xboard;
    InterpretLine("sd 4");
    EXPECT_TRUE(Limits.DepthLimited);
    EXPECT_EQ(Limits.MaxDepth, 4);
    InterpretLine("level 0 2:30 5");
    EXPECT_FALSE(Limits.DepthLimited); // a clock command lifts the depth limit
    EXPECT_EQ(Limits.TimeMode, TTimeMode::WholeGame);
    // For a whole-game control this holds the full base time, 2 * 60 + 30 = 150 seconds, and not a
    // share for one move.
    EXPECT_EQ(MoveTime, 150000);
    EXPECT_EQ(Increment, 5000);
    // A depth beyond the maximum is lowered to it rather than refused.
    InterpretLine("sd 99");
    EXPECT_EQ(Limits.MaxDepth, 50); // the deepest iteration the per-ply arrays hold
    Protocol = TProtocol::Console;

    // A UCI depth holds for its own search only.
    Protocol = TProtocol::Uci;
    InterpretLine("go depth 6");
    EXPECT_TRUE(Limits.DepthLimited);
    EXPECT_EQ(Limits.MaxDepth, 6);
    // A go without a depth must drop the 6 left by the previous one.
    InterpretLine("go wtime 1000");
    EXPECT_FALSE(Limits.DepthLimited);
    Protocol = TProtocol::Console;
    // The EXPECT checks don't stop the test on failure, so this clean-up is reached even if the
    // limit was wrongly kept.
    Limits.DepthLimited = false;
}

} // namespace
