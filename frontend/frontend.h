// The engine front end: driver state, the clock settings, the main loop, the command
// interpreter and the configuration file. The clock's results go to the search's limits
// record (search/limits.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "board/position.h"

constexpr const char* EngineName = "Vexil 4.14.0";
constexpr const char* ConfigFileName = "vexil.cfg";

// Driver state.
extern bool EngineToMove, ForceMode, QuitRequested;
extern bool EditMode;
extern int32_t EditColor;
extern bool UseBook, BookAvailable;
extern int32_t GameMoves[GameHistorySize]; // from index 1: move word AND 0x3fff
extern int32_t GameMoveCount;              // next free slot, 1 after a new game
// The game's moves so far, GameMoves[1 .. GameMoveCount - 1], as the book is handed them.
std::span<const int32_t> PlayedMoves();
extern int32_t ResignThreshold, ResignCount;
extern int32_t ForcedWhiteMoves, ForcedBlackMoves;
// Game positions that found the game history full and were not recorded; while any are
// outstanding a take-back cannot restore the position on the board.
extern int32_t UnrecordedPositions;
// Whether a draw has been claimed in this game; a new game or set-up clears it.
extern bool DrawClaimed;

// Clock settings, times in milliseconds; AllocateTime turns them into the search's limits.
// MoveTime is the fixed time per move ("level" keeps its base time there too).
extern int32_t MovesPerControl, MoveTime, Increment, TimeLeft, MovesToGo;
// The part of the clock left for the interface's latency (UCI "Move Overhead").
constexpr int32_t DefaultMoveOverhead = 30, MaxMoveOverhead = 5000;
extern int32_t MoveOverhead;

// Start-up in its fixed order: tables, keys, configuration, clock, first game. Without the
// configuration the tables stay unallocated and the table directory is the default one.
void StartUp(bool readConfiguration = true);
// Start position and the per-game resets.
void NewGame();
// The start position and the game's own state, keeping what the search has learnt (the hash
// tables, killers and history): a UCI "position" line, which every move repeats, starts here.
void ResetGamePosition();
// Reads lines and moves when asked until "quit" or the end of input.
void MainLoop();
// One engine move: book or search, then the move line, results and resignation.
void ThinkAndMove();
// Handles one line of input.
void InterpretLine(std::string_view line);

// Clock commands. Each returns false, changing nothing, when its arguments are unusable.
void ResetClock(); // start-up: ten seconds per move
bool ClockLevel(std::string_view arguments);
bool ClockFixedTime(std::string_view seconds);
bool ClockDepth(std::string_view depth);
bool ClockTime(std::string_view centiseconds);
void ClockUciGo(std::string_view arguments);
// The words of a UCI "go" line that ClockUciGo reads (each with its number).
bool IsClockWord(std::string_view word);
// Time budget and clock-check interval of the coming search.
void AllocateTime();

// Reads "vexil.cfg" from the working directory, writing the default file when there is none
// (or an empty one); every key the file does not give takes its default, and anything that
// is not a regular file is skipped with one line. Sizes the tables and sets the resignation
// threshold and table path.
void ReadConfiguration();
// The table sizes and table directory of the configuration file as read at start-up (its
// defaults when it was not read): under UCI the defaults of "Hash", "Phash" and
// "vexilegtbpath", which "uci" announces and ApplyConfiguredTables puts back.
struct TConfiguredTables {
    int64_t HashBytes, PawnBytes;
    std::string TablePath;
};
extern TConfiguredTables ConfiguredTables;
void ApplyConfiguredTables();
// The endgame-table directory ("\" the working directory), and whether the tables are there.
void SetTableDirectory(std::string_view text);
// Table sizes from the interface or the file; when the memory cannot be had the current
// table stays and one line says so. Every size asked for in bytes or megabytes becomes a
// count of buckets (entries) through SlotsWithin, with no rounding to a power of two.
void ResizeHash(int64_t entries);
// Both transposition tables within this many bytes (the file's "HashSize"), or megabytes
// brought into the announced range (the UCI "Hash", xboard "memory").
constexpr int64_t Megabyte = int64_t(1) << 20;
constexpr int64_t HashMinMegabytes = 1, HashMaxMegabytes = 65536;
void ResizeHashBytes(int64_t bytes);
void ResizeHashMegabytes(int64_t megabytes);
void ResizePawnHash(int64_t entries);
void ResizePawnHashBytes(int64_t bytes);

// A position from FEN text as the new game position: SetPosition, then the front end's part
// of a set-up (the clock's move count starts again, the book is off, no draw is claimed yet,
// the tables are released for the new material). A refused text changes nothing.
bool SetGamePosition(std::string_view text);

// Moves from outside. A text is played only when it names a legal move of the game position.
bool LooksLikeMoveText(std::string_view word);
uint32_t LegalMoveFromText(std::string_view word); // 0 when it names no legal move
// Plays a legal move for SideToMove as the new game position and adds it to the game's move
// list; RecordGamePosition then adds the new position to the game history.
void PlayGameMove(uint32_t move);
void RecordGamePosition();
// The draw announcements after a game move (fifty moves, repetition, material).
void AnnounceDraws();
// Takes back n game moves when the history holds them; false (nothing changes) otherwise.
bool TakeBackMoves(int n);
// Sets the side to move of the game position, keeping its key and check flag right; false
// when that side's opponent would be in check.
bool ChangeSideToMove(int side);

// Standard input, read on a thread of its own that only queues whole lines. NextInputLine
// gives the lines kept during a think first, then waits for the next one; it and
// WaitInputLine return false at the end of input, PollInputLine when nothing is queued.
// KeepInputLine keeps the line just taken, with its time of arrival, for after the think;
// LastLineArrival is when the last line handed out was read (WallClockDays; 0 for none).
// BeginInputThink starts a think: WaitInputLine and PollInputLine then give the lines kept
// by the think before first, until one of them is kept again.
void StartInputReader();
void BeginInputThink();
bool NextInputLine(std::string& line);
bool WaitInputLine(std::string& line);
bool PollInputLine(std::string& line);
void KeepInputLine(std::string line);
bool KeptInputLines();
bool InputEnded(); // always without the reader
bool InputReaderStarted();
double LastLineArrival();

// Thinking while listening. A think starts with BeginThink (the clock, or none, and the look
// at the input at every clock check) and ends with EndThink, which first waits for the
// interface when the think has no end of its own (infinite, pondering, analysis).
enum class TThinkEnd { None, Stopped, Aborted, Quit };
extern TThinkEnd ThinkEnd;     // how the last think was ended from outside; None if by itself
extern bool AnalyzeMode;       // xboard "analyze" until "exit"
extern bool PonderEnabled;     // xboard "hard": think on the opponent's time
extern uint32_t PonderedReply; // the expected reply an xboard ponder has played; 0 for none
extern bool PositionRefused;   // the last UCI "position" was refused: no move to search
extern bool UciGoClocked;      // the last UCI "go" gave a clock
extern bool UciPonder;         // the UCI "Ponder" option
void ClearThinkLimits();
void BeginThink(bool clocked);
void EndThink();
// Perft, divide and the EPD runner listen from BeginLongWork to EndLongWork: "stop" (UCI) and
// "quit" end the work, "isready" is answered, other lines wait; LongWorkStopped says whether
// the work was ended so.
void BeginLongWork();
void EndLongWork();
bool LongWorkStopped();
