// The pawn hash table: 32-byte entries keyed by the pawn key, always replaced on store.
#include "eval/eval.h"

#include <cstring>

#include "board/platform.h"

static_assert(sizeof(TPawn) == 32, "a pawn hash entry is 32 bytes, two to a cache line");

constinit thread_local TPawn* PawnHash = nullptr;
constinit thread_local int32_t PawnHashEntries = 0;
constinit thread_local TSlotIndex PawnSlots;

void AllocatePawnHash(int32_t entries) {
    ReleaseLargeBlock(PawnHash);
    PawnHash = nullptr;
    if (entries < 1) entries = 1;
    // Without memory for the size asked for, a smaller table still caches. On huge pages, as
    // an evaluation's probe is a random access into megabytes.
    while (!(PawnHash =
                 static_cast<TPawn*>(AllocateLargeBlock((size_t(entries) + 1) * sizeof(TPawn)))) &&
           entries > 1)
        entries /= 2;
    if (PawnHash)
        std::memset(static_cast<void*>(PawnHash), 0, (size_t(entries) + 1) * sizeof(TPawn));
    PawnHashEntries = PawnHash ? entries : 0;
    PawnSlots = MakeSlotIndex(PawnHash ? uint32_t(entries) : 1);
}

void ClearPawnHash() {
    if (!PawnHash) return;
    for (int32_t i = 0; i <= PawnHashEntries; i++) PawnHash[i].Key = 0, PawnHash[i].Info = 0;
}

void ReleasePawnHash() {
    ReleaseLargeBlock(PawnHash);
    PawnHash = nullptr;
    PawnHashEntries = 0;
    PawnSlots = TSlotIndex{};
}
