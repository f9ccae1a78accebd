// The benchmark's positions and the fresh-state set-up that the benchmark and the tests share.
#pragma once

#include <array>
#include <string_view>

struct TBenchPosition {
    const char* Fen;
    int Depth;
};

constexpr int BenchPositionCount = 30;
extern const std::array<TBenchPosition, BenchPositionCount> BenchPositions;

// Empty tables and history, the position set up, and a clock that never stops a search
// limited to `depth` iterations: the search state of a freshly started engine.
void PrepareFreshSearch(std::string_view fen, int depth);
