// The test a book move must pass before it is counted or played. A book file can hold any
// bytes, so the test is a full legality check: the move's piece, its reach, the state of its
// target square, the castling conditions, and the mover's king left safe.
#include "book/book.h"

#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/movegen.h"

namespace {

constexpr uint32_t FlagBits = CaptureFlag | PromotionFlag | CastleFlag | EnPassantFlag;

bool IsEmpty(int square) { return PieceAt(square) == 0; }

// The conditions of castling with the king going to `to`, for `side`.
bool CastlingAllowed(int side, int from, int to, int ply) {
    const int rights = Tree[ply].Castling;
    if (side == White) {
        if (from != E1 || !(rights & 3)) return false;
        if (to == G1)
            return (rights & WhiteKingSideRight) && IsEmpty(F1) && IsEmpty(G1) &&
                   PieceAt(H1) == Rook && !AttackedByBlack(E1) && !AttackedByBlack(F1) &&
                   !AttackedByBlack(G1);
        return to == C1 && (rights & WhiteQueenSideRight) && IsEmpty(B1) && IsEmpty(C1) &&
               IsEmpty(D1) && PieceAt(A1) == Rook && !AttackedByBlack(E1) && !AttackedByBlack(D1) &&
               !AttackedByBlack(C1);
    }
    if (from != E8 || !(rights & 12)) return false;
    if (to == G8)
        return (rights & BlackKingSideRight) && IsEmpty(F8) && IsEmpty(G8) &&
               PieceAt(H8) == -Rook && !AttackedByWhite(E8) && !AttackedByWhite(F8) &&
               !AttackedByWhite(G8);
    return to == C8 && (rights & BlackQueenSideRight) && IsEmpty(B8) && IsEmpty(C8) &&
           IsEmpty(D8) && PieceAt(A8) == -Rook && !AttackedByWhite(E8) && !AttackedByWhite(D8) &&
           !AttackedByWhite(C8);
}

bool PawnMoveAllowed(int side, uint32_t move, int ply) {
    const int from = MoveFrom(move), to = MoveTo(move), captured = MoveCaptured(move);
    const int sign = side == White ? 1 : -1;
    const int forward = sign * (to - from);
    if (forward == 8) return captured == 0 && IsEmpty(to);
    if (forward == 16) {
        const int startRank = side == White ? 1 : 6;
        return captured == 0 && from / 8 == startRank && IsEmpty(to) && IsEmpty(to - sign * 8);
    }
    const Bitboard attacks = side == White ? WhitePawnAttacks[from] : BlackPawnAttacks[from];
    if (!(attacks & Bit(to))) return false;
    if (captured != 0) return -sign * PieceAt(to) == captured;
    // En passant: the victim stands behind the target, and the target is the game's (0 is
    // no target, not a1).
    const int victim = to - sign * 8;
    return IsEmpty(to) && victim >= 0 && victim < 64 && PieceAt(victim) == -sign * Pawn &&
           Tree[ply].EpSquare != 0 && to == Tree[ply].EpSquare;
}

// Plays the move and takes it back, leaving no trace: the search's counters and the next
// ply's record are as they were.
bool LeavesKingSafe(int side, uint32_t move, int ply) {
    const TTree savedChild = Tree[ply + 1];
    const int32_t savedFifty = Fifty[ply + 1];
    const uint64_t savedNodes = NodeCount;
    const int32_t savedCountdown = ClockCountdown;
    const bool safe = MakeMove(side, move, ply);
    UnmakeMove(side, move, ply);
    Tree[ply + 1] = savedChild;
    Fifty[ply + 1] = savedFifty;
    NodeCount = savedNodes;
    ClockCountdown = savedCountdown;
    return safe;
}

} // namespace

bool IsBookMoveValid(int side, uint32_t move, int ply) {
    const int from = MoveFrom(move), to = MoveTo(move);
    const int piece = MovePiece(move), captured = MoveCaptured(move);
    if (side != White && side != Black) return false;
    if (ply < 0 || ply + 1 >= TreeSize) return false;
    if (from >= 64 || to >= 64 || from == to) return false;
    // An empty origin would pass every row below; a king is never captured.
    if (piece < Pawn || piece > King || captured == King) return false;
    const int sign = side == White ? 1 : -1;
    if (PieceAt(from) != sign * piece) return false;

    // The flags are the ones the board implies, so that making the move stays consistent.
    if ((move & FlagBits) != (CompleteBookMove(uint32_t(from | to << 8)) & FlagBits)) return false;
    const int promotion = MovePromotion(move);
    if ((move & PromotionFlag) ? promotion < Knight || promotion > Queen : promotion != 0)
        return false;

    const Bitboard target = Bit(to);
    bool reachable = false;
    switch (piece) {
    case Pawn: reachable = PawnMoveAllowed(side, move, ply); break;
    case Knight:
        reachable = (KnightAttacks[from] & target) && -sign * PieceAt(to) == captured;
        break;
    case Bishop:
        reachable = (BishopAttacks(from) & target) && -sign * PieceAt(to) == captured;
        break;
    case Rook: reachable = (RookAttacks(from) & target) && -sign * PieceAt(to) == captured; break;
    case Queen:
        reachable =
            ((BishopAttacks(from) | RookAttacks(from)) & target) && -sign * PieceAt(to) == captured;
        break;
    default:
        if (to - from == 2 || from - to == 2)
            reachable = captured == 0 && CastlingAllowed(side, from, to, ply);
        else
            reachable = (KingAttacks[from] & target) && -sign * PieceAt(to) == captured;
        break;
    }
    return reachable && LeavesKingSafe(side, move, ply);
}
