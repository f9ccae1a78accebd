// Helper threads: each searches the main thread's root on a copy of its position, with its own
// move lists, killers, history and pawn hash, and shares only the transposition table. They
// differ from the main thread in what they find first, which they leave in the table for it.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "board/platform.h"
#include "eval/eval.h"
#include "search/search.h"

constinit thread_local bool HelperThread = false;
uint32_t TableClears;

namespace {

// A helper looks at the stop flag this often: a few microseconds of search.
constexpr int32_t HelperCheckNodes = 256;

// What the main thread hands to its helpers for one think.
struct TRootCopy {
    Bitboard Pieces[12];
    int32_t Side;
    TTree Nodes[2]; // Tree[0] and the root
    int32_t Fifty[2];
    uint64_t Keys[KeyHistorySize];
    int32_t FiftyBase;
    uint32_t RootMoves[ListSize];
    TSearchLimits Limits;
    int32_t LastDepth;
    int32_t WhiteKing, BlackKing;
    int32_t PawnEntries;
    uint32_t TableClears;
};

struct THelper {
    std::thread Thread;
    int Number = 0;    // 1 for the first helper
    uint64_t Seen = 0; // the last think it took part in: none before it was started
    // Published at every look at the stop flag and at the end of the think.
    std::atomic<uint64_t> Nodes{0};
    std::atomic<uint64_t> TbHits{0};
};

std::mutex Lock;
std::condition_variable Wake, Finished;
// Under Lock: the think's root, its number, the helpers still on it, and the end of them all.
TRootCopy Root;
uint64_t Generation = 0;
int Running = 0;
bool Ending = false;
std::atomic<bool> StopHelpersFlag{false};
// The main thread's nodes as it last counted them all, for the helpers' node limit.
std::atomic<uint64_t> MainNodes{0};
// Changed by the main thread only while no helper searches.
std::vector<std::unique_ptr<THelper>> Helpers;
constinit thread_local THelper* Self = nullptr;

void TakeRoot(uint32_t& tableClears) {
    for (int row = 0; row < 12; row++) PieceBoard(row) = Root.Pieces[row];
    RebuildDerivedBoards();
    SideToMove = Root.Side;
    Tree[0] = Root.Nodes[0];
    Tree[1] = Root.Nodes[1];
    Fifty[0] = Root.Fifty[0];
    Fifty[1] = Root.Fifty[1];
    std::memcpy(KeyHistory, Root.Keys, sizeof KeyHistory);
    SearchFiftyBase = Root.FiftyBase;
    std::memcpy(MoveList[1], Root.RootMoves, sizeof Root.RootMoves);
    Limits = Root.Limits;
    Limits.CheckInterval = HelperCheckNodes;
    EvalWhiteKing = Root.WhiteKing;
    EvalBlackKing = Root.BlackKing;
    if (Root.PawnEntries > 0 && PawnHashEntries != Root.PawnEntries)
        AllocatePawnHash(Root.PawnEntries);
    if (tableClears != Root.TableClears) {
        tableClears = Root.TableClears;
        ClearPawnHash();
        ResetSearchHistory();
    }
}

// The iterations of one think, started one ply deeper in every other helper so that they
// spread over two depths; the move and score it finds stay its own.
void HelperThink(int lastDepth) {
    const int side = SideToMove;
    NodeCount = 0;
    TbHits = 0;
    ClockCountdown = Limits.CheckInterval;
    StopSearch = false;
    RootFlags = TRootFlags{};
    RootScore = -Infinity;
    ResetKillers();
    BestRootMove = MoveList[1][1];
    PvTable[1][1] = BestRootMove;
    for (int d = FirstIterationDepth + Self->Number % 2; d <= lastDepth; d++) {
        if (RootFlags.RootTableWin || StopSearchRequested()) break;
        IterationDepth = d;
        RootFlags.RootScoreDrop = false;
        RootFlags.RootNewBest = false;
        const int s = RootSearch(side, d);
        if (Tree[1].BestMove != 0) {
            BestRootMove = Tree[1].BestMove;
            RootScore = s;
        }
        if (StopSearch) break;
        if (d > 4 && (s > MateBound || s < -MateBound)) break;
        MoveToFront(BestRootMove);
    }
}

void HelperLoop(THelper* self) {
    Self = self;
    HelperThread = true;
    uint64_t seen = self->Seen;
    uint32_t tableClears = 0;
    for (;;) {
        int lastDepth;
        {
            std::unique_lock lock(Lock);
            Wake.wait(lock, [&] { return Ending || Generation != seen; });
            if (Ending) break;
            seen = Generation;
            TakeRoot(tableClears);
            lastDepth = Root.LastDepth;
        }
        HelperThink(lastDepth);
        self->Nodes.store(NodeCount, std::memory_order_relaxed);
        self->TbHits.store(TbHits, std::memory_order_relaxed);
        std::lock_guard lock(Lock);
        if (--Running == 0) Finished.notify_all();
    }
    ReleasePawnHash();
}

void EndHelpers() {
    {
        std::lock_guard lock(Lock);
        Ending = true;
    }
    Wake.notify_all();
    for (auto& helper : Helpers) helper->Thread.join();
    Helpers.clear();
    Ending = false;
}

} // namespace

void SetSearchThreads(int count) {
    count = std::clamp(count, 1, MaxSearchThreads);
    if (count == SearchThreadCount()) return;
    EndHelpers();
    while (SearchThreadCount() < count) {
        auto helper = std::make_unique<THelper>();
        helper->Number = SearchThreadCount();
        helper->Seen = Generation;
        // A system that refuses a thread leaves the search with those it has.
        try {
            helper->Thread = std::thread(HelperLoop, helper.get());
        } catch (const std::system_error&) {
            SendMessage("Only " + std::to_string(SearchThreadCount()) + " search threads");
            break;
        }
        Helpers.push_back(std::move(helper));
    }
}

int SearchThreadCount() { return int(Helpers.size()) + 1; }

void StartHelpers(int lastDepth) {
    if (Helpers.empty()) return;
    {
        std::lock_guard lock(Lock);
        for (int row = 0; row < 12; row++) Root.Pieces[row] = PieceBoard(row);
        Root.Side = SideToMove;
        Root.Nodes[0] = Tree[0];
        Root.Nodes[1] = Tree[1];
        Root.Fifty[0] = Fifty[0];
        Root.Fifty[1] = Fifty[1];
        std::memcpy(Root.Keys, KeyHistory, sizeof Root.Keys);
        Root.FiftyBase = SearchFiftyBase;
        std::memcpy(Root.RootMoves, MoveList[1], sizeof Root.RootMoves);
        Root.Limits = Limits;
        Root.LastDepth = lastDepth;
        Root.WhiteKing = EvalWhiteKing;
        Root.BlackKing = EvalBlackKing;
        Root.PawnEntries = PawnHashEntries;
        Root.TableClears = TableClears;
        for (auto& helper : Helpers) {
            helper->Nodes.store(0, std::memory_order_relaxed);
            helper->TbHits.store(0, std::memory_order_relaxed);
        }
        StopHelpersFlag.store(false, std::memory_order_relaxed);
        MainNodes.store(0, std::memory_order_relaxed);
        Running = int(Helpers.size());
        Generation++;
    }
    Wake.notify_all();
}

void StopHelpers() {
    if (Helpers.empty()) return;
    StopHelpersFlag.store(true, std::memory_order_relaxed);
    std::unique_lock lock(Lock);
    Finished.wait(lock, [] { return Running == 0; });
}

bool StopSearchRequested() {
    Self->Nodes.store(NodeCount, std::memory_order_relaxed);
    Self->TbHits.store(TbHits, std::memory_order_relaxed);
    if (StopHelpersFlag.load(std::memory_order_relaxed)) return true;
    // At the node limit a helper stops of itself: the main thread may be a while (or off its
    // core) before its next count.
    if (Limits.NodeLimit == 0) return false;
    uint64_t total = MainNodes.load(std::memory_order_relaxed);
    for (const auto& helper : Helpers) total += helper->Nodes.load(std::memory_order_relaxed);
    return total >= Limits.NodeLimit;
}

uint64_t SearchNodes() {
    uint64_t total = NodeCount;
    if (Helpers.empty()) return total;
    MainNodes.store(NodeCount, std::memory_order_relaxed);
    for (const auto& helper : Helpers) total += helper->Nodes.load(std::memory_order_relaxed);
    return total;
}

uint64_t SearchTbHits() {
    uint64_t total = TbHits;
    for (const auto& helper : Helpers) total += helper->TbHits.load(std::memory_order_relaxed);
    return total;
}
