// Square names.
#include "board/bitboard.h"

// Compares against charArray entry by entry, so "b1" gives 1 and "E4" NoSquare.
int SquareFromText(std::string_view text) {
    if (text.size() != 2) return NoSquare;
    for (int square = 0; square < 64; square++)
        if (text == charArray[square]) return square;
    return NoSquare;
}
