// The clock commands of both protocols and the time budget computed from them.
#include <gtest/gtest.h>

#include <vector>

#include "frontend/frontend.h"
#include "search/search.h"
#include "test_util.h"

namespace {

constexpr int Any = -999999;

struct TClockCase {
    const char* Name;
    bool Uci; // the lines are UCI commands, otherwise xboard ones
    int Side;
    std::vector<const char*> Lines;
    int TimeLeftAfter; // after the lines, before the budget
    int Budget, Interval;
    bool Extend;
    int MovesToGoAfter; // after the budget
};

// clang-format off
const TClockCase ClockCases[] = {
    {"st five seconds", false, White, {"st 5"}, Any, 500, 50000, false, Any},
    {"forty moves in five minutes", false, White, {"level 40 5 0", "time 30000"},
     30000, 750, 250000, true, 39},
    {"last move of the control", false, White, {"level 1 0:10 0"}, 1000, 700, 250000, false, 0},
    {"game in 2:30 plus 5", false, White, {"level 0 2:30 5"}, 15000, 1250, 250000, true, Any},
    {"short of time the increment is ignored", false, White, {"level 0 2:30 5", "time 900"},
     900, 30, 100000, false, Any},
    {"increment written with a fraction", false, White, {"level 0 1 2.5", "time 6000"},
     6000, 500, 250000, true, Any},
    {"uci white clock with increment", true, White, {"go wtime 60000 winc 1000"},
     6000, 400, 250000, true, Any},
    {"uci black clock is not white's", true, White, {"go btime 60000 binc 1000"},
     0, 0, 100000, false, Any},
    {"uci black to move", true, Black, {"go wtime 1000 btime 60000 winc 5000 binc 1000"},
     6000, 400, 250000, true, Any},
    {"uci movetime half a second", true, White, {"go movetime 500"}, Any, 0, 50000, false, Any},
    {"uci moves to go", true, White, {"go wtime 30000 movestogo 10"}, 3000, 300, 100000, true, 9},
    {"uci last word decides the mode", true, White, {"go movestogo 10 movetime 4000"},
     Any, 400, 50000, false, Any},
    {"uci control of no moves", true, White, {"go wtime 30000 movestogo 0"},
     3000, 100, 100000, true, Any},
    {"uci unknown words and a missing value", true, White,
     {"go infinite ponder nodes 5 wtime 30000 mate 2 searchmoves e2e4 winc"},
     3000, 100, 100000, true, Any},
    {"uci value that is not a number", true, White, {"go wtime 30000", "go wtime soon"},
     3000, 100, 100000, true, Any},
    {"bad level changes nothing", false, White,
     {"st 7", "level 40", "level 40 x 0", "level 40 5", "level -1 5 0", "level 40 5:x 0"},
     Any, 700, 50000, false, Any},
    {"bad st and time change nothing", false, White, {"st 3", "st five", "time 12.5", "time"},
     Any, 300, 50000, false, Any},
    {"huge values stay within bounds", false, White, {"level 0 999999999 999999999"},
     100000000, 105000000, 250000, false, Any},
};
// clang-format on

class ClockTest : public ::testing::TestWithParam<TClockCase> {
  protected:
    void SetUp() override {
        InitBoard();
        ResetClock();
        TimeLeft = MovesToGo = 0;
        Limits.DepthLimited = Limits.MayExtendTime = false;
        EditMode = false;
    }
    void TearDown() override { Protocol = TProtocol::Console; }
};

TEST_P(ClockTest, BudgetFollowsTheClockCommands) {
    const TClockCase& c = GetParam();
    SetPosition(StartPositionText);
    SideToMove = c.Side;
    Protocol = c.Uci ? TProtocol::Uci : TProtocol::Xboard;
    testing::internal::CaptureStdout();
    for (const char* line : c.Lines) InterpretLine(line);
    testing::internal::GetCapturedStdout();
    if (c.TimeLeftAfter != Any) {
        EXPECT_EQ(TimeLeft, c.TimeLeftAfter);
    }
    Limits.MayExtendTime = false;
    AllocateTime();
    EXPECT_EQ(Limits.TimeBudget, c.Budget);
    EXPECT_EQ(Limits.CheckInterval, c.Interval);
    EXPECT_EQ(Limits.MayExtendTime, c.Extend);
    if (c.MovesToGoAfter != Any) {
        EXPECT_EQ(MovesToGo, c.MovesToGoAfter);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClockTest, ::testing::ValuesIn(ClockCases), [](const auto& test) {
    std::string name = test.param.Name;
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
});

TEST(ClockState, LevelValuesAndDepthLimit) {
    InitBoard();
    Protocol = TProtocol::Xboard;
    InterpretLine("sd 4");
    EXPECT_TRUE(Limits.DepthLimited);
    EXPECT_EQ(Limits.MaxDepth, 4);
    InterpretLine("level 0 2:30 5");
    EXPECT_FALSE(Limits.DepthLimited); // a clock command lifts the depth limit
    EXPECT_EQ(Limits.TimeMode, TTimeMode::WholeGame);
    EXPECT_EQ(MoveSeconds, 150);
    EXPECT_EQ(IncrementSeconds, 5);
    InterpretLine("sd 99");
    EXPECT_EQ(Limits.MaxDepth, 50); // the deepest iteration the per-ply arrays hold
    Protocol = TProtocol::Console;

    // A UCI depth holds for its own search only.
    Protocol = TProtocol::Uci;
    InterpretLine("go depth 6");
    EXPECT_TRUE(Limits.DepthLimited);
    EXPECT_EQ(Limits.MaxDepth, 6);
    InterpretLine("go wtime 1000");
    EXPECT_FALSE(Limits.DepthLimited);
    Protocol = TProtocol::Console;
    Limits.DepthLimited = false;
}

} // namespace
