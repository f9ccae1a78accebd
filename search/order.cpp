// Move ordering: the two move pickers, their score scale, the killer moves and the history
// table that feed them.
#include <cstdint>

#include "movegen/movegen.h"
#include "search/search.h"

uint32_t Killers[ListPlies][2];
int32_t History[7][64];

namespace {

constexpr int32_t HashMoveScore = 2100000000;
constexpr int32_t TacticalBase = 2000000000;
constexpr int32_t KillerScore = 1500000000;
constexpr int32_t HistoryLimit = 1400000000;

// The tests run in the scale's order, so a move that is both the hash move and a killer
// scores as the hash move and a tactical move never as a killer.
struct TOrderKeys {
    uint32_t Hash, Killer1, Killer2, OlderKiller1, OlderKiller2;
};

// The score of a move that is neither the hash move nor a killer.
inline int32_t OrdinaryScore(uint32_t move) {
    if (move & TacticalMask) return TacticalScore(move) + TacticalBase;
    return History[MovePiece(move)][MoveTo(move)];
}

inline int32_t ScoreMove(uint32_t move, const TOrderKeys& keys) {
    if (move == keys.Hash) return HashMoveScore;
    if (move & TacticalMask) return OrdinaryScore(move);
    if (move == keys.Killer1) return KillerScore;
    if (move == keys.Killer2) return KillerScore - 1;
    if (move == keys.OlderKiller1) return KillerScore - 2;
    if (move == keys.OlderKiller2) return KillerScore - 3;
    return OrdinaryScore(move);
}

// Most nodes need one move; most of the others need many. So the first pick takes the best
// score noted while scoring, and the second sorts what is left once. A sort key holds the score
// with the list index below it: no two keys tie, and the best key is the best score generated
// first, the move a scan keeping the earliest of equal scores chooses.
inline int64_t SortKey(int32_t score, int index) { return int64_t(score) * 256 + (255 - index); }
inline int32_t KeyScore(int64_t key) { return int32_t(key >> 8); }
inline int KeyIndex(int64_t key) { return 255 - int(key & 255); }
static_assert(MaxListMoves <= 255, "a list index fits below the score in a sort key");

struct TPickState {
    int Picked;                 // moves handed out
    int First;                  // the best score's first entry, then the first move handed out
    int Next, Count;            // the sorted keys not handed out yet are Keys[Next..Count]
    int64_t Keys[ListSize + 1]; // Keys[0] stays above every key: the sort's sentinel
};
TPickState PickState[ListPlies];

inline bool NeedsExchangeTest(int32_t score) {
    return score >= TacticalBase && score < HashMoveScore;
}

// Sorts every entry but `skip` (0: none) by key, best first.
void SortRest(TPickState& state, const uint32_t* list, const int32_t* scores, int skip) {
    int64_t* keys = state.Keys;
    keys[0] = INT64_MAX;
    int n = 0;
    const int count = int(list[0]);
    for (int i = 1; i <= count; i++) {
        if (i == skip) continue;
        const int64_t key = SortKey(scores[i], i);
        int j = ++n;
        for (; keys[j - 1] < key; j--) keys[j] = keys[j - 1];
        keys[j] = key;
    }
    state.Next = 1;
    state.Count = n;
}

// Hands out the best remaining move of one list, testing a capture's exchange value only when
// it comes up; a losing capture is put back behind the quiet moves.
uint32_t Pick(int side, int ply, const uint32_t* list, int32_t* scores) {
    TPickState& state = PickState[ply];
    if (state.Picked == 0) {
        const int best = state.First;
        if (best == 0) return 0;
        bool losing = false;
        if (NeedsExchangeTest(scores[best])) {
            int exchange = StaticExchange(side, list[best]);
            if (exchange < 0) {
                scores[best] = exchange - TacticalBase;
                losing = true;
            }
        }
        state.Picked = 1;
        if (!losing) return list[best];
        SortRest(state, list, scores, 0);
    } else if (state.Picked == 1) {
        SortRest(state, list, scores, state.First);
    }
    state.Picked = 2;
    int64_t* keys = state.Keys;
    while (state.Next <= state.Count) {
        int64_t key = keys[state.Next];
        if (NeedsExchangeTest(KeyScore(key))) {
            int exchange = StaticExchange(side, list[KeyIndex(key)]);
            if (exchange < 0) {
                // Below every move that has not lost its place: slide it down to its own.
                key = SortKey(exchange - TacticalBase, KeyIndex(key));
                int j = state.Next;
                for (; j < state.Count && keys[j + 1] > key; j++) keys[j] = keys[j + 1];
                keys[j] = key;
                continue;
            }
        }
        state.Next++;
        return list[KeyIndex(key)];
    }
    return 0;
}

// Scores every move and notes the first of the best, which most nodes need alone.
void ScoreList(int ply, const uint32_t* list, int32_t* scores) {
    // No move word is 0, so an empty killer slot matches nothing; the killers of two plies
    // back count only from ply 3.
    const TOrderKeys keys{Tree[ply].HashMove, Killers[ply][0], Killers[ply][1],
                          ply > 2 ? Killers[ply - 2][0] : 0, ply > 2 ? Killers[ply - 2][1] : 0};
    // A move to none of their destinations is none of them: most moves skip the comparisons.
    Bitboard special = 0;
    for (uint32_t move :
         {keys.Hash, keys.Killer1, keys.Killer2, keys.OlderKiller1, keys.OlderKiller2})
        if (move) special |= Bit(MoveTo(move));
    const int count = int(list[0]);
    int best = 0;
    int32_t bestScore = INT32_MIN;
    for (int i = 1; i <= count; i++) {
        const uint32_t move = list[i];
        scores[i] = special & Bit(MoveTo(move)) ? ScoreMove(move, keys) : OrdinaryScore(move);
        if (scores[i] > bestScore) bestScore = scores[i], best = i;
    }
    PickState[ply].Picked = 0;
    PickState[ply].First = best;
}

} // namespace

int32_t TacticalScore(uint32_t move) {
    return 32 * (PieceValue[MoveCaptured(move)] + PieceValue[MovePromotion(move)]) -
           PieceValue[MovePiece(move)];
}

uint32_t PickMove(int side, int ply) {
    if (Tree[ply].Stage == 0) {
        GenerateAll(side, ply);
        ScoreList(ply, MoveList[ply], MoveScores[ply]);
        Tree[ply].Stage = 9;
    }
    return Pick(side, ply, MoveList[ply], MoveScores[ply]);
}

uint32_t PickEvasion(int side, int ply) {
    if (Tree[ply].Stage == 0) {
        GenerateEvasions(side, ply);
        ScoreList(ply, ForcingList[ply], ForcingScores[ply]);
        Tree[ply].Stage = 9;
    }
    return Pick(side, ply, ForcingList[ply], ForcingScores[ply]);
}

void UpdateKillersAndHistory(uint32_t move, int ply, int depth) {
    if (move & TacticalMask) return;
    int32_t& entry = History[MovePiece(move)][MoveTo(move)];
    entry += depth * depth;
    if (entry >= HistoryLimit) {
        for (auto& row : History)
            for (int32_t& value : row) value /= 2;
    }
    if (move != Killers[ply][0]) {
        Killers[ply][1] = Killers[ply][0];
        Killers[ply][0] = move;
    }
}

void ResetKillers() {
    for (int ply = 0; ply < ListPlies; ply++) {
        Killers[ply][0] = Killers[ply][1] = 0;
        Tree[ply].HashMove = 0;
    }
}

void ResetSearchHistory() {
    ResetKillers();
    for (auto& row : History)
        for (int32_t& value : row) value = 0;
}
