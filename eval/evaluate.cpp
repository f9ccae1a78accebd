// The evaluation driver: material and tempo, the order of the terms, the piece loops with
// their mobility and king-attack counts, the lazy exit, the blend and the final scaling.
#include "eval/eval.h"

#include <algorithm>
#include <cstdlib>

#include "board/position.h"
#include "eval/evaltables.h"
#include "eval/evalterms.h"
#include "eval/evaltrace.h"
#include "movegen/movegen.h"

// White-positive running totals for middlegame and endgame. Evaluate seeds both with the material
// balance and the term routines add to them, so a routine called out of turn works on a partial
// sum. Callers should use Evaluate's return value: the lazy exit leaves EvalMg unfinished and
// still from White's view.
constinit thread_local int32_t EvalMg, EvalEg;
// In 64ths, so 64 leaves a score alone and 8 cuts 80 to 10. Each factor applies only when its own
// side is ahead.
constinit thread_local int32_t ScaleWhite = 64, ScaleBlack = 64;
constinit thread_local int32_t EvalWhiteKing, EvalBlackKing;
constinit thread_local Bitboard AllPawns;
// CentreType indexes the three-entry BishopPairBonus, so it must be 0 to 2 before EvalBishopPairs
// runs.
constinit thread_local int32_t WhitePassedFiles, BlackPassedFiles, CentreType;
constinit thread_local Bitboard WhiteKingZone, BlackKingZone;
// Each flag silences the attack on that colour's king: SkipBlackKingSafety drops White's attack
// value, not Black's.
constinit thread_local bool SkipWhiteKingSafety, SkipBlackKingSafety;

namespace {

constexpr int TempoBonus = 10;
constexpr int LazyMargin = 350;
constexpr int TrappedBishopPenalty = 175;
constexpr int BlockedCentrePawnPenalty = 35;
constexpr int EarlyQueenPenalty = 25;

// Attack units and attackers one side brings against the enemy king zone.
struct TKingAttack {
    // A knight or bishop adds 1, a rook 2 and a queen 4. Attackers goes up by one for any of them
    // and selects the weight in KingAttackValue.
    int Units = 0;
    int Attackers = 0;
};

// Weighted mean in 24ths. With EvalMg 100, EvalEg 20 and phase 6 it gives (18 * 20 + 6 * 100) / 24
// = 40. The phase must stay within 0 to 24, or one of the weights turns negative. Division
// truncates toward zero, so mirrored positions get exactly opposite scores.
int Blend(int phase) { return ((24 - phase) * EvalEg + phase * EvalMg) / 24; }

// Step 10: bishops shut in by an enemy pawn, and centre pawns blocked behind their bishop.
void EvalTrappedBishopsAndCentre() {
    int32_t mg = 0, eg = 0;
    constexpr struct {
        // Each pair is a bishop's square and the enemy pawn that closes its diagonal back, such as
        // a white bishop on a7 behind a black pawn on b6.
        int Bishop, Pawn;
    } WhiteTraps[4] = {{A7, B6}, {B8, C7}, {H7, G6}, {G8, F7}},
      BlackTraps[4] = {{A2, B3}, {B1, C2}, {H2, G3}, {G1, F2}};
    for (const auto& trap : WhiteTraps)
        if ((WhiteBishops & Bit(trap.Bishop)) && (BlackPawns & Bit(trap.Pawn)))
            mg -= TrappedBishopPenalty, eg -= TrappedBishopPenalty;
    for (const auto& trap : BlackTraps)
        if ((BlackBishops & Bit(trap.Bishop)) && (WhitePawns & Bit(trap.Pawn)))
            mg += TrappedBishopPenalty, eg += TrappedBishopPenalty;

    // A man of either colour on e3 blocks the pawn, so Occupied is tested rather than one side's
    // boards. The cost is middlegame only and ends once the bishop has left f1.
    if ((WhitePawns & Bit(E2)) && (Occupied & Bit(E3)) && (WhiteBishops & Bit(F1)))
        mg -= BlockedCentrePawnPenalty;
    if ((WhitePawns & Bit(D2)) && (Occupied & Bit(D3)) && (WhiteBishops & Bit(C1)))
        mg -= BlockedCentrePawnPenalty;
    if ((BlackPawns & Bit(E7)) && (Occupied & Bit(E6)) && (BlackBishops & Bit(F8)))
        mg += BlockedCentrePawnPenalty;
    if ((BlackPawns & Bit(D7)) && (Occupied & Bit(D6)) && (BlackBishops & Bit(C8)))
        mg += BlockedCentrePawnPenalty;
    EvalMg += mg, EvalEg += eg;
}

// A piece whose reach meets the enemy king zone, or which stands close to the enemy king,
// joins the attack.
bool NearKing(Bitboard reach, Bitboard zone, int s, int king) {
    // The distance test counts a piece even when none of its reachable squares lies in the zone.
    return (reach & zone) || Distance[s][king] < 4;
}

void EvalKnights(Bitboard whitePawnAttacks, Bitboard blackPawnAttacks, TKingAttack& white,
                 TKingAttack& black) {
    int32_t mg = 0, eg = 0;
    for (Bitboard b = WhiteKnights; b; b &= b - 1) {
        int s = FirstBit(b);
        mg += KnightPst[s], eg += KnightPst[s];
        // Only own pawns are removed, so squares held by other own pieces still count. The full
        // reach also serves the king-zone test; squares guarded by enemy pawns are dropped for
        // mobility alone. Eight target squares with two own pawns and one guarded square leave
        // five, worth 15.
        Bitboard reach = KnightAttacks[s] & ~WhitePawns;
        int mobility = 3 * BitCount(reach & ~blackPawnAttacks);
        mg += mobility, eg += mobility;
        if (NearKing(reach, BlackKingZone, s, EvalBlackKing)) white.Units++, white.Attackers++;
        // The squares a black pawn on s would attack are those from which a white pawn defends s.
        // The outpost value is therefore multiplied by the number of defending pawns: none gives
        // nothing, two give double.
        if (!(AdjacentNorth[s] & BlackPawns))
            mg += BitCount(WhitePawns & BlackPawnAttacks[s]) * KnightOutpost[s];
    }
    for (Bitboard b = BlackKnights; b; b &= b - 1) {
        int s = FirstBit(b);
        // 63 - s turns the board by half a circle, swapping files as well as ranks: a knight on f6
        // (45) reads c3 (18). A table that differs between the wings must be written with that in
        // mind.
        mg -= KnightPst[63 - s], eg -= KnightPst[63 - s];
        Bitboard reach = KnightAttacks[s] & ~BlackPawns;
        int mobility = 3 * BitCount(reach & ~whitePawnAttacks);
        mg -= mobility, eg -= mobility;
        if (NearKing(reach, WhiteKingZone, s, EvalWhiteKing)) black.Units++, black.Attackers++;
        if (!(AdjacentSouth[s] & WhitePawns))
            mg -= BitCount(BlackPawns & WhitePawnAttacks[s]) * KnightOutpost[63 - s];
    }
    EvalMg += mg, EvalEg += eg;
}

// The bishop pair, or for a lone bishop the own pawns fixed on its colour, and its edge over
// a knight when pawns stand on both wings.
void EvalBishopPairs() {
    int32_t mg = 0, eg = 0;
    const bool bothWings = (AllPawns & FilesABC) && (AllPawns & FilesFGH);
    const int whiteCount = BitCount(WhiteBishops), blackCount = BitCount(BlackBishops);
    // Exactly two bishops earn the pair bonus, whatever their square colours. Three or more get
    // neither this nor the lone-bishop terms.
    if (whiteCount == 2) {
        mg += BishopPairBonus[CentreType], eg += BishopPairBonus[CentreType];
    } else if (whiteCount == 1) {
        Bitboard colour = (WhiteBishops & LightSquares) ? LightSquares : DarkSquares;
        int n = BitCount(WhitePawns & colour);
        // Four own pawns on the bishop's colour cost 20 in the endgame and 8 in the middlegame.
        eg -= 5 * n, mg -= 2 * n;
        // Needs an opponent with knights and no bishop, and affects the endgame total only.
        if (!BlackBishops && BlackKnights && bothWings) eg += 20;
    }
    if (blackCount == 2) {
        mg -= BishopPairBonus[CentreType], eg -= BishopPairBonus[CentreType];
    } else if (blackCount == 1) {
        Bitboard colour = (BlackBishops & LightSquares) ? LightSquares : DarkSquares;
        int n = BitCount(BlackPawns & colour);
        eg += 5 * n, mg += 2 * n;
        if (!WhiteBishops && WhiteKnights && bothWings) eg -= 20;
    }
    EvalMg += mg, EvalEg += eg;
}

void EvalBishops(TKingAttack& white, TKingAttack& black) {
    int32_t mg = 0, eg = 0;
    for (Bitboard b = WhiteBishops; b; b &= b - 1) {
        int s = FirstBit(b);
        mg += BishopPst[s], eg += BishopPst[s];
        // Unlike knight mobility, this keeps squares guarded by enemy pawns.
        Bitboard reach = BishopAttacks(s) & ~WhitePawns;
        int mobility = 5 * BitCount(reach);
        mg += mobility, eg += mobility;
        if (NearKing(reach, BlackKingZone, s, EvalBlackKing)) white.Units++, white.Attackers++;
    }
    for (Bitboard b = BlackBishops; b; b &= b - 1) {
        int s = FirstBit(b);
        mg -= BishopPst[63 - s], eg -= BishopPst[63 - s];
        Bitboard reach = BishopAttacks(s) & ~BlackPawns;
        int mobility = 5 * BitCount(reach);
        mg -= mobility, eg -= mobility;
        if (NearKing(reach, WhiteKingZone, s, EvalWhiteKing)) black.Units++, black.Attackers++;
    }
    EvalMg += mg, EvalEg += eg;
}

void EvalRooks(TKingAttack& white, TKingAttack& black) {
    int32_t mg = 0, eg = 0;
    const int whiteKingFile = FileOf[EvalWhiteKing], blackKingFile = FileOf[EvalBlackKing];
    for (Bitboard b = WhiteRooks; b; b &= b - 1) {
        int s = FirstBit(b), file = FileOf[s], rank = RankOf[s];
        mg += RookPst[s], eg += RookPst[s];
        // Own rooks and queens are not masked out, so a square holding one still counts as
        // mobility, while own pawns and minor pieces do not.
        Bitboard reach = RookAttacks(s) & ~(WhitePawns | WhiteKnights | WhiteBishops);
        int count = BitCount(reach);
        mg += 2 * count, eg += 4 * count;
        if (NearKing(reach, BlackKingZone, s, EvalBlackKing)) white.Units += 2, white.Attackers++;
        // True on the enemy king's file or a neighbouring one, where the middlegame bonus doubles:
        // 40 instead of 20 on an open file, 20 instead of 10 on a half-open one. The endgame bonus
        // does not change.
        bool nearKingFile = std::abs(blackKingFile - file) < 2;
        if (!(FileMask[file] & AllPawns)) {
            mg += nearKingFile ? 40 : 20, eg += 20;
        } else if (!(FileMask[file] & WhitePawns)) {
            mg += nearKingFile ? 20 : 10, eg += 10;
        }
        // Ranks count from 0, so 6 and 7 are White's seventh and eighth. The bonus needs a target:
        // the enemy king on its back rank, or enemy pawns on the rook's own rank.
        if (rank >= 6 && (RankOf[EvalBlackKing] == 7 || (BlackPawns & RankMask[rank])))
            mg += 20, eg += 40;
    }
    for (Bitboard b = BlackRooks; b; b &= b - 1) {
        int s = FirstBit(b), file = FileOf[s], rank = RankOf[s];
        mg -= RookPst[63 - s], eg -= RookPst[63 - s];
        Bitboard reach = RookAttacks(s) & ~(BlackPawns | BlackKnights | BlackBishops);
        int count = BitCount(reach);
        mg -= 2 * count, eg -= 4 * count;
        if (NearKing(reach, WhiteKingZone, s, EvalWhiteKing)) black.Units += 2, black.Attackers++;
        bool nearKingFile = std::abs(whiteKingFile - file) < 2;
        if (!(FileMask[file] & AllPawns)) {
            mg -= nearKingFile ? 40 : 20, eg -= 20;
        } else if (!(FileMask[file] & BlackPawns)) {
            mg -= nearKingFile ? 20 : 10, eg -= 10;
        }
        // Black's seventh and eighth ranks are 1 and 0 here.
        if (rank <= 1 && (RankOf[EvalWhiteKing] == 0 || (WhitePawns & RankMask[rank])))
            mg -= 20, eg -= 40;
    }
    EvalMg += mg, EvalEg += eg;
}

void EvalQueens(int castling, TKingAttack& white, TKingAttack& black) {
    int32_t mg = 0, eg = 0;
    for (Bitboard b = WhiteQueens; b; b &= b - 1) {
        int s = FirstBit(b), rank = RankOf[s];
        mg += QueenPst[s], eg += QueenPst[s];
        // All own men are masked out, a stricter count than for the other pieces.
        Bitboard reach = (RookAttacks(s) | BishopAttacks(s)) & ~WhitePieces;
        int count = BitCount(reach);
        mg += count, eg += 2 * count;
        if (NearKing(reach, BlackKingZone, s, EvalBlackKing)) white.Units += 4, white.Attackers++;
        // Either remaining castling right is enough. The penalty starts on the third rank, so a
        // queen on the second costs nothing.
        if ((castling & (WhiteKingSideRight | WhiteQueenSideRight)) && rank > 1)
            mg -= EarlyQueenPenalty;
        // Comes on top of what EvalRooks already gave the rook on that rank.
        if (rank >= 6 && RankOf[EvalBlackKing] == 7 && (WhiteRooks & RankMask[rank]))
            mg += 15, eg += 30;
    }
    for (Bitboard b = BlackQueens; b; b &= b - 1) {
        int s = FirstBit(b), rank = RankOf[s];
        mg -= QueenPst[63 - s], eg -= QueenPst[63 - s];
        Bitboard reach = (RookAttacks(s) | BishopAttacks(s)) & ~BlackPieces;
        int count = BitCount(reach);
        mg -= count, eg -= 2 * count;
        if (NearKing(reach, WhiteKingZone, s, EvalWhiteKing)) black.Units += 4, black.Attackers++;
        if ((castling & (BlackKingSideRight | BlackQueenSideRight)) && rank < 6)
            mg += EarlyQueenPenalty;
        if (rank <= 1 && RankOf[EvalWhiteKing] == 0 && (BlackRooks & RankMask[rank]))
            mg -= 15, eg -= 30;
    }
    EvalMg += mg, EvalEg += eg;
}

// A board set up from text may carry more attackers than the weight table covers.
int KingAttackValue(const TKingAttack& attack) {
    // Clamps to the last index, 16, so a crowded board cannot read past the table.
    int attackers = std::min(attack.Attackers, int(KingAttackWeight.size()) - 1);
    // The weight is in 256ths. A queen, rook and knight make 7 units, or 140 before weighting; a
    // weight of 128 would halve that to 70.
    return attack.Units * 20 * KingAttackWeight[attackers] / 256;
}

} // namespace

// Scores the global piece boards together with Tree[ply], so the two must describe the same
// position. The order of steps matters: pawn structure supplies data to the king, passed-pawn and
// bishop-pair terms, and the king zones must be ready before the piece loops test them. All sums
// are from White's view until the sign is turned just before returning.
int Evaluate(int side, int ply, int pawnPly, TWindow window) {
    const TTree& node = Tree[ply];
    StartEvalTrace();

    // Step 1. Fresh state.
    ScaleWhite = ScaleBlack = 64;
    EvalWhiteKing = node.WhiteKingSquare;
    EvalBlackKing = node.BlackKingSquare;
    AllPawns = WhitePawns | BlackPawns;
    const int wp = BitCount(WhitePawns), bp = BitCount(BlackPawns);

    // Steps 2-3. Material and tempo.
    EvalMg = EvalEg = node.Material;
    // Signed by the side to move because the totals are White's. Adding it to both keeps the bonus
    // the same at every phase.
    const int tempo = side == White ? TempoBonus : -TempoBonus;
    EvalMg += tempo, EvalEg += tempo;
    TraceEval("material and tempo");

    // Step 4. Drawish material lowers the scale factors.
    if (node.WhitePieceUnits < 13 || node.BlackPieceUnits < 13) EndgameScaling(side, ply);

    // Step 5. Without pawns the endgame knowledge decides alone.
    if (!AllPawns) {
        // Works in EvalMg alone and applies the scale factors itself, so returning here avoids
        // blending with a stale EvalEg and scaling twice.
        EvalPawnless(side, ply);
        TraceEval("pawnless");
        if (side == Black) EvalMg = -EvalMg;
        return EvalMg;
    }

    // Steps 6-8. Pawn structure, kings, passed pawns.
    int32_t pawnMg, pawnEg;
    // Overwrites both locals with the pawn terms, which are then added to the running totals.
    EvalPawnStructure(pawnPly, pawnMg, pawnEg);
    EvalMg += pawnMg, EvalEg += pawnEg;
    TraceEval("pawn structure");
    EvalKings(ply);
    TraceEval("kings");
    if (WhitePassedFiles || BlackPassedFiles) EvalPassedPawns(side, ply);
    TraceEval("passed pawns");

    // Step 9. A pure pawn ending counts every endgame term twice, material included.
    if (node.WhitePieceUnits == 0 && node.BlackPieceUnits == 0) EvalEg *= 2;

    // Step 10. Trapped bishops and the blocked centre.
    EvalTrappedBishopsAndCentre();
    TraceEval("trapped bishops, blocked centre");

    // Step 11. Game phase, 24 with all pieces on the board.
    const int phase = std::min(
        24, 4 * BitCount(WhiteQueens | BlackQueens) + 2 * BitCount(WhiteRooks | BlackRooks) +
                BitCount(WhiteKnights | BlackKnights | WhiteBishops | BlackBishops));

    // Step 12. Lazy exit: in a null window, far outside it the pieces cannot bring it back.
    if (window.Beta - window.Alpha == 1 && node.WhitePieceUnits > 12 && node.BlackPieceUnits > 12) {
        // Both sides have more than 12 units here, so EndgameScaling was not called and the
        // factors are still 64. The opposite-bishop halving cannot apply either, which is why the
        // plain blend can be returned.
        int s = Blend(phase);
        if (side == Black) s = -s;
        // With Alpha at -40, a score of -400 leaves even after gaining the margin, since -50 is
        // still not above Alpha.
        if (s + LazyMargin <= window.Alpha || s - LazyMargin >= window.Beta) return s;
    }

    // Step 13. Piece loops.
    const Bitboard whitePawnAttacks =
        ((WhitePawns & NotFileH) << 9) | ((WhitePawns & NotFileA) << 7);
    // The file masks stop wrap-around: without them a pawn on h7 (55) shifted by 7 would seem to
    // attack a7 (48).
    const Bitboard blackPawnAttacks =
        ((BlackPawns & NotFileH) >> 7) | ((BlackPawns & NotFileA) >> 9);
    // Both counters start at zero and must pass through all four piece loops before
    // KingAttackValue reads them.
    TKingAttack white, black;
    EvalKnights(whitePawnAttacks, blackPawnAttacks, white, black);
    TraceEval("knights");
    EvalBishops(white, black);
    TraceEval("bishops");
    EvalBishopPairs();
    TraceEval("bishop pair");
    EvalRooks(white, black);
    TraceEval("rooks");
    EvalQueens(node.Castling, white, black);
    TraceEval("queens");

    // Step 14. King attack, middlegame only.
    const int whiteAttack = SkipBlackKingSafety ? 0 : KingAttackValue(white);
    // Black's attack is aimed at White's king, hence the white flag.
    const int blackAttack = SkipWhiteKingSafety ? 0 : KingAttackValue(black);
    EvalMg += whiteAttack - blackAttack;
    TraceEval("king attack");

    // Step 15. Blend by phase.
    int score = Blend(phase);
    // Stored so that the trace step that follows shows the blended value.
    EvalMg = score;
    TraceEval("blend");

    // Step 16. Opposite-coloured bishops with one minor each are drawish.
    if (node.WhitePieceUnits == 3 && node.BlackPieceUnits == 3 && WhiteBishops && BlackBishops &&
        (((WhiteBishops & LightSquares) && (BlackBishops & DarkSquares)) ||
         ((WhiteBishops & DarkSquares) && (BlackBishops & LightSquares))) &&
        std::abs(wp - bp) <= 2)
        score /= 2;

    // Step 17. Scale factors, each only in the direction of its side.
    if (score > 0 && ScaleWhite != 64)
        score = score * ScaleWhite / 64;
    else if (score < 0 && ScaleBlack != 64)
        score = score * ScaleBlack / 64;

    // Step 18. The side to move's point of view.
    if (side == Black) score = -score;
    // From here EvalMg is seen from the side to move, no longer from White.
    EvalMg = score;
    TraceEval("final");
    return score;
}
