// The engine's opening book: candidate collection over small book files, the move word of a
// book move, the validity test against the legal moves, and the weighted draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "test_util.h"

namespace {

// Writes `bytes` as a book file in the temporary directory and loads it. Tests run in
// parallel processes, so each file is named by its process.
void LoadBookBytes(const std::vector<uint8_t>& bytes) {
    // Calls within one process reuse the same path. That works because each call truncates the
    // file and deletes it again once the book is loaded.
    const auto path = std::filesystem::temp_directory_path() /
                      ("vexil-test-book-" + std::to_string(getpid()) + ".bk");
    {
        // The inner block ends the stream's life, so its bytes are flushed and the file closed
        // before LoadBookFile opens it. Without the block the load could see an empty or partial
        // file.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    ASSERT_TRUE(LoadBookFile(path.string()));
    std::filesystem::remove(path);
}

// Book bytes from lines of coordinate moves: byte 0, then each line's square codes and a zero.
std::vector<uint8_t> BookOf(const std::vector<std::vector<std::string>>& lines) {
    // For example, {{"e2e4"}, {"e2e4", "e7e5"}} becomes 0, 52, 54, 0, 52, 54, 57, 55, 0. The first
    // byte belongs to no line, and scans start at index 1.
    std::vector<uint8_t> bytes{0};
    for (const auto& line : lines) {
        for (const std::string& move : line) {
            // Two characters are taken for each square, so a promotion letter in the text would be
            // dropped; the book stores origin and target and nothing else.
            bytes.push_back(uint8_t(MailboxIndex[SquareFromText(move.substr(0, 2))]));
            bytes.push_back(uint8_t(MailboxIndex[SquareFromText(move.substr(2, 2))]));
        }
        // The zero is what separates lines, which works only as long as no square has the code 0.
        bytes.push_back(0);
    }
    return bytes;
}

// Packs a move the way a candidate's Code does: origin square in the low byte, target in the next.
// Squares count from a1 = 0 along the ranks, so e2e4 is 12 | 28 << 8 = 0x1C0C.
uint32_t Code(const std::string& move) {
    return uint32_t(SquareFromText(move.substr(0, 2)) | SquareFromText(move.substr(2, 2)) << 8);
}

// Legal moves of the game position as generator words.
std::vector<uint32_t> LegalMoves() {
    // Generates into MoveList[1], whose element 0 holds the count and whose moves start at index
    // 1, then plays each one to weed out those MakeMove refuses.
    std::vector<uint32_t> legal;
    GenerateAll(SideToMove, 1);
    for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
        const uint32_t move = MoveList[1][i];
        if (MakeMove(SideToMove, move, 1)) legal.push_back(move);
        // Taken back whether or not MakeMove accepted the move, so that each trial starts from the
        // same position.
        UnmakeMove(SideToMove, move, 1);
    }
    return legal;
}

// A new game from the start position with the coordinate moves played and recorded.
void PlayGame(const std::vector<std::string>& moves) {
    // Resets board and record together. GameMoves is filled from index 1 and GameMoveCount is the
    // next free index, so after two moves it is 3.
    InitBoard();
    ASSERT_TRUE(SetPosition(StartPositionText));
    GameMoveCount = 1;
    for (const std::string& text : moves) {
        uint32_t found = 0;
        // The texts carry no promotion letter, so "b7a8" is also compared as "b7a8q" and picks the
        // queen among the four promotions.
        for (uint32_t move : LegalMoves())
            if (MoveToText(move) == text || MoveToText(move) == text + "q") found = move;
        ASSERT_NE(found, 0u) << text;
        CommitGameMove(found);
        // The mask keeps the origin byte and the six target bits above it. Piece and flags are
        // dropped because the book has nothing to compare them with.
        GameMoves[GameMoveCount++] = int32_t(found & 0x3fff);
    }
}

// Reads the table the last CollectBookMoves call left behind, in table order. Entries start at
// index 1 and end at the first zero Code or at MaxBookCandidates, whichever comes first.
std::vector<std::pair<std::string, int>> Candidates() {
    std::vector<std::pair<std::string, int>> list;
    for (int i = 1; i <= MaxBookCandidates && BookCandidates[i].Code != 0; i++)
        list.emplace_back(MoveToText(BookCandidates[i].Code & 0xFFFF).substr(0, 4),
                          BookCandidates[i].Count);
    return list;
}

using TCandidates = std::vector<std::pair<std::string, int>>;

// The lookup done the plain way, byte by byte over the whole file, as the indexed scan of the
// engine must reproduce it.
std::pair<int32_t, std::vector<TBookCandidate>> PlainCollect(int32_t n) {
    // Positions past the end read as zero, so a file cut off in mid-line behaves as if a
    // terminator followed.
    auto byteAt = [](int64_t i) -> uint8_t {
        return i < int64_t(BookData.size()) ? BookData[i] : 0;
    };
    // Codes of 120 and above would index past the mailbox range, so they map to square 0, which is
    // a1.
    auto square = [](uint8_t code) -> uint32_t { return code < 120 ? MailboxSquare[code] : 0; };
    std::vector<TBookCandidate> found;
    int32_t total = 0;
    // Each pass of the loop handles one line, with j at its first byte. After 1. e4, in the book
    // 0, 52, 54, 0, 52, 54, 57, 55, 0, the first line ends at index 3 and proposes nothing, while
    // the second continues at index 6 with e7e5.
    int64_t j = 1;
    while (j <= BookLength) {
        bool matched = true;
        for (int32_t k = 1; k < n && matched; k++) {
            // A zero in either byte means the line is shorter than the game. j stays where it is,
            // so the skip at the bottom finds this zero and not the one ending the next line.
            if (byteAt(j) == 0 || byteAt(j + 1) == 0) {
                matched = false;
                break;
            }
            matched = (square(byteAt(j + 1)) << 8 | square(byteAt(j))) == uint32_t(GameMoves[k]);
            // Both bytes are known to be nonzero here, so a step of two cannot jump over the
            // terminator, even after a mismatch.
            j += 2;
        }
        if (matched && j < BookLength && byteAt(j) && byteAt(j + 1)) {
            const uint32_t code = square(byteAt(j + 1)) << 8 | square(byteAt(j));
            auto entry = std::find_if(found.begin(), found.end(),
                                      [&](const TBookCandidate& c) { return c.Code == code; });
            // A code already in the list was validated when it entered, and the position does not
            // change during the scan, so a repeat only raises the counts. The list thus keeps the
            // order of first occurrence.
            if (entry != found.end()) {
                entry->Count++;
                total++;
            } else if (IsBookMoveValid(SideToMove, CompleteBookMove(code), 1)) {
                found.push_back({code, 1});
                total++;
            }
        }
        while (j < BookLength && byteAt(j) != 0) j++;
        // Steps over the terminator to the next line's first byte.
        j++;
    }
    return {total, found};
}

// One lookup: the raw book bytes, the moves played before it, the expected return value, and the
// expected candidates in table order. Total is the sum of the expected counts.
struct TCollectCase {
    const char* Name;
    std::vector<uint8_t> Book;
    std::vector<std::string> Game;
    int Total;
    TCandidates Expected;
};

// When two complete books are joined, the second one's leading zero becomes an empty line in the
// middle, which the scan has to pass. The first argument is a copy, so the caller's bytes stay as
// they were.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

TEST(Book, CollectsTheMovesThatContinueTheGame) {
    InitBoard();
    const auto twoLines = BookOf({{"e2e4"}, {"e2e4", "e7e5"}});
    // At the start position three of the four lines propose e2e4 and one proposes d2d4. Since e2e4
    // comes first in the file, it must come first in the table too.
    const auto threeToOne = BookOf({{"e2e4", "e7e5"}, {"d2d4"}, {"e2e4"}, {"e2e4", "c7c5"}});
    const auto withShortLine =
        BookOf({{"e2e4"}, {"e2e4", "e7e5", "g1f3"}, {"e2e4", "e7e5", "g1f3"}});
    const auto promotion =
        BookOf({{"e2e4", "d7d5", "e4d5", "c7c6", "d5c6", "g8f6", "c6b7", "b8d7", "b7a8"}});
    const std::vector<TCollectCase> cases = {
        {"empty file", {}, {}, 0, {}},
        {"only the unused byte", {0}, {}, 0, {}},
        {"two lines, engine White", twoLines, {}, 2, {{"e2e4", 2}}},
        {"two lines, engine Black after e4", twoLines, {"e2e4"}, 1, {{"e7e5", 1}}},
        {"three to one, first occurrence order", threeToOne, {}, 4, {{"e2e4", 3}, {"d2d4", 1}}},
        {"line shorter than the game", withShortLine, {"e2e4", "e7e5"}, 2, {{"g1f3", 2}}},
        {"game beyond every line", twoLines, {"e2e4", "e7e5", "g1f3"}, 0, {}},
        {"game off the book", twoLines, {"d2d4"}, 0, {}},
        {"promotion",
         Concat(promotion, promotion),
         {"e2e4", "d7d5", "e4d5", "c7c6", "d5c6", "g8f6", "c6b7", "b8d7"},
         2,
         {{"b7a8", 2}}},
        // Moves that are not legal in the game position count for nothing.
        {"illegal moves left out",
         BookOf({{"e2e5"}, {"e3e4"}, {"g1e4"}, {"e1g1"}, {"d1d3"}, {"e2e4"}, {"g1f3"}}),
         {},
         2,
         {{"e2e4", 1}, {"g1f3", 1}}},
        {"a move that ignores check is left out",
         BookOf({{"e2e4", "f7f6", "d1h5", "a7a6"}, {"e2e4", "f7f6", "d1h5", "g7g6"}}),
         {"e2e4", "f7f6", "d1h5"},
         1,
         {{"g7g6", 1}}},
        // Bytes that are no square code read as a1 and fail the test; large ones too.
        {"bytes that are no square",
         {0, 99, 54, 0, 200, 255, 0, 52, 119, 0, 52, 54, 0},
         {},
         1,
         {{"e2e4", 1}}},
        // A line cut after an origin byte ends there and leaves the next line whole.
        {"line cut after an origin byte",
         Concat({0, 52, 0}, {52, 54, 57, 55, 0, 52, 54, 57, 55, 0}),
         {"e2e4"},
         2,
         {{"e7e5", 2}}},
        {"truncated file", {0, 52, 54, 57}, {}, 1, {{"e2e4", 1}}},
        {"truncated file, next move cut", {0, 52, 54, 57}, {"e2e4"}, 0, {}},
    };
    // The order matters: the game has to be on the board before collecting, because candidates are
    // tested against that position, and Candidates reads what the collection wrote.
    for (const TCollectCase& c : cases) {
        SCOPED_TRACE(c.Name);
        LoadBookBytes(c.Book);
        PlayGame(c.Game);
        EXPECT_EQ(CollectBookMoves(PlayedMoves()), c.Total);
        EXPECT_EQ(Candidates(), c.Expected);
    }
    // The loaded book is global state and would otherwise outlive this test.
    ClearBook();
}

TEST(Book, MissingFileGivesNoBook) {
    InitBoard();
    EXPECT_FALSE(LoadBookFile("no-such-directory/book.bk"));
    // An existing path that is a directory must be refused as well as a missing one.
    EXPECT_FALSE(LoadBookFile(std::filesystem::temp_directory_path().string()));
    PlayGame({});
    EXPECT_EQ(CollectBookMoves({}), 0);
    EXPECT_TRUE(Candidates().empty());
}

TEST(Book, BookMovesBecomeFullMoveWords) {
    InitBoard();
    struct TCase {
        const char* Fen;
        const char* Move;
        uint32_t Expected;
    };
    // The lookup supplies two squares; the rest comes from the board. The moving piece sits at bit
    // 16, a captured piece at bit 20 and the promoted piece at bit 24. A king's castling step
    // turns into the castling constant, and a pawn reaching the last rank becomes a queen.
    const TCase cases[] = {
        {StartPositionText, "g1f3", MakeMoveWord(G1, F3, Knight)},
        {"4k3/8/8/8/8/8/8/4K2R w K -", "e1g1", WhiteKingSideCastle},
        {"r3k3/8/8/8/8/8/8/4K3 b q -", "e8c8", BlackQueenSideCastle},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5d6",
         MakeMoveWord(E5, D6, Pawn) | CaptureFlag | EnPassantFlag},
        {"4k3/8/8/8/8/8/3n4/4KB2 w - -", "f1d3", MakeMoveWord(F1, D3, Bishop)},
        {"1n2k3/P7/8/8/8/8/8/4K3 w - -", "a7b8",
         MakeMoveWord(A7, B8, Pawn) | uint32_t(Knight) << 20 | CaptureFlag | PromotionFlag |
             uint32_t(Queen) << 24},
        {"4k3/8/8/8/8/8/p7/4K3 b - -", "a2a1",
         MakeMoveWord(A2, A1, Pawn) | PromotionFlag | uint32_t(Queen) << 24},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Move);
        ASSERT_TRUE(SetPosition(c.Fen));
        EXPECT_EQ(CompleteBookMove(Code(c.Move)), c.Expected);
        EXPECT_TRUE(IsBookMoveValid(SideToMove, c.Expected, 1));
    }
}

// Over every origin and target, the validity test accepts exactly the legal moves (as the
// book stores them: promotions to a queen), and leaves the position as it found it.
TEST(Book, ValidityTestAcceptsExactlyTheLegalMoves) {
    InitBoard();
    const char* positions[] = {
        StartPositionText,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ -",
        "4k3/8/8/8/8/8/3r4/R3K2R w KQ -", // castling through check
        "4k3/8/8/8/1b6/8/3N4/4K3 w - -",  // pinned knight
        "4k3/8/8/2KPp2r/8/8/8/8 w - e6",  // en passant that exposes the king
        "r3k2r/8/8/8/8/8/8/R3K2R b KQkq -",
        "4k3/8/8/8/8/8/8/4K2r w - -", // in check
    };
    for (const char* fen : positions) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(SetPosition(fen));
        // A copy, not a reference: the checks at the end compare it with whatever the 4096
        // validity tests left in Tree[1].
        const TTree before = Tree[1];
        const uint64_t key = Tree[1].Key;
        std::vector<uint32_t> legal;
        // A code cannot tell promotion pieces apart. With the other three left out, a pair of
        // squares stands for at most one legal move.
        for (uint32_t move : LegalMoves())
            if (!(move & PromotionFlag) || MovePromotion(move) == Queen) legal.push_back(move);
        for (int from = 0; from < 64; from++) {
            // The pairs include empty origins, enemy pieces and equal squares, so CompleteBookMove
            // also has to cope with codes that describe no move.
            for (int to = 0; to < 64; to++) {
                const uint32_t code = uint32_t(from | to << 8);
                const uint32_t word = CompleteBookMove(code);
                uint32_t expected = 0;
                for (uint32_t move : legal)
                    if ((move & 0xFFFF) == code) expected = move;
                ASSERT_EQ(IsBookMoveValid(SideToMove, word, 1), expected != 0)
                    << charArray[from] << charArray[to];
                if (expected) {
                    // The generator marks the en-passant victim; the book word leaves it out.
                    const uint32_t victim = (expected & EnPassantFlag) ? 0xF00000 : 0;
                    EXPECT_EQ(word, expected & ~victim) << charArray[from] << charArray[to];
                }
            }
        }
        EXPECT_TRUE(PositionIsConsistent(1, SideToMove));
        EXPECT_EQ(Tree[1].Key, key);
        EXPECT_EQ(Tree[1].Castling, before.Castling);
    }
}

TEST(Book, ValidityTestRejectsMalformedWords) {
    InitBoard();
    ASSERT_TRUE(SetPosition(StartPositionText));
    // A valid word to start from. Several of the checks below change one thing about it, so a
    // rejection can be traced to that change.
    const uint32_t e4 = CompleteBookMove(Code("e2e4"));
    ASSERT_TRUE(IsBookMoveValid(White, e4, 1));
    EXPECT_FALSE(IsBookMoveValid(Black, e4, 1));
    EXPECT_FALSE(IsBookMoveValid(2, e4, 1));
    EXPECT_FALSE(IsBookMoveValid(White, e4, -1));
    EXPECT_FALSE(IsBookMoveValid(White, e4, TreeSize - 1));
    EXPECT_FALSE(IsBookMoveValid(White, e4 | CaptureFlag, 1));
    EXPECT_FALSE(IsBookMoveValid(White, e4 | PromotionFlag | uint32_t(Queen) << 24, 1));
    // Swaps the moving piece in bits 16 to 19 for a queen, although a pawn stands on e2.
    EXPECT_FALSE(IsBookMoveValid(White, (e4 & ~0xF0000u) | uint32_t(Queen) << 16, 1));
    EXPECT_FALSE(IsBookMoveValid(White, 0, 1));
    EXPECT_FALSE(IsBookMoveValid(White, 0xFFFFFFFF, 1));
    EXPECT_EQ(CompleteBookMove(0xFFFF), 0u);
}

// Books of real lines with random damage (bytes changed, zeros and stray square codes put in,
// the end cut off), followed along their own lines: the lookup agrees with the plain scan,
// nothing is read outside the book, and every candidate is a legal move.
TEST(Book, DamagedBooksOnlyProposeLegalMoves) {
    InitBoard();
    // The fixed seed makes a failing book come back on the next run.
    std::mt19937 random(20240605);
    const int books = SlowBuild ? 40 : 200;
    int proposed = 0;
    for (int b = 0; b < books; b++) {
        std::vector<uint8_t> bytes{0};
        for (int line = 0; line < 12; line++) {
            PlayGame({});
            std::vector<uint8_t> moves;
            const int plies = 1 + random() % 10;
            for (int ply = 0; ply < plies; ply++) {
                const std::vector<uint32_t> legal = LegalMoves();
                if (legal.empty()) break;
                // Choosing among the first three legal moves makes lines share their openings; the
                // minimum keeps the index valid when fewer moves exist.
                const uint32_t move = legal[random() % std::min<size_t>(legal.size(), 3)];
                moves.push_back(uint8_t(MailboxIndex[MoveFrom(move)]));
                moves.push_back(uint8_t(MailboxIndex[MoveTo(move)]));
                CommitGameMove(move);
            }
            moves.push_back(0);
            // Repeated lines and common openings are what the scan takes short cuts over.
            for (uint32_t copies = 1 + random() % 3; copies > 0; copies--)
                bytes.insert(bytes.end(), moves.begin(), moves.end());
        }
        for (int damage = 0; damage < 6; damage++) {
            // The index runs from 1 to the last byte, so the unused byte 0 is spared.
            const size_t at = 1 + random() % (bytes.size() - 1);
            switch (random() % 3) {
            case 0: bytes[at] = uint8_t(random()); break;
            case 1: bytes[at] = 0; break;
            default: bytes[at] = uint8_t(MailboxIndex[random() % 64]); break;
            }
        }
        // Keeps between one byte and the whole book, so the cut may fall between the two bytes of
        // a move.
        bytes.resize(1 + random() % bytes.size());
        LoadBookBytes(bytes);

        PlayGame({});
        for (int ply = 0; ply < 12; ply++) {
            const int32_t total = CollectBookMoves(PlayedMoves());
            const auto [plainTotal, plain] = PlainCollect(GameMoveCount);
            ASSERT_EQ(total, plainTotal);
            // The engine's table starts at index 1 and the plain list at 0, hence the shift.
            // Codes, counts and order must all agree.
            for (size_t i = 0; i < plain.size(); i++) {
                ASSERT_EQ(BookCandidates[i + 1].Code, plain[i].Code);
                ASSERT_EQ(BookCandidates[i + 1].Count, plain[i].Count);
            }
            ASSERT_EQ(BookCandidates[plain.size() + 1].Code, 0u);
            const std::vector<uint32_t> legal = LegalMoves();
            uint32_t next = 0;
            for (int i = 1; i <= MaxBookCandidates && BookCandidates[i].Code; i++) {
                const uint32_t code = BookCandidates[i].Code;
                bool found = false;
                for (uint32_t move : legal)
                    if ((move & 0xFFFF) == code &&
                        (!(move & PromotionFlag) || MovePromotion(move) == Queen))
                        found = true, next = move;
                ASSERT_TRUE(found) << MoveToText(code);
                proposed++;
            }
            // The walk goes on with the last candidate checked, so it stays on lines of the book
            // until none continues.
            if (total == 0 || next == 0) break;
            CommitGameMove(next);
            GameMoves[GameMoveCount++] = int32_t(next & 0x3fff);
        }
    }
    // Guards against a test that passes because nothing was proposed: 200 books must yield more
    // than 600 candidates.
    EXPECT_GT(proposed, books * 3);
    ClearBook();
}

TEST(Book, DrawFollowsTheCounts) {
    InitBoard();
    LoadBookBytes(BookOf({{"e2e4"}, {"e2e4"}, {"d2d4"}, {"e2e4"}}));
    PlayGame({});
    const int32_t total = CollectBookMoves(PlayedMoves());
    ASSERT_EQ(total, 4);
    SeedBookRandom(12345);
    const int draws = 40000;
    int e4 = 0;
    for (int i = 0; i < draws; i++) {
        // The total passed in must be the one CollectBookMoves returned for the current table,
        // here 3 + 1 = 4.
        const uint32_t code = DrawBookCandidate(total);
        ASSERT_TRUE(code == Code("e2e4") || code == Code("d2d4"));
        e4 += code == Code("e2e4");
    }
    // 3/4 expected; the band is over six standard deviations wide.
    EXPECT_NEAR(double(e4) / draws, 0.75, 0.015);
    // A total of zero gives the code 0, meaning no move, even though the table is still filled.
    EXPECT_EQ(DrawBookCandidate(0), 0u);
    ClearBook();
}

TEST(Book, RandomDrawsAreUniformAndSeeded) {
    SeedBookRandom(7);
    std::vector<uint32_t> first;
    for (int i = 0; i < 16; i++) first.push_back(BookRandom(1000));
    // Seeding again with the same value must replay the same sequence.
    SeedBookRandom(7);
    for (int i = 0; i < 16; i++) EXPECT_EQ(BookRandom(1000), first[i]);
    EXPECT_EQ(BookRandom(0), 0u);
    EXPECT_EQ(BookRandom(1), 0u);
    int counts[3] = {};
    for (int i = 0; i < 30000; i++) {
        const uint32_t r = BookRandom(3);
        ASSERT_LT(r, 3u);
        counts[r]++;
    }
    // The standard deviation of one count is about 82, so 500 leaves roughly six of them on either
    // side.
    for (int count : counts) EXPECT_NEAR(count, 10000, 500);
    // The sequence is unpredictable after this, so only the range can be checked.
    SeedBookRandomFromClock();
    EXPECT_LT(BookRandom(5), 5u);
}
