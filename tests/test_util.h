// Shared helpers for the unit tests.
#pragma once

#include <cctype>
#include <sstream>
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

// The colour mirror of a position text (board, side, castling and en-passant fields): ranks in
// reverse order, colours, castling rights and the side to move exchanged. Square s of the
// position is square s ^ 56 of its mirror.
inline std::string MirrorFen(const std::string& fen) {
    auto swapCase = [](std::string text) {
        for (char& c : text) c = std::isupper(c) ? char(std::tolower(c)) : char(std::toupper(c));
        return text;
    };
    std::istringstream in(fen);
    std::string board, side = "w", castling = "-", ep = "-";
    in >> board >> side >> castling >> ep;
    std::string mirrored;
    for (size_t end = board.size();;) {
        const size_t slash = board.rfind('/', end - 1);
        const size_t start = slash == std::string::npos ? 0 : slash + 1;
        mirrored += swapCase(board.substr(start, end - start));
        if (slash == std::string::npos) break;
        mirrored += '/';
        end = slash;
    }
    if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : '3';
    return mirrored + (side == "w" ? " b " : " w ") + swapCase(castling) + " " + ep;
}

// Builds run the unit tests; sanitized builds are many times slower, so deep checks shrink.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr bool SlowBuild = true;
#else
constexpr bool SlowBuild = false;
#endif
