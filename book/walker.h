// Walking book lines on the global position, for the book builder: the legal moves at each
// ply, reading and writing move texts (SAN or coordinates), and the lines themselves with the
// book file and text formats they are stored in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Lines are walked with one ply record per move, so they are kept to what the records hold;
// the walker itself goes one ply further, to see whether a line's last move gives mate.
constexpr int MaxLinePlies = 48;
constexpr int MaxWalkerPlies = MaxLinePlies + 1;

// The moves played from the start position; Depth moves made, the position after them on the
// board with Tree[Depth + 1] describing it.
struct TLineWalker {
    int Depth = 0;
    uint32_t Moves[MaxWalkerPlies + 1] = {};
    // Legal moves of the position at ply p (after p - 1 moves), filled on first use.
    std::vector<uint32_t> Legal[MaxWalkerPlies + 2];
    bool LegalKnown[MaxWalkerPlies + 2] = {};
};

// Sets the board to the start position with no move made.
void ResetWalker(TLineWalker& walker);
int WalkerSide(const TLineWalker& walker);
// Legal moves in the current position, in generator order.
const std::vector<uint32_t>& WalkerLegalMoves(TLineWalker& walker);
// Makes a move returned by WalkerLegalMoves or a parse; false when the line is full.
bool PushMove(TLineWalker& walker, uint32_t move);
void PopMove(TLineWalker& walker);
// Takes moves back until `depth` remain.
void PopTo(TLineWalker& walker, int depth);

// The legal move a text names in the current position: SAN ("Nbd7", "exd6", "e8=Q+", "O-O")
// or coordinates ("g1f3", "e7e8q"). 0 when it names none or more than one.
uint32_t ParseMoveText(TLineWalker& walker, std::string_view text);
// SAN of a legal move in the current position, with "+" or "#" when it checks or mates.
std::string MoveToSan(TLineWalker& walker, uint32_t move);
// The legal move from `from` to `to` in the current position; a pawn reaching the last rank
// becomes a queen, as the book file reads it. 0 when there is none.
uint32_t FindMoveByCode(TLineWalker& walker, int from, int to);

// Whether the book file can hold the move: it reads every promotion back as a queen's, so a
// line stops before an under-promotion.
bool StorableInBook(uint32_t move);

// A book line and how many times it stands in the book.
struct TBookLine {
    std::vector<uint32_t> Moves; // full move words from the start position
    int32_t Count = 1;
};

// Builds lines move by move from their texts, for the text and the PGN readers. The walker stays
// on the last line built, so that a line sharing its first moves with the one before takes them
// without parsing them again; Written holds the walker's moves as they were written.
struct TLineBuilder {
    TLineWalker Walker;
    std::vector<std::string> Written;
};
void ResetLineBuilder(TLineBuilder& builder);
// What became of one move text: appended to the line, no legal move, or an under-promotion
// (the book reads every promotion as a queen's, so the line ends before it).
enum class TMoveText { Added, Illegal, Unstorable };
// Appends the move `text` names to `line`, the line the builder's walker is on.
TMoveText AddMoveText(TLineBuilder& builder, TBookLine& line, std::string_view text);

// Joins identical lines into one with the summed count, keeping first-occurrence order.
void MergeLines(std::vector<TBookLine>& lines);
// Ends every line after its first move that no other line shares: the engine leaves the book
// where a single line is left, so nothing after that move is ever read. Run on merged lines.
void TrimSingleTails(std::vector<TBookLine>& lines);
// Lines as the engine's book file: a zero byte, then each line's move codes and a zero, every
// line repeated Count times.
std::vector<uint8_t> EncodeBook(const std::vector<TBookLine>& lines);
// The lines of a book file, read as the engine reads them; lines that break off at a move
// that is no legal move are kept up to it and counted in `badLines`.
std::vector<TBookLine> DecodeBook(const std::vector<uint8_t>& bytes, int& badLines);

// Text lines: "[COUNT:] MOVE MOVE ...", one book line per text line, "#" starts a comment;
// move numbers ("1.", "12...") are passed over. Lines that hold a move that is not legal are
// reported through `errors` ("line N: ...") and left out.
std::vector<TBookLine> ReadTextLines(std::string_view text, std::vector<std::string>& errors);
// The same format with SAN moves, counts written when above one.
std::string WriteTextLines(const std::vector<TBookLine>& lines);
