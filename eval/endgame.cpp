// Endgame knowledge: scale factors for drawish material and pawn configurations, and the
// whole evaluation of positions without pawns (bitbases first, then mating patterns).
#include "board/position.h"
#include "board/tables.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "eval/evaltables.h"
#include "eval/evalterms.h"

namespace {

// Men of one side, from the piece boards.
struct TCounts {
    int Pawns, Knights, Bishops, Rooks, Queens;
    int Minors() const { return Knights + Bishops; }
    int Total() const { return Pawns + Knights + Bishops + Rooks + Queens; }
};

TCounts CountWhite() {
    return {BitCount(WhitePawns), BitCount(WhiteKnights), BitCount(WhiteBishops),
            BitCount(WhiteRooks), BitCount(WhiteQueens)};
}

TCounts CountBlack() {
    return {BitCount(BlackPawns), BitCount(BlackKnights), BitCount(BlackBishops),
            BitCount(BlackRooks), BitCount(BlackQueens)};
}

bool Within1(int a, int b) { return Distance[a][b] <= 1; }
bool AllOn(Bitboard pawns, Bitboard set) { return pawns && !(pawns & ~set); }
Bitboard ColourOf(int square) { return (LightSquares & Bit(square)) ? LightSquares : DarkSquares; }

// Rule 1: a side without pawns whose men cannot force mate against what the other side has.
// Returns the new factor, or 64 to leave it.
int NoPawnsFactor(const TCounts& own, const TCounts& other) {
    const bool otherBreaks = other.Queens || other.Rooks > 1 ||
                             (other.Rooks == 1 && other.Minors() >= 1) || other.Minors() > 2;
    switch (own.Total()) {
    case 0: return 0;
    case 1:
        if (own.Queens) return otherBreaks ? 8 : 64;
        if (own.Rooks) return other.Queens || other.Rooks || other.Minors() ? 8 : 64;
        return 0;
    case 2:
        if (own.Queens == 1 && own.Minors() == 1) return other.Queens || other.Rooks > 1 ? 16 : 64;
        if (own.Rooks == 2) return otherBreaks ? 16 : 64;
        if (own.Rooks == 1 && own.Minors() == 1)
            return other.Queens || other.Rooks || other.Minors() > 1 ? 8 : 64;
        if (own.Bishops == 2)
            return other.Queens || other.Rooks || other.Bishops || other.Minors() > 1 ? 8 : 64;
        if (own.Knights == 2) return other.Total() == 0 || other.Total() > other.Pawns ? 8 : 64;
        if (own.Bishops == 1 && own.Knights == 1)
            return other.Queens || other.Rooks || other.Minors() ? 8 : 64;
        return 64;
    default: return 64;
    }
}

// Rule 8 for White's pawn; rule 9 is written out separately below.
bool WhiteRookPawnHeld(int whiteKing, int blackKing) {
    const int p = FirstBit(WhitePawns), f = FileNumber[p], q = 56 + FileOf[p];
    const int blackRook = FirstBit(BlackRooks);
    if (blackKing == q)
        return (f <= 4 && FileNumber[blackRook] > f + 2) ||
               (f >= 5 && FileNumber[blackRook] < f - 2);
    if (FileOf[blackKing] == FileOf[p] && blackKing > p) return true;
    if (RankNumber[p] == 7 && (WhiteRooks & Bit(p + 8)) && FileOf[blackRook] == FileOf[p] &&
        ((f <= 4 && (blackKing == G7 || blackKing == H7)) ||
         (f >= 5 && (blackKing == A7 || blackKing == B7))))
        return (RankNumber[blackRook] < 4 && Distance[whiteKing][p] > 1) ||
               Distance[whiteKing][p] > 2;
    return false;
}

bool BlackRookPawnHeld(int whiteKing, int blackKing) {
    const int p = FirstBit(BlackPawns), f = FileNumber[p], q = FileOf[p];
    const int whiteRook = FirstBit(WhiteRooks);
    if (whiteKing == q)
        return (f <= 4 && FileNumber[whiteRook] > f + 2) ||
               (f >= 5 && FileNumber[whiteRook] < f - 2);
    if (FileOf[whiteKing] == FileOf[p] && whiteKing < p) return true;
    if (RankNumber[p] == 2 && (BlackRooks & Bit(p - 8)) && FileOf[whiteRook] == FileOf[p] &&
        ((f <= 4 && (whiteKing == G2 || whiteKing == H2)) ||
         (f >= 5 && (whiteKing == A2 || whiteKing == B2))))
        return (RankNumber[whiteRook] > 5 && Distance[blackKing][p] > 1) ||
               Distance[blackKing][p] > 2;
    return false;
}

} // namespace

bool RookCannotWinAgainstWhitePawn(int side) {
    if (!WhitePawns) return false;
    const int p = FirstBit(WhitePawns), q = 56 + FileOf[p];
    const int whiteKing = EvalWhiteKing, blackKing = EvalBlackKing;
    if (Distance[whiteKing][p] > 2) return false;
    int c = Distance[whiteKing][q] + Distance[p][q] + (whiteKing == q ? 1 : 0);
    if (whiteKing == p + 8) {
        if (FileOf[p] == 0 || FileOf[p] == 7) return false;
        c++;
    }
    if (!(BlackRooks & Bit(q))) c--;
    return Distance[blackKing][q] >= c - (side == White ? 1 : 0);
}

bool RookCannotWinAgainstBlackPawn(int side) {
    if (!BlackPawns) return false;
    const int p = FirstBit(BlackPawns), q = FileOf[p];
    const int whiteKing = EvalWhiteKing, blackKing = EvalBlackKing;
    if (Distance[blackKing][p] > 2) return false;
    int c = Distance[blackKing][q] + Distance[p][q] + (blackKing == q ? 1 : 0);
    if (blackKing == p - 8) {
        if (FileOf[p] == 0 || FileOf[p] == 7) return false;
        c++;
    }
    if (!(WhiteRooks & Bit(q))) c--;
    return Distance[whiteKing][q] >= c - (side == Black ? 1 : 0);
}

void EndgameScaling(int side, int ply) {
    const TTree& node = Tree[ply];
    const TCounts white = CountWhite(), black = CountBlack();
    const int whiteUnits = node.WhitePieceUnits, blackUnits = node.BlackPieceUnits;
    const int whiteKing = EvalWhiteKing, blackKing = EvalBlackKing;
    auto lower = [](int32_t& factor, int value) {
        if (value != 64) factor = value;
    };

    // Rule 1. No pawns: can the remaining men force mate?
    if (white.Pawns == 0) lower(ScaleWhite, NoPawnsFactor(white, black));
    if (black.Pawns == 0) lower(ScaleBlack, NoPawnsFactor(black, white));

    // Rule 2. Rook pawns with the bishop that does not control the promotion square.
    if (whiteUnits == 3 && blackUnits == 0 && white.Bishops == 1) {
        if (AllOn(WhitePawns, FileMask[0]) && (WhiteBishops & DarkSquares) &&
            Within1(blackKing, A8))
            ScaleWhite = 0;
        if (AllOn(WhitePawns, FileMask[7]) && (WhiteBishops & LightSquares) &&
            Within1(blackKing, H8))
            ScaleWhite = 0;
    }
    if (blackUnits == 3 && whiteUnits == 0 && black.Bishops == 1) {
        if (AllOn(BlackPawns, FileMask[0]) && (BlackBishops & LightSquares) &&
            Within1(whiteKing, A1))
            ScaleBlack = 0;
        if (AllOn(BlackPawns, FileMask[7]) && (BlackBishops & DarkSquares) &&
            Within1(whiteKing, H1))
            ScaleBlack = 0;
    }

    // Rule 3. Rook pawns in pawn endings with the defending king in the corner.
    if (whiteUnits == 0 && blackUnits == 0) {
        if ((AllOn(WhitePawns, FileMask[0]) && Within1(blackKing, A8)) ||
            (AllOn(WhitePawns, FileMask[7]) && Within1(blackKing, H8)))
            ScaleWhite = 0;
        if ((AllOn(BlackPawns, FileMask[0]) && Within1(whiteKing, A1)) ||
            (AllOn(BlackPawns, FileMask[7]) && Within1(whiteKing, H1)))
            ScaleBlack = 0;
    }

    // Rule 4. Pawns on one file blockaded by the king, no bishop to drive it away.
    if (whiteUnits <= 3 && white.Knights == 0 && white.Pawns && blackUnits > 0) {
        const int p = FirstBit(WhitePawns);
        if (AllOn(WhitePawns, FileMask[FileOf[p]]) && FileOf[blackKing] == FileOf[p] &&
            blackKing > p && !(WhiteBishops & ColourOf(blackKing)))
            ScaleWhite = 8;
    }
    if (blackUnits <= 3 && black.Knights == 0 && black.Pawns && whiteUnits > 0) {
        const int p = FirstBit(BlackPawns);
        if (AllOn(BlackPawns, FileMask[FileOf[p]]) && FileOf[whiteKing] == FileOf[p] &&
            whiteKing < p && !(BlackBishops & ColourOf(whiteKing)))
            ScaleBlack = 8;
    }

    // Rule 5. Knight and pawn against a king in front of the pawn.
    if (whiteUnits == 3 && blackUnits > 0 && white.Bishops == 0 && white.Pawns == 1) {
        const int p = FirstBit(WhitePawns);
        if (FileOf[blackKing] == FileOf[p] && blackKing > p && RankNumber[p] < 7) ScaleWhite = 8;
    }
    if (blackUnits == 3 && whiteUnits > 0 && black.Bishops == 0 && black.Pawns == 1) {
        const int p = FirstBit(BlackPawns);
        if (FileOf[whiteKing] == FileOf[p] && whiteKing < p && RankNumber[p] > 2) ScaleBlack = 8;
    }

    // Rule 6. Knight and a rook pawn on the seventh against the king in the corner.
    if (whiteUnits == 3 && white.Bishops == 0 && white.Pawns == 1 && black.Total() == 0) {
        if (((WhitePawns & Bit(A7)) && Within1(blackKing, A8)) ||
            ((WhitePawns & Bit(H7)) && Within1(blackKing, H8)))
            ScaleWhite = 4;
    }
    if (blackUnits == 3 && black.Bishops == 0 && black.Pawns == 1 && white.Total() == 0) {
        if (((BlackPawns & Bit(A2)) && Within1(whiteKing, A1)) ||
            ((BlackPawns & Bit(H2)) && Within1(whiteKing, H1)))
            ScaleBlack = 4;
    }

    // Rule 7. A lone rook against a pawn supported by its king.
    if (blackUnits == 5 && black.Total() == 1 && whiteUnits == 0 && white.Pawns == 1 &&
        RookCannotWinAgainstWhitePawn(side))
        ScaleBlack = 4;
    if (whiteUnits == 5 && white.Total() == 1 && blackUnits == 0 && black.Pawns == 1 &&
        RookCannotWinAgainstBlackPawn(side))
        ScaleWhite = 4;

    // Rules 8-9. Rook and pawn against rook: known drawing set-ups of the defender.
    if (white.Total() == 2 && white.Pawns == 1 && white.Rooks == 1 && black.Total() == 1 &&
        black.Rooks == 1 && WhiteRookPawnHeld(whiteKing, blackKing))
        ScaleWhite = 8;
    if (black.Total() == 2 && black.Pawns == 1 && black.Rooks == 1 && white.Total() == 1 &&
        white.Rooks == 1 && BlackRookPawnHeld(whiteKing, blackKing))
        ScaleBlack = 8;
}

void EvalPawnless(int side, int ply) {
    const TTree& node = Tree[ply];
    const int whiteKing = EvalWhiteKing, blackKing = EvalBlackKing;

    // Step 1. An exact answer from the bitbases stands as it is.
    if (TablesAvailable) {
        int score = ProbeBitbases(side, ply);
        if (score != NoTableScore) {
            EvalMg = score;
            return;
        }
    }

    // Step 2. Bishop and knight mate: drive the king to a corner of the bishop's colour.
    if (!WhiteRooksQueens && !BlackRooksQueens) {
        if (node.WhitePieceUnits == 6 && node.BlackPieceUnits == 0 && WhiteKnights &&
            WhiteBishops) {
            const TSquareTable& corner =
                (WhiteBishops & LightSquares) ? LightCornerTable : DarkCornerTable;
            EvalMg += 2 * corner[blackKing] - 10 * Distance[whiteKing][blackKing];
            return;
        }
        if (node.BlackPieceUnits == 6 && node.WhitePieceUnits == 0 && BlackKnights &&
            BlackBishops) {
            const TSquareTable& corner =
                (BlackBishops & LightSquares) ? LightCornerTable : DarkCornerTable;
            EvalMg += 10 * Distance[whiteKing][blackKing] - 2 * corner[whiteKing];
            return;
        }
    }

    // Step 3. The stronger side wants the weak king at the edge and its own king close; these
    // terms never turn the sign of the advantage.
    if (EvalMg > 0) {
        EvalMg -= CentreTable[blackKing] / 2 + 3 * Distance[whiteKing][blackKing];
        if (EvalMg < 0) EvalMg = 1;
    } else if (EvalMg < 0) {
        EvalMg += CentreTable[whiteKing] / 2 + 3 * Distance[whiteKing][blackKing];
        if (EvalMg > 0) EvalMg = -1;
    }

    // Step 4. Scale factors, each only in the direction of its side.
    if (EvalMg > 0 && ScaleWhite != 64)
        EvalMg = EvalMg * ScaleWhite / 64;
    else if (EvalMg < 0 && ScaleBlack != 64)
        EvalMg = EvalMg * ScaleBlack / 64;
}
