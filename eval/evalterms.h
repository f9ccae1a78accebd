// The evaluation's shared state and the term procedures the driver calls, in its order:
// endgame scaling, pawnless endings, pawn structure, kings, passed pawns.
#pragma once

#include <cstdint>

#include "board/bitboard.h"

// Evaluation state, rewritten by every call (White's point of view).
extern constinit thread_local Bitboard AllPawns;
extern constinit thread_local int32_t WhitePassedFiles, BlackPassedFiles; // bit 0 = file a
extern constinit thread_local int32_t CentreType; // 0 open, 1 mixed, 2 two blocked pairs
extern constinit thread_local Bitboard WhiteKingZone, BlackKingZone;
extern constinit thread_local bool SkipWhiteKingSafety, SkipBlackKingSafety;

// Pawn structure (probed from or stored into the pawn hash) and passed pawns.
void EvalPawnStructure(int pawnPly, int32_t& mg, int32_t& eg);
void EvalPassedPawns(int side, int ply);
// Rule of the square: king `k` reaches the promotion square of the pawn on `s` in time.
bool KingCatchesWhitePawn(int side, int s, int k);
bool KingCatchesBlackPawn(int side, int s, int k);
// The square in front of the pawn on `s` is occupied, or pushing onto it loses the pawn.
bool PawnPushUnsafe(int s, int colour);

// Kings: endgame tables, zones, shelter, rooks trapped by their own king, back rank.
void EvalKings(int ply);
void WhiteKingShelter(int ply);
void BlackKingShelter(int ply);
// Shelter cost of file f (1..8) for the king of `colour`: own pawn plus enemy storm.
int ShelterFile(int colour, int f);
// The same with that king on its back rank, for every file of both colours; the pawn
// structure keeps them (from its hash entry or filled afresh) for the king terms.
void BackRankShelter(uint8_t costs[2][8]);
extern constinit thread_local uint8_t ShelterCosts[2][8];

// Endgame knowledge: scale factors for drawish material, and whole pawnless endings.
void EndgameScaling(int side, int ply);
void EvalPawnless(int side, int ply);
bool RookCannotWinAgainstWhitePawn(int side);
bool RookCannotWinAgainstBlackPawn(int side);
