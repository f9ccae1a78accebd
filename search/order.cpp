// Move ordering: the two move pickers, their score scale, the killer moves and the history
// table that feed them.
#include "movegen/movegen.h"
#include "search/search.h"

uint32_t Killers[ListPlies][2];
int32_t History[7][64];

namespace {

constexpr int32_t HandedOut = -2100000000;
constexpr int32_t HashMoveScore = 2100000000;
constexpr int32_t TacticalBase = 2000000000;
constexpr int32_t KillerScore = 1500000000;
constexpr int32_t HistoryLimit = 1400000000;

// The tests run in the scale's order, so a move that is both the hash move and a killer
// scores as the hash move and a tactical move never as a killer.
struct TOrderKeys {
    uint32_t Hash, Killer1, Killer2, OlderKiller1, OlderKiller2;
};

inline int32_t ScoreMove(uint32_t move, const TOrderKeys& keys) {
    if (move == keys.Hash) return HashMoveScore;
    if (move & TacticalMask) return TacticalScore(move) + TacticalBase;
    if (move == keys.Killer1) return KillerScore;
    if (move == keys.Killer2) return KillerScore - 1;
    if (move == keys.OlderKiller1) return KillerScore - 2;
    if (move == keys.OlderKiller2) return KillerScore - 3;
    return History[MovePiece(move)][MoveTo(move)];
}

// Hands out the best remaining move of one list, testing a capture's exchange value only when
// it comes up; a losing capture is put back behind the quiet moves.
uint32_t Pick(int side, uint32_t* list, int32_t* scores) {
    const int count = int(list[0]);
    for (;;) {
        int best = 0;
        int32_t bestScore = HandedOut;
        for (int i = 1; i <= count; i++) {
            if (scores[i] > bestScore) {
                bestScore = scores[i];
                best = i;
            }
        }
        if (bestScore == HandedOut) return 0;
        if (bestScore >= TacticalBase && bestScore < HashMoveScore) {
            int exchange = StaticExchange(side, list[best]);
            if (exchange < 0) {
                scores[best] = exchange - TacticalBase;
                continue;
            }
        }
        scores[best] = HandedOut;
        return list[best];
    }
}

void ScoreList(int ply, const uint32_t* list, int32_t* scores) {
    // No move word is 0, so an empty killer slot matches nothing; the killers of two plies
    // back count only from ply 3.
    const TOrderKeys keys{Tree[ply].HashMove, Killers[ply][0], Killers[ply][1],
                          ply > 2 ? Killers[ply - 2][0] : 0, ply > 2 ? Killers[ply - 2][1] : 0};
    const int count = int(list[0]);
    for (int i = 1; i <= count; i++) scores[i] = ScoreMove(list[i], keys);
}

} // namespace

int32_t TacticalScore(uint32_t move) {
    return 32 * (PieceValue[MoveCaptured(move)] + PieceValue[MovePromotion(move)]) -
           PieceValue[MovePiece(move)];
}

uint32_t PickMove(int side, int ply) {
    if (Tree[ply].Stage == 0) {
        GenerateAll(side, ply);
        ScoreList(ply, MoveList[ply], MoveScores[ply]);
        Tree[ply].Stage = 9;
    }
    return Pick(side, MoveList[ply], MoveScores[ply]);
}

uint32_t PickEvasion(int side, int ply) {
    if (Tree[ply].Stage == 0) {
        GenerateEvasions(side, ply);
        ScoreList(ply, ForcingList[ply], ForcingScores[ply]);
        Tree[ply].Stage = 9;
    }
    return Pick(side, ForcingList[ply], ForcingScores[ply]);
}

void UpdateKillersAndHistory(uint32_t move, int ply, int depth) {
    if (move & TacticalMask) return;
    int32_t& entry = History[MovePiece(move)][MoveTo(move)];
    entry += depth * depth;
    if (entry >= HistoryLimit) {
        for (auto& row : History)
            for (int32_t& value : row) value /= 2;
    }
    if (move != Killers[ply][0]) {
        Killers[ply][1] = Killers[ply][0];
        Killers[ply][0] = move;
    }
}

void ResetKillers() {
    for (int ply = 0; ply < ListPlies; ply++) {
        Killers[ply][0] = Killers[ply][1] = 0;
        Tree[ply].HashMove = 0;
    }
}

void ResetSearchHistory() {
    ResetKillers();
    for (auto& row : History)
        for (int32_t& value : row) value = 0;
}
