// The search with the generated tables: won three-man endings are played out to mate by the
// shortest route (and defended by the longest), four-man wins are kept, table hits reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/bench.h"
#include "search/search.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

class EgtbPlay : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        InitBoard();
        AllocateHash(16384);
        AllocatePawnHash(4096);
    }
    void SetUp() override {
        std::error_code error;
        const fs::path program = fs::read_symlink("/proc/self/exe", error);
        const fs::path dir = program.parent_path().parent_path();
        ASSERT_TRUE(fs::exists(dir / "kqk.ftw", error)) << "the build generates the tables";
        SetEgtbPath(dir.string());
        TablesAvailable = CheckTablesPresent();
        ASSERT_TRUE(TablesAvailable);
    }
    void TearDown() override {
        TablesAvailable = false;
        SetEgtbPath("\\");
        ReleaseTables();
        Limits.DepthLimited = false;
    }

    // One engine move from the current game position, its progress lines swallowed.
    static uint32_t EngineMove(std::string* output = nullptr) {
        HashAge = 1;
        Limits.DepthLimited = true;
        Limits.MaxDepth = 4;
        Limits.TimeMode = TTimeMode::FixedPerMove;
        Limits.TimeBudget = 1 << 30;
        Limits.CheckInterval = 50000;
        Limits.HalfTimeLeft = 0;
        Limits.MayExtendTime = RootFlags.TimeExtended = false;
        testing::internal::CaptureStdout();
        const uint32_t move = Think();
        const std::string text = testing::internal::GetCapturedStdout();
        if (output) *output = text;
        return move;
    }

    static bool InCheckNow() {
        return SideToMove == White ? AttackedByBlack(FirstBit(WhiteKing))
                                   : AttackedByWhite(FirstBit(BlackKing));
    }
};

} // namespace

TEST_F(EgtbPlay, ThreeManWinsArePlayedOutByTheShortestRoute) {
    const char* starts[] = {
        "8/8/8/5k2/8/8/1Q6/K7 w - - 0 1", // mate in 10
        "8/8/8/8/8/3k4/2R5/K7 w - - 0 1", // mate in 16
        "8/8/8/1k6/8/8/K5P1/8 w - - 0 1", // mate in 28, only a2b3 keeps the win
        "k7/1q6/8/8/5K2/8/8/8 b - - 0 1", // Black mates in 10
    };
    for (const char* fen : starts) {
        PrepareFreshSearch(fen, 4);
        TablesAvailable = true;
        const int strong = SideToMove;
        int distance = ProbeThreePieceFile(strong);
        ASSERT_GT(distance, 0) << fen;
        int strongMoves = 0;
        for (int ply = 0; ply < 200; ply++) {
            std::string output;
            const uint32_t move = EngineMove(&output);
            if (!move) break;
            const int mover = SideToMove;
            CommitGameMove(move);
            const int left = ProbeThreePieceFile(SideToMove);
            if (mover == strong) {
                strongMoves++;
                // Each move of the winner brings the mate one move nearer.
                EXPECT_EQ(left, distance == 1 ? -126 : 1 - distance)
                    << fen << " after " << MoveToText(move);
                EXPECT_NE(output.find(" tbhits "), std::string::npos);
            } else {
                // The loser holds out as long as the tables allow: the mate stays as far.
                EXPECT_EQ(left, distance - 1) << fen << " after " << MoveToText(move);
                distance = left;
            }
            if (left == -126 || ::testing::Test::HasFailure()) break;
        }
        EXPECT_TRUE(InCheckNow()) << fen;
        EXPECT_EQ(ProbeThreePieceFile(SideToMove), -126) << fen;
        GenerateAll(SideToMove, 1);
        int legal = 0;
        for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
            legal += MakeMove(SideToMove, MoveList[1][i], 1);
            UnmakeMove(SideToMove, MoveList[1][i], 1);
        }
        EXPECT_EQ(legal, 0) << fen;
        EXPECT_GT(strongMoves, 0);
        if (HasFailure()) return;
    }
}

TEST_F(EgtbPlay, FourManWinsAreKept) {
    // Queen against rook and rook against pawn: every engine move keeps the bitbase win for
    // the side that has it, whichever side the engine plays.
    const char* starts[] = {
        "8/8/8/3k4/8/2r5/8/K3Q3 w - - 0 1",
        "8/8/1r6/8/3k4/8/5Q2/7K b - - 0 1",
        "8/8/8/8/2k5/8/4p3/1K5R w - - 0 1",
        "8/8/8/3k4/8/8/4p3/1K2R3 b - - 0 1",
    };
    for (const char* fen : starts) {
        PrepareFreshSearch(fen, 4);
        TablesAvailable = true;
        ReleaseTables();
        const int score = ProbeBitbases(SideToMove, 1);
        ASSERT_NE(score, NoTableScore) << fen;
        ASSERT_NE(score, 0) << fen;
        const int winner = score > 0 ? White : Black;
        for (int ply = 0; ply < 12; ply++) {
            const uint32_t move = EngineMove();
            ASSERT_NE(move, 0u) << fen;
            const bool winnerMoved = SideToMove == winner;
            CommitGameMove(move);
            Tree[2] = Tree[1];
            if (BitCount(Occupied) > 4) break;
            const int now = ProbeBitbases(SideToMove, 1);
            ASSERT_NE(now, NoTableScore) << fen;
            if (winnerMoved) {
                EXPECT_EQ(now > 0, winner == White) << fen << " " << MoveToText(move);
            }
        }
    }
}
