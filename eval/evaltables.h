// Constant tables of the evaluation: piece-square tables, pawn-structure and king tables,
// and the fixed square sets of the king terms.
// Square-indexed tables are a1 = 0 ... h8 = 63; Black reads entry 63 - square.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>

#include "board/bitboard.h"

using TSquareTable = std::array<int32_t, 64>;
// Tables by file are indexed 1..8 (a..h), by rank 1..8 from the pawn's own side; entry 0 and
// entries outside the meaningful ranks are 0.
using TLineTable = std::array<int32_t, 9>;

extern const TSquareTable KnightPst, BishopPst, RookPst, QueenPst, PawnPst;
extern const TSquareTable KnightOutpost;
extern const TSquareTable KingMgPst, KingEgCentre, KingEgKingside, KingEgQueenside;

extern const TLineTable IsolatedMg, IsolatedEg, BackwardMg, BackwardEg, DoubledMg, DoubledEg;
extern const TLineTable CandidateMg, CandidateEg, PassedMg, PassedEgFactor;
extern const TLineTable PawnShelter, PawnStorm;

extern const std::array<int32_t, 3> BishopPairBonus;   // by centre type
extern const std::array<int32_t, 17> KingAttackWeight; // by number of attackers

// Endgame tables for mating a bare king (corners of the bishop's colour, the centre).
extern const TSquareTable LightCornerTable, DarkCornerTable, CentreTable;

// Fixed square sets: where a rook is shut in by its own king (indexed by the king's square,
// empty except for b1, c1, f1, g1 and b8, c8, f8, g8), and the pawns and bishop squares of a
// fianchetto.
constexpr Bitboard SquareSet(std::initializer_list<int> squares) {
    Bitboard set = 0;
    for (int s : squares) set |= Bitboard(1) << s;
    return set;
}

constexpr std::array<Bitboard, 64> WhiteTrappedRookSet = [] {
    std::array<Bitboard, 64> sets{};
    sets[B1] = SquareSet({A1, A2, B2});
    sets[C1] = SquareSet({A1, B1, A2, B2});
    sets[F1] = SquareSet({G1, H1, G2, H2});
    sets[G1] = SquareSet({H1, H2});
    return sets;
}();
// Black's are White's with the ranks reversed.
constexpr std::array<Bitboard, 64> BlackTrappedRookSet = [] {
    std::array<Bitboard, 64> sets{};
    for (int s = 0; s < 64; s++)
        for (int t = 0; t < 64; t++)
            if (WhiteTrappedRookSet[s] >> t & 1) sets[s ^ 56] |= Bitboard(1) << (t ^ 56);
    return sets;
}();

constexpr Bitboard WhiteFianchettoPawnsKingSide = SquareSet({F2, H2, G3});
constexpr Bitboard WhiteFianchettoPawnsQueenSide = SquareSet({A2, C2, B3});
constexpr Bitboard WhiteFianchettoBishopsKingSide = SquareSet({F1, H1, G2, F3, H3});
constexpr Bitboard WhiteFianchettoBishopsQueenSide = SquareSet({A1, C1, B2, A3, C3});
constexpr Bitboard BlackFianchettoPawnsKingSide = SquareSet({F7, H7, G6});
constexpr Bitboard BlackFianchettoPawnsQueenSide = SquareSet({A7, C7, B6});
constexpr Bitboard BlackFianchettoBishopsKingSide = SquareSet({F8, H8, G7, F6, H6});
constexpr Bitboard BlackFianchettoBishopsQueenSide = SquareSet({A8, C8, B7, A6, C6});
