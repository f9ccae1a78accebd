// Faults found by fuzzing and soaking, each kept with the smallest case that shows it.
#include <gtest/gtest.h>

#include <string>

#include "board/platform.h"
#include "book/book.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "test_frontend_fixture.h"

namespace {

using RobustFaults = InterpreterTest;

// "edit" inside edit mode used to take the half-edited board (here an empty one) as the
// position to come back to, so that leaving with a refused board left no kings at all.
TEST_F(RobustFaults, SecondEditKeepsThePositionToComeBackTo) {
    std::string output = Run({"xboard", "e2e4", "force", "edit", "#", "edit", "."});
    EXPECT_NE(output.find("the position before edit stays"), std::string::npos) << output;
    EXPECT_TRUE(PositionIsConsistent(1, SideToMove));
    EXPECT_EQ(BitCount(Occupied), 32);
    EXPECT_EQ(PieceAt(E4), Pawn);
    EXPECT_EQ(SideToMove, Black);
}

// With no en-passant square (0), a black pawn on b2 "capturing" onto an empty a1 beside a
// white pawn on a2 looked like an en-passant capture onto square 0.
TEST_F(RobustFaults, NoEnPassantOntoSquareZero) {
    ASSERT_TRUE(SetPosition("8/8/8/8/8/7K/Pp6/7k b - -"));
    ASSERT_EQ(Tree[1].EpSquare, 0);
    uint32_t word = CompleteBookMove(uint32_t(B2 | A1 << 8));
    EXPECT_FALSE(IsBookMoveValid(Black, word, 1));
    EXPECT_EQ(LegalMoveFromText("b2a1q"), 0u);
}

// A text with a dozen pawns or queens a side was accepted, and the root ordering's quiescence
// searches (which never look at the clock) then ran for minutes on it.
TEST_F(RobustFaults, MaterialNoGameCanReachIsRefused) {
    testing::internal::CaptureStdout();
    const bool pawns = SetPosition("4k3/pppppppp/p7/8/8/P7/PPPPPPPP/4K3 w - -");
    const bool queens = SetPosition("qqqqkqqq/qqq5/8/8/8/8/QQQ5/QQQQKQQQ w - -");
    const bool promoted = SetPosition("4k3/pppppppp/8/8/8/8/PPPPPPPP/RNN1K1NR w - -");
    std::string output = testing::internal::GetCapturedStdout();
    EXPECT_FALSE(pawns);
    EXPECT_FALSE(queens);
    EXPECT_FALSE(promoted) << "a third knight needs a missing pawn";
    EXPECT_NE(output.find("Illegal position: more men than"), std::string::npos) << output;
    // Eight promotions are possible: nine queens and no pawns is a position.
    EXPECT_TRUE(SetPosition("qqqqkqqq/q7/8/8/8/8/Q7/QQQQKQQQ w - -"));
    EXPECT_TRUE(SetPosition("4k3/pppppppp/8/8/8/8/PPPPPPP1/RNN1K2R w - -"));
}

// Nine queens a side is a possible position, and ordering its root moves took the quiescence
// search most of a minute, which never looked at the clock: it now stops with the search.
TEST_F(RobustFaults, QuiescenceStopsWithTheClock) {
    ASSERT_TRUE(SetPosition("qqqqqqqq/qrrbbnnk/8/8/8/8/QRRBBNNK/QQQQQQQQ w - -"));
    SearchStart = WallClockDays();
    Limits.TimeBudget = 0;
    ClockCountdown = 0;
    StopSearch = false;
    const uint64_t nodes = NodeCount;
    const int score = Quiesce(White, -Infinity, Infinity, 1, true);
    EXPECT_TRUE(StopSearch);
    EXPECT_EQ(NodeCount, nodes) << "not one move searched";
    EXPECT_GT(score, -MateBound);
    EXPECT_LT(score, MateBound);

    // A whole think on it with no time left still gives a legal move.
    Limits.TimeMode = TTimeMode::FixedPerMove;
    MoveTime = 0;
    AllocateTime();
    testing::internal::CaptureStdout();
    const uint32_t move = Think();
    testing::internal::GetCapturedStdout();
    EXPECT_NE(LegalMoveFromText(MoveToText(move)), 0u);
    StopSearch = false;
}

} // namespace
