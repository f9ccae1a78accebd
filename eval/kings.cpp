// King terms: the endgame king tables, the king zones, the pawn shelter and storm in front
// of a king, rooks shut in by their own king, and back-rank weakness.
#include <algorithm>

#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/evaltables.h"
#include "eval/evalterms.h"

constinit thread_local uint8_t ShelterCosts[2][8];

namespace {

constexpr int NoShelterPawn = 40;
constexpr int TrappedRookPenalty = 65;
constexpr int BackRankBonus = 8;

bool Has(Bitboard set, int square) { return set & Bit(square); }

// Shelter cost of the king's file and its neighbours, counting the king's file twice: from
// the pawn structure's costs while the king stands on its back rank, else scanned.
int ShelterAround(int colour, int f) {
    const int kingRank = colour == White ? RankOf[EvalWhiteKing] : 7 - RankOf[EvalBlackKing];
    auto file = [&](int g) {
        return kingRank == 0 ? ShelterCosts[colour][g - 1] : ShelterFile(colour, g);
    };
    int cost = 2 * file(f);
    if (f > 1) cost += file(f - 1);
    if (f < 8) cost += file(f + 1);
    return cost;
}

// One file's cost with the king of `colour` on rank `kingRank` (0..7, from White's side).
// Pawns never stand on their own back rank nor on the far one, so a sentinel there stands for
// "no pawn on the file" and the nearest pawn is found without a branch on whether there is one.
int ShelterFileAt(int colour, int f, int kingRank) {
    if (f < 1 || f > 8) return 0;
    const Bitboard file = FileMask[f - 1];
    if (colour == White) {
        const int own = RankOf[FirstBit((WhitePawns & file) | Bit(H8 - 8 + f))];
        const int enemy = RankOf[FirstBit((BlackPawns & file) | Bit(H8 - 8 + f))];
        const int shelter = own != 7 && own >= kingRank ? PawnShelter[own + 1] : NoShelterPawn;
        return shelter + PawnStorm[8 - enemy];
    }
    const int own = RankOf[LastBit((BlackPawns & file) | Bit(f - 1))];
    const int enemy = RankOf[LastBit((WhitePawns & file) | Bit(f - 1))];
    const int shelter = own != 0 && own <= kingRank ? PawnShelter[8 - own] : NoShelterPawn;
    return shelter + PawnStorm[enemy + 1];
}

} // namespace

int ShelterFile(int colour, int f) {
    return ShelterFileAt(colour, f,
                         colour == White ? RankOf[EvalWhiteKing] : RankOf[EvalBlackKing]);
}

void BackRankShelter(uint8_t costs[2][8]) {
    for (int f = 1; f <= 8; f++) {
        costs[White][f - 1] = uint8_t(ShelterFileAt(White, f, 0));
        costs[Black][f - 1] = uint8_t(ShelterFileAt(Black, f, 7));
    }
}

void WhiteKingShelter(int ply) {
    const int king = EvalWhiteKing;
    const int base = KingMgPst[king];
    const Bitboard p = WhitePawns;
    bool intact = false;
    if (king == G1 || king == H1)
        intact = (Has(p, G2) && (Has(p, H2) || Has(p, H3))) ||
                 ((p & WhiteFianchettoPawnsKingSide) == WhiteFianchettoPawnsKingSide &&
                  (WhiteBishops & WhiteFianchettoBishopsKingSide));
    else if (king == A1 || king == B1)
        intact = (Has(p, B2) && (Has(p, A2) || Has(p, A3))) ||
                 ((p & WhiteFianchettoPawnsQueenSide) == WhiteFianchettoPawnsQueenSide &&
                  (WhiteBishops & WhiteFianchettoBishopsQueenSide));
    if (intact) {
        EvalMg += base;
        return;
    }
    // The king may still castle into a better shelter: count half of the better of the two.
    const int cur = -base + ShelterAround(White, FileNumber[king]);
    int best = cur;
    if (Tree[ply].Castling & WhiteKingSideRight) best = std::min(best, ShelterAround(White, 7));
    if (Tree[ply].Castling & WhiteQueenSideRight) best = std::min(best, ShelterAround(White, 2));
    EvalMg -= (cur + best) / 2;
}

void BlackKingShelter(int ply) {
    const int king = EvalBlackKing;
    const int base = KingMgPst[63 - king];
    const Bitboard p = BlackPawns;
    bool intact = false;
    if (king == G8 || king == H8)
        intact = (Has(p, G7) && (Has(p, H7) || Has(p, H6))) ||
                 ((p & BlackFianchettoPawnsKingSide) == BlackFianchettoPawnsKingSide &&
                  (BlackBishops & BlackFianchettoBishopsKingSide));
    else if (king == A8 || king == B8)
        intact = (Has(p, B7) && (Has(p, A7) || Has(p, A6))) ||
                 ((p & BlackFianchettoPawnsQueenSide) == BlackFianchettoPawnsQueenSide &&
                  (BlackBishops & BlackFianchettoBishopsQueenSide));
    if (intact) {
        EvalMg -= base;
        return;
    }
    const int cur = -base + ShelterAround(Black, FileNumber[king]);
    int best = cur;
    if (Tree[ply].Castling & BlackKingSideRight) best = std::min(best, ShelterAround(Black, 7));
    if (Tree[ply].Castling & BlackQueenSideRight) best = std::min(best, ShelterAround(Black, 2));
    EvalMg += (cur + best) / 2;
}

void EvalKings(int ply) {
    int32_t mg = 0, eg = 0;
    const TTree& node = Tree[ply];
    const int whiteKing = EvalWhiteKing, blackKing = EvalBlackKing;

    // Step 1. Without the enemy queen and enough pieces a king needs no shelter.
    SkipWhiteKingSafety = !(BlackQueens && node.BlackPieceUnits > 12);
    SkipBlackKingSafety = !(WhiteQueens && node.WhitePieceUnits > 12);

    // Step 2. Endgame king tables: kings belong near the pawns.
    const bool queenSidePawns = AllPawns & FilesABC, kingSidePawns = AllPawns & FilesFGH;
    if (!queenSidePawns && kingSidePawns) {
        eg += KingEgKingside[whiteKing];
        eg -= KingEgQueenside[63 - blackKing];
    } else if (queenSidePawns && !kingSidePawns) {
        eg += KingEgQueenside[whiteKing];
        eg -= KingEgKingside[63 - blackKing];
    } else {
        eg += KingEgCentre[whiteKing];
        eg -= KingEgCentre[63 - blackKing];
    }

    // Steps 3-4. King zones and shelter.
    WhiteKingZone = Bit(whiteKing) | KingAttacks[whiteKing];
    BlackKingZone = Bit(blackKing) | KingAttacks[blackKing];
    if (!SkipWhiteKingSafety) WhiteKingShelter(ply);
    if (!SkipBlackKingSafety) BlackKingShelter(ply);

    // Step 5. A rook boxed in by its own uncastled king.
    if (WhiteRooks & WhiteTrappedRookSet[whiteKing]) mg -= TrappedRookPenalty;
    if (BlackRooks & BlackTrappedRookSet[blackKing]) mg += TrappedRookPenalty;

    // Step 6. Back rank: the king walled in by its own pawns while enemy heavy pieces exist.
    if (WhiteRooksQueens && RankOf[blackKing] == 7) {
        Bitboard front = KingAttacks[blackKing] & RankMask[6];
        if ((front & BlackPawns) == front) mg += BackRankBonus;
    }
    if (BlackRooksQueens && RankOf[whiteKing] == 0) {
        Bitboard front = KingAttacks[whiteKing] & RankMask[1];
        if ((front & WhitePawns) == front) mg -= BackRankBonus;
    }
    EvalMg += mg, EvalEg += eg;
}
