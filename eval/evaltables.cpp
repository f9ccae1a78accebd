// The evaluation's constant tables. Board tables are drawn with rank 8 on the top line, as
// White sees the board, and turned into square order (a1 = 0) when compiled.
#include "eval/evaltables.h"

#include <cstdlib>

namespace {

// A drawing lists rank 8 first; square s = 8 * rank + file.
constexpr TSquareTable FromDrawing(const TSquareTable& drawing) {
    // The braces zero the array; before C++20 a constant expression may not leave it
    // uninitialised.
    TSquareTable table{};
    // The rank is flipped and the file kept: a1 (s = 0) reads drawing entry 56, the start of the
    // bottom line, and h8 (s = 63) reads entry 7, the end of the top line.
    for (int s = 0; s < 64; s++) table[s] = drawing[8 * (7 - s / 8) + s % 8];
    return table;
}

// Expects a table already in square order. The rank bits (s & 56) stay and the file becomes 7 -
// file, so a1 reads h1's value; mirroring twice restores the input.
constexpr TSquareTable MirrorFiles(const TSquareTable& table) {
    TSquareTable mirrored{};
    for (int s = 0; s < 64; s++) mirrored[s] = table[(s & 56) + 7 - (s & 7)];
    return mirrored;
}

// File steps plus rank steps, so a8 (56) to h1 (7) is 7 + 7 = 14. The signs are handled by hand
// because std::abs is not usable in constant expressions before C++23.
constexpr int ManhattanDistance(int a, int b) {
    int df = a % 8 - b % 8, dr = a / 8 - b / 8;
    return (df < 0 ? -df : df) + (dr < 0 ? -dr : dr);
}

// 100 in the two corners, falling by 10 per step (Manhattan) from the nearer of them.
constexpr TSquareTable CornerTable(int cornerA, int cornerB) {
    TSquareTable table{};
    for (int s = 0; s < 64; s++) {
        int da = ManhattanDistance(s, cornerA), db = ManhattanDistance(s, cornerB);
        // The corners are set apart: the formula alone would give 90 there, so the first step away
        // costs 20 (down to 80) and each later one 10. For opposite corners the two distances add
        // up to 14, so the nearer is at most 7 and no entry falls below 20.
        table[s] = s == cornerA || s == cornerB ? 100 : 90 - 10 * (da < db ? da : db);
    }
    return table;
}

// Gives 5 points per step from the nearest side edge plus 5 per step from the nearest end rank: a1
// has 0, d4 has 5 * (3 + 3) = 30.
constexpr TSquareTable EdgeDistanceTable() {
    TSquareTable table{};
    for (int s = 0; s < 64; s++) {
        int f = s % 8, r = s / 8;
        table[s] = 5 * ((f < 7 - f ? f : 7 - f) + (r < 7 - r ? r : 7 - r));
    }
    return table;
}

} // namespace

// clang-format off
constexpr TSquareTable KnightPst = FromDrawing({
    -100, -25, -15,  -5,  -5, -15, -35, -100,
     -20, -10,   0,  10,  10,   0, -10,  -20,
      -5,   5,  15,  20,  20,  15,   5,   -5,
       0,  10,  20,  25,  25,  20,  10,    0,
      -5,   5,  15,  20,  20,  15,   5,   -5,
     -20, -10,  10,  10,  10,  10, -10,  -20,
     -35, -25, -15,  -5,  -5, -15, -25,  -35,
     -50, -40, -30, -20, -20, -30, -40,  -50,
});

// The first rank is 10 lower than the eighth, and b2 and g2 earn 6 where b7 and g7 cost 2. The
// extern declarations in the header give these constexpr tables external linkage; without them
// each would be local to this source file.
constexpr TSquareTable BishopPst = FromDrawing({
    -14, -12,  -9,  -6,  -6,  -9, -12, -14,
    -12,  -2,  -3,   0,   0,  -3,  -2, -12,
     -9,  -3,   4,   3,   3,   4,  -3,  -9,
     -6,   0,   3,  10,  10,   3,   0,  -6,
     -6,   0,   3,  10,  10,   3,   0,  -6,
     -9,  -3,   4,   3,   3,   4,  -3,  -9,
    -12,   6,  -3,   0,   0,  -3,   6, -12,
    -24, -22, -19, -16, -16, -19, -22, -24,
});

// Only the file counts. Black's index 63 - square reverses files as well as ranks, so left-right
// symmetry is what keeps the two colours equal here.
constexpr TSquareTable RookPst = FromDrawing({
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
    0, 3, 6, 9, 9, 6, 3, 0,
});

// Symmetric in both directions except that the first rank is 5 lower than the eighth.
constexpr TSquareTable QueenPst = FromDrawing({
    -18, -12,  -9,  -6,  -6,  -9, -12, -18,
    -12,  -6,  -3,   0,   0,  -3,  -6, -12,
     -9,  -3,   0,   3,   3,   0,  -3,  -9,
     -6,   0,   3,   6,   6,   3,   0,  -6,
     -6,   0,   3,   6,   6,   3,   0,  -6,
     -9,  -3,   0,   3,   3,   0,  -3,  -9,
    -12,  -6,  -3,   0,   0,  -3,  -6, -12,
    -23, -17, -14, -11, -11, -14, -17, -23,
});

// Middlegame only.
constexpr TSquareTable PawnPst = FromDrawing({
     0, 0, 0,  0,  0, 0, 0,  0,
    -3, 0, 3,  6,  6, 3, 0, -3,
    -3, 0, 3,  6,  6, 3, 0, -3,
    -3, 0, 6, 12, 12, 6, 0, -3,
    -3, 0, 8, 16, 16, 8, 0, -3,
    -3, 0, 3, 10, 10, 3, 0, -3,
    -3, 0, 3,  6,  6, 3, 0, -3,
     0, 0, 0,  0,  0, 0, 0,  0,
});

// Middlegame, per White pawn defending the knight.
constexpr TSquareTable KnightOutpost = FromDrawing({
    0, 0, 0,  0,  0, 0, 0, 0,
    0, 0, 0,  0,  0, 0, 0, 0,
    0, 0, 8, 16, 16, 8, 0, 0,
    0, 0, 8, 16, 16, 8, 0, 0,
    0, 0, 4,  8,  8, 4, 0, 0,
    0, 0, 0,  0,  0, 0, 0, 0,
    0, 0, 0,  0,  0, 0, 0, 0,
    0, 0, 0,  0,  0, 0, 0, 0,
});

// Middlegame king, read only by the shelter term.
constexpr TSquareTable KingMgPst = FromDrawing({
    -80, -80, -80, -80, -80, -80, -80, -80,
    -80, -80, -80, -80, -80, -80, -80, -80,
    -80, -80, -80, -80, -80, -80, -80, -80,
    -80, -80, -80, -80, -80, -80, -80, -80,
    -70, -70, -70, -70, -70, -70, -70, -70,
    -30, -30, -40, -60, -60, -40, -30, -30,
    -15, -10, -30, -40, -40, -30, -10, -15,
    -10,   0, -20, -35, -35, -20,   0, -10,
});

// Endgame king with pawns on both wings or on neither.
constexpr TSquareTable KingEgCentre = FromDrawing({
    -60, -40, -30, -20, -20, -30, -40, -60,
    -40, -20, -10,   0,   0, -10, -20, -40,
    -30, -10,   0,  10,  10,   0, -10, -30,
    -20,   0,  10,  20,  20,  10,   0, -20,
    -20,   0,  10,  20,  20,  10,   0, -20,
    -30, -10,   0,  10,  10,   0, -10, -30,
    -40, -20, -10,   0,   0, -10, -20, -40,
    -60, -40, -30, -20, -20, -30, -40, -60,
});

// Endgame king with all pawns on files f to h.
constexpr TSquareTable KingEgKingside = FromDrawing({
    -60, -40, -20, -20, -20, -20, -20, -20,
    -60, -40, -20,  20,  40,  40,  40,  30,
    -60, -40, -20,  20,  60,  60,  60,  30,
    -60, -40, -20,  20,  60,  60,  60,  30,
    -60, -40, -20,  20,  40,  40,  40,  30,
    -60, -40, -20,  20,  20,  20,  20,  20,
    -60, -40, -20,   0,   0,   0,   0,   0,
    -60, -40, -20, -20, -20, -20, -20, -20,
});
// clang-format on

constexpr TSquareTable KingEgQueenside = MirrorFiles(KingEgKingside);

// clang-format off
// by file                                 a   b   c   d   e   f   g   h
constexpr TLineTable IsolatedMg     = {0, 10, 10, 11, 12, 12, 11, 10, 10};
// Exactly 8 above IsolatedMg on every file.
constexpr TLineTable IsolatedEg     = {0, 18, 18, 19, 20, 20, 19, 18, 18};
constexpr TLineTable BackwardMg     = {0, 10, 10, 10, 12, 12, 10, 10, 10};
constexpr TLineTable BackwardEg     = {0, 14, 14, 14, 16, 16, 14, 14, 14};
constexpr TLineTable DoubledMg      = {0,  7,  6,  6,  6,  6,  6,  6,  7};
constexpr TLineTable DoubledEg      = {0, 10, 10, 10, 10, 10, 10, 10, 10};
// by rank from the own side                1   2   3   4   5   6   7   8
constexpr TLineTable CandidateMg    = {0,  0,  5,  5, 10, 15, 25,  0,  0};
// Twice CandidateMg throughout. Rank 7 can stay 0, since no enemy pawn can stand ahead of a pawn
// there and it is already passed.
constexpr TLineTable CandidateEg    = {0,  0, 10, 10, 20, 30, 50,  0,  0};
constexpr TLineTable PassedMg       = {0,  0, 10, 10, 17, 30, 50, 70,  0};
// Starts only on the fourth rank, whereas PassedMg already gives 10 on the second and third.
constexpr TLineTable PassedEgFactor = {0,  0,  0,  0, 10, 30, 45, 64,  0};
// A cost that grows as the king's own pawn advances, by shrinking steps: 0 on its second rank, 10
// on the third, 20 on the fourth, then 28, 34 and 38.
constexpr TLineTable PawnShelter    = {0,  0,  0, 10, 20, 28, 34, 38,  0};
// Ranks count from the storming pawn's side, so a Black pawn on g3 is on its sixth and reads the
// peak of 40; on g2 it reads 25.
constexpr TLineTable PawnStorm      = {0,  0,  0,  0,  8, 20, 40, 25,  0};
// clang-format on

constexpr std::array<int32_t, 3> BishopPairBonus = {40, 40, 40};
// One attacker alone weighs nothing. From two on, the gap to 256 halves with each further attacker
// (128, 64, 32, ...) until it closes at ten. The index must not exceed 16.
constexpr std::array<int32_t, 17> KingAttackWeight = {0,   0,   128, 192, 224, 240, 248, 252, 254,
                                                      255, 256, 256, 256, 256, 256, 256, 256};

// EvalPawnless picks between this and the next table by the bishop's square colour. A bare king on
// a1 reads 20 here but 100 in DarkCornerTable, so the wrong corner gives no reward.
constexpr TSquareTable LightCornerTable = CornerTable(56, 7); // a8, h1
constexpr TSquareTable DarkCornerTable = CornerTable(0, 63);  // a1, h8
// EvalPawnless takes half of the weaker king's entry off the advantage, at most 15 points on the
// four centre squares and nothing in a corner.
constexpr TSquareTable CentreTable = EdgeDistanceTable();
