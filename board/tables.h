// Attack and geometry tables: every square set the engine looks up instead of computing.
// Built once at start-up by the three builders below, called in this order; read-only after.
#pragma once

#include "board/bitboard.h"

constexpr int32_t NoIndex = 1000000000; // king-pair and triangle entries with no placement

// Basic masks (InitBasicMasks).
extern Bitboard SetMask[64], ClearMask[64];
extern Bitboard SetMaskR90[64], ClearMaskR90[64];
extern Bitboard SetMaskA1H8[64], ClearMaskA1H8[64];
extern Bitboard SetMaskA8H1[64], ClearMaskA8H1[64];
// The four occupancy bits of each square side by side, since make and unmake touch all four.
struct TOccupancyBits {
    Bitboard Normal, R90, A8H1, A1H8;
};
extern TOccupancyBits OccupancyBits[64];

// Attack and geometry tables (InitAttackTables).
extern int32_t FileOf[64], RankOf[64], FileNumber[64], RankNumber[64];
extern int32_t A1H8Shift[64], A8H1Shift[64];
extern int32_t A1H8Mask[64], A8H1Mask[64];
extern Bitboard RankAttackTable[64][256], FileAttackTable[64][256];
extern Bitboard A8H1AttackTable[64][256], A1H8AttackTable[64][256];
// Where the processor extracts bits fast, a slider's attacks straight from Occupied:
// Table[BitExtract(Occupied, Mask)], Mask holding the squares that can block it (a ray's last
// square never does). Filled only where FastBitExtract holds.
struct TExtractLookup {
    Bitboard Mask;
    const Bitboard* Table;
};
extern TExtractLookup RookExtract[64], BishopExtract[64];
extern Bitboard KingAttacks[64], KnightAttacks[64];
extern Bitboard WhitePawnAttacks[64], BlackPawnAttacks[64];
extern Bitboard RookRays[64], BishopRays[64];
extern Bitboard RayNorth[64], RaySouth[64], RayEast[64], RayWest[64];
extern Bitboard RayNorthEast[64], RayNorthWest[64], RaySouthEast[64], RaySouthWest[64];
extern int32_t Direction[64][64];
extern Bitboard Between[64][64];
extern int32_t Distance[64][64];
extern Bitboard NotFileA, NotFileH;
extern Bitboard FileMask[8], RankMask[8];
extern Bitboard FilesABC, FilesFGH;
extern Bitboard LightSquares, DarkSquares;
extern Bitboard Ranks2And7;

struct TMailboxCell {
    int32_t OnBoard; // 1 on the board, 0 on the border
    int32_t Square;
};
// Indexed by mailbox index + 10, for indices -10..109.
extern TMailboxCell Mailbox[120];
extern int32_t MailboxIndex[64];
extern int32_t MailboxSquare[120];

extern int32_t TriangleIndex[64];
extern int32_t KingPairIndex[64][64];
extern int32_t SymKingPairIndex[10][64];
extern Bitboard LowerHalfMask;

// Pawn-structure masks (InitPawnMasks).
extern Bitboard AdjacentFiles[64], AdjacentNorth[64], AdjacentSouth[64];
extern Bitboard FileNorth[64], FileSouth[64];
extern Bitboard WhitePassedSpan[64], BlackPassedSpan[64];

void InitBasicMasks();
void InitAttackTables();
void InitPawnMasks();
// All three builders in their order; what a test or a data builder calls before anything else.
void InitTables();

inline constexpr Bitboard Bit(int square) { return Bitboard(1) << square; }
