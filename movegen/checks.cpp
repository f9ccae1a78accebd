// The checking-move generator of the quiescence search: direct checks onto the squares that
// attack the enemy king, and every move of a piece that may uncover a slider's check. A filter
// of likely checks: the caller makes each move and looks.
#include "movegen/movegen.h"
#include "movegen/sides.h"

namespace {

// Writes one move and its mark at the same index, never past the end of the block.
struct TCheckWriter {
    uint32_t* List;
    int32_t* Marks;
    int Count;
    void Add(uint32_t move, int32_t mark) {
        if (Count >= MaxListMoves) return;
        List[++Count] = move;
        Marks[Count] = mark;
    }
};

template <int Side>
inline void AddAll(TCheckWriter& out, int from, int piece, Bitboard targets, int32_t mark) {
    for (; targets; targets &= targets - 1)
        out.Add(PieceMoveWord<Side>(from, FirstBit(targets), piece), mark);
}

template <int Side> void Generate(int ply, int start, Bitboard captureTargets) {
    using S = TSideBoards<Side>;
    constexpr int Them = 1 - Side;
    const int k = Side == White ? Tree[ply].BlackKingSquare : Tree[ply].WhiteKingSquare;
    const Bitboard own = S::Own(), enemy = S::Enemy();
    // Squares a direct check may land on: empty ones, and enemy pieces the captures left out.
    const Bitboard landing = (enemy & ~captureTargets) | ~Occupied;
    const Bitboard knightChecks = KnightAttacks[k];
    const Bitboard bishopChecks = BishopAttacks(k);
    const Bitboard rookChecks = RookAttacks(k);
    // Only a piece on a line from the king with one of our sliders of that line kind on it can
    // uncover a check: the pin test is spent on those alone.
    Bitboard zone = 0;
    if (RookRays[k] & S::RooksQueens()) zone |= RookRays[k];
    if (BishopRays[k] & S::BishopsQueens()) zone |= BishopRays[k];
    auto candidate = [&](int s) { return (zone & SetMask[s]) && IsPinned(Them, k, s); };
    TCheckWriter out{ForcingList[ply], ForcingScores[ply], start};

    for (Bitboard set = S::Knights(); set; set &= set - 1) {
        int s = FirstBit(set);
        if (candidate(s))
            AddAll<Side>(out, s, Knight, KnightAttacks[s] & ~own, DiscoveredCheckMark);
        else
            AddAll<Side>(out, s, Knight, KnightAttacks[s] & landing & knightChecks,
                         DirectCheckMark);
    }
    for (Bitboard set = S::Bishops(); set; set &= set - 1) {
        int s = FirstBit(set);
        if (candidate(s))
            AddAll<Side>(out, s, Bishop, BishopAttacks(s) & ~own, DiscoveredCheckMark);
        else
            AddAll<Side>(out, s, Bishop, BishopAttacks(s) & landing & bishopChecks,
                         DirectCheckMark);
    }
    for (Bitboard set = S::Rooks(); set; set &= set - 1) {
        int s = FirstBit(set);
        if (candidate(s))
            AddAll<Side>(out, s, Rook, RookAttacks(s) & ~own, DiscoveredCheckMark);
        else
            AddAll<Side>(out, s, Rook, RookAttacks(s) & landing & rookChecks, DirectCheckMark);
    }
    for (Bitboard set = S::Queens(); set; set &= set - 1) {
        int s = FirstBit(set);
        AddAll<Side>(out, s, Queen,
                     (BishopAttacks(s) | RookAttacks(s)) & landing & (bishopChecks | rookChecks),
                     0);
    }

    // Pawns short of the promotion rank; the squares from which a pawn of ours hits the king.
    const Bitboard pawnChecks = Side == White ? BlackPawnAttacks[k] : WhitePawnAttacks[k];
    const Bitboard eligible = S::Pawns() & ~RankMask[Side == White ? 6 : 1];
    const int forward = Side == White ? 8 : -8;
    const int doubleRank = Side == White ? 1 : 6;
    for (Bitboard set = eligible; set; set &= set - 1) {
        int s = FirstBit(set);
        const bool discovers = candidate(s);
        Bitboard pushes = discovers && FileOf[s] != FileOf[k] ? ~Occupied : ~Occupied & pawnChecks;
        Bitboard captures = discovers ? enemy : enemy & pawnChecks & ~captureTargets;
        int32_t mark = discovers ? DiscoveredCheckMark : DirectCheckMark;
        int one = s + forward, two = s + 2 * forward;
        if (pushes & SetMask[one]) out.Add(MakeMoveWord(s, one, Pawn), mark);
        if (RankOf[s] == doubleRank && !(Occupied & SetMask[one]) && (pushes & SetMask[two]))
            out.Add(MakeMoveWord(s, two, Pawn), mark);
        // Towards the a-file first, then towards the h-file.
        int toA = Side == White ? s + 7 : s - 9, toH = Side == White ? s + 9 : s - 7;
        if (FileOf[s] != 0 && (captures & SetMask[toA]))
            out.Add(PieceMoveWord<Side>(s, toA, Pawn), mark);
        if (FileOf[s] != 7 && (captures & SetMask[toH]))
            out.Add(PieceMoveWord<Side>(s, toH, Pawn), mark);
    }
    out.List[0] = uint32_t(out.Count);
}

} // namespace

void GenerateChecks(int side, int ply, int start, const TCaptureTargets& targets) {
    // An offset outside the block would write outside it.
    if (start < 0) start = 0;
    if (start > MaxListMoves) start = MaxListMoves;
    if (side == White)
        Generate<White>(ply, start, targets.ForWhite);
    else
        Generate<Black>(ply, start, targets.ForBlack);
}
