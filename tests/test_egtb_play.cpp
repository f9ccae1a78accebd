// The search with the generated tables: won three-man endings are played out to mate by the
// shortest route (and defended by the longest), four-man wins are kept, table hits reported.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/platform.h"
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
        const fs::path program = ProgramFile();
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

TEST_F(EgtbPlay, FourManWinsGetCloserAndDefencesLast) {
    // Won for the side to move, one position per winning colour and material where the
    // random draw found one; the distance files give the mate that is one move nearer after
    // each move of the winner and no nearer after each move of the loser.
    const char* starts[] = {
        "8/8/8/8/3Q4/6p1/6k1/1K6 w - - 1 98", // mate in 9, not shuffled away
        "8/7k/8/8/1K6/8/7Q/6q1 b - - 0 1",    "Q4K2/8/8/8/8/q7/3k4/8 w - - 0 1",
        "8/K2R4/8/8/8/6q1/8/k7 b - - 0 1",    "1K6/8/8/2Q5/3r4/4k3/8/8 w - - 0 1",
        "8/5Q2/8/8/8/5K2/8/4k2r b - - 0 1",   "8/8/6K1/8/3k4/8/3q2R1/8 w - - 0 1",
        "1R1K4/8/8/8/8/1r6/8/1k6 b - - 0 1",  "5r1R/8/8/8/7K/8/8/5k2 w - - 0 1",
        "8/8/4K3/8/k5r1/8/N7/8 b - - 0 1",    "8/8/k7/8/7n/2K5/8/1R6 w - - 0 1",
        "3r4/8/8/6B1/8/k7/8/1K6 b - - 0 1",   "8/8/8/b2k4/7R/8/8/6K1 w - - 0 1",
        "7k/8/q7/8/8/8/1K6/7N b - - 0 1",     "1k6/8/8/8/6Q1/6K1/8/5n2 w - - 0 1",
        "6kq/8/8/3K4/8/8/4B3/8 b - - 0 1",    "6b1/8/8/8/k7/8/8/6QK w - - 0 1",
        "8/5K1n/8/6b1/8/8/4k3/8 b - - 0 1",   "K7/8/8/3k4/8/8/4B3/2N5 w - - 0 1",
        "3bb3/8/8/8/8/8/3K4/6k1 b - - 0 1",   "8/4K3/7k/8/8/6B1/8/3B4 w - - 0 1",
        "8/5N2/8/1k6/4K3/p7/8/8 b - - 0 1",   "8/7k/8/P7/8/1K6/8/1n6 w - - 0 1",
        "1k6/8/8/6B1/7K/8/3p4/8 b - - 0 1",   "3b1K2/8/6P1/8/8/8/5k2/8 w - - 0 1",
        "8/8/4K3/6R1/3k4/8/4p3/8 b - - 0 1",  "8/5P2/8/7K/2rk4/8/8/8 w - - 0 1",
        "8/k5P1/8/3K4/8/8/8/4r3 b - - 0 1",   "8/R7/8/8/1k3K2/6p1/8/8 w - - 0 1",
        "4K3/8/6p1/2kQ4/8/8/8/8 b - - 0 1",   "8/8/8/1k5K/6q1/6P1/8/8 w - - 0 1",
        "6K1/8/5q2/8/8/7P/6k1/8 b - - 0 1",   "8/8/4K3/8/5k2/1p6/1P6/8 w - - 0 1",
        "6k1/1p6/5P2/8/8/8/8/7K b - - 0 1",
    };
    // Three men after a capture or none left to take: the three-piece files answer first.
    auto distance = [] {
        const int v = ProbeThreePieceFile(SideToMove);
        return v != NoThreePieceResult ? v : ProbeDistanceFile(SideToMove);
    };
    for (const char* fen : starts) {
        PrepareFreshSearch(fen, 4);
        TablesAvailable = true;
        const int moves = distance();
        ASSERT_GT(moves, 1) << fen;
        ASSERT_LT(moves, NoThreePieceResult) << fen;

        std::string output;
        uint32_t move = EngineMove(&output);
        CommitGameMove(move);
        EXPECT_EQ(distance(), 1 - moves) << fen << " after " << MoveToText(move);
        EXPECT_NE(output.find("score mate " + std::to_string(moves) + " "), std::string::npos)
            << fen << "\n"
            << output;

        move = EngineMove(&output);
        CommitGameMove(move);
        EXPECT_EQ(distance(), moves - 1) << fen << " after " << MoveToText(move);
        // A forced reply is played without a search, and so without a score.
        if (!output.empty()) {
            EXPECT_NE(output.find("score mate -" + std::to_string(moves - 1) + " "),
                      std::string::npos)
                << fen << "\n"
                << output;
        }
    }
}

TEST_F(EgtbPlay, MissingDistanceFilesGiveNoAnswer) {
    // Without its distance files a four-man position is left to the search and the bitbases.
    const fs::path dir = fs::path(testing::TempDir()) / "vexil-no-distances";
    fs::create_directories(dir);
    const std::string tables = EgtbPath;
    for (const char* name : {"kqk.ftw", "kqk.ftb", "krk.ftw", "krk.ftb", "KQKR.bbw", "KQKR.bbb",
                             "KRKQ.bbw", "KRKQ.bbb", "KQKR.dtw"})
        fs::copy_file(tables + name, dir / name, fs::copy_options::overwrite_existing);
    // A file one byte short is no table either.
    fs::resize_file(dir / "KQKR.dtw", fs::file_size(dir / "KQKR.dtw") - 1);
    SetEgtbPath(dir.string());
    for (const char* fen :
         {"1K6/8/8/2Q5/3r4/4k3/8/8 w - - 0 1", "1K6/8/8/2Q5/3r4/4k3/8/8 b - - 0 1"}) {
        PrepareFreshSearch(fen, 4);
        TablesAvailable = true;
        EXPECT_EQ(ProbeDistanceFile(SideToMove), NoThreePieceResult) << fen;
        EXPECT_NE(ProbeBitbases(SideToMove, 1), NoTableScore) << fen;
    }
    fs::remove_all(dir);
}
