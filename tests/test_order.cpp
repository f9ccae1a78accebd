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
#include "test_util.h"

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
        Tree[ply].Stage = StageUnscored;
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
    Tree[ply].Stage = StageUnscored;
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

// The plain picker the fast one must match: score every move on the scale (hash move, then
// captures and promotions, the four killers, the history), then hand out the first of the
// best scores each time, putting a capture that loses material behind the quiet moves.
std::vector<uint32_t> PlainOrder(int side, int ply, const uint32_t* list) {
    const int count = int(list[0]);
    std::vector<int64_t> scores(count + 1);
    const uint32_t killers[4] = {Killers[ply][0], Killers[ply][1],
                                 ply > 2 ? Killers[ply - 2][0] : 0,
                                 ply > 2 ? Killers[ply - 2][1] : 0};
    for (int i = 1; i <= count; i++) {
        const uint32_t m = list[i];
        int64_t score = History[MovePiece(m)][MoveTo(m)];
        for (int k = 3; k >= 0; k--)
            if (m == killers[k]) score = 1500000000 - k;
        if (m & TacticalMask) score = 2000000000 + TacticalScore(m);
        if (m == Tree[ply].HashMove) score = 2100000000;
        scores[i] = score;
    }
    std::vector<uint32_t> order;
    std::vector<bool> tested(count + 1);
    for (;;) {
        int best = 0;
        for (int i = 1; i <= count; i++)
            if (scores[i] > INT64_MIN && (best == 0 || scores[i] > scores[best])) best = i;
        if (best == 0) return order;
        const uint32_t m = list[best];
        if ((m & TacticalMask) && m != Tree[ply].HashMove && scores[best] >= 2000000000 &&
            !tested[best]) {
            tested[best] = true;
            const int exchange = StaticExchange(side, m);
            if (exchange < 0) {
                scores[best] = int64_t(exchange) - 2000000000;
                continue;
            }
        }
        order.push_back(m);
        scores[best] = INT64_MIN;
    }
}

// The game position of a random walk copied to `ply`, with its whole list there (the evasions
// when in check); Count 0 when it has no move.
struct TWalkNode {
    int Side, Ply;
    bool InCheck;
    const uint32_t* List;
    int Count;
    uint32_t AnyMove(std::mt19937& random) const { return List[1 + random() % Count]; }
    // The picker of the node's list, from its first move (0 when done).
    uint32_t Pick() const { return InCheck ? PickEvasion(Side, Ply) : PickMove(Side, Ply); }
};

TWalkNode WalkNodeAt(int ply) {
    TWalkNode node{SideToMove, ply, false, nullptr, 0};
    const int king = node.Side == White ? Tree[1].WhiteKingSquare : Tree[1].BlackKingSquare;
    node.InCheck = IsAttacked(node.Side ^ 1, king);
    Tree[ply] = Tree[1];
    Tree[ply].InCheck = node.InCheck;
    if (node.InCheck) {
        GenerateEvasions(node.Side, ply);
        node.List = ForcingList[ply];
    } else {
        GenerateAll(node.Side, ply);
        node.List = MoveList[ply];
    }
    node.Count = int(node.List[0]);
    return node;
}

// Random games from varied starts; at every position random hash moves, killers and history
// (many ties among them) must give the plain picker's order, evasions included.
TEST_F(OrderTest, PickersMatchThePlainOrderOnManyPositions) {
    const int ply = 3;
    int positions = 0, evasions = 0;
    RandomWalks(WalkStarts, 60, 20261220, [&](std::mt19937& random) {
        const TWalkNode node = WalkNodeAt(ply);
        if (node.Count == 0) return;
        auto anyMove = [&] { return node.AnyMove(random); };
        for (int round = 0; round < 4; round++) {
            for (auto& row : History)
                for (int32_t& value : row) value = random() % 3 == 0 ? int32_t(random() % 4) : 0;
            Tree[ply].HashMove = round == 0 ? 0 : anyMove();
            Killers[ply][0] = anyMove(), Killers[ply][1] = round > 1 ? anyMove() : 0;
            Killers[ply - 2][0] = anyMove(), Killers[ply - 2][1] = anyMove();
            const std::vector<uint32_t> expected = PlainOrder(node.Side, ply, node.List);
            std::vector<uint32_t> picked;
            Tree[ply].Stage = StageUnscored;
            while (uint32_t m = node.Pick()) picked.push_back(m);
            ASSERT_EQ(picked, expected) << "position key " << Tree[1].Key << " round " << round;
            EXPECT_EQ(node.Pick(), 0u);
        }
        positions++;
        evasions += node.InCheck;
    });
    EXPECT_GT(positions, 200);
    EXPECT_GT(evasions, 5);
}

// The quiet moves are scored when they are reached, after the searches of the moves before
// them have changed the history (and now and then halved it): they must still come in the
// order the history of the moment the list was scored gives.
TEST_F(OrderTest, QuietMovesKeepTheHistoryOfTheirNode) {
    const int ply = 3;
    int positions = 0, halvings = 0;
    RandomWalks(WalkStarts, 40, 7, [&](std::mt19937& random) {
        const TWalkNode node = WalkNodeAt(ply);
        if (node.Count == 0) return;
        auto anyMove = [&] { return node.AnyMove(random); };
        for (auto& row : History)
            for (int32_t& value : row) value = random() % 2 ? int32_t(random() % 50) : 0;
        // Now and then one piece's row near the limit, so that an update halves the table.
        if (random() % 4 == 0)
            for (int32_t& value : History[1 + random() % 6])
                value = 1399999990 - int32_t(random() % 5);
        Tree[ply].HashMove = random() % 2 ? anyMove() : 0;
        Killers[ply][0] = anyMove(), Killers[ply][1] = anyMove();
        Killers[ply - 2][0] = anyMove(), Killers[ply - 2][1] = anyMove();
        const std::vector<uint32_t> expected = PlainOrder(node.Side, ply, node.List);
        std::vector<uint32_t> picked;
        Tree[ply].Stage = StageUnscored;
        while (uint32_t m = node.Pick()) {
            picked.push_back(m);
            // What a search of that move could do to the history, killers of deeper plies only.
            for (int k = random() % 4; k > 0; k--) {
                const uint32_t quiet = anyMove();
                const int32_t before = History[MovePiece(quiet)][MoveTo(quiet)];
                UpdateKillersAndHistory(quiet, ply + 1 + int(random() % 3), 1 + int(random() % 6));
                halvings += History[MovePiece(quiet)][MoveTo(quiet)] < before;
            }
        }
        ASSERT_EQ(picked, expected) << "position key " << Tree[1].Key;
        positions++;
    });
    EXPECT_GT(positions, 200);
    EXPECT_GT(halvings, 10);
}

// Two nodes of one path wait at once, and the searches below them change the history more
// often than the journal holds: both still get the order of their own moment.
TEST_F(OrderTest, NestedNodesKeepTheirHistoryPastAFullJournal) {
    int positions = 0;
    RandomWalks(WalkStarts, 12, 11, [&](std::mt19937& random) {
        const int side = SideToMove;
        const int king = side == White ? Tree[1].WhiteKingSquare : Tree[1].BlackKingSquare;
        if (IsAttacked(side ^ 1, king)) return;
        GenerateAll(side, 1);
        const int count = int(MoveList[1][0]);
        if (count < 2) return;
        auto anyMove = [&] { return MoveList[1][1 + random() % count]; };
        auto update = [&](int ply, int times) {
            for (int k = 0; k < times; k++)
                UpdateKillersAndHistory(anyMove(), ply + int(random() % 3), 1 + int(random() % 40));
        };
        for (auto& row : History)
            for (int32_t& value : row) value = int32_t(random() % 100);
        std::vector<uint32_t> expected[2], picked[2];
        const int plies[2] = {3, 5};
        for (int n = 0; n < 2; n++) {
            const int ply = plies[n];
            Tree[ply] = Tree[1];
            Tree[ply].InCheck = false;
            Tree[ply].HashMove = random() % 2 ? anyMove() : 0;
            Killers[ply][0] = anyMove(), Killers[ply][1] = anyMove();
            GenerateAll(side, ply);
            expected[n] = PlainOrder(side, ply, MoveList[ply]);
            Tree[ply].Stage = StageUnscored;
            picked[n].push_back(PickMove(side, ply));
            update(ply + 1, 3000);
        }
        for (int n = 1; n >= 0; n--) {
            while (uint32_t m = PickMove(side, plies[n])) {
                picked[n].push_back(m);
                update(plies[n] + 1, 200);
            }
            EXPECT_EQ(picked[n], expected[n]) << "ply " << plies[n] << ", key " << Tree[1].Key;
        }
        positions++;
    });
    EXPECT_GT(positions, 50);
}
} // namespace
