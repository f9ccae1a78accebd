// The EPD runner's best-move parser and its verdicts on small suites.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "eval/eval.h"
#include "frontend/epd.h"
#include "frontend/frontend.h"
#include "search/search.h"
#include "test_util.h"

namespace {

struct TParseCase {
    const char* Text;
    TBestMoveParse Result;
    std::vector<std::pair<int, int>> Moves; // kind, square
};

} // namespace

TEST(EpdParser, BestMoveTexts) {
    const TParseCase cases[] = {
        {" Nf3;", BestMovesRead, {{Knight, F3}}},
        {" exd5;", BestMovesRead, {{Pawn, D5}}},
        {" Nbd7;", BestMovesRead, {{Knight, D7}}},
        {" Qxe5+;", BestMovesRead, {{Queen, E5}}},
        {" e4 d4;", BestMovesRead, {{Pawn, E4}, {Pawn, D4}}},
        {" Kxh8 R1e2 Bb5;", BestMovesRead, {{King, H8}, {Rook, E2}, {Bishop, B5}}},
        {" a3 b3 c3 d3 e3;",
         BestMovesRead,
         {{Pawn, A3}, {Pawn, B3}, {Pawn, C3}, {Pawn, D3}, {Pawn, E3}}},
        {" O-O;", BestMoveBadTag, {}},
        {" e8=Q;", BestMoveBadTag, {{Pawn, E8}}},
        {" Nf3", BestMoveBadTag, {{Knight, F3}}}, // the line ends before ";"
        {" Ni9;", BestMoveBadTag, {}},            // "i" is no file letter
        {" Nh9;", BestMoveBadSquare, {}},
        {" ;", BestMovesRead, {}},
    };
    for (const TParseCase& c : cases) {
        std::vector<TBestMove> moves;
        EXPECT_EQ(ParseBestMoves(c.Text, moves), c.Result) << c.Text;
        std::vector<std::pair<int, int>> got;
        for (const TBestMove& m : moves) got.push_back({m.Kind, m.Square});
        EXPECT_EQ(got, c.Moves) << c.Text;
    }
}

namespace {

// Runs the runner on a suite written for the test, at a small depth so the verdicts are fixed.
std::vector<std::string> RunSuite(const std::string& contents) {
    InitBoard();
    AllocateHash(4096);
    AllocatePawnHash(4096);
    // One file per test and process: ctest runs the tests of this suite side by side.
    const std::string path = testing::TempDir() + "vexil-suite-" +
                             testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
                             std::to_string(getpid()) + ".epd";
    std::ofstream(path) << contents;
    Limits.DepthLimited = true;
    Limits.MaxDepth = 3;
    Limits.CheckInterval = 50000;
    LastClock = 0; // a think that never reports must not leave the totals to this
    testing::internal::CaptureStdout();
    RunEpdTest(path, 60);
    std::string output = testing::internal::GetCapturedStdout();
    std::remove(path.c_str());
    Limits.DepthLimited = false;
    // Keep the runner's own lines, not the progress lines of each think.
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);)
        if (line.find("olved") != std::string::npos || line.starts_with("Tested") ||
            line.starts_with("Error") || line.starts_with("Not found") ||
            line.starts_with("Illegal") || line.starts_with("Unreadable"))
            lines.push_back(line);
    return lines;
}

constexpr const char* MateInOne = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8+; id \"mate\";\n";
constexpr const char* WrongMove = "6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Kf1; id \"wrong\";\n";

} // namespace

TEST(EpdRunner, VerdictsAndSummary) {
    std::vector<std::string> lines = RunSuite(std::string(MateInOne) + WrongMove);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Solved!");
    EXPECT_EQ(lines[1], "Solved 1 from 1");
    EXPECT_EQ(lines[2], "Not Solved!");
    EXPECT_EQ(lines[3], "Solved 1 from 2");
    // The thinks take well under half a second each: no seconds, hence no speed to divide by.
    EXPECT_TRUE(lines[4].starts_with("Tested 2 positions. Solved 1 positions. Searched "));
    EXPECT_TRUE(lines[4].ends_with(" nodes on 0 seconds. Search speed- 0 nps")) << lines[4];
}

TEST(EpdRunner, EndsOfARun) {
    using TLines = std::vector<std::string>;
    const std::string summaryOfOne = "Tested 1 positions. Solved 1 positions.";
    // A line without "bm" (here an empty one) ends the run normally.
    TLines lines = RunSuite(std::string(MateInOne) + "\n" + WrongMove);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(lines[2].starts_with(summaryOfOne));
    // Castling and "=" promotions are not understood: the run ends without a summary.
    EXPECT_EQ(RunSuite(std::string(MateInOne) + "4k3/8/8/8/8/8/8/4K2R w K - bm O-O;\n"),
              (TLines{"Solved!", "Solved 1 from 1", "Error in BestMove tag!"}));
    EXPECT_EQ(RunSuite("4k3/P7/8/8/8/8/8/4K3 w - - bm a8=Q;\n"),
              (TLines{"Error in BestMove tag!"}));
    // A square that is no square is named, the position is not solved, and the run goes on.
    lines = RunSuite("4k3/8/8/8/8/8/8/4K2R w K - bm Rh9;\n" + std::string(MateInOne) +
                     "4k3/8/8/8/8/8/8/4K2R w K - bm Kd1 Ne9+;\n");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(TLines(lines.begin(), lines.begin() + 8),
              (TLines{"Unreadable best move: Rh9", "Not Solved!", "Solved 0 from 1", "Solved!",
                      "Solved 1 from 2", "Unreadable best move: Ne9+", "Not Solved!",
                      "Solved 1 from 3"}));
    EXPECT_TRUE(lines[8].starts_with("Tested 3 positions. Solved 1 positions.")) << lines[8];
    EXPECT_EQ(RunSuite("4k3/8/8/8/8/8/8/4K2R w K - bm ;\n"), (TLines{"Not found any Bm tag!"}));
    // A position the set-up refuses is counted as not solved, without a think.
    lines = RunSuite("4k3/8/8/8/8/8/8/7R w - - bm Rh8;\n");
    EXPECT_EQ(TLines(lines.begin(), lines.begin() + 3),
              (TLines{"Illegal position: no white king", "Not Solved!", "Solved 0 from 1"}));
}

TEST(EpdRunner, FilesThatAreNoSuite) {
    const std::string large = (std::filesystem::temp_directory_path() /
                               ("vexil-large-suite-" + std::to_string(getpid()) + ".epd"))
                                  .string();
    std::ofstream(large) << MateInOne;
    std::filesystem::resize_file(large, (uintmax_t(64) << 20) + 1);
    const std::string dir = std::filesystem::temp_directory_path().string();
    const std::pair<std::string, std::string> cases[] = {
        {"no-such-suite.epd", "File not found!\n"},
        {dir, "Not a regular file: " + dir + "\n"}, // like a FIFO or a device: never read
        {large, "File larger than 67108864 bytes: " + large + "\n"},
    };
    for (const auto& [file, answer] : cases) {
        testing::internal::CaptureStdout();
        RunEpdTest(file, 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), answer);
    }
    std::filesystem::remove(large);
}
