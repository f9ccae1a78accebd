// The search: transposition table, move ordering, quiescence, alpha-beta, the root search with
// iterative deepening, progress reports and the benchmark.
#pragma once

#include <array>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>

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

// HashAge counts the engine's searches from 0 up to HashAgeCycle, then starts again.
constexpr int32_t HashAgeCycle = 100;
static_assert(HashAgeCycle + 1 < 128, "an entry keeps the age plus one in 7 bits");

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

// An entry as the table holds it: 16 bytes, so that a bucket of four is one cache line. The
// first word holds the move (packed to 25 bits), the age (plus one: 0 is an empty entry) and
// both bounds' scores, the second the four depths and a check of 32 bits made from the key and
// both words. Search threads share the table without a lock, reading and writing each word
// whole (relaxed atomics); an entry put together from two threads' writes fails its check, and
// no probe trusts it.
struct TStoredHash {
    uint64_t Words[2];
};
static_assert(sizeof(TStoredHash) == 16);

struct TRawEntry {
    uint64_t Data, Depths; // Depths: four depths in the low half, the check in the high half
};

// A move word's fields in 25 bits: squares of 6 bits, kinds of 3, the flags. A word that does
// not fit (squares off the board) is kept as no move.
constexpr uint32_t PackMove(uint32_t move) {
    if (MoveFrom(move) >= 64 || MoveTo(move) >= 64 || (move & 0x08880000u)) return 0;
    return (move & 0x3F) | (move >> 8 & 0x3F) << 6 | (move >> 16 & 7) << 12 |
           (move >> 20 & 7) << 15 | (move >> 24 & 7) << 18 | (move >> 28) << 21;
}
constexpr uint32_t UnpackMove(uint32_t packed) {
    return (packed & 0x3F) | (packed >> 6 & 0x3F) << 8 | (packed >> 12 & 7) << 16 |
           (packed >> 15 & 7) << 20 | (packed >> 18 & 7) << 24 | (packed >> 21 & 0xF) << 28;
}

inline uint32_t EntryCheck(uint64_t key, uint64_t data, uint64_t depths) {
    const uint32_t mixedData = uint32_t((data * 0x9E3779B97F4A7C15ull) >> 32);
    return uint32_t(key >> 32) ^ uint32_t(key) ^ mixedData ^ uint32_t(depths);
}

inline TRawEntry ReadEntry(TStoredHash& stored) {
    return {std::atomic_ref(stored.Words[0]).load(std::memory_order_relaxed),
            std::atomic_ref(stored.Words[1]).load(std::memory_order_relaxed)};
}
inline int RawAge(const TRawEntry& raw) { return int(raw.Data >> 25 & 0x7F); }
// The age and priority depth replacement weighs: an empty entry counts as age 0, depth 0.
inline int EntryAge(const TRawEntry& raw) { return RawAge(raw) ? RawAge(raw) - 1 : 0; }
inline int EntryDepth(const TRawEntry& raw) { return int(raw.Depths & 0xFF); }
inline bool IsEntryOf(const TRawEntry& raw, uint64_t key) {
    return RawAge(raw) != 0 && uint32_t(raw.Depths >> 32) == EntryCheck(key, raw.Data, raw.Depths);
}

// The fields of an entry that IsEntryOf `key`.
inline Thash DecodeEntry(const TRawEntry& raw, uint64_t key) {
    Thash entry;
    entry.key = key;
    entry.move = UnpackMove(uint32_t(raw.Data & 0x1FFFFFF));
    entry.age = uint8_t(RawAge(raw) - 1);
    entry.lowerScore = int16_t(uint16_t(raw.Data >> 32));
    entry.upperScore = int16_t(uint16_t(raw.Data >> 48));
    entry.depth = uint8_t(raw.Depths);
    entry.lowerDepth = uint8_t(raw.Depths >> 8);
    entry.moveDepth = uint8_t(raw.Depths >> 16);
    entry.upperDepth = uint8_t(raw.Depths >> 24);
    return entry;
}

// Scores lie within +-Infinity and ages below HashAgeCycle + 1, so both fit their fields.
inline void SaveEntry(TStoredHash& stored, const Thash& entry) {
    assert(std::abs(entry.lowerScore) <= Infinity && std::abs(entry.upperScore) <= Infinity);
    assert(entry.age <= HashAgeCycle);
    const uint64_t data = PackMove(entry.move) | uint64_t(entry.age + 1u) << 25 |
                          uint64_t(uint16_t(entry.lowerScore)) << 32 |
                          uint64_t(uint16_t(entry.upperScore)) << 48;
    uint64_t depths = uint64_t(entry.depth) | uint64_t(entry.lowerDepth) << 8 |
                      uint64_t(entry.moveDepth) << 16 | uint64_t(entry.upperDepth) << 24;
    depths |= uint64_t(EntryCheck(entry.key, data, depths)) << 32;
    std::atomic_ref(stored.Words[0]).store(data, std::memory_order_relaxed);
    std::atomic_ref(stored.Words[1]).store(depths, std::memory_order_relaxed);
}

struct alignas(64) Tentry {
    TStoredHash entry[4];
};

// Transposition tables, one per side to move, each HashEntries + 1 buckets; a key's bucket is
// SlotOf(key, HashSlots), below HashEntries.
extern Tentry* WhiteToMoveHash;
extern Tentry* BlackToMoveHash;
extern int32_t HashEntries, HashAge;
extern TSlotIndex HashSlots;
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
// Starts fetching the bucket of the position at `ply` while the caller still has work to do.
inline void PrefetchHash(int side, int ply) {
    const Tentry* table = side == White ? WhiteToMoveHash : BlackToMoveHash;
    const Tentry* bucket = &table[SlotOf(Tree[ply].Key, HashSlots)];
    __builtin_prefetch(bucket);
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
