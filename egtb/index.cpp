// Index functions shared by every endgame table: piece lists from the board, table names, the
// eight symmetries of the square and the two index shapes (without and with pawns).
#include <bit>

#include "board/position.h"
#include "board/tables.h"
#include "egtb/egtb.h"

namespace {

// clang-format off
// Symmetry that takes the first-named side's king into the triangle a1-d1-d4 (rank 8 on top).
constexpr int KingSymmetryDrawn[64] = {
    2, 3, 3, 3, 4, 4, 4, 4,
    2, 2, 3, 3, 4, 4, 4, 5,
    2, 2, 2, 3, 4, 4, 5, 5,
    2, 2, 2, 2, 4, 5, 5, 5,
    1, 1, 1, 0, 6, 6, 6, 6,
    1, 1, 0, 0, 7, 6, 6, 6,
    1, 0, 0, 0, 7, 7, 6, 6,
    0, 0, 0, 0, 7, 7, 7, 6,
};

// Slot of a pawn on files a-d and ranks 2-7 (rank 8 on top); -1 where there is none.
constexpr int PawnSlotDrawn[64] = {
    -1, -1, -1, -1, -1, -1, -1, -1,
     5, 11, 17, 23, -1, -1, -1, -1,
     4, 10, 16, 22, -1, -1, -1, -1,
     3,  9, 15, 21, -1, -1, -1, -1,
     2,  8, 14, 20, -1, -1, -1, -1,
     1,  7, 13, 19, -1, -1, -1, -1,
     0,  6, 12, 18, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1,
};
// clang-format on

// The drawn tables read with rank 8 first; square s sits at row 7 - rank.
constexpr int Drawn(const int (&table)[64], int square) {
    return table[8 * (7 - (square >> 3)) + (square & 7)];
}

constexpr int Transform(int square, int code) {
    const int f = square & 7, r = square >> 3;
    switch (code) {
    case 0: return square;
    case 1: return 8 * f + r;
    case 2: return 8 * f + (7 - r);
    case 3: return 8 * (7 - r) + f;
    case 4: return 8 * (7 - r) + (7 - f);
    case 5: return 8 * (7 - f) + (7 - r);
    case 6: return 8 * (7 - f) + r;
    case 7: return 8 * r + (7 - f);
    default: return 0;
    }
}

constexpr bool OnBoard(int square) { return square >= 0 && square < 64; }

// Number of men in a list (entries before the first piece code 0).
int ListLength(const EgtbPieses& list) {
    int n = 0;
    while (n < int(list.size()) && list[n].Piece != 0) n++;
    return n;
}

// Every square of the men a shape uses must be a real square before it indexes a table.
bool SquaresOnBoard(const EgtbPieses& list, int men) {
    for (int i = 0; i < men; i++)
        if (!OnBoard(list[i].Square)) return false;
    return true;
}

void AddMen(EgtbPieses& list, int& n, Bitboard men, int piece) {
    for (; men; men &= men - 1)
        if (n < int(list.size()) - 1) list[n++] = {piece, FirstBit(men)};
}

void FillList(EgtbPieses& list, Bitboard king, Bitboard queens, Bitboard rooks, Bitboard bishops,
              Bitboard knights, Bitboard pawns) {
    list = {};
    int n = 0;
    AddMen(list, n, king, King);
    AddMen(list, n, queens, Queen);
    AddMen(list, n, rooks, Rook);
    AddMen(list, n, bishops, Bishop);
    AddMen(list, n, knights, Knight);
    AddMen(list, n, pawns, Pawn);
}

} // namespace

int KingSymmetry(int square) { return OnBoard(square) ? Drawn(KingSymmetryDrawn, square) : 0; }

int PawnSlot(int square) { return OnBoard(square) ? Drawn(PawnSlotDrawn, square) : -1; }

int TransformSquare(int square, int code) {
    if (code < 0 || code > 7 || !OnBoard(square)) return 0;
    return Transform(square, code);
}

void BuildPieceLists(EgtbPieses& whiteList, EgtbPieses& blackList) {
    FillList(whiteList, WhiteKing, WhiteQueens, WhiteRooks, WhiteBishops, WhiteKnights, WhitePawns);
    FillList(blackList, BlackKing, BlackQueens, BlackRooks, BlackBishops, BlackKnights, BlackPawns);
}

std::string TableName(const EgtbPieses& firstList, const EgtbPieses& secondList) {
    static constexpr char Letters[7] = {'?', 'P', 'N', 'B', 'R', 'Q', 'K'};
    std::string name;
    for (const EgtbPieses* list : {&firstList, &secondList})
        for (const TEgtbMan& man : *list) {
            if (man.Piece < 1 || man.Piece > 6) break;
            name += Letters[man.Piece];
        }
    return name;
}

int PieceTableIndex(const EgtbPieses& firstList, const EgtbPieses& secondList) {
    const int n1 = ListLength(firstList), n2 = ListLength(secondList);
    // Step 1. Shapes the tables hold: two or three men against one or two, at most four.
    if (n1 < 2 || n1 > 3 || n2 < 1 || n2 > 2 || n1 + n2 > 4) return NoTableScore;
    if (!SquaresOnBoard(firstList, n1) || !SquaresOnBoard(secondList, n2)) return NoTableScore;

    // Steps 2-3. The first king into the triangle; on its diagonal, the second king below it.
    const int symmetry = KingSymmetry(firstList[0].Square);
    const int k1 = Transform(firstList[0].Square, symmetry);
    int k2 = Transform(secondList[0].Square, symmetry);
    const bool reflect = (k1 & 7) == (k1 >> 3) && !(LowerHalfMask & Bit(k2));
    auto place = [&](int square) {
        int s = Transform(square, symmetry);
        return reflect ? Transform(s, 1) : s;
    };
    k2 = place(secondList[0].Square);

    // Steps 4-6. The king pair's number, then the other men's squares.
    const int pairIndex = SymKingPairIndex[TriangleIndex[k1]][k2];
    if (pairIndex == NoIndex) return NoTableScore;
    const int p = place(firstList[1].Square);
    if (n2 == 2) return (pairIndex - 1) * 4096 + p * 64 + place(secondList[1].Square);
    if (n1 == 3) return (pairIndex - 1) * 4096 + p * 64 + place(firstList[2].Square);
    return (pairIndex - 1) * 64 + p;
}

int PawnTableIndex(const EgtbPieses& firstList, const EgtbPieses& secondList, bool flip) {
    const int n1 = ListLength(firstList), n2 = ListLength(secondList);
    if (n1 != 2 || n2 < 1 || n2 > 2) return NoTableScore;
    if (!SquaresOnBoard(firstList, n1) || !SquaresOnBoard(secondList, n2)) return NoTableScore;

    // Which pawn decides the mirror: the first list's, else (shape 3) the second list's.
    int pawn, other;
    if (firstList[1].Piece == Pawn) {
        pawn = firstList[1].Square;
        other = n2 == 2 ? secondList[1].Square : -1;
    } else if (n2 == 2 && secondList[1].Piece == Pawn) {
        pawn = secondList[1].Square;
        other = firstList[1].Square;
    } else {
        return NoTableScore;
    }

    int symmetry = flip ? 3 : 0;
    if (PawnSlot(Transform(pawn, symmetry)) < 0 && (Transform(pawn, symmetry) & 7) >= 4)
        symmetry = flip ? 4 : 7; // the flip followed by the file mirror is the half turn
    const int slot = PawnSlot(Transform(pawn, symmetry));
    if (slot < 0) return NoTableScore;

    // Kings on adjacent squares (or one square) have no pair number and so no index.
    const int k1 = Transform(firstList[0].Square, symmetry);
    const int k2 = Transform(secondList[0].Square, symmetry);
    if (KingPairIndex[k1][k2] == NoIndex) return NoTableScore;
    if (other < 0) return slot * 3612 + KingPairIndex[k1][k2] - 1;
    return slot * 231168 + (KingPairIndex[k1][k2] - 1) * 64 + Transform(other, symmetry);
}
