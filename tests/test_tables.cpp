// Geometry tables and bit primitives: the worked values that the rest of the engine relies on.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "test_util.h"

namespace {
Bitboard Squares(std::initializer_list<int> squares) {
    Bitboard set = 0;
    for (int s : squares) set |= Bit(s);
    return set;
}
} // namespace

TEST(Bits, Primitives) {
    EXPECT_EQ(BitCount(0), 0);
    EXPECT_EQ(BitCount(~0ULL), 64);
    EXPECT_EQ(FirstBit(Bit(H8)), 63);
    EXPECT_EQ(FirstBit(Bit(A1) | Bit(H8)), 0);
    EXPECT_EQ(LastBit(Bit(A1) | Bit(H8)), 63);
    // Zero is the answer both for an empty word and for one with bit 0 set, so a caller has to
    // test for empty first.
    EXPECT_EQ(FirstBit32(0), 0);
    EXPECT_EQ(FirstBit32(0x80000000u), 31);
    EXPECT_EQ(SquareFromText("h8"), 63);
    // Squares count by rank and then file from a1 = 0, so e4 is 3 * 8 + 4 = 28.
    EXPECT_EQ(SquareFromText("e4"), 28);
    // 64, one past the last square, marks text that is not exactly a lower-case file letter and a
    // rank digit.
    for (const char* bad : {"i9", "E4", "e", "e44", ""}) EXPECT_EQ(SquareFromText(bad), 64) << bad;
}

TEST(Tables, SlidingAttacks) {
    InitBoard();
    EXPECT_EQ(RankAttackTable[A1][0], Squares({B1, C1, D1, E1, F1, G1, H1}));
    // Bit n of the index is file n, the A file being bit 0. A piece on C1 (bit 2) ends the ray but
    // stays in the attack set.
    EXPECT_EQ(RankAttackTable[A1][0b100], Squares({B1, C1}));
    EXPECT_EQ(FileAttackTable[E4][(1 << 1) | (1 << 6)], Squares({E2, E3, E5, E6, E7}));
    // Diagonals lie end to end in a rotated board: those shorter than A1-H8 on one side fill 1 + 2
    // + ... + 7 = 28 bits, so A1 lands on bit 28.
    EXPECT_EQ(SetMaskA1H8[A1], Bit(28));
    EXPECT_EQ(SetMaskA8H1[A1], Bit(63));
    EXPECT_EQ(SetMaskA8H1[H8], Bit(0));
    // An open board gives 14 rook moves from D4; the fifteenth bit is D4 itself, which the bishop
    // rays leave out.
    EXPECT_EQ(BitCount(RookRays[D4]), 15);
    EXPECT_TRUE(RookRays[D4] & Bit(D4));
    EXPECT_EQ(BitCount(BishopRays[D4]), 13);
    EXPECT_FALSE(BishopRays[D4] & Bit(D4));
}

// The rotated tables against a plain ray walk, for every square and many occupancies.
TEST(Tables, RotatedLookupsMatchRayWalks) {
    InitBoard();
    uint64_t seed = 0x1234567;
    for (int trial = 0; trial < 2000; trial++) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        Bitboard occupancy = seed & (seed >> 17) & (seed << 13);
        Occupied = occupancy;
        // The rotated boards are filled by OR below, so each trial has to start them empty.
        OccupiedR90 = OccupiedA1H8 = OccupiedA8H1 = 0;
        for (Bitboard set = occupancy; set; set &= set - 1) {
            OccupiedR90 |= SetMaskR90[FirstBit(set)];
            OccupiedA1H8 |= SetMaskA1H8[FirstBit(set)];
            OccupiedA8H1 |= SetMaskA8H1[FirstBit(set)];
        }
        for (int s = 0; s < 64; s++) {
            Bitboard rook = 0, bishop = 0;
            const int steps[8][2] = {{1, 0}, {-1, 0},  {0, 1},  {0, -1},
                                     {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
            for (int d = 0; d < 8; d++) {
                // File and rank step separately, so a ray stops at the board edge instead of
                // wrapping from the H file to the A file.
                for (int f = s % 8 + steps[d][0], r = s / 8 + steps[d][1];
                     f >= 0 && f < 8 && r >= 0 && r < 8; f += steps[d][0], r += steps[d][1]) {
                    (d < 4 ? rook : bishop) |= Bit(8 * r + f);
                    if (occupancy & Bit(8 * r + f)) break;
                }
            }
            // The rotated lines, and the whole slider as the engine looks it up (by bit
            // extraction where the processor has it).
            ASSERT_EQ(RankAttacks(s) | FileAttacks(s), rook) << s;
            ASSERT_EQ(A8H1Attacks(s) | A1H8Attacks(s), bishop) << s;
            ASSERT_EQ(RookAttacks(s), rook) << s;
            ASSERT_EQ(BishopAttacks(s), bishop) << s;
        }
    }
    // The loop overwrote the global occupancy boards; setting a position makes them agree with a
    // real board again for later tests.
    SetPosition(StartPositionText);
}

// In the fifth case the mask picks bits 3, 4 and 5, which hold 1, 0, 1 and pack down to 0b101; the
// set bit 2 lies outside the mask and is dropped.
TEST(Tables, BitExtractGathersTheMaskedBitsInOrder) {
    const struct {
        uint64_t Bits, Mask, Gathered;
    } cases[] = {
        {0, 0, 0},
        {~0ULL, 0, 0},
        {~0ULL, ~0ULL, ~0ULL},
        {0x8000000000000001ULL, 0x8000000000000001ULL, 3},
        {0b101100, 0b111000, 0b101},
        {0x00FF00FF00FF00FFULL, 0x0F0F0F0F0F0F0F0FULL, 0x0F0F0F0F},
        {0x0000000000000100ULL, 0x0001010101010100ULL, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(BitExtract(c.Bits, c.Mask), c.Gathered) << c.Mask;
}

TEST(Tables, Geometry) {
    InitBoard();
    // Directions are mailbox steps: a file counts 10 and a rank 1, so H1 to A8 is -10 + 1 = -9.
    // Zero means the squares share no line.
    EXPECT_EQ(Direction[A1][H8], 11);
    EXPECT_EQ(Direction[H1][A8], -9);
    EXPECT_EQ(Direction[A1][B3], 0);
    EXPECT_EQ(Direction[E1][E8], 1);
    EXPECT_EQ(Direction[H4][A4], -10);
    EXPECT_EQ(Between[A1][H8], Squares({B2, C3, D4, E5, F6, G7}));
    EXPECT_EQ(Between[A1][B3], 0u);
    // Adjacent squares give the same empty set as unaligned ones, so Between alone cannot tell
    // whether two squares are aligned.
    EXPECT_EQ(Between[A1][B2], 0u);
    EXPECT_EQ(Distance[A1][H8], 7);
    EXPECT_EQ(WhitePawnAttacks[A2], Bit(B3));
    EXPECT_EQ(BlackPawnAttacks[H7], Bit(G6));
    EXPECT_EQ(WhitePawnAttacks[E8], 0u);
    EXPECT_EQ(BitCount(KnightAttacks[A1]), 2);
    EXPECT_EQ(BitCount(KingAttacks[E4]), 8);
    EXPECT_EQ(MailboxIndex[A1], 11);
    EXPECT_EQ(MailboxIndex[H8], 88);
    EXPECT_EQ(MailboxSquare[88], 63);
    EXPECT_EQ(BitCount(LightSquares), 32);
    EXPECT_TRUE(DarkSquares & Bit(A1));
    EXPECT_TRUE(LightSquares & Bit(B1));
    // Neighbouring files start two ranks ahead: an enemy pawn on C5 or E5 no longer guards any
    // square D4 has yet to cross.
    EXPECT_EQ(WhitePassedSpan[D4], Squares({D5, C6, D6, E6, C7, D7, E7, C8, D8, E8}));
    EXPECT_EQ(BlackPassedSpan[A7], Squares({A6, A5, B5, A4, B4, A3, B3, A2, B2, A1, B1}));
}

TEST(Tables, KingPairNumbering) {
    InitBoard();
    EXPECT_EQ(KingPairIndex[A1][C1], 1);
    // Numbering starts at 1 and skips equal and touching squares: 4096 - 64 - 420 = 3612 pairs.
    EXPECT_EQ(KingPairIndex[H8][F8], 3612);
    EXPECT_EQ(KingPairIndex[A1][B2], NoIndex);
    EXPECT_EQ(KingPairIndex[A1][A1], NoIndex);
    EXPECT_EQ(SymKingPairIndex[0][C1], 1);
    // With the first king in the A1-D1-D4 triangle, its six squares off the diagonal give 339
    // pairs. The four on it give 123, as the second king then keeps to the lower half: 462 in all.
    EXPECT_EQ(SymKingPairIndex[9][H8], 462);
    EXPECT_EQ(SymKingPairIndex[0][A2], NoIndex);
    EXPECT_EQ(TriangleIndex[D4], 9);
    EXPECT_EQ(TriangleIndex[E1], NoIndex);
    EXPECT_EQ(BitCount(LowerHalfMask), 36);
}
