// Scores and material every layer shares: the bound of every score, and what the pieces are
// worth.
#pragma once

#include <array>
#include <cstdint>

// Scores lie within -Infinity .. Infinity; mate in n plies scores Infinity - n.
constexpr int32_t Infinity = 32700;

// Material by kind, pawn 100; the king's worth is beyond any exchange.
constexpr std::array<int32_t, 7> PieceValues = {0, 100, 400, 400, 600, 1200, Infinity};
// Piece units by kind (minor 3, rook 5, queen 9), for the material draws.
constexpr std::array<int32_t, 7> PieceUnitValues = {0, 0, 3, 3, 5, 9, 0};
