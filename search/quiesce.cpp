// The quiescence search: stand pat or try captures and promotions (thinned by a futility
// margin on the targets), every evasion when in check, and quiet checks along forcing lines.
#include "eval/eval.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// A capture target stays only when taking it could lift the static evaluation to alpha with
// this much to spare.
constexpr int ThinningMargin = 100;

// Steps 7.5 and 7.6: true when the move refutes the node.
inline bool TakeScore(int score, uint32_t move, int ply, int beta, int& alpha, int& best) {
    if (score > best) {
        best = score;
        Tree[ply].BestMove = move;
    }
    if (score > alpha) {
        if (score >= beta) return true;
        alpha = score;
        PvEnd[ply] = ply - 1;
        UpdatePv(ply, move);
    }
    return false;
}

// Removes from one side's capture targets every kind whose value does not exceed `margin`, the
// gap between alpha and the evaluation less ThinningMargin.
inline void ThinTargets(Bitboard& targets, int margin, Bitboard pawns, Bitboard minors,
                        Bitboard rooks, Bitboard queens) {
    if (margin >= PieceValues[Pawn]) targets &= ~pawns;
    if (margin >= PieceValues[Knight]) targets &= ~minors;
    if (margin >= PieceValues[Rook]) targets &= ~rooks;
    if (margin >= PieceValues[Queen]) targets &= ~queens;
}

} // namespace

int Quiesce(int side, int alpha, int beta, int ply, bool checks) {
    PvEnd[ply] = ply - 1; // an early return leaves no stale variation for the parent
    if (ply > DeepestPly) DeepestPly = ply;

    // Steps 1-4. Horizon, fifty moves, repetition, mate distance. The clock too: in a board
    // full of queens a single quiescence search can run for a minute, so it stops with the
    // search and answers with the static evaluation (never a bound that could pass for mate).
    if (ply >= MaxPly) return Evaluate(side, ply, ply, {alpha, beta});
    if (ClockCountdown <= 0 && TimeUp()) StopSearch = true;
    if (StopSearch) return Evaluate(side, ply, ply, {alpha, beta});
    if (Fifty[ply] >= FiftyMoveLimit) return 0;
    RecordKey(SearchFiftyBase + ply, Tree[ply].Key);
    if (IsRepetition(ply)) return 0;
    if (alpha > Infinity - ply) return alpha;

    // Step 5. Node set-up.
    const int other = side ^ 1;
    const int king = side == White ? Tree[ply].BlackKingSquare : Tree[ply].WhiteKingSquare;
    Tree[ply].BestMove = 0;
    int best = -Infinity;
    bool onlyMove = false;
    const bool inCheck = Tree[ply].InCheck;
    uint32_t* list = ForcingList[ply];
    int32_t* scores = ForcingScores[ply];
    TCaptureTargets targets{};

    // Step 6. Generate and score.
    if (inCheck) {
        GenerateEvasions(side, ply);
        const int count = int(list[0]);
        if (count == 0) return ply - (Infinity + 1);
        onlyMove = count == 1;
        for (int i = 1; i <= count; i++) {
            uint32_t m = list[i];
            scores[i] = (m & TacticalMask) ? TacticalScore(m) : History[MovePiece(m)][MoveTo(m)];
        }
    } else {
        const int e = Evaluate(side, ply, ply, {alpha, beta});
        best = e > -Infinity ? e : -Infinity;
        if (e > alpha) {
            if (e >= beta) return e;
            alpha = e;
        }
        targets = {.ForWhite = BlackPieces, .ForBlack = WhitePieces};
        const int margin = alpha - e - ThinningMargin;
        ThinTargets(targets.ForBlack, margin, WhitePawns, WhiteKnights | WhiteBishops, WhiteRooks,
                    WhiteQueens);
        ThinTargets(targets.ForWhite, margin, BlackPawns, BlackKnights | BlackBishops, BlackRooks,
                    BlackQueens);
        GenerateCaptures(side, ply, targets);
        const int count = int(list[0]);
        for (int i = 1; i <= count; i++) scores[i] = TacticalScore(list[i]);
    }

    // Step 7. Captures or evasions, best score first by exchanging with every better one.
    const int count = int(list[0]);
    for (int i = 1; i <= count; i++) {
        uint32_t m = list[i];
        int32_t s = scores[i];
        for (int j = i + 1; j <= count; j++) {
            if (scores[j] > s) {
                uint32_t nextMove = list[j];
                int32_t nextScore = scores[j];
                list[j] = m;
                scores[j] = s;
                m = nextMove;
                s = nextScore;
            }
        }
        list[i] = m;
        scores[i] = s;
        if (!inCheck && !ExchangeCannotLose(m) && StaticExchange(side, m) < 0) continue;
        if (!MakeMove(side, m, ply)) {
            UnmakeMove(side, m, ply);
            continue;
        }
        if (Tree[ply + 1].PawnKey != Tree[ply].PawnKey) PrefetchPawnEntry(Tree[ply + 1].PawnKey);
        Tree[ply + 1].InCheck = IsAttacked(side, king);
        const bool childChecks = checks && (onlyMove || Tree[ply + 1].InCheck);
        const int score = -Quiesce(other, -beta, -alpha, ply + 1, childChecks);
        UnmakeMove(side, m, ply);
        if (TakeScore(score, m, ply, beta, alpha, best)) return score;
    }

    // Step 8. Quiet checks, in generation order.
    if (checks && !inCheck) {
        GenerateChecks(side, ply, 0, targets);
        const int checkCount = int(list[0]);
        for (int i = 1; i <= checkCount; i++) {
            const uint32_t m = list[i];
            if (scores[i] != DiscoveredCheckMark && StaticExchange(side, m) < 0) continue;
            if (!MakeMove(side, m, ply)) {
                UnmakeMove(side, m, ply);
                continue;
            }
            Tree[ply + 1].InCheck = IsAttacked(side, king);
            // A move that turns out not to check cannot change anything here.
            const int score =
                Tree[ply + 1].InCheck ? -Quiesce(other, -beta, -alpha, ply + 1, true) : best;
            UnmakeMove(side, m, ply);
            if (TakeScore(score, m, ply, beta, alpha, best)) return score;
        }
    }

    // Step 9. No move reached alpha: the best score found (the stand-pat among them).
    return best;
}
