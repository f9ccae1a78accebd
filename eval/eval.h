// The static evaluation of the global position and the pawn hash table that caches its pawn
// terms. Everything is seen from White internally; Evaluate turns it to the side to move.
#pragma once

#include <cstdint>

#include "board/score.h"
#include "board/slots.h"

// Pawn hash entry, 16 bytes; key 0 marks an entry never written (or cleared).
struct TPawn {
    uint32_t Key;
    int32_t Mg;
    int32_t Info; // bits 0-7 White passed files, 8-15 Black passed files, 16-23 centre type
    int32_t Eg;
    // Each file's shelter cost for the king of each colour standing on its own back rank, as
    // the king's terms would find it: they depend on the pawns alone there.
    uint8_t Shelter[2][8];
};

constexpr int32_t DefaultPawnHashEntries = 131072; // 4 MB

// The table has PawnHashEntries + 1 slots; a key's is SlotOf(key, PawnSlots). The front end
// sizes it at start-up; an evaluation that finds none allocates the default size first.
extern constinit thread_local TPawn* PawnHash;
extern constinit thread_local int32_t PawnHashEntries;
extern constinit thread_local TSlotIndex PawnSlots;

// Re-creates the table empty with entries + 1 slots (below 1 counts as 1). Without memory for that
// many, the largest half, quarter, ... that fits is taken.
void AllocatePawnHash(int32_t entries);
// New game: key and info of every entry to 0; the values stay as they were.
void ClearPawnHash();
// Frees this thread's table (a search thread's at its end).
void ReleasePawnHash();
// Starts fetching the entry of a pawn key that an evaluation will look up soon.
inline void PrefetchPawnEntry(uint32_t pawnKey) {
    if (PawnHash) __builtin_prefetch(&PawnHash[SlotOf(pawnKey, PawnSlots)]);
}

// Evaluation state, rewritten by every call (White's point of view).
extern constinit thread_local int32_t EvalMg, EvalEg;
extern constinit thread_local int32_t ScaleWhite, ScaleBlack;
extern constinit thread_local int32_t EvalWhiteKing, EvalBlackKing;

// The bounds of the caller's search window; they only enable the lazy exit.
struct TWindow {
    int Alpha, Beta;
};
constexpr TWindow FullWindow{-Infinity, Infinity};

// Static score from the side to move's point of view. `ply` gives material, kings and
// castling; `pawnPly` the pawn key.
int Evaluate(int side, int ply, int pawnPly, TWindow window);
