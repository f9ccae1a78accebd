// What the coming search may spend: the front end fills this record before each think, and
// the search reads it at its clock checks and between iterations.
#pragma once

#include <cstdint>

// Nodes between two looks at the clock in every mode: well under a millisecond of search,
// while a clock read costs a few tens of nanoseconds, so a budget is kept to the millisecond
// at no cost in speed.
constexpr int32_t ClockCheckNodes = 1024;

// How the budget is meant: a share of the moves left in a control, a share of the whole
// game's clock, or a fixed time for every move (the only mode without early stops).
enum class TTimeMode : int32_t { PerControl = 0, WholeGame = 1, FixedPerMove = 3 };

struct TSearchLimits {
    TTimeMode TimeMode = TTimeMode::FixedPerMove;
    int32_t TimeBudget = 0;                  // milliseconds, and so is HalfTimeLeft
    int32_t CheckInterval = ClockCheckNodes; // nodes between clock reads
    int32_t HalfTimeLeft = 0;                // the budget a once-per-move extension may raise it to
    bool MayExtendTime = false;
    bool DepthLimited = false;
    int32_t MaxDepth = 0; // the last iteration when DepthLimited
};

extern TSearchLimits Limits;
