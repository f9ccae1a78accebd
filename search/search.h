// The search: transposition table, move ordering, quiescence, alpha-beta, the root search with
// iterative deepening, progress reports and the benchmark.
#pragma once

#include <array>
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
constexpr int MateDepth = 50;      // depth given to a mate bound so every probe can use it

// One transposition-table entry (32 bytes) and one bucket of four.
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
    bool flag;
};
static_assert(sizeof(Thash) == 32);

struct Tentry {
    Thash entry[4];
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
extern uint32_t Killers[ListPlies][2];
extern int32_t History[7][64];

// Search state.
extern bool StopSearch;
extern uint32_t TbHits;
// The deepest ply any node of the think has reached (the root is ply 1): the selective depth.
extern int32_t DeepestPly;
extern double SearchStart, LastClock;
extern uint32_t PvTable[ListPlies][ListPlies + 1];
extern int32_t PvEnd[ListPlies];

// Root and iteration state.
extern int32_t IterationDepth;
extern uint32_t BestRootMove;
extern int32_t RootScore;
// The variation of BestRootMove as far as the think knows it, RootLine[1 .. RootLineEnd]: the
// last iteration's, or that of a better move found after it. Its second move is the reply the
// engine expects (0 when it has none).
extern uint32_t RootLine[ListPlies + 1];
extern int32_t RootLineEnd;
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
extern TRootFlags RootFlags;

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

// Fixed positions searched to a fixed depth; prints the node signature and the speed.
void RunBench();
