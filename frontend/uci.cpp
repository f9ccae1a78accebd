// The UCI entries: identification with its options, the options themselves, "position" with
// its list of moves, and the search limits of "go".
#include <string>

#include "board/castling.h"
#include "board/platform.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "frontend/options.h"
#include "search/search.h"

bool PositionRefused, UciGoClocked, UciPonder;

namespace {

// The ranges announced by "uci"; values outside them are brought inside.
constexpr int64_t PawnHashMin = 1, PawnHashMax = 8; // megabytes

void SetHash(std::string_view value) {
    int64_t n;
    if (ParseWholeNumber(value, n)) ResizeHashMegabytes(n);
}

void SetPawnHash(std::string_view value) {
    int64_t n;
    if (ParseWholeNumber(value, n))
        ResizePawnHashBytes(Clamp(n, PawnHashMin, PawnHashMax) * Megabyte);
}

void SetPonder(std::string_view value) {
    if (SameWordAnyCase(value, "true") || SameWordAnyCase(value, "false"))
        UciPonder = SameWordAnyCase(value, "true");
}

void SetMultiPv(std::string_view value) {
    int64_t n;
    if (ParseWholeNumber(value, n)) Limits.MultiPv = int32_t(Clamp(n, 1, MaxMultiPv));
}

// Castling then goes out as the king taking its own rook, and comes in that way too.
void SetChess960(std::string_view value) {
    if (SameWordAnyCase(value, "true") || SameWordAnyCase(value, "false"))
        Chess960 = SameWordAnyCase(value, "true");
}

void SetThreads(std::string_view value) {
    int64_t n;
    if (ParseWholeNumber(value, n)) SetSearchThreads(int(Clamp(n, 1, MaxSearchThreads)));
}

// The defaults of the options the configuration file sets: its values.
std::string HashDefault() {
    return std::to_string(
        Clamp(ConfiguredTables.HashBytes / Megabyte, HashMinMegabytes, HashMaxMegabytes));
}
std::string PawnHashDefault() {
    return std::to_string(Clamp(ConfiguredTables.PawnBytes / Megabyte, PawnHashMin, PawnHashMax));
}
std::string TablePathDefault() { return ConfiguredTables.TablePath; }
std::string False() { return "false"; }
std::string One() { return "1"; }

struct TOption {
    std::string_view Name;
    std::string_view Type;    // "spin", "check" or "string"
    std::string_view Range;   // of a spin: " min 1 max 16"
    std::string (*Default)(); // announced and applied by "uci"
    void (*Set)(std::string_view value);
    bool Configured; // from the configuration file, whose exact value "uci" puts back
};

const TOption Options[] = {
    {"Hash", "spin", " min 1 max 65536", HashDefault, SetHash, true},
    {"Phash", "spin", " min 1 max 8", PawnHashDefault, SetPawnHash, true},
    {"vexilegtbpath", "string", "", TablePathDefault, SetTableDirectory, true},
    {"Ponder", "check", "", False, SetPonder, false},
    {"MultiPV", "spin", " min 1 max 16", One, SetMultiPv, false},
    {"UCI_Chess960", "check", "", False, SetChess960, false},
    {"Threads", "spin", " min 1 max 256", One, SetThreads, false},
};

// The rest of the line after the command word and its blanks, uncut.
std::string_view Arguments(const TLine& line) {
    return SkipBlanks(line.Text.substr(line.Word.size()));
}

} // namespace

void UciIdentify() {
    Protocol = TProtocol::Uci;
    MessagePrefix = "info string ";
    SendLine(std::string("id name ") + EngineName);
    SendLine("id author Tessaly");
    for (const TOption& option : Options)
        SendLine("option name " + std::string(option.Name) + " type " + std::string(option.Type) +
                 " default " + option.Default() + std::string(option.Range));
    SendSharedOptions(false);
    ApplyConfiguredTables();
    for (const TOption& option : Options)
        if (!option.Configured) option.Set(option.Default());
    SendLine("uciok");
}

void UciSetOption(const TLine& line) {
    // "setoption name NAME [value VALUE]": the name and the value may both hold blanks.
    std::string_view text = Arguments(line);
    if (text.substr(0, 4) != "name" || text.size() < 5 || !IsBlank(text[4])) return;
    text.remove_prefix(5);
    size_t at = text.find(" value ");
    std::string_view name = text.substr(0, at);
    bool valued = at != std::string_view::npos;
    if (!valued && name.size() >= 6 && name.substr(name.size() - 6) == " value") {
        // "value" at the very end, with nothing after it: an empty value.
        name.remove_suffix(6);
        at = text.size();
        valued = true;
    }
    std::string_view value = at + 7 <= text.size() ? text.substr(at + 7) : std::string_view{};
    // Blanks around the name and before the value separate words, like single ones.
    name = SkipBlanks(name);
    while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
    value = SkipBlanks(value);
    if (SetSharedOption(name, value)) return;
    for (const TOption& option : Options) {
        if (!SameWordAnyCase(name, option.Name)) continue;
        if (valued) option.Set(value); // none of these is a button
        return;
    }
    TellUser("Unknown option: " + std::string(name));
}

namespace {

// The last "position" line taken whole; empty before the first.
std::string AcceptedPosition;

// Sets up the position of a "position" line; false, with the word in `illegal`, when a move of
// its list is not legal there (words that are no move text at all are passed over).
bool ApplyPosition(std::string_view text, std::string& illegal) {
    const TLine line = SplitLine(text);
    text = line.Text;
    TWords words{Arguments(line)};
    std::string_view first = NextWord(words);
    size_t moves = text.find("moves");
    bool placed = true;
    if (first == "startpos") {
        ResetGamePosition();
    } else {
        // The position text runs from the word after "fen" up to the blank before "moves".
        size_t start = line.Rest.empty() ? text.size() : size_t(line.Rest.data() - text.data());
        start += first.size() + 1;
        size_t end = moves == std::string_view::npos ? text.size() : moves - 1;
        std::string_view fen = start < end ? text.substr(start, end - start) : std::string_view{};
        ResetGamePosition();
        UseBook = false;
        placed = SetGamePosition(fen);
    }
    // Until a position is accepted the engine has none the interface knows.
    PositionRefused = !placed;
    // Moves meant for a position that was refused would be played on another one.
    if (moves == std::string_view::npos || !placed) return true;
    size_t firstMove = moves + 6;
    TWords list{firstMove < text.size() ? text.substr(firstMove) : std::string_view{}};
    while (!AtEnd(list)) {
        std::string_view word = NextWord(list);
        if (word.empty()) break;
        if (!LooksLikeMoveText(word)) continue;
        uint32_t move = LegalMoveFromText(word);
        if (!move) {
            illegal = word;
            return false;
        }
        PlayGameMove(move);
    }
    return true;
}

} // namespace

void UciPosition(const TLine& line) {
    const bool refused = PositionRefused;
    std::string illegal;
    if (ApplyPosition(line.Text, illegal)) {
        if (!PositionRefused) AcceptedPosition = line.Text;
        return;
    }
    // Half a list would leave a position the interface does not have.
    TellUser("Illegal move: " + illegal);
    UciRestorePosition();
    PositionRefused = refused;
}

void UciRestorePosition() {
    std::string illegal;
    if (AcceptedPosition.empty())
        ResetGamePosition();
    else
        ApplyPosition(AcceptedPosition, illegal);
}

void UciGo(const TLine& line) {
    const std::string_view arguments = Arguments(line);
    ClearThinkLimits();
    Limits.DepthLimited = false;
    ClockUciGo(arguments);
    bool clock = false, limit = false, immediate = false;
    TWords words{arguments};
    while (!AtEnd(words)) {
        const std::string_view name = NextWord(words);
        int64_t x = 0;
        if (IsClockWord(name)) {
            TWords peek = words;
            clock = clock || ParseSaturatedNumber(NextWord(peek), x);
        } else if (name == "infinite") {
            Limits.Infinite = true;
        } else if (name == "ponder") {
            Limits.Pondering = true;
        } else if (name == "depth" || name == "nodes" || name == "mate") {
            TWords peek = words;
            if (!ParseSaturatedNumber(NextWord(peek), x)) continue; // no number: nothing changes
            words = peek;
            if (name == "depth") {
                Limits.MaxDepth = int32_t(Clamp(x, 0, MaxSearchDepth));
                Limits.DepthLimited = true;
                limit = true;
            } else if (x <= 0) {
                immediate = true; // no nodes, or a mate in none: the move of depth 0
            } else if (name == "nodes") {
                Limits.NodeLimit = uint64_t(x);
                limit = true;
            } else {
                Limits.MateLimit = int32_t(Clamp(x, 1, MaxSearchDepth));
                limit = true;
            }
        } else if (name == "searchmoves") {
            // Moves up to the first word that is not a legal move.
            for (TWords peek = words; !AtEnd(peek); words = peek) {
                const uint32_t move = LegalMoveFromText(NextWord(peek));
                if (!move || Limits.SearchMoveCount >= MaxListMoves) break;
                Limits.SearchMoves[size_t(Limits.SearchMoveCount++)] = move;
            }
        }
    }
    if (immediate) {
        Limits.MaxDepth = 0;
        Limits.DepthLimited = limit = true;
    }
    UciGoClocked = clock;
    // Nothing says when to stop: the interface will.
    if (!clock && !limit) Limits.Infinite = true;
}
