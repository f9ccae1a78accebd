// Transposition table: the store and probe rules, replacement, ageing, the FewPieces forced
// stores and the mate-bound depth.
#include <algorithm>
#include <bit>
#include <gtest/gtest.h>

#include <vector>

#include "board/tables.h"
#include "eval/eval.h"
#include "search/search.h"

namespace {

// Every store and probe of the fixture's tests goes through this ply: Tree[Ply].Key says which
// position is meant, and a probe that finds it writes the stored move to Tree[Ply].HashMove.
constexpr int Ply = 2;
constexpr uint32_t MoveA = 0x0151C; // e4e5-like words; only equality matters here
constexpr uint32_t MoveB = 0x20615;

class HashTest : public ::testing::Test {
  protected:
    // The tables, the age and the key are globals, so each test sets them anew. With 1024 buckets
    // the slot is the key's low ten bits, so this key falls in bucket 16, and flipping a high bit
    // of it gives another position of the same bucket.
    void SetUp() override {
        InitTables();
        LoadHashKeys();
        AllocatePawnHash(1024);
        AllocateHash(1024);
        HashAge = 1;
        FewPieces = false;
        Tree[Ply].Key = 0x123456789ABC0010ull;
        Tree[Ply].HashMove = 0;
    }
    // FewPieces is global too; left on, it would force the bound stores of whatever test runs
    // next.
    void TearDown() override { FewPieces = false; }
    // Returns a reference into the live table, so a test can plant an entry as well as read one.
    // It does not check whose entry it is.
    TStoredHash& StoredFor(int side, uint64_t key, int slot) {
        Tentry* table = side == White ? WhiteToMoveHash : BlackToMoveHash;
        return table[SlotOf(key, HashSlots)].entry[slot];
    }
    // The entry in `slot` of the key's bucket, which must be the key's.
    Thash EntryFor(int side, uint64_t key, int slot) {
        const TRawEntry raw = ReadEntry(StoredFor(side, key, slot));
        // The check does not stop the test, so a foreign entry is still decoded and the caller's
        // comparisons report it as well.
        EXPECT_TRUE(IsEntryOf(raw, key));
        return DecodeEntry(raw, key);
    }
};

enum TOp { Exact, Lower, Upper, NullLower };

// One store call as data. Upper and NullLower take no move, so Move is ignored for them and the
// table writes 0 there.
struct TStore {
    TOp Op;
    int Depth;
    int Score;
    uint32_t Move;
};

// The stores run in order on a cleared table, then one probe. Expected is its score or
// NoHashResult, and HashMove is what it must leave in the tree even when the score cannot be used.
struct TProbeCase {
    const char* Name;
    std::vector<TStore> Stores;
    int Depth, Alpha, Beta;
    int Expected;
    uint32_t HashMove;
};

// Stores for White only, which lets the caller check that a probe for Black finds nothing.
void Apply(const TStore& store) {
    switch (store.Op) {
    case Exact: StoreExact(White, store.Depth, Ply, store.Score, store.Move); break;
    case Lower: StoreLower(White, store.Depth, Ply, store.Score, store.Move); break;
    case Upper: StoreUpper(White, store.Depth, Ply, store.Score); break;
    case NullLower: StoreNullLower(White, store.Depth, Ply, store.Score); break;
    }
}

// A bound cuts only if it is deep enough and lies outside the window. Two bounds that meet also
// answer inside it: lower 120 at depth 4 and upper 120 at depth 6 give 120 for the window 0 to
// 200, where neither would cut alone. A mate bound of depth 2 answers even a probe of depth 50,
// but an exact mate score does not answer one of depth 3.
TEST_F(HashTest, ProbeRulesTable) {
    const std::vector<TProbeCase> cases = {
        {"lower bound of its depth cuts", {{Lower, 5, 100, MoveA}}, 5, 0, 50, 100, MoveA},
        {"lower bound too shallow, move still given",
         {{Lower, 5, 100, MoveA}},
         6,
         0,
         50,
         NoHashResult,
         MoveA},
        {"lower bound below beta", {{Lower, 5, 100, MoveA}}, 5, 0, 200, NoHashResult, MoveA},
        {"upper bound at or below alpha", {{Upper, 3, -20, 0}}, 3, -20, 50, -20, 0},
        {"upper bound above alpha", {{Upper, 3, -20, 0}}, 3, -30, 50, NoHashResult, 0},
        {"two stores make an exact score",
         {{Lower, 4, 120, MoveA}, {Upper, 6, 120, 0}},
         4,
         0,
         200,
         120,
         MoveA},
        {"exact store inside the window", {{Exact, 4, 30, MoveB}}, 4, 0, 200, 30, MoveB},
        {"exact store deeper probe", {{Exact, 4, 30, MoveB}}, 5, 0, 200, NoHashResult, MoveB},
        {"mate lower bound usable at depth 50",
         {{Lower, 2, 32650, MoveA}},
         50,
         0,
         32650,
         32650,
         MoveA},
        {"mated upper bound usable at depth 50", {{Upper, 2, -32650, 0}}, 50, -32000, 0, -32650, 0},
        {"exact mate score keeps its depth",
         {{Exact, 2, 32650, MoveA}},
         3,
         0,
         32650,
         NoHashResult,
         MoveA},
        {"null lower bound has no move", {{NullLower, 4, 300, 0}}, 4, 0, 300, 300, 0},
        {"null lower bound keeps an earlier move",
         {{Lower, 2, 10, MoveA}, {NullLower, 4, 300, 0}},
         4,
         0,
         300,
         300,
         MoveA},
        {"shallower lower store does not replace",
         {{Lower, 6, 400, MoveA}, {Lower, 3, -100, MoveB}},
         6,
         0,
         300,
         400,
         MoveA},
        {"deeper move store replaces the move",
         {{Lower, 3, 10, MoveA}, {Exact, 5, 20, MoveB}},
         5,
         0,
         100,
         20,
         MoveB},
    };
    for (const TProbeCase& c : cases) {
        ClearHash();
        for (const TStore& store : c.Stores) Apply(store);
        // A marker that is no case's move: a probe that finds the entry must overwrite it, with 0
        // too when the entry holds no move.
        Tree[Ply].HashMove = 0xDEAD;
        EXPECT_EQ(ProbeHash(White, c.Depth, Ply, c.Alpha, c.Beta), c.Expected) << c.Name;
        EXPECT_EQ(Tree[Ply].HashMove, c.HashMove) << c.Name;
        // The other side's table knows nothing of it.
        EXPECT_EQ(ProbeHash(Black, c.Depth, Ply, c.Alpha, c.Beta), NoHashResult) << c.Name;
    }
}

TEST_F(HashTest, EmptyTableAndZeroKey) {
    // Unlike a hit without a move, a miss must leave the tree's move as it was.
    Tree[Ply].HashMove = MoveA;
    EXPECT_EQ(ProbeHash(White, 1, Ply, -100, 100), NoHashResult);
    EXPECT_EQ(Tree[Ply].HashMove, MoveA);
    // A cleared entry is no position's, not even the zero key's.
    Tree[Ply].Key = 0;
    EXPECT_EQ(ProbeHash(White, 1, Ply, -100, 100), NoHashResult);
    EXPECT_EQ(Tree[Ply].HashMove, MoveA);
}

// Every field comes back from the packed entry as it went in, at the ends of its range; the
// entry is no other key's, and an empty one is nobody's.
TEST_F(HashTest, PackedEntriesKeepEveryField) {
    const uint32_t moves[] = {0, MakeMoveWord(A1, H8, Queen),
                              MakeMoveWord(H7, G8, Pawn) | CaptureFlag | PromotionFlag |
                                  uint32_t(Rook) << 20 | uint32_t(Knight) << 24,
                              MakeMoveWord(E5, D6, Pawn) | CaptureFlag | EnPassantFlag | 1u << 20,
                              BlackQueenSideCastle};
    const int scores[] = {-Infinity, -MateBound - 1, -1, 0, 1, MateBound + 1, Infinity};
    const int ages[] = {0, 1, HashAgeCycle};
    const int depths[] = {0, 1, MateDepth, 255};
    TStoredHash stored{};
    EXPECT_FALSE(IsEntryOf(ReadEntry(stored), 0));
    int i = 0;
    for (uint32_t move : moves)
        for (int score : scores)
            for (int age : ages)
                for (int depth : depths) {
                    // Counting from 1 keeps the key from being zero, and the odd multiplier makes
                    // it different for each combination.
                    i++;
                    Thash entry{};
                    entry.key = 0x9E3779B97F4A7C15ull * uint64_t(i);
                    entry.move = move;
                    entry.age = uint8_t(age);
                    entry.depth = uint8_t(depth);
                    entry.lowerScore = score;
                    // The other depths are derived from depth in different ways so that swapped
                    // fields show up: 255 gives a lower depth of 0, a move depth of 127 and an
                    // upper depth of 254.
                    entry.lowerDepth = uint8_t(255 - depth);
                    entry.moveDepth = uint8_t(depth / 2);
                    entry.upperDepth = uint8_t(depth ^ 1);
                    entry.upperScore = -score;
                    // The same storage is reused in each round, so bits left over from the
                    // previous entry would show as a wrong field.
                    SaveEntry(stored, entry);
                    const TRawEntry raw = ReadEntry(stored);
                    ASSERT_TRUE(IsEntryOf(raw, entry.key)) << i;
                    // One flipped bit is enough to make another key, whether it lies in the low or
                    // the high half of the word.
                    for (int bit : {0, 17, 31, 32, 63})
                        ASSERT_FALSE(IsEntryOf(raw, entry.key ^ uint64_t(1) << bit)) << i;
                    const Thash back = DecodeEntry(raw, entry.key);
                    ASSERT_EQ(back.move, move);
                    ASSERT_EQ(back.age, entry.age);
                    ASSERT_EQ(back.depth, entry.depth);
                    ASSERT_EQ(back.lowerScore, score);
                    ASSERT_EQ(back.lowerDepth, entry.lowerDepth);
                    ASSERT_EQ(back.moveDepth, entry.moveDepth);
                    ASSERT_EQ(back.upperDepth, entry.upperDepth);
                    ASSERT_EQ(back.upperScore, -score);
                }
    // A word with squares off the board is kept as no move.
    Thash entry{};
    entry.key = 5;
    entry.move = 0xFFFFC8C8u;
    SaveEntry(stored, entry);
    EXPECT_EQ(DecodeEntry(ReadEntry(stored), 5).move, 0u);
}

// The probe asks for depth 9 and the bound has only 3, so it gives no score; finding the position
// is enough to move its age from 1 to 7.
TEST_F(HashTest, ProbeRefreshesAge) {
    StoreLower(White, 3, Ply, 10, MoveA);
    HashAge = 7;
    ProbeHash(White, 9, Ply, -100, 100);
    EXPECT_EQ(EntryFor(White, Tree[Ply].Key, 0).age, 7);
}

TEST_F(HashTest, OverwriteWritesEveryField) {
    StoreLower(White, 7, Ply, 55, MoveA); // fills entry 0 of the empty bucket
    Thash entry = EntryFor(White, Tree[Ply].Key, 0);
    entry.key ^= uint64_t(1) << 40; // a foreign position of the same bucket now
    SaveEntry(StoredFor(White, Tree[Ply].Key, 0), entry);
    // Entry 0 now belongs to another key, so the store goes to entry 1. An upper bound brings no
    // move and no lower bound, so those fields must read zero.
    StoreUpper(White, 4, Ply, 77);
    const Thash replaced = EntryFor(White, Tree[Ply].Key, 1);
    EXPECT_EQ(replaced.key, Tree[Ply].Key);
    EXPECT_EQ(replaced.move, 0u);
    EXPECT_EQ(replaced.moveDepth, 0);
    EXPECT_EQ(replaced.lowerDepth, 0);
    EXPECT_EQ(replaced.lowerScore, 0);
    EXPECT_EQ(replaced.upperDepth, 4);
    EXPECT_EQ(replaced.upperScore, 77);
    EXPECT_EQ(replaced.depth, 4);
    EXPECT_EQ(replaced.age, 1);
}

// The victim for each filled bucket: its four entries' (age, depth), the current age.
TEST_F(HashTest, ReplacementPriorityTable) {
    struct TCase {
        const char* Name;
        int Ages[4], Depths[4];
        int Now;
        int Victim;
    };
    // The distance between an entry's age and the current one decides first, then the smaller
    // depth, then the lower index. At age 5, an entry of age 1 is 4 away and goes despite its
    // depth of 30; one of age 9 is just as far away.
    const TCase cases[] = {
        {"equal ages: shallowest, first of equals", {5, 5, 5, 5}, {3, 1, 2, 1}, 5, 1},
        {"an older search beats depth", {5, 5, 1, 5}, {1, 1, 30, 1}, 5, 2},
        {"age distance counts both ways", {5, 9, 5, 5}, {1, 1, 1, 1}, 5, 1},
        {"after the wrap 100 looks oldest", {0, 100, 50, 0}, {1, 1, 1, 1}, 0, 1},
        {"all equal: entry 0", {3, 3, 3, 3}, {4, 4, 4, 4}, 3, 0},
    };
    // Shares its low 40 bits with the four planted keys, hence their bucket, but its high part is
    // 9 where theirs are 1 to 4, so the store cannot find the position and must evict.
    const uint64_t newKey = (uint64_t(9) << 40) | 0x77;
    for (const TCase& c : cases) {
        ClearHash();
        Tentry& bucket = WhiteToMoveHash[SlotOf(0x77, HashSlots)];
        for (int i = 0; i < 4; i++) {
            Thash entry{};
            entry.key = (uint64_t(i + 1) << 40) | 0x77;
            entry.age = uint8_t(c.Ages[i]);
            entry.depth = uint8_t(c.Depths[i]);
            SaveEntry(bucket.entry[i], entry);
        }
        HashAge = c.Now;
        Tree[Ply].Key = newKey;
        // The new entry's own depth does not matter: at depth 1 it still replaces entries of depth
        // 4 or 30.
        StoreLower(White, 1, Ply, 0, MoveB);
        for (int i = 0; i < 4; i++) {
            EXPECT_EQ(IsEntryOf(ReadEntry(bucket.entry[i]), newKey), i == c.Victim)
                << c.Name << " entry " << i;
        }
    }
}

TEST_F(HashTest, FewPiecesForcesBoundsButNotMoves) {
    StoreUpper(White, 9, Ply, 50);
    // Normally a shallower bound leaves the deeper one of the same position alone, so 50 at depth
    // 9 stays.
    StoreUpper(White, 2, Ply, 80);
    EXPECT_EQ(EntryFor(White, Tree[Ply].Key, 0).upperScore, 50);
    EXPECT_EQ(EntryFor(White, Tree[Ply].Key, 0).upperDepth, 9);

    FewPieces = true;
    StoreUpper(White, 2, Ply, 80);
    Thash entry = EntryFor(White, Tree[Ply].Key, 0);
    EXPECT_EQ(entry.upperScore, 80);
    EXPECT_EQ(entry.upperDepth, 2);
    EXPECT_EQ(entry.depth, 2); // the priority depth is forced too

    StoreExact(White, 6, Ply, 5, MoveA);
    // The shallower exact store forces both bounds to 7, but the move found at depth 6 outranks
    // one from depth 3.
    StoreExact(White, 3, Ply, 7, MoveB);
    entry = EntryFor(White, Tree[Ply].Key, 0);
    EXPECT_EQ(entry.move, MoveA);
    EXPECT_EQ(entry.moveDepth, 6);
    EXPECT_EQ(entry.lowerScore, 7);
    EXPECT_EQ(entry.upperScore, 7);
}

// A power of two takes the key's low bits, as the tables always did (the bench's tree depends
// on it); any other count reaches every slot and no key falls outside.
TEST(SlotIndex, PowersOfTwoMaskAndOtherCountsReachEverySlot) {
    for (uint32_t count : {1u, 2u, 1024u, 131072u}) {
        const TSlotIndex index = MakeSlotIndex(count);
        for (uint64_t k = 0; k < 1000; k++) {
            const uint64_t key = k * 0x9E3779B97F4A7C15ull;
            ASSERT_EQ(SlotOf(key, index), uint32_t(key) & (count - 1)) << count;
        }
    }
    for (uint32_t count : {3u, 1000u, 125000u}) {
        const TSlotIndex index = MakeSlotIndex(count);
        std::vector<bool> reached(count);
        // The smallest power of two not below count: 4 for 3, 1024 for 1000, 131072 for 125000.
        // There are more keys than slots, so some slots repeat, but none may be missed.
        const uint64_t keys = uint64_t(1) << std::bit_width(count - 1);
        for (uint64_t key = 0; key < keys; key++) {
            // The counter is put into both the low and the high bits, which do not overlap as it
            // stays below 2 to the 17th.
            const uint32_t slot = SlotOf(key | (key << 40), index);
            ASSERT_LT(slot, count);
            reached[slot] = true;
        }
        EXPECT_EQ(std::count(reached.begin(), reached.end(), false), 0) << count;
    }
}

TEST_F(HashTest, SmallAndOddSizesStayInBounds) {
    // A request for 0 entries must still give a table with a bucket to store in.
    for (int entries : {0, 1, 3, 1000}) {
        AllocateHash(entries);
        ASSERT_GE(HashEntries, 1);
        EXPECT_EQ(HashSlots.Count, uint64_t(HashEntries));
        for (uint64_t key = 1; key < 64; key++) {
            Tree[Ply].Key = key * 0x9E3779B97F4A7C15ull;
            // Each key is probed right after its store, so later keys may evict it. With a single
            // bucket the 63 keys compete for four entries, and the newest must still be found.
            StoreExact(Black, 3, Ply, 1, MoveA);
            EXPECT_EQ(ProbeHash(Black, 3, Ply, -10, 10), 1);
        }
        ClearHash();
    }
}

} // namespace
