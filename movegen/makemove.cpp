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
    // The board picked by masking the addresses, not read from a table of them: the boards are
    // the thread's own, so such a table is built on the stack at every call, and reading an
    // entry back from it stalled.
    auto pick = [](bool match, Bitboard& board) {
        return reinterpret_cast<uintptr_t>(&board) & -uintptr_t(match);
    };
    *reinterpret_cast<Bitboard*>(
        pick(kind == Pawn, S::Pawns()) | pick(kind == Knight, S::Knights()) |
        pick(kind == Bishop, S::Bishops()) | pick(kind == Rook, S::Rooks()) |
        pick(kind == Queen, S::Queens()) | pick(kind == King || kind == 0, S::King())) ^= mask;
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

// The legal moves of the side to move at `ply`, counted without writing them down (perft's last
// ply). Out of check a move is legal unless it walks the king into an attack or takes a pinned
// piece off its line, and that is decided from the boards; en passant and castling are made,
// and in check every move is generated and made.
template <int Side> uint64_t CountLegalMoves(int ply) {
    using S = TSideBoards<Side>;
    const TTree& node = Tree[ply];
    const int king = Side == White ? node.WhiteKingSquare : node.BlackKingSquare;
    uint64_t count = 0;
    auto countMade = [&](uint32_t move) {
        count += MakeMoveT<Side>(move, ply);
        UnmakeMoveT<Side>(move, ply);
    };
    if (IsAttacked(1 - Side, king)) {
        GenerateAll(Side, ply);
        for (uint32_t i = 1; i <= MoveList[ply][0]; i++) countMade(MoveList[ply][i]);
        return count;
    }
    Bitboard pinned = 0;
    for (Bitboard set = S::Own() & (RookRays[king] | BishopRays[king]) & ~Bit(king); set;
         set &= set - 1)
        if (IsPinned(Side, king, FirstBit(set))) pinned |= Bit(FirstBit(set));

    // A pinned man keeps to its line: only squares in the same direction from the king as the
    // man count (for a pawn, each of `promotions` four times).
    const Bitboard lastRank = RankMask[Side == White ? 7 : 0];
    auto countPinned = [&](int from, Bitboard targets, Bitboard promotions = 0) {
        for (; targets; targets &= targets - 1) {
            const int to = FirstBit(targets);
            if (Direction[king][to] == Direction[king][from]) count += Bit(to) & promotions ? 4 : 1;
        }
    };
    auto countPiece = [&](int from, Bitboard targets) {
        if (pinned & Bit(from))
            countPinned(from, targets);
        else
            count += uint64_t(BitCount(targets));
    };
    const Bitboard free = ~S::Own();
    for (Bitboard set = S::Knights(); set; set &= set - 1)
        countPiece(FirstBit(set), KnightAttacks[FirstBit(set)] & free);
    for (Bitboard set = S::Bishops(); set; set &= set - 1)
        countPiece(FirstBit(set), BishopAttacks(FirstBit(set)) & free);
    for (Bitboard set = S::Rooks(); set; set &= set - 1)
        countPiece(FirstBit(set), RookAttacks(FirstBit(set)) & free);
    for (Bitboard set = S::Queens(); set; set &= set - 1) {
        const int from = FirstBit(set);
        countPiece(from, (RookAttacks(from) | BishopAttacks(from)) & free);
    }

    // The king off the board for the test, so that it shades nothing behind it.
    ToggleSquare(king);
    for (Bitboard set = KingAttacks[king] & free; set; set &= set - 1)
        count += !IsAttacked(1 - Side, FirstBit(set));
    ToggleSquare(king);

    // Pawns: pushes, double pushes and captures, four moves to a promotion.
    constexpr int firstStep = Side == White ? 7 : 9, secondStep = Side == White ? 9 : 7;
    const Bitboard doubleRank = RankMask[Side == White ? 2 : 5];
    auto pawnTargets = [&](Bitboard pawns) {
        const Bitboard pushes = Shift<Side>(pawns, 8) & ~Occupied;
        return pushes | (Shift<Side>(pushes & doubleRank, 8) & ~Occupied) |
               ((Shift<Side>(pawns & NotFileA, firstStep) |
                 Shift<Side>(pawns & NotFileH, secondStep)) &
                S::Enemy());
    };
    const Bitboard loose = S::Pawns() & ~pinned;
    const Bitboard pushes = Shift<Side>(loose, 8) & ~Occupied;
    const Bitboard captures[2] = {Shift<Side>(loose & NotFileA, firstStep) & S::Enemy(),
                                  Shift<Side>(loose & NotFileH, secondStep) & S::Enemy()};
    for (Bitboard reached : {pushes, captures[0], captures[1]})
        count += uint64_t(BitCount(reached & ~lastRank) + 4 * BitCount(reached & lastRank));
    count += uint64_t(BitCount(Shift<Side>(pushes & doubleRank, 8) & ~Occupied));
    for (Bitboard set = S::Pawns() & pinned; set; set &= set - 1)
        countPinned(FirstBit(set), pawnTargets(Bit(FirstBit(set))), lastRank);
    if (node.EpSquare) {
        const int to = node.EpSquare;
        const Bitboard takers[2] = {Shift<Side>(S::Pawns() & NotFileA, firstStep),
                                    Shift<Side>(S::Pawns() & NotFileH, secondStep)};
        for (int pass = 0; pass < 2; pass++) {
            if (!(takers[pass] & Bit(to))) continue;
            const int from = Side == White ? to - (pass ? secondStep : firstStep)
                                           : to + (pass ? secondStep : firstStep);
            countMade(MakeMoveWord(from, to, Pawn) | CaptureFlag | EnPassantFlag |
                      uint32_t(Pawn) << 20);
        }
    }

    uint32_t castlings[3];
    TMoveWriter out{castlings};
    AddCastling<Side, 2 * Side>(out, node);
    AddCastling<Side, 2 * Side + 1>(out, node);
    for (int i = 1; i <= out.Count; i++) countMade(castlings[i]);
    return count;
}

// Inner nodes of a count between looks at the listener: a few milliseconds of counting (one
// next to the leaves stands for a thousand of them).
constexpr int32_t PerftListenInterval = 256;
int32_t PerftCountdown = PerftListenInterval;

template <int Side> void PerftT(int remaining, int ply) {
    if (remaining == 1) {
        PerftNodes += CountLegalMoves<Side>(ply);
        return;
    }
    GenerateAll(Side, ply);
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
