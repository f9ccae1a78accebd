// Check evasions (king steps, captures of a single checker, interpositions by unpinned
// pieces) and the geometric pin test.
#include "movegen/movegen.h"
#include "movegen/sides.h"

// Answers a check by building the replies in ForcingList[ply], and supplies the pin test that the
// checking-move generator shares. King steps come first; unless there is exactly one checker, the
// list ends there, so a call for a side not in check yields king steps alone. Otherwise the
// remaining pieces are matched against one set of squares that end the check, and IsPinned drops
// those that may not leave their line. No move is made on the board, but the occupancy boards are
// changed for a moment during the king steps.
bool IsPinned(int kingSide, int kingSquare, int s) {
    // Only the line matters, not the way along it: the attack sets below run both ways from `s`.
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
    // Each ray stops at the first piece it meets. With the king on e1, the piece on e4 and an
    // enemy rook on e8, the file set from e4 holds both e1 and e8, so the piece is pinned; a pawn
    // on e6 would hide the rook and the answer would be false.
    if (!(line & (kingSide == White ? WhiteKing : BlackKing))) return false;
    bool orthogonal = d == 1 || d == 10;
    Bitboard sliders = kingSide == White ? (orthogonal ? BlackRooksQueens : BlackBishopsQueens)
                                         : (orthogonal ? WhiteRooksQueens : WhiteBishopsQueens);
    return (line & sliders) != 0;
}

namespace {

void AddPawnMove(TMoveWriter& out, uint32_t move, bool promotes) {
    if (!promotes) {
        out.Add(move);
        return;
    }
    // The promoted kind goes in from bit 24 up, above the captured kind that a capturing move
    // already carries.
    for (int kind : {Queen, Knight, Rook, Bishop})
        out.Add(move | PromotionFlag | uint32_t(kind) << 24);
}

// The four boards describe one occupancy and must change together. Since this is an XOR, a second
// call with the same square undoes the first.
void ToggleOnOccupancy(int square) {
    Occupied ^= SetMask[square];
    OccupiedR90 ^= SetMaskR90[square];
    OccupiedA8H1 ^= SetMaskA8H1[square];
    OccupiedA1H8 ^= SetMaskA1H8[square];
}

// Every unpinned piece of one kind onto the squares that end the check.
template <int Side, typename Reach>
void AddPieceEvasions(TMoveWriter& out, Bitboard pieces, int kind, int king, Bitboard targets,
                      Reach reach) {
    for (; pieces; pieces &= pieces - 1) {
        const int from = FirstBit(pieces);
        // A pinned piece is dropped whole: moving along its pin line can neither capture nor block
        // a checker that attacks from another line.
        if (IsPinned(Side, king, from)) continue;
        for (Bitboard to = reach(from) & targets; to; to &= to - 1)
            out.Add(PieceMoveWord<Side>(from, FirstBit(to), kind));
    }
}

template <int Side> void Evasions(int ply) {
    using S = TSideBoards<Side>;
    constexpr int Them = 1 - Side;
    const int k = Side == White ? Tree[ply].WhiteKingSquare : Tree[ply].BlackKingSquare;
    const Bitboard checkers = AttacksTo(k) & S::Enemy();
    TMoveWriter out{ForcingList[ply]};

    // King steps, with the king lifted off the board so that it cannot hide behind itself.
    ToggleOnOccupancy(k);
    for (Bitboard set = KingAttacks[k] & ~S::Own(); set; set &= set - 1) {
        const int to = FirstBit(set);
        if (IsAttacked(Them, to)) continue;
        out.Add(PieceMoveWord<Side>(k, to, King));
    }
    // Every slider lookup below, and the caller afterwards, needs the true occupancy back.
    ToggleOnOccupancy(k);

    // Against a double check only the king can move.
    if (BitCount(checkers) != 1) {
        out.Finish();
        return;
    }
    const int c = FirstBit(checkers);
    const int checker = EnemyKindAt<Side>(c);
    // Kinds from Bishop up are treated as sliders, which can also be blocked. A rook on e5
    // checking a king on e1 gives e2, e3, e4 and e5; a knight or pawn gives its own square alone.
    const Bitboard targets = Bit(c) | (checker >= Bishop ? Between[k][c] : 0);

    AddPieceEvasions<Side>(out, S::Knights(), Knight, k, targets,
                           [](int s) { return KnightAttacks[s]; });
    AddPieceEvasions<Side>(out, S::Bishops(), Bishop, k, targets,
                           [](int s) { return BishopAttacks(s); });
    AddPieceEvasions<Side>(out, S::Rooks(), Rook, k, targets, [](int s) { return RookAttacks(s); });
    AddPieceEvasions<Side>(out, S::Queens(), Queen, k, targets,
                           [](int s) { return RookAttacks(s) | BishopAttacks(s); });

    // Pawns: captures (en passant included when it removes the checker or blocks), pushes.
    const int ep = Tree[ply].EpSquare;
    const Bitboard pawns = S::Pawns();
    const Bitboard lastRank = RankMask[Side == White ? 7 : 0];
    Bitboard captureTargets = targets & S::Enemy();
    if (ep) {
        captureTargets = targets & (S::Enemy() | Bit(ep));
        // The captured pawn does not stand on the landing square. With ep on d6 (43) and the
        // checking pawn on d5 (35 = 43 - 8), d6 becomes a target although it neither holds the
        // checker nor blocks it.
        if (c == (Side == White ? ep - 8 : ep + 8)) captureTargets |= Bit(ep);
    }
    // Origin offsets of the two passes: White +7 then +9, Black -9 then -7.
    constexpr int firstStep = Side == White ? 7 : 9, secondStep = Side == White ? 9 : 7;
    // The file masks stop wrap-around: a white pawn on a4 (24) shifted by 7 would land on h4 (31).
    const Bitboard passes[2] = {Shift<Side>(pawns & NotFileA, firstStep),
                                Shift<Side>(pawns & NotFileH, secondStep)};
    for (int pass = 0; pass < 2; pass++) {
        const int step = pass == 0 ? firstStep : secondStep;
        for (Bitboard set = passes[pass] & captureTargets; set; set &= set - 1) {
            const int to = FirstBit(set);
            const int from = Side == White ? to - step : to + step;
            if (IsPinned(Side, k, from)) continue;
            const uint32_t move = MakeMoveWord(from, to, Pawn) | CaptureFlag;
            // The en-passant word carries no captured kind here, unlike the other generators'.
            if (!(Occupied & Bit(to)))
                out.Add(move | EnPassantFlag);
            else
                AddPawnMove(out, move | uint32_t(EnemyKindAt<Side>(to)) << 20, Bit(to) & lastRank);
        }
    }

    constexpr int forward = Side == White ? 8 : -8;
    // Not cut down to `targets` yet, because a double push may block where its first square does
    // not: against a rook on a4 and a king on h4, e2-e4 helps while e3 is no target.
    const Bitboard pushes = Shift<Side>(pawns, 8) & ~Occupied;
    for (Bitboard set = pushes & targets; set; set &= set - 1) {
        const int to = FirstBit(set);
        if (IsPinned(Side, k, to - forward)) continue;
        AddPawnMove(out, MakeMoveWord(to - forward, to, Pawn), Bit(to) & lastRank);
    }
    const Bitboard passed = pushes & RankMask[Side == White ? 2 : 5];
    for (Bitboard set = Shift<Side>(passed, 8) & ~Occupied & targets; set; set &= set - 1) {
        const int to = FirstBit(set);
        if (IsPinned(Side, k, to - 2 * forward)) continue;
        out.Add(MakeMoveWord(to - 2 * forward, to, Pawn));
    }
    out.Finish();
}

} // namespace

// The side becomes a template argument here, which fixes shifts, ranks and piece boards at compile
// time.
void GenerateEvasions(int side, int ply) {
    if (side == White)
        Evasions<White>(ply);
    else
        Evasions<Black>(ply);
}
