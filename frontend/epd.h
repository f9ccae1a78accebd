// The EPD test-suite runner: thinks on every position of a file and checks the best moves.
#pragma once

#include <string_view>
#include <vector>

struct TBestMove {
    int Kind;   // piece kind 1..6
    int Square; // destination
};

enum TBestMoveParse { BestMovesRead, BestMoveBadSquare, BestMoveBadTag };

// Reads the best moves that follow "bm" up to the first ";". Every alternative of the line is
// kept, however many there are. For a square that does not exist, `unreadable` (when given)
// receives the move's text.
TBestMoveParse ParseBestMoves(std::string_view text, std::vector<TBestMove>& moves,
                              std::string_view* unreadable = nullptr);

void RunEpdTest(std::string_view fileName, int seconds);
