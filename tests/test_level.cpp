// Playing levels: a level still mates in one, repeats itself for the same seed, and never
// searches more than the think it limits would have.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/platform.h"
#include "board/tables.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "search/bench.h"
#include "search/level.h"
#include "search/search.h"
#include "test_search_fixture.h"

namespace {

class LevelTest : public SearchFixture {
  protected:
    void TearDown() override {
        LimitStrength = false;
        LevelElo = DefaultLevelElo;
        LevelSeed = 0;
        Limits = TSearchLimits{};
        SearchFixture::TearDown();
    }

    static void SetLevel(int32_t elo, uint32_t seed) {
        LimitStrength = true;
        LevelElo = elo;
        LevelSeed = seed;
    }

    // A think of the game position at the level, as the driver runs one with a clock that
    // does not stop it; NodeCount tells what it searched.
    static uint32_t LevelMove() {
        Limits = TSearchLimits{};
        Limits.TimeMode = TTimeMode::FixedPerMove;
        Limits.TimeBudget = 1 << 30;
        EvalWhiteKing = Tree[1].WhiteKingSquare;
        EvalBlackKing = Tree[1].BlackKingSquare;
        testing::internal::CaptureStdout();
        BeginLevelThink();
        const uint32_t move = Think();
        EndLevelThink();
        testing::internal::GetCapturedStdout();
        return move;
    }

    // A game from `fen` of `plies` level moves for both sides, from fresh tables.
    static std::vector<std::string> LevelGame(const char* fen, int plies) {
        PrepareFreshSearch(fen, MaxSearchDepth);
        std::vector<std::string> moves;
        for (int i = 0; i < plies; i++) {
            const uint32_t move = LevelMove();
            if (!move) break;
            moves.push_back(MoveToText(move));
            CommitGameMove(move);
        }
        return moves;
    }
};

// Every level from the lowest to the last below full strength, in steps of `step`.
std::vector<int32_t> Levels(int32_t step) {
    std::vector<int32_t> levels;
    for (int32_t elo = MinLevelElo; elo < MaxLevelElo; elo += step) levels.push_back(elo);
    levels.push_back(MaxLevelElo - 1);
    return levels;
}

TEST_F(LevelTest, MateInOneAtEveryLevel) {
    struct TMate {
        const char* Fen;
        const char* Moves; // the mating moves, each followed by a blank
    };
    // Each beside a tempting capture that does not mate.
    const TMate mates[] = {
        {"6k1/5ppp/8/8/8/2n5/1P6/R5K1 w - -", "a1a8 "},
        {"r5k1/8/8/8/3N4/8/5PPP/6K1 b - -", "a8a1 "},
        {"7k/4P1pp/8/8/8/8/r7/4R1K1 w - -", "e7e8q e7e8r "},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -", "h5f7 "},
    };
    for (const TMate& mate : mates) {
        for (int32_t elo : Levels(100)) {
            for (uint32_t seed : {0u, 1u, 99u}) {
                SetLevel(elo, seed);
                PrepareFreshSearch(mate.Fen, MaxSearchDepth);
                const std::string move = MoveToText(LevelMove()) + ' ';
                EXPECT_NE(std::string(mate.Moves).find(move), std::string::npos)
                    << mate.Fen << " at " << elo << " with seed " << seed << ": " << move;
            }
        }
    }
}

TEST_F(LevelTest, SameLevelAndSeedPlaySameGame) {
    const char* start = "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -";
    for (int32_t elo : {MinLevelElo, 1500, 2000}) {
        SetLevel(elo, 7);
        const std::vector<std::string> first = LevelGame(start, 12);
        EXPECT_EQ(LevelGame(start, 12), first) << elo;
    }
    // The seed matters: the weakest level's choices differ between seeds.
    std::vector<std::vector<std::string>> games;
    for (uint32_t seed = 0; seed < 4; seed++) {
        SetLevel(MinLevelElo, seed);
        games.push_back(LevelGame(start, 12));
    }
    bool differ = false;
    for (const auto& game : games) differ = differ || game != games[0];
    EXPECT_TRUE(differ);
}

TEST_F(LevelTest, LevelOnlyTightensTheLimits) {
    TLevel previous = LevelAt(MinLevelElo);
    for (int32_t elo : Levels(25)) {
        const TLevel level = LevelAt(elo);
        // A higher level sees at least as much and errs no more.
        EXPECT_GE(level.Nodes, previous.Nodes) << elo;
        EXPECT_GE(level.Depth, previous.Depth) << elo;
        EXPECT_LE(level.Error, previous.Error) << elo;
        EXPECT_GE(level.Lines, 2) << elo;
        EXPECT_LE(level.Lines, MaxMultiPv) << elo;
        previous = level;

        SetLevel(elo, 0);
        struct TCase {
            uint64_t Nodes;
            bool DepthLimited;
            int32_t Depth, MultiPv;
        };
        // The interface's own limits: none, looser than the level's, tighter than it.
        for (const TCase c : {TCase{0, false, 0, 1}, TCase{1u << 30, true, 40, 1},
                              TCase{100, true, 3, MaxMultiPv}}) {
            Limits = TSearchLimits{};
            Limits.TimeBudget = 5000;
            Limits.NodeLimit = c.Nodes;
            Limits.DepthLimited = c.DepthLimited;
            Limits.MaxDepth = c.Depth;
            Limits.MultiPv = c.MultiPv;
            BeginLevelThink();
            EXPECT_EQ(Limits.TimeBudget, 5000);
            EXPECT_EQ(Limits.NodeLimit, c.Nodes && c.Nodes < level.Nodes ? c.Nodes : level.Nodes);
            EXPECT_TRUE(Limits.DepthLimited);
            EXPECT_EQ(Limits.MaxDepth,
                      c.DepthLimited ? std::min(c.Depth, level.Depth) : level.Depth);
            EXPECT_EQ(Limits.MultiPv, std::max(c.MultiPv, level.Lines));
            EndLevelThink();
            EXPECT_EQ(Limits.NodeLimit, c.Nodes);
            EXPECT_EQ(Limits.DepthLimited, c.DepthLimited);
            EXPECT_EQ(Limits.MaxDepth, c.Depth);
            EXPECT_EQ(Limits.MultiPv, c.MultiPv);
        }
    }

    // At the top of the scale, or with the switch off, nothing is limited.
    for (bool on : {false, true}) {
        LimitStrength = on;
        LevelElo = on ? MaxLevelElo : MinLevelElo;
        Limits = TSearchLimits{};
        BeginLevelThink();
        EXPECT_EQ(Limits.NodeLimit, 0u);
        EXPECT_FALSE(Limits.DepthLimited);
        EXPECT_EQ(Limits.MultiPv, 1);
        EndLevelThink();
    }
}

TEST_F(LevelTest, ThinkStaysWithinTheLevelsNodes) {
    for (int32_t elo : {MinLevelElo, 1400, 1700, 2000, MaxLevelElo - 1}) {
        SetLevel(elo, 0);
        for (const char* fen :
             {StartPositionText,
              "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -"}) {
            PrepareFreshSearch(fen, MaxSearchDepth);
            EXPECT_NE(LevelMove(), 0u);
            // The search ends a little past its limit (a node a ply while it unwinds), as under
            // "go nodes".
            EXPECT_LE(NodeCount, LevelAt(elo).Nodes + LevelAt(elo).Nodes / 100)
                << fen << " at " << elo;
        }
    }
}

} // namespace
