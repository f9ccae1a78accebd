// The book builder: move texts, the PGN reader and its filters, the Polyglot importer, and the
// round trip of lines through the book file and the text form back to the engine's book.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/move.h"
#include "board/position.h"
#include "book/book.h"
#include "book/pgn.h"
#include "book/polyglot.h"
#include "book/walker.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "test_util.h"

namespace {

// The line's moves as coordinate texts.
std::vector<std::string> Texts(const TBookLine& line) {
    // A promotion shows up here with its piece letter, as in "b7a8q".
    std::vector<std::string> texts;
    for (uint32_t move : line.Moves) texts.push_back(MoveToText(move));
    return texts;
}

// Builds a line by parsing each text in the position the earlier moves lead to. EXPECT is used
// because ASSERT cannot return from a function with a result; on an unreadable move the line ends
// early and the test is already marked as failed.
TBookLine LineOf(const std::vector<std::string>& sans, int32_t count = 1) {
    TLineWalker walker;
    ResetWalker(walker);
    TBookLine line;
    line.Count = count;
    for (const std::string& san : sans) {
        const uint32_t move = ParseMoveText(walker, san);
        EXPECT_NE(move, 0u) << san;
        if (!move) break;
        // The walker must advance before the next text is parsed, since SAN has meaning only in
        // its own position.
        PushMove(walker, move);
        line.Moves.push_back(move);
    }
    return line;
}

// Walks to the position after `sans` and returns the SAN the writer gives `move` there.
std::string SanAfter(const std::vector<std::string>& sans, const std::string& move) {
    TLineWalker walker;
    ResetWalker(walker);
    for (const std::string& san : sans) PushMove(walker, ParseMoveText(walker, san));
    // The move is parsed but not pushed: MoveToSan needs the position before the move to work out
    // disambiguation and check marks.
    const uint32_t word = ParseMoveText(walker, move);
    return word ? MoveToSan(walker, word) : "<none>";
}

// Collects the reader's complaints in `reports` through the callback, so tests can compare their
// wording and order.
std::vector<TBookLine> ReadPgn(const std::string& text, const TPgnOptions& options,
                               TPgnStats& stats, std::vector<std::string>& reports) {
    return LinesFromPgn(
        text, options, stats, [&](const std::string& r) { reports.push_back(r); }, nullptr);
}

// Five games shared by two tests. The first two have ratings and results that differ, the third
// contains an illegal king move, the fourth is in long algebraic form with a promotion, and the
// fifth opens a comment that runs to the end of the text.
const char* const SamplePgn = R"([Event "Sample"]
[White "A"]
[Black "B"]
[WhiteElo "2500"]
[BlackElo "2400"]
[Result "1-0"]

1. e4 {the king's pawn} e5 2. Nf3 $1 Nc6 (2... d6 3. d4 (3. Bc4) exd4) 3. Bb5 a6
4. Ba4 Nf6 5. O-O Be7 6. Re1 b5 7. Bb3 d6 8. c3 O-O 1-0

[Event "Sample"]
[WhiteElo "2300"]
[BlackElo "2600"]
[Result "1/2-1/2"]

1.d4 Nf6 2.c4 e6 3.Nc3 Bb4 4.Qc2 O-O 5.a3 Bxc3+ 6.Qxc3 b6 7.Bg5 Bb7 8.f3 h6
9.Bh4 d5 10.cxd5 Nxd5 11.Bxd8 Nxc3 12.Bh4 Nd5 13.e4 Ne3 14.Kf2 Nc2 1/2-1/2

[Event "Illegal"]
[Result "0-1"]

1. e4 e5 2. Ke3 Nc6 0-1

; a comment line
% an escaped line
[Event "Long algebraic, checks, promotions"]
[Result "*"]

1. e2-e4 d7-d5 2. e4xd5 c7-c6 3. d5xc6 Ng8-f6 4. c6xb7 Nb8-d7 5. bxa8=Q Qc7 6. Qxa7 e5 *

[Event "Comment not closed"]
1. d4 d5 {forever
)";

} // namespace

TEST(BookBuilder, ReadsAndWritesMoveTexts) {
    InitBoard();
    struct TCase {
        std::vector<std::string> Before;
        std::string Text;
        std::string San; // "<none>" when the text names no legal move
    };
    // The expected SAN is one fixed spelling whatever the input looked like, so "0-0", "O-O" and
    // "e1g1" all give "O-O". Ambiguous texts name no move: with knights on b1 and f3, "Nd2" fails
    // and "Nbd2" works. Rooks on a1 and a3 share a file, so the rank has to tell them apart, as in
    // "R1a2". A promotion without a piece letter is read as a queen.
    const std::vector<TCase> cases = {
        {{}, "e4", "e4"},
        {{}, "g1f3", "Nf3"},
        {{}, "Nf3+!?", "Nf3"},
        {{}, "e5", "<none>"},
        {{}, "Ke2", "<none>"},
        {{"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6"}, "O-O", "O-O"},
        {{"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6"}, "0-0", "O-O"},
        {{"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6"}, "e1g1", "O-O"},
        {{"d4", "d5", "Nc3", "Nc6", "Bf4", "Bf5", "Qd2", "Qd7"}, "O-O-O", "O-O-O"},
        {{"d4", "Nf6", "Nd2", "e6", "Ngf3"}, "b6", "b6"},
        {{"d4", "Nf6", "Nf3", "e6"}, "Nbd2", "Nbd2"},
        {{"d4", "Nf6", "Nf3", "e6"}, "Nd2", "<none>"},
        {{"a4", "h5", "h4", "g5", "Rh3", "g4", "Rha3", "g3"}, "R1a2", "R1a2"},
        {{"a4", "h5", "h4", "g5", "Rh3", "g4", "Rha3", "g3"}, "Ra2", "<none>"},
        {{"a4", "h5", "h4", "g5", "Rh3", "g4", "Rha3", "g3"}, "a1a2", "R1a2"},
        {{"a4", "e5", "Ra3", "e4", "h4", "d5", "Rhh3"}, "Nf6", "Nf6"},
        {{"a4", "e5", "Ra3", "e4", "h4", "d5"}, "Rhh3", "Rhh3"},
        {{"a4", "e5", "Ra3", "e4", "h4", "d5"}, "Rh3", "<none>"},
        {{"e4", "d5", "e5", "f5"}, "exf6", "exf6"},
        {{"e4", "d5", "e5", "f5"}, "exf6e.p.", "exf6"},
        {{"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7"}, "bxa8=Q", "bxa8=Q"},
        {{"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7"}, "bxa8N", "bxa8=N"},
        {{"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7"}, "b7a8n", "bxa8=N"},
        {{"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7"}, "bxa8", "bxa8=Q"},
        {{"e4", "f6", "d4"}, "g5", "g5"},
        {{"e4", "f6", "d4", "g5"}, "Qh5", "Qh5#"},
        {{"e4", "f5"}, "Qh5", "Qh5+"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SanAfter(c.Before, c.Text), c.San);
    }
}

TEST(BookBuilder, ReadsGamesFromPgn) {
    InitBoard();
    TPgnStats stats;
    std::vector<std::string> reports;
    TPgnOptions options;
    // Ten plies is shorter than the first two games, so their lines show the cut.
    options.Plies = 10;
    const auto lines = ReadPgn(SamplePgn, options, stats, reports);
    EXPECT_EQ(stats.Games, 5);
    EXPECT_EQ(stats.Kept, 3);
    // Kept and bad games add up to the five read. A bad game yields a report and no line, which is
    // why three lines remain.
    EXPECT_EQ(stats.Bad, 2);
    ASSERT_EQ(reports.size(), 2u);
    // Games and plies are counted from 1: after e4 and e5, the king move is ply 3.
    EXPECT_EQ(reports[0], "game 3: 'Ke3' at ply 3 is no legal move");
    EXPECT_EQ(reports[1], "game 5: comment not closed");
    ASSERT_EQ(lines.size(), 3u);
    // The comment, the $1 mark and the nested variations of the first game must leave no trace; 5.
    // O-O Be7 are plies nine and ten.
    EXPECT_EQ(Texts(lines[0]), (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6", "f1b5",
                                                         "a7a6", "b5a4", "g8f6", "e1g1", "f8e7"}));
    EXPECT_EQ(Texts(lines[1]).size(), 10u);
    // The line stops before the first move that no book can store (here it has none).
    EXPECT_EQ(Texts(lines[2]), (std::vector<std::string>{"e2e4", "d7d5", "e4d5", "c7c6", "d5c6",
                                                         "g8f6", "c6b7", "b8d7", "b7a8q", "d8c7"}));
}

TEST(BookBuilder, FiltersGamesByRatingAndResult) {
    InitBoard();
    struct TCase {
        int MinElo;
        std::string Result;
        int64_t Kept, Filtered;
    };
    // The rating limit applies to the lower rated player: the second game, 2300 against 2600,
    // passes at 2300 and fails at 2400. When both filters are set a game has to pass both, so the
    // last row keeps nothing. The two counts add up to four in each row, one of the five games
    // being neither kept nor filtered.
    const TCase cases[] = {
        {2400, "", 1, 3}, // only the first game has both ratings at 2400 or more
        {2300, "", 2, 2}, {0, "1/2-1/2", 1, 3}, {0, "1-0", 1, 3}, {2400, "1/2-1/2", 0, 4},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.MinElo);
        // Fresh statistics for each row, so no counts carry over from the row before.
        TPgnStats stats;
        std::vector<std::string> reports;
        TPgnOptions options;
        options.MinElo = c.MinElo;
        options.Result = c.Result;
        ReadPgn(SamplePgn, options, stats, reports);
        EXPECT_EQ(stats.Kept, c.Kept);
        EXPECT_EQ(stats.Filtered, c.Filtered);
    }
}

TEST(BookBuilder, PgnReaderCopesWithOddInput) {
    InitBoard();
    struct TCase {
        const char* Name;
        std::string Text;
        int64_t Games, Bad;
        std::vector<size_t> Lengths;
    };
    // Lengths holds the ply count of each line returned, so {} means that no line came out. That
    // need not make a game bad: one with a set-up position or without moves is counted but gives
    // no line. A tag after moves starts the next game, which is how two games without results
    // yield {2, 1}. Structural faults such as an unclosed variation, a stray bracket or a
    // malformed tag lose the whole game.
    const std::vector<TCase> cases = {
        {"empty", "", 0, 0, {}},
        {"comments only", "{nothing} ; here\n", 0, 0, {}},
        {"no tags, no result", "1. e4 e5 2. Nf3", 1, 0, {3}},
        {"games without results", "[A \"1\"]\n1. e4 e5\n[A \"2\"]\n1. d4\n", 2, 0, {2, 1}},
        {"move numbers glued", "1.e4 e5 2.Nf3 2...Nc6 3.Bb5 *", 1, 0, {5}},
        {"annotations", "1. e4! e5?! 2. Nf3 !! $14 +- Nc6 1-0", 1, 0, {4}},
        {"nested variations", "1. e4 (1. d4 (1. c4) d5) e5 ((2. a3)) 2. Nf3 *", 1, 0, {3}},
        {"variation not closed", "1. e4 (1. d4 d5 2. Nf3 *", 1, 1, {}},
        {"stray ')'", "1. e4 ) e5 *", 1, 1, {}},
        {"malformed tag", "[Event Sample]\n1. e4 *", 1, 1, {}},
        {"escaped quote in tag", "[Event \"a \\\"b\\\" c\"]\n1. e4 *", 1, 0, {1}},
        {"null move", "1. e4 -- 2. d4 *", 1, 1, {}},
        {"set-up position", "[FEN \"8/8/8/8/8/8/8/K1k5 w - -\"]\n1. Kb1 *", 1, 0, {}},
        {"no moves", "[Event \"x\"]\n*", 1, 0, {}},
        {"binary garbage", std::string("\x01\xff[\x80", 4), 1, 1, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPgnStats stats;
        std::vector<std::string> reports;
        // Default options, so neither a rating limit nor a depth chosen by the test affects these
        // short games.
        const auto lines = ReadPgn(c.Text, TPgnOptions{}, stats, reports);
        EXPECT_EQ(stats.Games, c.Games);
        EXPECT_EQ(stats.Bad, c.Bad);
        std::vector<size_t> lengths;
        for (const TBookLine& line : lines) lengths.push_back(line.Moves.size());
        EXPECT_EQ(lengths, c.Lengths);
    }
}

TEST(BookBuilder, ComputesPolyglotKeys) {
    InitBoard();
    struct TCase {
        std::vector<std::string> Moves;
        uint64_t Key;
    };
    // Entries in a Polyglot book are found by key alone, so the keys must match the format bit for
    // bit. In that format the en passant file counts only when an enemy pawn stands ready to
    // capture. After 1. e4 none does, while 1. e4 d5 2. e5 f5 puts a white pawn beside f5. The
    // king moves and the rook move also change castling rights, which are part of the key.
    const std::vector<TCase> cases = {
        {{}, 0x463B96181691FC9CULL},
        {{"e4"}, 0x823C9B50FD114196ULL},
        {{"e4", "d5"}, 0x0756B94461C50FB0ULL},
        {{"e4", "d5", "e5"}, 0x662FAFB965DB29D4ULL},
        {{"e4", "d5", "e5", "f5"}, 0x22A48B5A8E47FF78ULL}, // en passant possible
        {{"e4", "d5", "e5", "f5", "Ke2"}, 0x652A607CA3F242C1ULL},
        {{"e4", "d5", "e5", "f5", "Ke2", "Kf7"}, 0x00FDD303C946BDD9ULL},
        {{"a4", "b5", "h4", "b4", "c4"}, 0x3C8123EA7B067637ULL},
        {{"a4", "b5", "h4", "b4", "c4", "bxc3", "Ra3"}, 0x5C3F9B829B279560ULL},
    };
    for (const TCase& c : cases) {
        TLineWalker walker;
        ResetWalker(walker);
        for (const std::string& san : c.Moves)
            ASSERT_TRUE(PushMove(walker, ParseMoveText(walker, san)));
        // The walker's current position lies at ply Depth + 1, one past the number of moves
        // pushed.
        EXPECT_EQ(PolyglotKey(WalkerSide(walker), walker.Depth + 1), c.Key) << c.Moves.size();
    }
}

// A small book made in the test: weights 3 : 1 at the root, one reply to 1. e4 and castling
// written as the king taking its rook further down.
TEST(BookBuilder, WalksPolyglotBooksByWeight) {
    InitBoard();
    // Packs a move in Polyglot's layout: target file and rank in the low six bits, origin file and
    // rank in the next six. For e2e4 that is 1 << 9 | 4 << 6 | 3 << 3 | 4 = 796.
    auto field = [](const char* text) {
        const int from = SquareFromText(std::string_view(text, 2)),
                  to = SquareFromText(std::string_view(text + 2, 2));
        return uint16_t((from / 8) << 9 | (from % 8) << 6 | (to / 8) << 3 | (to % 8));
    };
    std::vector<TPolyglotEntry> entries;
    // Adds an entry for the position after `before`, walking there to compute its key. The move
    // itself goes in unchecked, which lets the test plant an illegal one.
    auto add = [&](const std::vector<std::string>& before, const char* move, uint16_t weight) {
        TLineWalker walker;
        ResetWalker(walker);
        for (const std::string& san : before) PushMove(walker, ParseMoveText(walker, san));
        entries.push_back(
            {PolyglotKey(WalkerSide(walker), walker.Depth + 1), field(move), weight, 0});
    };
    add({}, "e2e4", 30);
    add({}, "d2d4", 10);
    add({}, "h2h4", 1);  // below the minimum weight
    add({}, "e2e5", 50); // not a legal move
    add({"e4"}, "e7e5", 7);
    add({"e4", "e5"}, "g1f3", 5);
    add({"e4", "e5", "Nf3"}, "b8c6", 5);
    add({"e4", "e5", "Nf3", "Nc6"}, "f1c4", 5);
    add({"e4", "e5", "Nf3", "Nc6", "Bc4"}, "g8f6", 5);
    // The king's target is the rook's square h1; the walk must turn this into the ordinary e1g1.
    add({"e4", "e5", "Nf3", "Nc6", "Bc4", "Nf6"}, "e1h1", 5);
    // The file holds the entries sorted by key, big-endian.
    std::vector<uint8_t> bytes;
    for (const TPolyglotEntry& e : entries) {
        // Each entry takes 16 bytes: eight for the key, two for the move, two for the weight and
        // four left zero. The highest byte of a value goes first.
        for (int i = 7; i >= 0; i--) bytes.push_back(uint8_t(e.Key >> (8 * i)));
        for (uint16_t v : {e.Move, e.Weight})
            bytes.push_back(uint8_t(v >> 8)), bytes.push_back(uint8_t(v));
        for (int i = 0; i < 4; i++) bytes.push_back(0);
    }
    bytes.push_back(0xAB); // a partial entry at the end
    const auto parsed = ParsePolyglot(bytes);
    // The ten entries must come back and the odd byte at the end must not become an eleventh.
    ASSERT_EQ(parsed.size(), entries.size());

    TPolyglotOptions options;
    // Eight lines are shared out by weight among the moves that remain: 8 * 30 / 40 = 6 for e2e4
    // and 8 * 10 / 40 = 2 for d2d4. The illegal e2e5 has the largest weight, so counting it in the
    // sum would spoil both shares.
    options.Lines = 8;
    options.MinWeight = 2;
    options.Depth = 20;
    TPolyglotStats stats;
    auto lines = LinesFromPolyglot(parsed, options, stats);
    EXPECT_EQ(stats.Unplayable, 1);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Count, 6);
    EXPECT_EQ(Texts(lines[0]),
              (std::vector<std::string>{"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "g8f6", "e1g1"}));
    EXPECT_EQ(lines[1].Count, 2);
    // No entry exists for the position after 1. d4, so this line ends there, well short of the
    // depth.
    EXPECT_EQ(Texts(lines[1]), (std::vector<std::string>{"d2d4"}));

    // A shallow walk stops at the depth; odd lines go to the larger remainder.
    options.Depth = 2;
    // The exact shares are 3.75 and 1.25. Rounded down they give 3 and 1, and the line left over
    // goes to e2e4 with its remainder of 0.75.
    options.Lines = 5;
    lines = LinesFromPolyglot(parsed, options, stats);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].Count, 4);
    EXPECT_EQ(Texts(lines[0]), (std::vector<std::string>{"e2e4", "e7e5"}));
    EXPECT_EQ(lines[1].Count, 1);

    // A line that no other line supports ends at once, unless asked to go on.
    options.Depth = 20;
    // Now the shares are 2.25 and 0.75, so the spare line goes to d2d4, which would have none if
    // shares were simply rounded down.
    options.Lines = 3;
    lines = LinesFromPolyglot(parsed, options, stats);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Texts(lines[1]), (std::vector<std::string>{"d2d4"}));
    options.KeepTails = true;
    // The single line goes to e2e4, whose share is 0.75. With KeepTails it runs on through all
    // seven moves, though no second line supports it.
    options.Lines = 1;
    lines = LinesFromPolyglot(parsed, options, stats);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].Moves.size(), 7u);
}

// Lines written as a book file and as text come back as the same moves, and the engine's book
// code proposes each line's moves with the number of lines behind them.
TEST(BookBuilder, LinesRoundTripToTheEngine) {
    InitBoard();
    std::vector<TBookLine> lines = {
        LineOf({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}, 3),
        LineOf({"e4", "c5", "Nf3", "d6", "d4", "cxd4", "Nxd4", "Nf6", "Nc3", "a6"}, 2),
        LineOf({"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5", "O-O"}),
        LineOf({"e4", "d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Nbd7", "bxa8=Q"}, 2),
        LineOf({"d4", "d5", "c4"}),
        LineOf({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}, 1), // merges with the first
    };
    // The last line repeats the first, so six lines become five and the counts add to 3 + 1 = 4.
    MergeLines(lines);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].Count, 4);

    // Starts at -1 so that the zero checked below must have been written by DecodeBook.
    int bad = -1;
    const std::vector<uint8_t> bytes = EncodeBook(lines);
    std::vector<TBookLine> decoded = DecodeBook(bytes, bad);
    EXPECT_EQ(bad, 0);
    // The book format has no field for a count; a line that counts four times is stored four
    // times. Merging folds the copies together again before the comparison.
    MergeLines(decoded);
    std::vector<std::string> errors;
    // The text form goes straight into the comparison without merging, so its counts must survive
    // by themselves.
    std::vector<TBookLine> reread = ReadTextLines(WriteTextLines(lines), errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(decoded.size(), lines.size());
    ASSERT_EQ(reread.size(), lines.size());
    for (size_t i = 0; i < lines.size(); i++) {
        EXPECT_EQ(decoded[i].Moves, lines[i].Moves);
        EXPECT_EQ(decoded[i].Count, lines[i].Count);
        EXPECT_EQ(reread[i].Moves, lines[i].Moves);
        EXPECT_EQ(reread[i].Count, lines[i].Count);
    }

    const auto path = std::filesystem::temp_directory_path() /
                      ("vexil-test-roundtrip-" + std::to_string(getpid()) + ".bk");
    {
        // The block closes the file before it is loaded, as the bytes might otherwise still sit in
        // the stream's buffer.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_TRUE(LoadBookFile(path.string()));
    std::filesystem::remove(path);
    for (const TBookLine& line : lines) {
        // Each line is replayed from the start, with the record emptied along with the board,
        // since both the position and the recorded moves steer the lookup.
        ASSERT_TRUE(SetPosition(StartPositionText));
        GameMoveCount = 1;
        for (size_t k = 0; k < line.Moves.size(); k++) {
            int behind = 0;
            // Adds up the lines that share the first k + 1 moves, this one included. For the first
            // move e2e4 that is 4 + 2 + 1 + 2 = 9, and for e7e5 after it 4 + 1 = 5. The size test
            // comes first so that std::equal does not read past a shorter line.
            for (const TBookLine& other : lines)
                if (other.Moves.size() > k &&
                    std::equal(line.Moves.begin(), line.Moves.begin() + k + 1, other.Moves.begin()))
                    behind += other.Count;
            CollectBookMoves(PlayedMoves());
            // Stays zero if the move is not among the candidates, which then fails the comparison,
            // as `behind` is at least 1.
            int count = 0;
            for (int i = 1; i <= MaxBookCandidates && BookCandidates[i].Code; i++)
                if (BookCandidates[i].Code == (line.Moves[k] & 0xFFFF))
                    count = BookCandidates[i].Count;
            EXPECT_EQ(count, behind) << MoveToText(line.Moves[k]);
            const uint32_t word = CompleteBookMove(line.Moves[k] & 0xFFFF);
            // Leaves out bits 20 to 23, the captured piece. The other bits must agree, including
            // the queen in the promotion line.
            EXPECT_EQ(word & ~0xF00000u, line.Moves[k] & ~0xF00000u);
            // Board and record advance together, so that the next lookup matches one move more and
            // tests candidates in the right position.
            CommitGameMove(word);
            GameMoves[GameMoveCount++] = int32_t(line.Moves[k] & 0x3fff);
        }
    }
    ClearBook();
}

TEST(BookBuilder, TrimsWhatNoOtherLineShares) {
    InitBoard();
    std::vector<TBookLine> lines = {
        LineOf({"e4", "e5", "Nf3", "Nc6", "Bb5"}),
        LineOf({"e4", "e5", "Nf3", "Nf6", "Nxe5"}),
        LineOf({"e4", "c5", "Nf3", "d6"}, 2),
        LineOf({"d4", "d5", "c4"}),
        LineOf({"e4", "e5", "Nf3", "Nc6", "Bc4", "Bc5"}),
        LineOf({"e4", "e5"}),
    };
    // Works in place: a line is cut after its first move that no other line plays. The second line
    // parts from the rest at Nf6, so Nxe5 goes; the fourth stands alone from d4 on and keeps just
    // that move. The third has a count of 2, which is support enough to stay whole.
    TrimSingleTails(lines);
    std::vector<std::vector<std::string>> texts;
    for (const TBookLine& line : lines) texts.push_back(Texts(line));
    const std::vector<std::vector<std::string>> expected = {
        {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"}, {"e2e4", "e7e5", "g1f3", "g8f6"},
        {"e2e4", "c7c5", "g1f3", "d7d6"},         {"d2d4"},
        {"e2e4", "e7e5", "g1f3", "b8c6", "f1c4"}, {"e2e4", "e7e5"},
    };
    // The lines keep their order, and a line that is a prefix of others, like the last one, is
    // left as it is.
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(lines[2].Count, 2);
}

TEST(BookBuilder, TextLinesReportWhatTheyCannotRead) {
    InitBoard();
    std::vector<std::string> errors;
    // The input mixes comments, move numbers, a blank line and count prefixes with three faulty
    // lines. Only the faulty ones are reported; the other four with moves come back in order.
    const auto lines = ReadTextLines("# a comment\n"
                                     "1. e4 e5 2. Nf3   # moves numbered\n"
                                     "\n"
                                     "4: d4 d5\n"
                                     "e4 e5 Ke3\n"
                                     "0: c4\n"
                                     "x: c4\n"
                                     "c4 e5 Nc3 Nf6 g3 d5 cxd5 Nxd5 Bg2 Nb6 d3 Be7 Nf3 O-O O-O\n"
                                     "e4 d5 exd5 c6 dxc6 Nf6 cxb7 Nbd7 bxa8=N\n",
                                     errors);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "line 5: 'Ke3' is no legal move");
    EXPECT_EQ(errors[1], "line 6: bad count '0:'");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].Moves.size(), 3u);
    // The prefix "4:" sets the count, while "0:" and "x:" are refused, as a count must be a
    // positive number.
    EXPECT_EQ(lines[1].Count, 4);
    // Fifteen plies means that both castling moves at the end were read, first Black's and then
    // White's.
    EXPECT_EQ(lines[2].Moves.size(), 15u);
    // The line stops before the under-promotion, which the book would read as a queen.
    EXPECT_EQ(lines[3].Moves.size(), 8u);
}
