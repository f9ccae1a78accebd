// Solving a material: distance to mate by levels for the three-man tables, win-draw-loss by
// retrograde analysis for the four-man ones, pawn materials slice by slice so that every pawn
// move leads into a slice (or a material) that is already solved.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "egtb/generator/generator.h"

namespace {

void Fail(const TGenMaterial& m, const char* what, const TGenPos& pos) {
    RecordFailure(m.Name + ": " + what + " at " + PositionText(pos));
}

// Whether a move keeps the material and every pawn in place: a quiet king or piece move.
bool StaysInSlice(const TGenPos& pos, const TGenMove& move) {
    return move.Captured < 0 && pos.Man[move.Man].Kind != Pawn;
}

// The opponent to move after a double push that can be taken en passant: its ordinary moves
// and the capture as well; `plies` gets the distance to mate of a win or a loss.
uint8_t ResultWithEnPassant(const TGenPos& pos, int side, int target, int pawnSquare, int* plies) {
    TGenMove moves[MaxGenMoves];
    int n = GenerateMoves(pos, side, false, moves);
    int pawn = -1;
    for (int i = 2; i < pos.Count; i++)
        if (pos.Man[i].Square == pawnSquare) pawn = i;
    for (int i = 2; i < pos.Count; i++) {
        const TGenMan& man = pos.Man[i];
        if (man.Kind != Pawn || man.Colour != side || pawn < 0) continue;
        const int steps = side == White ? 8 : -8;
        if (man.Square + steps + 1 != target && man.Square + steps - 1 != target) continue;
        if ((man.Square >> 3) != (pawnSquare >> 3)) continue;
        const TGenMove capture{int8_t(i), int8_t(target), int8_t(pawn), 0, false};
        if (n < MaxGenMoves && !InCheck(ApplyMove(pos, capture), side)) moves[n++] = capture;
    }
    if (plies) *plies = 0;
    if (n == 0) return InCheck(pos, side) ? Loss : Draw;
    bool allLose = true;
    int shortestWin = 1 << 20, longestLoss = 0;
    for (int k = 0; k < n; k++) {
        int childPlies = 0;
        const uint8_t r = ResultOf(ApplyMove(pos, moves[k]), side ^ 1, &childPlies);
        if (r == Loss)
            shortestWin = std::min(shortestWin, childPlies + 1);
        else if (r == Win)
            longestLoss = std::max(longestLoss, childPlies + 1);
        else
            allLose = false;
    }
    const uint8_t result = shortestWin < (1 << 20) ? Win : allLose ? Loss : Draw;
    if (plies && result != Draw) *plies = result == Win ? shortestWin : longestLoss;
    return result;
}

// Result of the position after `move` for the side then to move (the opponent of `side`).
uint8_t ChildResult(const TGenPos& pos, int side, const TGenMove& move, int* plies) {
    const TGenPos child = ApplyMove(pos, move);
    const int target = EnPassantTarget(child, move);
    if (target >= 0) return ResultWithEnPassant(child, side ^ 1, target, move.To, plies);
    return ResultOf(child, side ^ 1, plies);
}

void Allocate(TGenMaterial& m, bool plies) {
    for (int side = 0; side < 2; side++) {
        m.Result[side].assign(size_t(m.Size), Broken);
        if (plies) m.Plies[side].assign(size_t(m.Size), 0);
    }
}

void Report(TGenMaterial& m, std::chrono::steady_clock::time_point start) {
    m.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int64_t counts[2][5] = {};
    for (int side = 0; side < 2; side++)
        for (uint8_t r : m.Result[side]) counts[side][r]++;
    std::printf("%-5s %6.1f s  White to move %lld won, %lld drawn, %lld lost; "
                "Black to move %lld won, %lld drawn, %lld lost\n",
                m.Name.c_str(), m.Seconds, (long long)counts[0][Win], (long long)counts[0][Draw],
                (long long)counts[0][Loss], (long long)counts[1][Win], (long long)counts[1][Draw],
                (long long)counts[1][Loss]);
    std::fflush(stdout);
}

// Retrograde analysis of one slice: entries whose pawns (if any) stand still under every move
// that stays inside. Every other move leads to results that are already final. Entries are
// settled level by level, a level being the plies to mate, so that every win and loss gets its
// distance: odd levels are wins of the side to move, even levels its losses.
struct TSliceSolver {
    TGenMaterial& M;
    std::vector<uint8_t> Aux[2];     // bit 7: a move out of the slice draws; bits 0-6: cursor
    std::vector<int16_t> Longest[2]; // the longest loss through a move out of the slice
    std::vector<std::vector<uint32_t>> Levels; // entries (index x 2 + side) waiting by level

    static constexpr uint8_t DrawExit = 0x80;

    // A win or loss at `level` is due; an open entry's plies hold its best win so far.
    void Schedule(int64_t index, int side, int level) {
        if (level >= int(Levels.size())) Levels.resize(size_t(level) + 1);
        Levels[size_t(level)].push_back(uint32_t(index * 2 + side));
    }

    void Initialise(int64_t index) {
        TGenPos pos;
        if (!DecodePosition(M, index, pos)) return; // stays Broken for both sides
        TGenMove moves[MaxGenMoves];
        for (int side = 0; side < 2; side++) {
            if (InCheck(pos, side ^ 1)) continue;
            const int n = GenerateMoves(pos, side, false, moves);
            bool drawExit = false;
            int inside = 0, shortestWin = 0, longestLoss = 0;
            for (int k = 0; k < n; k++) {
                if (StaysInSlice(pos, moves[k])) {
                    inside++;
                    continue;
                }
                int plies = 0;
                const uint8_t r = ChildResult(pos, side, moves[k], &plies);
                if (r == Loss) {
                    if (shortestWin == 0 || plies + 1 < shortestWin) shortestWin = plies + 1;
                } else if (r == Win) {
                    longestLoss = std::max(longestLoss, plies + 1);
                } else if (r == Draw) {
                    drawExit = true;
                } else {
                    Fail(M, "unsolved move out of the slice", pos);
                    return;
                }
            }
            uint8_t& result = M.Result[side][size_t(index)];
            result = Unknown;
            if (n == 0) {
                if (InCheck(pos, side))
                    Schedule(index, side, 0);
                else
                    result = Draw;
            } else if (shortestWin) {
                // A move inside the slice may still mate sooner.
                M.Plies[side][size_t(index)] = int16_t(shortestWin);
                Schedule(index, side, shortestWin);
            } else if (inside == 0) {
                if (drawExit)
                    result = Draw;
                else
                    Schedule(index, side, longestLoss);
            } else {
                Aux[side][size_t(index)] = drawExit ? DrawExit : 0;
                Longest[side][size_t(index)] = int16_t(longestLoss);
            }
        }
    }

    // Whether every move inside the slice now leads to a win for the opponent; the cursor
    // remembers how many moves (in generation order) are known to do so already.
    bool AllMovesLose(int64_t index, int side) {
        TGenPos pos;
        if (!DecodePosition(M, index, pos)) {
            Fail(M, "entry without a position", pos);
            return false;
        }
        TGenMove moves[MaxGenMoves];
        const int n = GenerateMoves(pos, side, true, moves);
        uint8_t& aux = Aux[side][size_t(index)];
        for (int k = aux & 0x7F; k < n; k++) {
            const int64_t child = EncodePosition(M, ApplyMove(pos, moves[k]));
            if (child < 0 || M.Result[side ^ 1][size_t(child)] != Win) {
                aux = uint8_t((aux & DrawExit) | k);
                return false;
            }
        }
        return true;
    }

    // Settles one entry at `level` and schedules what follows for its predecessors: a loss
    // gives them a win one ply longer; a win may leave a predecessor with nothing but losses,
    // the longest of which (this one, the latest settled, or one out of the slice) is its own.
    void Settle(int64_t index, int side, int level) {
        uint8_t& result = M.Result[side][size_t(index)];
        if (result != Unknown) return; // settled at a lower level already
        result = level % 2 ? Win : Loss;
        M.Plies[side][size_t(index)] = int16_t(level);
        TGenPos pos, predecessors[MaxGenMoves];
        if (!DecodePosition(M, index, pos)) {
            Fail(M, "settled entry without a position", pos);
            return;
        }
        const int mover = side ^ 1;
        const int n = GenerateUnmoves(pos, mover, predecessors);
        for (int k = 0; k < n; k++) {
            const int64_t before = EncodePosition(M, predecessors[k]);
            if (before < 0 || M.Result[mover][size_t(before)] != Unknown) continue;
            int16_t& best = M.Plies[mover][size_t(before)];
            if (result == Loss) {
                if (best == 0 || level + 1 < best) {
                    best = int16_t(level + 1);
                    Schedule(before, mover, level + 1);
                }
            } else if (best == 0 && !(Aux[mover][size_t(before)] & DrawExit) &&
                       AllMovesLose(before, mover)) {
                Schedule(before, mover, std::max(level + 1, int(Longest[mover][size_t(before)])));
            }
        }
    }

    void Solve(const std::vector<uint32_t>& indices) {
        for (uint32_t index : indices) {
            if (GenerationFailed()) return;
            Initialise(index);
        }
        // Settling schedules only higher levels, so each level is complete when it is reached.
        for (size_t level = 0; level < Levels.size(); level++) {
            if (GenerationFailed()) return;
            for (size_t i = 0; i < Levels[level].size(); i++) {
                const uint32_t entry = Levels[level][i];
                Settle(entry / 2, int(entry % 2), int(level));
            }
            std::vector<uint32_t>().swap(Levels[level]);
        }
        Levels.clear();
        for (uint32_t index : indices)
            for (int side = 0; side < 2; side++)
                if (M.Result[side][index] == Unknown) {
                    M.Result[side][index] = Draw;
                    M.Plies[side][index] = 0;
                }
    }
};

// The slices of a material in solving order: the pawns furthest advanced first.
std::vector<std::vector<uint32_t>> Slices(const TGenMaterial& m) {
    std::vector<std::vector<uint32_t>> slices;
    if (m.Shape == ShapePawnless) {
        slices.emplace_back(size_t(m.Size));
        for (int64_t i = 0; i < m.Size; i++) slices[0][size_t(i)] = uint32_t(i);
        return slices;
    }
    constexpr uint32_t PerSlot = 3612 * 64;
    const bool twoPawns = m.Kind[3] == Pawn;
    // (progress, slot, black pawn square or -1)
    std::vector<std::array<int, 3>> order;
    for (int slot = 0; slot < 24; slot++) {
        const int whiteProgress = slot % 6;
        if (!twoPawns) {
            order.push_back({whiteProgress, slot, -1});
            continue;
        }
        for (int square = 8; square < 56; square++)
            order.push_back({whiteProgress + 6 - (square >> 3), slot, square});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& a, const auto& b) { return a[0] > b[0]; });
    for (const auto& [progress, slot, square] : order) {
        std::vector<uint32_t>& slice = slices.emplace_back();
        if (square < 0) {
            slice.resize(PerSlot);
            for (uint32_t i = 0; i < PerSlot; i++) slice[i] = uint32_t(slot) * PerSlot + i;
        } else {
            slice.resize(3612);
            for (uint32_t i = 0; i < 3612; i++)
                slice[i] = uint32_t(slot) * PerSlot + i * 64 + uint32_t(square);
        }
    }
    return slices;
}

} // namespace

void SolveWinDrawLoss(TGenMaterial& m) {
    const auto start = std::chrono::steady_clock::now();
    Allocate(m, true);
    m.Solving = true;
    TSliceSolver solver{m, {}, {}, {}};
    for (int side = 0; side < 2; side++) {
        solver.Aux[side].assign(size_t(m.Size), 0);
        solver.Longest[side].assign(size_t(m.Size), 0);
    }
    for (const std::vector<uint32_t>& slice : Slices(m)) {
        solver.Solve(slice);
        if (GenerationFailed()) return;
    }
    m.Solving = false;
    m.Solved = true;
    Report(m, start);
}

void SolveDistanceToMate(TGenMaterial& m) {
    const auto start = std::chrono::steady_clock::now();
    Allocate(m, true);
    m.Solving = true;
    TGenMove moves[MaxGenMoves];

    // Level 0: the mated and the stalemated; everything else legal is still open.
    for (int64_t index = 0; index < m.Size; index++) {
        TGenPos pos;
        if (!DecodePosition(m, index, pos)) continue;
        for (int side = 0; side < 2; side++) {
            if (InCheck(pos, side ^ 1)) continue;
            uint8_t& result = m.Result[side][size_t(index)];
            result = Unknown;
            if (GenerateMoves(pos, side, false, moves) == 0)
                result = InCheck(pos, side) ? Loss : Draw;
        }
    }

    // Level L: wins in L plies for odd L (a move to a loss in L - 1), losses in L plies for
    // even L (every move to a win, the longest in L - 1). Levels only read earlier levels.
    int quietLevels = 0;
    for (int level = 1; quietLevels < 2 || level <= 64; level++) {
        if (GenerationFailed()) return;
        bool changed = false;
        const bool winLevel = level % 2 == 1;
        for (int64_t index = 0; index < m.Size; index++) {
            TGenPos pos;
            bool decoded = false;
            for (int side = 0; side < 2; side++) {
                uint8_t& result = m.Result[side][size_t(index)];
                if (result != Unknown) continue;
                if (!decoded && !DecodePosition(m, index, pos)) {
                    Fail(m, "open entry", pos);
                    return;
                }
                decoded = true;
                const int n = GenerateMoves(pos, side, false, moves);
                bool settled = !winLevel;
                for (int k = 0; k < n; k++) {
                    int plies = 0;
                    const uint8_t r = ChildResult(pos, side, moves[k], &plies);
                    if (winLevel && r == Loss && plies == level - 1) {
                        settled = true;
                        break;
                    }
                    if (!winLevel && (r != Win || plies > level - 1)) {
                        settled = false;
                        break;
                    }
                }
                if (settled) {
                    result = winLevel ? Win : Loss;
                    m.Plies[side][size_t(index)] = int16_t(level);
                    changed = true;
                }
            }
        }
        quietLevels = changed ? 0 : quietLevels + 1;
    }
    for (int side = 0; side < 2; side++)
        for (uint8_t& result : m.Result[side])
            if (result == Unknown) result = Draw;
    m.Solving = false;
    m.Solved = true;
    Report(m, start);
}

int64_t VerifyMaterial(const TGenMaterial& m) {
    int64_t failures = 0;
    const bool distances = !m.Plies[0].empty();
    TGenMove moves[MaxGenMoves];
    for (int64_t index = 0; index < m.Size; index++) {
        TGenPos pos;
        const bool decoded = DecodePosition(m, index, pos);
        for (int side = 0; side < 2; side++) {
            const uint8_t result = m.Result[side][size_t(index)];
            const bool legal = decoded && !InCheck(pos, side ^ 1);
            if (!legal) {
                failures += result != Broken;
                continue;
            }
            const int plies = distances ? m.Plies[side][size_t(index)] : 0;
            const int n = GenerateMoves(pos, side, false, moves);
            bool anyLoss = false, allWin = true;
            int shortestLoss = 1 << 20, longestWin = -1;
            for (int k = 0; k < n; k++) {
                int childPlies = 0;
                const uint8_t r = ChildResult(pos, side, moves[k], &childPlies);
                if (r == Loss) {
                    anyLoss = true;
                    shortestLoss = std::min(shortestLoss, childPlies);
                }
                if (r == Win)
                    longestWin = std::max(longestWin, childPlies);
                else
                    allWin = false;
            }
            bool ok;
            if (n == 0)
                ok = result == (InCheck(pos, side) ? Loss : Draw) && plies == 0;
            else if (result == Win)
                ok = anyLoss && (!distances || plies == shortestLoss + 1);
            else if (result == Loss)
                ok = allWin && (!distances || plies == longestWin + 1);
            else
                ok = result == Draw && !anyLoss && !allWin;
            if (!ok && failures++ < 5)
                std::fprintf(stderr, "%s: entry %lld (%s, %s to move) disagrees with its moves\n",
                             m.Name.c_str(), (long long)index, PositionText(pos).c_str(),
                             side == White ? "White" : "Black");
        }
    }
    return failures;
}
