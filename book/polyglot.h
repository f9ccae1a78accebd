// Reading opening books in the Polyglot ".bin" format, for the book builder: its position key,
// its entries, and a walk from the start position that turns the weighted moves into lines.
#pragma once

#include <cstdint>
#include <vector>

#include "book/walker.h"

extern const uint64_t PolyglotRandom64[781];

struct TPolyglotEntry {
    uint64_t Key;
    uint16_t Move;
    uint16_t Weight;
    uint32_t Learn;
};

struct TPolyglotOptions {
    int Depth = 16;         // plies walked from the start position
    int32_t Lines = 20000;  // lines shared out from the start position
    int32_t MinWeight = 1;  // entries below this weight are left out
    bool KeepTails = false; // go on with a line that no other line supports any more
};

struct TPolyglotStats {
    int64_t Entries = 0;    // entries in the file
    int64_t Positions = 0;  // positions looked up during the walk
    int64_t Unplayable = 0; // entries met whose move is not legal in their position
};

// The Polyglot key of the board's position, `side` to move, Tree[ply] holding the castling
// rights and the en-passant square.
uint64_t PolyglotKey(int side, int ply);
// Entries of a ".bin" file sorted by key; a trailing partial entry is ignored.
std::vector<TPolyglotEntry> ParsePolyglot(const std::vector<uint8_t>& bytes);
// The legal move a Polyglot move field stands for in the walker's position, 0 if none.
uint32_t PolyglotMoveToWord(TLineWalker& walker, uint16_t move);
// Walks the book and returns the lines, each move's share of the lines through its position
// following its weight (largest remainders get the odd lines). A line stops where the book has
// no move, at the depth, and, unless KeepTails, where it is the only line left: the engine
// never follows a single line.
std::vector<TBookLine> LinesFromPolyglot(const std::vector<TPolyglotEntry>& entries,
                                         const TPolyglotOptions& options, TPolyglotStats& stats);
