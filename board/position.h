// The one global position: piece bitboards with their unions and rotated copies, the per-ply
// records, hash keys, the halfmove counters and key history, set-up from text and the game
// history used for take-back.
#pragma once

#include <cstdint>
#include <string_view>

#include "board/bitboard.h"

// Piece bitboards and their derived unions.
extern constinit thread_local Bitboard WhitePawns, BlackPawns, WhiteKnights, BlackKnights,
    WhiteBishops, BlackBishops;
extern constinit thread_local Bitboard WhiteRooks, BlackRooks, WhiteQueens, BlackQueens, WhiteKing,
    BlackKing;
extern constinit thread_local Bitboard WhitePieces, BlackPieces;
extern constinit thread_local Bitboard WhiteRooksQueens, BlackRooksQueens, WhiteBishopsQueens,
    BlackBishopsQueens;
extern constinit thread_local Bitboard Occupied, OccupiedR90, OccupiedA1H8, OccupiedA8H1;

extern constinit thread_local int32_t SideToMove;

// Castling-right bits.
constexpr int WhiteKingSideRight = 1, WhiteQueenSideRight = 2;
constexpr int BlackKingSideRight = 4, BlackQueenSideRight = 8;

// Per-ply state: Tree[1] is the game position, making a move at ply p writes Tree[p + 1].
struct TTree {
    int32_t EpSquare; // 0 = none
    int32_t Castling;
    int32_t WhiteKingSquare;
    int32_t BlackKingSquare;
    int32_t Material; // White minus Black, pawn 100
    int32_t WhitePieceUnits;
    int32_t BlackPieceUnits;
    uint64_t Key;
    uint32_t PawnKey;
    bool InCheck;
    uint32_t HashMove;
    int32_t Stage;
    uint32_t BestMove;
    uint32_t CurrentMove;
};

constexpr int TreeSize = 52; // plies 0..51
extern constinit thread_local TTree Tree[TreeSize];
extern constinit thread_local int32_t Fifty[TreeSize];
// Halfmoves without a capture or pawn move after which the game can be claimed drawn.
constexpr int32_t FiftyMoveLimit = 100;

// Keys of the positions since the last irreversible move, at index halfmove count + 1.
constexpr int KeyHistorySize = 153; // indices 1..152
extern constinit thread_local uint64_t KeyHistory[KeyHistorySize];
extern constinit thread_local int32_t SearchFiftyBase;

// A key whose index falls outside the history is not stored: the game is long drawn by then.
inline void RecordKey(int index, uint64_t key) {
    if (index >= 1 && index < KeyHistorySize) KeyHistory[index] = key;
}

// Hash-key tables: rows 2 * (kind - 1) + colour, row 12 the en-passant keys.
extern uint64_t PieceKeys[13][64];
extern uint32_t WhitePawnKeys[64], BlackPawnKeys[64];
extern uint64_t SideKey;

inline int KeyRow(int kind, int colour) { return 2 * (kind - 1) + colour; }

// The twelve piece boards of this thread's position in key-row order (0-11): WhitePawns,
// BlackPawns, WhiteKnights, ...
Bitboard& PieceBoard(int row);

void LoadHashKeys();
uint64_t ComputeKey(int side, int epSquare);
uint32_t ComputePawnKey();
int PieceUnits(int side);
int MaterialBalance();
bool InsufficientMaterial(int ply);
int PieceAt(int square);

// Recomputes colour and slider unions, Occupied and the rotated copies from the piece boards.
void RebuildDerivedBoards();
// Fills Tree[1]'s material, units, keys and king squares from the boards (for set-ups).
void RecomputeGamePositionState(int side);
// Every union, rotation, king square, count and key agrees with the piece boards at `ply`.
bool PositionIsConsistent(int ply, int side);

// Replaces the position from a FEN text and starts the game history with it: eight ranks of
// eight squares, the side to move, then castling, en passant and the halfmove clock when
// given. A text that is not of that form or would break the position's invariants is refused
// with one line and leaves the previous position in place; returns acceptance. The front
// end's game state is its own to reset.
bool SetPosition(std::string_view text);
constexpr const char* StartPositionText = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq -";

// Game history for take-back.
struct Tundo {
    int32_t Side;
    Bitboard Pieces[12]; // WhitePawns, BlackPawns, WhiteKnights, ... WhiteKing, BlackKing
    int32_t EpSquare;
    int32_t Castling;
    int32_t Fifty;
    int32_t SearchFiftyBase;
};

// Room for every position of a game of 4096 plies, longer than any interface sends.
constexpr int GameHistorySize = 4097;
extern Tundo GameHistory[GameHistorySize];
extern int32_t GameHistoryTop;

void PushGameHistory(int side);
void TakeBack(int n);
