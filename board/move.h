// The 32-bit move word, its text form, and the per-ply move lists the generators fill.
#pragma once

#include <cstdint>
#include <string>

#include "board/bitboard.h"

// Layout: from 0-7, to 8-15, piece 16-19, captured 20-23, promotion 24-27, flags 28-31.
constexpr uint32_t CaptureFlag = 0x10000000;
constexpr uint32_t PromotionFlag = 0x20000000;
constexpr uint32_t CastleFlag = 0x40000000;
constexpr uint32_t EnPassantFlag = 0x80000000;
constexpr uint32_t TacticalMask = 0x30000000;

constexpr uint32_t WhiteKingSideCastle = CastleFlag | 0x60604;
constexpr uint32_t WhiteQueenSideCastle = CastleFlag | 0x60204;
constexpr uint32_t BlackKingSideCastle = CastleFlag | 0x63E3C;
constexpr uint32_t BlackQueenSideCastle = CastleFlag | 0x63A3C;

constexpr int MoveFrom(uint32_t move) { return move & 0xFF; }
constexpr int MoveTo(uint32_t move) { return (move >> 8) & 0xFF; }
constexpr int MovePiece(uint32_t move) { return (move >> 16) & 0xF; }
constexpr int MoveCaptured(uint32_t move) { return (move >> 20) & 0xF; }
constexpr int MovePromotion(uint32_t move) { return (move >> 24) & 0xF; }

constexpr uint32_t MakeMoveWord(int from, int to, int piece) {
    return uint32_t(from) | uint32_t(to) << 8 | uint32_t(piece) << 16;
}

// Coordinate notation: e2e4, e1g1 for castling (e1h1 or O-O in Chess960), b7a8q for a
// promotion.
std::string MoveToText(uint32_t move);

// Per-ply blocks: entry 0 holds the count, entries 1.. the moves. The blocks are larger than
// any list a legal position gives, and the generators stop at the end of a block.
constexpr int ListPlies = 51;
constexpr int ListSize = 256;
constexpr int MaxListMoves = ListSize - 1;
// The deepest ply the search generates moves at, and the deepest perft.
constexpr int MaxPly = 49;
static_assert(MaxPly < ListPlies);

// Move words are unsigned everywhere (the en-passant flag is the top bit).
extern constinit thread_local uint32_t MoveList[ListPlies][ListSize];
extern constinit thread_local uint32_t ForcingList[ListPlies][ListSize];
extern constinit thread_local int32_t MoveScores[ListPlies][ListSize];
extern constinit thread_local int32_t ForcingScores[ListPlies][ListSize];
