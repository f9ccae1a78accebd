// Endgame knowledge: which material and pawn configurations lower the scale factors.
#include <gtest/gtest.h>

#include "test_eval_support.h"

TEST(EndgameScaling, Rules) {
    struct TCase {
        const char* Fen;
        int Side, White, Black;
    } cases[] = {
        // Rule 1: material that cannot force mate.
        {"8/8/8/8/8/2k5/8/2B1K3 w - -", White, 0, 0},
        {"7r/8/8/3k4/8/8/8/R2BK3 w - -", White, 8, 8},
        {"8/8/8/4k3/8/8/8/3NKN2 w - -", White, 8, 0},
        {"8/8/8/8/8/4k3/8/Q3K3 w - -", White, 64, 0},
        // Two knights against pawns keep their chances; Black's e-pawn is blockaded (rule 4).
        {"8/8/8/4k3/4p3/8/8/3NKN2 w - -", White, 64, 8},
        // Rule 2: a rook pawn with the bishop of the wrong colour.
        {"1k6/8/8/8/8/8/P7/K1B5 w - -", White, 0, 0},
        {"1k6/8/8/8/8/8/P7/K2B4 w - -", White, 64, 0},
        // Rule 3: rook pawns in a pawn ending, the defending king near the corner or not.
        {"k7/8/8/8/8/8/P7/K7 w - -", White, 0, 0},
        {"2k5/8/8/8/8/8/P7/K7 w - -", White, 64, 0},
        // Rule 5: knight and pawn against the king in front of the pawn.
        {"5b2/8/3k4/8/3P4/8/8/2NK4 w - -", White, 8, 0},
        // Rule 6: knight and a rook pawn on the seventh, the king in the corner.
        {"k7/P7/8/8/8/8/8/K1N5 w - -", White, 4, 0},
        // Rule 7: the rook against a pawn its king supports, its own king too far away.
        {"7k/8/3P4/3K4/8/8/8/1r6 w - -", White, 64, 4},
        {"7k/8/3P4/3K4/8/8/8/1r6 w - -", Black, 64, 4},
        {"5k2/8/3P4/3K4/8/8/8/1r6 w - -", White, 64, 64},
        // Rule 8: the defending king on the queening square, its rook on the long side.
        {"3k4/8/3P4/3K4/8/8/1R6/7r w - -", White, 8, 8},
        {"3k4/8/3P4/3K4/8/8/1R6/4r3 w - -", White, 64, 8},
    };
    // Each case and its colour mirror, where the factors change places: every rule's Black
    // half is checked as well as its White half.
    for (const TCase& c : cases) {
        ASSERT_TRUE(PrepareTerms(c.Fen)) << c.Fen;
        EndgameScaling(c.Side, 1);
        EXPECT_EQ(ScaleWhite, c.White) << c.Fen << " side " << c.Side;
        EXPECT_EQ(ScaleBlack, c.Black) << c.Fen << " side " << c.Side;
        const std::string mirror = MirrorFen(c.Fen);
        ASSERT_TRUE(PrepareTerms(mirror)) << mirror;
        EndgameScaling(c.Side ^ 1, 1);
        EXPECT_EQ(ScaleWhite, c.Black) << mirror << " side " << (c.Side ^ 1);
        EXPECT_EQ(ScaleBlack, c.White) << mirror << " side " << (c.Side ^ 1);
    }
}

TEST(EndgameScaling, RookAgainstPawn) {
    // d6-pawn with its king on d5: c = 3 + 2 - 1 = 4 moves for the king to d8.
    ASSERT_TRUE(PrepareTerms("7k/8/3P4/3K4/8/8/8/1r6 w - -"));
    EXPECT_TRUE(RookCannotWinAgainstWhitePawn(White)); // h8 is 4 from d8: 4 >= 3
    EXPECT_TRUE(RookCannotWinAgainstWhitePawn(Black)); // 4 >= 4
    ASSERT_TRUE(PrepareTerms("3r3k/8/3P4/3K4/8/8/8/8 w - -"));
    EXPECT_FALSE(RookCannotWinAgainstWhitePawn(Black)); // the rook on d8 keeps c at 5
    // Mirror: Black's e3-pawn with its king on e4 against the White king on a1.
    ASSERT_TRUE(PrepareTerms("8/8/8/8/4k3/4p3/8/K5R1 b - -"));
    EXPECT_TRUE(RookCannotWinAgainstBlackPawn(Black));
    EXPECT_TRUE(RookCannotWinAgainstBlackPawn(White));
}
