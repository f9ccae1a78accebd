// The table generator: a tiny position of at most four men with its own move and un-move
// generation, the materials it solves by retrograde analysis, and the files it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/bitboard.h"

// A man of a generator position; men 0 and 1 are always the White and the Black king.
struct TGenMan {
    int8_t Kind;   // Pawn .. King
    int8_t Colour; // White or Black
    int8_t Square;
};

struct TGenPos {
    int Count; // 2..4
    TGenMan Man[4];
};

// A move of man `Man` to `To`; `Captured` is the index of the man taken (-1 none).
struct TGenMove {
    int8_t Man;
    int8_t To;
    int8_t Captured;
    int8_t Promotion; // 0, or the new kind
    bool DoublePush;
};

constexpr int MaxGenMoves = 64;

// A broken invariant found by any thread (main.cpp): the first message is kept, the workers
// stop at their next look at GenerationFailed, and the main thread reports it and exits.
void RecordFailure(const std::string& message);
bool GenerationFailed();

// Position services (position.cpp).
Bitboard Occupancy(const TGenPos& pos);
bool SquareAttacked(const TGenPos& pos, int square, int bySide, Bitboard occupied);
bool InCheck(const TGenPos& pos, int side);
// Legal moves of `side`; with `quietPiecesOnly` only the non-capturing moves of kings and
// pieces, the moves that keep the material and the pawns where they are.
int GenerateMoves(const TGenPos& pos, int side, bool quietPiecesOnly, TGenMove* moves);
TGenPos ApplyMove(const TGenPos& pos, const TGenMove& move);
// Positions from which a king or piece of `side` reached `pos` by a non-capturing move.
int GenerateUnmoves(const TGenPos& pos, int side, TGenPos* predecessors);
// Colours exchanged and the board turned upside down: the same position for the other side.
TGenPos SwapColours(const TGenPos& pos);
// After the double push `move`, the square on which the opponent could take the pawn en
// passant, or -1 when no opposing pawn stands beside it.
int EnPassantTarget(const TGenPos& pos, const TGenMove& move);
std::string PositionText(const TGenPos& pos);

// Results from the side to move's point of view.
// Broken marks an entry that is no legal position.
enum : uint8_t { Unknown = 0, Win = 1, Loss = 2, Draw = 3, Broken = 4 };

enum TGenShape : int {
    ShapeMinorDraw, // three men with a minor piece: no mate is possible
    ShapePawnless,  // one entry for all eight symmetric images of a position
    ShapeOnePawn3,  // king and pawn against king
    ShapeOnePawn4,  // king and pawn against king and one piece or pawn
};

struct TGenMaterial {
    std::string Name; // e.g. "KQKR": White's men, then Black's
    int Men;          // 2..4
    int Kind[4];      // kinds of men 0..3 (men 0 and 1 the kings)
    int Colour[4];    // colours of men 0..3
    TGenShape Shape;
    int64_t Size;                   // entries per side to move
    bool DistanceToMate;            // three men: solved level by level over the whole table
    std::vector<uint8_t> Result[2]; // by side to move
    std::vector<int16_t> Plies[2];  // plies to mate for Win/Loss (odd: a win), else 0
    bool Solving; // entries of finished pawn slices may be read while the rest is solved
    bool Solved;
    double Seconds;
};

// Materials (material.cpp).
extern std::vector<TGenMaterial> Materials;
void DefineMaterials();
TGenMaterial* FindMaterial(const std::string& name);
// First (which = 0) or second king of a king-pair number 1..3612.
int KingPairSquare(int pair, int which);
// Index of a position of `material` whose men stand in the material's order; -1 if none.
int64_t EncodePosition(const TGenMaterial& material, const TGenPos& pos);
// The position of an entry; false when the entry is no position or not the canonical one.
bool DecodePosition(const TGenMaterial& material, int64_t index, TGenPos& pos);
// Result and plies of any position of at most four men, looked up in the solved materials
// (colours exchanged where the material is stored the other way round).
uint8_t ResultOf(const TGenPos& pos, int side, int* plies = nullptr);

// Solving (solve.cpp).
void SolveDistanceToMate(TGenMaterial& material);
void SolveWinDrawLoss(TGenMaterial& material);
// Every entry checked against the entries of its successors, by forward move generation;
// returns the number of entries that disagree.
int64_t VerifyMaterial(const TGenMaterial& material);

// Files (write.cpp): every file of the engine; false on a write error or when a sample of real
// positions, indexed the way the engine indexes them, finds a wrong entry.
bool WriteAllFiles(const std::string& directory, int threads);
// One table file, whole or not at all: written beside its place and renamed into it, so that
// a crash or a full disk leaves the old file (or none), never a partial one. `reason` says
// why it failed.
bool WriteTableFile(const std::string& directory, const std::string& name,
                    const std::vector<uint8_t>& data, std::string& reason);
// Whether files can be made in the directory (created when missing), before any solving.
bool OutputDirectoryUsable(const std::string& directory, std::string& reason);
