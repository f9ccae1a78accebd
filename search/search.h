// The search: transposition table, move ordering, quiescence, alpha-beta, the root search with
// iterative deepening, progress reports and the benchmark.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "board/move.h"
#include "board/position.h"
#include "board/score.h"
#include "board/slots.h"
#include "movegen/movegen.h"
#include "search/limits.h"

// Score conventions (side to move's point of view).
constexpr int32_t MateBound = Infinity - 100; // beyond this a score is a mate score
constexpr int32_t MateAtRoot = Infinity - 1;  // the root move mates at once
constexpr int32_t NoHashResult = 50000;
constexpr int MaxSearchDepth = 50; // no iteration goes deeper: the per-ply arrays end at 50
// Iterative deepening starts here: the shallower iterations would tell nothing the ordering
// of the root list has not.
constexpr int FirstIterationDepth = 3;
constexpr int MateDepth = 50; // depth given to a mate bound so every probe can use it

// One transposition-table entry as the search reads it.
struct Thash {
    uint64_t key;
    uint32_t move;
    uint8_t age;
    uint8_t depth;
    int32_t lowerScore;
    uint8_t lowerDepth;
    uint8_t moveDepth;
    uint8_t upperDepth;
    int32_t upperScore;
};

// An entry as the table holds it (32 bytes): three words of data and the key folded with
// them. Search threads share the table without a lock, reading and writing each word whole
// (relaxed atomics); an entry put together from two threads' writes gives back a key that is
// not its position's, and no probe trusts it. The last word also holds the key's top 48 bits
// (above upperDepth), so that a look at one word passes over most entries of a bucket.
struct TStoredHash {
    uint64_t Words[4]; // the key XOR the data words, then the data words
};
static_assert(sizeof(TStoredHash) == 32);

inline uint64_t KeyTag(uint64_t key) { return key >> 16 << 8; }
// Whether the entry may be the key's: only then is it worth reading whole.
inline bool TagMatches(TStoredHash& stored, uint64_t key) {
    const uint64_t last = std::atomic_ref(stored.Words[3]).load(std::memory_order_relaxed);
    return (last & ~uint64_t(0xFF)) == KeyTag(key);
}

inline Thash LoadEntry(TStoredHash& stored) {
    uint64_t w[4];
    for (int i = 0; i < 4; i++)
        w[i] = std::atomic_ref(stored.Words[i]).load(std::memory_order_relaxed);
    Thash entry;
    entry.key = w[0] ^ w[1] ^ w[2] ^ w[3];
    entry.move = uint32_t(w[1]);
    entry.age = uint8_t(w[1] >> 32);
    entry.depth = uint8_t(w[1] >> 40);
    entry.moveDepth = uint8_t(w[1] >> 48);
    entry.lowerDepth = uint8_t(w[1] >> 56);
    entry.lowerScore = int32_t(uint32_t(w[2]));
    entry.upperScore = int32_t(uint32_t(w[2] >> 32));
    entry.upperDepth = uint8_t(w[3]);
    return entry;
}

inline void SaveEntry(TStoredHash& stored, const Thash& entry) {
    uint64_t w[4];
    w[1] = uint64_t(entry.move) | uint64_t(entry.age) << 32 | uint64_t(entry.depth) << 40 |
           uint64_t(entry.moveDepth) << 48 | uint64_t(entry.lowerDepth) << 56;
    w[2] = uint64_t(uint32_t(entry.lowerScore)) | uint64_t(uint32_t(entry.upperScore)) << 32;
    w[3] = entry.upperDepth | KeyTag(entry.key);
    w[0] = entry.key ^ w[1] ^ w[2] ^ w[3];
    for (int i = 0; i < 4; i++)
        std::atomic_ref(stored.Words[i]).store(w[i], std::memory_order_relaxed);
}

struct Tentry {
    TStoredHash entry[4];
};

// Transposition tables, one per side to move, each HashEntries + 1 buckets; a key's bucket is
// SlotOf(key, HashSlots), below HashEntries.
extern Tentry* WhiteToMoveHash;
extern Tentry* BlackToMoveHash;
extern int32_t HashEntries, HashAge;
extern TSlotIndex HashSlots;
// HashAge counts the engine's searches from 0 up to HashAgeCycle, then starts again.
constexpr int32_t HashAgeCycle = 100;
extern bool FewPieces;

// Tree[ply].Stage: the node's move list is not generated yet (the search sets this before
// the first pick), or generated and scored.
constexpr int32_t StageUnscored = 0;
constexpr int32_t StageScored = 9;

// Ordering state.
extern constinit thread_local uint32_t Killers[ListPlies][2];
extern constinit thread_local int32_t History[7][64];

// Search state.
extern constinit thread_local bool StopSearch;
extern constinit thread_local uint32_t TbHits;
// The deepest ply any node of the think has reached (the root is ply 1): the selective depth.
extern constinit thread_local int32_t DeepestPly;
extern constinit thread_local double SearchStart, LastClock;
extern constinit thread_local uint32_t PvTable[ListPlies][ListPlies + 1];
extern constinit thread_local int32_t PvEnd[ListPlies];

// Root and iteration state.
extern constinit thread_local int32_t IterationDepth;
extern constinit thread_local uint32_t BestRootMove;
extern constinit thread_local int32_t RootScore;
// The variation of BestRootMove as far as the think knows it, RootLine[1 .. RootLineEnd]: the
// last iteration's, or that of a better move found after it. Its second move is the reply the
// engine expects (0 when it has none).
extern constinit thread_local uint32_t RootLine[ListPlies + 1];
extern constinit thread_local int32_t RootLineEnd;
inline uint32_t ExpectedReply() { return RootLineEnd >= 2 ? RootLine[2] : 0; }
// What one think has found out about its root so far; Think starts every field afresh.
struct TRootFlags {
    bool MateFound = false;     // the best root move mates at once
    bool EasyMove = false;      // one root move stood out after ordering
    bool RootNewBest = false;   // this iteration found a new best move
    bool RootScoreDrop = false; // this iteration's first move scored well below the last
    bool PrevScoreDrop = false; // the last completed iteration had a score drop
    bool RootTableQuiet = false;
    bool RootTableWin = false; // a root move reaches a table win: no deeper iteration
    bool TimeExtended = false;
    int32_t SavedBudget = 0; // the budget before the extension
};
extern constinit thread_local TRootFlags RootFlags;

// Transposition table. AllocateHash discards both tables and makes them anew, empty, with
// entries + 1 buckets each; ClearHash empties them and the pawn hash.
void AllocateHash(int32_t entries);
// Starts fetching the bucket of the position at `ply` (both of its cache lines) while the
// caller still has work to do.
inline void PrefetchHash(int side, int ply) {
    const Tentry* table = side == White ? WhiteToMoveHash : BlackToMoveHash;
    const Tentry* bucket = &table[SlotOf(Tree[ply].Key, HashSlots)];
    __builtin_prefetch(bucket);
    __builtin_prefetch(reinterpret_cast<const char*>(bucket) + 64);
}
void ClearHash();
// How full the table is, in permille: the entries of this search's age among the first
// thousand.
int HashFullPermille();
int ProbeHash(int side, int depth, int ply, int alpha, int beta);
void StoreExact(int side, int depth, int ply, int score, uint32_t move);
void StoreLower(int side, int depth, int ply, int score, uint32_t move);
void StoreUpper(int side, int depth, int ply, int score);
void StoreNullLower(int side, int depth, int ply, int score);

// Move ordering. TacticalScore is the capture-and-promotion score the quiescence search sorts
// by and the pickers raise above the quiet moves.
int32_t TacticalScore(uint32_t move);
uint32_t PickMove(int side, int ply);
uint32_t PickEvasion(int side, int ply);
void UpdateKillersAndHistory(uint32_t move, int ply, int depth);
void ResetKillers();
void ResetSearchHistory();

// Quiescence and alpha-beta.
int Quiesce(int side, int alpha, int beta, int ply, bool checks);
int Search(int side, int alpha, int beta, int ply, int depth, bool nullAllowed, bool pvNode);
bool IsRepetition(int ply);
bool IsThreefold();
void UpdatePv(int ply, uint32_t move);
// Reads the clock (into LastClock): milliseconds since the think started.
double ElapsedMilliseconds();
bool TimeUp();
// The stops that come from outside the clock, checked with it: the node limit, and the front
// end's look at its input (ListenHook, null when nobody listens), which may also answer
// requests that need no stop.
bool OutsideStop();
extern bool (*ListenHook)();
bool IsPassedPawnMove(int side, int piece, int to);
// A pawn push to the seventh rank of either side that does not lose the pawn (judged on the
// board before the move): it earns one more ply.
inline bool IsSafePawnPushToSeventh(int side, uint32_t m) {
    return MovePiece(m) == Pawn && (Ranks2And7 & SetMask[MoveTo(m)]) &&
           StaticExchange(side, m) >= 0;
}
bool IsMated(int side, int ply);

// Root search. Think returns the move to play for SideToMove at ply 1, or 0 (no legal move,
// after the result line has been written).
uint32_t Think();
int RootSearch(int side, int depth);
// The same for Limits.MultiPv > 1: every root move scored against the weakest of the best
// MultiPv found so far, the lines of the best MultiPv reported at the end of the iteration
// and the root list sorted by score for the next one.
int MultiPvRootSearch(int side, int depth);
// A root move's result in the several-line search's iteration; its score is NotALine (below
// every real score) when the move is not among the best lines (or not yet searched).
constexpr int32_t NotALine = -(Infinity + 2);
struct TRootLine {
    uint32_t Move = 0;
    int32_t Score = NotALine;
    int32_t End = 0; // the variation is Pv[1..End]
    std::array<uint32_t, ListPlies + 1> Pv{};
};
// Line `rank` (1 = best) of the iteration the several-line search last completed; valid only
// until its next iteration starts.
const TRootLine& CompletedRootLine(int rank);
// Score of a root move (made at ply 1) from the three-piece tables, or false when they do
// not answer.
bool ProbeRootTables(int side, uint32_t m, int& score);
// Makes root move number `number` at ply 1 with the root's bookkeeping (its check flag, the
// current-move line); the extension it earns: a check, or a pawn push to the seventh that
// does not lose the pawn.
int MakeRootMove(int side, uint32_t m, int number);
void PrepareRootMoves(int side);
void MoveToFront(uint32_t move);
void ExtendTime();

// The dialect the engine speaks (set by the front end; the progress lines follow it) and
// whether thinking lines are wanted.
enum class TProtocol { Console, Xboard, Uci };
extern TProtocol Protocol;
extern bool PostMode;
// The rank of the line Report prints when several are reported (UCI "multipv"); 0 for one.
extern int32_t ReportedLine;
// Progress lines printed since the think began (Think sets it to 0).
extern int32_t ReportsSent;
// xboard shows a mate in n moves as this + n, and being mated in n as its negation.
constexpr int32_t XboardMate = 100000;

// Progress lines: bound is "e", "l" or "h".
void Report(int depth, int score, const char* bound, bool kibitz);
void ReportCurrentMove(uint32_t move, int number);

// Fixed positions searched to a fixed depth (at most `depthCap` when above 0) by `threads`
// threads; prints the node count (with one thread and no cap, the search's signature) and
// the speed.
void RunBench(int threads = 1, int depthCap = 0);

// Search threads: the engine's own (the main thread, which owns the clock, the progress lines
// and the move) and helpers that search the same root at once, sharing only the
// transposition table. SetSearchThreads starts or ends helpers so that `count` threads
// search (1..MaxSearchThreads) and ends them all at 1; it is called only between thinks.
constexpr int MaxSearchThreads = 256;
void SetSearchThreads(int count);
int SearchThreadCount();
// Set on a helper thread: it prints nothing and reads neither the clock nor the input.
extern constinit thread_local bool HelperThread;
// Think starts the helpers on its root once the list is ordered, and stops them and waits for
// them before it returns.
void StartHelpers(int lastDepth);
void StopHelpers();
// A helper's look at the main thread's stop, which also publishes its node count.
bool StopSearchRequested();
// This think's nodes and table hits over every thread (the main thread's own while the
// helpers still search, with theirs as they last published them). Called on the main thread,
// SearchNodes also publishes its count for the helpers' node limit.
uint64_t SearchNodes();
uint64_t SearchTbHits();
// Counts ClearHash calls: a helper clears its pawn hash and history on seeing a new count.
extern uint32_t TableClears;
