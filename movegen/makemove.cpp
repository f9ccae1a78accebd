// Make and unmake. The board bitboards are changed in place; everything else about a position
// lives in Tree[ply + 1], so unmaking only restores bitboards and needs no saved data.
// The perft recursion lives here too, one instance per side, so that both inline into it.
// Debug builds check the whole position after every make, unmake and null move.
#include <cassert>

#include "movegen/movegen.h"
#include "movegen/sides.h"

constinit thread_local uint64_t NodeCount;
constinit thread_local int32_t ClockCountdown;

namespace {

// Both squares toggled, so that a Chess960 king or rook that castles without moving (from
// and to the same square) stays where it is.
inline void ToggleOccupancy(const TOccupancyBits& a, const TOccupancyBits& b) {
    Occupied ^= a.Normal ^ b.Normal;
    OccupiedR90 ^= a.R90 ^ b.R90;
    OccupiedA8H1 ^= a.A8H1 ^ b.A8H1;
    OccupiedA1H8 ^= a.A1H8 ^ b.A1H8;
}

inline void ToggleSquare(int square) {
    const TOccupancyBits& bits = OccupancyBits[square];
    Occupied ^= bits.Normal;
    OccupiedR90 ^= bits.R90;
    OccupiedA8H1 ^= bits.A8H1;
    OccupiedA1H8 ^= bits.A1H8;
}

// Which slider unions a kind belongs to, as masks, so that toggling a piece needs no jump on
// its kind (a switch here was mispredicted more often than not).
constexpr Bitboard InBishopsQueens[7] = {0, 0, 0, AllSquares, 0, AllSquares, 0};
constexpr Bitboard InRooksQueens[7] = {0, 0, 0, 0, AllSquares, AllSquares, 0};

// Puts a piece of `kind` on or off `square` in its board and its slider unions.
template <int Side> inline void TogglePiece(int kind, Bitboard mask) {
    using S = TSideBoards<Side>;
    Bitboard* const boards[7] = {&S::King(),  &S::Pawns(),  &S::Knights(), &S::Bishops(),
                                 &S::Rooks(), &S::Queens(), &S::King()};
    *boards[kind] ^= mask;
    S::BishopsQueens() ^= mask & InBishopsQueens[kind];
    S::RooksQueens() ^= mask & InRooksQueens[kind];
}

// The rook's part of castling, found by the king's destination; returns its change of the key.
template <int Side> inline uint64_t ToggleCastleRook(int kingTo) {
    using S = TSideBoards<Side>;
    const TCastling& c = Castlings[CastlingIndex(kingTo)];
    S::Rooks() ^= c.RookMove;
    S::RooksQueens() ^= c.RookMove;
    S::Own() ^= c.RookMove;
    Occupied ^= c.RookOccupancy.Normal;
    OccupiedR90 ^= c.RookOccupancy.R90;
    OccupiedA8H1 ^= c.RookOccupancy.A8H1;
    OccupiedA1H8 ^= c.RookOccupancy.A1H8;
    return PieceKeys[KeyRow(Rook, Side)][c.Rook] ^ PieceKeys[KeyRow(Rook, Side)][c.RookTo];
}

template <int Side> bool MakeMoveT(uint32_t move, int ply) {
    using S = TSideBoards<Side>;
    using E = TSideBoards<1 - Side>;
    constexpr int Them = 1 - Side;
    constexpr int Sign = Side == White ? 1 : -1;
    constexpr int Forward = Side == White ? 8 : -8;

    NodeCount++;
    ClockCountdown--;
    const TTree& parent = Tree[ply];
    TTree& child = Tree[ply + 1];
    Fifty[ply + 1] = Fifty[ply] + 1;

    const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
    uint64_t key = parent.Key;
    uint32_t pawnKey = parent.PawnKey;
    if (parent.EpSquare) key ^= PieceKeys[12][parent.EpSquare];
    child.EpSquare = 0;
    child.WhiteKingSquare = parent.WhiteKingSquare;
    child.BlackKingSquare = parent.BlackKingSquare;
    // Rights also go when a move lands on a rook's start: the rook that stood there was captured.
    child.Castling = parent.Castling & CastleMask[from] & CastleMask[to];
    int material = parent.Material;
    int units[2] = {parent.WhitePieceUnits, parent.BlackPieceUnits};

    const Bitboard fromTo = Bit(from) ^ Bit(to);
    S::Own() ^= fromTo;
    ToggleOccupancy(OccupancyBits[from], OccupancyBits[to]);

    bool captureDone = false;
    if (piece == Pawn) {
        Fifty[ply + 1] = 0;
        S::Pawns() ^= Bit(from);
        key ^= PieceKeys[KeyRow(Pawn, Side)][from];
        pawnKey ^= S::PawnKeys()[from];
        if (move & EnPassantFlag) {
            const int victim = to - Forward;
            E::Pawns() ^= Bit(victim);
            E::Own() ^= Bit(victim);
            ToggleSquare(victim);
            key ^= PieceKeys[KeyRow(Pawn, Them)][victim];
            pawnKey ^= E::PawnKeys()[victim];
            material += Sign * PieceValues[Pawn];
            captureDone = true;
        }
        if (move & PromotionFlag) {
            const int kind = MovePromotion(move);
            TogglePiece<Side>(kind, Bit(to));
            key ^= PieceKeys[KeyRow(kind, Side)][to];
            units[Side] += PieceUnitValues[kind];
            material += Sign * (PieceValues[kind] - PieceValues[Pawn]);
        } else {
            S::Pawns() ^= Bit(to);
            key ^= PieceKeys[KeyRow(Pawn, Side)][to];
            pawnKey ^= S::PawnKeys()[to];
        }
        if (to - from == 2 * Forward) {
            child.EpSquare = to - Forward;
            key ^= PieceKeys[12][to - Forward];
        }
    } else {
        TogglePiece<Side>(piece, fromTo);
        key ^= PieceKeys[KeyRow(piece, Side)][from] ^ PieceKeys[KeyRow(piece, Side)][to];
        if (piece == King) {
            (Side == White ? child.WhiteKingSquare : child.BlackKingSquare) = to;
            if (move & CastleFlag) key ^= ToggleCastleRook<Side>(to);
        }
    }

    if ((move & CaptureFlag) && !captureDone) {
        Fifty[ply + 1] = 0;
        E::Own() ^= Bit(to);
        ToggleSquare(to); // the from-to toggle above cleared it
        int captured = MoveCaptured(move);
        if (captured < Pawn || captured > Queen) captured = Queen;
        TogglePiece<Them>(captured, Bit(to));
        key ^= PieceKeys[KeyRow(captured, Them)][to];
        if (captured == Pawn) pawnKey ^= E::PawnKeys()[to];
        units[Them] -= PieceUnitValues[captured];
        material += Sign * PieceValues[captured];
    }

    const bool legal = Side == White ? !AttackedByBlack(child.WhiteKingSquare)
                                     : !AttackedByWhite(child.BlackKingSquare);
    child.Material = material;
    child.WhitePieceUnits = units[White];
    child.BlackPieceUnits = units[Black];
    child.PawnKey = pawnKey;
    child.Key = key ^ SideKey;
    assert(PositionIsConsistent(ply + 1, Them));
    return legal;
}

template <int Side> void UnmakeMoveT(uint32_t move, [[maybe_unused]] int ply) {
    using S = TSideBoards<Side>;
    using E = TSideBoards<1 - Side>;
    constexpr int Forward = Side == White ? 8 : -8;

    const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
    const Bitboard fromTo = Bit(from) ^ Bit(to);
    S::Own() ^= fromTo;
    ToggleOccupancy(OccupancyBits[from], OccupancyBits[to]);

    if (piece == Pawn) {
        S::Pawns() ^= Bit(from);
        if (move & PromotionFlag)
            TogglePiece<Side>(MovePromotion(move), Bit(to));
        else
            S::Pawns() ^= Bit(to);
        if (move & EnPassantFlag) {
            const int victim = to - Forward;
            E::Pawns() ^= Bit(victim);
            E::Own() ^= Bit(victim);
            ToggleSquare(victim);
            assert(PositionIsConsistent(ply, Side));
            return;
        }
    } else {
        TogglePiece<Side>(piece, fromTo);
        if (move & CastleFlag) ToggleCastleRook<Side>(to);
    }

    if (move & CaptureFlag) {
        E::Own() ^= Bit(to);
        ToggleSquare(to);
        int captured = MoveCaptured(move);
        if (captured < Pawn || captured > Queen) captured = Queen;
        TogglePiece<1 - Side>(captured, Bit(to));
    }
    assert(PositionIsConsistent(ply, Side));
}

// The legal moves of the list at `ply`, which is generated. Out of check a move is legal
// unless it walks the king into an attack or takes a pinned piece off its line, and that is
// decided without making it; en passant, castling and the moves out of check are made.
template <int Side> uint64_t CountLegal(int ply) {
    using S = TSideBoards<Side>;
    const uint32_t* list = MoveList[ply];
    const int n = int(list[0]);
    const int king = Side == White ? Tree[ply].WhiteKingSquare : Tree[ply].BlackKingSquare;
    const bool inCheck = IsAttacked(1 - Side, king);
    Bitboard pinned = 0;
    if (!inCheck) {
        for (Bitboard set = S::Own() & (RookRays[king] | BishopRays[king]) & ~Bit(king); set;
             set &= set - 1)
            if (IsPinned(Side, king, FirstBit(set))) pinned |= Bit(FirstBit(set));
    }
    uint64_t count = 0;
    for (int i = 1; i <= n; i++) {
        const uint32_t move = list[i];
        const int from = MoveFrom(move), to = MoveTo(move);
        if (inCheck || (move & (EnPassantFlag | CastleFlag))) {
            count += MakeMoveT<Side>(move, ply);
            UnmakeMoveT<Side>(move, ply);
        } else if (from == king) {
            // Off the board for the test, so that it shades nothing behind it.
            ToggleSquare(king);
            count += !IsAttacked(1 - Side, to);
            ToggleSquare(king);
        } else {
            count += !(pinned & Bit(from)) || Direction[king][to] == Direction[king][from];
        }
    }
    return count;
}

// Inner nodes of a count between looks at the listener: a few milliseconds of counting (one
// next to the leaves stands for a thousand of them).
constexpr int32_t PerftListenInterval = 256;
int32_t PerftCountdown = PerftListenInterval;

template <int Side> void PerftT(int remaining, int ply) {
    GenerateAll(Side, ply);
    if (remaining == 1) {
        PerftNodes += CountLegal<Side>(ply);
        return;
    }
    if (--PerftCountdown <= 0) {
        PerftCountdown = PerftListenInterval;
        if (PerftListenHook && PerftListenHook()) PerftStopped = true;
    }
    if (PerftStopped) return;
    const uint32_t* list = MoveList[ply];
    const int n = int(list[0]);
    for (int i = 1; i <= n && !PerftStopped; i++) {
        uint32_t move = list[i];
        if (MakeMoveT<Side>(move, ply)) PerftT<1 - Side>(remaining - 1, ply + 1);
        UnmakeMoveT<Side>(move, ply);
    }
}

} // namespace

void Perft(int side, int remaining, int ply) {
    if (side == White)
        PerftT<White>(remaining, ply);
    else
        PerftT<Black>(remaining, ply);
}

bool MakeMove(int side, uint32_t move, int ply) {
    return side == White ? MakeMoveT<White>(move, ply) : MakeMoveT<Black>(move, ply);
}

void UnmakeMove(int side, uint32_t move, int ply) {
    if (side == White)
        UnmakeMoveT<White>(move, ply);
    else
        UnmakeMoveT<Black>(move, ply);
}

void MakeNullMove(int ply) {
    NodeCount++;
    ClockCountdown--;
    Tree[ply + 1] = Tree[ply];
    Tree[ply + 1].EpSquare = 0;
    Tree[ply + 1].Key = Tree[ply].Key ^ SideKey;
    if (Tree[ply].EpSquare) Tree[ply + 1].Key ^= PieceKeys[12][Tree[ply].EpSquare];
    Fifty[ply + 1] = Fifty[ply] + 1;
#ifndef NDEBUG
    // The record holds no side to move; the key of the position passed on tells it.
    const int side = Tree[ply].Key == ComputeKey(White, Tree[ply].EpSquare) ? White : Black;
    assert(PositionIsConsistent(ply + 1, side ^ 1));
#endif
}

void CommitGameMove(uint32_t move) {
    MakeMove(SideToMove, move, 1);
    Tree[1] = Tree[2];
    Fifty[1] = Fifty[2];
    RecordKey(Fifty[1] + 1, Tree[1].Key);
    SideToMove ^= 1;
}
