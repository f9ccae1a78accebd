// The search's and the evaluation's table probe: the material picks a table, the table gives
// an exact mate score (three men) or a win bit (four men) that is turned into a White-view score.
#include <cstdlib>

#include "board/position.h"
#include "board/score.h"
#include "board/tables.h"
#include "egtb/bitbase.h"
#include "egtb/egtb.h"

namespace {

// 5 x (file distance + rank distance from the nearer edges): 0 in the corners, 30 in the centre.
constexpr int Centre(int square) {
    const int f = square & 7, r = square >> 3;
    return 5 * ((f < 7 - f ? f : 7 - f) + (r < 7 - r ? r : 7 - r));
}

constexpr int RankNumberOf(int square) { return (square >> 3) + 1; }

// Byte `index` of file `file` of a three-piece unit, loading it first; -1 when unavailable.
int ReadByte(int id, int file, int index) {
    if (index == NoTableScore || !LoadTableUnit(id)) return -1;
    const std::vector<uint8_t>& data = TableData[id][file];
    if (index < 0 || size_t(index) >= data.size()) return -1;
    return data[size_t(index)];
}

// Bit `index` of file `file` of a bitbase unit, loading it first; -1 when unavailable.
int ReadBit(int id, int file, int index) {
    if (index == NoTableScore || !LoadTableUnit(id)) return -1;
    const std::vector<uint8_t>& data = TableData[id][file];
    if (index < 0 || size_t(index) / 8 >= data.size()) return -1;
    return (data[size_t(index) / 8] >> (index % 8)) & 1;
}

// One lookup of a four-man table: the unit, which of its files and the entry.
struct TLookup {
    int Id;
    int File;
    int Index;
};

// A one-sided table answers only whether its first-named side wins.
int OneSided(const TLookup& lookup, int winValue) {
    const int bit = ReadBit(lookup.Id, lookup.File, lookup.Index);
    if (bit < 0) return NoTableScore;
    return bit ? winValue : 0;
}

// Two-sided: does the side to move win (".bbw" of the table named with it first), else does
// the other side win (".bbb" of the table named with the other side first).
int TwoSided(const TLookup& moverWins, int moverValue, const TLookup& otherWins, int otherValue) {
    const int first = ReadBit(moverWins.Id, moverWins.File, moverWins.Index);
    if (first < 0) return NoTableScore;
    if (first) return moverValue;
    const int second = ReadBit(otherWins.Id, otherWins.File, otherWins.Index);
    if (second < 0) return NoTableScore;
    return second ? otherValue : 0;
}

// File numbers inside a unit: (name variant, ".bbw" or ".bbb"), variant 1 being the other
// spelling of a unit stored under two names.
int FileOf(int id, int variant, bool toMoveFile) {
    const int w = toMoveFile ? 0 : 1;
    if (id < 0 || id >= TableCount) return w;
    if (TableUnits[id].FileCount == 2) return w;
    if (id == TableKQKR) return variant + 2 * w; // KQKR.bbw, KRKQ.bbw, KQKR.bbb, KRKQ.bbb
    return 2 * variant + w;                      // KPKR.bbw, KPKR.bbb, KRKP.bbw, KRKP.bbb
}

// Two-sided lookup by names: `whiteVariant` is the spelling of the unit that names White first
// (indexed by `wi`), `blackVariant` the one naming Black first (indexed by `bi`).
int TwoSidedNamed(int id, int whiteVariant, int blackVariant, int wi, int bi, int side,
                  int whiteValue, int blackValue) {
    if (side == White)
        return TwoSided({id, FileOf(id, whiteVariant, true), wi}, whiteValue,
                        {id, FileOf(id, blackVariant, false), bi}, blackValue);
    return TwoSided({id, FileOf(id, blackVariant, true), bi}, blackValue,
                    {id, FileOf(id, whiteVariant, false), wi}, whiteValue);
}

// The in-memory KQK and KPK copies decode the distances up to this many moves (KRK every byte).
constexpr int LongestDecodedMate = 99;

// Three men: distance bytes decoded into a mate score, per the side holding the extra man.
int ProbeThreeMen(int id, int side, int ply, const EgtbPieses& white, const EgtbPieses& black,
                  int strongSide) {
    const bool pawn = id == TableKPK;
    const EgtbPieses& first = strongSide == White ? white : black;
    const EgtbPieses& second = strongSide == White ? black : white;
    const int index =
        pawn ? PawnTableIndex(first, second, strongSide == Black) : PieceTableIndex(first, second);
    const int b = ReadByte(id, side == strongSide ? 0 : 1, index);
    if (b < 0 || b == NoThreePieceResult) return NoTableScore;
    if (b == 0 || b == OpenBraceDraw || b == CloseBraceDraw) return 0;
    if (strongSide == White) {
        if (b == MatedNowByte) return Infinity + 1 - ply;
        if (id != TableKRK && (b < 1 || b > LongestDecodedMate)) return NoTableScore;
        return Infinity - ply - 2 * b + (side == White ? 1 : 0);
    }
    if (b == MatedNowByte) return ply - (Infinity + 1);
    if (id == TableKPK && (b < 1 || b > LongestDecodedMate)) return NoTableScore;
    return ply + 2 * b - Infinity - (side == Black ? 1 : 0);
}

struct TMaterial {
    int Queens, Rooks, Bishops, Knights, Pawns, Men;
};

TMaterial Count(Bitboard queens, Bitboard rooks, Bitboard bishops, Bitboard knights,
                Bitboard pawns) {
    TMaterial m{BitCount(queens),  BitCount(rooks), BitCount(bishops),
                BitCount(knights), BitCount(pawns), 0};
    m.Men = m.Queens + m.Rooks + m.Bishops + m.Knights + m.Pawns;
    return m;
}

// The one man of a side with exactly one: its kind.
int OnlyMan(const TMaterial& m) {
    if (m.Queens) return Queen;
    if (m.Rooks) return Rook;
    if (m.Bishops) return Bishop;
    if (m.Knights) return Knight;
    return Pawn;
}

// An en-passant capture open to the side to move changes what the tables describe.
bool EnPassantOpen(int side, int ply) {
    const int ep = Tree[ply].EpSquare;
    if (ep <= 0 || ep >= 64) return false;
    return side == White ? (BlackPawnAttacks[ep] & WhitePawns) != 0
                         : (WhitePawnAttacks[ep] & BlackPawns) != 0;
}

// Pawnless four-man units by the two single men, strong side first; -1 for none.
int PieceUnitFor(int strong, int weak) {
    if (strong == Queen && weak == Queen) return TableKQKQ;
    if (strong == Rook && weak == Rook) return TableKRKR;
    if (strong == Rook && weak == Knight) return TableKRKN;
    if (strong == Rook && weak == Bishop) return TableKRKB;
    if (strong == Queen && weak == Knight) return TableKQKN;
    if (strong == Queen && weak == Bishop) return TableKQKB;
    return -1;
}

// Pawn unit (AB half) by the pawn side's opponent's man; the CD half follows it.
int PawnUnitFor(int man) {
    switch (man) {
    case Knight: return TableKPKNAB;
    case Bishop: return TableKPKBAB;
    case Rook: return TableKPKRAB;
    case Queen: return TableKPKQAB;
    default: return -1;
    }
}

int ProbeFourMen(int side, const TMaterial& w, const TMaterial& b) {
    const int wk = FirstBit(WhiteKing), bk = FirstBit(BlackKing);
    const int D = Distance[wk][bk];
    const int whiteWin = 1200 - 2 * D - Centre(bk), blackWin = 2 * D + Centre(wk) - 1200;
    EgtbPieses white, black;

    // B. Pawnless, one man each or two men against none; the piece lists only once a case
    // matches. A strong side of -1 marks a two-sided table.
    if (w.Pawns == 0 && b.Pawns == 0) {
        int id = -1, whiteVariant = 0, strongSide = -1;
        if (w.Men == 1 && b.Men == 1) {
            const int wm = OnlyMan(w), bm = OnlyMan(b);
            if ((wm == Queen && bm == Rook) || (wm == Rook && bm == Queen)) {
                id = TableKQKR; // named KQKR (variant 0) or KRKQ (variant 1) with White first
                whiteVariant = wm == Queen ? 0 : 1;
            } else if (wm == bm && (wm == Queen || wm == Rook)) {
                id = PieceUnitFor(wm, bm);
            } else if (wm == Queen || wm == Rook) {
                id = PieceUnitFor(wm, bm);
                strongSide = White;
            } else if (bm == Queen || bm == Rook) {
                id = PieceUnitFor(bm, wm);
                strongSide = Black;
            }
        } else {
            for (int s : {White, Black}) {
                const TMaterial& m = s == White ? w : b;
                const TMaterial& o = s == White ? b : w;
                if (o.Men == 0 && m.Men == 2 && m.Bishops + m.Knights == 2 && m.Bishops >= 1) {
                    id = m.Bishops == 2 ? TableKBBK : TableKBNK;
                    strongSide = s;
                }
            }
        }
        if (id < 0) return NoTableScore;
        BuildPieceLists(white, black);
        const int wi = PieceTableIndex(white, black), bi = PieceTableIndex(black, white);
        if (strongSide < 0) {
            const int blackVariant = id == TableKQKR ? 1 - whiteVariant : 0;
            return TwoSidedNamed(id, whiteVariant, blackVariant, wi, bi, side, whiteWin, blackWin);
        }
        const int file = side == strongSide ? 0 : 1;
        if (strongSide == White) {
            int value = whiteWin;
            if (id == TableKRKN) value += 5 * Distance[bk][FirstBit(BlackKnights)];
            return OneSided({id, file, wi}, value);
        }
        int value = blackWin;
        if (id == TableKRKN) value -= 5 * Distance[wk][FirstBit(WhiteKnights)];
        return OneSided({id, file, bi}, value);
    }

    if (w.Men != 1 || b.Men != 1) return NoTableScore;
    BuildPieceLists(white, black);

    // D. Pawn against pawn: one unit named the same either way.
    if (w.Pawns == 1 && b.Pawns == 1) {
        const int wp = FirstBit(WhitePawns), bp = FirstBit(BlackPawns);
        const int value = 10 * RankNumberOf(wp) + 2 * Distance[wk][wp] + 10 * RankNumberOf(bp) -
                          2 * Distance[bk][bp];
        const int wi = PawnTableIndex(white, black, false);
        const int bi = PawnTableIndex(black, white, true);
        return TwoSidedNamed(TableKPKP, 0, 0, wi, bi, side, value + 1110, -value - 1110);
    }

    // C. One pawn against one piece. The pawn's real file picks the half.
    const int pawnSide = w.Pawns ? White : Black;
    const int pawn = FirstBit(pawnSide == White ? WhitePawns : BlackPawns);
    const int man = OnlyMan(pawnSide == White ? b : w);
    const int ab = PawnUnitFor(man);
    if (ab < 0) return NoTableScore;
    const int pawnFile = pawn & 7;
    const bool cd = pawnFile >= 2 && pawnFile <= 5;
    const int id = cd ? ab + 1 : ab;
    const int offset = cd ? PawnHalfEntries : 0;
    auto half = [&](int index) { return index == NoTableScore ? index : index - offset; };
    const int wi = half(PawnTableIndex(white, black, false));
    const int bi = half(PawnTableIndex(black, white, true));
    const int pr = RankNumberOf(pawn);

    if (man == Knight || man == Bishop) {
        // One-sided: only the pawn can win.
        const int file = side == pawnSide ? 0 : 1;
        if (pawnSide == White)
            return OneSided({id, file, wi}, 1200 + 2 * Distance[wk][pawn] + 10 * RankNumberOf(wk));
        return OneSided({id, file, bi},
                        -1200 - 2 * Distance[bk][pawn] - 10 * (9 - RankNumberOf(bk)));
    }

    // Rook or queen against the pawn: variant 0 names the pawn side first (KPKR), 1 the
    // piece side (KRKP).
    int whiteValue, blackValue;
    if (pawnSide == White) {
        whiteValue = 1200 + 2 * Distance[wk][pawn] + 10 * pr;
        blackValue = -1200 - 2 * Distance[bk][pawn] + 10 * pr;
    } else {
        whiteValue = 1200 + 2 * Distance[wk][pawn] - 10 * (9 - pr);
        blackValue = -1200 - 2 * Distance[bk][pawn] - 10 * (9 - pr);
    }
    const int whiteVariant = pawnSide == White ? 0 : 1;
    return TwoSidedNamed(id, whiteVariant, 1 - whiteVariant, wi, bi, side, whiteValue, blackValue);
}

} // namespace

int ProbeBitbases(int side, int ply) {
    if (BitCount(Occupied) > 4 || ply < 0 || ply >= TreeSize) return NoTableScore;
    if (side != White && side != Black) return NoTableScore;
    if (EnPassantOpen(side, ply)) return NoTableScore;
    const TMaterial w = Count(WhiteQueens, WhiteRooks, WhiteBishops, WhiteKnights, WhitePawns);
    const TMaterial b = Count(BlackQueens, BlackRooks, BlackBishops, BlackKnights, BlackPawns);

    // A. Three men: queen, rook or pawn against the bare king.
    if (w.Men + b.Men == 1) {
        const int strongSide = w.Men ? White : Black;
        const int man = OnlyMan(w.Men ? w : b);
        const int id = man == Queen  ? TableKQK
                       : man == Rook ? TableKRK
                       : man == Pawn ? TableKPK
                                     : -1;
        if (id < 0) return NoTableScore;
        EgtbPieses white, black;
        BuildPieceLists(white, black);
        return ProbeThreeMen(id, side, ply, white, black, strongSide);
    }
    if (w.Men + b.Men != 2) return NoTableScore;
    return ProbeFourMen(side, w, b);
}
