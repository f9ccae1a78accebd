// Compile-time access to one side's boards, so that the hot loops are written once for both
// colours without a branch per board.
#pragma once

#include "board/position.h"

template <int Side> struct TSideBoards;

template <> struct TSideBoards<White> {
    static Bitboard& Pawns() { return WhitePawns; }
    static Bitboard& Knights() { return WhiteKnights; }
    static Bitboard& Bishops() { return WhiteBishops; }
    static Bitboard& Rooks() { return WhiteRooks; }
    static Bitboard& Queens() { return WhiteQueens; }
    static Bitboard& King() { return WhiteKing; }
    static Bitboard& RooksQueens() { return WhiteRooksQueens; }
    static Bitboard& BishopsQueens() { return WhiteBishopsQueens; }
    static Bitboard& Own() { return WhitePieces; }
    static Bitboard& Enemy() { return BlackPieces; }
    static uint32_t* PawnKeys() { return WhitePawnKeys; }
};

template <> struct TSideBoards<Black> {
    static Bitboard& Pawns() { return BlackPawns; }
    static Bitboard& Knights() { return BlackKnights; }
    static Bitboard& Bishops() { return BlackBishops; }
    static Bitboard& Rooks() { return BlackRooks; }
    static Bitboard& Queens() { return BlackQueens; }
    static Bitboard& King() { return BlackKing; }
    static Bitboard& RooksQueens() { return BlackRooksQueens; }
    static Bitboard& BishopsQueens() { return BlackBishopsQueens; }
    static Bitboard& Own() { return BlackPieces; }
    static Bitboard& Enemy() { return WhitePieces; }
    static uint32_t* PawnKeys() { return BlackPawnKeys; }
};
