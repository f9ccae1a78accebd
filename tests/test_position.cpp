// Set-up from FEN, the keys and material of a position, and the game history.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "search/search.h"
#include "test_util.h"

namespace {

// Sets a position and swallows the refusal line, which the transcripts check.
bool Set(const std::string& fen) {
    testing::internal::CaptureStdout();
    bool accepted = SetPosition(fen);
    testing::internal::GetCapturedStdout();
    return accepted;
}

} // namespace

TEST(Position, StartPosition) {
    InitBoard();
    ASSERT_TRUE(Set(StartPositionText));
    EXPECT_EQ(SideToMove, White);
    EXPECT_EQ(Tree[1].Material, 0);
    EXPECT_EQ(Tree[1].WhitePieceUnits, 31);
    EXPECT_EQ(Tree[1].BlackPieceUnits, 31);
    EXPECT_EQ(Tree[1].Castling, 15);
    EXPECT_EQ(Tree[1].EpSquare, 0);
    EXPECT_EQ(Fifty[1], 0);
    EXPECT_EQ(GameHistoryTop, 0);
    EXPECT_EQ(PieceAt(E8), -King);
    EXPECT_EQ(PieceAt(E4), 0);
    EXPECT_TRUE(PositionIsConsistent(1, White));
}

TEST(Position, FieldsAfterTheBoard) {
    InitBoard();
    struct TCase {
        const char* Fen;
        int Side, Castling, EpSquare, Halfmoves;
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k b - -", Black, 0, 0, 0},
        {"8/8/8/8/8/8/8/K6k b", Black, 0, 0, 0}, // castling and en passant default to "-"
        {"r3k2r/8/8/8/8/8/8/R3K2R  b   KQkq", Black, 15, 0, 0}, // runs of blanks
        {"  r3k2r/8/8/8/8/8/8/R3K2R w Kq", White, 9, 0, 0},     // leading blanks
        {"4k3/8/8/8/4P3/8/8/4K3 b - e3 0 1", Black, 0, E3, 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 57 90", White, 15, 0, 57},
        {"4k3/8/8/8/8/8/8/4K2R w K - 100", White, 1, 0, 100},
        {"4k3/8/8/8/8/8/8/4K2R w K - 150 200", White, 1, 0, 100}, // above the limit: the limit
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Set(c.Fen)) << c.Fen;
        EXPECT_EQ(SideToMove, c.Side) << c.Fen;
        EXPECT_EQ(Tree[1].Castling, c.Castling) << c.Fen;
        EXPECT_EQ(Tree[1].EpSquare, c.EpSquare) << c.Fen;
        EXPECT_EQ(Fifty[1], c.Halfmoves) << c.Fen;
        EXPECT_EQ(GameHistory[0].Fifty, c.Halfmoves) << c.Fen;
        EXPECT_TRUE(PositionIsConsistent(1, SideToMove)) << c.Fen;
    }
    ASSERT_TRUE(Set("8/8/8/8/8/8/8/K6k b - -"));
    EXPECT_EQ(Tree[1].WhiteKingSquare, A1);
    EXPECT_EQ(Tree[1].BlackKingSquare, H1);
}

// A clock read from the text counts on: 99 halfmoves and one more quiet move is the limit,
// and no position from before the set-up counts as a repetition.
TEST(Position, HalfmoveClockCountsOn) {
    InitBoard();
    ASSERT_TRUE(Set("8/8/8/8/8/8/8/K6k w - - 99 80"));
    for (uint64_t& key : KeyHistory) key = Tree[1].Key; // a stale history must not count
    ASSERT_TRUE(Set("8/8/8/8/8/8/8/K6k w - - 99 80"));
    EXPECT_FALSE(IsThreefold());
    CommitGameMove(MakeMoveWord(A1, A2, King));
    EXPECT_EQ(Fifty[1], 100);
    EXPECT_FALSE(IsThreefold());
}

// Claims that the board contradicts are dropped rather than refused.
TEST(Position, ImpossibleCastlingAndEnPassantAreDropped) {
    InitBoard();
    struct TCase {
        const char* Fen;
        int Castling, EpSquare;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/4K3/R6R w KQkq -", 12, 0}, // white king off the back rank
        {"4k2r/8/8/8/8/8/8/R3K3 w KQkq -", 6, 0},    // no rook beside the king on h1 or a8
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", 0, D6},
        {"4k3/8/8/4P3/8/8/8/4K3 w - d6", 0, 0},    // no black pawn that just moved
        {"4k3/8/3p4/3pP3/8/8/8/4K3 w - d6", 0, 0}, // target square occupied
        {"4k3/4p3/8/3Pp3/8/8/8/4K3 w - e6", 0, 0}, // the pawn's starting square occupied
        {"4k3/8/8/8/3pP3/8/4P3/4K3 b - e3", 0, 0},
        {"4k3/8/8/8/3Pp3/8/8/4K3 b - d3", 0, D3},
        {"4k3/8/8/8/3Pp3/8/8/4K3 w - d3", 0, 0}, // wrong side to move for that square
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Set(c.Fen)) << c.Fen;
        EXPECT_EQ(Tree[1].Castling, c.Castling) << c.Fen;
        EXPECT_EQ(Tree[1].EpSquare, c.EpSquare) << c.Fen;
    }
}

TEST(Position, BrokenTextsAreRefusedAndThePositionStays) {
    InitBoard();
    const std::string kept = "4k3/8/8/8/8/8/4P3/4K3 w - -";
    const char* refused[] = {
        "8/8/8/8/8/8/8/K7 w - -",                         // no black king
        "k7/8/8/8/8/8/8/7k w - -",                        // no white king
        "kK6/8/8/8/8/8/8/K7 w - -",                       // two white kings
        "rnbqkbnrr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w", // nine squares on a rank
        "k7/8/8/8/8/8/8/K62 w",                           // a digit running past the rank
        "k6P/8/8/8/8/8/8/K7 w - -",                       // pawn on the last rank
        "k7/8/8/8/8/8/8/K6p b - -",                       // pawn on the first rank
        "k7/8/8/8/8/8/8/R6K w - -",                       // black, not to move, in check
        "k7/8/8/8/8/8/8/K7/8/8 w - -",                    // ten ranks
        "k7/8/8/8/8/8/K7 w - -",                          // seven ranks
        "k7/8/8/8/8/8/8/K6 w - -",                        // seven squares on a rank
        "k7/8/8/8/8/8/8/K6kb",                            // no blank before the side
        "k7/8/8/8/8/8/8/K7 x - -",                        // side letter neither w nor b
        "k7/8/8/8/8/8/8/K7 W - -",                        //
        "k7/8/8/8/8/8/8/K7",                              // no side at all
        "k7/8/8/8/8/8/8/K7 w KX -",                       // castling letter unknown
        "k7/8/8/8/8/8/8/K7 w - d",                        // en passant without a rank
        "k7/8/8/8/8/8/8/K7 w - - x 1",                    // halfmove clock not a number
        "k7/8/8/8/8/8/8/K7 w - - -3 1",                   //
        "k7/8/8/8/8/8/8/K7 w - - 3.5",                    //
    };
    for (const char* fen : refused) {
        ASSERT_TRUE(Set(kept));
        uint64_t key = Tree[1].Key;
        EXPECT_FALSE(Set(fen)) << fen;
        EXPECT_EQ(Tree[1].Key, key) << fen;
        EXPECT_EQ(PieceAt(E2), Pawn) << fen;
        EXPECT_TRUE(PositionIsConsistent(1, SideToMove)) << fen;
    }
    EXPECT_FALSE(Set(kept + std::string(256 - kept.size(), ' ')));
    EXPECT_TRUE(Set(kept + std::string(255 - kept.size(), ' ')));

    testing::internal::CaptureStdout();
    SetPosition("8/8/8/8/8/8/8/K7 w - -");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal position: no black king\n");
}

TEST(Position, Keys) {
    InitBoard();
    ASSERT_TRUE(Set("4k3/8/8/8/4P3/8/8/4K3 b - -"));
    uint64_t black = ComputeKey(Black, 0), white = ComputeKey(White, 0);
    EXPECT_EQ(black ^ white, SideKey);
    EXPECT_EQ(ComputeKey(White, E3) ^ white, PieceKeys[12][E3]);
    // Castling rights do not enter the key.
    ASSERT_TRUE(Set("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"));
    uint64_t withRights = Tree[1].Key;
    ASSERT_TRUE(Set("r3k2r/8/8/8/8/8/8/R3K2R w - -"));
    EXPECT_EQ(Tree[1].Key, withRights);
    // A set-up en-passant square is in the key, as after the double push itself.
    ASSERT_TRUE(Set("4k3/8/8/8/4P3/8/8/4K3 b - e3"));
    EXPECT_EQ(Tree[1].Key, ComputeKey(Black, E3));
    ASSERT_TRUE(Set("4k3/8/8/8/8/8/4P3/4K3 w - -"));
    CommitGameMove(MakeMoveWord(E2, E4, Pawn));
    EXPECT_EQ(Tree[1].Key, ComputeKey(Black, E3));
}

TEST(Position, InsufficientMaterial) {
    InitBoard();
    struct TCase {
        const char* Fen;
        bool Insufficient;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", true},    {"4k3/8/8/8/8/8/8/4KB2 w - -", true},
        {"4kn2/8/8/8/8/8/8/4KB2 w - -", false}, {"4k3/8/8/8/8/8/8/3NKN2 w - -", false},
        {"4k3/8/8/8/8/8/4P3/4K3 w - -", false}, {"4k3/8/8/8/8/8/8/4KR2 w - -", false},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Set(c.Fen));
        EXPECT_EQ(InsufficientMaterial(1), c.Insufficient) << c.Fen;
    }
}

TEST(GameHistory, TakeBackRestoresThePosition) {
    InitBoard();
    ASSERT_TRUE(Set("r3k2r/8/8/8/8/8/4P3/R3K2R w KQkq -"));
    TTree before = Tree[1];
    CommitGameMove(MakeMoveWord(E2, E4, Pawn));
    PushGameHistory(SideToMove);
    CommitGameMove(MakeMoveWord(H8, H1, Rook) | CaptureFlag | uint32_t(Rook) << 20);
    PushGameHistory(SideToMove);
    EXPECT_EQ(Tree[1].Castling, 2 | 8);
    TakeBack(2);
    SideToMove = GameHistory[GameHistoryTop].Side;
    EXPECT_EQ(SideToMove, White);
    EXPECT_EQ(Tree[1].Key, before.Key);
    EXPECT_EQ(Tree[1].Castling, 15);
    EXPECT_EQ(Tree[1].WhiteKingSquare, E1);
    EXPECT_TRUE(PositionIsConsistent(1, White));
    // The h-file is open again for the rook on h1.
    EXPECT_TRUE(RookAttacks(H1) & Bit(H8));

    TakeBack(1); // nothing before the set-up position
    EXPECT_EQ(GameHistoryTop, 0);
}

TEST(GameHistory, StopsRecordingWhenFull) {
    InitBoard();
    ASSERT_TRUE(Set(StartPositionText));
    for (int i = 0; i < GameHistorySize + 10; i++) PushGameHistory(i % 2);
    EXPECT_EQ(GameHistoryTop, GameHistorySize - 1);
    EXPECT_EQ(GameHistory[GameHistoryTop].Side, (GameHistorySize - 2) % 2);
}

TEST(Keys, HistoryIsNeverWrittenOutsideItsBounds) {
    InitBoard();
    KeyHistory[KeyHistorySize - 1] = 7;
    RecordKey(KeyHistorySize, 1);
    RecordKey(-1, 1);
    RecordKey(0, 1);
    EXPECT_EQ(KeyHistory[KeyHistorySize - 1], 7u);
    EXPECT_NE(KeyHistory[0], 1u);
}
