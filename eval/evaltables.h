// Constant tables of the evaluation: piece-square tables, pawn-structure and king tables.
// Square-indexed tables are a1 = 0 ... h8 = 63; Black reads entry 63 - square.
#pragma once

#include <array>
#include <cstdint>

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
