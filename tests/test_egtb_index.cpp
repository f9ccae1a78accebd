// Endgame-table indexing: symmetries, piece lists, table names and both index shapes.
#include <gtest/gtest.h>

#include <random>

#include "egtb/egtb.h"
#include "test_util.h"

namespace {

EgtbPieses List(std::initializer_list<TEgtbMan> men) {
    EgtbPieses list{};
    size_t n = 0;
    for (const TEgtbMan& man : men) list[n++] = man;
    return list;
}

bool SetFen(const std::string& fen) {
    testing::internal::CaptureStdout();
    const bool accepted = SetPosition(fen);
    testing::internal::GetCapturedStdout();
    return accepted;
}

} // namespace

TEST(EgtbIndex, Symmetries) {
    InitBoard();
    // The image of b1 under each code, as the table of codes describes them.
    const int images[8] = {B1, A2, H2, B8, G8, H7, A7, G1};
    for (int code = 0; code < 8; code++) EXPECT_EQ(TransformSquare(B1, code), images[code]);
    EXPECT_EQ(TransformSquare(E5, -1), 0);
    EXPECT_EQ(TransformSquare(E5, 8), 0);
    EXPECT_EQ(TransformSquare(64, 0), 0);

    EXPECT_EQ(KingSymmetry(E4), 6);
    EXPECT_EQ(TransformSquare(E4, KingSymmetry(E4)), D4);
    for (int s = 0; s < 64; s++)
        EXPECT_NE(TriangleIndex[TransformSquare(s, KingSymmetry(s))], NoIndex) << charArray[s];

    EXPECT_EQ(PawnSlot(A2), 0);
    EXPECT_EQ(PawnSlot(A7), 5);
    EXPECT_EQ(PawnSlot(B2), 6);
    EXPECT_EQ(PawnSlot(D7), 23);
    EXPECT_EQ(PawnSlot(E2), -1);
    EXPECT_EQ(PawnSlot(A1), -1);
    EXPECT_EQ(PawnSlot(D8), -1);
}

TEST(EgtbIndex, PieceTableShape) {
    InitBoard();
    // Kings on a1 and c1 are the first pair counted: a rook on h8 has entry 63.
    EXPECT_EQ(PieceTableIndex(List({{King, A1}, {Rook, H8}}), List({{King, C1}})), 63);
    // The last pair counted is d4 with h8: the three-man range ends at 462 x 64.
    EXPECT_EQ(PieceTableIndex(List({{King, D4}, {Queen, G8}}), List({{King, H8}})), 462 * 64 - 2);

    // A first king on e4 is turned onto d4 with everything else.
    const int turned = PieceTableIndex(List({{King, E4}, {Queen, B2}}), List({{King, H8}}));
    EXPECT_EQ(turned, PieceTableIndex(List({{King, D4}, {Queen, TransformSquare(B2, 6)}}),
                                      List({{King, TransformSquare(H8, 6)}})));

    // On the diagonal the second king is reflected only from above it (a5 -> e1, b7 -> g2).
    const int above = PieceTableIndex(List({{King, C3}, {Rook, B7}}), List({{King, A5}}));
    EXPECT_EQ(above, PieceTableIndex(List({{King, C3}, {Rook, G2}}), List({{King, E1}})));
    EXPECT_NE(PieceTableIndex(List({{King, C3}, {Rook, B7}}), List({{King, E1}})), above);
    // Both kings on the diagonal: nothing is reflected, so mirror images keep their entries.
    EXPECT_NE(PieceTableIndex(List({{King, A1}, {Rook, B5}}), List({{King, C3}})),
              PieceTableIndex(List({{King, A1}, {Rook, E2}}), List({{King, C3}})));

    // Four men: the second list's man, or the first list's third man, is the low digit.
    const int four =
        PieceTableIndex(List({{King, A1}, {Queen, H8}}), List({{King, C1}, {Rook, B7}}));
    EXPECT_EQ(four, H8 * 64 + B7);
    EXPECT_EQ(PieceTableIndex(List({{King, A1}, {Bishop, H8}, {Knight, B7}}), List({{King, C1}})),
              four);

    // Shapes without an entry.
    EXPECT_EQ(PieceTableIndex(List({{King, A1}}), List({{King, C1}, {Queen, H8}})), NoTableScore);
    EXPECT_EQ(PieceTableIndex(List({{King, A1}, {Queen, H8}}), List({{King, B2}})), NoTableScore);
    EXPECT_EQ(PieceTableIndex(List({{King, A1}, {Queen, H8}}), List({{King, A1}})), NoTableScore);
    EXPECT_EQ(PieceTableIndex(List({{King, A1}, {Queen, H8}, {Rook, H7}}),
                              List({{King, C1}, {Rook, B7}})),
              NoTableScore);
}

TEST(EgtbIndex, PawnTableShapes) {
    InitBoard();
    // A Black pawn on e7, Black first: flipped to e2, mirrored to d2, slot 18.
    const int flipped = PawnTableIndex(List({{King, G8}, {Pawn, E7}}), List({{King, B1}}), true);
    EXPECT_EQ(flipped / 3612, 18);
    // The same position seen from White: one table serves both colours.
    EXPECT_EQ(flipped, PawnTableIndex(List({{King, G1}, {Pawn, E2}}), List({{King, B8}}), false));
    EXPECT_EQ(flipped, PawnTableIndex(List({{King, B1}, {Pawn, D2}}), List({{King, G8}}), false));

    // Shape 2, and K+P against K+P where the first list's pawn decides the mirror.
    const int two =
        PawnTableIndex(List({{King, A1}, {Pawn, G2}}), List({{King, C1}, {Knight, E8}}), false);
    EXPECT_EQ(two, PawnSlot(B2) * 231168 + (KingPairIndex[H1][F1] - 1) * 64 + D8);
    const int pawns =
        PawnTableIndex(List({{King, A1}, {Pawn, G2}}), List({{King, C1}, {Pawn, C7}}), false);
    EXPECT_EQ(pawns, PawnSlot(B2) * 231168 + (KingPairIndex[H1][F1] - 1) * 64 + F7);
    // Shape 3: the second list's pawn decides; the first list's man is the low digit.
    const int three =
        PawnTableIndex(List({{King, A1}, {Rook, A8}}), List({{King, C1}, {Pawn, F7}}), false);
    EXPECT_EQ(three, PawnSlot(C7) * 231168 + (KingPairIndex[H1][F1] - 1) * 64 + H8);

    // Adjacent kings (or one square) have no entry in any shape.
    EXPECT_EQ(PawnTableIndex(List({{King, D4}, {Pawn, A2}}), List({{King, E5}}), false),
              NoTableScore);
    EXPECT_EQ(PawnTableIndex(List({{King, D4}, {Pawn, A2}}), List({{King, D4}}), false),
              NoTableScore);
    EXPECT_EQ(PawnTableIndex(List({{King, D4}, {Pawn, A2}}), List({{King, C3}, {Rook, H8}}), false),
              NoTableScore);
    EXPECT_EQ(PawnTableIndex(List({{King, D4}, {Rook, H8}}), List({{King, C5}, {Pawn, A7}}), true),
              NoTableScore);
    // A pawn on the last rank has no slot; other shapes have no entry.
    EXPECT_EQ(PawnTableIndex(List({{King, A1}, {Pawn, E8}}), List({{King, C1}}), false),
              NoTableScore);
    EXPECT_EQ(PawnTableIndex(List({{King, A1}, {Rook, E4}}), List({{King, C1}}), false),
              NoTableScore);
}

TEST(EgtbIndex, PawnIndexIgnoresMirrorAndColour) {
    InitBoard();
    std::mt19937 random(7);
    int checked = 0;
    while (checked < 2000) {
        const int k1 = int(random() % 64), k2 = int(random() % 64), pawn = 8 + int(random() % 48);
        const int x = int(random() % 64);
        if (Distance[k1][k2] <= 1 || pawn == k1 || pawn == k2 || x == k1 || x == k2 || x == pawn)
            continue;
        const int mirror = 7, flip = 3;
        auto index = [&](int code, bool black) {
            return PawnTableIndex(
                List({{King, TransformSquare(k1, code)}, {Pawn, TransformSquare(pawn, code)}}),
                List({{King, TransformSquare(k2, code)}, {Rook, TransformSquare(x, code)}}), black);
        };
        const int base = index(0, false);
        ASSERT_GE(base, 0);
        ASSERT_LT(base, 24 * 231168);
        EXPECT_EQ(index(mirror, false), base);
        EXPECT_EQ(index(flip, true), base);
        EXPECT_EQ(index(4, true), base); // flipped and mirrored
        checked++;
    }
}

TEST(EgtbIndex, PieceListsAndNames) {
    InitBoard();
    EgtbPieses white, black;
    ASSERT_TRUE(SetFen("8/8/8/7k/8/8/1B6/K4B2 w - - 0 1"));
    BuildPieceLists(white, black);
    EXPECT_EQ(white[0].Piece, King);
    EXPECT_EQ(white[0].Square, A1);
    EXPECT_EQ(white[1].Square, F1); // bishops in increasing square order
    EXPECT_EQ(white[2].Square, B2);
    EXPECT_EQ(white[3].Piece, 0);
    EXPECT_EQ(black[1].Piece, 0);
    EXPECT_EQ(TableName(white, black), "KBBK");
    EXPECT_EQ(TableName(black, white), "KKBB");

    ASSERT_TRUE(SetFen("8/8/8/7k/8/8/1N6/K4B2 w - - 0 1"));
    BuildPieceLists(white, black);
    EXPECT_EQ(TableName(white, black), "KBNK"); // bishops before knights

    ASSERT_TRUE(SetFen("8/2p5/8/8/2k5/8/1P6/K7 w - - 0 1"));
    BuildPieceLists(white, black);
    EXPECT_EQ(TableName(white, black), "KPKP");

    ASSERT_TRUE(SetFen("q7/8/8/8/2k5/8/8/1K5R b - - 0 1"));
    BuildPieceLists(white, black);
    EXPECT_EQ(TableName(black, white), "KQKR");
}
