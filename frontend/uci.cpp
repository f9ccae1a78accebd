// The UCI entries: identification with its options, the options themselves, and "position"
// with its list of moves.
#include <algorithm>
#include <string>

#include "board/platform.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/options.h"
#include "search/search.h"

namespace {

// The ranges announced by "uci"; values outside them are brought inside.
constexpr int64_t HashMin = 1, HashMax = 256, HashUnit = 8192;
constexpr int64_t PawnHashMin = 1, PawnHashMax = 8, PawnHashUnit = 65536;
constexpr int64_t UciHashEntries = 32768, UciPawnHashEntries = 262144;

// The value after "value", when the word before it is "value".
bool OptionValue(TWords& words, std::string_view& value) {
    if (NextWord(words) != "value") return false;
    value = NextWord(words);
    return true;
}

} // namespace

void UciIdentify() {
    Protocol = TProtocol::Uci;
    SendLine(std::string("id name ") + EngineName);
    SendLine("id author Tessaly");
    SendLine("option name Hash type spin default  1 min 1 max 256");
    SendLine("option name Phash type spin default 4 min 1 max 8");
    SendLine("option name vexilegtbpath type string default \\");
    SendSharedOptions(false);
    ResizeHash(UciHashEntries);
    ResizePawnHash(UciPawnHashEntries);
    SetTableDirectory("\\");
    SendLine("uciok");
}

void UciSetOption(const TLine& line) {
    // The shared options' names and values may hold blanks: "name" up to " value", then the
    // rest of the line, however long (a book's path).
    std::string_view rest = line.Text.substr(std::min(line.Text.size(), line.Word.size() + 1));
    if (rest.starts_with("name ")) {
        rest.remove_prefix(5);
        size_t value = rest.find(" value ");
        std::string_view name = rest.substr(0, value);
        if (SetSharedOption(name, value == rest.npos ? "" : rest.substr(value + 7))) return;
    }

    TWords words{line.Rest};
    if (NextWord(words) != "name") return;
    std::string_view name = NextWord(words), value;
    if (!OptionValue(words, value)) return;
    int64_t n;
    if (name == "Hash" || name == "hash") {
        if (ParseWholeNumber(value, n)) ResizeHash(Clamp(n, HashMin, HashMax) * HashUnit);
    } else if (name == "Phash" || name == "PHash") {
        if (ParseWholeNumber(value, n))
            ResizePawnHash(Clamp(n, PawnHashMin, PawnHashMax) * PawnHashUnit);
    } else if (name == "vexilegtbpath") {
        SetTableDirectory(value);
    }
}

void UciPosition(const TLine& line) {
    std::string_view text = line.Text;
    TWords words{line.Rest};
    std::string_view first = NextWord(words);
    size_t moves = text.find("moves");
    bool placed = true;
    if (first == "startpos") {
        NewGame();
    } else {
        // The position text runs from the word after "fen" up to the blank before "moves".
        size_t start = line.Rest.empty() ? text.size() : size_t(line.Rest.data() - text.data());
        start += first.size() + 1;
        size_t end = moves == std::string_view::npos ? text.size() : moves - 1;
        std::string_view fen = start < end ? text.substr(start, end - start) : std::string_view{};
        NewGame();
        UseBook = false;
        placed = SetGamePosition(fen);
    }
    // Moves meant for a position that was refused would be played on another one.
    if (moves == std::string_view::npos || !placed) return;
    size_t firstMove = moves + 6;
    TWords list{firstMove < text.size() ? text.substr(firstMove) : std::string_view{}};
    while (!AtEnd(list)) {
        std::string_view word = NextWord(list);
        if (word.empty()) break;
        if (!LooksLikeMoveText(word)) continue;
        uint32_t move = LegalMoveFromText(word);
        if (!move) break; // the rest would follow from a position the board does not have
        PlayGameMove(move);
    }
}
