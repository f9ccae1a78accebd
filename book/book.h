// The opening book: "book.bk" held in memory, the candidate moves that continue the game's
// move sequence, the test a book move must pass, and the random draw among candidates.
// The driver: LoadBook once at start-up, SeedBookRandomFromClock once; then for each engine
// move while the book is on: CollectBookMoves(the game's moves), and with a total above one
// DrawBookCandidate(total), CompleteBookMove(code) and IsBookMoveValid(SideToMove, word, 1).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

constexpr const char* BookFileName = "book.bk";

// Bytes past the file's end that always read as zero, so that a scan never needs a bound.
constexpr int32_t BookPadding = 51;
constexpr int32_t MaxBookCandidates = 256;
// The largest book the builder writes and the engine reads: a thousand times the shipped one.
// A larger file is refused by its size before anything of it is read.
constexpr uint64_t MaxBookBytes = uint64_t(64) << 20;

// A candidate: the move as from | to << 8 and the number of lines proposing it.
struct TBookCandidate {
    uint32_t Code;
    int32_t Count;
};

// The file's bytes followed by BookPadding zero bytes; empty when no book was loaded.
extern std::vector<uint8_t> BookData;
// File size + 50: the last index at which a line may start.
extern int32_t BookLength;
// Where each line that holds a byte starts, and how many of its first moves (at most 255) are
// the same bytes as the line before's: the scan skips what it already knows. Built on loading.
extern std::vector<int32_t> BookLineStarts;
extern std::vector<uint8_t> BookLineShared;
// Entries 1..MaxBookCandidates; the first entry with code 0 ends the used part.
extern TBookCandidate BookCandidates[MaxBookCandidates + 1];

// Reads BookFileName from the working directory; false (and no book) when it is missing.
bool LoadBook();
// The same for any file name, for tests and tools.
bool LoadBookFile(std::string_view path);
// Forgets the book, as if no file had been found.
void ClearBook();

// Fills BookCandidates with the moves that continue the game's moves (each from | to << 8, the
// first move first) in the book and are valid in the game position; returns the number of
// lines behind them.
int32_t CollectBookMoves(std::span<const int32_t> gameMoves);
// The full move word of from | to << 8 in the current position (promotions become queens).
uint32_t CompleteBookMove(uint32_t code);
// Whether `move` can be played by `side` in the position on the board, Tree[ply] giving the
// castling rights and the en-passant square: exactly the legal moves, with their flags as
// CompleteBookMove sets them, pass. Board, Tree and the node counters are left as they were.
bool IsBookMoveValid(int side, uint32_t move, int ply);

// The generator of the book choice: seeded once at start-up, uniform draws below a bound.
void SeedBookRandom(uint64_t seed);
void SeedBookRandomFromClock();
// A uniform integer 0 <= r < bound (0 when bound is 0).
uint32_t BookRandom(uint32_t bound);
// Draws one of the used candidates with probability count / total and returns its code;
// total is what CollectBookMoves returned. 0 when there is nothing to draw.
uint32_t DrawBookCandidate(int32_t total);
