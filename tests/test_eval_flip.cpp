// Colour symmetry of the evaluation: a position and its colour mirror (ranks reversed, colours,
// castling rights and the side to move exchanged) score the same for the side to move. The
// positions come from play: the shipped book's lines, each continued by a seeded random game.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "book/walker.h"
#include "egtb/egtb.h"
#include "movegen/movegen.h"
#include "test_eval_support.h"

namespace {

// Every LineStride-th book line, continued for up to ContinuationPlies random moves; every
// SampleEvery-th position of the game (book part included) is checked.
constexpr int LineStride = 32;
constexpr int ContinuationPlies = 160;
constexpr int SampleEvery = 8;

constexpr Bitboard Rank1 = 0xFFULL, Rank8 = 0xFFULL << 56;

uint64_t NextRandom(uint64_t& state) {
    uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The game position turned into its colour mirror; doing it twice gives the position back.
void MirrorColours() {
    for (int k = 0; k < 12; k += 2) {
        const Bitboard white = PieceBoard(k), black = PieceBoard(k + 1);
        PieceBoard(k) = __builtin_bswap64(black);
        PieceBoard(k + 1) = __builtin_bswap64(white);
    }
    TTree& node = Tree[1];
    node.Castling = (node.Castling & 3) << 2 | (node.Castling >> 2 & 3);
    if (node.EpSquare) node.EpSquare ^= 56;
    SideToMove ^= 1;
    RebuildDerivedBoards();
    RecomputeGamePositionState(SideToMove);
}

// Where the evaluation is colour-asymmetric by design, so a mirror may score differently:
// - a Black piece reads the square tables at 63 - s, a point reflection, and the knight
//   table's rank-8 row is not symmetric left to right: a White knight on rank 8 and a Black
//   knight on rank 1 read rows that do not mirror each other;
// - the one-file blockade takes the pawn nearest rank 1 for both colours: White's rearmost,
//   Black's most advanced, so a defending king between doubled pawns counts for one colour.
bool AsymmetricByDesign() {
    if ((WhiteKnights & Rank8) || (BlackKnights & Rank1)) return true;
    for (int f = 0; f < 8; f++) {
        const Bitboard file = FileMask[f];
        if (BitCount(WhitePawns) > 1 && !(WhitePawns & ~file) && (BlackKing & file)) return true;
        if (BitCount(BlackPawns) > 1 && !(BlackPawns & ~file) && (WhiteKing & file)) return true;
    }
    return false;
}

// Enough of a position text to set the position up again.
std::string PositionText() {
    static const char Letters[] = "PpNnBbRrQqKk";
    std::string text;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char letter = 0;
            for (int k = 0; k < 12; k++)
                if (PieceBoard(k) & Bit(8 * rank + file)) letter = Letters[k];
            if (!letter) {
                empty++;
                continue;
            }
            if (empty) text += char('0' + empty), empty = 0;
            text += letter;
        }
        if (empty) text += char('0' + empty);
        if (rank) text += '/';
    }
    text += SideToMove == White ? " w " : " b ";
    const int castling = Tree[1].Castling;
    for (int bit = 0; bit < 4; bit++)
        if (castling & (1 << bit)) text += "KQkq"[bit];
    if (!castling) text += '-';
    return text;
}

// Book lines as move words from the start position.
std::vector<TBookLine> SampledBookLines() {
    std::ifstream file(std::string(VEXIL_TEST_DATA) + "/../book/book-lines.txt");
    std::string line, kept;
    for (int n = 0; std::getline(file, line);)
        if (!line.empty() && line[0] != '#' && n++ % LineStride == 0) kept += line + '\n';
    std::vector<std::string> errors;
    std::vector<TBookLine> lines = ReadTextLines(kept, errors);
    EXPECT_TRUE(errors.empty()) << errors.front();
    return lines;
}

// A randomly chosen legal move of `moves`, 0 when none is legal.
uint32_t PickLegal(std::vector<uint32_t> moves, uint64_t& state) {
    while (!moves.empty()) {
        const size_t pick = NextRandom(state) % moves.size();
        const uint32_t move = moves[pick];
        const bool legal = MakeMove(SideToMove, move, 1);
        UnmakeMove(SideToMove, move, 1);
        if (legal) return move;
        moves.erase(moves.begin() + long(pick));
    }
    return 0;
}

// A random legal move, a capture every other time one exists so that games reach endings;
// 0 when there is no legal move.
uint32_t RandomMove(uint64_t& state) {
    GenerateAll(SideToMove, 1);
    const std::vector<uint32_t> moves(MoveList[1] + 1, MoveList[1] + 1 + MoveList[1][0]);
    std::vector<uint32_t> captures;
    for (uint32_t move : moves)
        if (move & CaptureFlag) captures.push_back(move);
    uint32_t move = 0;
    if (!captures.empty() && NextRandom(state) % 2) move = PickLegal(captures, state);
    return move ? move : PickLegal(moves, state);
}

} // namespace

TEST(EvalFlip, MirroredPositionsFromPlayScoreTheSame) {
    InitBoard();
    const bool tables = TablesAvailable;
    TablesAvailable = false; // the evaluation's own terms, not a table's answer
    const std::vector<TBookLine> lines = SampledBookLines();
    ASSERT_GT(lines.size(), 900u);

    int checked = 0, skipped = 0, different = 0;
    std::vector<std::string> failures;
    uint64_t seed = 1;
    for (const TBookLine& line : lines) {
        ASSERT_TRUE(SetQuietly(StartPositionText));
        uint64_t state = seed++;
        const int plies = int(line.Moves.size()) + ContinuationPlies;
        for (int ply = 1; ply <= plies; ply++) {
            const uint32_t move =
                ply <= int(line.Moves.size()) ? line.Moves[ply - 1] : RandomMove(state);
            if (!move) break;
            CommitGameMove(move);
            if (ply % SampleEvery) continue;
            if (AsymmetricByDesign()) {
                skipped++;
                continue;
            }
            const int side = SideToMove;
            const int score = Evaluate(side, 1, 1, FullWindow);
            MirrorColours();
            const int mirrored = Evaluate(side ^ 1, 1, 1, FullWindow);
            MirrorColours();
            checked++;
            if (score == mirrored) continue;
            if (++different <= 10)
                failures.push_back(PositionText() + ": " + std::to_string(score) + ", its mirror " +
                                   std::to_string(mirrored));
        }
    }
    TablesAvailable = tables;
    EXPECT_GE(checked, 20000);
    EXPECT_LT(skipped, checked / 10);
    EXPECT_EQ(different, 0) << "of " << checked << " positions; the first ones:";
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
}
