// Perft: counts the legal move sequences of a given length, making and unmaking every leaf.
#include <cstdio>

#include "board/platform.h"
#include "movegen/movegen.h"

uint64_t PerftNodes;

void PerftCommand(int side, int depth) {
    PerftNodes = 0;
    double t0 = WallClockDays();
    Perft(side, depth, 1);
    double d = WallClockDays() - t0;
    long long centiseconds = (long long)(d * CentisecondsPerDay);
    double seconds = centiseconds / 100.0;
    double knps = 0;
    if (seconds != 0)
        knps = double(PerftNodes) / double((long long)(d * (10 * CentisecondsPerDay)));
    char line[128];
    std::snprintf(line, sizeof line, "Depth-%d  %llu nodes%9.2f seconds %9.1f knps", depth,
                  (unsigned long long)PerftNodes, seconds, knps);
    SendLine(line);
}
