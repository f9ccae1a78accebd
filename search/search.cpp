// The alpha-beta search below the root, and the small routines around it: repetition tests,
// the principal-variation update, the clock check, the passed-pawn-move and checkmate tests.
#include "search/search.h"
#include "board/platform.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "movegen/movegen.h"

constinit thread_local bool StopSearch;
bool (*ListenHook)();
constinit thread_local uint32_t TbHits;
constinit thread_local int32_t DeepestPly;
constinit thread_local double SearchStart, LastClock;
constinit thread_local uint32_t PvTable[ListPlies][ListPlies + 1];
constinit thread_local int32_t PvEnd[ListPlies];

namespace {

// Null move: tried from NullMoveMinDepth, the reply searched NullMoveReduction plies shallower.
// With few pieces, where zugzwang is likely, a cut from NullVerifyMinDepth on must be confirmed
// by a search NullVerifyReduction plies shallower (below it, the cut stands as it is).
constexpr int NullMoveMinDepth = 2;
constexpr int NullMoveReduction = 4;
constexpr int NullVerifyMinDepth = 6;
constexpr int NullVerifyReduction = 5;
// Internal iterative deepening: from this depth, to half the depth but at least this much less.
constexpr int IidMinDepth = 3;
constexpr int IidMinReduction = 2;
// Futility: below this depth, a quiet move that cannot lift the evaluation plus the margin to
// alpha is not searched.
constexpr int FutilityDepthLimit = 4;
constexpr int FutilityMarginDepth1 = 125;
constexpr int FutilityMarginDeeper = 300;
// The late-move reduction: one ply less for a quiet move after this many searched, from this
// depth on.
constexpr int LateMoveCount = 4;
constexpr int LateMoveMinDepth = 3;

} // namespace

int Search(int side, int alpha, int beta, int ply, int depth, bool nullAllowed, bool pvNode) {
    // Step 1. Horizon.
    if (depth <= 0) return Quiesce(side, alpha, beta, ply, true);

    PvEnd[ply] = ply - 1; // an early return leaves no stale variation for the parent
    if (ply > DeepestPly) DeepestPly = ply;

    // Steps 2-3. Clock and ply limit.
    if (ClockCountdown <= 0 && TimeUp()) StopSearch = true;
    if (ply > MaxPly || StopSearch) return beta;

    // Steps 4-6. Fifty moves, repetition, mate distance.
    if (Fifty[ply] >= FiftyMoveLimit) return IsMated(side, ply) ? ply - (Infinity + 1) : 0;
    RecordKey(SearchFiftyBase + ply, Tree[ply].Key);
    if (IsRepetition(ply)) return 0;
    if (alpha > Infinity - ply) return alpha;

    // Step 7. Node set-up.
    TTree& node = Tree[ply];
    const int other = side ^ 1;
    int best = -Infinity;
    bool futilityKnown = false;
    int futilityBase = 0;
    bool alphaRaised = false;
    int movesSearched = 0;
    node.BestMove = 0;
    node.HashMove = 0;
    const int king = side == White ? node.BlackKingSquare : node.WhiteKingSquare;
    const int units = side == White ? node.WhitePieceUnits : node.BlackPieceUnits;

    // Step 8. Transposition table (it also proposes the hash move).
    int v = ProbeHash(side, depth, ply, alpha, beta);
    if (!pvNode && v != NoHashResult) return v;

    // Step 9. Bitbases.
    if (TablesAvailable && BitCount(Occupied) <= 4) {
        v = ProbeBitbases(side, ply);
        if (v != NoTableScore) {
            TbHits++;
            return side == White ? v : -v;
        }
    }

    // Step 10. Null move, verified when little material is left.
    if (!node.InCheck && units > 0 && !pvNode && nullAllowed && depth >= NullMoveMinDepth) {
        Tree[ply + 1].BestMove = 0;
        MakeNullMove(ply);
        PrefetchHash(other, ply + 1);
        int s = -Search(other, -beta, -alpha, ply + 1, depth - NullMoveReduction, false, false);
        if (s >= beta) {
            if (FewPieces && depth >= NullVerifyMinDepth) {
                v = Search(side, alpha, beta, ply, depth - NullVerifyReduction, false, false);
                if (v >= beta) {
                    StoreNullLower(side, depth, ply, v);
                    return v;
                }
            } else {
                StoreNullLower(side, depth, ply, s);
                return s;
            }
        }
    }

    // Step 11. Internal iterative deepening for a PV node without a hash move.
    if (pvNode && node.HashMove == 0 && depth >= IidMinDepth) {
        const int d = depth / 2 < depth - IidMinReduction ? depth / 2 : depth - IidMinReduction;
        v = Search(side, alpha, beta, ply, d, true, true);
        if (v <= alpha) Search(side, -Infinity, beta, ply, d, true, true);
        node.HashMove = node.BestMove;
    }

    // Step 12. First move; no evasion means checkmate.
    PvEnd[ply + 1] = ply;
    node.BestMove = 0;
    node.Stage = StageUnscored;
    const bool inCheck = node.InCheck;
    uint32_t m;
    if (inCheck) {
        m = PickEvasion(side, ply);
        if (ForcingList[ply][0] == 0) {
            PvEnd[ply + 1] = ply - 1;
            return ply - (Infinity + 1);
        }
    } else {
        m = PickMove(side, ply);
    }
    const bool singleEvasion = inCheck && ForcingList[ply][0] == 1;

    // Step 13. The move loop.
    for (; m; m = inCheck ? PickEvasion(side, ply) : PickMove(side, ply)) {
        // 13.1 Pawn push to the seventh, or a winning recapture, on the principal variation.
        int ext = 0;
        if (pvNode) {
            const uint32_t previous = Tree[ply - 1].CurrentMove;
            if (IsSafePawnPushToSeventh(side, m))
                ext = 1;
            else if ((m & CaptureFlag) && (previous & CaptureFlag) &&
                     MoveTo(previous) == MoveTo(m) && StaticExchange(side, m) > 0)
                ext = 1;
        }

        // 13.2-13.4 Make it; checks and single evasions extend.
        if (!MakeMove(side, m, ply)) {
            UnmakeMove(side, m, ply);
            continue;
        }
        movesSearched++;
        PrefetchHash(other, ply + 1);
        if (Tree[ply + 1].PawnKey != node.PawnKey) PrefetchPawnEntry(Tree[ply + 1].PawnKey);
        node.CurrentMove = m;
        Tree[ply + 1].InCheck = IsAttacked(side, king);
        if (Tree[ply + 1].InCheck || singleEvasion) ext = 1;
        int newDepth = depth - 1 + ext;

        // 13.5 Futility and the late-move reduction, for quiet moves off the PV.
        int score;
        bool pruned = false;
        if (ext == 0 && !inCheck && !(m & TacticalMask) && !pvNode &&
            !IsPassedPawnMove(side, MovePiece(m), MoveTo(m))) {
            if (depth < FutilityDepthLimit) {
                if (!futilityKnown) {
                    futilityBase = Evaluate(side, ply, ply + 1, FullWindow) +
                                   (depth == 1 ? FutilityMarginDepth1 : FutilityMarginDeeper);
                    futilityKnown = true;
                }
                if (alpha >= futilityBase) {
                    if (futilityBase > best) best = futilityBase;
                    score = futilityBase;
                    pruned = true;
                }
            }
            if (!pruned && depth >= LateMoveMinDepth && movesSearched > LateMoveCount &&
                m != Killers[ply][0] && m != Killers[ply][1])
                newDepth--;
        }

        // 13.6 Search it: the first move with the full window, the rest with a null window
        // first; a reduced move that holds beta is searched again at full depth.
        if (!pruned) {
            if (!pvNode || movesSearched == 1) {
                score = -Search(other, -beta, -alpha, ply + 1, newDepth, true, pvNode);
            } else {
                score = -Search(other, -alpha - 1, -alpha, ply + 1, newDepth, true, false);
                if (score > alpha)
                    score = -Search(other, -beta, -alpha, ply + 1, newDepth, true, true);
            }
            if (newDepth == depth - 2 && score >= beta)
                score = -Search(other, -beta, -alpha, ply + 1, depth - 1, false, false);
        }

        // 13.7-13.9 Take it back; a better score becomes the best, one that holds beta cuts
        // (killers and history learn from it), one above alpha raises it.
        UnmakeMove(side, m, ply);
        if (score > best) {
            best = score;
            node.BestMove = m;
        }
        if (score > alpha) {
            if (score >= beta) {
                StoreLower(side, depth, ply, score, m);
                UpdateKillersAndHistory(m, ply, depth);
                return score;
            }
            alpha = score;
            UpdatePv(ply, m);
            alphaRaised = true;
        }
    }

    // Step 14. No legal move: stalemate, or checkmate when every evasion proved illegal.
    if (movesSearched == 0) return inCheck ? ply - (Infinity + 1) : 0;

    // Step 15. Store the result: exact when alpha was raised, else an upper bound.
    if (alphaRaised)
        StoreExact(side, depth, ply, best, node.BestMove);
    else
        StoreUpper(side, depth, ply, best);
    return best;
}

bool IsRepetition(int ply) {
    const int base = SearchFiftyBase;
    const uint64_t key = Tree[ply].Key;
    int lowest = base + ply - Fifty[ply];
    if (lowest < 1) lowest = 1;
    for (int i = base + ply - 2; i >= lowest; i -= 2)
        if (i < KeyHistorySize && KeyHistory[i] == key) return true;
    return false;
}

bool IsThreefold() {
    int last = Fifty[1] < KeyHistorySize ? Fifty[1] : KeyHistorySize - 1;
    int count = 0;
    for (int k = 1; k <= last; k++)
        if (KeyHistory[k] == Tree[1].Key) count++;
    return count >= 2;
}

void UpdatePv(int ply, uint32_t move) {
    PvTable[ply][ply] = move;
    const int end = PvEnd[ply + 1] < ListPlies ? PvEnd[ply + 1] : ListPlies;
    for (int k = ply + 1; k <= end; k++) PvTable[ply][k] = PvTable[ply + 1][k];
    PvEnd[ply] = end;
}

double ElapsedMilliseconds() {
    LastClock = WallClockDays();
    return (LastClock - SearchStart) * MillisecondsPerDay;
}

bool TimeUp() {
    ClockCountdown = Limits.CheckInterval;
    if (HelperThread) return StopSearchRequested();
    if (OutsideStop()) return true; // which may also restart the clock (a ponder hit)
    return ElapsedMilliseconds() >= Limits.TimeBudget;
}

bool OutsideStop() {
    if (Limits.NodeLimit != 0) {
        const uint64_t nodes = SearchNodes();
        if (nodes >= Limits.NodeLimit) return true;
        // The next check falls on the limit itself; the helpers count towards it meanwhile.
        const uint64_t left = (Limits.NodeLimit - nodes) / uint64_t(SearchThreadCount());
        if (left < uint64_t(ClockCountdown)) ClockCountdown = int32_t(left);
    }
    return ListenHook && ListenHook();
}

bool IsPassedPawnMove(int side, int piece, int to) {
    if (piece != Pawn) return false;
    return side == White ? !(WhitePassedSpan[to] & BlackPawns)
                         : !(BlackPassedSpan[to] & WhitePawns);
}

bool IsMated(int side, int ply) {
    if (!Tree[ply].InCheck) return false;
    GenerateEvasions(side, ply);
    return ForcingList[ply][0] == 0;
}
