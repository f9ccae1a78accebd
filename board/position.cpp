// Position state, hash keys and material counting.
#include "board/position.h"

#include <array>
#include <cstdio>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/score.h"
#include "board/tables.h"

// Keeps one chess position per thread and derives the rest of its state from twelve piece boards.
// RebuildDerivedBoards makes the unions and rotated occupancy, and RecomputeGamePositionState then
// fills Tree[1] with counts, keys, king squares and the check flag; it comes second because the
// key walks Occupied. PositionIsConsistent repeats the same derivations and compares them with
// what is stored. The hash keys are shared by all threads and stay zero until LoadHashKeys has
// run, and the board walks need the square masks of the geometry tables.
constinit thread_local Bitboard WhitePawns, BlackPawns, WhiteKnights, BlackKnights, WhiteBishops,
    BlackBishops;
constinit thread_local Bitboard WhiteRooks, BlackRooks, WhiteQueens, BlackQueens, WhiteKing,
    BlackKing;
constinit thread_local Bitboard WhitePieces, BlackPieces;
constinit thread_local Bitboard WhiteRooksQueens, BlackRooksQueens, WhiteBishopsQueens,
    BlackBishopsQueens;
constinit thread_local Bitboard Occupied, OccupiedR90, OccupiedA1H8, OccupiedA8H1;
constinit thread_local int32_t SideToMove;

constinit thread_local TTree Tree[TreeSize]{};
constinit thread_local int32_t Fifty[TreeSize];
constinit thread_local uint64_t KeyHistory[KeyHistorySize];
constinit thread_local int32_t SearchFiftyBase;

uint64_t PieceKeys[13][64];
uint32_t WhitePawnKeys[64], BlackPawnKeys[64];
uint64_t SideKey;

// Rows follow KeyRow, so a black queen, kind 5 and colour 1, is 2 * 4 + 1 = 9. The reference can
// be written through, which leaves the unions and rotations stale until RebuildDerivedBoards runs.
// A row outside 0 to 10 falls to BlackKing.
Bitboard& PieceBoard(int row) {
    switch (row) {
    case 0: return WhitePawns;
    case 1: return BlackPawns;
    case 2: return WhiteKnights;
    case 3: return BlackKnights;
    case 4: return WhiteBishops;
    case 5: return BlackBishops;
    case 6: return WhiteRooks;
    case 7: return BlackRooks;
    case 8: return WhiteQueens;
    case 9: return BlackQueens;
    case 10: return WhiteKing;
    default: return BlackKing;
    }
}

namespace {

// The stored key constants: a fixed splitmix64 stream, so they never change between runs.
template <size_t N> constexpr std::array<uint64_t, N> KeyStream(uint64_t state) {
    std::array<uint64_t, N> keys{};
    for (auto& key : keys) {
        uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        key = z ^ (z >> 31);
    }
    return keys;
}

// Thirteen rows of 64 squares take 832 keys and the side to move one more; the two pawn tables
// take 2 * 64 = 128.
constexpr auto Keys64 = KeyStream<833>(0x5645584954414231ULL);
constexpr auto Keys32Source = KeyStream<128>(0x50415752414E4B53ULL);

} // namespace

// The nesting fixes which key goes where: PieceKeys[row][square] is Keys64[13 * square + row], so
// the last of them is entry 831 and SideKey takes 832. Swapping the loops would give the same
// position a different key.
void LoadHashKeys() {
    size_t cursor64 = 0, cursor32 = 0;
    for (int square = 0; square < 64; square++) {
        for (int row = 0; row < 13; row++) PieceKeys[row][square] = Keys64[cursor64++];
        WhitePawnKeys[square] = uint32_t(Keys32Source[cursor32++]);
        BlackPawnKeys[square] = uint32_t(Keys32Source[cursor32++]);
    }
    SideKey = Keys64[cursor64];
}

// The sign is the colour and the size the kind, so -4 is a black rook. Occupied is asked first: a
// piece missing from it reads as an empty square even if its own board has it.
int PieceAt(int square) {
    const Bitboard mask = SetMask[square];
    if (!(Occupied & mask)) return 0;
    // This thread's boards, in a fixed order, with their signed codes.
    if (WhitePawns & mask) return 1;
    if (BlackPawns & mask) return -1;
    if (WhiteKnights & mask) return 2;
    if (WhiteBishops & mask) return 3;
    if (WhiteRooks & mask) return 4;
    if (BlackKnights & mask) return -2;
    if (BlackBishops & mask) return -3;
    if (BlackRooks & mask) return -4;
    if (WhiteQueens & mask) return 5;
    if (WhiteKing & mask) return 6;
    if (BlackQueens & mask) return -5;
    if (BlackKing & mask) return -6;
    // Reached when Occupied has a square that none of the twelve boards has. ComputeKey visits
    // occupied squares only, so there a 0 can only mean this mismatch.
    return 0;
}

// Being an XOR, the key does not depend on the order of the walk, and a change to the position can
// be applied by XORing only the keys it touches.
uint64_t ComputeKey(int side, int epSquare) {
    uint64_t key = 0;
    for (Bitboard set = Occupied; set; set &= set - 1) {
        int square = FirstBit(set);
        int code = PieceAt(square);
        if (code == 0) {
            std::fputs("Error in BitBoards!\n", stdout);
            continue;
        }
        // A black knight, code -2, uses KeyRow(2, 1) = 3; a white king, code 6, uses KeyRow(6, 0)
        // = 10.
        key ^= PieceKeys[KeyRow(code > 0 ? code : -code, code < 0)][square];
    }
    // Square 0 can mean none because a1 is never an en-passant square. A given square is hashed
    // without asking whether a pawn could capture there.
    if (epSquare != 0) key ^= PieceKeys[12][epSquare];
    if (side == Black) key ^= SideKey;
    return key;
}

// Neither the side to move nor en passant enters, so positions with the same pawns share this key
// whatever else differs.
uint32_t ComputePawnKey() {
    uint32_t key = 0;
    for (Bitboard set = WhitePawns | BlackPawns; set; set &= set - 1) {
        int square = FirstBit(set);
        if (WhitePawns & SetMask[square])
            key ^= WhitePawnKeys[square];
        else if (BlackPawns & SetMask[square])
            key ^= BlackPawnKeys[square];
        else
            std::fputs("Error in BitBoards!\n", stdout);
    }
    return key;
}

// Pawns and kings count nothing: a full set of pieces is 2 * 3 + 2 * 3 + 2 * 5 + 9 = 31.
int PieceUnits(int side) {
    auto units = [](Bitboard n, Bitboard b, Bitboard r, Bitboard q) {
        return PieceUnitValues[Knight] * BitCount(n) + PieceUnitValues[Bishop] * BitCount(b) +
               PieceUnitValues[Rook] * BitCount(r) + PieceUnitValues[Queen] * BitCount(q);
    };
    if (side == White) return units(WhiteKnights, WhiteBishops, WhiteRooks, WhiteQueens);
    return units(BlackKnights, BlackBishops, BlackRooks, BlackQueens);
}

// Positive when White is ahead: a rook against a knight gives 600 - 400 = 200. Kings are left out
// of the sum.
int MaterialBalance() {
    auto side = [](Bitboard p, Bitboard n, Bitboard b, Bitboard r, Bitboard q) {
        return PieceValues[Pawn] * BitCount(p) + PieceValues[Knight] * BitCount(n) +
               PieceValues[Bishop] * BitCount(b) + PieceValues[Rook] * BitCount(r) +
               PieceValues[Queen] * BitCount(q);
    };
    return side(WhitePawns, WhiteKnights, WhiteBishops, WhiteRooks, WhiteQueens) -
           side(BlackPawns, BlackKnights, BlackBishops, BlackRooks, BlackQueens);
}

bool InsufficientMaterial(int ply) {
    if (WhitePawns | BlackPawns) return false;
    // With no pawns, 3 units or fewer means at most one minor piece, as a rook is 5 and two minors
    // are 6. A sum of 6 is one minor on each side, which is not counted as a draw here. The counts
    // come from the record, so it must be current for `ply`.
    int white = Tree[ply].WhitePieceUnits, black = Tree[ply].BlackPieceUnits;
    return white <= 3 && black <= 3 && white + black != 6;
}

void RebuildDerivedBoards() {
    WhitePieces = WhitePawns | WhiteKnights | WhiteBishops | WhiteRooks | WhiteQueens | WhiteKing;
    BlackPieces = BlackPawns | BlackKnights | BlackBishops | BlackRooks | BlackQueens | BlackKing;
    WhiteRooksQueens = WhiteQueens | WhiteRooks;
    WhiteBishopsQueens = WhiteQueens | WhiteBishops;
    BlackRooksQueens = BlackQueens | BlackRooks;
    BlackBishopsQueens = BlackQueens | BlackBishops;
    Occupied = WhitePieces | BlackPieces;
    // The loop below only adds bits, so squares vacated since the last call would stay set without
    // this.
    OccupiedR90 = OccupiedA1H8 = OccupiedA8H1 = 0;
    for (Bitboard set = Occupied; set; set &= set - 1) {
        int square = FirstBit(set);
        OccupiedR90 |= SetMaskR90[square];
        OccupiedA1H8 |= SetMaskA1H8[square];
        OccupiedA8H1 |= SetMaskA8H1[square];
    }
}

void RecomputeGamePositionState(int side) {
    TTree& node = Tree[1];
    node.WhitePieceUnits = PieceUnits(White);
    node.BlackPieceUnits = PieceUnits(Black);
    node.Material = MaterialBalance();
    // The key takes in the record's own EpSquare, which nothing here sets: it must hold the new
    // position's value before the call.
    node.Key = ComputeKey(side, node.EpSquare);
    node.PawnKey = ComputePawnKey();
    // Without a king the old square stays, as an empty board has no first bit.
    if (WhiteKing) node.WhiteKingSquare = FirstBit(WhiteKing);
    if (BlackKing) node.BlackKingSquare = FirstBit(BlackKing);
    // This comes after the king squares because it tests the square just stored for the side to
    // move.
    node.InCheck = side == White ? AttackedByBlack(node.WhiteKingSquare)
                                 : AttackedByWhite(node.BlackKingSquare);
}

bool PositionIsConsistent(int ply, int side) {
    const Bitboard boards[12] = {WhitePawns,   BlackPawns,   WhiteKnights, BlackKnights,
                                 WhiteBishops, BlackBishops, WhiteRooks,   BlackRooks,
                                 WhiteQueens,  BlackQueens,  WhiteKing,    BlackKing};
    Bitboard seen = 0;
    for (Bitboard board : boards) {
        // A square already seen belongs to two boards, which the unions alone would not show.
        if (seen & board) return false;
        seen |= board;
    }
    Bitboard r90 = 0, a1h8 = 0, a8h1 = 0;
    for (Bitboard set = seen; set; set &= set - 1) {
        int square = FirstBit(set);
        r90 |= SetMaskR90[square];
        a1h8 |= SetMaskA1H8[square];
        a8h1 |= SetMaskA8H1[square];
    }
    const TTree& node = Tree[ply];
    // Every right standing has its king and rook on their start squares.
    for (int index = 0; index < CastlingRightCount; index++) {
        // Indices 0 and 1 are White's rights, 2 and 3 Black's, matching the right bits 1, 2, 4 and
        // 8.
        const Bitboard king = index < 2 ? WhiteKing : BlackKing;
        const Bitboard rooks = index < 2 ? WhiteRooks : BlackRooks;
        if ((node.Castling & (1 << index)) &&
            !(king & Bit(Castlings[index].King) && rooks & Bit(Castlings[index].Rook)))
            return false;
    }
    // The order of the tests matters: each king is counted before its first bit is taken, and
    // Occupied is compared before ComputeKey walks it, so the key is computed only when every
    // occupied square has a piece. InCheck is not compared.
    return WhitePieces ==
               (WhitePawns | WhiteKnights | WhiteBishops | WhiteRooks | WhiteQueens | WhiteKing) &&
           BlackPieces ==
               (BlackPawns | BlackKnights | BlackBishops | BlackRooks | BlackQueens | BlackKing) &&
           Occupied == seen && WhiteRooksQueens == (WhiteRooks | WhiteQueens) &&
           BlackRooksQueens == (BlackRooks | BlackQueens) &&
           WhiteBishopsQueens == (WhiteBishops | WhiteQueens) &&
           BlackBishopsQueens == (BlackBishops | BlackQueens) && OccupiedR90 == r90 &&
           OccupiedA1H8 == a1h8 && OccupiedA8H1 == a8h1 && BitCount(WhiteKing) == 1 &&
           BitCount(BlackKing) == 1 && node.WhiteKingSquare == FirstBit(WhiteKing) &&
           node.BlackKingSquare == FirstBit(BlackKing) && node.Material == MaterialBalance() &&
           node.WhitePieceUnits == PieceUnits(White) && node.BlackPieceUnits == PieceUnits(Black) &&
           node.Key == ComputeKey(side, node.EpSquare) && node.PawnKey == ComputePawnKey();
}
