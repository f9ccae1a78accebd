// The endgame-table generator: solves every material of at most four men by retrograde
// analysis and writes all table files of the engine into one directory.
//
// Usage: egtbgen [-j THREADS] [--verify] [DIRECTORY]
// --verify checks every solved entry against its successors by forward move generation.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "board/tables.h"
#include "egtb/generator/generator.h"

namespace {

bool Verify = false;
std::atomic<int64_t> VerifyFailures{0};

// Solves the named materials, `threads` at a time; each only reads materials solved before.
void SolvePhase(std::initializer_list<const char*> names, int threads) {
    std::vector<TGenMaterial*> work;
    for (const char* name : names) work.push_back(FindMaterial(name));
    std::atomic<int> next{0};
    auto run = [&]() {
        for (int i = next++; i < int(work.size()); i = next++) {
            TGenMaterial& m = *work[size_t(i)];
            if (m.DistanceToMate)
                SolveDistanceToMate(m);
            else
                SolveWinDrawLoss(m);
            if (Verify) {
                const int64_t failures = VerifyMaterial(m);
                VerifyFailures += failures;
                std::printf("%-5s verified: %lld entries disagree\n", m.Name.c_str(),
                            (long long)failures);
                std::fflush(stdout);
            }
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads && t < int(work.size()); t++) pool.emplace_back(run);
    for (std::thread& thread : pool) thread.join();
}

} // namespace

int main(int argc, char** argv) {
    int threads = int(std::thread::hardware_concurrency());
    std::string directory = ".";
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-j") == 0 && i + 1 < argc) {
            threads = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--verify") == 0) {
            Verify = true;
        } else {
            directory = argv[i];
        }
    }
    if (threads < 1) threads = 1;
    std::error_code error;
    std::filesystem::create_directories(directory, error);

    const auto start = std::chrono::steady_clock::now();
    InitTables();
    DefineMaterials();
    std::printf("Generating endgame tables into %s with %d threads\n", directory.c_str(), threads);
    std::fflush(stdout);

    // Largest first within a phase, so that the last thread to finish is not the slowest.
    SolvePhase({"KQK", "KRK"}, threads);
    SolvePhase({"KPK"}, threads);
    SolvePhase({"KQKR", "KRKN", "KBNK", "KQKN", "KQKB", "KRKB", "KRKR", "KQKQ", "KBBK", "KBKN",
                "KNKN", "KBKB"},
               threads);
    SolvePhase({"KPKQ", "KPKR", "KPKN", "KPKB"}, threads);
    SolvePhase({"KPKP"}, threads);
    const bool ok = WriteAllFiles(directory, threads) && VerifyFailures == 0;

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s in %.1f s\n", ok ? "All tables written" : "Tables FAILED", seconds);
    return ok ? 0 : 1;
}
