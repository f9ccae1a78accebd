// The endgame-table generator: solves every material of at most four men by retrograde
// analysis and writes all table files of the engine into one directory.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "board/platform.h"
#include "board/tables.h"
#include "egtb/generator/generator.h"

namespace {

constexpr const char* Usage = R"(Usage: egtbgen [-j THREADS] [--verify] [DIRECTORY]
Solves every endgame of at most four men and writes the engine's table files into DIRECTORY
(default the working directory; made when missing). Each file is written whole or not at all.

  -j THREADS   solve with THREADS threads (default: one per core)
  --verify     check every solved entry against its successors by forward move generation
  -h, --help   this text
)";

bool Verify = false;
std::atomic<int64_t> VerifyFailures{0};

std::atomic<bool> Failed{false};
std::mutex FailureLock;
std::string FirstFailure;

// After a phase: a failure in any thread ends the program here, with its message.
void ExitOnFailure() {
    if (!GenerationFailed()) return;
    const std::lock_guard<std::mutex> lock(FailureLock);
    std::fprintf(stderr, "egtbgen: %s\n", FirstFailure.c_str());
    std::exit(2);
}

// Solves the named materials, `threads` at a time; each only reads materials solved before.
void SolvePhase(std::initializer_list<const char*> names, int threads) {
    std::vector<TGenMaterial*> work;
    for (const char* name : names) work.push_back(FindMaterial(name));
    std::atomic<int> next{0};
    auto run = [&]() {
        for (int i = next++; i < int(work.size()) && !GenerationFailed(); i = next++) {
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
    ExitOnFailure();
}

} // namespace

void RecordFailure(const std::string& message) {
    const std::lock_guard<std::mutex> lock(FailureLock);
    if (Failed.exchange(true)) return;
    FirstFailure = message;
}

bool GenerationFailed() { return Failed.load(std::memory_order_relaxed); }

int main(int argc, char** argv) {
    int threads = int(std::thread::hardware_concurrency());
    std::string directory = ".";
    bool directoryGiven = false;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else if (arg == "-j") {
            char* end = nullptr;
            const long n = i + 1 < argc ? std::strtol(argv[++i], &end, 10) : 0;
            if (!end || *end != '\0' || n < 1 || n > 1024) {
                std::fprintf(stderr, "egtbgen: -j needs a number of threads from 1 to 1024\n%s",
                             Usage);
                return 2;
            }
            threads = int(n);
        } else if (arg == "--verify") {
            Verify = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "egtbgen: unknown option %s\n%s", arg.c_str(), Usage);
            return 2;
        } else if (directoryGiven) {
            std::fprintf(stderr, "egtbgen: one directory only\n%s", Usage);
            return 2;
        } else {
            directory = arg;
            directoryGiven = true;
        }
    }
    if (threads < 1) threads = 1;
    // Solving takes minutes of every core: find out first whether the results can be kept.
    IgnoreFileSizeSignal(); // a file size limit is then a write error like any other
    EndOnOutOfMemory("egtbgen");
    if (std::string reason; !OutputDirectoryUsable(directory, reason)) {
        std::fprintf(stderr, "egtbgen: cannot write into %s: %s\n", directory.c_str(),
                     reason.c_str());
        return 1;
    }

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
    ExitOnFailure();

    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s in %.1f s\n", ok ? "All tables written" : "Tables FAILED", seconds);
    return ok ? 0 : 1;
}
