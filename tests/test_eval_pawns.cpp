// Pawn structure, passed pawns, the rule of the square, push safety and the pawn hash.
#include <gtest/gtest.h>

#include <vector>

#include "test_eval_support.h"

TEST(EvalPawns, StructureTerms) {
    struct TCase {
        const char* Fen;
        int Mg, Eg, WhitePassed, BlackPassed, Centre;
    } cases[] = {
        // c2 and c4: each pays isolated and doubled; c4 also the open-file 10.
        {"4k3/8/8/8/2P5/8/2P5/4K3 w - -", -33, -58, 0x04, 0, 0},
        // d3 backward behind c4 and e4; Black's d6 isolated.
        {"4k3/8/3p4/8/2P1P3/3P4/8/4K3 w - -", 24, 4, 0, 0, 1},
        // c4 is a candidate (b4 matches b6), b4 and c4 a duo, b6 isolated.
        {"4k3/8/1p6/8/1PP5/8/8/4K3 w - -", 32, 42, 0, 0, 0},
        {"4k3/8/8/1pp5/8/1P6/8/4K3 w - -", -32, -42, 0, 0, 0},
        // e4 is passed though d5 and f5 stand on the squares it attacks (and they are).
        {"4k3/8/8/3p1p2/4P3/8/8/4K3 w - -", 13, 19, 0x10, 0x28, 1},
        // Two head-on blocked pairs; all four backward, the duos cancel.
        {"4k3/8/8/3pp3/3PP3/8/8/4K3 w - -", 0, 0, 0, 0, 2},
        // Only partly opposed: centre type 1; e6 is backward, e4 is not.
        {"4k3/8/4p3/3p4/3PP3/8/8/4K3 w - -", 10, 4, 0, 0, 1},
        // c2 is not backward: its double step meets d3's support; with d4 instead it is.
        {"4k3/8/8/8/8/3P4/2P5/4K3 w - -", 13, 0, 0x0C, 0, 0},
        {"4k3/8/8/8/3P4/8/2P5/4K3 w - -", -1, -14, 0x0C, 0, 0},
        // h2 is backward: the a3-pawn beside h2 in square numbers is no support, nor a duo.
        {"4k3/8/8/8/6P1/P7/7P/4K3 w - -", -46, -32, 0xC1, 0, 0},
        {"4k3/7p/p7/6p1/8/8/8/4K3 w - -", 46, 32, 0, 0xC1, 0},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(PrepareTerms(c.Fen)) << c.Fen;
        int32_t mg = -1, eg = -1;
        EvalPawnStructure(1, mg, eg);
        EXPECT_EQ(mg, c.Mg) << c.Fen;
        EXPECT_EQ(eg, c.Eg) << c.Fen;
        EXPECT_EQ(WhitePassedFiles, c.WhitePassed) << c.Fen;
        EXPECT_EQ(BlackPassedFiles, c.BlackPassed) << c.Fen;
        EXPECT_EQ(CentreType, c.Centre) << c.Fen;
    }
}

// A free pawn on the seventh, Black without pieces, kings 2 and 7 from the square in front:
// w = 120 + 600 + 50 - 10 + 140 = 900, bonus 20 + (900 x 64 + 32) / 64 = 920.
TEST(EvalPawns, UnstoppablePassedPawn) {
    struct TCase {
        const char* Fen;
        int Sign;
    } cases[] = {{"8/3P4/1K6/8/8/8/8/7k w - -", 1}, {"7K/8/8/8/8/1k6/3p4/8 b - -", -1}};
    for (const TCase& c : cases) {
        for (int side : {White, Black}) {
            ASSERT_TRUE(PrepareTerms(c.Fen));
            int32_t mg, eg;
            EvalPawnStructure(1, mg, eg);
            EvalMg = EvalEg = 0;
            EvalPassedPawns(side, 1);
            EXPECT_EQ(EvalEg, c.Sign * 920) << c.Fen << " side " << side;
            EXPECT_EQ(EvalMg, c.Sign * 70) << c.Fen << " side " << side;
        }
    }
}

TEST(EvalPawns, RuleOfTheSquare) {
    InitBoard();
    // e5-pawn, three steps from e8: a king four away catches it only when it moves first.
    EXPECT_FALSE(KingCatchesWhitePawn(White, E5, A8));
    EXPECT_TRUE(KingCatchesWhitePawn(Black, E5, A8));
    EXPECT_TRUE(KingCatchesWhitePawn(White, E5, B8));
    // d4-pawn of Black, three steps from d1, against a king four away on h1.
    EXPECT_TRUE(KingCatchesBlackPawn(White, D4, H1));
    EXPECT_FALSE(KingCatchesBlackPawn(Black, D4, H1));
}

TEST(EvalPawns, PushSafety) {
    struct TCase {
        const char* Fen;
        int Square, Colour;
        bool Unsafe;
    } cases[] = {
        {"4k3/8/4p3/8/3P4/8/8/4K3 w - -", D4, White, true},   // e6 takes on d5
        {"4k3/8/4p3/8/2PP4/8/8/4K3 w - -", D4, White, false}, // c4 takes back
        {"4k3/8/8/3p4/3P4/8/8/4K3 w - -", D4, White, true},   // blocked
        {"4k3/8/8/3p4/8/4P3/8/4K3 b - -", D5, Black, true},   // e3 takes on d4
        {"4k3/8/8/3p4/8/8/8/4K3 b - -", D5, Black, false},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(SetQuietly(c.Fen));
        EXPECT_EQ(PawnPushUnsafe(c.Square, c.Colour), c.Unsafe) << c.Fen;
    }
}

TEST(PawnHash, StoresAndAnswersFromOneEntry) {
    const char* fen = "4k3/8/8/3p1p2/4P3/8/8/4K3 w - -";
    ASSERT_TRUE(PrepareTerms(fen));
    AllocatePawnHash(1024);
    EXPECT_EQ(PawnHashEntries, 1024);
    EXPECT_EQ(PawnSlots.Count, 1024u);
    int32_t mg, eg;
    EvalPawnStructure(1, mg, eg);
    const uint32_t key = Tree[1].PawnKey;
    TPawn& entry = PawnHash[SlotOf(key, PawnSlots)];
    EXPECT_EQ(entry.Key, key);
    EXPECT_EQ(entry.Mg, 13);
    EXPECT_EQ(entry.Eg, 19);
    EXPECT_EQ(entry.Info, 0x10 | 0x28 << 8 | 1 << 16);

    // A hit reads the entry and nothing else.
    entry.Mg = 5000;
    EvalPawnStructure(1, mg, eg);
    EXPECT_EQ(mg, 5000);

    // A new game clears key and info but leaves the values; the position is computed again.
    ClearPawnHash();
    EXPECT_EQ(entry.Key, 0u);
    EXPECT_EQ(entry.Info, 0);
    EXPECT_EQ(entry.Mg, 5000);
    EvalPawnStructure(1, mg, eg);
    EXPECT_EQ(mg, 13);
    EXPECT_EQ(WhitePassedFiles, 0x10);
    AllocatePawnHash(DefaultPawnHashEntries);
}

// Key 0 is what empty and cleared entries hold, so a position whose pawn key is 0 is never
// answered from them.
TEST(PawnHash, KeyZeroIsNeverTrusted) {
    ASSERT_TRUE(PrepareTerms("4k3/8/8/3p1p2/4P3/8/8/4K3 w - -"));
    AllocatePawnHash(16);
    PawnHash[0] = {0, 5000, 0xFFFFFF, 5000, {}};
    Tree[1].PawnKey = 0;
    int32_t mg, eg;
    EvalPawnStructure(1, mg, eg);
    EXPECT_EQ(mg, 13);
    EXPECT_EQ(eg, 19);
    EXPECT_EQ(BlackPassedFiles, 0x28);
    EXPECT_EQ(CentreType, 1);
    AllocatePawnHash(DefaultPawnHashEntries);
}

TEST(PawnHash, SizesAndTheSpareEntry) {
    InitBoard();
    AllocatePawnHash(8);
    EXPECT_EQ(PawnHashEntries, 8);
    EXPECT_EQ(PawnSlots.Count, 8u);
    EXPECT_EQ(PawnHash[8].Key, 0u); // the spare entry exists and starts empty
    PawnHash[8].Key = 1;
    ClearPawnHash();
    EXPECT_EQ(PawnHash[8].Key, 0u);
    AllocatePawnHash(0); // never an index that reaches outside the table
    EXPECT_EQ(PawnHashEntries, 1);
    EXPECT_EQ(SlotOf(~uint64_t(0), PawnSlots), 0u);
    AllocatePawnHash(DefaultPawnHashEntries);
    EXPECT_EQ(PawnSlots.Count, 131072u);
}

// The cache never changes a value: the same positions in another order, through a table
// where they all collide, evaluate alike.
TEST(PawnHash, EvaluationIsDeterministic) {
    const std::vector<const char*> fens = {
        StartPositionText,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "4kr2/QR5p/p7/3q4/4P3/4K3/7P/8 w - -",
        "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - -",
        "6k1/B3b2b/1p6/3N4/2P1P3/8/8/6K1 w - -",
    };
    std::vector<int> first, second;
    AllocatePawnHash(DefaultPawnHashEntries);
    for (const char* fen : fens) first.push_back(EvaluateFen(fen, White));
    AllocatePawnHash(1);
    for (auto it = fens.rbegin(); it != fens.rend(); ++it) {
        EvaluateFen(*it, Black);
        second.insert(second.begin(), EvaluateFen(*it, White));
    }
    EXPECT_EQ(first, second);
    AllocatePawnHash(DefaultPawnHashEntries);
}
