// Progress lines while thinking: the xboard thinking line or the UCI "info" line, and the UCI
// current-move line.
#include <string>

#include "board/platform.h"
#include "movegen/movegen.h"
#include "search/search.h"

TProtocol Protocol = TProtocol::Console;
bool PostMode;
int32_t ReportedLine;
int32_t ReportsSent;

namespace {

// Every move of the root's variation followed by one blank.
void AppendVariation(std::string& line) {
    for (int k = 1; k <= PvEnd[1] && k < ListPlies + 1; k++) {
        line += MoveToText(PvTable[1][k]);
        line += ' ';
    }
}

} // namespace

void Report(int depth, int score, const char* bound, bool kibitz) {
    if (Limits.Silent || HelperThread) return;
    ReportsSent++;
    if (!PostMode) {
        SendLine("");
        return;
    }
    const double elapsed = ElapsedMilliseconds();
    const uint64_t nodes = SearchNodes(), tbHits = SearchTbHits();

    // Milliseconds for UCI, centiseconds for xboard; a clock gone astray shows as 0.
    const int64_t t = elapsed < 0 || elapsed > 1e7 ? 0 : int64_t(elapsed);
    const int64_t nps = t > 0 ? int64_t(nodes * 1000 / uint64_t(t)) : 0;
    const std::string seldepth = std::to_string(DeepestPly > 1 ? DeepestPly - 1 : depth);
    // A mate in n plies (Infinity - n): mate in (n + 1) / 2 moves, or mated in n / 2. The
    // tables' mates lie further from Infinity than the search's.
    constexpr int32_t ShownAsMate = Infinity - 700;
    const bool mate = score > ShownAsMate || score < -ShownAsMate;
    const int mateMoves = score > 0 ? (Infinity - score + 1) / 2 : -((Infinity + score) / 2);

    std::string line;
    if (Protocol == TProtocol::Xboard) {
        const int shown = !mate           ? score
                          : mateMoves > 0 ? XboardMate + mateMoves
                                          : mateMoves - XboardMate;
        // The optional fields (selective depth, speed, table hits) end with a tab.
        line = std::to_string(depth) + ' ' + std::to_string(shown) + ' ' + std::to_string(t / 10) +
               ' ' + std::to_string(nodes) + ' ' + seldepth + ' ' + std::to_string(nps) + ' ' +
               std::to_string(tbHits) + '\t';
    } else {
        line = "info depth " + std::to_string(depth) + " seldepth " + seldepth + ' ';
        if (ReportedLine > 0) line += "multipv " + std::to_string(ReportedLine) + ' ';
        line += "time " + std::to_string(t) + " nodes " + std::to_string(nodes) + ' ';
        if (t > 250) line += "nps " + std::to_string(nps) + ' ';
        line += "hashfull " + std::to_string(HashFullPermille()) + ' ';
        if (mate)
            line += "score mate " + std::to_string(mateMoves) + ' ';
        else
            line += "score cp " + std::to_string(score) + ' ';
        if (bound[0] == 'l')
            line += "upperbound ";
        else if (bound[0] == 'h')
            line += "lowerbound ";
        if (tbHits > 0) line += "tbhits " + std::to_string(tbHits) + ' ';
        line += "pv ";
    }
    AppendVariation(line);
    SendLine(line);
    if (kibitz) SendLine("tellics kibitz " + line);
}

void ReportCurrentMove(uint32_t move, int number) {
    if (HelperThread) return;
    SendLine("info currmove " + MoveToText(move) + " currmovenumber " + std::to_string(number));
}
