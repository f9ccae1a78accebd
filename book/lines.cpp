// Book lines in their two stored forms: the engine's byte file and the text source, both
// read back through the line walker so that every stored move is a legal one.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "board/move.h"
#include "board/tables.h"
#include "book/walker.h"

namespace {

// The board square of a square code, or -1 for a byte that names none.
int SquareOfCode(uint8_t code) {
    // Mailbox holds 120 cells offset by 10, so code 109 reads the last cell and the bound must be
    // tested first. BookSquare reads unknown bytes as a1; here they give -1, so that DecodeBook
    // can count the line as bad.
    if (code >= 110 || !Mailbox[code + 10].OnBoard) return -1;
    return Mailbox[code + 10].Square;
}

int CommonPrefix(const std::vector<uint32_t>& a, const uint32_t* b, int bLength) {
    int k = 0;
    while (k < int(a.size()) && k < bLength && a[k] == b[k + 1]) k++;
    return k;
}

std::vector<std::string_view> SplitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool IsResult(std::string_view word) {
    return word == "1-0" || word == "0-1" || word == "1/2-1/2" || word == "*";
}

} // namespace

// The byte file stores only the two squares, and CompleteBookMove turns every promotion into a
// queen, so any other promotion would come back as a different move.
bool StorableInBook(uint32_t move) {
    return !(move & PromotionFlag) || MovePromotion(move) == Queen;
}

void ResetLineBuilder(TLineBuilder& builder) {
    ResetWalker(builder.Walker);
    builder.Written.clear();
}

// Appends one move, keeping the line's moves equal to the walker's first ones. After "e4 e5 Nf3",
// a new line "e4 e5 Nc3" takes its first two moves from the walker without parsing; the third pops
// to depth 2 and is parsed there. No length limit is tested here, so callers stop at MaxLinePlies
// themselves.
TMoveText AddMoveText(TLineBuilder& builder, TBookLine& line, std::string_view text) {
    TLineWalker& walker = builder.Walker;
    const int depth = int(line.Moves.size());
    if (walker.Depth > depth && depth < int(builder.Written.size()) &&
        builder.Written[size_t(depth)] == text) {
        line.Moves.push_back(walker.Moves[depth + 1]);
        return TMoveText::Added;
    }
    // Written[i] is the text of walker.Moves[i + 1], so both are cut to the same depth. Doing it
    // before parsing keeps them in step even when the move is then refused.
    PopTo(walker, depth);
    builder.Written.resize(size_t(depth));
    const uint32_t move = ParseMoveText(walker, text);
    if (!move) return TMoveText::Illegal;
    if (!StorableInBook(move)) return TMoveText::Unstorable;
    PushMove(walker, move);
    builder.Written.emplace_back(text);
    line.Moves.push_back(move);
    return TMoveText::Added;
}

// Joins equal move sequences at the place of the first one, adding up their counts; empty lines
// and counts of zero or less drop out.
void MergeLines(std::vector<TBookLine>& lines) {
    std::unordered_map<std::string, size_t> seen;
    std::vector<TBookLine> merged;
    for (TBookLine& line : lines) {
        if (line.Moves.empty() || line.Count <= 0) continue;
        std::string key(reinterpret_cast<const char*>(line.Moves.data()),
                        line.Moves.size() * sizeof(uint32_t));
        auto [place, fresh] = seen.emplace(std::move(key), merged.size());
        if (fresh)
            merged.push_back(std::move(line));
        else
            merged[place->second].Count += line.Count;
    }
    lines = std::move(merged);
}

// Cuts a line of Count 1 one move after it parts from all the others. With e4 e5 Nf3 Nc6 and e4 e5
// Nc3 Nf6, two moves are shared, so each line keeps three.
void TrimSingleTails(std::vector<TBookLine>& lines) {
    // In sorted order the lines that share a line's first moves stand next to it.
    std::vector<size_t> order(lines.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return lines[a].Moves < lines[b].Moves; });
    auto common = [&](size_t a, size_t b) {
        const std::vector<uint32_t>&x = lines[a].Moves, &y = lines[b].Moves;
        size_t k = 0;
        while (k < x.size() && k < y.size() && x[k] == y[k]) k++;
        return k;
    };
    std::vector<size_t> keep(lines.size());
    for (size_t i = 0; i < order.size(); i++) {
        TBookLine& line = lines[order[i]];
        if (line.Count > 1) {
            keep[order[i]] = line.Moves.size();
            continue;
        }
        size_t shared = 0;
        if (i > 0) shared = std::max(shared, common(order[i - 1], order[i]));
        if (i + 1 < order.size()) shared = std::max(shared, common(order[i], order[i + 1]));
        // The extra move is the one that sets the line apart. The minimum matters when the whole
        // line is the start of a neighbour: shared is then already its full length.
        keep[order[i]] = std::min(line.Moves.size(), shared + 1);
    }
    // Cutting waits until every length is known, because the comparisons above need the
    // neighbours' full moves.
    for (size_t i = 0; i < lines.size(); i++) lines[i].Moves.resize(keep[i]);
    MergeLines(lines);
}

std::vector<uint8_t> EncodeBook(const std::vector<TBookLine>& lines) {
    // IndexLines and DecodeBook both start at index 1, so the data opens with a zero byte that
    // belongs to no line.
    std::vector<uint8_t> bytes{0};
    for (const TBookLine& line : lines) {
        if (line.Moves.empty()) continue;
        std::vector<uint8_t> encoded;
        for (uint32_t move : line.Moves) {
            encoded.push_back(uint8_t(MailboxIndex[MoveFrom(move)]));
            encoded.push_back(uint8_t(MailboxIndex[MoveTo(move)]));
        }
        encoded.push_back(0);
        // A count is stored as repetition because CollectBookMoves weighs a move by the number of
        // lines proposing it. Two moves take 5 bytes with the closing zero, so Count 3 writes 15.
        for (int32_t copy = 0; copy < line.Count; copy++)
            bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    return bytes;
}

// A broken line still yields the moves before the break and adds one to badLines. Repeated lines
// come back as separate entries, which MergeLines can join.
std::vector<TBookLine> DecodeBook(const std::vector<uint8_t>& bytes, int& badLines) {
    std::vector<TBookLine> lines;
    badLines = 0;
    TLineWalker walker;
    ResetWalker(walker);
    size_t i = 1;
    while (i < bytes.size()) {
        // The line's squares, up to its zero byte.
        std::vector<uint8_t> codes;
        while (i < bytes.size() && bytes[i] != 0) codes.push_back(bytes[i++]);
        i++;
        if (codes.empty()) continue;
        bool bad = codes.size() % 2 != 0;
        TBookLine line;
        for (size_t k = 0; k + 1 < codes.size(); k += 2) {
            const int from = SquareOfCode(codes[k]), to = SquareOfCode(codes[k + 1]);
            const int depth = int(line.Moves.size());
            if (from < 0 || to < 0 || depth >= MaxLinePlies) {
                bad = true;
                break;
            }
            // Lines share their openings: keep the walker's moves while they agree.
            if (walker.Depth > depth && MoveFrom(walker.Moves[depth + 1]) == from &&
                MoveTo(walker.Moves[depth + 1]) == to) {
                line.Moves.push_back(walker.Moves[depth + 1]);
                continue;
            }
            PopTo(walker, depth);
            const uint32_t move = FindMoveByCode(walker, from, to);
            if (!move) {
                bad = true;
                break;
            }
            PushMove(walker, move);
            line.Moves.push_back(move);
        }
        badLines += bad;
        if (!line.Moves.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<TBookLine> ReadTextLines(std::string_view text, std::vector<std::string>& errors) {
    std::vector<TBookLine> lines;
    TLineBuilder builder;
    ResetLineBuilder(builder);
    int lineNumber = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view row = text.substr(start, end - start);
        start = end + 1;
        lineNumber++;
        // A mate sign starts a comment too: "Qxf7#" leaves "Qxf7", which loses nothing since no
        // move can follow mate.
        if (size_t hash = row.find('#'); hash != std::string_view::npos) row = row.substr(0, hash);
        std::vector<std::string_view> words = SplitWords(row);
        if (words.empty()) continue;

        TBookLine line;
        size_t w = 0;
        if (words[0].size() > 1 && words[0].back() == ':') {
            const std::string number(words[0].substr(0, words[0].size() - 1));
            // Anything but digits gives -1, and a number too large for long comes back from strtol
            // as the largest long, so both fail the range test below.
            const long count = number.find_first_not_of("0123456789") == std::string::npos
                                   ? std::strtol(number.c_str(), nullptr, 10)
                                   : -1;
            if (count < 1 || count > 1000000) {
                errors.push_back("line " + std::to_string(lineNumber) + ": bad count '" +
                                 std::string(words[0]) + "'");
                continue;
            }
            line.Count = int32_t(count);
            w = 1;
        }
        bool ok = true;
        for (; w < words.size() && ok; w++) {
            std::string_view word = words[w];
            // "12." and "12..." stand alone or before the move ("12.Nf3").
            size_t digits = 0;
            while (digits < word.size() && word[digits] >= '0' && word[digits] <= '9') digits++;
            // The dot is required because "1-0" and "1/2-1/2" also begin with digits and must
            // reach IsResult whole.
            if (digits > 0 && digits < word.size() && word[digits] == '.') {
                word.remove_prefix(digits);
                while (!word.empty() && word[0] == '.') word.remove_prefix(1);
            }
            if (word.empty() || IsResult(word)) continue;
            if (int(line.Moves.size()) >= MaxLinePlies) break;
            const TMoveText added = AddMoveText(builder, line, word);
            if (added == TMoveText::Illegal) {
                errors.push_back("line " + std::to_string(lineNumber) + ": '" + std::string(word) +
                                 "' is no legal move");
                ok = false;
                break;
            }
            // The line ends before a move the book cannot hold and is still kept, whereas an
            // illegal move discards the whole line.
            if (added == TMoveText::Unstorable) break;
        }
        if (ok && !line.Moves.empty()) lines.push_back(std::move(line));
    }
    return lines;
}

std::string WriteTextLines(const std::vector<TBookLine>& lines) {
    std::string text;
    TLineWalker walker;
    ResetWalker(walker);
    std::vector<std::string> sans; // SAN of the walker's moves
    for (const TBookLine& line : lines) {
        if (line.Moves.empty()) continue;
        const int keep = CommonPrefix(line.Moves, walker.Moves, walker.Depth);
        PopTo(walker, keep);
        // sans holds one entry per walker move, so it is cut to the same depth; the moves kept are
        // written again without being worked out anew.
        sans.resize(keep);
        if (line.Count > 1) text += std::to_string(line.Count) + ":";
        for (size_t k = 0; k < line.Moves.size() && k < size_t(MaxLinePlies); k++) {
            if (int(k) >= walker.Depth) {
                // The SAN is made before the push because it describes the move from the position
                // in which it is played.
                sans.push_back(MoveToSan(walker, line.Moves[k]));
                PushMove(walker, line.Moves[k]);
            }
            // A count is followed by a space, as in "3: e4 e5", because ReadTextLines recognizes
            // it only as a word of its own.
            if (k > 0 || line.Count > 1) text += ' ';
            text += sans[k];
        }
        text += '\n';
    }
    return text;
}
