// Static exchange evaluation: the recapture sequence on one square, x-rays included.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "test_eval_support.h"

TEST(StaticExchange, PieceValuesBothColours) {
    EXPECT_EQ(PieceValue[0], 0);
    for (int kind = Pawn; kind <= King; kind++) EXPECT_EQ(PieceValue[kind], PieceValue[-kind]);
    EXPECT_EQ(PieceValue[Pawn], 100);
    EXPECT_EQ(PieceValue[-Knight], 400);
    EXPECT_EQ(PieceValue[Bishop], 400);
    EXPECT_EQ(PieceValue[-Rook], 600);
    EXPECT_EQ(PieceValue[Queen], 1200);
    EXPECT_EQ(PieceValue[-King], 32700);
}

TEST(StaticExchange, Sequences) {
    struct TCase {
        const char* Fen;
        int From, To, Piece, Promotion;
        int Expected;
    } cases[] = {
        // A pawn takes an undefended knight.
        {"4k3/8/8/3n4/4P3/8/8/4K3 w - -", E4, D5, Pawn, 0, 400},
        // The queen takes a pawn that a pawn defends: 100 - 1200.
        {"4k3/8/2p5/3p4/8/8/8/3QK3 w - -", D1, D5, Queen, 0, -1100},
        // The rook on e1 joins behind the capturer: gains 600, 0, 600.
        {"4r1k1/8/8/4r3/4R3/8/8/4R1K1 w - -", E4, E5, Rook, 0, 600},
        // Quiet knight moves: onto a square a pawn attacks, and onto a free one.
        {"4k3/8/8/8/4p3/8/8/4K1N1 w - -", G1, F3, Knight, 0, -400},
        {"4k3/8/8/8/4p3/8/8/4K1N1 w - -", G1, H3, Knight, 0, 0},
        // En passant gains nothing on the empty square, and loses the pawn when answered.
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", E5, D6, Pawn, 0, 0},
        {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6", E5, D6, Pawn, 0, -100},
        // Promotion on a square only a rook attacks: 1200, then 1100 - 1200 back.
        {"7r/1P6/8/4k3/8/8/8/4K3 w - -", B7, B8, Pawn, Queen, 100},
        // Kings recapture like any piece, and are worth 32700 when taken back.
        {"8/8/8/3k4/3p4/8/8/3RK3 w - -", D1, D4, Rook, 0, -500},
        {"3rk3/8/8/8/8/8/3p4/4K3 w - -", E1, D2, King, 0, -32600},
        // Black's bishop takes with the queen behind it on the diagonal: the queen wins the
        // rook's recapture back; without the queen the exchange is even.
        {"q3k3/1b6/8/8/4N3/8/8/4RK2 b - -", B7, E4, Bishop, 0, 400},
        {"4k3/1b6/8/8/4N3/8/8/4RK2 b - -", B7, E4, Bishop, 0, 0},
        // The cheapest capturer goes first: the c-pawn takes back before the queen, so the
        // rook's capture on d5 is answered by the queen (taking with the queen first: 100).
        {"3rk3/8/5n2/3P4/2P5/8/8/3QK3 b - -", F6, D5, Knight, 0, -300},
        // Doubled defenders: the rook on d8 recaptures through d7 once its partner has gone,
        // so the knight is lost for the pawn; without it, the pawn is won.
        {"3r2k1/3r4/8/3p4/5N2/8/8/3R2K1 w - -", F4, D5, Knight, 0, -300},
        {"6k1/3r4/8/3p4/5N2/8/8/3R2K1 w - -", F4, D5, Knight, 0, 100},
        // A pawn push with a rook behind it on the file, and without.
        {"4k3/8/4p3/8/3P4/8/8/3RK3 w - -", D4, D5, Pawn, 0, 0},
        {"4k3/8/4p3/8/3P4/8/8/4K3 w - -", D4, D5, Pawn, 0, -100},
    };
    // Each case and its colour mirror, so that both colours' recaptures are played out.
    for (const TCase& c : cases) {
        for (int mirror = 0; mirror < 2; mirror++) {
            const std::string fen = mirror ? MirrorFen(c.Fen) : c.Fen;
            const int from = c.From ^ 56 * mirror, to = c.To ^ 56 * mirror;
            ASSERT_TRUE(SetQuietly(fen)) << fen;
            uint32_t move = MakeMoveWord(from, to, c.Piece) | uint32_t(c.Promotion) << 24;
            EXPECT_EQ(StaticExchange(SideToMove, move), c.Expected)
                << fen << " " << charArray[from] << charArray[to];
        }
    }
}

// The shortcut never claims a move safe that the exchange finds losing, on every capture,
// promotion and evasion of many positions from play, and it does decide many of them.
TEST(StaticExchange, CannotLoseHoldsWhereItClaims) {
    int claimed = 0, moves = 0;
    RandomWalks(WalkStarts, 100, 3, [&](auto&) {
        const int side = SideToMove;
        const int king = side == White ? Tree[1].WhiteKingSquare : Tree[1].BlackKingSquare;
        const bool inCheck = IsAttacked(side ^ 1, king);
        if (inCheck)
            GenerateEvasions(side, 1);
        else
            GenerateAll(side, 1);
        const uint32_t* list = inCheck ? ForcingList[1] : MoveList[1];
        for (uint32_t i = 1; i <= list[0]; i++) {
            const uint32_t m = list[i];
            moves++;
            if (!ExchangeCannotLose(m)) continue;
            claimed++;
            EXPECT_GE(StaticExchange(side, m), 0) << MoveToText(m) << " key " << Tree[1].Key;
        }
    });
    EXPECT_GT(claimed, 500);
    EXPECT_GT(moves, 10000);
}

// The exchange value of every move of many positions from play, folded into one number that
// was taken from the direct computation of x-rays (a switch on the line): a change in how the
// slider behind a capturer is found must not change a single value.
TEST(StaticExchange, ValuesFromPlayKeepTheirSignature) {
    uint64_t signature = 0;
    int moves = 0;
    RandomWalks(WalkStarts, 100, 3, [&](auto&) {
        const int side = SideToMove;
        GenerateAll(side, 1);
        for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
            signature =
                signature * 1000003 + uint64_t(int64_t(StaticExchange(side, MoveList[1][i])));
            moves++;
        }
    });
    EXPECT_GT(moves, 10000);
    EXPECT_EQ(signature, 14700621526487327320u);
}
