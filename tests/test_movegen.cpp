// Generator order, castling conditions, evasions and the pin test.
#include <gtest/gtest.h>

#include <algorithm>

#include "movegen/movegen.h"
#include "movegen/sides.h"
#include "test_util.h"

namespace {

using TTexts = std::vector<std::string>;

void Set(const char* fen) {
    testing::internal::CaptureStdout();
    bool accepted = SetPosition(fen);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(accepted) << fen;
}

TTexts All(const char* fen) {
    Set(fen);
    GenerateAll(SideToMove, 1);
    return MoveTexts(MoveList[1]);
}

TTexts Evasions(const char* fen) {
    Set(fen);
    GenerateEvasions(SideToMove, 1);
    return MoveTexts(ForcingList[1]);
}

// The legal subset of a block, as texts in generated order.
TTexts Legal(const uint32_t* block) {
    TTexts legal;
    for (uint32_t i = 1; i <= block[0]; i++) {
        if (MakeMove(SideToMove, block[i], 1)) legal.push_back(MoveToText(block[i]));
        UnmakeMove(SideToMove, block[i], 1);
    }
    return legal;
}

bool Contains(const TTexts& moves, const std::string& move) {
    return std::find(moves.begin(), moves.end(), move) != moves.end();
}

} // namespace

TEST(Generate, StartPositionOrder) {
    InitBoard();
    EXPECT_EQ(
        All(StartPositionText),
        (TTexts{"b1a3", "b1c3", "g1f3", "g1h3", "a2a3", "b2b3", "c2c3", "d2d3", "e2e3", "f2f3",
                "g2g3", "h2h3", "a2a4", "b2b4", "c2c4", "d2d4", "e2e4", "f2f4", "g2g4", "h2h4"}));
    GenerateQuiet(White, 1);
    EXPECT_EQ(MoveList[1][0], 20u);
    GenerateCaptures(White, 1, {.ForWhite = BlackPieces, .ForBlack = WhitePieces});
    EXPECT_EQ(ForcingList[1][0], 0u);
}

TEST(Generate, PromotionOrders) {
    InitBoard();
    const char* fen = "r3k3/1P6/8/8/8/8/8/4K3 w - -";
    TTexts all = All(fen);
    TTexts pawn(all.end() - 8, all.end());
    EXPECT_EQ(pawn,
              (TTexts{"b7b8q", "b7b8n", "b7b8r", "b7b8b", "b7a8q", "b7a8n", "b7a8r", "b7a8b"}));
    GenerateQuiet(White, 1);
    TTexts quiet = MoveTexts(MoveList[1]);
    EXPECT_EQ(TTexts(quiet.end() - 6, quiet.end()),
              (TTexts{"b7b8n", "b7b8r", "b7b8b", "b7a8n", "b7a8r", "b7a8b"}));
    GenerateCaptures(White, 1, {.ForWhite = BlackPieces, .ForBlack = WhitePieces});
    EXPECT_EQ(MoveTexts(ForcingList[1]), (TTexts{"b7b8q", "b7a8q"}));
    // A capturing promotion carries both flags.
    EXPECT_EQ(ForcingList[1][2] & TacticalMask, TacticalMask);
}

TEST(Generate, EnPassantFromBothSides) {
    InitBoard();
    TTexts moves = All("4k3/8/8/2PpP3/8/8/8/4K3 w - d6");
    TTexts pawns(moves.end() - 4, moves.end());
    EXPECT_EQ(pawns, (TTexts{"c5c6", "e5e6", "e5d6", "c5d6"}));
    EXPECT_EQ(MoveList[1][MoveList[1][0]] & 0xF0000000u, CaptureFlag | EnPassantFlag);
    EXPECT_EQ(MoveCaptured(MoveList[1][MoveList[1][0]]), Pawn);
    EXPECT_FALSE(Contains(All("4k3/8/8/2PpP3/8/8/8/4K3 w - -"), "e5d6"));
}

TEST(Generate, CastlingConditions) {
    InitBoard();
    struct TCase {
        const char* Fen;
        bool KingSide, QueenSide;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq -", true, true},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq -", true, true},
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq -", false, false}, // in check
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq -", false, true},  // f1 attacked
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq -", true, false},  // d1 attacked
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq -", true, true},   // b1 attacked does not matter
        {"r3k2r/8/8/8/8/8/8/RN2K1NR w KQkq -", false, false}, // paths blocked
    };
    for (const TCase& c : cases) {
        TTexts moves = All(c.Fen);
        bool white = SideToMove == White;
        EXPECT_EQ(Contains(moves, white ? "e1g1" : "e8g8"), c.KingSide) << c.Fen;
        EXPECT_EQ(Contains(moves, white ? "e1c1" : "e8c8"), c.QueenSide) << c.Fen;
    }
    // g1 attacked: generated, and making it reports it illegal.
    TTexts moves = All("r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq -");
    ASSERT_TRUE(Contains(moves, "e1g1"));
    EXPECT_FALSE(Contains(Legal(MoveList[1]), "e1g1"));
    EXPECT_EQ(moves.back(), "e1c1"); // castling comes last, king side first
}

// A rook captured on its corner takes the right with it, so a later rook on that corner
// does not revive castling.
TEST(Generate, CornerCaptureWithdrawsTheRight) {
    InitBoard();
    Set("4k3/8/8/8/8/8/6b1/4K2R b K -");
    CommitGameMove(MakeMoveWord(G2, H1, Bishop) | CaptureFlag | uint32_t(Rook) << 20);
    EXPECT_EQ(Tree[1].Castling & WhiteKingSideRight, 0);
    Set("4k3/8/8/8/8/8/7R/4K3 w K -"); // right claimed without a rook on the back rank: dropped
    EXPECT_EQ(Tree[1].Castling, 0);
    CommitGameMove(MakeMoveWord(H2, H1, Rook));
    CommitGameMove(MakeMoveWord(E8, D8, King));
    EXPECT_FALSE(Contains((GenerateAll(White, 1), MoveTexts(MoveList[1])), "e1g1"));
}

// The two-part list is the whole list split in two, each part in the whole list's order (the
// pickers break ties by that order), promotions of every kind among the tactical moves.
TEST(Generate, TacticalThenPlainSplitsTheWholeList) {
    int positions = 0;
    RandomWalks(WalkStarts, 80, 5, [&](auto&) {
        GenerateAll(SideToMove, 1);
        const std::vector<uint32_t> all(MoveList[1] + 1, MoveList[1] + 1 + MoveList[1][0]);
        std::vector<uint32_t> tactical, plain;
        for (uint32_t m : all) (m & TacticalMask ? tactical : plain).push_back(m);
        Tree[2] = Tree[1];
        GenerateTactical(SideToMove, 2);
        const std::vector<uint32_t> first(MoveList[2] + 1, MoveList[2] + 1 + MoveList[2][0]);
        AppendPlain(SideToMove, 2);
        const std::vector<uint32_t> both(MoveList[2] + 1, MoveList[2] + 1 + MoveList[2][0]);
        ASSERT_EQ(first, tactical) << "key " << Tree[1].Key;
        ASSERT_EQ(std::vector<uint32_t>(both.begin() + long(first.size()), both.end()), plain)
            << "key " << Tree[1].Key;
        positions++;
    });
    EXPECT_GT(positions, 400);
    Set("r3k2r/1P4P1/8/8/8/8/1p4p1/R3K2R w KQkq -");
    GenerateTactical(White, 1);
    EXPECT_EQ(
        MoveTexts(MoveList[1]),
        TTexts({"a1a8", "h1h8", "b7b8q", "b7b8n", "b7b8r", "b7b8b", "g7g8q", "g7g8n", "g7g8r",
                "g7g8b", "b7a8q", "b7a8n", "b7a8r", "b7a8b", "g7h8q", "g7h8n", "g7h8r", "g7h8b"}));
}

TEST(Evasions, KingCannotStepAlongTheCheckingLine) {
    InitBoard();
    TTexts moves = Evasions("k3r3/8/8/8/4K3/8/8/8 w - -");
    EXPECT_EQ(moves, (TTexts{"e4d3", "e4f3", "e4d4", "e4f4", "e4d5", "e4f5"}));
}

TEST(Evasions, DoubleCheckGivesKingMovesOnly) {
    InitBoard();
    // Rook on e8 and knight on d3 both check; the queen could take the knight but may not.
    TTexts moves = Evasions("k3r3/8/8/8/4K3/3n4/8/3Q4 w - -");
    for (const std::string& move : moves) EXPECT_EQ(move.substr(0, 2), "e4") << move;
}

// A pawn that has just advanced two squares and gives check is taken en passant, for either
// side: the capture lands behind the checker, on no square of the checking line.
TEST(Evasions, EnPassantCapturesTheCheckingPawn) {
    InitBoard();
    const struct {
        const char* Fen;
        const char* Capture;
        int MaterialGain; // White's view
    } cases[] = {
        {"4k3/8/8/3pP3/4K3/8/8/8 w - d6", "e5d6", 100},
        {"8/8/8/4k3/3Pp3/8/8/4K3 b - d3", "e4d3", -100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Fen);
        TTexts moves = Evasions(c.Fen);
        const auto at = std::find(moves.begin(), moves.end(), c.Capture);
        ASSERT_NE(at, moves.end());
        const int side = SideToMove;
        const uint32_t ep = ForcingList[1][at - moves.begin() + 1];
        EXPECT_EQ(ep & 0xFFF00000u, CaptureFlag | EnPassantFlag); // captured field left 0
        EXPECT_TRUE(MakeMove(side, ep, 1));
        EXPECT_EQ(Tree[2].Material, Tree[1].Material + c.MaterialGain);
        UnmakeMove(side, ep, 1);
        // With the capture, the evasions are exactly the legal moves.
        TTexts evasions = Legal(ForcingList[1]);
        GenerateAll(side, 1);
        TTexts all = Legal(MoveList[1]);
        std::sort(evasions.begin(), evasions.end());
        std::sort(all.begin(), all.end());
        EXPECT_EQ(evasions, all);
    }
}

TEST(Evasions, KnightCheckAndPinnedDefenders) {
    InitBoard();
    // Knight check: no interpositions, and the bishop on d2, pinned by the bishop on b4, may
    // not take; the queen may.
    TTexts moves = Evasions("4k3/8/8/8/1b6/5n2/3B4/3QK3 w - -");
    EXPECT_TRUE(Contains(moves, "d1f3"));
    EXPECT_FALSE(Contains(moves, "d2f3"));
    EXPECT_FALSE(Contains(moves, "d2e3"));
    // A blocking promotion comes as four moves, queen first.
    moves = Evasions("r3K3/1P6/8/8/8/8/8/7k w - -");
    EXPECT_EQ(TTexts(moves.end() - 4, moves.end()), (TTexts{"b7b8q", "b7b8n", "b7b8r", "b7b8b"}));
}

// Whenever the side to move is in check, the legal evasions are exactly the legal moves.
TEST(Evasions, LegalSetEqualsTheLegalMoves) {
    InitBoard();
    const char* fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq -",
        "8/8/1k6/2b5/2pP4/8/5K2/8 b - d3",
    };
    int checked = 0;
    std::function<void(int, int)> walk = [&](int side, int ply) {
        GenerateAll(side, ply);
        std::vector<uint32_t> moves(MoveList[ply] + 1, MoveList[ply] + 1 + MoveList[ply][0]);
        bool inCheck = side == White ? AttackedByBlack(Tree[ply].WhiteKingSquare)
                                     : AttackedByWhite(Tree[ply].BlackKingSquare);
        auto legalOf = [&](const uint32_t* list, int count) {
            std::vector<uint32_t> legal;
            for (int i = 1; i <= count; i++) {
                // En passant is told by its flag; the captured field differs between lists.
                if (MakeMove(side, list[i], ply)) legal.push_back(list[i] & ~0x00F00000u);
                UnmakeMove(side, list[i], ply);
            }
            std::sort(legal.begin(), legal.end());
            return legal;
        };
        if (inCheck) {
            checked++;
            auto legal = legalOf(MoveList[ply], MoveList[ply][0]);
            GenerateEvasions(side, ply);
            EXPECT_EQ(legalOf(ForcingList[ply], ForcingList[ply][0]), legal);
        }
        if (ply == (SlowBuild ? 3 : 4)) return;
        for (uint32_t move : moves) {
            if (MakeMove(side, move, ply)) walk(1 - side, ply + 1);
            UnmakeMove(side, move, ply);
        }
    };
    for (const char* fen : fens) {
        Set(fen);
        walk(SideToMove, 1);
    }
    EXPECT_GT(checked, SlowBuild ? 20 : 500);
}

TEST(Pins, GeometricPinTest) {
    InitBoard();
    Set("4k3/4r3/8/8/4N3/8/4B3/4K3 w - -");
    EXPECT_FALSE(IsPinned(White, E1, E4)); // the bishop on e2 stands between as well
    EXPECT_FALSE(IsPinned(White, E1, E2)); // and the knight shields the bishop
    Set("4k3/4r3/8/8/8/8/4N3/4K3 w - -");
    EXPECT_TRUE(IsPinned(White, E1, E2));
    Set("4k3/4b3/8/8/8/8/4N3/4K3 w - -");
    EXPECT_FALSE(IsPinned(White, E1, E2)); // a bishop does not pin along a file
}

// The captured kind the generators write, from the kind's three bits, against the board's own
// look-up, for every enemy man of positions from play.
TEST(Generators, EnemyKindOfEveryEnemyMan) {
    int checked = 0;
    RandomWalks(WalkStarts, 60, 5, [&](auto&) {
        for (Bitboard set = BlackPieces; set; set &= set - 1, checked++)
            ASSERT_EQ(EnemyKindAt<White>(FirstBit(set)), PieceAt(FirstBit(set)) * -1);
        for (Bitboard set = WhitePieces; set; set &= set - 1, checked++)
            ASSERT_EQ(EnemyKindAt<Black>(FirstBit(set)), PieceAt(FirstBit(set)));
    });
    EXPECT_GT(checked, 5000);
}
