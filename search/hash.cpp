// The transposition table: two tables (one per side to move) of four-entry buckets, each entry
// holding a lower and an upper bound with separate depths and a best move with its own depth.
#include <cstring>

#include "board/platform.h"
#include "eval/eval.h"
#include "search/search.h"

Tentry* WhiteToMoveHash;
Tentry* BlackToMoveHash;
int32_t HashEntries, HashAge;
TSlotIndex HashSlots;
bool FewPieces;

namespace {

inline Tentry& Bucket(int side, int ply) {
    Tentry* table = side == White ? WhiteToMoveHash : BlackToMoveHash;
    return table[SlotOf(Tree[ply].Key, HashSlots)];
}

// How much an entry is worth replacing: age distance dominates, then shallowness.
inline int Priority(int age, int depth) {
    int distance = HashAge - age;
    if (distance < 0) distance = -distance;
    return distance * 256 - depth;
}

enum TStoreKind { KindExact, KindLower, KindUpper, KindNullLower };

// One pass over the bucket: update the matching entry, or overwrite the best victim.
template <TStoreKind Kind> void Store(int side, int depth, int ply, int score, uint32_t move) {
    if constexpr (Kind == KindLower || Kind == KindNullLower) {
        if (score > MateBound) depth = MateDepth;
    } else if constexpr (Kind == KindUpper) {
        if (score < -MateBound) depth = MateDepth;
    }
    const uint64_t key = Tree[ply].Key;
    const uint8_t d = uint8_t(depth);
    const uint8_t age = uint8_t(HashAge);
    Tentry& bucket = Bucket(side, ply);
    int victim = -1;
    int victimPriority = 0;
    for (int i = 0; i < 4; i++) {
        TStoredHash& stored = bucket.entry[i];
        const TRawEntry raw = ReadEntry(stored);
        if (IsEntryOf(raw, key)) {
            Thash entry = DecodeEntry(raw, key);
            entry.age = age;
            if (entry.depth < d || FewPieces) entry.depth = d;
            if constexpr (Kind == KindExact || Kind == KindLower) {
                if (entry.moveDepth <= d) {
                    entry.moveDepth = d;
                    entry.move = move;
                }
            }
            if constexpr (Kind != KindUpper) {
                if (entry.lowerDepth <= d || FewPieces) {
                    entry.lowerDepth = d;
                    entry.lowerScore = score;
                }
            }
            if constexpr (Kind == KindExact || Kind == KindUpper) {
                if (entry.upperDepth <= d || FewPieces) {
                    entry.upperDepth = d;
                    entry.upperScore = score;
                }
            }
            SaveEntry(stored, entry);
            return;
        }
        const int priority = Priority(EntryAge(raw), EntryDepth(raw));
        if (victim < 0 || priority > victimPriority) {
            victim = i;
            victimPriority = priority;
        }
    }
    Thash entry;
    entry.key = key;
    entry.age = age;
    entry.depth = d;
    const bool hasMove = Kind == KindExact || Kind == KindLower;
    const bool hasLower = Kind != KindUpper;
    const bool hasUpper = Kind == KindExact || Kind == KindUpper;
    entry.move = hasMove ? move : 0;
    entry.moveDepth = hasMove ? d : 0;
    entry.lowerScore = hasLower ? score : 0;
    entry.lowerDepth = hasLower ? d : 0;
    entry.upperScore = hasUpper ? score : 0;
    entry.upperDepth = hasUpper ? d : 0;
    SaveEntry(bucket.entry[victim], entry);
}

// A zeroed table of `buckets`, in the platform's block for large tables.
Tentry* AllocateTable(size_t buckets) {
    const size_t bytes = buckets * sizeof(Tentry);
    void* memory = AllocateLargeBlock(bytes);
    if (!memory) return nullptr;
    std::memset(memory, 0, bytes);
    return static_cast<Tentry*>(memory);
}

// Not even one bucket to be had: these keep every probe and store in bounds.
Tentry SpareTables[2][2];

void ReleaseHash() {
    if (WhiteToMoveHash != SpareTables[0]) ReleaseLargeBlock(WhiteToMoveHash);
    if (BlackToMoveHash != SpareTables[1]) ReleaseLargeBlock(BlackToMoveHash);
    WhiteToMoveHash = BlackToMoveHash = nullptr;
}

} // namespace

void AllocateHash(int32_t entries) {
    // At least one bucket, so that every key has one.
    if (entries < 1) entries = 1;
    ReleaseHash();
    // Without the memory asked for, settle for the largest half that can be had.
    for (;;) {
        size_t buckets = size_t(entries) + 1;
        WhiteToMoveHash = AllocateTable(buckets);
        BlackToMoveHash = AllocateTable(buckets);
        if ((WhiteToMoveHash && BlackToMoveHash) || entries == 1) break;
        ReleaseHash();
        entries /= 2;
    }
    if (!WhiteToMoveHash || !BlackToMoveHash) {
        ReleaseHash();
        std::memset(SpareTables, 0, sizeof SpareTables);
        WhiteToMoveHash = SpareTables[0];
        BlackToMoveHash = SpareTables[1];
    }
    HashEntries = entries;
    HashSlots = MakeSlotIndex(uint32_t(entries));
}

void ClearHash() {
    TableClears++;
    // Every field of an empty entry is 0: one pass over the memory.
    if (WhiteToMoveHash && BlackToMoveHash) {
        const size_t bytes = (size_t(HashEntries) + 1) * sizeof(Tentry);
        std::memset(static_cast<void*>(WhiteToMoveHash), 0, bytes);
        std::memset(static_cast<void*>(BlackToMoveHash), 0, bytes);
    }
    ClearPawnHash();
}

int HashFullPermille() {
    // 125 buckets of four entries from each table, or all of a smaller one.
    constexpr int32_t SampleBuckets = 125;
    if (!WhiteToMoveHash || !BlackToMoveHash || HashEntries < 1) return 0;
    const int32_t buckets = HashEntries < SampleBuckets ? HashEntries : SampleBuckets;
    int used = 0;
    for (Tentry* table : {WhiteToMoveHash, BlackToMoveHash})
        for (int32_t i = 0; i < buckets; i++)
            for (TStoredHash& stored : table[i].entry)
                used += RawAge(ReadEntry(stored)) == HashAge + 1;
    return used * 1000 / (buckets * 2 * 4);
}

int ProbeHash(int side, int depth, int ply, int alpha, int beta) {
    const uint64_t key = Tree[ply].Key;
    for (TStoredHash& stored : Bucket(side, ply).entry) {
        const TRawEntry raw = ReadEntry(stored);
        if (!IsEntryOf(raw, key)) continue;
        Thash entry = DecodeEntry(raw, key);
        if (entry.age != uint8_t(HashAge)) {
            entry.age = uint8_t(HashAge);
            SaveEntry(stored, entry);
        }
        // The move only orders the node's own generated moves, so a move that is not legal
        // here (two positions of one key) is never searched; one that is no move at all is
        // not even compared.
        Tree[ply].HashMove = MoveFrom(entry.move) < 64 && MoveTo(entry.move) < 64 ? entry.move : 0;
        int lo = entry.lowerDepth >= depth ? entry.lowerScore : -Infinity;
        if (lo >= beta) return lo;
        int up = entry.upperDepth >= depth ? entry.upperScore : Infinity;
        if (up <= alpha) return up;
        if (lo == up) return up;
        return NoHashResult;
    }
    return NoHashResult;
}

void StoreExact(int side, int depth, int ply, int score, uint32_t move) {
    Store<KindExact>(side, depth, ply, score, move);
}

void StoreLower(int side, int depth, int ply, int score, uint32_t move) {
    Store<KindLower>(side, depth, ply, score, move);
}

void StoreUpper(int side, int depth, int ply, int score) {
    Store<KindUpper>(side, depth, ply, score, 0);
}

void StoreNullLower(int side, int depth, int ply, int score) {
    Store<KindNullLower>(side, depth, ply, score, 0);
}
