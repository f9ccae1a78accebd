// Static exchange evaluation: the recapture sequence on one square, played out on bitboards.
#include <algorithm>
#include <array>

#include "movegen/movegen.h"
#include "movegen/sides.h"

namespace {

constexpr int MaxGains = 32;

// The ray leading away from `to` through `s` for each Direction code (+11), and which sliders
// move along it; a table instead of a switch on the direction, which was mispredicted often.
constexpr Bitboard NoRay[64] = {};
struct TXrayLine {
    const Bitboard* Ray;
    Bitboard Orthogonal, Diagonal; // all or none: which kind of slider the ray is for
};
constexpr std::array<TXrayLine, 23> XrayLines = [] {
    std::array<TXrayLine, 23> lines{};
    for (TXrayLine& line : lines) line = {NoRay, 0, 0};
    auto set = [&](int direction, const Bitboard* ray, bool orthogonal) {
        lines[direction + 11] = {ray, orthogonal ? AllSquares : 0, orthogonal ? 0 : AllSquares};
    };
    set(-11, RaySouthWest, false);
    set(-10, RayWest, true);
    set(-9, RayNorthWest, false);
    set(-1, RaySouth, true);
    set(1, RayNorth, true);
    set(9, RaySouthEast, false);
    set(10, RayEast, true);
    set(11, RayNorthEast, false);
    return lines;
}();

// Adds the slider standing directly behind `s` as seen from `to`, on the unchanged board.
void AddXray(Bitboard& attackers, int to, int s, Bitboard orthogonal, Bitboard diagonal) {
    const TXrayLine& line = XrayLines[Direction[to][s] + 11];
    const Bitboard sliders = (orthogonal & line.Orthogonal) | (diagonal & line.Diagonal);
    const Bitboard beyond = line.Ray[s] & sliders;
    // Mostly no slider stands on the ray at all.
    if (beyond) attackers |= (RookAttacks(s) | BishopAttacks(s)) & beyond;
}

// Kind of the man on a square of either colour, 0 when empty: each side's enemy reading finds
// nothing on the other's men, and neither tests board after board.
int KindAt(int square) { return EnemyKindAt<White>(square) | EnemyKindAt<Black>(square); }

// The kind of the cheapest men in `men` (the king last), and those men; 0 for none. The boards
// are read where they are: gathered into a table on the stack, they were written in vector
// stores and read back in scalar loads, which stalls.
int Cheapest(Bitboard men, Bitboard& found) {
    if (!men) return 0;
    if ((found = men & (WhitePawns | BlackPawns))) return Pawn;
    if ((found = men & (WhiteKnights | BlackKnights))) return Knight;
    if ((found = men & (WhiteBishops | BlackBishops))) return Bishop;
    if ((found = men & (WhiteRooks | BlackRooks))) return Rook;
    if ((found = men & (WhiteQueens | BlackQueens))) return Queen;
    found = men & (WhiteKing | BlackKing);
    return found ? King : 0;
}

bool SeesThroughItself(int kind) { return kind == Pawn || (kind >= Bishop && kind <= Queen); }

} // namespace

int StaticExchange(int side, uint32_t move) {
    const int from = MoveFrom(move), to = MoveTo(move), promotion = MovePromotion(move);
    const Bitboard orthogonal = WhiteRooksQueens | BlackRooksQueens;
    const Bitboard diagonal = WhiteBishopsQueens | BlackBishopsQueens;

    Bitboard attackers = AttacksTo(to) & ~Bit(from);
    int gain[MaxGains];
    gain[0] = PieceValues[KindAt(to)] + PieceValue[promotion];
    const int moverKind = KindAt(from);
    int onSquare = promotion ? PieceValue[promotion] - PieceValue[Pawn] : PieceValue[moverKind];
    if (SeesThroughItself(moverKind)) AddXray(attackers, to, from, orthogonal, diagonal);

    int d = 0;
    int next = side ^ 1;
    // A board built from text may hold more men than a game can; the list bounds the sequence.
    while (attackers && d < MaxGains - 1) {
        Bitboard found = 0;
        const int kind = Cheapest(attackers & (next == White ? WhitePieces : BlackPieces), found);
        if (!kind) break;
        const int square = FirstBit(found);
        d++;
        gain[d] = onSquare - gain[d - 1];
        onSquare = PieceValue[kind];
        attackers &= ~Bit(square);
        if (SeesThroughItself(kind)) AddXray(attackers, to, square, orthogonal, diagonal);
        next ^= 1;
    }

    for (int i = d - 1; i >= 0; i--) gain[i] = std::min(gain[i], -gain[i + 1]);
    return gain[0];
}
