// Move ordering: the two move pickers, their score scale, the killer moves and the history
// table that feed them.
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>

#include "movegen/movegen.h"
#include "search/search.h"

constinit thread_local uint32_t Killers[ListPlies][2];
constinit thread_local int32_t History[7][64];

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

// The score of the hash move or a killer; 0 for a move that is neither (a tactical move is
// never a killer).
inline int32_t SpecialScore(uint32_t move, const TOrderKeys& keys) {
    if (move == keys.Hash) return HashMoveScore;
    if (move & TacticalMask) return 0;
    if (move == keys.Killer1) return KillerScore;
    if (move == keys.Killer2) return KillerScore - 1;
    if (move == keys.OlderKiller1) return KillerScore - 2;
    if (move == keys.OlderKiller2) return KillerScore - 3;
    return 0;
}

// A sort key holds the score with the list index below it: no two keys tie, and the best key
// is the best score generated first, the move a scan keeping the earliest of equal scores
// chooses.
inline int64_t SortKey(int32_t score, int index) { return int64_t(score) * 256 + (255 - index); }
inline int32_t KeyScore(int64_t key) { return int32_t(key >> 8); }
inline int KeyIndex(int64_t key) { return 255 - int(key & 255); }
static_assert(MaxListMoves <= 255, "a list index fits below the score in a sort key");

// The history as each node saw it when it scored its list. Most nodes end on the hash move, a
// capture or a killer, so the plain quiet moves are scored only when they are reached; by then
// the searches of the moves before them have changed the history. While a node on the
// search's path still has its quiet moves to score, every change is journalled, so that the
// history of its moment can be had back for the scoring.
struct THistoryChange {
    uint16_t Entry; // row * 64 + square
    int32_t Value;  // the value before the change
};
constexpr size_t JournalLimit = 4096; // then the waiting nodes score their quiet moves at once
constexpr int HistorySize = int(sizeof History / sizeof History[0][0]);
// Below the limit an update adds at most one change per entry and one more: a fixed block per
// thread, with no allocation.
struct THistoryJournal {
    THistoryChange Changes[JournalLimit + HistorySize + 1];
    size_t Count;
    size_t size() const { return Count; }
    void clear() { Count = 0; }
    void push_back(THistoryChange change) {
        if (Count < std::size(Changes)) Changes[Count++] = change;
    }
    THistoryChange& operator[](size_t i) { return Changes[i]; }
};
constinit thread_local THistoryJournal Journal{};

inline int32_t& HistoryEntry(int entry) { return History[entry >> 6][entry & 63]; }

// Undoes the journalled changes from `from` back to `to`, or redoes them: undone, History
// holds what it held when the journal was `to` long.
void UndoHistory(size_t from, size_t to) {
    for (size_t i = from; i-- > to;) std::swap(HistoryEntry(Journal[i].Entry), Journal[i].Value);
}
void RedoHistory(size_t from, size_t to) {
    for (size_t i = from; i < to; i++) std::swap(HistoryEntry(Journal[i].Entry), Journal[i].Value);
}

// Moves are handed out in runs: the hash move, captures, promotions and killers by score (the
// killers a run of their own when the quiet moves are generated late, as they follow every
// tactical move anyway); the plain quiet moves by their history; the captures that lose
// material by their exchange value. Each run is sorted by key when first needed, except that
// the first move comes from the best score noted while scoring, which most nodes need alone.
enum TPickStage : int8_t { PickScored, PickKillers, PickQuiet, PickLosing, PickDone };

struct TPickState {
    TPickStage Stage;
    bool PlainPending; // the list holds the tactical moves only, the rest come when needed
    bool QuietScored;  // the quiet moves' scores are in place
    bool FromSnapshot; // else they are to come from HistorySnapshot of the ply
    int Picked;        // moves handed out of the first run
    int First;         // the best scored entry, 0 for none
    int Next, Count;   // the run's keys not handed out: Keys[Next..Count]
    int ScoredCount, QuietCount, LosingCount;
    size_t Mark;                               // the journal's length when the list was scored
    uint8_t Scored[ListSize], Quiet[ListSize]; // list indices of the first two runs
    uint32_t* List;
    int32_t* Scores;
    TOrderKeys OrderKeys;
    Bitboard Special;             // the destinations of the hash move and the killers
    int64_t Keys[ListSize + 1];   // Keys[0] stays above every key: the sort's sentinel
    int64_t Losing[ListSize + 1]; // the losing captures' keys, best first
};
constinit thread_local TPickState PickState[ListPlies]{};
// The history of a waiting node's moment, kept when the journal filled before it had its
// quiet moves to score.
constinit thread_local int32_t HistorySnapshot[ListPlies][7][64];

// The plies on the search's path whose quiet moves wait for the history of their moment,
// oldest first. A ply at or above one that scores a list, reaches its quiet moves or updates
// the history has returned (or is that node, which needs its moment no longer).
constinit thread_local int Waiting[ListPlies];
constinit thread_local int WaitingCount = 0;

void ForgetWaitingFrom(int ply) {
    while (WaitingCount > 0 && Waiting[WaitingCount - 1] >= ply) WaitingCount--;
    if (WaitingCount == 0) Journal.clear();
}

void ScoreQuiets(TPickState& state, const int32_t (*history)[64]) {
    for (int k = 0; k < state.QuietCount; k++) {
        const int i = state.Quiet[k];
        state.Scores[i] = history[MovePiece(state.List[i])][MoveTo(state.List[i])];
    }
    state.QuietScored = true;
}

// The journal is full: every waiting node scores its quiet moves now, newest first, each with
// the history of its moment.
void ScoreWaitingQuiets() {
    size_t at = Journal.size();
    for (int k = WaitingCount - 1; k >= 0; k--) {
        TPickState& state = PickState[Waiting[k]];
        UndoHistory(at, state.Mark);
        at = state.Mark;
        if (state.PlainPending) {
            std::memcpy(HistorySnapshot[Waiting[k]], History, sizeof History);
            state.FromSnapshot = true;
        } else {
            ScoreQuiets(state, History);
        }
    }
    RedoHistory(at, Journal.size());
    WaitingCount = 0;
    Journal.clear();
}

inline bool NeedsExchangeTest(int32_t score, uint32_t move) {
    return score >= TacticalBase && score < HashMoveScore && !ExchangeCannotLose(move);
}

// Inserts `key` into keys[1..n] kept best first, keys[0] being the sentinel.
inline void InsertKey(int64_t* keys, int& n, int64_t key) {
    int j = ++n;
    for (; keys[j - 1] < key; j--) keys[j] = keys[j - 1];
    keys[j] = key;
}

// Sorts the entries `indices` of one run by key, leaving out `skip` (0: none).
void SortRun(TPickState& state, const uint8_t* indices, int count, const int32_t* scores,
             int skip) {
    state.Keys[0] = INT64_MAX;
    int n = 0;
    for (int k = 0; k < count; k++)
        if (indices[k] != skip) InsertKey(state.Keys, n, SortKey(scores[indices[k]], indices[k]));
    state.Next = 1;
    state.Count = n;
}

// A capture found to lose material waits for the last run.
inline void PutLosing(TPickState& state, int index, int exchange) {
    state.Losing[0] = INT64_MAX;
    InsertKey(state.Losing, state.LosingCount, SortKey(exchange - TacticalBase, index));
}

// Sorts the moves of entries from..count of the list into the first run (the hash move, the
// tactical moves, the killers) and the quiet moves, scoring the first; returns the best.
int Classify(TPickState& state, int from, int count) {
    const uint32_t* list = state.List;
    int best = 0;
    int32_t bestScore = INT32_MIN;
    for (int i = from; i <= count; i++) {
        const uint32_t move = list[i];
        int32_t score = state.Special & Bit(MoveTo(move)) ? SpecialScore(move, state.OrderKeys) : 0;
        if (score == 0) {
            if (!(move & TacticalMask)) {
                state.Quiet[state.QuietCount++] = uint8_t(i);
                continue;
            }
            score = TacticalScore(move) + TacticalBase;
        }
        state.Scores[i] = score;
        state.Scored[state.ScoredCount++] = uint8_t(i);
        if (score > bestScore) bestScore = score, best = i;
    }
    return best;
}

// The first run is over: with the tactical moves alone in the list, the rest join it now, and
// the killers among them make a run of their own (they follow every tactical move anyway).
void AppendPlainMoves(int side, int ply, TPickState& state) {
    state.PlainPending = false;
    const int start = int(state.List[0]);
    AppendPlain(side, ply);
    state.ScoredCount = 0;
    Classify(state, start + 1, int(state.List[0]));
    SortRun(state, state.Scored, state.ScoredCount, state.Scores, 0);
}

// The plain quiet moves scored by the history of the moment the list was scored.
void StartQuietRun(int ply, TPickState& state) {
    if (state.FromSnapshot) {
        ScoreQuiets(state, HistorySnapshot[ply]);
    } else if (!state.QuietScored) {
        const size_t now = Journal.size();
        UndoHistory(now, state.Mark);
        ScoreQuiets(state, History);
        RedoHistory(state.Mark, now);
    }
    ForgetWaitingFrom(ply);
    SortRun(state, state.Quiet, state.QuietCount, state.Scores, 0);
    state.Stage = PickQuiet;
}

// Hands out the best remaining move of one list, testing a capture's exchange value only when
// it comes up.
uint32_t Pick(int side, int ply) {
    TPickState& state = PickState[ply];
    const uint32_t* list = state.List;
    const int32_t* scores = state.Scores;
    switch (state.Stage) {
    case PickScored:
        if (state.Picked == 0) {
            state.Picked = 1;
            const int best = state.First;
            if (best != 0) {
                const int exchange = NeedsExchangeTest(scores[best], list[best])
                                         ? StaticExchange(side, list[best])
                                         : 0;
                if (exchange >= 0) return list[best];
                PutLosing(state, best, exchange);
            }
        }
        if (state.Picked == 1) {
            SortRun(state, state.Scored, state.ScoredCount, scores, state.First);
            state.Picked = 2;
        }
        while (state.Next <= state.Count) {
            const int64_t key = state.Keys[state.Next++];
            const int i = KeyIndex(key);
            if (NeedsExchangeTest(KeyScore(key), list[i])) {
                const int exchange = StaticExchange(side, list[i]);
                if (exchange < 0) {
                    PutLosing(state, i, exchange);
                    continue;
                }
            }
            return list[i];
        }
        if (state.PlainPending) {
            AppendPlainMoves(side, ply, state);
        } else {
            state.Next = 1, state.Count = 0; // the killers came with the first run
            state.Stage = PickKillers;
        }
        [[fallthrough]];
    case PickKillers:
        if (state.Next <= state.Count) return list[KeyIndex(state.Keys[state.Next++])];
        StartQuietRun(ply, state);
        [[fallthrough]];
    case PickQuiet:
        if (state.Next <= state.Count) return list[KeyIndex(state.Keys[state.Next++])];
        state.Stage = PickLosing;
        state.Next = 1;
        [[fallthrough]];
    case PickLosing:
        if (state.Next <= state.LosingCount) return list[KeyIndex(state.Losing[state.Next++])];
        state.Stage = PickDone;
        [[fallthrough]];
    case PickDone: break;
    }
    return 0;
}

// Scores the hash move, the captures, the promotions and the killers and notes the first of
// their best; the plain quiet moves wait for their run.
void ScoreList(int ply, uint32_t* list, int32_t* scores, bool plainPending) {
    TPickState& state = PickState[ply];
    // No move word is 0, so an empty killer slot matches nothing; the killers of two plies
    // back count only from ply 3.
    state.OrderKeys = {Tree[ply].HashMove, Killers[ply][0], Killers[ply][1],
                       ply > 2 ? Killers[ply - 2][0] : 0, ply > 2 ? Killers[ply - 2][1] : 0};
    const TOrderKeys& keys = state.OrderKeys;
    // A move to none of their destinations is none of them: most moves skip the comparisons.
    state.Special = 0;
    for (uint32_t move :
         {keys.Hash, keys.Killer1, keys.Killer2, keys.OlderKiller1, keys.OlderKiller2})
        if (move) state.Special |= Bit(MoveTo(move));
    state.List = list;
    state.Scores = scores;
    state.ScoredCount = state.QuietCount = state.LosingCount = 0;
    state.First = Classify(state, 1, int(list[0]));
    state.Stage = PickScored;
    state.PlainPending = plainPending;
    state.QuietScored = state.FromSnapshot = false;
    state.Picked = 0;
    state.Next = 1;
    state.Count = 0;
    ForgetWaitingFrom(ply);
    state.Mark = Journal.size();
    if (state.QuietCount > 0 || plainPending) Waiting[WaitingCount++] = ply;
}

} // namespace

int32_t TacticalScore(uint32_t move) {
    return 32 * (PieceValue[MoveCaptured(move)] + PieceValue[MovePromotion(move)]) -
           PieceValue[MovePiece(move)];
}

uint32_t PickMove(int side, int ply) {
    if (Tree[ply].Stage == StageUnscored) {
        // Most nodes end before a quiet move: those are generated when reached, unless the
        // hash move is one of them.
        const uint32_t hash = Tree[ply].HashMove;
        const bool plainPending = !hash || (hash & TacticalMask);
        if (plainPending)
            GenerateTactical(side, ply);
        else
            GenerateAll(side, ply);
        ScoreList(ply, MoveList[ply], MoveScores[ply], plainPending);
        Tree[ply].Stage = StageScored;
    }
    return Pick(side, ply);
}

uint32_t PickEvasion(int side, int ply) {
    if (Tree[ply].Stage == StageUnscored) {
        GenerateEvasions(side, ply);
        ScoreList(ply, ForcingList[ply], ForcingScores[ply], false);
        Tree[ply].Stage = StageScored;
    }
    return Pick(side, ply);
}

void UpdateKillersAndHistory(uint32_t move, int ply, int depth) {
    if (move & TacticalMask) return;
    // Only the nodes below this one may still wait for their moment's history.
    ForgetWaitingFrom(ply);
    if (WaitingCount > 0 && Journal.size() + HistorySize > JournalLimit) ScoreWaitingQuiets();
    const bool journal = WaitingCount > 0;
    const int index = MovePiece(move) * 64 + MoveTo(move);
    int32_t& entry = HistoryEntry(index);
    if (journal) Journal.push_back({uint16_t(index), entry});
    entry += depth * depth;
    if (entry >= HistoryLimit) {
        for (int i = 0; i < HistorySize; i++) {
            if (journal) Journal.push_back({uint16_t(i), HistoryEntry(i)});
            HistoryEntry(i) /= 2;
        }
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
    WaitingCount = 0;
    Journal.clear();
}
