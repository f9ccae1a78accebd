// The EPD test-suite runner.
#include "frontend/epd.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "board/platform.h"
#include "board/position.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// Test suites run to thousands of lines; a file far larger is not one.
constexpr uintmax_t MaxEpdBytes = uintmax_t(64) << 20;

bool IsFileLetter(char c) { return c >= 'a' && c <= 'h'; }

// The word of `text` around position i: between blanks, the line's start and ";".
std::string_view WordAround(std::string_view text, size_t i) {
    size_t start = text.find_last_of(' ', i), end = text.find_first_of(" ;", i);
    start = start == std::string_view::npos ? 0 : start + 1;
    return text.substr(start, end == std::string_view::npos ? end : end - start);
}

// The four fields of an EPD position; what follows them are operations, not clocks.
std::string_view EpdPosition(std::string_view line) {
    size_t end = 0;
    for (int field = 0; field < 4; field++) {
        while (end < line.size() && line[end] == ' ') end++;
        while (end < line.size() && line[end] != ' ') end++;
    }
    return line.substr(0, end);
}

} // namespace

TBestMoveParse ParseBestMoves(std::string_view text, std::vector<TBestMove>& moves,
                              std::string_view* unreadable) {
    int kind = Pawn;
    for (size_t i = 0;; i++) {
        if (i >= text.size()) return BestMoveBadTag; // the list must end with ";"
        char c = text[i];
        if (c == ';') return BestMovesRead;
        if (c == ' ' || c == 'x' || c == '+' || (c >= '1' && c <= '8')) continue;
        if (KindFromLetter(c) > Pawn) {
            kind = KindFromLetter(c);
            continue;
        }
        if (!IsFileLetter(c)) return BestMoveBadTag;
        char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (next == 'x')
            i += 2; // file of a capturing pawn
        else if (IsFileLetter(next))
            i += 1; // disambiguating file
        int square = SquareFromText(text.substr(i, 2));
        if (square == NoSquare) {
            if (unreadable) *unreadable = WordAround(text, i);
            return BestMoveBadSquare;
        }
        moves.push_back({kind, square});
        kind = Pawn;
        i++; // past the square name
    }
}

void RunEpdTest(std::string_view fileName, int seconds) {
    const std::string name(fileName);
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) {
        // A device or a FIFO has no end to wait for.
        SendLine(std::filesystem::exists(name, error) ? "Not a regular file: " + name
                                                      : std::string("File not found!"));
        return;
    }
    if (std::filesystem::file_size(name, error) > MaxEpdBytes) {
        SendLine("File larger than " + std::to_string(MaxEpdBytes) + " bytes: " + name);
        return;
    }
    std::ifstream file{name};
    if (!file) {
        SendLine("File not found!");
        return;
    }
    Limits.TimeBudget = seconds * 1000;
    int solved = 0, unsolved = 0;
    uint64_t nodeTotal = 0;
    int32_t secondTotal = 0;
    auto verdict = [&](bool hit) {
        SendLine(hit ? "Solved!" : "Not Solved!");
        (hit ? solved : unsolved)++;
        SendLine("Solved " + std::to_string(solved) + " from " + std::to_string(solved + unsolved));
    };
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t bm = line.find("bm");
        if (bm == std::string::npos || bm + 2 >= line.size()) break;
        std::vector<TBestMove> best;
        std::string_view unreadable;
        TBestMoveParse parse =
            ParseBestMoves(std::string_view(line).substr(bm + 2), best, &unreadable);
        if (parse == BestMoveBadSquare) {
            // One bad move does not spoil the suite: the position counts as not solved.
            SendLine("Unreadable best move: " + std::string(unreadable));
            verdict(false);
            continue;
        }
        if (parse == BestMoveBadTag) {
            SendLine("Error in BestMove tag!");
            return;
        }
        if (best.empty()) {
            SendLine("Not found any Bm tag!");
            return;
        }
        // A position the set-up refuses is not thought about (the previous one would be).
        bool hit = false;
        if (SetGamePosition(EpdPosition(std::string_view(line).substr(0, bm)))) {
            uint32_t move = Think();
            if (LongWorkStopped()) break;
            // Read the clock here: a think that ends before its first report (a forced move, an
            // early mate) leaves LastClock at whatever an earlier think set.
            LastClock = WallClockDays();
            nodeTotal += SearchNodes();
            secondTotal += int32_t(std::nearbyint((LastClock - SearchStart) * SecondsPerDay));
            int piece = PieceAt(MoveFrom(move));
            for (const TBestMove& b : best)
                hit |=
                    move != 0 && (piece < 0 ? -piece : piece) == b.Kind && MoveTo(move) == b.Square;
        }
        verdict(hit);
    }
    // A total of zero seconds has no speed to speak of: report 0 rather than divide by it.
    uint64_t speed = secondTotal > 0 ? nodeTotal / uint64_t(secondTotal) : 0;
    SendLine("Tested " + std::to_string(solved + unsolved) + " positions. Solved " +
             std::to_string(solved) + " positions. Searched " + std::to_string(nodeTotal) +
             " nodes on " + std::to_string(secondTotal) + " seconds. Search speed- " +
             std::to_string(speed) + " nps");
}
