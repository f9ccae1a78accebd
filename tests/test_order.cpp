// Move ordering: the picker's order over every score class, the deferred exchange test, the
// killers and the history table.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/tables.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

class OrderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitTables();
        LoadHashKeys();
        ResetSearchHistory();
    }
    void TearDown() override { ResetSearchHistory(); }

    std::vector<std::string> PickAll(int side, int ply) {
        std::vector<std::string> moves;
        Tree[ply].Stage = 0;
        while (uint32_t m = PickMove(side, ply)) moves.push_back(MoveToText(m));
        return moves;
    }
};

// Every class of the score scale on one crafted list: hash move, pawn takes queen, queen takes
// an undefended pawn, king takes a defended rook (no exchange test), two killers, a quiet move
// with history, the other quiet moves in generation order, and the losing capture last.
TEST_F(OrderTest, PickerOrderOnCraftedList) {
    ASSERT_TRUE(SetPosition("4k3/p7/2p5/1p1q4/Q3P2b/8/5r2/1N2K1N1 w - -"));
    const int ply = 3;
    Tree[ply] = Tree[1];
    Tree[ply].HashMove = MakeMoveWord(G1, F3, Knight);
    Killers[ply][0] = MakeMoveWord(B1, C3, Knight);
    Killers[ply][1] = MakeMoveWord(B1, A3, Knight);
    History[Knight][H3] = 100;

    std::vector<std::string> order = PickAll(White, ply);
    GenerateAll(White, ply);
    ASSERT_EQ(order.size(), MoveList[ply][0]);
    const std::vector<std::string> head = {"g1f3", "e4d5", "a4a7", "e1f2", "b1c3", "b1a3", "g1h3"};
    for (size_t i = 0; i < head.size(); i++) EXPECT_EQ(order[i], head[i]) << "at " << i;
    EXPECT_EQ(order.back(), "a4b5");
    // The quiet moves without history keep the generation order between.
    std::vector<std::string> generated;
    for (uint32_t i = 1; i <= MoveList[ply][0]; i++) {
        uint32_t m = MoveList[ply][i];
        std::string text = MoveToText(m);
        if (!(m & TacticalMask) && std::find(head.begin(), head.end(), text) == head.end())
            generated.push_back(text);
    }
    EXPECT_EQ(std::vector<std::string>(order.begin() + 7, order.end() - 1), generated);

    // Exhausted stays exhausted.
    EXPECT_EQ(PickMove(White, ply), 0u);
    EXPECT_EQ(PickMove(White, ply), 0u);
}

TEST_F(OrderTest, TacticalScores) {
    // Queen promotion and pawn takes queen tie; king takes rook stays below every capture.
    EXPECT_EQ(TacticalScore(MakeMoveWord(A7, A8, Pawn) | PromotionFlag | uint32_t(Queen) << 24),
              38300);
    EXPECT_EQ(TacticalScore(MakeMoveWord(E4, D5, Pawn) | CaptureFlag | uint32_t(Queen) << 20),
              38300);
    EXPECT_EQ(TacticalScore(MakeMoveWord(E1, F2, King) | CaptureFlag | uint32_t(Rook) << 20),
              -13500);
    EXPECT_EQ(TacticalScore(MakeMoveWord(A4, A7, Queen) | CaptureFlag | uint32_t(Pawn) << 20),
              2000);
}

TEST_F(OrderTest, KillersOfTwoPliesBackFromPlyThree) {
    ASSERT_TRUE(SetPosition("4k3/8/8/8/8/8/8/RN2K3 w - -"));
    const uint32_t rookMove = MakeMoveWord(A1, A5, Rook);
    for (int ply : {2, 3}) {
        Tree[ply] = Tree[1];
        Tree[ply].HashMove = 0;
        Killers[ply][0] = Killers[ply][1] = 0;
        Killers[ply - 2][0] = rookMove;
        std::vector<std::string> order = PickAll(White, ply);
        ASSERT_FALSE(order.empty());
        if (ply == 3)
            EXPECT_EQ(order.front(), "a1a5");
        else
            EXPECT_NE(order.front(), "a1a5");
        Killers[ply - 2][0] = 0;
    }
}

TEST_F(OrderTest, EvasionPickerCountsAndOrders) {
    // Black checks the white king from e2 with a queen that a knight and the king can take.
    ASSERT_TRUE(SetPosition("4k3/8/8/8/8/8/4q3/2N1K3 w - -"));
    const int ply = 2;
    Tree[ply] = Tree[1];
    Tree[ply].HashMove = 0;
    Tree[ply].Stage = 0;
    uint32_t first = PickEvasion(White, ply);
    EXPECT_EQ(MoveToText(first), "c1e2"); // knight takes queen before king takes queen
    EXPECT_EQ(MoveToText(PickEvasion(White, ply)), "e1e2");
    EXPECT_GE(ForcingList[ply][0], 2u);
}

TEST_F(OrderTest, KillerAndHistoryUpdates) {
    const uint32_t a = MakeMoveWord(G1, F3, Knight), b = MakeMoveWord(B1, C3, Knight);
    const uint32_t capture = MakeMoveWord(E4, D5, Pawn) | CaptureFlag | uint32_t(Pawn) << 20;
    UpdateKillersAndHistory(capture, 4, 5);
    EXPECT_EQ(Killers[4][0], 0u);
    EXPECT_EQ(History[Pawn][D5], 0);

    UpdateKillersAndHistory(a, 4, 3);
    EXPECT_EQ(History[Knight][F3], 9);
    UpdateKillersAndHistory(b, 4, 2);
    EXPECT_EQ(Killers[4][0], b);
    EXPECT_EQ(Killers[4][1], a);
    UpdateKillersAndHistory(b, 4, 2); // already killer 1: nothing moves
    EXPECT_EQ(Killers[4][0], b);
    EXPECT_EQ(Killers[4][1], a);
    UpdateKillersAndHistory(a, 4, 1); // killer 2 becomes killer 1
    EXPECT_EQ(Killers[4][0], a);
    EXPECT_EQ(Killers[4][1], b);

    // Reaching the limit exactly halves the whole table, the raised entry included.
    History[Rook][A1] = 7;
    History[Knight][F3] = 1400000000 - 4;
    UpdateKillersAndHistory(a, 4, 2);
    EXPECT_EQ(History[Knight][F3], 700000000);
    EXPECT_EQ(History[Rook][A1], 3);

    ResetKillers();
    EXPECT_EQ(Killers[4][0], 0u);
    EXPECT_EQ(History[Rook][A1], 3); // the history lives for the game
    ResetSearchHistory();
    EXPECT_EQ(History[Rook][A1], 0);
}

} // namespace
