// Perft: counts the legal move sequences of a given length, the last ply from the boards
// without making its moves (the recursion is in makemove.cpp); divide gives the count under
// each root move, to find the move a generator gets wrong.
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "board/platform.h"
#include "movegen/movegen.h"

uint64_t PerftNodes;
bool (*PerftListenHook)();
bool PerftStopped;

namespace {

bool ReportStopped(uint64_t nodes) {
    if (PerftStopped) SendLine("Stopped after " + std::to_string(nodes) + " nodes");
    return PerftStopped;
}

} // namespace

void PerftCommand(int side, int depth) {
    PerftNodes = 0;
    PerftStopped = false;
    double t0 = WallClockDays();
    Perft(side, depth, 1);
    if (ReportStopped(PerftNodes)) return;
    double d = WallClockDays() - t0;
    long long centiseconds = (long long)(d * CentisecondsPerDay);
    double seconds = centiseconds / 100.0;
    double knps = 0;
    if (seconds != 0) knps = double(PerftNodes) / double((long long)(d * MillisecondsPerDay));
    char line[128];
    std::snprintf(line, sizeof line, "Depth-%d  %llu nodes%9.2f seconds %9.1f knps", depth,
                  (unsigned long long)PerftNodes, seconds, knps);
    SendLine(line);
}

void DivideCommand(int side, int depth) {
    GenerateAll(side, 1);
    const std::vector<uint32_t> moves(MoveList[1] + 1, MoveList[1] + 1 + MoveList[1][0]);
    std::vector<std::pair<std::string, uint64_t>> counts;
    uint64_t total = 0;
    PerftStopped = false;
    for (uint32_t move : moves) {
        if (MakeMove(side, move, 1)) {
            PerftNodes = 1;
            if (depth > 1) {
                PerftNodes = 0;
                Perft(side ^ 1, depth - 1, 2);
            }
            counts.emplace_back(MoveToText(move), PerftNodes);
            total += PerftNodes;
        }
        UnmakeMove(side, move, 1);
        if (PerftStopped) break;
    }
    if (ReportStopped(total)) return;
    // In text order, so that a list from another program can be set beside it line by line.
    std::sort(counts.begin(), counts.end());
    for (const auto& [text, count] : counts) SendLine(text + " " + std::to_string(count));
    SendLine("Total " + std::to_string(total));
}
