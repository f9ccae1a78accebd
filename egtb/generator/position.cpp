// The generator's position of at most four men: attacks, legal moves and the un-moves that
// retrograde analysis walks back along.
#include <algorithm>
#include <cstdlib>

#include "board/tables.h"
#include "egtb/generator/generator.h"

namespace {

// A candidate move is played on a copy by ApplyMove, and AddIfLegal keeps it if InCheck then finds
// the mover's king unattacked. Everything rests on one rule of order: Man[0] is the white king and
// Man[1] the black one, so a side number is also the slot of its king. Generated captures
// therefore remove only men from slot 2 on, and SwapColours exchanges the first two slots again. A
// double push is merely flagged; EnPassantTarget turns the flag into a square once the move has
// been played.
constexpr int RookSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
constexpr int BishopSteps[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

bool Slides(int kind, bool diagonal) {
    return kind == Queen || (diagonal ? kind == Bishop : kind == Rook);
}

// Squares a slider reaches from `from`: every empty square of each ray and, unless
// `emptyOnly`, the first occupied one.
Bitboard SlideTargets(int kind, int from, Bitboard occupied, bool emptyOnly) {
    Bitboard targets = 0;
    for (int diagonal = 0; diagonal < 2; diagonal++) {
        if (!Slides(kind, diagonal)) continue;
        const auto& steps = diagonal ? BishopSteps : RookSteps;
        for (const auto& step : steps) {
            // File and rank are stepped apart so that a ray ends at the edge instead of wrapping:
            // from square 7 a step right gives file 8 and stops, where 7 + 1 would be square 8.
            int f = (from & 7) + step[0], r = (from >> 3) + step[1];
            for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += step[0], r += step[1]) {
                const int s = 8 * r + f;
                // With men on 3 and 8, a rook on 0 gets 1, 2, 3 and 8, but just 1 and 2 with
                // `emptyOnly`.
                if (occupied & Bit(s)) {
                    if (!emptyOnly) targets |= Bit(s);
                    break;
                }
                targets |= Bit(s);
            }
        }
    }
    return targets;
}

int ManAt(const TGenPos& pos, int square) {
    for (int i = 0; i < pos.Count; i++)
        if (pos.Man[i].Square == square) return i;
    return -1;
}

// Trying the move on a copy covers pins, king steps and replies to check alike. The bound keeps
// the write inside the caller's array.
void AddIfLegal(const TGenPos& pos, int side, const TGenMove& move, TGenMove* moves, int& n) {
    if (n >= MaxGenMoves) return;
    if (!InCheck(ApplyMove(pos, move), side)) moves[n++] = move;
}

} // namespace

Bitboard Occupancy(const TGenPos& pos) {
    Bitboard occupied = 0;
    for (int i = 0; i < pos.Count; i++) occupied |= Bit(pos.Man[i].Square);
    return occupied;
}

bool SquareAttacked(const TGenPos& pos, int square, int bySide, Bitboard occupied) {
    for (int i = 0; i < pos.Count; i++) {
        const TGenMan& man = pos.Man[i];
        if (man.Colour != bySide || man.Square == square) continue;
        const int from = man.Square;
        switch (man.Kind) {
        case King:
            if (Distance[from][square] == 1) return true;
            break;
        case Knight:
            if (KnightAttacks[from] & Bit(square)) return true;
            break;
        case Pawn:
            if ((bySide == White ? WhitePawnAttacks : BlackPawnAttacks)[from] & Bit(square))
                return true;
            break;
        default: {
            // Zero means that the squares share no line; 9 and 11 are taken as diagonals, any
            // other value as a rank or file.
            const int direction = std::abs(Direction[from][square]);
            const bool diagonal = direction == 9 || direction == 11;
            if (direction != 0 && Slides(man.Kind, diagonal) && !(Between[from][square] & occupied))
                return true;
        }
        }
    }
    return false;
}

bool InCheck(const TGenPos& pos, int side) {
    return SquareAttacked(pos, pos.Man[side].Square, side ^ 1, Occupancy(pos));
}

// The mover is updated before the captured man goes, because closing the gap shifts later men down
// a slot. If man 3 takes man 2, its new square is written to slot 3 and then copied to slot 2.
TGenPos ApplyMove(const TGenPos& pos, const TGenMove& move) {
    TGenPos next = pos;
    next.Man[move.Man].Square = move.To;
    if (move.Promotion) next.Man[move.Man].Kind = move.Promotion;
    if (move.Captured >= 0) {
        for (int i = move.Captured; i + 1 < next.Count; i++) next.Man[i] = next.Man[i + 1];
        next.Count--;
    }
    return next;
}

// Men are taken in slot order and targets from the lowest bit up, so the same position gives the
// same list each time. The solver's cursor in AllMovesLose depends on that.
int GenerateMoves(const TGenPos& pos, int side, bool quietPiecesOnly, TGenMove* moves) {
    const Bitboard occupied = Occupancy(pos);
    Bitboard own = 0;
    for (int i = 0; i < pos.Count; i++)
        if (pos.Man[i].Colour == side) own |= Bit(pos.Man[i].Square);
    int n = 0;
    for (int i = 0; i < pos.Count; i++) {
        const TGenMan& man = pos.Man[i];
        if (man.Colour != side) continue;
        const int from = man.Square;
        if (man.Kind == Pawn) {
            if (quietPiecesOnly) continue;
            const int forward = side == White ? 8 : -8;
            const int rank = from >> 3;
            // A white pawn on 52 is on rank 6, so its step to 60 becomes four moves, one for each
            // new kind.
            const bool promotes = side == White ? rank == 6 : rank == 1;
            auto add = [&](int to, int captured, bool doublePush) {
                if (!promotes) {
                    AddIfLegal(pos, side, {int8_t(i), int8_t(to), int8_t(captured), 0, doublePush},
                               moves, n);
                    return;
                }
                for (int kind : {Queen, Rook, Bishop, Knight})
                    AddIfLegal(pos, side,
                               {int8_t(i), int8_t(to), int8_t(captured), int8_t(kind), false},
                               moves, n);
            };
            const int to = from + forward;
            if (to >= 0 && to < 64 && !(occupied & Bit(to))) {
                add(to, -1, false);
                const bool start = side == White ? rank == 1 : rank == 6;
                // A white pawn on 12 may go to 28 only if 20 is empty too, which the enclosing
                // test has settled.
                if (start && !(occupied & Bit(to + forward))) add(to + forward, -1, true);
            }
            Bitboard captures = (side == White ? WhitePawnAttacks : BlackPawnAttacks)[from];
            for (; captures; captures &= captures - 1) {
                const int target = FirstBit(captures);
                const int victim = ManAt(pos, target);
                // ManAt gives -1 for an empty square, so this bound drops empty diagonals and
                // kings together.
                if (victim >= 2 && pos.Man[victim].Colour != side) add(target, victim, false);
            }
            continue;
        }
        Bitboard targets = man.Kind == King     ? KingAttacks[from]
                           : man.Kind == Knight ? KnightAttacks[from]
                                                : SlideTargets(man.Kind, from, occupied, false);
        targets &= ~own;
        if (quietPiecesOnly) targets &= ~occupied;
        for (; targets; targets &= targets - 1) {
            const int to = FirstBit(targets);
            const int victim = (occupied & Bit(to)) ? ManAt(pos, to) : -1;
            if (victim == 0 || victim == 1) continue; // a king is never taken
            AddIfLegal(pos, side, {int8_t(i), int8_t(to), int8_t(victim), 0, false}, moves, n);
        }
    }
    return n;
}

// Undoes only quiet king and piece moves, the ones StaysInSlice counts as inside. Predecessors are
// not tested for legality; the solver passes over those whose result is not Unknown.
int GenerateUnmoves(const TGenPos& pos, int side, TGenPos* predecessors) {
    const Bitboard occupied = Occupancy(pos);
    int n = 0;
    for (int i = 0; i < pos.Count; i++) {
        const TGenMan& man = pos.Man[i];
        if (man.Colour != side || man.Kind == Pawn) continue;
        const int at = man.Square;
        // These men move alike in both directions, so the empty squares they can reach are also
        // those they can have come from.
        Bitboard origins = man.Kind == King     ? KingAttacks[at]
                           : man.Kind == Knight ? KnightAttacks[at]
                                                : SlideTargets(man.Kind, at, occupied, true);
        origins &= ~occupied;
        for (; origins && n < MaxGenMoves; origins &= origins - 1) {
            predecessors[n] = pos;
            predecessors[n++].Man[i].Square = int8_t(FirstBit(origins));
        }
    }
    return n;
}

TGenPos SwapColours(const TGenPos& pos) {
    TGenPos swapped = pos;
    for (int i = 0; i < pos.Count; i++) {
        swapped.Man[i].Colour = int8_t(pos.Man[i].Colour ^ 1);
        // Flipping these bits turns the rank over and keeps the file: 12 becomes 52.
        swapped.Man[i].Square = int8_t(pos.Man[i].Square ^ 56);
    }
    std::swap(swapped.Man[0], swapped.Man[1]);
    return swapped;
}

// `pos` is the position after the move; the pawn still has its slot there, since a double push
// takes nothing. A white pawn gone from 12 to 28 beside a black pawn on 27 or 29 gives 20. Whether
// the capture is legal is left to ResultWithEnPassant.
int EnPassantTarget(const TGenPos& pos, const TGenMove& move) {
    if (!move.DoublePush) return -1;
    const TGenMan& pawn = pos.Man[move.Man];
    const int to = move.To;
    for (int i = 2; i < pos.Count; i++) {
        const TGenMan& man = pos.Man[i];
        if (man.Kind != Pawn || man.Colour == pawn.Colour) continue;
        if ((man.Square >> 3) == (to >> 3) && std::abs((man.Square & 7) - (to & 7)) == 1)
            return pawn.Colour == White ? to - 8 : to + 8;
    }
    return -1;
}

std::string PositionText(const TGenPos& pos) {
    static constexpr char Letters[] = " PNBRQK";
    std::string text;
    for (int i = 0; i < pos.Count; i++) {
        if (i) text += ' ';
        text += pos.Man[i].Colour == White ? 'w' : 'b';
        text += Letters[pos.Man[i].Kind];
        text += charArray[pos.Man[i].Square];
    }
    return text;
}
