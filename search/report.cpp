// Progress lines while thinking: the xboard thinking line or the UCI "info" line, and the UCI
// current-move line.
#include <string>

#include "board/platform.h"
#include "movegen/movegen.h"
#include "search/search.h"

TProtocol Protocol = TProtocol::Console;
bool PostMode;
int32_t ReportedLine;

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
    if (Limits.Silent) return;
    if (!PostMode) {
        SendLine("");
        return;
    }
    const double elapsed = ElapsedMilliseconds();

    // Mate in n plies (32700 - n) is shown as 32767 - n.
    int s = score;
    if (s > MateBound) s += 67;
    if (s < -MateBound) s -= 67;
    // Milliseconds for UCI, centiseconds for xboard; a clock gone astray shows as 0.
    const int64_t t = elapsed < 0 || elapsed > 1e7 ? 0 : int64_t(elapsed);

    std::string line;
    if (Protocol == TProtocol::Xboard) {
        line = std::to_string(depth) + ' ' + std::to_string(s) + ' ' + std::to_string(t / 10) +
               ' ' + std::to_string(NodeCount) + ' ';
    } else {
        line = "info depth " + std::to_string(depth) + ' ';
        if (ReportedLine > 0) line += "multipv " + std::to_string(ReportedLine) + ' ';
        line += "time " + std::to_string(t) + " nodes " + std::to_string(NodeCount) + ' ';
        if (t > 250) line += "nps " + std::to_string(int64_t(NodeCount) * 1000 / t) + ' ';
        if (s > 32000 || s < -32000) {
            int mate = s > 0 ? (32768 - s) / 2 : -((s + 32767) / 2);
            line += "score mate " + std::to_string(mate) + ' ';
        } else {
            line += "score cp " + std::to_string(s) + ' ';
        }
        if (bound[0] == 'l')
            line += "upperbound ";
        else if (bound[0] == 'h')
            line += "lowerbound ";
        if (TbHits > 0) line += "tbhits " + std::to_string(TbHits) + ' ';
        line += "pv ";
    }
    AppendVariation(line);
    SendLine(line);
    if (kibitz) SendLine("tellics kibitz " + line);
}

void ReportCurrentMove(uint32_t move, int number) {
    SendLine("info currmove " + MoveToText(move) + " currmovenumber " + std::to_string(number));
}
