// The command interpreter and the driver on the board: moves from outside, take-back, edit
// mode, table options, the result lines and resignation.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "test_frontend_fixture.h"

namespace {

// With resigning on, as the default configuration has it.
class FrontendTest : public InterpreterTest {
  protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        ResignThreshold = 750;
    }
    void TearDown() override {
        InterpreterTest::TearDown();
        ResignThreshold = 0;
    }
    static std::string Move() {
        testing::internal::CaptureStdout();
        ThinkAndMove();
        return testing::internal::GetCapturedStdout();
    }
};

uint32_t Code(int from, int to) { return uint32_t(from | to << 8); }

TEST_F(FrontendTest, UciPositionWithMoves) {
    Protocol = TProtocol::Uci;
    Run({"position startpos moves e2e4 e7e5"});
    EXPECT_EQ(PieceAt(E5), -Pawn);
    EXPECT_EQ(SideToMove, White);
    EXPECT_EQ(Fifty[1], 0);
    EXPECT_EQ(GameMoveCount, 3);
    EXPECT_EQ(uint32_t(GameMoves[1]), Code(E2, E4));
    EXPECT_EQ(uint32_t(GameMoves[2]), Code(E7, E5));
    EXPECT_TRUE(PositionIsConsistent(1, SideToMove));

    Run({"position fen 4k3/8/8/8/8/8/8/4K2R w K - 0 1"});
    EXPECT_FALSE(UseBook);
    EXPECT_EQ(PieceAt(H1), Rook);
    EXPECT_EQ(Tree[1].Castling, WhiteKingSideRight);
}

TEST_F(FrontendTest, UciPromotionLetters) {
    Protocol = TProtocol::Uci;
    const std::pair<const char*, int> cases[] = {
        {"e7e8n", Knight}, {"e7e8b", Bishop}, {"e7e8R", Rook}, {"e7e8", Queen}, {"e7e8q", Queen}};
    for (auto [text, piece] : cases) {
        Run({(std::string("position fen 8/4P1k1/8/8/8/8/8/K7 w - - moves ") + text).c_str()});
        EXPECT_EQ(PieceAt(E8), piece) << text;
        EXPECT_EQ(SideToMove, Black) << text;
    }
    // A fifth character that names no piece is no move: the position before the line stays.
    Run({"position fen 8/4P1k1/8/8/8/8/8/K7 w - -"});
    EXPECT_EQ(Run({"position fen 8/4P1k1/8/8/8/8/8/K7 w - - moves e7e8x"}),
              "Illegal move: e7e8x\n");
    EXPECT_EQ(PieceAt(E7), Pawn);
    EXPECT_EQ(SideToMove, White);
}

// A list with an illegal move is named and not played at all; the position of the last line
// taken stays, and a second "go" searches it again rather than the position after the move.
TEST_F(FrontendTest, UciIllegalMoveKeepsThePositionBefore) {
    Protocol = TProtocol::Uci;
    Run({"position startpos moves e2e4 zz e7e5"}); // "zz" is no move text: passed over
    EXPECT_EQ(GameMoveCount, 3);
    EXPECT_EQ(Run({"position startpos moves e2e4 e7e5 e1e3 d2d4"}), "Illegal move: e1e3\n");
    EXPECT_EQ(GameMoveCount, 3);
    EXPECT_EQ(PieceAt(D2), Pawn);
    EXPECT_EQ(SideToMove, White);
    const uint64_t key = Tree[1].Key;
    for (int go = 1; go <= 2; go++) {
        Run({"go depth 3"});
        testing::internal::CaptureStdout();
        ThinkAndMove();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("pv b1c3 b8c6 g1f3 \nbestmove b1c3 ponder b8c6\n"), std::string::npos)
            << out;
        EXPECT_EQ(Tree[1].Key, key);
        EXPECT_EQ(GameMoveCount, 3);
    }

    // Moves meant for a refused position are not played on the start position.
    std::string out = Run({"position fen 8/8/8/8/8/8/8/K7 w - - moves e2e4"});
    EXPECT_EQ(out, "Illegal position: no black king\n");
    EXPECT_EQ(PieceAt(E2), Pawn);
    EXPECT_EQ(GameMoveCount, 1);
}

TEST_F(FrontendTest, XboardMovesAndForceMode) {
    Protocol = TProtocol::Xboard;
    Run({"e2e4"});
    EXPECT_TRUE(EngineToMove);
    EXPECT_EQ(ForcedWhiteMoves, 0);

    Run({"new", "force", "e2e4"});
    EXPECT_FALSE(EngineToMove);
    EXPECT_EQ(ForcedWhiteMoves, 1);
    Run({"e7e5"});
    EXPECT_EQ(ForcedBlackMoves, 1);
    EXPECT_EQ(GameHistoryTop, 2);

    // A move that is not legal here changes nothing.
    uint64_t key = Tree[1].Key;
    for (const char* text : {"e4e5", "e1g1", "g1g3", "e2e4", "a7a8q", "e5e4", "h8h9"}) {
        EXPECT_EQ(Run({text}), std::string("Illegal move: ") + text + "\n");
        EXPECT_EQ(Tree[1].Key, key) << text;
    }
    EXPECT_EQ(GameHistoryTop, 2);
    EXPECT_EQ(GameMoveCount, 3);
    EXPECT_TRUE(PositionIsConsistent(1, SideToMove));
}

TEST_F(FrontendTest, TakeBack) {
    Protocol = TProtocol::Xboard;
    const uint64_t start = Tree[1].Key;
    Run({"undo", "remove"});
    EXPECT_EQ(Tree[1].Key, start); // nothing to take back after a new game

    Run({"force", "e2e4"});
    Run({"undo"});
    EXPECT_EQ(Tree[1].Key, start);
    EXPECT_EQ(SideToMove, White);
    EXPECT_EQ(PieceAt(E2), Pawn);
    EXPECT_EQ(GameMoveCount, 1);

    Run({"d2d4", "d7d5", "c2c4", "remove"});
    EXPECT_EQ(SideToMove, Black);
    EXPECT_EQ(PieceAt(D7), -Pawn);
    EXPECT_EQ(Tree[1].EpSquare, D3);
    EXPECT_EQ(GameMoveCount, 2);
    EXPECT_TRUE(PositionIsConsistent(1, SideToMove));

    // The clock's move count comes back with the position it was recorded with.
    MovesToGo = 12;
    Run({"d7d5"});
    MovesToGo = 7;
    Run({"c2c4"});
    MovesToGo = 3;
    Run({"undo"});
    EXPECT_EQ(MovesToGo, 12);
}

TEST_F(FrontendTest, DrawAnnouncementsAfterAMove) {
    Protocol = TProtocol::Xboard;
    Run({"force"});
    Fifty[1] = 99;
    EXPECT_EQ(Run({"g1f3"}), "1/2-1/2 {50 Moves Rule}\n");

    Run({"setboard 7R/8/8/8/8/2k5/8/K1n5 w - - 0 1"});
    EXPECT_EQ(Run({"a1b1", "c1a2", "b1a1", "a2c1", "a1b1", "c1a2", "b1a1"}), "");
    EXPECT_EQ(Run({"a2c1"}), "1/2-1/2 {Repetition}\n");

    Run({"setboard 8/8/8/8/8/2k5/5n2/K6R b - - 0 1"});
    EXPECT_EQ(Run({"f2h1"}), "1/2-1/2 {Insufficient Material}\n");
    EXPECT_EQ(Run({"a1a2", "h1f2"}), ""); // the game is drawn once

    // The clock of a set-up text counts: one quiet move from 99 is the limit.
    Run({"setboard 4k3/8/8/8/8/8/8/R3K3 w Q - 99 80"});
    EXPECT_EQ(Fifty[1], 99);
    EXPECT_EQ(Run({"a1a2"}), "1/2-1/2 {50 Moves Rule}\n");
    EXPECT_EQ(Run({"e8d8", "a2a1", "d8e8"}), "");
    Run({"new", "force"}); // a new game may be claimed again
    Fifty[1] = 99;
    EXPECT_EQ(Run({"g1f3"}), "1/2-1/2 {50 Moves Rule}\n");
}

TEST_F(FrontendTest, SideToMoveCommands) {
    Protocol = TProtocol::Xboard;
    Run({"black"});
    EXPECT_EQ(SideToMove, Black);
    EXPECT_TRUE(PositionIsConsistent(1, Black));
    Run({"white"});
    EXPECT_TRUE(PositionIsConsistent(1, White));

    // White in check must stay on move: Black could take the king.
    Run({"setboard 4k3/8/8/8/8/8/8/4K2r w - -"});
    EXPECT_EQ(Run({"black"}), "Error (the side not to move would be in check): black\n");
    EXPECT_EQ(SideToMove, White);
}

TEST_F(FrontendTest, EditModeSetsUpThePosition) {
    Protocol = TProtocol::Xboard;
    Run({"edit", "#", "Ke1", "Rh1", "c", "Ke8", "."});
    EXPECT_FALSE(EditMode);
    EXPECT_EQ(SideToMove, Black);
    EXPECT_EQ(Tree[1].Castling, WhiteKingSideRight);
    EXPECT_EQ(Fifty[1], 0);
    EXPECT_TRUE(PositionIsConsistent(1, Black));
    EXPECT_EQ(KeyHistory[1], Tree[1].Key);

    // Words whose square is no square do nothing; a piece replaces what stood on its square.
    Run({"edit", "Pz9", "P", "Qe", "xe1", "Qh1", "c", "Nh1", "."});
    EXPECT_EQ(PieceAt(H1), -Knight);
    EXPECT_EQ(BitCount(Occupied), 3);
    EXPECT_EQ(SideToMove, Black);
    EXPECT_TRUE(PositionIsConsistent(1, Black));

    // A take-back returns to the edited position, not to the game before it.
    const uint64_t edited = Tree[1].Key;
    Run({"force", "h1g3", "undo"});
    EXPECT_EQ(Tree[1].Key, edited);
}

TEST_F(FrontendTest, EditModeRefusesBoardsWithoutKings) {
    Protocol = TProtocol::Xboard;
    const uint64_t start = Tree[1].Key;
    struct TEdit {
        std::initializer_list<const char*> Lines;
        const char* Reply;
    };
    const TEdit cases[] = {
        {{"edit", "#", "Ke1", "."}, "no black king"},
        {{"edit", "Kd4", "."}, "more than one white king"},
        {{"edit", "Pa1", "."}, "a pawn on the first or last rank"},
        {{"edit", "#", "Ke1", "Qe7", "c", "Ke8", "c", "."}, "the side not to move is in check"},
    };
    for (const TEdit& c : cases) {
        EXPECT_EQ(Run(c.Lines), std::string("Illegal position: ") + c.Reply +
                                    "; the position before edit stays\n");
        EXPECT_FALSE(EditMode);
        EXPECT_EQ(Tree[1].Key, start);
        EXPECT_EQ(SideToMove, White);
        EXPECT_TRUE(PositionIsConsistent(1, White));
    }

    // A command that needs the board ends a half-done edit the same way.
    std::string out = Run({"edit", "#", "eval"});
    EXPECT_EQ(out.substr(0, 35), "Illegal position: no white king; th");
    EXPECT_EQ(Tree[1].Key, start);
}

TEST_F(FrontendTest, HashOptions) {
    // "Hash" is in megabytes for both tables together: as many buckets as fit, a power of two
    // or not, so that the tables take what was asked for within a few percent.
    Protocol = TProtocol::Uci;
    for (int megabytes : {1, 16, 100, 1000}) {
        Run({("setoption name Hash value " + std::to_string(megabytes)).c_str()});
        const double bytes = 2.0 * (HashEntries + 1) * sizeof(Tentry);
        EXPECT_NEAR(bytes / (megabytes << 20), 1.0, 0.03) << megabytes;
    }
    Run({"setoption name Hash value 16"});
    EXPECT_EQ(HashEntries, 131072);
    Run({"setoption name HASH value 3"}); // names in any case
    EXPECT_EQ(HashEntries, 24576);
    Run({"setoption name Hash value x", "setoption name Hash size 2", "setoption name Hash",
         "setoption Hash value 2"});
    EXPECT_EQ(HashEntries, 24576);
    Run({"setoption name Hash value 0"});
    EXPECT_EQ(HashEntries, 8192); // brought into the announced range: 1 MB
    Run({"setoption name Phash value 2"});
    EXPECT_EQ(PawnHashEntries, 65536);
    Run({"setoption name PHash value 99"});
    EXPECT_EQ(PawnHashEntries, 262144);

    // A value may hold blanks.
    Run({"setoption name vexilegtbpath value tables here"});
    EXPECT_EQ(EgtbPath, std::string("tables here") + EgtbSeparator);
    const std::string deep = "deep/" + std::string(150, 'd');
    const std::string line = "setoption name vexilegtbpath value " + deep;
    Run({line.c_str()}); // no cut at 100 characters
    EXPECT_EQ(EgtbPath, deep + EgtbSeparator);
    Run({"setoption name MultiPV value 99"});
    EXPECT_EQ(Limits.MultiPv, 16);

    EXPECT_EQ(Run({"uci"}).substr(0, 20), "id name Vexil 4.14.0");
    EXPECT_EQ(HashEntries, 262144); // the configuration file's default 32 MB
    EXPECT_EQ(PawnHashEntries, 131072);
    EXPECT_EQ(EgtbPath, "\\");
    EXPECT_EQ(Limits.MultiPv, 1);

    // xboard's "memory" is for every table: the pawn table's share first.
    Protocol = TProtocol::Xboard;
    Run({"memory 64"});
    const double all =
        2.0 * (HashEntries + 1) * sizeof(Tentry) + (PawnHashEntries + 1) * double(sizeof(TPawn));
    EXPECT_NEAR(all / (64 << 20), 1.0, 0.03);
    AllocateHash(1024);
    AllocatePawnHash(1024);
}

TEST_F(FrontendTest, EngineMoveLinesAndResults) {
    Protocol = TProtocol::Xboard;
    Limits.DepthLimited = true;
    Limits.MaxDepth = 3;
    SetPosition("7k/4P3/6K1/8/8/8/8/8 w - - 0 1");
    PostMode = false;
    std::string out = Move();
    EXPECT_TRUE(out == "\nmove e7e8q\n1-0 {White Mates}\n" ||
                out == "\nmove e7e8r\n1-0 {White Mates}\n")
        << out;
    EXPECT_EQ(GameMoveCount, 2);
    EXPECT_EQ(GameHistoryTop, 1);
    EXPECT_TRUE(Tree[1].InCheck);

    // Mated or stalemated on move: the search's line is all there is.
    Protocol = TProtocol::Console;
    EXPECT_EQ(Move(), "1-0 {White Mates}\n");
    SetPosition("k7/8/1QK5/8/8/8/8/8 b - - 0 1");
    EXPECT_EQ(Move(), "1/2-1/2 {StaleMate}\n");
}

TEST_F(FrontendTest, ResignsOnTheThirdLosingMove) {
    Limits.DepthLimited = true;
    Limits.MaxDepth = 3;
    const char* lost = "4k3/8/8/8/8/8/QQ6/K7 b - - 0 1";
    const char* forced = "7k/8/8/8/8/8/QQ6/K7 b - - 0 1"; // Kh7 is the only move
    for (int move = 1; move <= 4; move++) {
        SetPosition(lost);
        std::string out = Move();
        EXPECT_EQ(out.find("resign") != std::string::npos, move >= 3) << out;
        EXPECT_EQ(ResignCount, move);
        if (move == 2) {
            // A move played without a search leaves the count where it was.
            SetPosition(forced);
            EXPECT_EQ(Move(), "info depth 1 seldepth 1 time 0 nodes 0 hashfull 0 score mate -2 pv "
                              "h8h7 \nbestmove h8h7\n");
            EXPECT_EQ(ResignCount, 2);
        }
    }

    // A threshold of 0 switches resignation off.
    ResignThreshold = 0;
    ResignCount = 0;
    for (int move = 1; move <= 3; move++) {
        SetPosition(lost);
        EXPECT_EQ(Move().find("resign"), std::string::npos);
    }
    EXPECT_EQ(ResignCount, 0);
}

// A game far longer than any book or clock expects: every move is kept and every take-back
// gives back the board as it was.
TEST_F(FrontendTest, TakeBackInAGameOfThousandsOfPlies) {
    Protocol = TProtocol::Xboard;
    Run({"force"});
    const char* shuffle[] = {"g1f3", "g8f6", "f3g1", "f6g8", "b1c3", "b8c6", "c3b1", "c6b8"};
    std::vector<uint64_t> keys{Tree[1].Key};
    std::string out;
    for (int ply = 0; ply < 2400; ply++) {
        out += Run({shuffle[ply % 8]});
        keys.push_back(Tree[1].Key);
    }
    EXPECT_EQ(out, "1/2-1/2 {Repetition}\n"); // claimed once, not after every later move
    EXPECT_EQ(GameHistoryTop, 2400);
    EXPECT_EQ(GameMoveCount, 2401);
    for (const char* takeBack : {"undo", "remove", "remove", "undo"}) {
        EXPECT_EQ(Run({takeBack}), "") << takeBack;
        EXPECT_EQ(Tree[1].Key, keys[size_t(GameHistoryTop)]) << takeBack;
        EXPECT_EQ(GameMoveCount, GameHistoryTop + 1) << takeBack;
        EXPECT_TRUE(PositionIsConsistent(1, SideToMove)) << takeBack;
    }
    EXPECT_EQ(GameHistoryTop, 2394);
    EXPECT_EQ(SideToMove, White);
}

TEST_F(FrontendTest, PastTheHistoryTakeBackSaysSo) {
    Protocol = TProtocol::Xboard;
    Run({"force"});
    GameMoveCount = int32_t(std::size(GameMoves)); // the move list is full
    const int32_t savedTop = GameHistoryTop;
    GameHistoryTop = GameHistorySize - 1; // and so is the history
    Run({"g1f3", "g8f6"});
    EXPECT_EQ(GameMoveCount, int32_t(std::size(GameMoves)));
    EXPECT_EQ(GameHistoryTop, GameHistorySize - 1);
    // The newest record is older than the board now: a take-back must not restore it.
    const uint64_t key = Tree[1].Key;
    EXPECT_EQ(Run({"undo"}), "Error (the game is longer than its history): undo\n");
    EXPECT_EQ(Run({"remove"}), "Error (the game is longer than its history): remove\n");
    EXPECT_EQ(Tree[1].Key, key);
    GameHistoryTop = savedTop;
}

} // namespace
