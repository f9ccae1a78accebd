// Chess960 castling: the castling field in its three spellings, the move texts both ways, and
// the game moves (take-back included). The counts of the generator are in the perft suite.
#include <gtest/gtest.h>

#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "test_util.h"

namespace {

class Chess960Test : public ::testing::Test {
  protected:
    void SetUp() override {
        InitBoard();
        // The game starts afresh here, as setboard starts one, whatever a test before left.
        UnrecordedPositions = 0;
    }
    void TearDown() override {
        Chess960 = CastlingWrittenAsOO = false;
        ASSERT_TRUE(SetPosition(StartPositionText));
    }
    // The text of the legal move the input names, or "-".
    static std::string Played(const char* input) {
        const uint32_t move = LegalMoveFromText(input);
        return move ? MoveToText(move) : "-";
    }
};

TEST_F(Chess960Test, CastlingFieldsNameTheRooks) {
    struct TCase {
        const char* Fen;
        int Castling;
        int Rooks[4]; // per right; only those in Castling are compared
        bool Standard;
    } cases[] = {
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w GEge - 0 1", 15, {G1, E1, G8, E8}, false},
        {"bqnbrkrn/pppppppp/8/8/8/8/PPPPPPPP/BQNBRKRN w KQkq - 0 1", 15, {G1, E1, G8, E8}, false},
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha -", 15, {H1, A1, H8, A8}, true},
        {"4k3/8/8/8/8/8/8/4K1RR w G -", 1, {G1}, false}, // the inner rook by its file
        {"4k3/8/8/8/8/8/8/4K1RR w K -", 1, {H1}, true},  // K: the outermost
        {"4k3/8/8/8/8/8/8/1R2K1R1 w QB -", 2, {0, B1}, false},
        {"4k3/8/8/8/8/8/8/4K2R w A -", 0, {}, true}, // no rook on a1
        {"4k3/8/8/8/8/8/8/4K2R w E -", 0, {}, true}, // the king's own file
        {"r3k3/8/8/8/8/8/4K3/R6R w HAa -", 8, {0, 0, 0, A8}, true},
        {"1rk5/8/8/8/8/8/8/6KR w Hb -", 9, {H1, 0, 0, B8}, false},
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(SetPosition(c.Fen)) << c.Fen;
        EXPECT_EQ(Tree[1].Castling, c.Castling) << c.Fen;
        for (int index = 0; index < CastlingRightCount; index++) {
            if (!(c.Castling & (1 << index))) continue;
            EXPECT_EQ(Castlings[index].Rook, c.Rooks[index]) << c.Fen;
        }
        EXPECT_EQ(StandardCastling, c.Standard) << c.Fen;
    }
}

// Coordinates name the king's target in standard chess and the rook in Chess960; input takes
// the king taking its rook and a king going two files or more, and xboard's O-O, everywhere.
TEST_F(Chess960Test, CastlingTextsBothWays) {
    ASSERT_TRUE(SetPosition("r3k2r/8/8/8/8/8/8/R3K2R w KQkq -"));
    for (const char* input : {"e1g1", "e1h1", "O-O", "0-0"}) EXPECT_EQ(Played(input), "e1g1");
    for (const char* input : {"e1c1", "e1a1", "O-O-O"}) EXPECT_EQ(Played(input), "e1c1");
    Chess960 = true;
    EXPECT_EQ(Played("e1g1"), "e1h1");
    EXPECT_EQ(Played("e1a1"), "e1a1");
    CastlingWrittenAsOO = true;
    EXPECT_EQ(Played("e1h1"), "O-O");
    EXPECT_EQ(Played("e1c1"), "O-O-O");
    Chess960 = CastlingWrittenAsOO = false;

    // A Chess960 position is written king-takes-rook without the option; one file is a king
    // move, never castling.
    ASSERT_TRUE(SetPosition("rk5r/8/8/8/8/8/8/RK5R w HAha - 0 1"));
    EXPECT_EQ(Played("b1c1"), "b1c1");
    EXPECT_EQ(Played("b1h1"), "b1h1");
    EXPECT_EQ(Played("b1g1"), "b1h1");
    EXPECT_EQ(Played("b1a1"), "b1a1");
    EXPECT_EQ(Played("b1a1q"), "-");
    ASSERT_TRUE(SetPosition("r5kr/8/8/8/8/8/8/R5KR w HAha - 0 1")); // nothing moves but the rook
    EXPECT_EQ(Played("g1h1"), "g1h1");
    EXPECT_EQ(Played("O-O-O"), "g1a1");
    ASSERT_TRUE(SetPosition("4k3/8/8/8/8/8/8/rR1K4 w B - 0 1")); // c1 attacked once the rook goes
    EXPECT_EQ(Played("d1b1"), "-");
    EXPECT_EQ(Played("O-O-O"), "-");
}

// Castling and taking it back restore the board and the rights; a rook that moves or is taken
// loses its own right only.
TEST_F(Chess960Test, GameMovesAndTakeBack) {
    ASSERT_TRUE(SetGamePosition("1r3kr1/pppppppp/8/8/8/8/PPPPPPPP/1R3KR1 w GBgb - 0 1"));
    PerftNodes = 0;
    Perft(SideToMove, 3, 1);
    const uint64_t before = PerftNodes;
    const uint64_t key = Tree[1].Key;
    PlayGameMove(LegalMoveFromText("f1g1"));
    RecordGamePosition();
    EXPECT_EQ(PieceAt(G1), King);
    EXPECT_EQ(PieceAt(F1), Rook);
    EXPECT_EQ(Tree[1].Castling, 12);
    EXPECT_TRUE(PositionIsConsistent(1, SideToMove));
    ASSERT_TRUE(TakeBackMoves(1));
    EXPECT_EQ(Tree[1].Castling, 15);
    EXPECT_EQ(Tree[1].Key, key);
    PerftNodes = 0;
    Perft(SideToMove, 3, 1);
    EXPECT_EQ(PerftNodes, before);

    ASSERT_TRUE(SetGamePosition("1r3kr1/8/8/8/8/8/8/1R3KR1 w GBgb - 0 1"));
    PlayGameMove(LegalMoveFromText("b1b8"));
    EXPECT_EQ(Tree[1].Castling, 1 | 4);
}

} // namespace
