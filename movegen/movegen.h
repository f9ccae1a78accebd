// Move generation and move making: the pseudo-legal generators, check evasions and the pin
// test, make and unmake, and perft.
#pragma once

#include <array>
#include <cstdint>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/move.h"
#include "board/position.h"
#include "board/score.h"
#include "board/tables.h"

// Appends moves to one ply block, never past its end; Count may start at an offset.
struct TMoveWriter {
    uint32_t* List;
    int Count = 0;
    void Add(uint32_t move) {
        if (Count < MaxListMoves) List[++Count] = move;
    }
    void Finish() { List[0] = uint32_t(Count); }
};

// Pseudo-legal generators; each fills the block of `ply` of its list, count in entry 0.
void GenerateAll(int side, int ply);
void GenerateQuiet(int side, int ply);
// GenerateAll's list in two parts, each in GenerateAll's order: the captures and promotions,
// then, appended to them, the other moves.
void GenerateTactical(int side, int ply);
void AppendPlain(int side, int ply);
// The enemy pieces each side's captures may take (the quiescence search leaves out those
// that cannot lift the score enough); named, so that the two sets cannot change places.
struct TCaptureTargets {
    Bitboard ForWhite; // black pieces
    Bitboard ForBlack; // white pieces
};
void GenerateCaptures(int side, int ply, const TCaptureTargets& targets);
void GenerateEvasions(int side, int ply);

// `s` stands on a line between the king of `kingSide` on `kingSquare` and an enemy slider
// moving along that line, with nothing else in between.
bool IsPinned(int kingSide, int kingSquare, int s);

// Counted by every make and null move; the search reads and reloads them.
extern constinit thread_local uint64_t NodeCount;
extern constinit thread_local int32_t ClockCountdown;

// Plays `move` for `side` at `ply`, writing Tree[ply + 1]; true when the mover's king is safe.
// Every call is followed by UnmakeMove, legal or not.
bool MakeMove(int side, uint32_t move, int ply);
void UnmakeMove(int side, uint32_t move, int ply);
void MakeNullMove(int ply);

// Makes a move at ply 1 and commits it as the new game position (Tree[2] becomes Tree[1]).
void CommitGameMove(uint32_t move);

extern uint64_t PerftNodes;
// Looked at every few milliseconds of a count (null when nobody listens); true stops it, and
// PerftStopped then says so until the next count.
extern bool (*PerftListenHook)();
extern bool PerftStopped;
void Perft(int side, int remaining, int ply);
// "Depth-N  COUNT nodes ..." once the count is whole; a stopped count says "Stopped after
// COUNT nodes" instead.
void PerftCommand(int side, int depth);
// One line "MOVE COUNT" per legal root move in text order, then "Total COUNT".
void DivideCommand(int side, int depth);

// Static exchange evaluation.
// Material value by signed piece code -6..6 (both colours alike, index 0 gives 0).
inline constexpr std::array<int32_t, 13> PieceValueByCode = [] {
    std::array<int32_t, 13> values{};
    for (int kind = 0; kind <= King; kind++)
        values[6 + kind] = values[6 - kind] = PieceValues[kind];
    return values;
}();
inline constexpr const int32_t* PieceValue = PieceValueByCode.data() + 6;

// Material the mover of `move` keeps once every profitable recapture on its destination is
// played out, without changing the position; negative when the moved piece is lost for less.
int StaticExchange(int side, uint32_t move);
// True when that material cannot be negative, known without playing the sequence out: no
// recapture wins back more than stands on the square, so taking a piece worth at least the
// capturer, or promoting, never loses.
inline bool ExchangeCannotLose(uint32_t move) {
    if (move & PromotionFlag) return true;
    return (move & CaptureFlag) && !(move & EnPassantFlag) &&
           PieceValue[MoveCaptured(move)] >= PieceValue[MovePiece(move)];
}

// Likely checking moves for the quiescence search, written from entry start + 1 of
// ForcingList[ply]; each is marked in ForcingScores: DiscoveredCheckMark for a move of a piece
// that may uncover a check, DirectCheckMark for a direct check. The targets are the capture
// pass's of the node.
constexpr int32_t DiscoveredCheckMark = -100;
constexpr int32_t DirectCheckMark = 0;
void GenerateChecks(int side, int ply, int start, const TCaptureTargets& targets);
