// The PGN reader of the book builder and the conversion of games into book lines.
#include "book/pgn.h"

#include <algorithm>
#include <charconv>

#include "board/position.h"

namespace {

constexpr int64_t ProgressGames = 4096;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
// The dot is no delimiter, so "12.Nf3" reaches StripMoveNumber as one token.
bool IsDelimiter(char c) {
    return IsSpace(c) || c == '{' || c == '}' || c == '(' || c == ')' || c == '[' || c == ']' ||
           c == ';';
}
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsResultText(std::string_view token) {
    return token == "1-0" || token == "0-1" || token == "1/2-1/2" || token == "*";
}

void SkipLine(TPgnReader& reader) {
    const size_t end = reader.Text.find('\n', reader.Position);
    reader.Position = end == std::string_view::npos ? reader.Text.size() : end + 1;
}

void SetError(TPgnGame& game, std::string message) {
    if (game.Error.empty()) game.Error = std::move(message);
}

// [Name "Value"], the reader at the '['. A malformed pair spoils the game.
void ReadTag(TPgnReader& reader, TPgnGame& game) {
    const std::string_view text = reader.Text;
    size_t at = reader.Position + 1;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
    const size_t nameStart = at;
    while (at < text.size() && (IsLetter(text[at]) || IsDigit(text[at]) || text[at] == '_')) at++;
    std::string name(text.substr(nameStart, at - nameStart));
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) at++;
    if (name.empty() || at >= text.size() || text[at] != '"') {
        SetError(game, "malformed tag");
        // reader.Position still stands at the '[' here, since only a complete tag moves it, so the
        // line skipped is the one the tag began on.
        return SkipLine(reader);
    }
    std::string value;
    for (at++; at < text.size() && text[at] != '"' && text[at] != '\n'; at++) {
        if (text[at] == '\\' && at + 1 < text.size()) at++;
        value += text[at];
    }
    if (at >= text.size() || text[at] != '"') {
        SetError(game, "malformed tag");
        return SkipLine(reader);
    }
    for (at++; at < text.size() && (text[at] == ' ' || text[at] == '\t'); at++) {
    }
    if (at >= text.size() || text[at] != ']') {
        SetError(game, "malformed tag");
        return SkipLine(reader);
    }
    reader.Position = at + 1;
    game.Tags.emplace_back(std::move(name), std::move(value));
}

// A move number ("12.", "12...") in front of a token, or the whole token.
std::string_view StripMoveNumber(std::string_view token) {
    // "12.Nf3" gives "Nf3", "12..." and "12" give an empty view, and "1-0" or "0-0" stay whole
    // because no dot follows the digits.
    size_t digits = 0;
    while (digits < token.size() && IsDigit(token[digits])) digits++;
    if (digits == 0) return token;
    if (digits == token.size()) return {};
    if (token[digits] != '.') return token;
    token.remove_prefix(digits);
    while (!token.empty() && token[0] == '.') token.remove_prefix(1);
    return token;
}

bool IsCastlingWithZeros(std::string_view token) {
    while (!token.empty() && (token.back() == '+' || token.back() == '#')) token.remove_suffix(1);
    return token == "0-0" || token == "0-0-0";
}

// A missing, partial or unreadable number such as "2400?" gives -1, which is below every positive
// MinElo, so unrated games fail that filter.
int ParseRating(std::string_view text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

} // namespace

// Reads through the game's result, or up to the '[' that begins the next game's tags. An error is
// recorded but does not stop the reading. False means the text ran out with no tag, move or result
// found.
bool ReadPgnGame(TPgnReader& reader, TPgnGame& game) {
    game = TPgnGame{};
    const std::string_view text = reader.Text;
    bool any = false, inMoves = false;
    int depth = 0; // variation nesting
    while (reader.Position < text.size()) {
        size_t& at = reader.Position;
        const char c = text[at];
        if (c == '%' && (at == 0 || text[at - 1] == '\n')) {
            SkipLine(reader);
        } else if (IsSpace(c)) {
            at++;
        } else if (c == '[') {
            // Tags after moves begin the next game: this one had no result.
            if (inMoves) break;
            ReadTag(reader, game);
            any = true;
        } else if (c == '{') {
            const size_t end = text.find('}', at);
            if (end == std::string_view::npos) {
                SetError(game, "comment not closed");
                at = text.size();
            } else {
                at = end + 1;
            }
        } else if (c == ';') {
            SkipLine(reader);
        } else if (c == '(') {
            depth++;
            at++;
            inMoves = any = true;
        } else if (c == ')') {
            if (depth == 0)
                SetError(game, "')' without '('");
            else
                depth--;
            at++;
        } else if (c == '$') {
            for (at++; at < text.size() && IsDigit(text[at]); at++) {
            }
        } else {
            const size_t start = at;
            while (at < text.size() && !IsDelimiter(text[at])) at++;
            // IsDelimiter stops the loop above at once on these, and without this step the reader
            // would never move on. The one-character token is then dropped below for having no
            // letter.
            if (at == start) at++; // a stray '}' or ']'
            const std::string_view token = text.substr(start, at - start);
            // This is empty for a bare "12."; none_of is true for an empty range, so the token is
            // dropped below.
            const std::string_view move = StripMoveNumber(token);
            if (IsResultText(token) || IsResultText(move)) {
                // A result inside a variation does not end the game. When a ')' is missing,
                // results are therefore passed over until the next '[' or the end of the text, and
                // the depth test after the loop records the error.
                if (depth > 0) continue;
                any = true;
                game.Result = std::string(IsResultText(token) ? token : move);
                break;
            }
            if (move == "--" || move == "Z0") {
                if (depth == 0) SetError(game, "null move");
                inMoves = any = true;
                continue;
            }
            // Evaluation glyphs ("!?", "+-", "=") and stray bytes carry no letter; moves do,
            // but for "0-0".
            if (!IsCastlingWithZeros(move) && std::none_of(move.begin(), move.end(), IsLetter))
                continue;
            inMoves = any = true;
            // Moves inside a variation are read past and not stored. inMoves is set for them all
            // the same, so a '[' after them still ends the game.
            if (depth == 0) game.Moves.emplace_back(move);
        }
    }
    if (depth > 0) SetError(game, "variation not closed");
    if (!any) return false;
    // Spoiled games are numbered too, so a reported number is the game's place in the text,
    // counted from 1.
    game.Number = ++reader.Games;
    return true;
}

// The first tag of that name wins, and a missing tag looks like an empty one. The view points into
// game, so it is no longer valid once ReadPgnGame resets that game.
std::string_view PgnTag(const TPgnGame& game, std::string_view name) {
    for (const auto& [tag, value] : game.Tags)
        if (tag == name) return value;
    return {};
}

// Each game read adds one to Games and to exactly one of Bad, Filtered and Kept. The counts add to
// what stats already holds, while the game numbers in reports start again at 1 with each call.
std::vector<TBookLine> LinesFromPgn(std::string_view text, const TPgnOptions& options,
                                    TPgnStats& stats,
                                    const std::function<void(const std::string&)>& report,
                                    const std::function<void(size_t, int64_t)>& progress) {
    const int plies = std::clamp(options.Plies, 1, MaxLinePlies);
    std::vector<TBookLine> lines;
    TPgnReader reader{text, 0, 0};
    TPgnGame game;
    // One builder serves all games, so consecutive games with the same opening reuse its moves; a
    // game that breaks off leaves it ready for the next.
    TLineBuilder builder;
    ResetLineBuilder(builder);
    auto bad = [&](const std::string& why) {
        stats.Bad++;
        if (report) report("game " + std::to_string(game.Number) + ": " + why);
    };

    while (ReadPgnGame(reader, game)) {
        stats.Games++;
        if (progress && stats.Games % ProgressGames == 0) progress(reader.Position, stats.Games);
        if (!game.Error.empty()) {
            bad(game.Error);
            continue;
        }
        if (options.MinElo > 0 && (ParseRating(PgnTag(game, "WhiteElo")) < options.MinElo ||
                                   ParseRating(PgnTag(game, "BlackElo")) < options.MinElo)) {
            stats.Filtered++;
            continue;
        }
        std::string_view result = PgnTag(game, "Result");
        if (result.empty() || result == "*") result = game.Result;
        if (!options.Result.empty() && result != options.Result) {
            stats.Filtered++;
            continue;
        }
        // A game from a set-up position is no line from the start.
        const std::string_view fen = PgnTag(game, "FEN");
        // A FEN tag that gives the initial piece placement does not exclude the game. With no
        // space in the tag, find returns npos and the whole value is compared.
        if (!fen.empty() &&
            fen.substr(0, fen.find(' ')) != "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR") {
            stats.Filtered++;
            continue;
        }

        TBookLine line;
        bool ok = true;
        // Only the first moves up to the limit are parsed: with plies at 20, an illegal move at
        // ply 21 does not count against the game.
        for (size_t k = 0; k < game.Moves.size() && int(k) < plies; k++) {
            const TMoveText added = AddMoveText(builder, line, game.Moves[k]);
            if (added == TMoveText::Illegal) {
                bad("'" + game.Moves[k] + "' at ply " + std::to_string(k + 1) +
                    " is no legal move");
                ok = false;
                break;
            }
            if (added == TMoveText::Unstorable) break;
        }
        if (!ok) continue;
        if (line.Moves.empty()) {
            stats.Filtered++;
            continue;
        }
        stats.Kept++;
        lines.push_back(std::move(line));
    }
    // Position equals the text's size here, as ReadPgnGame returns false only once the text is
    // used up, so the caller gets a last call with everything read.
    if (progress) progress(reader.Position, stats.Games);
    return lines;
}
