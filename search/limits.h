// What the coming search may spend: the front end fills this record before each think, and
// the search reads it at its clock checks and between iterations.
#pragma once

#include <array>
#include <cstdint>

#include "board/move.h"

// Nodes between two looks at the clock in every mode: well under a millisecond of search,
// while a clock read costs a few tens of nanoseconds, so a budget is kept to the millisecond
// at no cost in speed.
constexpr int32_t ClockCheckNodes = 1024;

// How the budget is meant: a share of the moves left in a control, a share of the whole
// game's clock, or a fixed time for every move (the only mode without early stops).
enum class TTimeMode : int32_t { PerControl = 0, WholeGame = 1, FixedPerMove = 3 };

// The budget of a think that no clock ends (analysis, pondering, a depth or node limit
// alone): it never runs out, and no early stop compares against it.
constexpr int32_t UnlimitedBudget = INT32_MAX;

constexpr int32_t MaxMultiPv = 16;

struct TSearchLimits {
    TTimeMode TimeMode = TTimeMode::FixedPerMove;
    int32_t TimeBudget = 0;                  // milliseconds, and so is HalfTimeLeft
    int32_t CheckInterval = ClockCheckNodes; // nodes between clock reads
    int32_t HalfTimeLeft = 0;                // the budget a once-per-move extension may raise it to
    bool MayExtendTime = false;
    bool DepthLimited = false;
    int32_t MaxDepth = 0; // the last iteration when DepthLimited

    // When the think's clock started (WallClockDays): the arrival of the line that asked for
    // the move, so that time spent before the search counts. 0: when the search starts.
    double ClockStart = 0;

    // Limits of one think, set afresh for each.
    bool Infinite = false;  // the move waits for the interface's stop, whatever the search did
    bool Pondering = false; // on the opponent's time: as Infinite until the expected move comes
    bool Silent = false;    // no progress lines (pondering on the opponent's position)
    uint64_t NodeLimit = 0; // stop after this many nodes; 0 none
    int32_t MateLimit = 0;  // stop once a mate in at most this many moves is found; 0 none
    int32_t SearchMoveCount = 0; // when above 0, only these root moves are searched
    std::array<uint32_t, MaxListMoves> SearchMoves{};

    // Root moves reported per iteration; 1 is the plain search.
    int32_t MultiPv = 1;
};

extern constinit thread_local TSearchLimits Limits;
