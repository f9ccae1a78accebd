// The castling squares of the game and the rights each square holds.
#include "board/castling.h"

#include <utility>

#include "board/tables.h"

// Turns the king and rook start squares of a set-up into tables: for each right the squares to
// test and the bits to toggle, for each board square the rights that survive a move touching it.
// The standard squares are loaded at program start, and SetPosition replaces them. CastlingText
// reads the same table, so its text fits only the set-up loaded last.
TCastling Castlings[CastlingRightCount];
int32_t CastleMask[64];
bool StandardCastling = true;
bool Chess960, CastlingWrittenAsOO;

namespace {

constexpr int StandardKings[2] = {E1, E8};
constexpr int StandardRooks[CastlingRightCount] = {H1, A1, H8, A8};

// The squares from `a` to `b` on their rank, both included.
Bitboard Span(int a, int b) {
    if (a > b) std::swap(a, b);
    Bitboard span = 0;
    for (int square = a; square <= b; square++) span |= Bit(square);
    return span;
}

// The standard squares from the start, for the move texts and the rights; the basic masks set
// them again once the occupancy bits they also hold exist.
[[maybe_unused]] const bool StandardAtStart = (SetStandardCastling(), true);

} // namespace

void SetCastlingSquares(const int kings[2], const int rooks[CastlingRightCount]) {
    // 255 keeps every right; below, the king's square loses both bits of its colour and a rook's
    // square one. In the standard set-up e1 ends as 252 and h8 as 251.
    for (int square = 0; square < 64; square++) CastleMask[square] = 255;
    StandardCastling = true;
    for (int colour = White; colour <= Black; colour++) {
        const bool stands = rooks[2 * colour] != NoSquare || rooks[2 * colour + 1] != NoSquare;
        const int king = stands ? kings[colour] : StandardKings[colour];
        CastleMask[king] &= ~(3 << 2 * colour);
        for (int index = 2 * colour; index < 2 * colour + 2; index++) {
            const bool given = rooks[index] != NoSquare;
            // A right that is not given cannot clear the flag, so a position without any rights
            // counts as standard.
            StandardCastling =
                StandardCastling &&
                (!given || (king == StandardKings[colour] && rooks[index] == StandardRooks[index]));
            TCastling& c = Castlings[index];
            const int base = colour == White ? 0 : 56;
            const bool kingSide = index % 2 == 0;
            c.King = king;
            c.Rook = given ? rooks[index] : StandardRooks[index];
            c.KingTo = base + (kingSide ? 6 : 2);
            c.RookTo = base + (kingSide ? 5 : 3);
            // The castling king and rook do not block each other: with king b1 and rook a1, the
            // queen side needs only c1 and d1 empty.
            c.Empty =
                (Span(c.King, c.KingTo) | Span(c.Rook, c.RookTo)) & ~Bit(c.King) & ~Bit(c.Rook);
            // The king's square is put back for a king already on its target, whose walk would
            // otherwise be empty.
            c.Walk = (Span(c.King, c.KingTo) & ~Bit(c.KingTo)) | Bit(c.King);
            const TOccupancyBits &from = OccupancyBits[c.Rook], &to = OccupancyBits[c.RookTo];
            c.RookMove = from.Normal ^ to.Normal;
            c.RookOccupancy = {from.Normal ^ to.Normal, from.R90 ^ to.R90, from.A8H1 ^ to.A8H1,
                               from.A1H8 ^ to.A1H8};
            CastleMask[c.Rook] &= ~(1 << index);
        }
    }
}

void SetStandardCastling() { SetCastlingSquares(StandardKings, StandardRooks); }

int OutermostRook(Bitboard rooks, int king, bool kingSide) {
    const Bitboard rank = Bitboard(0xFF) << (king & 56);
    // For a king on h8 the shift drops the bit, the subtraction gives all ones and the complement
    // no square at all.
    const Bitboard side = kingSide ? ~((Bit(king) << 1) - 1) : Bit(king) - 1;
    rooks &= rank & side;
    if (!rooks) return NoSquare;
    return kingSide ? LastBit(rooks) : FirstBit(rooks);
}

std::string CastlingText(int kingTo) {
    // g1 gives index 0 and c8 index 3; odd indexes are queen side.
    const int index = CastlingIndex(kingTo);
    if (CastlingWrittenAsOO) return index % 2 ? "O-O-O" : "O-O";
    const TCastling& c = Castlings[index];
    return std::string(charArray[c.King]) +
           (CastlingAsKingTakesRook() ? charArray[c.Rook] : charArray[c.KingTo]);
}
