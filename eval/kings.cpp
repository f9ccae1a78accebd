// King terms: the endgame king tables, the king zones, the pawn shelter and storm in front
// of a king, rooks shut in by their own king, and back-rank weakness.
#include <algorithm>

#include "board/position.h"
#include "board/tables.h"
#include "eval/eval.h"
#include "eval/evaltables.h"
#include "eval/evalterms.h"

namespace {

constexpr int NoShelterPawn = 40;
constexpr int TrappedRookPenalty = 65;
constexpr int BackRankBonus = 8;

bool Has(Bitboard set, int square) { return set & Bit(square); }

// Shelter cost of the king's file and its neighbours, counting the king's file twice.
int ShelterAround(int colour, int f) {
    int cost = 2 * ShelterFile(colour, f);
    if (f > 1) cost += ShelterFile(colour, f - 1);
    if (f < 8) cost += ShelterFile(colour, f + 1);
    return cost;
}

} // namespace

int ShelterFile(int colour, int f) {
    if (f < 1 || f > 8) return 0;
    const Bitboard file = FileMask[f - 1];
    if (colour == White) {
        const Bitboard own = WhitePawns & file, enemy = BlackPawns & file;
        int cost = NoShelterPawn;
        if (own) {
            int pawn = FirstBit(own);
            if (RankOf[pawn] >= RankOf[EvalWhiteKing]) cost = PawnShelter[RankNumber[pawn]];
        }
        if (enemy) cost += PawnStorm[9 - RankNumber[FirstBit(enemy)]];
        return cost;
    }
    const Bitboard own = BlackPawns & file, enemy = WhitePawns & file;
    int cost = NoShelterPawn;
    if (own) {
        int pawn = LastBit(own);
        if (RankOf[pawn] <= RankOf[EvalBlackKing]) cost = PawnShelter[9 - RankNumber[pawn]];
    }
    if (enemy) cost += PawnStorm[RankNumber[LastBit(enemy)]];
    return cost;
}

int KingShelterTerm(int colour, int castling) {
    if (colour == White) {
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
        if (intact) return base;
        // The king may still castle into a better shelter: count half of the better of the two.
        const int cur = -base + ShelterAround(White, FileNumber[king]);
        int best = cur;
        if (castling & WhiteKingSideRight) best = std::min(best, ShelterAround(White, 7));
        if (castling & WhiteQueenSideRight) best = std::min(best, ShelterAround(White, 2));
        return -((cur + best) / 2);
    }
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
    if (intact) return -base;
    const int cur = -base + ShelterAround(Black, FileNumber[king]);
    int best = cur;
    if (castling & BlackKingSideRight) best = std::min(best, ShelterAround(Black, 7));
    if (castling & BlackQueenSideRight) best = std::min(best, ShelterAround(Black, 2));
    return (cur + best) / 2;
}

namespace {

// A king's shelter term depends on its square, both pawn sets, its side's castling rights and
// its fianchetto bishops alone, and the search meets the same few combinations over and over:
// a small table keeps the last term of each slot, with everything it depends on.
struct TShelterEntry {
    Bitboard WhitePawns, BlackPawns;
    uint32_t Rest; // written-entry mark, king square, castling rights, fianchetto bishops
    int32_t Term;
};
constexpr int ShelterSlotBits = 12;
TShelterEntry ShelterCache[2][1 << ShelterSlotBits];

int CachedShelterTerm(int colour, int castling) {
    uint32_t rest;
    if (colour == White)
        rest = uint32_t(EvalWhiteKing) | uint32_t(castling & 3) << 6 |
               uint32_t((WhiteBishops & WhiteFianchettoBishopsKingSide) != 0) << 8 |
               uint32_t((WhiteBishops & WhiteFianchettoBishopsQueenSide) != 0) << 9;
    else
        rest = uint32_t(EvalBlackKing) | uint32_t(castling >> 2 & 3) << 6 |
               uint32_t((BlackBishops & BlackFianchettoBishopsKingSide) != 0) << 8 |
               uint32_t((BlackBishops & BlackFianchettoBishopsQueenSide) != 0) << 9;
    rest |= 1u << 31;
    const uint64_t mix = WhitePawns * 0x9E3779B97F4A7C15ull ^ BlackPawns * 0xC2B2AE3D27D4EB4Full ^
                         rest * 0x165667B19E3779F9ull;
    TShelterEntry& entry = ShelterCache[colour][mix >> (64 - ShelterSlotBits)];
    if (entry.Rest != rest || entry.WhitePawns != WhitePawns || entry.BlackPawns != BlackPawns) {
        entry = {WhitePawns, BlackPawns, rest, KingShelterTerm(colour, castling)};
    }
    return entry.Term;
}

} // namespace

void WhiteKingShelter(int ply) { EvalMg += CachedShelterTerm(White, Tree[ply].Castling); }

void BlackKingShelter(int ply) { EvalMg += CachedShelterTerm(Black, Tree[ply].Castling); }

void EvalKings(int ply) {
    const TTree& node = Tree[ply];
    const int whiteKing = EvalWhiteKing, blackKing = EvalBlackKing;

    // Step 1. Without the enemy queen and enough pieces a king needs no shelter.
    SkipWhiteKingSafety = !(BlackQueens && node.BlackPieceUnits > 12);
    SkipBlackKingSafety = !(WhiteQueens && node.WhitePieceUnits > 12);

    // Step 2. Endgame king tables: kings belong near the pawns.
    const bool queenSidePawns = AllPawns & FilesABC, kingSidePawns = AllPawns & FilesFGH;
    if (!queenSidePawns && kingSidePawns) {
        EvalEg += KingEgKingside[whiteKing];
        EvalEg -= KingEgQueenside[63 - blackKing];
    } else if (queenSidePawns && !kingSidePawns) {
        EvalEg += KingEgQueenside[whiteKing];
        EvalEg -= KingEgKingside[63 - blackKing];
    } else {
        EvalEg += KingEgCentre[whiteKing];
        EvalEg -= KingEgCentre[63 - blackKing];
    }

    // Steps 3-4. King zones and shelter.
    WhiteKingZone = Bit(whiteKing) | KingAttacks[whiteKing];
    BlackKingZone = Bit(blackKing) | KingAttacks[blackKing];
    if (!SkipWhiteKingSafety) WhiteKingShelter(ply);
    if (!SkipBlackKingSafety) BlackKingShelter(ply);

    // Step 5. A rook boxed in by its own uncastled king.
    if (WhiteRooks & WhiteTrappedRookSet[whiteKing]) EvalMg -= TrappedRookPenalty;
    if (BlackRooks & BlackTrappedRookSet[blackKing]) EvalMg += TrappedRookPenalty;

    // Step 6. Back rank: the king walled in by its own pawns while enemy heavy pieces exist.
    if (WhiteRooksQueens && RankOf[blackKing] == 7) {
        Bitboard front = KingAttacks[blackKing] & RankMask[6];
        if ((front & BlackPawns) == front) EvalMg += BackRankBonus;
    }
    if (BlackRooksQueens && RankOf[whiteKing] == 0) {
        Bitboard front = KingAttacks[whiteKing] & RankMask[1];
        if ((front & WhitePawns) == front) EvalMg -= BackRankBonus;
    }
}
