// The think: the root move list ordered by quiescence, iterative deepening with a
// full-window search of every root move, the early stops and the once-per-move time extension.
#include <utility>

#include "board/platform.h"
#include "egtb/egtb.h"
#include "movegen/movegen.h"
#include "search/level.h"
#include "search/search.h"

constinit thread_local int32_t IterationDepth;
constinit thread_local uint32_t BestRootMove;
constinit thread_local int32_t RootScore;
constinit thread_local uint32_t RootLine[ListPlies + 1];
constinit thread_local int32_t RootLineEnd;
constinit thread_local TRootFlags RootFlags;
constinit thread_local TSearchLimits Limits;

namespace {

constexpr int32_t IllegalRootScore = -(Infinity + 1);

// The early stops (an easy move, no change of mind, a mate, a quiet table move) wait for an
// iteration deeper than this.
constexpr int EarlyStopAfterDepth = 4;
// The shares of the budget after which an iteration ends the think: with an easy move, and
// with neither a new best move nor a score drop.
constexpr int EasyMoveBudgetShare = 6;
constexpr int SettledBudgetShare = 2;
// The first root move scoring this much below the last iteration's score is a score drop.
constexpr int ScoreDropMargin = 40;
// A root move whose reply scores this much better than the second best is an easy move.
constexpr int EasyMoveMargin = 150;
// Progress lines for each new best root move from this depth on, and the current root move
// (UCI) from this iteration on.
constexpr int NewBestReportDepth = 6;
constexpr int CurrentMoveReportDepth = 11;

// No en-passant capture is open to the side to move after the root move, so a table that
// knows nothing of en passant may judge the position.
bool NoEnPassantPending(int side) {
    const int ep = Tree[2].EpSquare;
    if (!WhitePawns || !BlackPawns || ep == 0) return true;
    return side == White ? !(WhitePawnAttacks[ep] & BlackPawns)
                         : !(BlackPawnAttacks[ep] & WhitePawns);
}

// Keeps only the root moves the interface named, in the list's order; a list that names no legal
// move leaves every move in.
void KeepSearchMoves() {
    if (Limits.SearchMoveCount == 0) return;
    uint32_t* list = MoveList[1];
    int32_t* scores = ForcingScores[1];
    const int n = int(list[0]);
    int kept = 0;
    for (int i = 1; i <= n; i++) {
        for (int k = 0; k < Limits.SearchMoveCount; k++) {
            if (Limits.SearchMoves[size_t(k)] != list[i]) continue;
            kept++;
            list[kept] = list[i];
            scores[kept] = scores[i];
            break;
        }
    }
    if (kept > 0) list[0] = uint32_t(kept);
}

void KeepRootLine() {
    RootLineEnd = PvEnd[1] < ListPlies ? PvEnd[1] : ListPlies;
    for (int k = 1; k <= RootLineEnd; k++) RootLine[k] = PvTable[1][k];
}

// The line of the move the think plays, the last it prints: it shows the totals of a think
// its node limit ended, and a think that found nothing else to print says what it plays.
void ReportRootLine(int depth, int score) {
    for (int k = 1; k <= RootLineEnd; k++) PvTable[1][k] = RootLine[k];
    PvEnd[1] = RootLineEnd;
    Report(depth, score, "e", false);
}

// Whether a score is a mate for the side to move within the mate limit's number of moves.
bool MateLimitReached(int score) {
    return Limits.MateLimit > 0 && score > MateBound &&
           (Infinity - score + 1) / 2 <= Limits.MateLimit;
}

} // namespace

// Score of a root move from the three-piece tables or the four-man distance files, or false
// when they do not answer.
bool ProbeRootTables(int side, uint32_t m, int& score) {
    if (BitCount(Occupied) > 4 || !TablesAvailable || !NoEnPassantPending(side)) return false;
    int v = ProbeThreePieceFile(side ^ 1);
    if (v == NoThreePieceResult) v = ProbeDistanceFile(side ^ 1);
    if (v == NoThreePieceResult) return false;
    TbHits++;
    if (!(m & CaptureFlag)) RootFlags.RootTableQuiet = true;
    if (v > 0) {
        score = 2 * v - Infinity;
    } else if (v == 0) {
        score = 0;
    } else {
        RootFlags.RootTableWin = true;
        score = v == MatedNowResult ? MateAtRoot : 2 * v + MateAtRoot;
    }
    return true;
}

int MakeRootMove(int side, uint32_t m, int number) {
    int ext = IsSafePawnPushToSeventh(side, m) ? 1 : 0;
    const int king = side == White ? Tree[1].BlackKingSquare : Tree[1].WhiteKingSquare;
    MakeMove(side, m, 1);
    if (Protocol == TProtocol::Uci && IterationDepth >= CurrentMoveReportDepth)
        ReportCurrentMove(m, number);
    Tree[2].InCheck = IsAttacked(side, king);
    if (Tree[2].InCheck) ext = 1;
    Tree[1].CurrentMove = m;
    PvEnd[2] = 1; // a move the tables score has no variation of its own
    return ext;
}

void PrepareRootMoves(int side) {
    // Step 1. Quiet moves, then every capture.
    GenerateCaptures(side, 1, {.ForWhite = BlackPieces, .ForBlack = WhitePieces});
    GenerateQuiet(side, 1);
    uint32_t* list = MoveList[1];
    int32_t* scores = ForcingScores[1];
    int n = int(list[0]);
    const int captures = int(ForcingList[1][0]);
    for (int i = 1; i <= captures && n < MaxListMoves; i++) list[++n] = ForcingList[1][i];
    list[0] = uint32_t(n);

    // Steps 2-3. Score each move by a quiescence search of its reply.
    const int king = side == White ? Tree[1].BlackKingSquare : Tree[1].WhiteKingSquare;
    SearchFiftyBase = Fifty[1];
    for (int i = 1; i <= n; i++) {
        const uint32_t m = list[i];
        if (MakeMove(side, m, 1)) {
            Tree[2].InCheck = IsAttacked(side, king);
            scores[i] = -Quiesce(side ^ 1, -Infinity, Infinity, 2, true);
        } else {
            scores[i] = IllegalRootScore;
        }
        UnmakeMove(side, m, 1);
    }

    // Step 4. Stable bubble sort, best first: equal scores keep the generation order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (int i = 1; i < n; i++) {
            if (scores[i + 1] > scores[i]) {
                std::swap(list[i], list[i + 1]);
                std::swap(scores[i], scores[i + 1]);
                swapped = true;
            }
        }
    }

    // Step 5. Drop the illegal moves, all at the end now. (A legal move whose reply scores
    // the impossible +32700 still counts as legal.)
    while (n > 0 && scores[n] == IllegalRootScore) n--;
    list[0] = uint32_t(n);
    KeepSearchMoves();

    // Step 6. One move standing out is an easy move.
    RootFlags.EasyMove = n >= 2 && scores[1] > scores[2] + EasyMoveMargin;
}

void MoveToFront(uint32_t move) {
    uint32_t* list = MoveList[1];
    const int n = int(list[0]);
    for (int i = 1; i <= n; i++) {
        if (list[i] != move) continue;
        for (int j = i; j > 1; j--) list[j] = list[j - 1];
        list[1] = move;
        return;
    }
}

void ExtendTime() {
    if (Limits.MayExtendTime && !RootFlags.TimeExtended) {
        RootFlags.SavedBudget = Limits.TimeBudget;
        Limits.TimeBudget = Limits.HalfTimeLeft;
        RootFlags.TimeExtended = true;
    }
}

int RootSearch(int side, int depth) {
    // Step 1. A full window, and no best move yet.
    const int other = side ^ 1;
    int alpha = -Infinity;
    const int beta = Infinity;
    Tree[1].BestMove = 0;
    PvEnd[1] = 1;
    bool first = true;

    // Step 2. Every root move: the first with the full window, the rest with a null window
    // first; a score drop or a new best move may extend the time.
    const int n = int(MoveList[1][0]);
    for (int i = 1; i <= n; i++) {
        const uint32_t m = MoveList[1][i];
        const int ext = MakeRootMove(side, m, i);

        int score;
        if (!ProbeRootTables(side, m, score)) {
            const int newDepth = depth + ext - 1;
            if (first) {
                score = -Search(other, -beta, -alpha, 2, newDepth, true, true);
                if (score < RootScore - ScoreDropMargin && !StopSearch) {
                    RootFlags.RootScoreDrop = true;
                    RootFlags.EasyMove = false;
                    ExtendTime();
                }
            } else {
                score = -Search(other, -alpha - 1, -alpha, 2, newDepth, true, false);
                if (score > alpha && !StopSearch) {
                    RootFlags.RootNewBest = true;
                    RootFlags.EasyMove = false;
                    ExtendTime();
                    score = -Search(other, -beta, -alpha, 2, newDepth, true, true);
                }
            }
        }
        UnmakeMove(side, m, 1);
        first = false;

        if (score > alpha && !StopSearch) {
            Tree[1].BestMove = m;
            PvTable[1][1] = m;
            UpdatePv(1, m);
            alpha = score;
            if (depth >= NewBestReportDepth) Report(IterationDepth, score, "e", false);
        }
    }
    return alpha;
}

uint32_t Think() {
    // Steps 1-2. The root list; without a legal move the game is over.
    const int side = SideToMove;
    // The clock runs from the request at the latest: ordering the root list is part of the
    // move's time, and its quiescence searches stop when the budget is spent.
    SearchStart = Limits.ClockStart > 0 ? Limits.ClockStart : WallClockDays();
    RootFlags = TRootFlags{};
    ClockCountdown = Limits.CheckInterval;
    StopSearch = false;
    PrepareRootMoves(side);
    if (MoveList[1][0] == 0) {
        // Judged afresh: the record of a committed game move may carry a stale check flag.
        const bool inCheck = side == White ? AttackedByBlack(Tree[1].WhiteKingSquare)
                                           : AttackedByWhite(Tree[1].BlackKingSquare);
        Tree[1].InCheck = inCheck;
        if (inCheck)
            SendMessage(side == White ? "0-1 {Black Mates}" : "1-0 {White Mates}");
        else
            SendMessage("1/2-1/2 {StaleMate}");
        return 0;
    }

    // Step 3. Fresh counters and killers (the clock started before the root list was ordered).
    ResetKillers();
    NodeCount = 0;
    TbHits = 0;
    DeepestPly = 0;
    ReportsSent = 0;
    RootLine[1] = MoveList[1][1];
    RootLineEnd = 1;
    const int32_t orderingScore = ForcingScores[1][1]; // the reply's quiescence score
    ClockCountdown = Limits.CheckInterval;
    StopSearch = false;
    RootScore = -Infinity;

    // Step 4. No choice, no search.
    if (MoveList[1][0] == 1) {
        BestRootMove = MoveList[1][1];
        // The tables' score where they know the move, else the one that ordered it.
        int score = orderingScore;
        MakeMove(side, BestRootMove, 1);
        if (!ProbeRootTables(side, BestRootMove, score)) score = orderingScore;
        UnmakeMove(side, BestRootMove, 1);
        NodeCount = 0; // nothing was searched
        ReportRootLine(1, score);
        return BestRootMove;
    }

    // Steps 5-7. The first move stands as the best until an iteration finds another; the
    // depth limit; the few-pieces flag of the null move's verification.
    SearchFiftyBase = Fifty[1];
    BestRootMove = MoveList[1][1];
    PvTable[1][1] = BestRootMove;
    if (!Limits.DepthLimited) Limits.MaxDepth = MaxSearchDepth;
    // Deeper iterations than the per-ply arrays could never complete, and the table's depth
    // fields and mate bounds assume depths of at most 50.
    // A limit below the first iteration gets the first iteration.
    const int lastDepth = Limits.MaxDepth < FirstIterationDepth ? FirstIterationDepth
                          : Limits.MaxDepth < MaxSearchDepth    ? Limits.MaxDepth
                                                                : MaxSearchDepth;
    int lineDepth = 0; // the iteration RootLine comes from
    FewPieces = BitCount(WhitePieces & ~WhitePawns) < 3 && BitCount(BlackPieces & ~BlackPawns) < 3;

    // Step 8. Iterative deepening, with the helpers.
    StartHelpers(lastDepth);
    for (int d = FirstIterationDepth; d <= lastDepth; d++) {
        if (RootFlags.RootTableWin) break;
        IterationDepth = d;
        RootFlags.RootScoreDrop = false;
        RootFlags.RootNewBest = false;
        const int s = Limits.MultiPv > 1 ? MultiPvRootSearch(side, d) : RootSearch(side, d);
        if (Tree[1].BestMove != 0) {
            BestRootMove = Tree[1].BestMove;
            RootScore = s;
            KeepRootLine();
            lineDepth = d;
            // A move that mates at once is proven even in an iteration the clock cut short.
            if (s == MateAtRoot) RootFlags.MateFound = true;
        }
        if (StopSearch) break;
        NoteLevelIteration();
        // The several-line search has reported its lines itself.
        if (Limits.MultiPv == 1) Report(IterationDepth, s, "e", false);
        if (MateLimitReached(s)) break;
        if (d > EarlyStopAfterDepth && (s > MateBound || s < -MateBound)) break;
        RootFlags.PrevScoreDrop = RootFlags.RootScoreDrop;
        RootFlags.RootScoreDrop = false;
        if (!RootFlags.PrevScoreDrop && Limits.MayExtendTime && RootFlags.TimeExtended) {
            RootFlags.TimeExtended = false;
            Limits.TimeBudget = RootFlags.SavedBudget;
        }
        MoveToFront(BestRootMove);
        const double elapsed = ElapsedMilliseconds();
        if (d > EarlyStopAfterDepth && RootFlags.EasyMove &&
            elapsed > Limits.TimeBudget / EasyMoveBudgetShare &&
            Limits.TimeMode != TTimeMode::FixedPerMove)
            break;
        if (d > EarlyStopAfterDepth && !RootFlags.PrevScoreDrop && !RootFlags.RootNewBest &&
            elapsed > Limits.TimeBudget / SettledBudgetShare &&
            Limits.TimeMode != TTimeMode::FixedPerMove)
            break;
        if (RootFlags.RootTableQuiet && d > EarlyStopAfterDepth) break;
    }

    // Step 9. The best move of the last iteration that found one (the main thread's), or at
    // a level perhaps another of the best few (whose variation is then that move alone).
    StopHelpers();
    BestRootMove = ChooseLevelMove(BestRootMove);
    if (BestRootMove != RootLine[1]) {
        RootLine[1] = BestRootMove;
        RootLineEnd = 1;
        RootFlags.MateFound = false;
    }
    const bool nodeLimitReached = Limits.NodeLimit != 0 && SearchNodes() >= Limits.NodeLimit;
    if (ReportsSent == 0 || nodeLimitReached) {
        if (lineDepth > 0)
            ReportRootLine(lineDepth, RootScore);
        else
            ReportRootLine(FirstIterationDepth, orderingScore);
    }
    return BestRootMove;
}
