// Attack queries over the current occupancy: what a slider on a square reaches through the
// rotated boards (or by bit extraction), and whether a side attacks a square.
#pragma once

#include "board/platform.h"
#include "board/position.h"
#include "board/tables.h"

// Sliding attacks of a piece on `s` over the current occupancy; the first blocker of either
// colour is included.
inline Bitboard RankAttacks(int s) { return RankAttackTable[s][(Occupied >> (s & 56)) & 255]; }
inline Bitboard FileAttacks(int s) {
    return FileAttackTable[s][(OccupiedR90 >> ((s & 7) << 3)) & 255];
}
inline Bitboard A8H1Attacks(int s) {
    return A8H1AttackTable[s][(OccupiedA8H1 >> A8H1Shift[s]) & A8H1Mask[s]];
}
inline Bitboard A1H8Attacks(int s) {
    return A1H8AttackTable[s][(OccupiedA1H8 >> A1H8Shift[s]) & A1H8Mask[s]];
}
// Both lines of a slider at once; one extraction and one lookup where the processor has it.
inline Bitboard RookAttacks(int s) {
    if constexpr (FastBitExtract)
        return RookExtract[s].Table[BitExtract(Occupied, RookExtract[s].Mask)];
    return RankAttacks(s) | FileAttacks(s);
}
inline Bitboard BishopAttacks(int s) {
    if constexpr (FastBitExtract)
        return BishopExtract[s].Table[BitExtract(Occupied, BishopExtract[s].Mask)];
    return A8H1Attacks(s) | A1H8Attacks(s);
}

// All pieces of both colours that attack `s`.
inline Bitboard AttacksTo(int s) {
    return (BlackPawns & WhitePawnAttacks[s]) | (WhitePawns & BlackPawnAttacks[s]) |
           ((WhiteKnights | BlackKnights) & KnightAttacks[s]) |
           (BishopAttacks(s) & (WhiteBishopsQueens | BlackBishopsQueens)) |
           (RookAttacks(s) & (WhiteRooksQueens | BlackRooksQueens)) |
           ((WhiteKing | BlackKing) & KingAttacks[s]);
}

// Sliders first, and only when an empty-board ray could reach: the cheap tests decide most.
inline bool AttackedByWhite(int s) {
    if ((BishopRays[s] & WhiteBishopsQueens) && (BishopAttacks(s) & WhiteBishopsQueens))
        return true;
    if ((RookRays[s] & WhiteRooksQueens) && (RookAttacks(s) & WhiteRooksQueens)) return true;
    return (BlackPawnAttacks[s] & WhitePawns) || (KnightAttacks[s] & WhiteKnights) ||
           (KingAttacks[s] & WhiteKing);
}

inline bool AttackedByBlack(int s) {
    if ((BishopRays[s] & BlackBishopsQueens) && (BishopAttacks(s) & BlackBishopsQueens))
        return true;
    if ((RookRays[s] & BlackRooksQueens) && (RookAttacks(s) & BlackRooksQueens)) return true;
    return (WhitePawnAttacks[s] & BlackPawns) || (KnightAttacks[s] & BlackKnights) ||
           (KingAttacks[s] & BlackKing);
}

// Whether `side` attacks `s`: asked after a move, it tells whether the move gives check.
inline bool IsAttacked(int side, int s) { return side ? AttackedByBlack(s) : AttackedByWhite(s); }
