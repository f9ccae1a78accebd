// Helpers for the evaluation tests: set a position quietly and prepare the state the term
// procedures read, as the first step of the evaluation does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "eval/eval.h"
#include "eval/evalterms.h"
#include "test_util.h"

// Sets a position, swallowing any refusal line; false when refused.
inline bool SetQuietly(const std::string& fen) {
    InitBoard();
    testing::internal::CaptureStdout();
    bool accepted = SetPosition(fen);
    testing::internal::GetCapturedStdout();
    return accepted;
}

// The position of `fen` with the evaluation state at its start: kings copied, pawns united,
// accumulators and scale factors fresh.
inline bool PrepareTerms(const std::string& fen) {
    if (!SetQuietly(fen)) return false;
    EvalWhiteKing = Tree[1].WhiteKingSquare;
    EvalBlackKing = Tree[1].BlackKingSquare;
    AllPawns = WhitePawns | BlackPawns;
    BackRankShelter(ShelterCosts);
    EvalMg = EvalEg = 0;
    ScaleWhite = ScaleBlack = 64;
    return true;
}

// Full evaluation of the game position for `side` with an open window.
inline int EvaluateFen(const std::string& fen, int side) {
    EXPECT_TRUE(SetQuietly(fen)) << fen;
    return Evaluate(side, 1, 1, FullWindow);
}
