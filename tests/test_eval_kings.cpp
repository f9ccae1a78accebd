// King terms: shelter, rooks trapped by their own king, back rank, endgame king tables and
// when king safety is skipped.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/evaltables.h"
#include "test_eval_support.h"

TEST(EvalKings, Shelter) {
    struct TCase {
        const char* Fen;
        int Colour, Mg;
    } cases[] = {
        // Intact shelters add only the middlegame king table.
        {"4k3/8/8/8/8/8/5PPP/6K1 w - -", White, 0},
        {"4k3/8/8/8/8/8/5PPP/7K w - -", White, -10},
        {"4k3/8/8/8/8/7P/5PP1/6K1 w - -", White, 0},
        {"4k3/8/8/8/8/6P1/5PBP/7K w - -", White, -10}, // fianchetto with its bishop
        // Without the bishop: 10 + 2 x S(h) 0 + S(g) 10 = 20.
        {"4k3/8/8/8/8/6P1/5P1P/7K w - -", White, -20},
        // g-pawn gone, a Black pawn storming on g4: 2 x (40 + 20) + 0 + 0.
        {"4k3/8/8/8/6p1/8/5P1P/6K1 w - -", White, -120},
        // Pawns behind the king shelter nothing: 30 + 2 x 40 + 40 + 40.
        {"4k3/8/8/8/8/6K1/5PPP/8 w - -", White, -190},
        // On e1 without the e-pawn: cur 35 + 2 x 40 = 115, castling short would give 0.
        {"4k3/8/8/8/8/8/3P1PPP/4K2R w K -", White, -57},
        {"4k2r/3p1ppp/8/8/8/8/8/4K3 w k -", Black, 57},
        // g6 instead of g7 without a bishop: 2 x 10 + 0 + 0.
        {"6k1/5p1p/6p1/8/8/8/8/4K3 w - -", Black, 20},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(PrepareTerms(c.Fen)) << c.Fen;
        if (c.Colour == White)
            WhiteKingShelter(1);
        else
            BlackKingShelter(1);
        EXPECT_EQ(EvalMg, c.Mg) << c.Fen;
    }
}

TEST(EvalKings, ShelterFileCosts) {
    ASSERT_TRUE(PrepareTerms("6k1/6p1/8/6P1/8/7p/5P2/6K1 w - -"));
    EXPECT_EQ(ShelterFile(White, 6), 0);       // f2
    EXPECT_EQ(ShelterFile(White, 7), 28 + 0);  // g5; Black's g7 has not moved
    EXPECT_EQ(ShelterFile(White, 8), 40 + 40); // no h-pawn, h3 storming
    EXPECT_EQ(ShelterFile(Black, 7), 0 + 20);  // g7, White's g5 storming
    EXPECT_EQ(ShelterFile(Black, 8), 34);      // h3, far in front of its king
    EXPECT_EQ(ShelterFile(Black, 6), 40 + 0);  // no f-pawn; f2 has not moved
}

// Each file's cost against a walk up the file from the king's side, on positions from play
// and with either king on each of its first three ranks; with the king on its back rank also
// the costs the pawn structure keeps, both freshly computed and from its hash entry.
TEST(EvalKings, ShelterFileMatchesAWalkUpTheFile) {
    AllocatePawnHash(1024);
    int checked = 0;
    RandomWalks(WalkStarts, 80, 11, [&](auto&) {
        uint8_t fresh[2][8], cached[2][8];
        int32_t mg, eg;
        EvalPawnStructure(1, mg, eg);
        EvalPawnStructure(1, mg, eg); // from the entry just stored
        std::memcpy(cached, ShelterCosts, sizeof cached);
        BackRankShelter(fresh);
        for (int kingRank = 0; kingRank < 3; kingRank++) {
            EvalWhiteKing = 8 * kingRank + 4;
            EvalBlackKing = 8 * (7 - kingRank) + 4;
            for (int colour : {White, Black}) {
                const Bitboard own = colour == White ? WhitePawns : BlackPawns;
                const Bitboard enemy = colour == White ? BlackPawns : WhitePawns;
                for (int f = 1; f <= 8; f++) {
                    // Ranks counted from this side: 1 is its back rank.
                    auto square = [&](int r) {
                        return colour == White ? 8 * (r - 1) + f - 1 : 8 * (8 - r) + f - 1;
                    };
                    int cost = 40;
                    for (int r = 1; r <= 8; r++)
                        if (own & Bit(square(r))) {
                            if (r - 1 >= kingRank) cost = PawnShelter[r];
                            break;
                        }
                    for (int r = 1; r <= 8; r++)
                        if (enemy & Bit(square(r))) {
                            cost += PawnStorm[9 - r];
                            break;
                        }
                    ASSERT_EQ(ShelterFile(colour, f), cost) << colour << " file " << f;
                    if (kingRank == 0) {
                        ASSERT_EQ(fresh[colour][f - 1], cost) << colour << " file " << f;
                        ASSERT_EQ(cached[colour][f - 1], cost) << colour << " file " << f;
                    }
                    checked++;
                }
            }
        }
    });
    AllocatePawnHash(DefaultPawnHashEntries);
    EXPECT_GT(checked, 10000);
}

TEST(EvalKings, TrappedRooksAndBackRank) {
    struct TCase {
        const char* Fen;
        int Mg;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/5K1R w - -", -65},
        {"4k3/8/8/8/8/8/8/6KR w - -", -65},
        {"4k3/8/8/8/8/8/8/RK6 w - -", -65},
        {"4k3/8/8/8/8/8/R7/2K5 w - -", -65},
        {"6kr/8/8/8/8/8/8/4K3 w - -", 65},
        {"4k3/8/8/8/8/8/6R1/6K1 w - -", 0},
        {"4k3/8/8/8/8/8/8/4K2R w - -", 0},
        {"4k3/8/8/8/8/8/8/R2K4 w - -", 0},
        {"4k3/8/8/8/8/8/8/KR6 w - -", 0},
        {"4k3/8/8/8/8/8/8/6RK w - -", 0},
        // Back rank: the king walled in by its own pawns while the enemy has a heavy piece.
        {"6k1/5ppp/8/8/8/8/8/R3K3 w - -", 8},
        {"7k/6pp/8/8/8/8/8/R3K3 w - -", 8},
        {"6k1/5pp1/8/8/8/8/8/R3K3 w - -", 0},
        {"6k1/5ppp/8/8/8/8/8/4KB2 w - -", 0},
        {"r3k3/8/8/8/8/8/5PPP/6K1 w - -", -8},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(PrepareTerms(c.Fen)) << c.Fen;
        EvalKings(1);
        EXPECT_EQ(EvalMg, c.Mg) << c.Fen;
    }
}

TEST(EvalKings, EndgameKingTablesFollowThePawns) {
    struct TCase {
        const char* Fen;
        int Eg;
    } cases[] = {
        {"4k3/8/8/8/8/6K1/7P/8 w - -", 20 + 20},  // king side: g3, e8 read as d1
        {"4k3/8/8/3K4/8/8/P7/8 w - -", 60 + 20},  // queen side: d5 reads e5
        {"4k3/8/8/8/8/3K4/P6P/8 w - -", 10 + 20}, // both wings: centre table
        {"8/8/5k2/8/8/8/7P/4K3 w - -", -20 - 20}, // Black's f6 read as c3, mirrored to f3
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(PrepareTerms(c.Fen)) << c.Fen;
        EvalKings(1);
        EXPECT_EQ(EvalEg, c.Eg) << c.Fen;
    }
}

TEST(EvalKings, SafetyNeedsTheEnemyQueenAndThirteenUnits) {
    ASSERT_TRUE(PrepareTerms("4k3/8/8/8/8/8/8/2NQK3 w - -")); // queen and knight: 12 units
    EvalKings(1);
    EXPECT_TRUE(SkipBlackKingSafety);
    EXPECT_TRUE(SkipWhiteKingSafety);
    ASSERT_TRUE(PrepareTerms("3qk3/8/8/8/8/8/8/3QK2R w - -")); // 14 against 9
    EvalKings(1);
    EXPECT_FALSE(SkipBlackKingSafety);
    EXPECT_TRUE(SkipWhiteKingSafety);
}
