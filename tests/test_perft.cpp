// Perft counts against the published values, and the walk that checks make and unmake.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "movegen/movegen.h"
#include "test_util.h"

namespace {

// Positions come from a suite file as a FEN with leaf counts per depth, and SetPosition loads each
// into the engine's global boards and ply 1 of Tree, which the tests then share. CountLeaves runs
// the engine's own counter from that root, while Walk makes and unmakes moves itself and adds its
// mismatches to one counter passed down by reference. Each MakeMove is paired with an UnmakeMove,
// even when the move proves illegal, because the boards are changed in place.
struct TPerftCase {
    std::string Fen;
    std::vector<std::pair<int, uint64_t>> Counts; // depth, leaves
};

// The standard suite and the Chess960 one, whose castling fields are Shredder-FEN.
std::vector<TPerftCase> ReadPerftSuite() {
    std::vector<TPerftCase> cases;
    for (const char* name : {"perft.epd", "perft960.epd"}) {
        std::ifstream file(std::string(VEXIL_TEST_DATA) + "/data/" + name);
        EXPECT_TRUE(file) << name;
        std::string line;
        while (std::getline(file, line)) {
            size_t field = line.find(" ;");
            if (field == std::string::npos) continue;
            TPerftCase c{line.substr(0, field), {}};
            std::istringstream counts(line.substr(field));
            std::string depth;
            uint64_t leaves;
            while (counts >> depth >> leaves)
                c.Counts.push_back({std::stoi(depth.substr(2)), leaves});
            cases.push_back(c);
        }
    }
    return cases;
}

uint64_t CountLeaves(int depth) {
    // Perft adds to this global, so a count left from an earlier call would be included without
    // the reset.
    PerftNodes = 0;
    Perft(SideToMove, depth, 1);
    return PerftNodes;
}

// Positions and boards as they were before a move, to compare after unmaking it.
struct TBoardSnapshot {
    // The size must match both the list in Take and the loop in operator==.
    Bitboard Boards[22];
    static TBoardSnapshot Take() {
        return {{WhitePawns,         BlackPawns,         WhiteKnights,     BlackKnights,
                 WhiteBishops,       BlackBishops,       WhiteRooks,       BlackRooks,
                 WhiteQueens,        BlackQueens,        WhiteKing,        BlackKing,
                 WhitePieces,        BlackPieces,        WhiteRooksQueens, BlackRooksQueens,
                 WhiteBishopsQueens, BlackBishopsQueens, Occupied,         OccupiedR90,
                 OccupiedA1H8,       OccupiedA8H1}};
    }
    bool operator==(const TBoardSnapshot& other) const {
        for (int i = 0; i < 22; i++)
            if (Boards[i] != other.Boards[i]) return false;
        return true;
    }
};

// Every generated move, legal or not, keeps the position consistent and unmakes exactly;
// the quiet and capture generators together give what the all-moves generator gives, and the
// last-ply count of perft, which makes none of them, gives how many are legal.
void Walk(int side, int depth, int ply, int& failures) {
    GenerateAll(side, ply);
    std::vector<uint32_t> all(MoveList[ply] + 1, MoveList[ply] + 1 + MoveList[ply][0]);

    GenerateQuiet(side, ply);
    std::vector<uint32_t> split(MoveList[ply] + 1, MoveList[ply] + 1 + MoveList[ply][0]);
    Bitboard enemy = side == White ? BlackPieces : WhitePieces;
    GenerateCaptures(side, ply, {.ForWhite = enemy, .ForBlack = enemy});
    split.insert(split.end(), ForcingList[ply] + 1, ForcingList[ply] + 1 + ForcingList[ply][0]);
    std::sort(split.begin(), split.end());
    std::vector<uint32_t> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    if (split != sorted) failures++;

    uint64_t legalMoves = 0;
    for (uint32_t move : all) {
        TBoardSnapshot before = TBoardSnapshot::Take();
        bool legal = MakeMove(side, move, ply);
        legalMoves += legal;
        if (!PositionIsConsistent(ply + 1, 1 - side)) failures++;
        if (legal && depth > 1) Walk(1 - side, depth - 1, ply + 1, failures);
        UnmakeMove(side, move, ply);
        if (!(TBoardSnapshot::Take() == before)) failures++;
    }
    PerftNodes = 0;
    Perft(side, 1, ply);
    if (PerftNodes != legalMoves) failures++;
}

} // namespace

TEST(Perft, PublishedCounts) {
    InitBoard();
    const uint64_t cap = SlowBuild ? 300000 : 5000000;
    for (const TPerftCase& c : ReadPerftSuite()) {
        ASSERT_TRUE(SetPosition(c.Fen)) << c.Fen;
        for (auto [depth, leaves] : c.Counts) {
            // Skips just this depth, so the counts in a line need not be in rising order.
            if (leaves > cap) continue;
            EXPECT_EQ(CountLeaves(depth), leaves) << c.Fen << " depth " << depth;
        }
    }
}

// The first position is checkmate and the second stalemate. Depth 3 checks that a line ending
// early adds no leaf.
TEST(Perft, NoLegalMoveCountsZero) {
    InitBoard();
    for (const char* fen : {"7k/6Q1/6K1/8/8/8/8/8 b - -", "7k/5Q2/6K1/8/8/8/8/8 b - -"}) {
        ASSERT_TRUE(SetPosition(fen));
        EXPECT_EQ(CountLeaves(1), 0u);
        EXPECT_EQ(CountLeaves(3), 0u);
    }
}

// The last ply is counted from pins and king destinations; making every move is the plain
// count. Random games reach pins, checks, en passant and castling in many shapes.
TEST(Perft, LastPlyCountMatchesMakingEveryMove) {
    int positions = 0;
    RandomWalks(WalkStarts, 80, 714, [&](std::mt19937&) {
        const int side = SideToMove;
        GenerateAll(side, 1);
        uint64_t made = 0;
        for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
            // The result is true for a legal move and so adds 1.
            made += MakeMove(side, MoveList[1][i], 1);
            UnmakeMove(side, MoveList[1][i], 1);
        }
        ASSERT_EQ(CountLeaves(1), made) << "position key " << Tree[1].Key;
        positions++;
    });
    // Guards against walks that end early and leave the comparison hardly exercised.
    EXPECT_GT(positions, 400);
}

TEST(Perft, MakeUnmakeKeepsEverythingConsistent) {
    InitBoard();
    const int depth = SlowBuild ? 2 : 3;
    for (const TPerftCase& c : ReadPerftSuite()) {
        ASSERT_TRUE(SetPosition(c.Fen));
        TTree root = Tree[1];
        int failures = 0;
        Walk(SideToMove, depth, 1, failures);
        EXPECT_EQ(failures, 0) << c.Fen;
        // TBoardSnapshot covers only bitboards; this compares the root's Tree entry, including its
        // key, castling rights and en passant square.
        EXPECT_EQ(std::memcmp(&root, &Tree[1], sizeof root), 0) << c.Fen;
    }
}

TEST(Perft, CommandLeavesThePositionAsItWas) {
    InitBoard();
    ASSERT_TRUE(SetPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -"));
    testing::internal::CaptureStdout();
    PerftCommand(SideToMove, 2);
    std::string line = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(line.starts_with("Depth-2  2039 nodes")) << line;
    EXPECT_TRUE(PositionIsConsistent(1, SideToMove));
}
