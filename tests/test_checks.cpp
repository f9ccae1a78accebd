// The checking-move generator: direct checks, discovered-check candidates and their marks.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "board/tables.h"
#include "movegen/movegen.h"

namespace {

// Move text -> mark, for the moves GenerateChecks writes at ply 1 of the set-up position.
std::map<std::string, int> Checks(const char* fen, const TCaptureTargets& targets) {
    InitTables();
    LoadHashKeys();
    EXPECT_TRUE(SetPosition(fen)) << fen;
    GenerateChecks(SideToMove, 1, 0, targets);
    std::map<std::string, int> moves;
    for (uint32_t i = 1; i <= ForcingList[1][0]; i++)
        moves[MoveToText(ForcingList[1][i])] = ForcingScores[1][i];
    return moves;
}

std::map<std::string, int> AllTargets(const char* fen) {
    InitTables();
    LoadHashKeys();
    SetPosition(fen);
    return Checks(fen, {.ForWhite = BlackPieces, .ForBlack = WhitePieces});
}

using Marks = std::map<std::string, int>;

TEST(ChecksTest, KnightBetweenRookAndKingMovesEverywhere) {
    EXPECT_EQ(AllTargets("4k3/8/8/8/4N3/8/8/K3R3 w - -"), (Marks{{"e4c3", -100},
                                                                 {"e4c5", -100},
                                                                 {"e4d2", -100},
                                                                 {"e4d6", -100},
                                                                 {"e4f2", -100},
                                                                 {"e4f6", -100},
                                                                 {"e4g3", -100},
                                                                 {"e4g5", -100}}));
}

TEST(ChecksTest, PawnOnTheKingsFileOnlyCaptures) {
    // The pawn stays on the file with a push; its captures uncover the rook.
    EXPECT_EQ(AllTargets("4k3/8/8/3n1p2/4P3/8/8/K3R3 w - -"),
              (Marks{{"e4d5", -100}, {"e4f5", -100}}));
}

TEST(ChecksTest, PawnOffTheKingsLinePushesUncover) {
    // Bishop b1 behind the pawn on d3 aims at the king on h7.
    Marks moves = AllTargets("8/7k/8/8/8/3P4/8/KB6 w - -");
    EXPECT_EQ(moves["d3d4"], -100);
    EXPECT_EQ(moves.size(), 1u);
}

TEST(ChecksTest, QueenChecksAreDirect) {
    // (A queen between a slider of its own and the king would be checking already.)
    Marks moves = AllTargets("4k3/8/8/8/8/8/8/K2Q4 w - -");
    for (const auto& [move, mark] : moves) {
        EXPECT_EQ(mark, 0) << move;
        EXPECT_EQ(move.substr(0, 2), "d1") << move;
    }
    for (const char* check : {"d1d8", "d1d7", "d1e2", "d1a4", "d1h5", "d1e1"})
        EXPECT_TRUE(moves.count(check)) << check;
    EXPECT_FALSE(moves.count("d1d2"));
}

TEST(ChecksTest, KnightChecksRespectTheCaptureTargets) {
    const char* fen = "4k3/8/5r2/8/4N3/8/8/K7 w - -";
    InitTables();
    LoadHashKeys();
    SetPosition(fen);
    const Bitboard black = BlackPieces;
    // The rook on f6 is in the capture pass's targets: only the quiet check d6 remains.
    EXPECT_EQ(Checks(fen, {.ForWhite = black, .ForBlack = WhitePieces}), (Marks{{"e4d6", 0}}));
    // Left out of the capture pass, its capture is offered here.
    Marks moves = Checks(fen, {.ForWhite = black & ~SetMask[F6], .ForBlack = WhitePieces});
    EXPECT_EQ(moves, (Marks{{"e4d6", 0}, {"e4f6", 0}}));
    for (uint32_t i = 1; i <= ForcingList[1][0]; i++) {
        uint32_t m = ForcingList[1][i];
        if (MoveTo(m) == F6) {
            EXPECT_EQ(m & (CaptureFlag | 0xF00000), CaptureFlag | uint32_t(Rook) << 20);
        }
    }
}

TEST(ChecksTest, PawnsOnTheSeventhAndPawnDirectChecks) {
    // The pawn on d7 could promote with check: not produced here. The pawn on e5 checks by d6
    // only if the king is on e7 or c7: with the king on c7 the push d5-d6 checks.
    EXPECT_TRUE(AllTargets("7k/3P4/8/8/8/8/8/K7 w - -").empty());
    Marks moves = AllTargets("8/2k5/8/3P4/8/8/4P3/K7 w - -");
    EXPECT_EQ(moves, (Marks{{"d5d6", 0}}));
}

TEST(ChecksTest, BlackMirror) {
    // Knight checks and a double push onto a square next to the white king.
    EXPECT_EQ(AllTargets("k7/4p3/8/6n1/3K4/8/8/8 b - -"),
              (Marks{{"g5e6", 0}, {"g5f3", 0}, {"e7e5", 0}}));
    // A bishop in front of a rook on the king's file: every move may uncover the check.
    Marks moves = AllTargets("k3r3/8/8/4b3/8/8/8/4K3 b - -");
    EXPECT_EQ(moves.size(), 13u);
    for (const auto& [move, mark] : moves) EXPECT_EQ(mark, -100) << move;
    // A pawn on its seventh rank (rank 2) produces nothing.
    EXPECT_TRUE(AllTargets("7k/8/8/8/8/8/2p5/7K b - -").empty());
}

} // namespace
