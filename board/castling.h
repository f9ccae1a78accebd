// Where castling starts and ends, for standard chess and Chess960 alike: each right's king and
// rook squares, the squares that must be empty and safe, and the rights a move on each square
// withdraws. They are set with the position and stay for the game (rights are only lost).
#pragma once

#include <cstdint>
#include <string>

#include "board/bitboard.h"
#include "board/tables.h"

// Index of a right: White king side, White queen side, Black king side, Black queen side;
// its bit in the castling field is 1 << index.
constexpr int CastlingRightCount = 4;

struct TCastling {
    int32_t King, Rook;           // start squares
    int32_t KingTo, RookTo;       // g1/f1 or c1/d1 (g8/f8, c8/d8)
    Bitboard Empty;               // every square both men cross or reach, but for their own
    Bitboard Walk;                // the king's squares before its target, which no enemy may attack
    Bitboard RookMove;            // the rook's start and target, toggled together (none when equal)
    TOccupancyBits RookOccupancy; // the same in the occupancy boards and their rotations
};
extern TCastling Castlings[CastlingRightCount];

// Castling rights kept by a move from or to each square.
extern int32_t CastleMask[64];

// Every right standing in the set-up had its king on e1/e8 and its rook in the corner.
extern bool StandardCastling;
// The interface plays Chess960 (UCI_Chess960, xboard's fischerandom): castling is written as
// the king taking its own rook, or in xboard's O-O and O-O-O.
extern bool Chess960;
extern bool CastlingWrittenAsOO;

inline int CastlingIndex(int kingTo) { return (kingTo >= 56 ? 2 : 0) + ((kingTo & 7) == 2); }

// The squares of a set-up: the kings and, per right, the rook's square (NoSquare for a right
// the position does not have, which then takes the standard squares), after the basic masks.
void SetCastlingSquares(const int kings[2], const int rooks[CastlingRightCount]);
void SetStandardCastling();
// The outermost of `rooks` on the king's rank on one side of the king (X-FEN's K or Q, and
// xboard's edited Chess960 positions), or NoSquare.
int OutermostRook(Bitboard rooks, int king, bool kingSide);

// Castling is written as king takes rook: in Chess960, or in a position only it can have.
inline bool CastlingAsKingTakesRook() { return Chess960 || !StandardCastling; }
// The text of the castling move whose king ends on `kingTo`.
std::string CastlingText(int kingTo);
