// Pawn structure (cached in the pawn hash), passed pawns (scored on every evaluation from
// the cached file masks), the rule of the square and the safety of a pawn push.
#include <cstdlib>
#include <cstring>

#include "board/position.h"
#include "eval/eval.h"
#include "eval/evaltables.h"
#include "eval/evalterms.h"
#include "movegen/movegen.h"

namespace {

// Pawn scoring is split by what it depends on. EvalPawnStructure probes the hash and on a miss
// finds the safe squares, then walks each side's pawns, adding to two scores from White's view and
// marking passed files in shared masks. Its stored result must depend on pawns alone, so kings,
// pieces and the side to move enter only in EvalPassedPawns. That method needs the masks and king
// squares set beforehand and adds straight to the shared totals. The black methods mirror the
// white ones, so a change to one belongs in both.
constexpr int OpenFileExtra = 10; // isolated or backward pawn on a file without enemy pawns
constexpr int DuoBonus = 2;

// Squares ahead of each pawn that it can walk to without being outnumbered by enemy pawns.
void SafePaths(Bitboard& whiteSafe, Bitboard& blackSafe) {
    whiteSafe = blackSafe = 0;
    for (Bitboard b = WhitePawns; b; b &= b - 1) {
        // The walk ends at the first pawn of either colour or the first square with more black
        // attackers than white defenders, so nothing behind such a square is marked. Equal numbers
        // still count as safe. The last rank is left out.
        for (int t = FirstBit(b) + 8; t < 56; t += 8) {
            if ((AllPawns & Bit(t)) || BitCount(BlackPawns & WhitePawnAttacks[t]) >
                                           BitCount(WhitePawns & BlackPawnAttacks[t]))
                break;
            whiteSafe |= Bit(t);
        }
    }
    for (Bitboard b = BlackPawns; b; b &= b - 1) {
        for (int t = FirstBit(b) - 8; t > 7; t -= 8) {
            if ((AllPawns & Bit(t)) || BitCount(WhitePawns & BlackPawnAttacks[t]) >
                                           BitCount(BlackPawns & WhitePawnAttacks[t]))
                break;
            blackSafe |= Bit(t);
        }
    }
}

// A pawn that is not passed but whose way forward is contested only by pawns it can match.
bool WhiteCandidate(int s) {
    // Only squares up to the sixth rank are tried: from e4 that is e5 and e6. The first square
    // attacked by a black pawn decides the answer.
    for (int t = s + 8; t + 8 < 56; t += 8) {
        if (AllPawns & Bit(t)) return false;
        int attackers = BitCount(BlackPawns & WhitePawnAttacks[t]);
        if (!attackers) continue;
        // Black pawns still in the span beyond the contested square could stop the pawn later, so
        // winning this square would not be enough.
        if (WhitePassedSpan[t] & BlackPawns) return false;
        return BitCount(WhitePawns & BlackPawnAttacks[t]) >= attackers;
    }
    // No contested square was found before the seventh rank, so there is no exchange that would
    // free the pawn.
    return false;
}

bool BlackCandidate(int s) {
    for (int t = s - 8; t - 8 > 7; t -= 8) {
        if (AllPawns & Bit(t)) return false;
        int attackers = BitCount(WhitePawns & BlackPawnAttacks[t]);
        if (!attackers) continue;
        if (BlackPassedSpan[t] & WhitePawns) return false;
        return BitCount(BlackPawns & WhitePawnAttacks[t]) >= attackers;
    }
    return false;
}

void WhitePawnTerms(Bitboard safe, int32_t& mg, int32_t& eg) {
    for (Bitboard b = WhitePawns; b; b &= b - 1) {
        // Files and ranks count from 1 here, as the penalty tables expect, while FileMask and the
        // passed-file bits need f - 1.
        const int s = FirstBit(b), f = FileNumber[s], r = RankNumber[s];
        mg += PawnPst[s];
        const bool passed = !(WhitePassedSpan[s] & BlackPawns);
        if (passed) WhitePassedFiles |= 1 << (f - 1);
        // A pawn of either colour ahead on the file cancels the extra, which touches only the
        // middlegame score.
        const int openExtra = (FileNorth[s] & AllPawns) ? 0 : OpenFileExtra;
        // Isolated is tested first, so a pawn pays for being isolated or backward, not both.
        if (!(AdjacentFiles[s] & WhitePawns)) {
            mg -= IsolatedMg[f] + openExtra;
            eg -= IsolatedEg[f];
        } else if (!(AdjacentSouth[s] & WhitePawns)) {
            // A pawn with no neighbour behind it is spared if one step takes it to a safe square
            // defended by an own pawn.
            const bool supportedStep =
                (safe & Bit(s + 8)) && (WhitePawns & BlackPawnAttacks[s + 8]);
            // The double step needs both squares safe, but a defender only on the second.
            const bool supportedDouble = r == 2 && (safe & Bit(s + 8)) && (safe & Bit(s + 16)) &&
                                         (WhitePawns & BlackPawnAttacks[s + 16]);
            if (!supportedStep && !supportedDouble) {
                mg -= BackwardMg[f] + openExtra;
                eg -= BackwardEg[f];
            }
        }
        // Each pawn on the file pays, so a doubled pair costs the penalty twice.
        if (BitCount(WhitePawns & FileMask[f - 1]) > 1) mg -= DoubledMg[f], eg -= DoubledEg[f];
        // The file checks stop wrapping: one below a3 (16) is h2 (15). Both pawns of a pair earn
        // the bonus, 4 in all.
        if ((f > 1 && (WhitePawns & Bit(s - 1))) || (f < 8 && (WhitePawns & Bit(s + 1))))
            mg += DuoBonus, eg += DuoBonus;
        if (!passed && !(FileNorth[s] & BlackPawns) && WhiteCandidate(s))
            mg += CandidateMg[r], eg += CandidateEg[r];
    }
}

void BlackPawnTerms(Bitboard safe, int32_t& mg, int32_t& eg) {
    for (Bitboard b = BlackPawns; b; b &= b - 1) {
        // The rank is counted from Black's side, so a pawn on its starting rank has r = 2 and
        // shares White's tables.
        const int s = FirstBit(b), f = FileNumber[s], r = 9 - RankNumber[s];
        mg -= PawnPst[63 - s];
        const bool passed = !(BlackPassedSpan[s] & WhitePawns);
        if (passed) BlackPassedFiles |= 1 << (f - 1);
        const int openExtra = (FileSouth[s] & AllPawns) ? 0 : OpenFileExtra;
        if (!(AdjacentFiles[s] & BlackPawns)) {
            mg += IsolatedMg[f] + openExtra;
            eg += IsolatedEg[f];
        } else if (!(AdjacentNorth[s] & BlackPawns)) {
            const bool supportedStep =
                (safe & Bit(s - 8)) && (BlackPawns & WhitePawnAttacks[s - 8]);
            const bool supportedDouble = r == 2 && (safe & Bit(s - 8)) && (safe & Bit(s - 16)) &&
                                         (BlackPawns & WhitePawnAttacks[s - 16]);
            if (!supportedStep && !supportedDouble) {
                mg += BackwardMg[f] + openExtra;
                eg += BackwardEg[f];
            }
        }
        if (BitCount(BlackPawns & FileMask[f - 1]) > 1) mg += DoubledMg[f], eg += DoubledEg[f];
        if ((f > 1 && (BlackPawns & Bit(s - 1))) || (f < 8 && (BlackPawns & Bit(s + 1))))
            mg -= DuoBonus, eg -= DuoBonus;
        if (!passed && !(FileSouth[s] & WhitePawns) && BlackCandidate(s))
            mg -= CandidateMg[r], eg -= CandidateEg[r];
    }
}

// 0 with at most one centre pawn, 2 with two head-on blocked pairs, 1 otherwise.
int ComputeCentreType() {
    const Bitboard centreFiles = FileMask[3] | FileMask[4];
    const Bitboard centre = AllPawns & centreFiles;
    if (BitCount(centre) <= 1) return 0;
    // Black's centre pawns must be exactly White's moved up one rank, for example d4 and e3
    // against d5 and e4. That equality also forces two pawns each.
    if (BitCount(centre) == 4 && (BlackPawns & centreFiles) == (WhitePawns & centreFiles) << 8)
        return 2;
    return 1;
}

} // namespace

void EvalPawnStructure(int pawnPly, int32_t& mg, int32_t& eg) {
    // Step 1. Probe. A key of 0 is also what an empty or cleared entry holds, so it is never
    // trusted: such a position is computed every time.
    const uint32_t key = Tree[pawnPly].PawnKey;
    if (!PawnHash) AllocatePawnHash(DefaultPawnHashEntries);
    TPawn* entry = PawnHash ? &PawnHash[SlotOf(key, PawnSlots)] : nullptr;
    if (entry && key != 0 && entry->Key == key) {
        mg = entry->Mg;
        eg = entry->Eg;
        WhitePassedFiles = entry->Info & 0xFF;
        BlackPassedFiles = (entry->Info >> 8) & 0xFF;
        CentreType = (entry->Info >> 16) & 0xFF;
        std::memcpy(ShelterCosts, entry->Shelter, sizeof ShelterCosts);
        return;
    }

    // Steps 2-5. Each side's pawn terms, from the squares its pawns may safely walk to.
    Bitboard whiteSafe, blackSafe;
    SafePaths(whiteSafe, blackSafe);
    mg = eg = 0;
    WhitePassedFiles = BlackPassedFiles = 0;
    WhitePawnTerms(whiteSafe, mg, eg);
    BlackPawnTerms(blackSafe, mg, eg);

    // Steps 6-7. The centre's type, and the entry stored.
    CentreType = ComputeCentreType();
    BackRankShelter(ShelterCosts);
    if (entry) {
        *entry = {key, mg, WhitePassedFiles | BlackPassedFiles << 8 | CentreType << 16, eg, {}};
        std::memcpy(entry->Shelter, ShelterCosts, sizeof ShelterCosts);
    }
}

bool KingCatchesWhitePawn(int side, int s, int k) {
    // The pawn's remaining steps are compared with the king's distance to the promotion square.
    // From e5 the pawn needs 3, so the king catches it from distance 3, or from 4 when Black moves
    // first.
    return 8 - RankNumber[s] + (side == Black ? 1 : 0) >= Distance[k][56 + FileOf[s]];
}

bool KingCatchesBlackPawn(int side, int s, int k) {
    // A black pawn on rank 4 also needs 3 steps, so the limit is 3 with Black to move and 4 with
    // White to move.
    return RankNumber[s] - (side == Black ? 1 : 0) >= Distance[k][FileOf[s]];
}

bool PawnPushUnsafe(int s, int colour) {
    const int to = colour == White ? s + 8 : s - 8;
    // A blocked square counts as unsafe without an exchange; otherwise the push is unsafe only if
    // the exchange loses material. The pawn must not stand on its last rank, or the target would
    // be off the board.
    if (Occupied & Bit(to)) return true;
    return StaticExchange(colour, MakeMoveWord(s, to, Pawn)) < 0;
}

void EvalPassedPawns(int side, int ply) {
    int32_t mg = 0, eg = 0;
    const TTree& node = Tree[ply];
    const int whiteKing = EvalWhiteKing, blackKing = EvalBlackKing;
    for (int files = WhitePassedFiles; files; files &= files - 1) {
        // Step 1. The front pawn of the file (a cached mask from a colliding key may name a
        // file that holds none).
        Bitboard onFile = WhitePawns & FileMask[FirstBit32(uint32_t(files))];
        if (!onFile) continue;
        const int s = LastBit(onFile), r = RankNumber[s];
        if (r < 2 || r > 7) continue;
        // Steps 2-3. The middlegame bonus by rank; the endgame bonus's base and weight.
        mg += PassedMg[r];
        int bonus = 20, w = 120;
        // Step 4. Unstoppable: a free path, the king outside the square, no pieces to stop it.
        if (!(FileNorth[s] & Occupied) && !KingCatchesWhitePawn(side, s, blackKing) &&
            node.BlackPieceUnits == 0)
            w += 600;
        // Steps 5-7. A safe push, the own king beside it, a knight alone to stop a rook's pawn.
        if (!PawnPushUnsafe(s, White)) w += 50;
        if (Distance[whiteKing][s] == 1 && RankOf[whiteKing] >= RankOf[s]) w += 60;
        if ((FileOf[s] == 0 || FileOf[s] == 7) && !BlackRooksQueens && !BlackBishops &&
            BlackKnights)
            w += 30;
        // Steps 8-10. Kings near the square in front.
        w -= 5 * Distance[whiteKing][s + 8];
        w += 20 * Distance[blackKing][s + 8];
        if (w > 0) bonus += (w * PassedEgFactor[r] + 32) / 64;
        eg += bonus;
    }
    for (int files = BlackPassedFiles; files; files &= files - 1) {
        Bitboard onFile = BlackPawns & FileMask[FirstBit32(uint32_t(files))];
        if (!onFile) continue;
        const int s = FirstBit(onFile), r = 9 - RankNumber[s];
        if (r < 2 || r > 7) continue;
        mg -= PassedMg[r];
        int bonus = 20, w = 120;
        if (!(FileSouth[s] & Occupied) && !KingCatchesBlackPawn(side, s, whiteKing) &&
            node.WhitePieceUnits == 0)
            w += 600;
        if (!PawnPushUnsafe(s, Black)) w += 50;
        if (Distance[blackKing][s] == 1 && RankOf[blackKing] <= RankOf[s]) w += 60;
        if ((FileOf[s] == 0 || FileOf[s] == 7) && !WhiteRooksQueens && !WhiteBishops &&
            WhiteKnights)
            w += 30;
        w -= 5 * Distance[blackKing][s - 8];
        w += 20 * Distance[whiteKing][s - 8];
        if (w > 0) bonus += (w * PassedEgFactor[r] + 32) / 64;
        eg -= bonus;
    }
    EvalMg += mg, EvalEg += eg;
}
