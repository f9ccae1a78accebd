// Shared helpers for the unit tests.
#pragma once

#include <cctype>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "board/platform.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/movegen.h"

// Where the build put the engine's data files (the book and the tables).
inline std::filesystem::path BuildDirectory() {
    return std::filesystem::path(ProgramFile()).parent_path().parent_path();
}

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

// Random games: from each start, up to `steps` random legal moves, calling visit() at every
// position reached (the game position at ply 1). Varied positions for comparing a fast
// computation with its plain form.
template <typename Visit>
void RandomWalks(const std::vector<const char*>& starts, int steps, uint32_t seed, Visit visit) {
    InitBoard();
    std::mt19937 random(seed);
    for (const char* start : starts) {
        if (!SetPosition(start)) continue;
        for (int step = 0; step < steps; step++) {
            visit(random);
            const int side = SideToMove;
            GenerateAll(side, 1);
            std::vector<uint32_t> legal;
            for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
                const uint32_t m = MoveList[1][i];
                if (MakeMove(side, m, 1)) legal.push_back(m);
                UnmakeMove(side, m, 1);
            }
            if (legal.empty()) break;
            CommitGameMove(legal[random() % legal.size()]);
        }
    }
}

// Starts for random games: the opening, middlegames with both castlings and fianchettos,
// open lines and an ending.
inline const std::vector<const char*> WalkStarts = {
    StartPositionText,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq -",
    "r1bq1rk1/pp2bppp/2n1pn2/3p4/2PP4/2N1PN2/PP3PPP/R2QKB1R w KQ -",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP2BPPP/R1BQK2R b KQ -",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - -",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - -",
    "rnb2k1r/pp1Pbppp/2p5/q7/2B5/8/PPPQNnPP/RNB1K2R w KQ -",
};
