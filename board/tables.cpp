// The three start-up builders of the geometry tables: basic masks, attacks and geometry,
// pawn-structure masks.
#include "board/tables.h"

#include "board/castling.h"
#include "board/platform.h"

#include <bit>
#include <cstdlib>

// Fills the lookup tables that turn board geometry into array reads: square masks in four bit
// orders, attacks, rays, lines between squares, king-pair numbers and pawn spans. The tables are
// plain globals shared by all threads, so InitTables has to finish before anything reads them. It
// runs three builders in a fixed order, since later tables are computed from earlier ones. The
// sliding attacks depend on one agreement: the bit order a mask uses for a line must be the order
// in which the matching line function lists its squares.
Bitboard SetMask[64], ClearMask[64];
Bitboard SetMaskR90[64], ClearMaskR90[64];
Bitboard SetMaskA1H8[64], ClearMaskA1H8[64];
Bitboard SetMaskA8H1[64], ClearMaskA8H1[64];
TOccupancyBits OccupancyBits[64];

// FileOf and RankOf count from 0, FileNumber and RankNumber from 1.
int32_t FileOf[64], RankOf[64], FileNumber[64], RankNumber[64];
int32_t A1H8Shift[64], A8H1Shift[64];
int32_t A1H8Mask[64], A8H1Mask[64];
Bitboard RankAttackTable[64][256], FileAttackTable[64][256];
Bitboard A8H1AttackTable[64][256], A1H8AttackTable[64][256];
TExtractLookup RookExtract[64], BishopExtract[64];
Bitboard KingAttacks[64], KnightAttacks[64];
Bitboard WhitePawnAttacks[64], BlackPawnAttacks[64];
Bitboard RookRays[64], BishopRays[64];
Bitboard RayNorth[64], RaySouth[64], RayEast[64], RayWest[64];
Bitboard RayNorthEast[64], RayNorthWest[64], RaySouthEast[64], RaySouthWest[64];
int32_t Direction[64][64];
Bitboard Between[64][64];
int32_t Distance[64][64];
Bitboard NotFileA, NotFileH;
Bitboard FileMask[8], RankMask[8];
Bitboard FilesABC, FilesFGH;
Bitboard LightSquares, DarkSquares;
Bitboard Ranks2And7;
TMailboxCell Mailbox[120];
int32_t MailboxIndex[64];
int32_t MailboxSquare[120];
int32_t TriangleIndex[64];
int32_t KingPairIndex[64][64];
int32_t SymKingPairIndex[10][64];
Bitboard LowerHalfMask;

Bitboard AdjacentFiles[64], AdjacentNorth[64], AdjacentSouth[64];
Bitboard FileNorth[64], FileSouth[64];
Bitboard WhitePassedSpan[64], BlackPassedSpan[64];

namespace {

// First bit of each packed diagonal, diagonals of length 1, 2, ..., 8, ..., 2, 1.
constexpr int DiagonalStart[15] = {0, 1, 3, 6, 10, 15, 21, 28, 36, 43, 49, 54, 58, 61, 63};

int File(int square) { return square & 7; }
int Rank(int square) { return square >> 3; }
int Square(int file, int rank) { return 8 * rank + file; }

// Bit of a square in the a1-h8 packing: diagonals of constant file - rank, rising file inside.
int BitA1H8(int square) {
    // The index f - r + 7 runs from 0 at a8 to 14 at h1. For c5, f = 2 and r = 4 give diagonal 5,
    // which starts at bit 15, and the smaller coordinate 2 makes it bit 17.
    int f = File(square), r = Rank(square);
    return DiagonalStart[f - r + 7] + (f < r ? f : r);
}

// Bit of a square in the a8-h1 packing: diagonals of constant file + rank, rising file inside.
int BitA8H1(int square) {
    // Diagonals run from h8 (bit 0) down to a1 (bit 63). For c5, t = 6 gives entry 8, which starts
    // at bit 36, so the bit is 38. Past t = 7 a diagonal begins on file t - 7 instead of file a,
    // hence the subtraction.
    int f = File(square), r = Rank(square), t = f + r;
    return DiagonalStart[14 - t] + (t <= 7 ? f : f - (t - 7));
}

// Squares of one line in the bit order of its occupancy index, and the index of `square` in it.
struct TBoardLine {
    // Only the first Length entries count; a short diagonal leaves the others 0, which would read
    // as a1.
    int Squares[8];
    int Length;
    int Self;
};

TBoardLine RankLine(int s) {
    TBoardLine line{{}, 8, File(s)};
    for (int j = 0; j < 8; j++) line.Squares[j] = Square(j, Rank(s));
    return line;
}

TBoardLine FileLine(int s) {
    // Bit j is rank j, as in the R90 masks, where a file fills one byte from its first rank up.
    TBoardLine line{{}, 8, Rank(s)};
    for (int j = 0; j < 8; j++) line.Squares[j] = Square(File(s), j);
    return line;
}

TBoardLine A1H8Line(int s) {
    // Walking back by the smaller coordinate reaches the edge where the diagonal starts. For c5
    // that is two steps to a3, with a length of 8 - 2 = 6, a3 to f8, and c5 at index 2.
    int f = File(s), r = Rank(s), low = f < r ? f : r;
    int start = Square(f - low, r - low);
    TBoardLine line{{}, 8 - std::abs(f - r), low};
    for (int j = 0; j < line.Length; j++) line.Squares[j] = start + 9 * j;
    return line;
}

TBoardLine A8H1Line(int s) {
    // For g5, t = 10, so the line starts on file 3 at d8 and has 8 - 3 = 5 squares, d8 to h4, with
    // g5 at index 3.
    int f = File(s), t = File(s) + Rank(s);
    int startFile = t <= 7 ? 0 : t - 7;
    TBoardLine line{{}, 8 - std::abs(t - 7), f - startFile};
    for (int j = 0; j < line.Length; j++)
        line.Squares[j] = Square(startFile + j, t - startFile - j);
    return line;
}

// From the slider's own index each way, the scan stops at the first occupied square and keeps it,
// so captures are included, of either colour. On a1's rank, an occupancy with only bit 3 set gives
// b1, c1 and d1. The slider's own bit and bits past the line's length are never tested, so they do
// not change the entry.
void FillSlidingTable(Bitboard table[64][256], TBoardLine (*lineOf)(int)) {
    for (int s = 0; s < 64; s++) {
        TBoardLine line = lineOf(s);
        for (int occupancy = 0; occupancy < 256; occupancy++) {
            Bitboard attacks = 0;
            for (int step = -1; step <= 1; step += 2) {
                for (int j = line.Self + step; j >= 0 && j < line.Length; j += step) {
                    attacks |= Bit(line.Squares[j]);
                    if (occupancy & (1 << j)) break;
                }
            }
            table[s][occupancy] = attacks;
        }
    }
}

// Squares reached from a mailbox index by the given steps, clipped by the mailbox border.
Bitboard LeaperAttacks(int square, const int* steps, int count) {
    Bitboard attacks = 0;
    for (int i = 0; i < count; i++) {
        // The extra 10 keeps the widest knight steps inside the array: a1 has index 11, and 11 -
        // 21 + 10 = 0; h8 has 88, and 88 + 21 + 10 = 119. BuildMailbox must have run.
        const TMailboxCell& cell = Mailbox[MailboxIndex[square] + steps[i] + 10];
        if (cell.OnBoard) attacks |= Bit(cell.Square);
    }
    return attacks;
}

// Squares beyond `square` in the direction (df, dr), up to the edge or the first of `blockers`.
Bitboard Ray(int square, int df, int dr, Bitboard blockers = 0) {
    Bitboard ray = 0;
    for (int f = File(square) + df, r = Rank(square) + dr; f >= 0 && f < 8 && r >= 0 && r < 8;
         f += df, r += dr) {
        ray |= Bit(Square(f, r));
        // The test follows the add, so the blocker itself belongs to the ray, as in
        // FillSlidingTable.
        if (blockers & Bit(Square(f, r))) break;
    }
    return ray;
}

// A slider's four directions; the squares of their rays that can block it.
using TSteps = int[4][2];
constexpr TSteps RookSteps = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr TSteps BishopSteps = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
// The last square of each ray is left out, since a piece on it cannot shorten the ray. A rook on
// a1 keeps b1 to g1 and a2 to a7, 12 squares and so 4096 blocker sets instead of 16384. File and
// rank are worked out in place because File and Rank are not constexpr and the table size needs
// this at compile time.
constexpr Bitboard BlockerMask(int s, const TSteps& steps) {
    Bitboard mask = 0;
    for (const auto& step : steps) {
        const int df = step[0], dr = step[1];
        for (int f = s % 8 + df, r = s / 8 + dr;
             f + df >= 0 && f + df < 8 && r + dr >= 0 && r + dr < 8; f += df, r += dr)
            mask |= Bitboard(1) << (8 * r + f);
    }
    return mask;
}

// Every blocker set of every square of both sliders, one after the other (only where it is
// used: it takes 841 KB).
constexpr size_t ExtractTableSize = [] {
    // A mask of n squares needs 2^n entries; FillExtractLookup advances by the same amount, so the
    // last square ends exactly at this size.
    size_t size = 0;
    for (int s = 0; s < 64; s++)
        size += (size_t(1) << std::popcount(BlockerMask(s, RookSteps))) +
                (size_t(1) << std::popcount(BlockerMask(s, BishopSteps)));
    return size;
}();
Bitboard ExtractTable[FastBitExtract ? ExtractTableSize : 1];

// Each square's entries at the next free place of ExtractTable, every subset of its mask in turn.
Bitboard* FillExtractLookup(TExtractLookup& lookup, int s, const TSteps& steps, Bitboard* next) {
    lookup = {BlockerMask(s, steps), next};
    Bitboard subset = 0;
    // Subtracting the mask and masking again steps to the next subset, and after the full mask
    // back to 0, which ends the loop. For mask 1010 in binary the subsets are 0000, 0010, 1000 and
    // 1010, stored at 0, 1, 2 and 3. The test stands at the end because the first subset is itself
    // 0.
    do {
        Bitboard& attacks = next[BitExtract(subset, lookup.Mask)];
        attacks = 0;
        for (const auto& step : steps) attacks |= Ray(s, step[0], step[1], subset);
        subset = (subset - lookup.Mask) & lookup.Mask;
    } while (subset);
    return next + (size_t(1) << BitCount(lookup.Mask));
}

void BuildMailbox() {
    for (int i = 0; i < 120; i++) {
        Mailbox[i] = {0, 0};
        MailboxSquare[i] = 0;
    }
    for (int s = 0; s < 64; s++) {
        // One rank is a step of 1 and one file a step of 10, so a1 is 11 and h8 is 88. Last digits
        // 1 to 8 are ranks; 0 and 9 are border, two cells between neighbouring files, enough to
        // catch a knight's two-rank step.
        int index = 10 * File(s) + Rank(s) + 11;
        MailboxIndex[s] = index;
        MailboxSquare[index] = s;
        // Mailbox is shifted by 10 against MailboxSquare, which uses the plain index.
        // MailboxSquare holds 0 for border cells as well as for a1, so only OnBoard tells them
        // apart.
        Mailbox[index + 10] = {1, s};
    }
}

void BuildLineTables() {
    for (int a = 0; a < 64; a++) {
        for (int b = 0; b < 64; b++) {
            int df = File(b) - File(a), dr = Rank(b) - Rank(a);
            // The larger of the two differences is the number of king moves on an empty board.
            Distance[a][b] = std::abs(df) > std::abs(dr) ? std::abs(df) : std::abs(dr);
            // The codes are the mailbox steps: north 1, east 10, and so north-east 11 and
            // south-east 9. Zero means the same square or no common line.
            int direction = 0;
            if (a != b) {
                if (df == 0)
                    direction = dr > 0 ? 1 : -1;
                else if (dr == 0)
                    direction = df > 0 ? 10 : -10;
                else if (df == dr)
                    direction = df > 0 ? 11 : -11;
                else if (df == -dr)
                    direction = df > 0 ? 9 : -9;
            }
            Direction[a][b] = direction;
            Bitboard between = 0;
            if (direction != 0) {
                int stepFile = (df > 0) - (df < 0), stepRank = (dr > 0) - (dr < 0);
                // Both ends are excluded: a1 to d4 gives b2 and c3, and neighbours give an empty
                // set. The walk stops only on reaching b, so it must not start for squares without
                // a common line.
                for (int f = File(a) + stepFile, r = Rank(a) + stepRank; Square(f, r) != b;
                     f += stepFile, r += stepRank)
                    between |= Bit(Square(f, r));
            }
            Between[a][b] = between;
        }
    }
}

void BuildKingPairTables() {
    for (int s = 0; s < 64; s++) TriangleIndex[s] = NoIndex;
    constexpr int Triangle[10] = {A1, B1, C1, D1, B2, C2, D2, C3, D3, D4};
    // The ten squares of the a1-d1-d4 triangle, one for each class of squares that board
    // reflections and rotations map onto each other.
    for (int i = 0; i < 10; i++) TriangleIndex[Triangle[i]] = i;

    LowerHalfMask = 0;
    for (int s = 0; s < 64; s++)
        if (File(s) >= Rank(s)) LowerHalfMask |= Bit(s);

    auto legal = [](int a, int b) { return a != b && Distance[a][b] > 1; };
    // Incrementing before use numbers the legal pairs from 1, up to 3612; equal or touching
    // squares get NoIndex.
    int counter = 0;
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) KingPairIndex[a][b] = legal(a, b) ? ++counter : NoIndex;

    counter = 0;
    for (int a = 0; a < 64; a++) {
        if (TriangleIndex[a] == NoIndex) continue;
        bool onDiagonal = File(a) == Rank(a);
        for (int b = 0; b < 64; b++) {
            // With the first king on the a1-h8 diagonal, a reflection across it leaves that king
            // in place and moves only the other, so one half of the board, diagonal included, is
            // enough. This gives 462 numbered pairs.
            bool counted = legal(a, b) && (!onDiagonal || (LowerHalfMask & Bit(b)));
            SymKingPairIndex[TriangleIndex[a]][b] = counted ? ++counter : NoIndex;
        }
    }
}

} // namespace

void InitBasicMasks() {
    for (int s = 0; s < 64; s++) {
        SetMask[s] = Bit(s);
        SetMaskR90[s] = Bit(8 * File(s) + Rank(s));
        SetMaskA1H8[s] = Bit(BitA1H8(s));
        SetMaskA8H1[s] = Bit(BitA8H1(s));
        ClearMask[s] = ~SetMask[s];
        ClearMaskR90[s] = ~SetMaskR90[s];
        ClearMaskA1H8[s] = ~SetMaskA1H8[s];
        ClearMaskA8H1[s] = ~SetMaskA8H1[s];
        // The initialiser goes by position, and here the A8H1 mask stands before the A1H8 one, the
        // reverse of the lines above.
        OccupancyBits[s] = {SetMask[s], SetMaskR90[s], SetMaskA8H1[s], SetMaskA1H8[s]};
    }
    SetStandardCastling();
}

void InitAttackTables() {
    for (int s = 0; s < 64; s++) {
        int f = File(s), r = Rank(s);
        FileOf[s] = f;
        RankOf[s] = r;
        FileNumber[s] = f + 1;
        RankNumber[s] = r + 1;
        // Shifting the packed occupancy right by the shift and applying the mask leaves one
        // diagonal in the bit order of its line function. For c5 the A1H8 shift is 15 and the mask
        // 63, with c5 itself at bit 2.
        A1H8Shift[s] = DiagonalStart[f - r + 7];
        A8H1Shift[s] = DiagonalStart[14 - (f + r)];
        A1H8Mask[s] = (1 << (8 - std::abs(f - r))) - 1;
        A8H1Mask[s] = (1 << (8 - std::abs(f + r - 7))) - 1;
    }
    FillSlidingTable(RankAttackTable, RankLine);
    FillSlidingTable(FileAttackTable, FileLine);
    FillSlidingTable(A8H1AttackTable, A8H1Line);
    FillSlidingTable(A1H8AttackTable, A1H8Line);
    // A plain test: discarded at compile time, the fill would leave its table unused.
    if (FastBitExtract) {
        Bitboard* next = ExtractTable;
        for (int s = 0; s < 64; s++) {
            next = FillExtractLookup(RookExtract[s], s, RookSteps, next);
            next = FillExtractLookup(BishopExtract[s], s, BishopSteps, next);
        }
    }

    // The leaper loops below read the mailbox, so it is built first.
    BuildMailbox();
    constexpr int KingSteps[8] = {-11, -10, -9, -1, 1, 9, 10, 11};
    constexpr int KnightSteps[8] = {-21, -19, -12, -8, 8, 12, 19, 21};
    for (int s = 0; s < 64; s++) {
        KingAttacks[s] = LeaperAttacks(s, KingSteps, 8);
        KnightAttacks[s] = LeaperAttacks(s, KnightSteps, 8);
        // White's -9 is one file west and one rank north, 11 east and north; Black's -11 and 9 are
        // the same captures southward.
        constexpr int WhiteCaptureSteps[2] = {-9, 11}, BlackCaptureSteps[2] = {-11, 9};
        WhitePawnAttacks[s] = LeaperAttacks(s, WhiteCaptureSteps, 2);
        BlackPawnAttacks[s] = LeaperAttacks(s, BlackCaptureSteps, 2);
        RayNorth[s] = Ray(s, 0, 1);
        RaySouth[s] = Ray(s, 0, -1);
        RayEast[s] = Ray(s, 1, 0);
        RayWest[s] = Ray(s, -1, 0);
        RayNorthEast[s] = Ray(s, 1, 1);
        RayNorthWest[s] = Ray(s, -1, 1);
        RaySouthEast[s] = Ray(s, 1, -1);
        RaySouthWest[s] = Ray(s, -1, -1);
        // RookRays includes the square itself, BishopRays does not.
        RookRays[s] = RayNorth[s] | RaySouth[s] | RayEast[s] | RayWest[s] | Bit(s);
        BishopRays[s] = RayNorthEast[s] | RayNorthWest[s] | RaySouthEast[s] | RaySouthWest[s];
    }
    BuildLineTables();

    for (int i = 0; i < 8; i++) {
        FileMask[i] = 0x0101010101010101ULL << i;
        RankMask[i] = 0xFFULL << (8 * i);
    }
    NotFileA = ~FileMask[0];
    NotFileH = ~FileMask[7];
    FilesABC = FileMask[0] | FileMask[1] | FileMask[2];
    FilesFGH = FileMask[5] | FileMask[6] | FileMask[7];
    DarkSquares = 0;
    for (int s = 0; s < 64; s++)
        if ((File(s) + Rank(s)) % 2 == 0) DarkSquares |= Bit(s);
    LightSquares = ~DarkSquares;
    Ranks2And7 = RankMask[1] | RankMask[6];

    // Comes after BuildLineTables, as the legality of a king pair is read from Distance.
    BuildKingPairTables();
}

void InitPawnMasks() {
    for (int s = 0; s < 64; s++) {
        int f = File(s), r = Rank(s);
        AdjacentFiles[s] = (f > 0 ? FileMask[f - 1] : 0) | (f < 7 ? FileMask[f + 1] : 0);
        // On the last rank the shift would be 64, which is undefined for a 64-bit value, so that
        // case is given as 0.
        Bitboard above = r < 7 ? ~0ULL << (8 * (r + 1)) : 0;
        Bitboard below = (1ULL << (8 * r)) - 1;
        AdjacentNorth[s] = AdjacentFiles[s] & above;
        AdjacentSouth[s] = AdjacentFiles[s] & below;
        FileNorth[s] = FileMask[f] & above;
        FileSouth[s] = FileMask[f] & below;
        // The squares the pawn attacks are taken out: for e4 the span is e5 to e8, d6 to d8 and f6
        // to f8. A black pawn on d5 or f5 guards none of the squares ahead of e4.
        WhitePassedSpan[s] = (FileNorth[s] | AdjacentNorth[s]) & ~WhitePawnAttacks[s];
        BlackPassedSpan[s] = (FileSouth[s] | AdjacentSouth[s]) & ~BlackPawnAttacks[s];
    }
}

// InitPawnMasks reads FileMask and the pawn attacks, so it cannot move ahead of InitAttackTables.
void InitTables() {
    InitBasicMasks();
    InitAttackTables();
    InitPawnMasks();
}
