// The search as a chess player sees it: mates and best moves, the root's game-over lines, the
// single forced move, draws by repetition and fifty moves, determinism, and the edge cases of
// the quiescence and alpha-beta nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "board/platform.h"
#include "board/tables.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/bench.h"
#include "search/search.h"
#include "test_search_fixture.h"
#include "test_util.h"

namespace {

struct TThink {
    uint32_t Move;
    int Score;
    uint64_t Nodes;
    std::string Output;
};

class SearchTest : public SearchFixture {
  protected:
    void TearDown() override {
        Protocol = TProtocol::Console;
        PostMode = true;
        Limits.DepthLimited = false;
        SearchFixture::TearDown();
    }

    static TThink ThinkAt(const char* fen, int depth) {
        std::string output;
        const uint32_t move = FreshThink(fen, depth, true, &output);
        return {move, RootScore, NodeCount, output};
    }

    // The game position copied to `ply`, as if the search had reached it with nothing made.
    static void PositionAtPly(const char* fen, int ply) {
        ASSERT_TRUE(SetPosition(fen)) << fen;
        Tree[ply] = Tree[1];
        Fifty[ply] = Fifty[1];
        SearchFiftyBase = Fifty[1];
        SearchStart = WallClockDays();
        Limits.TimeBudget = 1 << 30;
        Limits.CheckInterval = ClockCountdown = 1000000;
        StopSearch = false;
        FewPieces = false;
        ClearHash();
        ResetSearchHistory();
    }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string LastMateText(const std::string& output) {
    std::string found;
    for (const std::string& line : Lines(output)) {
        size_t at = line.find("score mate ");
        if (at != std::string::npos) found = line.substr(at, line.find(' ', at + 11) - at);
    }
    return found;
}

TEST_F(SearchTest, MatesAreFoundAndReported) {
    struct TMate {
        const char* Fen;
        const char* Move;
        int Moves;    // mate in this many moves
        bool Printed; // found by an iteration that reports (depth 3 or 4)
    };
    const TMate mates[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", "a1a8", 1, true},
        // Qc7 would stalemate.
        {"k7/8/1K6/8/8/8/8/2Q5 w - -", "c1c8", 1, true},
        {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq -", "d5f6", 2, true},
        {"6k1/8/8/5K2/8/8/8/R7 w - -", "f5f6", 3, false},
        {"1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - -", "d6d1", 3, false},
    };
    for (const TMate& mate : mates) {
        TThink result = ThinkAt(mate.Fen, 8);
        EXPECT_EQ(MoveToText(result.Move), mate.Move) << mate.Fen;
        EXPECT_EQ(result.Score, 32700 - (2 * mate.Moves - 1)) << mate.Fen;
        EXPECT_EQ(RootFlags.MateFound, mate.Moves == 1) << mate.Fen;
        std::string reported = LastMateText(result.Output);
        const std::string expected = "score mate " + std::to_string(mate.Moves);
        if (mate.Printed || !reported.empty()) {
            EXPECT_EQ(reported, expected) << mate.Fen;
        }
        // A mate found after depth 4 ends the think: no line deeper than 5.
        EXPECT_EQ(result.Output.find("info depth 6 "), std::string::npos) << mate.Fen;
    }
}

TEST_F(SearchTest, BestMovesOfPlainPositions) {
    struct TBest {
        const char* Fen;
        const char* Move;
        bool Avoid; // the move is a blunder the search must not play
    };
    const TBest cases[] = {
        {"4k3/8/8/3q4/8/8/8/3RK3 w - -", "d1d5", false},        // a hanging queen
        {"6k1/3q4/8/8/4N3/8/8/6K1 w - -", "e4f6", false},       // a knight fork
        {"6k1/5ppp/8/8/8/8/3q1PPP/3R2K1 b - -", "d2d1", false}, // a capture that mates
        {"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5Q2/PPPP1PPP/RNB1KBNR w KQkq -", "f3f7", true},
    };
    for (const TBest& c : cases) {
        TThink result = ThinkAt(c.Fen, 6);
        if (c.Avoid) {
            EXPECT_NE(MoveToText(result.Move), c.Move) << c.Fen;
        } else {
            EXPECT_EQ(MoveToText(result.Move), c.Move) << c.Fen;
        }
    }
}

TEST_F(SearchTest, GameOverAtTheRoot) {
    struct TOver {
        const char* Fen;
        const char* Line;
    };
    const TOver cases[] = {
        {"k7/8/8/8/8/8/5PPP/r5K1 w - -", "0-1 {Black Mates}"},
        {"R5k1/5ppp/8/8/8/8/8/6K1 b - -", "1-0 {White Mates}"},
        {"k7/8/1Q6/8/8/8/8/7K b - -", "1/2-1/2 {StaleMate}"},
    };
    for (const TOver& c : cases) {
        TThink result = ThinkAt(c.Fen, 6);
        EXPECT_EQ(result.Move, 0u) << c.Fen;
        EXPECT_EQ(result.Output, std::string(c.Line) + "\n") << c.Fen;
    }
    // A stale check flag in the game record does not change the verdict.
    PrepareFreshSearch("k7/8/1Q6/8/8/8/8/7K b - -", 6);
    Tree[1].InCheck = true;
    testing::internal::CaptureStdout();
    Think();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "1/2-1/2 {StaleMate}\n");
}

TEST_F(SearchTest, SingleLegalMoveIsPlayedAtOnce) {
    TThink result = ThinkAt("7k/8/8/8/8/8/6q1/7K w - -", 10);
    EXPECT_EQ(MoveToText(result.Move), "h1g2");
    // One line all the same, with the score that ordered the move.
    EXPECT_EQ(result.Output,
              "info depth 1 seldepth 1 time 0 nodes 0 hashfull 0 score cp 0 pv h1g2 \n");
    EXPECT_EQ(result.Nodes, 0u);
    EXPECT_FALSE(RootFlags.MateFound);
    EXPECT_EQ(RootScore, -32700);
}

// A depth limit below the first iteration searches the first iteration and reports it; a node
// limit reached before any iteration ends reports the ordering's first move.
TEST_F(SearchTest, ShallowLimitsStillReportALine) {
    for (int depth : {0, 1, 2}) {
        TThink result = ThinkAt("4k3/8/8/3q4/8/8/8/3RK3 w - -", depth);
        EXPECT_EQ(MoveToText(result.Move), "d1d5");
        std::vector<std::string> lines = Lines(result.Output);
        ASSERT_EQ(lines.size(), 1u) << depth;
        EXPECT_EQ(lines[0].rfind("info depth 3 seldepth ", 0), 0u) << lines[0];
    }
    PrepareFreshSearch("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 20);
    Limits.NodeLimit = 1;
    Limits.CheckInterval = 1;
    testing::internal::CaptureStdout();
    const uint32_t move = Think();
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" pv " + MoveToText(move) + " "), std::string::npos) << lines[0];
}

// A mate at once found before a node limit cuts the first iteration short is still a mate, and
// the think's last line shows it.
TEST_F(SearchTest, MateFoundInACutIteration) {
    PrepareFreshSearch("6k1/5ppp/8/8/8/8/8/R5K1 w - -", 20);
    Limits.NodeLimit = 30;
    Limits.CheckInterval = 1;
    testing::internal::CaptureStdout();
    const uint32_t move = Think();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(MoveToText(move), "a1a8");
    EXPECT_LT(NodeCount, 100u) << "the limit cut the iteration";
    EXPECT_TRUE(RootFlags.MateFound);
    EXPECT_NE(out.find("score mate 1 pv a1a8 \n"), std::string::npos) << out;
}

TEST_F(SearchTest, DeterministicFromAFreshState) {
    const char* kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -";
    TThink first = ThinkAt(kiwipete, 6);
    ThinkAt("8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -", 7); // leaves tables, killers, history
    TThink second = ThinkAt(kiwipete, 6);
    EXPECT_EQ(first.Move, second.Move);
    EXPECT_EQ(first.Score, second.Score);
    EXPECT_EQ(first.Nodes, second.Nodes);
    EXPECT_GT(first.Nodes, 1000u);
}

TEST_F(SearchTest, IterationsAndPvLines) {
    TThink result = ThinkAt("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq -", 5);
    std::vector<std::string> lines = Lines(result.Output);
    ASSERT_EQ(lines.size(), 3u); // depths 3, 4, 5, no new-best lines below depth 6
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(lines[i].rfind("info depth " + std::to_string(3 + i) + " seldepth ", 0), 0u);
        EXPECT_EQ(lines[i].back(), ' ');
        // The variation starts with the move that was played.
        if (i == 2) {
            size_t pv = lines[i].find(" pv ");
            ASSERT_NE(pv, std::string::npos);
            EXPECT_EQ(lines[i].substr(pv + 4, 4), MoveToText(result.Move));
        }
    }
    // The best move of the last iteration leads the root list.
    EXPECT_EQ(MoveList[1][1], result.Move);
}

TEST_F(SearchTest, RepetitionScoresZero) {
    ASSERT_TRUE(SetPosition(StartPositionText));
    for (const auto& [from, to] : {std::pair{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}})
        CommitGameMove(MakeMoveWord(from, to, Knight));
    SearchFiftyBase = Fifty[1];
    EXPECT_TRUE(IsRepetition(1));
    EXPECT_FALSE(IsThreefold());
    SearchFiftyBase = Fifty[1];
    SearchStart = WallClockDays();
    Limits.TimeBudget = 1 << 30;
    ClockCountdown = Limits.CheckInterval = 1000000;
    StopSearch = false;
    ClearHash();
    // Nf3 again reaches the position after the first Nf3.
    const uint32_t nf3 = MakeMoveWord(G1, F3, Knight);
    MakeMove(White, nf3, 1);
    Tree[2].InCheck = false;
    EXPECT_EQ(Search(Black, -500, 500, 2, 4, true, true), 0);
    UnmakeMove(White, nf3, 1);
    for (const auto& [from, to] : {std::pair{G1, F3}, {G8, F6}, {F3, G1}, {F6, G8}})
        CommitGameMove(MakeMoveWord(from, to, Knight));
    EXPECT_TRUE(IsThreefold());
}

TEST_F(SearchTest, FiftyMovesDrawUnlessMated) {
    PositionAtPly("4k3/8/8/8/8/8/8/3RK3 w - -", 2);
    Fifty[2] = 100;
    EXPECT_EQ(Search(White, -500, 500, 2, 3, true, true), 0);
    PositionAtPly("k7/8/8/8/8/8/5PPP/r5K1 w - -", 2);
    Fifty[2] = 100;
    EXPECT_EQ(Search(White, -500, 500, 2, 3, true, true), 2 - 32701);
    Fifty[2] = 99;
    EXPECT_EQ(Search(White, -500, 500, 2, 3, true, true), 2 - 32701);
}

TEST_F(SearchTest, NodeEdges) {
    // Ply 50 returns beta untouched; ply 49 of the quiescence search is the evaluation.
    PositionAtPly("4k3/8/8/8/8/8/8/3RK3 w - -", 50);
    EXPECT_EQ(Search(White, -10, 17, 50, 3, true, false), 17);
    PositionAtPly("4k3/8/8/3q4/8/8/8/3RK3 w - -", 49);
    EXPECT_EQ(Quiesce(White, -50, 50, 49, true), Evaluate(White, 49, 49, {-50, 50}));

    // Standing pat at or above beta returns the evaluation itself.
    PositionAtPly("4k3/8/8/8/8/8/8/Q2RK3 w - -", 2);
    const int e = Evaluate(White, 2, 2, FullWindow);
    ASSERT_GT(e, 100);
    EXPECT_EQ(Quiesce(White, -100, 50, 2, true), e);

    // In check without an evasion: mated at this ply, in both searches.
    PositionAtPly("k7/8/8/8/8/8/5PPP/r5K1 w - -", 3);
    Tree[3].InCheck = true;
    EXPECT_EQ(Quiesce(White, -32700, 32700, 3, true), 3 - 32701);
    EXPECT_EQ(Search(White, -32700, 32700, 3, 2, true, true), 3 - 32701);

    // Stalemate below the root is a draw.
    PositionAtPly("k7/8/1Q6/8/8/8/8/7K b - -", 2);
    EXPECT_EQ(Search(Black, -500, 500, 2, 3, true, true), 0);
}

TEST_F(SearchTest, WinningCaptureFoundByQuiescence) {
    // The queen on d5 hangs; standing pat is worse than taking it.
    PositionAtPly("4k3/8/8/3q4/8/8/8/3RK3 w - -", 2);
    Tree[2].InCheck = false;
    const int stand = Evaluate(White, 2, 2, FullWindow);
    const int score = Quiesce(White, -32700, 32700, 2, true);
    EXPECT_GT(score, stand + 900);
    EXPECT_EQ(MoveToText(Tree[2].BestMove), "d1d5");
    EXPECT_EQ(PvEnd[2], 2);
    EXPECT_EQ(PvTable[2][2], Tree[2].BestMove);
}

// Standing pat, the quiescence search skips a capture whose victim could not lift the
// evaluation above alpha even with 100 to spare; every other capture of the full list stays,
// for either side and at every distance of alpha above the evaluation.
TEST_F(SearchTest, QuiescenceThinsCapturesByTheWindow) {
    const char* fens[] = {
        "7k/8/2n1q3/1r3p2/3N4/8/8/K7 w - -",
        "k7/8/8/3n4/1R3P2/2N1Q3/8/7K b - -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
    };
    const int aboveEval[] = {-50, 0, 99, 199, 200, 499, 500, 699, 700, 1299, 1300, 2000};
    for (const char* fen : fens) {
        for (const int above : aboveEval) {
            SCOPED_TRACE(std::string(fen) + ", alpha " + std::to_string(above) + " above");
            PositionAtPly(fen, 2);
            Tree[2].InCheck = false;
            const int side = SideToMove;
            const int e0 = Evaluate(side, 2, 2, FullWindow);
            const int alpha = e0 + above;
            const int e = Evaluate(side, 2, 2, {alpha, Infinity});
            GenerateCaptures(side, 2, {.ForWhite = BlackPieces, .ForBlack = WhitePieces});
            std::vector<std::string> expected;
            for (uint32_t i = 1; i <= ForcingList[2][0]; i++) {
                const uint32_t m = ForcingList[2][i];
                const int victim = PieceValues[MoveCaptured(m)];
                if (!(m & CaptureFlag) || e + victim + 100 > std::max(alpha, e))
                    expected.push_back(MoveToText(m));
            }
            ASSERT_GE(ForcingList[2][0], 4u);
            Quiesce(side, alpha, Infinity, 2, false);
            std::vector<std::string> tried = MoveTexts(ForcingList[2]);
            std::sort(expected.begin(), expected.end());
            std::sort(tried.begin(), tried.end());
            EXPECT_EQ(tried, expected);
        }
    }
}

TEST_F(SearchTest, CurrentMoveLinesFromDepthEleven) {
    PrepareFreshSearch("8/8/8/4k3/8/8/4P3/4K3 w - -", 11);
    Protocol = TProtocol::Uci;
    testing::internal::CaptureStdout();
    Think();
    std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
    size_t depth10 = 0;
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].rfind("info depth 10 ", 0) == 0) depth10 = i;
    ASSERT_GT(depth10, 0u);
    int expected = 1;
    std::string firstMove;
    for (size_t i = 0; i < lines.size(); i++) {
        if (lines[i].rfind("info currmove ", 0) != 0) continue;
        EXPECT_GT(i, depth10) << "a current-move line before depth 11";
        const std::string number = " currmovenumber " + std::to_string(expected++);
        EXPECT_EQ(lines[i].substr(18), number) << lines[i];
        if (firstMove.empty()) firstMove = lines[i].substr(14, 4);
    }
    EXPECT_EQ(expected - 1, int(MoveList[1][0]));
    // The first move searched at depth 11 is the best of depth 10.
    const std::string& report = lines[depth10];
    EXPECT_EQ(firstMove, report.substr(report.find(" pv ") + 4, 4));
}

// Several lines: per iteration the best N root moves, ranked, each its own first move, scores
// never rising with the rank, the move played the first line's; fewer legal moves than N give
// one line per move.
TEST_F(SearchTest, MultiPvLines) {
    struct TCase {
        const char* Fen;
        int Wanted, Lines;
        const char* Best; // or null
    };
    const TCase cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - -", 3, 3, "a1a8"},
        {"k7/8/8/8/8/8/8/K7 w - -", 5, 3, nullptr},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 4, 4, nullptr},
    };
    Protocol = TProtocol::Uci;
    for (const TCase& c : cases) {
        PrepareFreshSearch(c.Fen, 5);
        Limits.MultiPv = c.Wanted;
        testing::internal::CaptureStdout();
        const uint32_t move = Think();
        std::vector<std::string> lines = Lines(testing::internal::GetCapturedStdout());
        for (std::string& line : lines)
            line = std::regex_replace(line, std::regex(" seldepth \\d+"), "");
        for (int depth = 3; depth <= 4; depth++) {
            std::vector<std::string> firsts;
            int previous = Infinity + 100;
            for (const std::string& line : lines) {
                const std::string head = "info depth " + std::to_string(depth) + " multipv ";
                if (line.rfind(head, 0) != 0) continue;
                EXPECT_EQ(line.substr(head.size(), line.find(' ', head.size()) - head.size()),
                          std::to_string(firsts.size() + 1))
                    << line;
                const size_t cp = line.find("score cp "), mate = line.find("score mate ");
                const int score = cp != std::string::npos
                                      ? std::stoi(line.substr(cp + 9))
                                      : Infinity - std::stoi(line.substr(mate + 11));
                EXPECT_LE(score, previous) << line;
                previous = score;
                const std::string first = line.substr(line.find(" pv ") + 4, 4);
                for (const std::string& other : firsts) EXPECT_NE(first, other) << line;
                firsts.push_back(first);
            }
            EXPECT_EQ(int(firsts.size()), c.Lines) << c.Fen << " depth " << depth;
        }
        std::string lastBest;
        for (const std::string& line : lines)
            if (line.find(" multipv 1 ") != std::string::npos)
                lastBest = line.substr(line.find(" pv ") + 4, 4);
        EXPECT_EQ(lastBest, MoveToText(move)) << c.Fen;
        if (c.Best) {
            EXPECT_EQ(MoveToText(move), c.Best);
        }
    }
    Limits.MultiPv = 1;
}

class ReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Protocol = TProtocol::Console;
        PostMode = true;
        NodeCount = 20000;
        TbHits = 0;
        DeepestPly = 0;
        ClearHash(); // hashfull 0
        PvTable[1][1] = MakeMoveWord(E7, E8, Pawn) | PromotionFlag | uint32_t(Queen) << 24;
        PvTable[1][2] = WhiteKingSideCastle;
        PvEnd[1] = 2;
        Elapsed(0.1);
    }
    void TearDown() override {
        Protocol = TProtocol::Console;
        PostMode = true;
        TbHits = 0;
    }
    static void Elapsed(double seconds) { SearchStart = WallClockDays() - seconds / SecondsPerDay; }
    static std::string Line(int depth, int score, const char* bound = "e", bool kibitz = false) {
        testing::internal::CaptureStdout();
        Report(depth, score, bound, kibitz);
        return testing::internal::GetCapturedStdout();
    }
};

// The time and nps of a UCI progress line with the given tail (-1 where absent), or
// time -2 when the line has another form.
std::pair<int64_t, int64_t> UciTimes(const std::string& line, const std::string& tail) {
    std::smatch m;
    if (!std::regex_match(
            line, m,
            std::regex("info depth 7 seldepth 7 time (\\d+) nodes 20000 (nps (\\d+) )?hashfull 0 " +
                       tail)))
        return {-2, -1};
    return {std::stoll(m[1]), m[3].matched ? std::stoll(m[3]) : -1};
}

TEST_F(ReportTest, UciForm) {
    // Milliseconds since the think started; the line comes a moment after the clock was set,
    // and a busy machine may make that moment long.
    const auto [t1, nps1] = UciTimes(Line(7, 35), "score cp 35 pv e7e8q e1g1 \n");
    EXPECT_GE(t1, 100);
    EXPECT_EQ(nps1, t1 > 250 ? 20000 * 1000 / t1 : -1);
    Elapsed(0.265);
    const auto [t2, nps2] = UciTimes(Line(7, -35), "score cp -35 pv e7e8q e1g1 \n");
    EXPECT_GE(t2, 265);
    EXPECT_LT(t2, 2265);
    EXPECT_EQ(nps2, 20000 * 1000 / t2);
    Elapsed(0.205);
    const auto [t3, nps3] = UciTimes(Line(7, 35), "score cp 35 pv e7e8q e1g1 \n");
    EXPECT_EQ(nps3, t3 > 250 ? 20000 * 1000 / t3 : -1) << "no speed over the first quarter second";
    Elapsed(10001);
    EXPECT_EQ(Line(7, 35).rfind("info depth 7 seldepth 7 time 0 nodes 20000 hashfull 0 score", 0),
              0u);
}

TEST_F(ReportTest, ScoresBoundsAndTableHits) {
    struct TScore {
        int Score;
        const char* Bound;
        const char* Text;
    };
    const TScore cases[] = {
        {32699, "e", "score mate 1 "},          {32697, "e", "score mate 2 "},
        {32695, "e", "score mate 3 "},          {-32698, "e", "score mate -1 "},
        {-32696, "e", "score mate -2 "},        {32000, "e", "score cp 32000 "},
        {-12, "l", "score cp -12 upperbound "}, {40, "h", "score cp 40 lowerbound "},
    };
    for (const TScore& c : cases) {
        Elapsed(0.1); // under a quarter second, so that no speed comes between the two
        std::string line = Line(9, c.Score, c.Bound);
        EXPECT_NE(line.find(std::string(" hashfull 0 ") + c.Text + "pv "), std::string::npos)
            << c.Score << ": " << line;
    }
    TbHits = 5;
    Elapsed(0.1);
    EXPECT_NE(Line(9, 1).find("score cp 1 tbhits 5 pv "), std::string::npos);
}

TEST_F(ReportTest, XboardFormAndPosting) {
    Protocol = TProtocol::Xboard;
    // 1534 centiseconds, with nine milliseconds to spare for a busy machine: the clock is set
    // for every line once its capture has begun, which may itself take milliseconds.
    auto line = [](int depth, int score, const char* bound = "e", bool kibitz = false) {
        testing::internal::CaptureStdout();
        Elapsed(15.3405);
        Report(depth, score, bound, kibitz);
        return testing::internal::GetCapturedStdout();
    };
    // Selective depth, speed and table hits before a tab; mates as 100000 + N moves.
    DeepestPly = 15;
    TbHits = 4;
    EXPECT_EQ(line(12, 35), "12 35 1534 20000 14 1303 4\te7e8q e1g1 \n");
    EXPECT_EQ(line(12, 32697), "12 100002 1534 20000 14 1303 4\te7e8q e1g1 \n");
    EXPECT_EQ(line(12, -32696), "12 -100002 1534 20000 14 1303 4\te7e8q e1g1 \n");
    EXPECT_EQ(line(12, 35, "e", true), "12 35 1534 20000 14 1303 4\te7e8q e1g1 \n"
                                       "tellics kibitz 12 35 1534 20000 14 1303 4\te7e8q e1g1 \n");
    TbHits = 0;
    PostMode = false;
    EXPECT_EQ(line(12, 35), "\n");
    PvEnd[1] = 0;
    PostMode = true;
    EXPECT_EQ(line(3, 0), "3 0 1534 20000 14 1303 0\t\n");
}

TEST_F(ReportTest, CurrentMoveLine) {
    testing::internal::CaptureStdout();
    ReportCurrentMove(MakeMoveWord(E7, E8, Pawn) | PromotionFlag | uint32_t(Queen) << 24, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "info currmove e7e8q currmovenumber 3\n");
}

} // namespace
