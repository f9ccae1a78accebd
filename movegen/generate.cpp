// The three pseudo-legal generators. Moves are written in a fixed order (pieces by kind,
// squares ascending, the promotion orders, castling last) because the pickers break ties by it.
#include "movegen/movegen.h"
#include "movegen/sides.h"

namespace {

// GenQuiet is the complement of GenCaptures (quiet moves and under-promotions); GenTactical
// (captures and every promotion) and GenPlain (the rest) split the list the other way.
enum TGenMode { GenAll, GenCaptures, GenQuiet, GenTactical, GenPlain };

// Non-captures that are no promotion: pushes, double pushes, castling.
constexpr bool WithPlainMoves(TGenMode mode) {
    return mode == GenAll || mode == GenQuiet || mode == GenPlain;
}

// Clearing the lowest set bit each round yields the destinations in ascending square order, which
// is part of the fixed move order. An empty target set adds nothing.
template <int Side>
inline void AddPieceMoves(TMoveWriter& out, int from, int piece, Bitboard targets) {
    for (; targets; targets &= targets - 1)
        out.Add(PieceMoveWord<Side>(from, FirstBit(targets), piece));
}

// `base` already holds the squares and, for a capture, its flag and the captured kind. The queen
// promotion goes with GenCaptures and the other three with GenQuiet, so those two modes together
// give each promotion exactly once; GenAll and GenTactical get all four.
inline void AddPromotions(TMoveWriter& out, uint32_t base, TGenMode mode) {
    if (mode != GenQuiet) out.Add(base | PromotionFlag | uint32_t(Queen) << 24);
    if (mode != GenCaptures) {
        out.Add(base | PromotionFlag | uint32_t(Knight) << 24);
        out.Add(base | PromotionFlag | uint32_t(Rook) << 24);
        out.Add(base | PromotionFlag | uint32_t(Bishop) << 24);
    }
}

// `pieceTargets` limits where knights, sliders and the king may land; pawns use it only in
// GenCaptures. `start` is the number of entries already in the list, which are kept.
template <int Side, TGenMode Mode>
void Generate(int ply, uint32_t* list, Bitboard pieceTargets, int start = 0) {
    using S = TSideBoards<Side>;
    TMoveWriter out{list, start};
    const TTree& node = Tree[ply];

    for (Bitboard set = S::Knights(); set; set &= set - 1) {
        int from = FirstBit(set);
        AddPieceMoves<Side>(out, from, Knight, KnightAttacks[from] & pieceTargets);
    }
    for (Bitboard set = S::Bishops(); set; set &= set - 1) {
        int from = FirstBit(set);
        AddPieceMoves<Side>(out, from, Bishop, BishopAttacks(from) & pieceTargets);
    }
    for (Bitboard set = S::Rooks(); set; set &= set - 1) {
        int from = FirstBit(set);
        AddPieceMoves<Side>(out, from, Rook, RookAttacks(from) & pieceTargets);
    }
    for (Bitboard set = S::Queens(); set; set &= set - 1) {
        int from = FirstBit(set);
        AddPieceMoves<Side>(out, from, Queen,
                            (RookAttacks(from) | BishopAttacks(from)) & pieceTargets);
    }
    // Attacked destinations are not filtered out here; a king stepping into check is found only
    // when the move is made.
    int king = Side == White ? node.WhiteKingSquare : node.BlackKingSquare;
    AddPieceMoves<Side>(out, king, King, KingAttacks[king] & pieceTargets);

    // Pawns: single pushes, double pushes, then captures toward the a-file and the h-file.
    const Bitboard lastRank = RankMask[Side == White ? 7 : 0];
    const int forward = Side == White ? 8 : -8;
    Bitboard pawns = S::Pawns();
    Bitboard pushes = Shift<Side>(pawns, 8) & ~Occupied;
    for (Bitboard set = pushes; set; set &= set - 1) {
        int to = FirstBit(set);
        uint32_t move = MakeMoveWord(to - forward, to, Pawn);
        // A promoting push counts as forcing although it takes nothing, so GenCaptures emits the
        // queen promotion here whatever its targets are.
        if (Bit(to) & lastRank) {
            if (Mode != GenPlain) AddPromotions(out, move, Mode);
        } else if (WithPlainMoves(Mode)) {
            out.Add(move);
        }
    }
    if (WithPlainMoves(Mode)) {
        // Starting from the single pushes guarantees that the square jumped over is empty. A white
        // pawn on 12 reaches 20, on rank index 2, then 28, and its origin is 28 - 16 = 12.
        Bitboard doubles = Shift<Side>(pushes & RankMask[Side == White ? 2 : 5], 8) & ~Occupied;
        for (; doubles; doubles &= doubles - 1) {
            int to = FirstBit(doubles);
            out.Add(MakeMoveWord(to - 2 * forward, to, Pawn));
        }
    }

    Bitboard captureTargets = Mode == GenCaptures ? pieceTargets : S::Enemy();
    // GenQuiet keeps only captures that promote, because their under-promotions belong to it. The
    // en passant square is added even to a narrowed GenCaptures set; zero means there is none.
    if (Mode == GenQuiet)
        captureTargets &= lastRank;
    else if (Mode == GenPlain)
        captureTargets = 0;
    else if (node.EpSquare)
        captureTargets |= Bit(node.EpSquare);
    // Origin offsets of the two passes: White +7 then +9, Black -9 then -7.
    constexpr int firstStep = Side == White ? 7 : 9, secondStep = Side == White ? 9 : 7;
    // The file masks stop a capture wrapping round the board: without them a white pawn on 24 (a4)
    // would reach 31 (h4).
    Bitboard passes[2] = {Shift<Side>(pawns & NotFileA, firstStep) & captureTargets,
                          Shift<Side>(pawns & NotFileH, secondStep) & captureTargets};
    for (int pass = 0; pass < 2; pass++) {
        int step = pass == 0 ? firstStep : secondStep;
        for (Bitboard set = passes[pass]; set; set &= set - 1) {
            int to = FirstBit(set);
            int from = Side == White ? to - step : to + step;
            uint32_t move = MakeMoveWord(from, to, Pawn) | CaptureFlag;
            // Only en passant lands on an empty square, so the victim's kind is written directly
            // instead of being looked up at `to`.
            if (!(Occupied & Bit(to))) {
                out.Add(move | EnPassantFlag | uint32_t(Pawn) << 20);
                continue;
            }
            // Unmaking reads the captured kind back from these bits to restore the piece.
            move |= uint32_t(EnemyKindAt<Side>(to)) << 20;
            if (Bit(to) & lastRank)
                AddPromotions(out, move, Mode);
            else
                out.Add(move);
        }
    }

    if (WithPlainMoves(Mode)) {
        AddCastling<Side, 2 * Side>(out, node);
        AddCastling<Side, 2 * Side + 1>(out, node);
    }
    // Entry 0 becomes the total, including any entries before `start`.
    out.Finish();
}

} // namespace

void GenerateAll(int side, int ply) {
    if (side == White)
        Generate<White, GenAll>(ply, MoveList[ply], ~WhitePieces);
    else
        Generate<Black, GenAll>(ply, MoveList[ply], ~BlackPieces);
}

void GenerateQuiet(int side, int ply) {
    if (side == White)
        Generate<White, GenQuiet>(ply, MoveList[ply], ~Occupied);
    else
        Generate<Black, GenQuiet>(ply, MoveList[ply], ~Occupied);
}

void GenerateTactical(int side, int ply) {
    if (side == White)
        Generate<White, GenTactical>(ply, MoveList[ply], BlackPieces);
    else
        Generate<Black, GenTactical>(ply, MoveList[ply], WhitePieces);
}

// Needs the list GenerateTactical left at this ply: with 5 moves there, the first plain move goes
// to entry 6.
void AppendPlain(int side, int ply) {
    const int start = int(MoveList[ply][0]);
    if (side == White)
        Generate<White, GenPlain>(ply, MoveList[ply], ~Occupied, start);
    else
        Generate<Black, GenPlain>(ply, MoveList[ply], ~Occupied, start);
}

// Writes to ForcingList, so the moves in MoveList at this ply survive.
void GenerateCaptures(int side, int ply, const TCaptureTargets& targets) {
    if (side == White)
        Generate<White, GenCaptures>(ply, ForcingList[ply], targets.ForWhite);
    else
        Generate<Black, GenCaptures>(ply, ForcingList[ply], targets.ForBlack);
}
