// The evaluation driver: whole evaluations worked out by hand from the terms, the lazy exit,
// the side to move, and the pawn hash as a pure cache.
#include <gtest/gtest.h>

#include "egtb/egtb.h"
#include "test_eval_support.h"

namespace {

struct TEvalCase {
    const char* Fen;
    int Side;
    int Expected;
};

} // namespace

TEST(Evaluate, StartPositionIsTheTempo) {
    EXPECT_EQ(EvaluateFen(StartPositionText, White), 10);
    EXPECT_EQ(EvaluateFen("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq -", Black), 10);
}

// Each value was added up term by term from the rules; the comment names what dominates.
TEST(Evaluate, WorkedPositions) {
    const TEvalCase cases[] = {
        // Lone e-pawn, pure pawn ending: mg 104, eg (90 + 20) doubled = 220, phase 0.
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", White, 220},
        // Unstoppable d7-pawn: eg 140 + 920, doubled to 2120 (Black to move: 2080 for White).
        {"8/3P4/1K6/8/8/8/8/7k w - -", White, 2120},
        {"8/3P4/1K6/8/8/8/8/7k w - -", Black, -2080},
        // Queen on d3 with castling rights: pst +14, mobility 18, early queen -25, the d2-pawn
        // blocked in front of the c1-bishop -35; phase 24, so the middlegame value is final.
        {"rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPPPP/RNB1KBNR w KQkq -", White, -18},
        // Without White's rights the queen is not early, but the king loses the castling
        // shelter: +25 - 18.
        {"rnbqkbnr/pppppppp/8/8/8/3Q4/PPPPPPPP/RNB1KBNR w kq -", White, -11},
        // Rook on the open d-file, three files from the king: 20; back rank +8; mg 673,
        // eg 691, phase 2.
        {"6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - -", White, 689},
        // Rook on the open d-file next to the king's file: 40; mg 685, eg 671.
        {"4k3/pp6/8/8/8/8/PP6/3R2K1 w - -", White, 672},
        // Queen and knight against the g8 king: units 5, two attackers, 5 x 20 x 128 / 256
        // = 50; mg 2010, eg 1961, phase 7.
        {"6k1/5ppp/8/6NQ/8/8/8/R6K w - -", White, 1975},
        // Knight outpost on d5 (2 x 16), bishop on a7 shut in by b6 (-175 both), Black's
        // bishop pair (-40 both): mg -61, eg -79, phase 4.
        {"6k1/B3b2b/1p6/3N4/2P1P3/8/8/6K1 w - -", White, -76},
        // Both kings in the open with queens on: shelter -180 and +211, rook and queen on
        // the seventh, Black's attack 6 x 20 x 128 / 256 = 60; mg -10, eg 96, phase 12.
        {"4kr2/QR5p/p7/3q4/4P3/4K3/7P/8 w - -", White, 43},
        // Black's side of the piece terms: knight outpost on d4 (2 x 16), early queen (+25),
        // d7 blocked before the c8-bishop (+35), the lone bishop's pawn and its edge over the
        // knight, rook on the half-open h-file next to the king, attack 3 x 20 x 128 / 256;
        // mg -2269, eg -2321, phase 9: -55236 / 24 truncates to -2301.
        {"2b1k2r/3p4/3q4/2p1p3/3n4/5N2/5PPP/6K1 w k -", White, -2301},
        // Opposite-coloured bishops halve 106 to 53; the c-pawn blockaded by the king on a
        // square the bishop cannot reach scales White by 8: 53 x 8 / 64 = 6.
        {"8/2k1b3/8/8/2P5/3B4/8/4K3 w - -", White, 6},
    };
    for (const TEvalCase& c : cases)
        EXPECT_EQ(EvaluateFen(c.Fen, c.Side), c.Expected) << c.Fen << " side " << c.Side;
}

// Black reads the tables through the centre (entry 63 - s): a knight on b1 reads g8 (-35),
// one on g1 reads b8 (-25); everything else about the two knights is alike.
TEST(Evaluate, BlackReadsTablesByPointReflection) {
    EXPECT_EQ(EvaluateFen("4k3/p7/8/8/8/8/P7/1n2K3 w - -", White) -
                  EvaluateFen("4k3/p7/8/8/8/8/P7/4K1n1 w - -", White),
              10);
}

// Without bitbases; with them the covered positions take the probe's value instead.
TEST(Evaluate, PawnlessPositionsUseEndgameKnowledgeOnly) {
    const bool tables = TablesAvailable;
    TablesAvailable = false;
    const TEvalCase cases[] = {
        // Rook against king: 610 - (30 / 2 + 3 x 4); with Black to move 590 - 27.
        {"8/8/8/4k3/8/8/8/R3K3 w - -", White, 583},
        {"8/8/8/4k3/8/8/8/R3K3 w - -", Black, -563},
        // Bishop and knight: 810 + 2 x DarkCornerTable[c3] (50) - 10 x 2, not scaled.
        {"8/8/8/8/8/2k5/8/2B1K1N1 w - -", White, 890},
        // A lone bishop cannot win.
        {"8/8/8/8/8/2k5/8/2B1K3 w - -", White, 0},
        // Rook and bishop against rook: (410 - 27) x 8 / 64.
        {"7r/8/8/3k4/8/8/8/R2BK3 w - -", White, 47},
        {"7r/8/8/3k4/8/8/8/R2BK3 w - -", Black, -45},
        // Two knights: (810 - 27) x 8 / 64.
        {"8/8/8/4k3/8/8/8/3NKN2 w - -", White, 97},
        // Equal material: the tempo's 10 would turn negative through the king terms and
        // stays 1 for the side it favoured, whoever moves.
        {"8/8/4k3/8/3K4/8/8/QR4rq w - -", White, 1},
        {"8/8/4k3/8/3K4/8/8/QR4rq w - -", Black, 1},
    };
    for (const TEvalCase& c : cases)
        EXPECT_EQ(EvaluateFen(c.Fen, c.Side), c.Expected) << c.Fen << " side " << c.Side;
    TablesAvailable = tables;
}

TEST(Evaluate, LazyExitOnlyInANullWindow) {
    // Black's queen is missing. Before the pieces: mg 1227 (Black's shelter +17, back ranks
    // cancel), eg 1210, phase 20: (4 x 1210 + 20 x 1227) / 24 = 1224.
    const char* fen = "rnb1kbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";
    ASSERT_TRUE(SetQuietly(fen));
    const int full = Evaluate(White, 1, 1, FullWindow);
    EXPECT_NE(full, 1224);
    EXPECT_EQ(Evaluate(White, 1, 1, {0, 1}), 1224);
    // For Black to move the tempo turns: -(4 x 1190 + 20 x 1207) / 24.
    EXPECT_EQ(Evaluate(Black, 1, 1, {0, 1}), -1204);
    // A window of two, or a value less than 350 outside the window, is evaluated in full.
    EXPECT_EQ(Evaluate(White, 1, 1, {0, 2}), full);
    EXPECT_EQ(Evaluate(White, 1, 1, {900, 901}), full);
}
