// The root search that reports several lines: each root move is searched against the weakest
// of the best lines found so far in the iteration, so that the best MultiPv moves get exact
// scores and variations of their own.
#include <algorithm>
#include <array>

#include "movegen/movegen.h"
#include "search/search.h"

namespace {

std::array<TRootLine, MaxListMoves + 1> Lines;

void ShowLine(const TRootLine& line) {
    for (int j = 1; j <= line.End; j++) PvTable[1][j] = line.Pv[size_t(j)];
    PvEnd[1] = line.End;
}

// Prints the best `count` lines with their rank and leaves the best one in PvTable[1].
void ReportLines(int depth, int count) {
    for (int k = 1; k <= count; k++) {
        const TRootLine& line = Lines[size_t(k)];
        if (line.Score == NotALine) continue;
        ShowLine(line);
        ReportedLine = k;
        Report(depth, line.Score, "e", false);
    }
    ReportedLine = 0;
    ShowLine(Lines[1]);
}

} // namespace

const TRootLine& CompletedRootLine(int rank) { return Lines[size_t(rank)]; }

int MultiPvRootSearch(int side, int depth) {
    const int other = side ^ 1;
    const int n = int(MoveList[1][0]);
    const int wanted = std::min(Limits.MultiPv, n);
    Tree[1].BestMove = 0;
    int best = -Infinity;
    // Scores of the lines completed in this iteration, best first.
    std::array<int32_t, MaxMultiPv> top;
    int topCount = 0;

    for (int i = 1; i <= n; i++) {
        const uint32_t m = MoveList[1][i];
        TRootLine& line = Lines[size_t(i)];
        line.Move = m;
        line.Score = NotALine;
        // A move must beat the weakest of the best lines to be one of them.
        const int alpha = topCount < wanted ? -Infinity : top[size_t(wanted - 1)];
        const int ext = MakeRootMove(side, m, i);

        int score;
        if (!ProbeRootTables(side, m, score)) {
            const int newDepth = depth + ext - 1;
            if (alpha == -Infinity) {
                score = -Search(other, -Infinity, Infinity, 2, newDepth, true, true);
            } else {
                score = -Search(other, -alpha - 1, -alpha, 2, newDepth, true, false);
                if (score > alpha && !StopSearch)
                    score = -Search(other, -Infinity, -alpha, 2, newDepth, true, true);
            }
        }
        UnmakeMove(side, m, 1);
        if (StopSearch) break;
        if (score <= alpha) continue;

        UpdatePv(1, m);
        line.Score = score;
        line.End = PvEnd[1];
        for (int j = 1; j <= line.End; j++) line.Pv[size_t(j)] = PvTable[1][j];
        int at = std::min(topCount, wanted - 1);
        while (at > 0 && top[size_t(at - 1)] < score) {
            top[size_t(at)] = top[size_t(at - 1)];
            at--;
        }
        top[size_t(at)] = score;
        if (topCount < wanted) topCount++;
        if (score > best) {
            if (i > 1) RootFlags.RootNewBest = true;
            best = score;
            Tree[1].BestMove = m;
        }
    }
    if (StopSearch) {
        // The variation of the move the think will play, as the plain search leaves it.
        for (int i = 1; i <= n; i++)
            if (Tree[1].BestMove != 0 && Lines[size_t(i)].Move == Tree[1].BestMove)
                ShowLine(Lines[size_t(i)]);
        return best;
    }

    // Best first for the report and the next iteration; equal scores keep their order.
    std::stable_sort(Lines.begin() + 1, Lines.begin() + n + 1,
                     [](const TRootLine& a, const TRootLine& b) { return a.Score > b.Score; });
    for (int i = 1; i <= n; i++) MoveList[1][i] = Lines[size_t(i)].Move;
    ReportLines(IterationDepth, wanted);
    return best;
}
