// Shared helpers for the unit tests.
#pragma once

#include <string>
#include <vector>

#include "board/position.h"
#include "board/tables.h"

// Builds the tables and keys once; every test that touches the board calls it.
inline void InitBoard() {
    static bool done = false;
    if (done) return;
    InitTables();
    LoadHashKeys();
    done = true;
}

// Text forms of one move-list block, for comparisons that read like a game record.
template <typename Block> std::vector<std::string> MoveTexts(const Block& block) {
    std::vector<std::string> texts;
    for (uint32_t i = 1; i <= uint32_t(block[0]); i++) texts.push_back(MoveToText(block[i]));
    return texts;
}

// Builds run the unit tests; sanitized builds are many times slower, so deep checks shrink.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr bool SlowBuild = true;
#else
constexpr bool SlowBuild = false;
#endif
