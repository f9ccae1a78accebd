// Compile-time access to one side's boards, so that the hot loops are written once for both
// colours without a branch per board.
#pragma once

#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/movegen.h"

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

// Kind of the enemy piece on an occupied square, put together from its three bits (pawn 1,
// knight 2, bishop 3, rook 4, queen 5, king 6) without a branch on the kind, which captures
// leave unpredictable.
template <int Side> inline int EnemyKindAt(int square) {
    using E = TSideBoards<1 - Side>;
    const Bitboard one = E::Pawns() | E::BishopsQueens();
    const Bitboard two = E::Knights() | E::Bishops() | E::King();
    const Bitboard four = E::RooksQueens() | E::King();
    return int((one >> square) & 1) | int((two >> square) & 1) << 1 |
           int((four >> square) & 1) << 2;
}

// The word of a piece's move, a capture (with the kind taken) when an enemy stands on `to`.
template <int Side> inline uint32_t PieceMoveWord(int from, int to, int piece) {
    uint32_t move = MakeMoveWord(from, to, piece);
    if (TSideBoards<Side>::Enemy() & Bit(to))
        move |= CaptureFlag | uint32_t(EnemyKindAt<Side>(to)) << 20;
    return move;
}

// A board moved towards the enemy side by `steps` squares.
template <int Side> constexpr Bitboard Shift(Bitboard b, int steps) {
    return Side == White ? b << steps : b >> steps;
}

// Castling with the right `Index` when the squares are empty and the king's way is safe; the
// target is tested when the move is made, with the rook on its new square.
template <int Side, int Index> inline void AddCastling(TMoveWriter& out, const TTree& node) {
    if (!(node.Castling & (1 << Index))) return;
    const TCastling& c = Castlings[Index];
    if ((Occupied & c.Empty) || !(TSideBoards<Side>::Rooks() & Bit(c.Rook))) return;
    for (Bitboard walk = c.Walk; walk; walk &= walk - 1)
        if (IsAttacked(1 - Side, FirstBit(walk))) return;
    out.Add(CastleFlag | MakeMoveWord(c.King, c.KingTo, King));
}
