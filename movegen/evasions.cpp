// Check evasions (king steps, captures of a single checker, interpositions by unpinned
// pieces) and the geometric pin test.
#include "movegen/movegen.h"

bool IsPinned(int kingSide, int kingSquare, int s) {
    int d = Direction[kingSquare][s];
    if (d < 0) d = -d;
    Bitboard line;
    switch (d) {
    case 1: line = FileAttacks(s); break;
    case 10: line = RankAttacks(s); break;
    case 9: line = A8H1Attacks(s); break;
    case 11: line = A1H8Attacks(s); break;
    default: return false;
    }
    if (!(line & (kingSide == White ? WhiteKing : BlackKing))) return false;
    bool orthogonal = d == 1 || d == 10;
    Bitboard sliders = kingSide == White ? (orthogonal ? BlackRooksQueens : BlackBishopsQueens)
                                         : (orthogonal ? WhiteRooksQueens : WhiteBishopsQueens);
    return (line & sliders) != 0;
}

namespace {

void AddCaptureOrMove(TMoveWriter& out, int from, int to, int piece) {
    uint32_t move = MakeMoveWord(from, to, piece);
    if (int code = PieceAt(to)) move |= CaptureFlag | uint32_t(code > 0 ? code : -code) << 20;
    out.Add(move);
}

void AddPawnMove(TMoveWriter& out, uint32_t move, bool promotes) {
    if (!promotes) {
        out.Add(move);
        return;
    }
    for (int kind : {Queen, Knight, Rook, Bishop})
        out.Add(move | PromotionFlag | uint32_t(kind) << 24);
}

void ToggleOnOccupancy(int square) {
    Occupied ^= SetMask[square];
    OccupiedR90 ^= SetMaskR90[square];
    OccupiedA8H1 ^= SetMaskA8H1[square];
    OccupiedA1H8 ^= SetMaskA1H8[square];
}

} // namespace

void GenerateEvasions(int side, int ply) {
    const bool white = side == White;
    const int k = white ? Tree[ply].WhiteKingSquare : Tree[ply].BlackKingSquare;
    const Bitboard own = white ? WhitePieces : BlackPieces;
    const Bitboard enemy = white ? BlackPieces : WhitePieces;
    const Bitboard checkers = AttacksTo(k) & enemy;
    TMoveWriter out{ForcingList[ply]};

    // King steps, with the king lifted off the board so that it cannot hide behind itself.
    ToggleOnOccupancy(k);
    for (Bitboard set = KingAttacks[k] & ~own; set; set &= set - 1) {
        int to = FirstBit(set);
        if (white ? AttackedByBlack(to) : AttackedByWhite(to)) continue;
        AddCaptureOrMove(out, k, to, King);
    }
    ToggleOnOccupancy(k);

    if (BitCount(checkers) == 1) {
        const int c = FirstBit(checkers);
        const int checker = PieceAt(c) > 0 ? PieceAt(c) : -PieceAt(c);
        const Bitboard targets = SetMask[c] | (checker >= Bishop ? Between[k][c] : 0);

        const Bitboard pieces[4] = {
            white ? WhiteKnights : BlackKnights, white ? WhiteBishops : BlackBishops,
            white ? WhiteRooks : BlackRooks, white ? WhiteQueens : BlackQueens};
        for (int kind = Knight; kind <= Queen; kind++) {
            for (Bitboard set = pieces[kind - Knight]; set; set &= set - 1) {
                int from = FirstBit(set);
                if (IsPinned(side, k, from)) continue;
                Bitboard reach = kind == Knight   ? KnightAttacks[from]
                                 : kind == Bishop ? BishopAttacks(from)
                                 : kind == Rook   ? RookAttacks(from)
                                                  : RookAttacks(from) | BishopAttacks(from);
                for (Bitboard to = reach & targets; to; to &= to - 1)
                    AddCaptureOrMove(out, from, FirstBit(to), kind);
            }
        }

        // Pawns: captures (en passant included when it removes the checker or blocks), pushes.
        const int ep = Tree[ply].EpSquare;
        const Bitboard pawns = white ? WhitePawns : BlackPawns;
        const Bitboard lastRank = RankMask[white ? 7 : 0];
        Bitboard captureTargets = targets & enemy;
        if (ep) {
            captureTargets = targets & (enemy | SetMask[ep]);
            if (c == (white ? ep - 8 : ep + 8)) captureTargets |= SetMask[ep];
        }
        const int firstStep = white ? 7 : 9, secondStep = white ? 9 : 7;
        const Bitboard passes[2] = {white ? ((pawns & NotFileA) << 7) : ((pawns & NotFileA) >> 9),
                                    white ? ((pawns & NotFileH) << 9) : ((pawns & NotFileH) >> 7)};
        for (int pass = 0; pass < 2; pass++) {
            int step = pass == 0 ? firstStep : secondStep;
            for (Bitboard set = passes[pass] & captureTargets; set; set &= set - 1) {
                int to = FirstBit(set);
                int from = white ? to - step : to + step;
                if (IsPinned(side, k, from)) continue;
                uint32_t move = MakeMoveWord(from, to, Pawn) | CaptureFlag;
                int code = PieceAt(to);
                if (code == 0)
                    out.Add(move | EnPassantFlag);
                else
                    AddPawnMove(out, move | uint32_t(code > 0 ? code : -code) << 20,
                                SetMask[to] & lastRank);
            }
        }

        const int forward = white ? 8 : -8;
        const Bitboard pushes = (white ? pawns << 8 : pawns >> 8) & ~Occupied;
        for (Bitboard set = pushes & targets; set; set &= set - 1) {
            int to = FirstBit(set);
            if (IsPinned(side, k, to - forward)) continue;
            AddPawnMove(out, MakeMoveWord(to - forward, to, Pawn), SetMask[to] & lastRank);
        }
        const Bitboard passed = pushes & RankMask[white ? 2 : 5];
        const Bitboard doubles = (white ? passed << 8 : passed >> 8) & ~Occupied & targets;
        for (Bitboard set = doubles; set; set &= set - 1) {
            int to = FirstBit(set);
            if (IsPinned(side, k, to - 2 * forward)) continue;
            out.Add(MakeMoveWord(to - 2 * forward, to, Pawn));
        }
    }
    out.Finish();
}
