// Bitboards, squares and pieces: the vocabulary every other file speaks.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

using Bitboard = uint64_t;
// Every square: a mask that keeps a board whole where 0 takes it away.
constexpr Bitboard AllSquares = ~Bitboard(0);

constexpr int NoSquare = 64;
constexpr int White = 0, Black = 1;

// Piece kinds; a signed piece code is +kind for White and -kind for Black.
enum : int { Empty = 0, Pawn = 1, Knight = 2, Bishop = 3, Rook = 4, Queen = 5, King = 6 };

// clang-format off
enum : int {
    A1, B1, C1, D1, E1, F1, G1, H1,
    A2, B2, C2, D2, E2, F2, G2, H2,
    A3, B3, C3, D3, E3, F3, G3, H3,
    A4, B4, C4, D4, E4, F4, G4, H4,
    A5, B5, C5, D5, E5, F5, G5, H5,
    A6, B6, C6, D6, E6, F6, G6, H6,
    A7, B7, C7, D7, E7, F7, G7, H7,
    A8, B8, C8, D8, E8, F8, G8, H8,
};

constexpr std::array<const char*, 64> charArray = {
    "a1", "b1", "c1", "d1", "e1", "f1", "g1", "h1",
    "a2", "b2", "c2", "d2", "e2", "f2", "g2", "h2",
    "a3", "b3", "c3", "d3", "e3", "f3", "g3", "h3",
    "a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4",
    "a5", "b5", "c5", "d5", "e5", "f5", "g5", "h5",
    "a6", "b6", "c6", "d6", "e6", "f6", "g6", "h6",
    "a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7",
    "a8", "b8", "c8", "d8", "e8", "f8", "g8", "h8",
};
// clang-format on

// Kind named by an upper-case piece letter (P N B R Q K); 0 for any other character.
constexpr int KindFromLetter(char c) {
    switch (c) {
    case 'P': return Pawn;
    case 'N': return Knight;
    case 'B': return Bishop;
    case 'R': return Rook;
    case 'Q': return Queen;
    case 'K': return King;
    default: return Empty;
    }
}

// Promotion kind named by a letter of either case (n b r q); 0 for any other character.
constexpr int PromotionFromLetter(char c) {
    int kind = KindFromLetter(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c);
    return kind >= Knight && kind <= Queen ? kind : Empty;
}

inline int BitCount(Bitboard b) { return std::popcount(b); }
// Lowest and highest set square; callers never pass an empty set (the result is then 64 / -1).
inline int FirstBit(Bitboard b) { return std::countr_zero(b); }
inline int LastBit(Bitboard b) { return 63 - std::countl_zero(b); }
inline int FirstBit32(uint32_t w) { return w ? std::countr_zero(w) : 0; }
inline void SetBit(Bitboard& b, int square) { b |= Bitboard(1) << square; }

// The square named exactly by the two-character text, or NoSquare.
int SquareFromText(std::string_view text);
