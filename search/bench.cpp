// The benchmark: fixed positions, each searched to a fixed depth from a fresh state. The total
// node count is a signature of the search's behaviour; the speed is the figure to watch.
#include <cstdio>
#include <string>

#include "board/platform.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/bench.h"
#include "search/search.h"

namespace {

// The tables of the default configuration, whatever the configuration file says, so that the
// signature does not depend on the working directory.
constexpr int32_t BenchHashEntries = 131072;

} // namespace

void PrepareFreshSearch(std::string_view fen, int depth) {
    ClearHash();
    ResetKillers();
    ResetSearchHistory();
    SetPosition(fen);
    Limits = TSearchLimits{};
    PostMode = true;
    HashAge = 1;
    Limits.DepthLimited = true;
    Limits.MaxDepth = depth;
    Limits.TimeMode = TTimeMode::FixedPerMove;
    Limits.TimeBudget = 1 << 30;
    Limits.CheckInterval = 50000;
    Limits.HalfTimeLeft = 0;
    Limits.MayExtendTime = false;
    EvalWhiteKing = Tree[1].WhiteKingSquare;
    EvalBlackKing = Tree[1].BlackKingSquare;
}

void RunBench(int threads, int depthCap) {
    SetSearchThreads(threads);
    AllocateHash(BenchHashEntries);
    AllocatePawnHash(DefaultPawnHashEntries);
    const bool tables = TablesAvailable;
    TablesAvailable = false; // files in the working directory must not change the signature
    Protocol = TProtocol::Console;

    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    int index = 0;
    for (const TBenchPosition& position : BenchPositions) {
        index++;
        const int depth = depthCap > 0 && depthCap < position.Depth ? depthCap : position.Depth;
        PrepareFreshSearch(position.Fen, depth);
        PostMode = true;
        const double start = WallClockDays();
        const uint32_t move = Think();
        totalSeconds += (WallClockDays() - start) * SecondsPerDay;
        const uint64_t nodes = SearchNodes();
        totalNodes += nodes;
        char line[160];
        std::snprintf(line, sizeof line, "position %2d depth %2d nodes %10llu bestmove %s", index,
                      depth, static_cast<unsigned long long>(nodes),
                      move ? MoveToText(move).c_str() : "none");
        SendLine(line);
    }
    TablesAvailable = tables;

    const uint64_t nps = totalSeconds > 0 ? uint64_t(double(totalNodes) / totalSeconds) : 0;
    SendLine("Nodes searched: " + std::to_string(totalNodes));
    SendLine("Nodes/second: " + std::to_string(nps));
    SetSearchThreads(1);
}
