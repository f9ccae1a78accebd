// vexil-book: the book builder. Reads games in PGN, Polyglot ".bin" books, book files and
// text lines, and writes the engine's "book.bk" or the text form of its lines.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "board/platform.h"
#include "board/position.h"
#include "board/savefile.h"
#include "board/tables.h"
#include "book/book.h"
#include "book/pgn.h"
#include "book/polyglot.h"
#include "book/walker.h"
#include "movegen/movegen.h"

namespace {

// Turns game collections, Polyglot books, book files and text lines into one merged opening book,
// or times lookups in an existing one. The arguments fill a TOptions, then each input goes through
// the reader its name's ending selects and adds its lines to one shared list. That list is merged,
// trimmed unless tails are kept, encoded in memory, and only then written out. Setup of the tables
// and hash keys precedes both paths, since the readers, the summary and the timing all work on the
// one global board.
constexpr const char* Usage = R"(Usage: vexil-book [options] INPUT...
Builds an opening book for Vexil from games in PGN (.pgn), a Polyglot book (.bin), another
book file (.bk) or book lines as text (any other name: one line per text line, moves in SAN
or coordinates, an optional "COUNT:" in front, "#" starting a comment).

  -o FILE          write to FILE (default book.bk): a name ending in ".bk" gets the engine's
                   book format, any other name the text form
  --plies N        PGN: moves kept per game (default 20, at most 48)
  --min-elo R      PGN: only games whose two players are rated R or more
  --result R       PGN: only games that ended R (1-0, 0-1 or 1/2-1/2)
  --depth N        Polyglot: plies walked from the start position (default 16, at most 48)
  --lines N        Polyglot: lines shared out among the moves by weight (default 20000)
  --min-weight W   Polyglot: leave out moves of weight below W (default 1)
  --keep-tails     keep the moves of a line after the point where no other line shares
                   it (the engine never follows a single line, so they are left out)
  --strict         fail (exit status 1) when any game or line had to be left out
  --quiet          no progress lines
  --bench BOOK     time the engine's book lookups in the book file BOOK and exit
)";

// The member initialisers are the defaults that the usage text quotes, so the two change together.
// An empty Bench means that a book is to be built.
struct TOptions {
    std::string Output = "book.bk";
    std::vector<std::string> Inputs;
    TPgnOptions Pgn;
    TPolyglotOptions Polyglot;
    bool Quiet = false;
    bool Strict = false;
    // Set together with Polyglot.KeepTails: that one governs the walk through a Polyglot book,
    // this one the trimming of the merged lines from all inputs.
    bool KeepTails = false;
    std::string Bench;
};

// Compares from the last character backwards, lowering only the characters of `text`, so
// "GAMES.PGN" matches ".pgn" but the suffix itself has to be given in lower case. The size test
// comes first because std::equal reads as many characters of `text` as the suffix has.
bool EndsWith(const std::string& text, const char* suffix) {
    const std::string s(suffix);
    if (text.size() < s.size()) return false;
    return std::equal(s.rbegin(), s.rend(), text.rbegin(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

// Binary mode keeps the bytes of .bin and .bk files from being translated as text on platforms
// that do so. An empty file reads successfully as empty contents.
bool ReadFile(const std::string& name, std::string& contents) {
    std::ifstream file(name, std::ios::binary);
    if (!file) return false;
    contents.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// Accepts a number only if it fills the whole text: "12x" and "" both fail. strtol clamps a number
// too big for a long, and the range test then rejects it. On failure `value` keeps what it held.
bool ParseNumber(const char* text, int& value, int low, int high) {
    char* end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) return false;
    value = int(number);
    return true;
}

// Returns 0 to go on, otherwise the exit status.
int ParseArguments(int argc, char** argv, TOptions& options) {
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        // Takes the following argument whatever it looks like and advances `i`, so the loop does
        // not read it again as an option or an input. Null when the option stands last.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        // Prints its own message for a missing, malformed or out-of-range number, which leaves the
        // callers only the exit status to return.
        auto number = [&](int& target, int low, int high) {
            const char* text = value();
            if (text && ParseNumber(text, target, low, high)) return true;
            std::fprintf(stderr, "vexil-book: %s needs a number from %d to %d\n", arg.c_str(), low,
                         high);
            return false;
        };
        if (arg == "-h" || arg == "--help") {
            std::fputs(Usage, stdout);
            // Negative marks a successful early end, which main turns into exit status 0.
            return -1;
        } else if (arg == "-o") {
            const char* text = value();
            if (!text) return std::fputs("vexil-book: -o needs a file name\n", stderr), 2;
            options.Output = text;
        } else if (arg == "--plies") {
            if (!number(options.Pgn.Plies, 1, MaxLinePlies)) return 2;
        } else if (arg == "--min-elo") {
            if (!number(options.Pgn.MinElo, 0, 4000)) return 2;
        } else if (arg == "--result") {
            const char* text = value();
            // A missing value becomes "", which fails the comparison below like any other wrong
            // result; a std::string must not be built from null.
            const std::string result = text ? text : "";
            if (result != "1-0" && result != "0-1" && result != "1/2-1/2")
                return std::fputs("vexil-book: --result takes 1-0, 0-1 or 1/2-1/2\n", stderr), 2;
            options.Pgn.Result = result;
        } else if (arg == "--depth") {
            if (!number(options.Polyglot.Depth, 1, MaxLinePlies)) return 2;
        } else if (arg == "--lines") {
            if (!number(options.Polyglot.Lines, 1, 10000000)) return 2;
        } else if (arg == "--min-weight") {
            // 65535 is the largest weight the 16-bit field of a Polyglot entry can hold.
            if (!number(options.Polyglot.MinWeight, 0, 65535)) return 2;
        } else if (arg == "--keep-tails") {
            options.KeepTails = options.Polyglot.KeepTails = true;
        } else if (arg == "--quiet") {
            options.Quiet = true;
        } else if (arg == "--strict") {
            options.Strict = true;
        } else if (arg == "--bench") {
            const char* text = value();
            if (!text) return std::fputs("vexil-book: --bench needs a book file\n", stderr), 2;
            options.Bench = text;
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "vexil-book: unknown option %s\n%s", arg.c_str(), Usage);
            return 2;
        } else {
            // A lone "-" lands here too, as a file name, because an option needs at least two
            // characters. Inputs and options may be mixed in any order.
            options.Inputs.push_back(arg);
        }
    }
    // Timing a book needs no inputs, so their absence is an error only without --bench.
    if (options.Inputs.empty() && options.Bench.empty()) {
        std::fputs(Usage, stderr);
        return 2;
    }
    return 0;
}

// Adds the lines of one input, counting the games, lines or entries it had to leave out; false
// when it cannot be read.
bool ReadInput(const std::string& name, const TOptions& options, std::vector<TBookLine>& lines,
               int64_t& leftOut) {
    std::string contents;
    if (!ReadFile(name, contents)) {
        std::fprintf(stderr, "vexil-book: cannot read %s\n", name.c_str());
        return false;
    }
    std::vector<TBookLine> found;
    if (EndsWith(name, ".pgn")) {
        TPgnStats stats;
        auto start = std::chrono::steady_clock::now();
        auto lastReport = start;
        auto report = [&](const std::string& message) {
            std::fprintf(stderr, "vexil-book: %s: %s\n", name.c_str(), message.c_str());
        };
        // Limits the output to one line a second however often the reader calls; `lastReport`
        // moves only when a line is printed.
        auto progress = [&](size_t done, int64_t games) {
            const auto now = std::chrono::steady_clock::now();
            if (options.Quiet || now - lastReport < std::chrono::seconds(1)) return;
            lastReport = now;
            std::fprintf(stderr, "vexil-book: %s: %lld games, %d%%\n", name.c_str(),
                         static_cast<long long>(games),
                         contents.empty() ? 100
                                          : int(100.0 * double(done) / double(contents.size())));
        };
        found = LinesFromPgn(contents, options.Pgn, stats, report, progress);
        // Filtered games are not added: the options asked for their removal, so --strict does not
        // fail because of them.
        leftOut += stats.Bad;
        std::printf("%s: %lld games read, %lld kept, %lld bad and skipped, %lld filtered out\n",
                    name.c_str(), static_cast<long long>(stats.Games),
                    static_cast<long long>(stats.Kept), static_cast<long long>(stats.Bad),
                    static_cast<long long>(stats.Filtered));
    } else if (EndsWith(name, ".bin")) {
        TPolyglotStats stats;
        const std::vector<uint8_t> bytes(contents.begin(), contents.end());
        // An entry takes 16 bytes (8 for the key, 2 each for move and weight, 4 for the last
        // field). A file of 50 bytes gives three entries and a report of 2 spare bytes, which do
        // not count towards `leftOut`.
        if (bytes.size() % 16 != 0)
            std::fprintf(stderr, "vexil-book: %s: %zu bytes after the last whole entry ignored\n",
                         name.c_str(), bytes.size() % 16);
        found = LinesFromPolyglot(ParsePolyglot(bytes), options.Polyglot, stats);
        leftOut += stats.Unplayable;
        std::printf("%s: %lld entries, %lld positions looked up, %lld unplayable entries met\n",
                    name.c_str(), static_cast<long long>(stats.Entries),
                    static_cast<long long>(stats.Positions),
                    static_cast<long long>(stats.Unplayable));
    } else if (EndsWith(name, ".bk")) {
        int badLines = 0;
        found = DecodeBook(std::vector<uint8_t>(contents.begin(), contents.end()), badLines);
        // A broken-off line still contributes the moves before the break, yet it counts as left
        // out, so --strict refuses the book.
        leftOut += badLines;
        std::printf("%s: %zu lines read, %d broken off at a move that is not legal\n", name.c_str(),
                    found.size(), badLines);
    } else {
        std::vector<std::string> errors;
        found = ReadTextLines(contents, errors);
        leftOut += int64_t(errors.size());
        for (const std::string& error : errors)
            std::fprintf(stderr, "vexil-book: %s: %s\n", name.c_str(), error.c_str());
        std::printf("%s: %zu lines read, %zu left out\n", name.c_str(), found.size(),
                    errors.size());
    }
    // Moves each line's vector of moves instead of copying it; `found` is not read afterwards.
    lines.insert(lines.end(), std::make_move_iterator(found.begin()),
                 std::make_move_iterator(found.end()));
    return true;
}

// Expects merged lines, so that their number is the number of different ones, and at least one
// move in each, since the first is read without a test.
void PrintSummary(const std::vector<TBookLine>& lines, const std::string& output) {
    int64_t total = 0, plies = 0;
    size_t longest = 0;
    std::map<uint32_t, int64_t> firstMoves;
    for (const TBookLine& line : lines) {
        total += line.Count;
        // Weighted by Count and widened before multiplying. A line of 10 plies standing 3 times
        // and one of 4 plies standing once give 34 plies over 4 lines, an average of 8.5.
        plies += int64_t(line.Moves.size()) * line.Count;
        longest = std::max(longest, line.Moves.size());
        firstMoves[line.Moves[0]] += line.Count;
    }
    std::printf("%lld lines written to %s (%zu different), %.1f plies on average, longest %zu\n",
                static_cast<long long>(total), output.c_str(), lines.size(),
                total ? double(plies) / double(total) : 0.0, longest);
    std::vector<std::pair<uint32_t, int64_t>> ranked(firstMoves.begin(), firstMoves.end());
    // The map hands the moves over in order of their move words, and the stable sort keeps that
    // order among equal counts, so the same book prints the same list.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::printf("%zu different first moves:\n", ranked.size());
    TLineWalker walker;
    // The moves listed are first moves, and MoveToSan names a move in the current position, so the
    // board has to be back at the start.
    ResetWalker(walker);
    for (const auto& [move, count] : ranked)
        std::printf("  %-6s %lld\n", MoveToSan(walker, move).c_str(),
                    static_cast<long long>(count));
}

// Times the engine's lookup (CollectBookMoves) along the book's most supported line.
int BenchLookups(const std::string& path) {
    if (!LoadBookFile(path)) {
        std::fprintf(stderr, "vexil-book: cannot read %s\n", path.c_str());
        return 1;
    }
    // BookData holds BookPadding bytes beyond the book itself, which are taken off for the size
    // shown.
    std::printf("%s: %zu bytes\n", path.c_str(), BookData.size() - BookPadding);
    SetPosition(StartPositionText);
    std::vector<int32_t> played;
    constexpr int Repeats = 200;
    for (int ply = 0; ply < 16; ply++) {
        const auto start = std::chrono::steady_clock::now();
        int32_t total = 0;
        // The position and `played` stay the same across the repeats, so `total` is overwritten,
        // not summed.
        for (int r = 0; r < Repeats; r++) total = CollectBookMoves(played);
        const double micros =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
                .count() /
            Repeats;
        // Candidates are numbered from 1 and end at a zero Code, which leaves 0 free to mean none.
        // Only a higher count replaces the best, so counts of 5, 9 and 9 give candidate 2 as best
        // and 3 candidates.
        int best = 0, candidates = 0;
        for (int i = 1; i <= MaxBookCandidates && BookCandidates[i].Code; i++, candidates++)
            if (!best || BookCandidates[i].Count > BookCandidates[best].Count) best = i;
        std::printf("ply %2d: %8.1f microseconds per lookup, %3d candidates, %6d lines\n", ply + 1,
                    micros, candidates, total);
        // Stops where one line or none is left, the point at which the engine leaves the book.
        if (total <= 1 || !best) break;
        const uint32_t code = BookCandidates[best].Code;
        // The board and `played` advance together, since the next lookup depends on both. The
        // board takes the completed move, while the list keeps the bare code.
        CommitGameMove(CompleteBookMove(code));
        played.push_back(int32_t(code));
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A file size limit then fails the write, which is reported, instead of ending the program.
    IgnoreFileSizeSignal();
    EndOnOutOfMemory("vexil-book");
    TOptions options;
    if (int status = ParseArguments(argc, argv, options)) return status < 0 ? 0 : status;
    InitTables();
    LoadHashKeys();

    if (!options.Bench.empty()) return BenchLookups(options.Bench);

    std::vector<TBookLine> lines;
    int64_t leftOut = 0;
    // The first unreadable input ends the run before the output is touched.
    for (const std::string& input : options.Inputs)
        if (!ReadInput(input, options, lines, leftOut)) return 1;
    // Tested after all inputs are read, so that the messages about every one of them appear before
    // the run fails.
    if (options.Strict && leftOut > 0) {
        std::fprintf(stderr, "vexil-book: %lld left out, nothing written\n",
                     static_cast<long long>(leftOut));
        return 1;
    }
    // Merging also joins lines across inputs: the same line with count 3 in one file and 1 in
    // another becomes one line of count 4. It precedes the trimming, which works on merged lines.
    MergeLines(lines);
    if (!options.KeepTails) TrimSingleTails(lines);

    std::string bytes;
    if (EndsWith(options.Output, ".bk")) {
        const std::vector<uint8_t> book = EncodeBook(lines);
        bytes.assign(book.begin(), book.end());
    } else {
        bytes = WriteTextLines(lines);
    }
    // A book of exactly MaxBookBytes still passes. The text form has no such limit, as it is not
    // what the engine loads.
    if (EndsWith(options.Output, ".bk") && bytes.size() > MaxBookBytes) {
        std::fprintf(stderr,
                     "vexil-book: %s would have %zu bytes, more than the engine reads (%llu); "
                     "nothing written\n",
                     options.Output.c_str(), bytes.size(),
                     static_cast<unsigned long long>(MaxBookBytes));
        return 1;
    }
    std::string reason;
    if (!SaveWholeFile(options.Output, bytes, reason)) {
        std::fprintf(stderr, "vexil-book: cannot write %s: %s; nothing changed there\n",
                     options.Output.c_str(), reason.c_str());
        return 1;
    }
    // An empty book is still written and the exit status stays 0, for instance when the filters
    // let no game through.
    if (lines.empty()) std::fprintf(stderr, "vexil-book: warning: the book has no lines\n");
    PrintSummary(lines, options.Output);
    return 0;
}
