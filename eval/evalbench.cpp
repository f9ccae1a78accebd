// Evaluation benchmark: evaluates a fixed set of positions many times and prints evaluations
// per second, once with the pawn hash answering (the usual case in a search) and once with
// every probe missing. The checksums must agree: the cache never changes a value. Usage:
// vexil_evalbench [rounds]
//                            vexil_evalbench --trace FEN   (trace build: per-step accumulators)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/evaltrace.h"

namespace {

// Openings, middlegames, endgames with and without pieces, pawnless endings.
constexpr const char* BenchPositions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -",
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq -",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r2q1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
    "2rq1rk1/pb1nbppp/1p2pn2/3p4/2PP4/1PN1PN2/PB2BPPP/2RQ1RK1 b - -",
    "r1b2rk1/ppq1bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R2QK2R w KQ -",
    "6k1/5ppp/8/8/8/8/5PPP/6K1 w - -",
    "8/8/4k3/3p4/3P4/4K3/8/8 w - -",
    "8/5k2/3p4/1p1Pp2p/pP2Pp1P/P4P1K/8/8 b - -",
    "4r1k1/1p3ppp/p7/3R4/8/1P4P1/P4P1P/6K1 w - -",
    "8/3k4/8/8/3PK3/8/8/3R4 w - -",
    "8/8/8/4k3/8/8/2B5/4K1N1 w - -",
    "8/8/3k4/8/8/3K4/3R4/6r1 b - -",
    "3qk3/8/8/8/8/8/8/3QK3 w - -",
};
constexpr int PositionCount = sizeof(BenchPositions) / sizeof(BenchPositions[0]);

// Evaluates every position `rounds` times; returns evaluations per second and a checksum
// that shows the figures came from the same values.
double Run(int rounds, long long& checksum) {
    checksum = 0;
    long long evaluations = 0;
    auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < PositionCount; p++) {
        SetPosition(BenchPositions[p]);
        for (int i = 0; i < rounds; i++) checksum += Evaluate(SideToMove, 1, 1, FullWindow);
        evaluations += rounds;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? evaluations / seconds : 0;
}

// Misses on every probe: each evaluation is given a pawn key of its own, so the pawn terms
// are computed and stored every time (the pawn placement itself is unchanged).
double RunMissing(int rounds, long long& checksum) {
    checksum = 0;
    long long evaluations = 0;
    auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < PositionCount; p++) {
        SetPosition(BenchPositions[p]);
        const uint32_t key = Tree[1].PawnKey;
        for (int i = 0; i < rounds; i++) {
            Tree[1].PawnKey = key + uint32_t(i + 1) * 0x9E3779B1u;
            checksum += Evaluate(SideToMove, 1, 1, FullWindow);
        }
        Tree[1].PawnKey = key;
        evaluations += rounds;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? evaluations / seconds : 0;
}

} // namespace

int main(int argc, char** argv) {
    InitTables();
    LoadHashKeys();
    AllocatePawnHash(DefaultPawnHashEntries);

    if (argc >= 3 && std::strcmp(argv[1], "--trace") == 0) {
        std::string fen;
        for (int i = 2; i < argc; i++) fen += std::string(i > 2 ? " " : "") + argv[i];
        if (!SetPosition(fen)) return 1;
        int score = Evaluate(White, 1, 1, FullWindow);
        if (!EvalTraceEnabled) std::printf("(built without VEXIL_EVAL_TRACE: no trace)\n");
        PrintEvalTrace(stdout);
        std::printf("Evaluation  %d\n", score);
        return 0;
    }

    const int rounds = argc >= 2 ? std::max(1, std::atoi(argv[1])) : 200000;
    long long warmSum, coldSum;
    double warm = Run(rounds, warmSum);
    double cold = RunMissing(rounds, coldSum);
    std::printf("positions %d  rounds %d\n", PositionCount, rounds);
    std::printf("pawn hash hits    %12.0f evaluations/s  (checksum %lld)\n", warm, warmSum);
    std::printf("pawn hash misses  %12.0f evaluations/s  (checksum %lld)\n", cold, coldSum);
    return 0;
}
