// Several search threads: the shared table under concurrent writes, table moves that do not
// fit the position, helpers that stop with the main thread, and node counts over all threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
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

namespace {

constexpr const char* Middlegame =
    "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4";

// Every field of the entry written for `key` follows from the key, so a read that mixes two
// writes shows.
Thash EntryOf(uint64_t key) {
    Thash entry{};
    entry.key = key;
    entry.move = MakeMoveWord(key & 63, key >> 6 & 63, key >> 12 & 7) | uint32_t(key >> 15) << 28;
    entry.age = uint8_t(key >> 13) % (HashAgeCycle + 1);
    entry.depth = uint8_t(key >> 21);
    entry.lowerScore = int16_t(key >> 29);
    entry.lowerDepth = uint8_t(key >> 37);
    entry.moveDepth = uint8_t(key >> 43);
    entry.upperDepth = uint8_t(key >> 51);
    entry.upperScore = int16_t(key >> 45);
    return entry;
}

bool SameEntry(const Thash& a, const Thash& b) {
    return a.key == b.key && a.move == b.move && a.age == b.age && a.depth == b.depth &&
           a.lowerScore == b.lowerScore && a.lowerDepth == b.lowerDepth &&
           a.moveDepth == b.moveDepth && a.upperDepth == b.upperDepth &&
           a.upperScore == b.upperScore;
}

TEST(SharedTable, ConcurrentWritesNeverReadAsAMixedEntry) {
    constexpr int Keys = 8, Rounds = 200000;
    uint64_t keys[Keys];
    for (int k = 0; k < Keys; k++) keys[k] = (uint64_t(k) + 1) * 0x9E3779B97F4A7C15ull;
    TStoredHash stored{};
    std::atomic<int> mixed{0}, whole{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; t++)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Rounds; i++) SaveEntry(stored, EntryOf(keys[(i + t) % Keys]));
        });
    for (int t = 0; t < 2; t++)
        threads.emplace_back([&] {
            for (int i = 0; i < Rounds; i++) {
                const TRawEntry raw = ReadEntry(stored);
                for (uint64_t key : keys) {
                    if (!IsEntryOf(raw, key)) continue;
                    (SameEntry(DecodeEntry(raw, key), EntryOf(key)) ? whole : mixed)++;
                }
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_GT(whole.load(), 0);
}

class SearchThreadsTest : public SearchFixture {
  protected:
    void SetUp() override {
        SearchFixture::SetUp();
        PostMode = false;
    }
    void TearDown() override {
        SetSearchThreads(1);
        Protocol = TProtocol::Console;
        PostMode = true;
        Limits = TSearchLimits{};
        SearchFixture::TearDown();
    }
    static uint32_t Quiet(const char* fen, int depth) { return FreshThink(fen, depth, false); }
};

// A move the table gives for a position is only an ordering hint there: one that is not the
// position's (another position of the same key) or is no move at all is never searched or
// reported, and upsets nothing.
TEST_F(SearchThreadsTest, TableMoveNotOfThePositionIsNeverPlayed) {
    const uint32_t foreign[] = {
        MakeMoveWord(27, 44, Knight),                          // no knight on d4
        MakeMoveWord(12, 28, Pawn) | CaptureFlag | (5u << 20), // e2e4 "taking" a queen
        0xFFFFC8C8u,                                           // squares beyond the board
    };
    for (uint32_t move : foreign) {
        ASSERT_TRUE(SetPosition(Middlegame));
        Tree[0] = Tree[1];
        SearchFiftyBase = Fifty[1];
        SearchStart = WallClockDays();
        Limits = TSearchLimits{};
        Limits.TimeBudget = 1 << 30;
        Limits.CheckInterval = ClockCountdown = 1000000;
        StopSearch = false;
        ClearHash();
        ResetSearchHistory();
        Thash entry{};
        entry.key = Tree[1].Key;
        entry.move = move;
        entry.moveDepth = 40;
        Tentry& bucket = WhiteToMoveHash[SlotOf(Tree[1].Key, HashSlots)];
        SaveEntry(bucket.entry[0], entry);
        Search(White, -Infinity, Infinity, 1, 4, true, true);
        const uint32_t best = PvTable[1][1];
        EXPECT_NE(best, move) << std::hex << move;
        EXPECT_NE(LegalMoveFromText(MoveToText(best)), 0u) << MoveToText(best);
    }
}

// The main thread's stop ends the helpers before Think returns: nothing counts on after it,
// the helpers' nodes are in the total, and a clocked think ends on time.
TEST_F(SearchThreadsTest, HelpersStopWithTheMainThread) {
    SetSearchThreads(4);
    ASSERT_EQ(SearchThreadCount(), 4);
    PrepareFreshSearch(Middlegame, 30);
    Limits.DepthLimited = false;
    Limits.TimeBudget = 300;
    PostMode = false;
    testing::internal::CaptureStdout();
    const double start = WallClockDays();
    const uint32_t move = Think();
    const double took = (WallClockDays() - start) * MillisecondsPerDay;
    testing::internal::GetCapturedStdout();
    EXPECT_NE(LegalMoveFromText(MoveToText(move)), 0u);
    EXPECT_LT(took, 3000); // 300 ms asked; a sanitizer build is slow to start and end threads
    const uint64_t total = SearchNodes();
    EXPECT_GT(total, uint64_t(NodeCount));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(SearchNodes(), total);
}

// "go nodes N": about N nodes over every thread, not N for each; threads started between
// thinks join the next one, not one that is over.
TEST_F(SearchThreadsTest, NodeLimitCountsEveryThread) {
    constexpr uint64_t Limit = 300000;
    for (int threads : {4, 2, 3}) {
        SetSearchThreads(threads);
        PrepareFreshSearch(Middlegame, 30);
        Limits.NodeLimit = Limit;
        Limits.CheckInterval = ClockCheckNodes; // as "go nodes" has it
        PostMode = false;
        testing::internal::CaptureStdout();
        Think();
        testing::internal::GetCapturedStdout();
        EXPECT_GE(SearchNodes(), Limit) << threads;
        EXPECT_LT(SearchNodes(), Limit + Limit / 10) << threads;
        EXPECT_LT(uint64_t(NodeCount), Limit) << threads;
    }
}

// After helpers have searched and gone, one thread searches exactly the tree it searched
// before them; the counts are clamped to the range.
TEST_F(SearchThreadsTest, OneThreadAgainAfterHelpers) {
    const uint32_t alone = Quiet(Middlegame, 8);
    const uint32_t aloneNodes = NodeCount;
    SetSearchThreads(3);
    EXPECT_EQ(SearchThreadCount(), 3);
    Quiet(Middlegame, 8);
    SetSearchThreads(0);
    EXPECT_EQ(SearchThreadCount(), 1);
    EXPECT_EQ(Quiet(Middlegame, 8), alone);
    EXPECT_EQ(NodeCount, aloneNodes);
    EXPECT_EQ(SearchNodes(), uint64_t(aloneNodes));
}

} // namespace
