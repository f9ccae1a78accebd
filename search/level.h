// Playing levels: the strength options, and what a level changes in a think that plays a move
// (a node budget, a depth cap, and a choice among the best few root moves with an error).
#pragma once

#include <cstdint>

// The scale of UCI_Elo. Its top is the engine's own full strength at 10 s + 0.1 s a game, on
// the scale of Debian's Stockfish levels: there the level is off.
constexpr int32_t MinLevelElo = 1000;
constexpr int32_t MaxLevelElo = 2150;
constexpr int32_t DefaultLevelElo = 1500;
constexpr uint32_t MaxLevelSeed = INT32_MAX; // interfaces hold spins in 32-bit signed numbers

extern bool LimitStrength; // UCI_LimitStrength
extern int32_t LevelElo;   // UCI_Elo
// Seeds the level's random choices. The draws of one think come from the seed and the
// position alone, so the same level and seed play the same move in the same position, in
// every game.
extern uint32_t LevelSeed;

// What a level allows itself in one think.
struct TLevel {
    uint32_t Nodes; // node budget
    int32_t Depth;  // the last iteration
    int32_t Lines;  // root moves it chooses among
    int32_t Error;  // centipawns of noise on each of their scores
};

// The level of `elo` (brought into the scale).
TLevel LevelAt(int32_t elo);
// Whether the strength is limited below full strength.
bool LevelActive();

// Around a think that plays a move: BeginLevelThink tightens the think's limits when a level
// is active (never loosening any the interface set), EndLevelThink gives them back.
void BeginLevelThink();
void EndLevelThink();
// Called after every completed iteration: keeps its best lines to choose from.
void NoteLevelIteration();
// The move the root plays: the search's `best`, or under a level one of the best lines of the
// last completed iteration, chosen with the level's error (a mate is never passed over). It
// leaves the chosen line in PvTable[1] and its score in RootScore.
uint32_t ChooseLevelMove(uint32_t best);
