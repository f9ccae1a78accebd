// Endgame tables: the index functions shared by every table, the three-piece distance-to-mate
// files with their on-disk probe, the in-memory bitbases with their lazy loading, and the probe
// the search and the evaluation call for positions with at most four men.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/platform.h"

// "No result" of ProbeBitbases and "no index" of the index functions.
constexpr int32_t NoTableScore = 1000000000;
// The bytes of a three-piece file: 0 a draw; 1 to LongestThreePieceMate a mate in that many
// moves, given by the side to move in a ".ftw" file and suffered in a ".ftb" file; the draw
// marks "{" and "}"; "~" the side to move checkmated; NoThreePieceResult no information (also
// "no result" of ProbeThreePieceFile). Any other byte carries no information either.
constexpr int32_t LongestThreePieceMate = 122;
constexpr int32_t OpenBraceDraw = 123;
constexpr int32_t UnusedThreePieceByte = 124;
constexpr int32_t CloseBraceDraw = 125;
constexpr int32_t MatedNowByte = 126;
constexpr int32_t NoThreePieceResult = 127;
// ProbeThreePieceFile's answer when the side to move is checkmated already.
constexpr int32_t MatedNowResult = -MatedNowByte;

// One man of a piece list: its kind (1 pawn .. 6 king; 0 ends the list) and its square.
struct TEgtbMan {
    int32_t Piece;
    int32_t Square;
};
// One side's piece list: the king, then queens, rooks, bishops, knights, pawns, each kind in
// increasing square order; the entry after the last man has piece 0.
using EgtbPieses = std::array<TEgtbMan, 5>;

// Set once at start-up from CheckTablesPresent; when false no table is ever consulted.
extern bool TablesAvailable;
// Directory prefix of the table files, put in front of each file name unchanged; the single
// character "\" stands for the working directory.
extern std::string EgtbPath;
constexpr char EgtbSeparator = PathSeparator;

// Sets EgtbPath from a configured directory: "\" (or nothing) is the working directory, any other
// text gets the platform separator appended unless it already ends with one.
void SetEgtbPath(std::string_view directory);
// The name of a table file as opened: bare in the working directory, else prefixed.
std::string TableFilePath(std::string_view fileName);

// Indexing. KingSymmetry: the symmetry (0..7) that takes a first-named king on `square` into
// the triangle a1-d1-d4; PawnSlot: 6 x file + rank - 2 for files a-d, ranks 2-7, else -1.
int KingSymmetry(int square);
int PawnSlot(int square);
void BuildPieceLists(EgtbPieses& whiteList, EgtbPieses& blackList);
std::string TableName(const EgtbPieses& firstList, const EgtbPieses& secondList);
int TransformSquare(int square, int code);
int PieceTableIndex(const EgtbPieses& firstList, const EgtbPieses& secondList);
int PawnTableIndex(const EgtbPieses& firstList, const EgtbPieses& secondList, bool flip);

// Sizes of the three-piece files.
constexpr int32_t ThreeManPieceBytes = 29568;
constexpr int32_t ThreeManPawnBytes = 86688;

// Three-piece files on disk.
bool CheckTablesPresent();
bool TableFilesExist(std::string_view name);
// NoThreePieceResult, 0 draw, n > 0 the side to move mates in n, -n it is mated in n
// (MatedNowResult now).
int ProbeThreePieceFile(int side);

// Entries of the four-man pawn range held by one half (AB or CD) of a pawn bitbase.
constexpr int32_t PawnHalfEntries = 2774016;

// The check of a table file's contents before any entry of it is trusted: entries that are no
// position (a man on a king's square) must hold what the generator writes there
// (NoThreePieceResult in a three-piece file, NoDistance in a distance file, 0 in a bitbase), and
// a handful of positions must hold their known values. It catches zero-filled and random files
// and the files of another material under this one's name; the name gives the file's shape
// ("KRKPAB.bbw", "kqk.ftw").
struct TTableCheck {
    int64_t Entry;
    int Value; // the byte, or the bit
};
std::vector<TTableCheck> TableCheckEntries(std::string_view fileName);
bool TableFileSound(std::string_view fileName, const std::vector<uint8_t>& data);
// One line on stderr for a file that failed, saying why, once until the file changes.
void ReportUnsoundTable(const std::string& path, std::string_view reason);
// Whether a table file is there to be read: a regular file. Anything else at the path (a FIFO,
// a directory, a link to nothing) is refused with the one line; nothing at all is no fault.
bool TableFileThere(const std::string& path);
// Reads the whole table file `fileName` at `path` into `data` when it is a regular file of
// exactly `bytes` bytes that passes TableFileSound; any other file is refused with the one
// line, and `data` is left empty. False also, without a line, when there is no file.
bool ReadTableFile(std::string_view fileName, const std::string& path, size_t bytes,
                   std::vector<uint8_t>& data);
// The check for a file the root reads on disk, read whole once until the file changes.
bool DiskTableSound(const std::string& fileName);

// In-memory tables.
bool LoadTable(std::string_view name);
// Drops every loaded table; called whenever a position is set up from FEN.
void ReleaseTables();
// Bytes held by the loaded tables (for the memory report).
int64_t LoadedTableBytes();

// White-view score for the global position at `ply` with `side` to move, or NoTableScore.
int ProbeBitbases(int side, int ply);

// Distance files of the four-man tables named below, made by the generator beside the
// bitbases: one byte per entry of the bitbase index with the first-named side's list first
// (pawn tables whole, not in halves), in "NAME.dtw" with the first-named side to move and in
// "NAME.dtb" with the second. A byte is the plies to mate from the side to move's view: odd,
// it mates in (b + 1) / 2 moves; even, it is mated in b / 2 moves (0: mated now).
constexpr uint8_t DrawDistance = 254;
constexpr uint8_t NoDistance = 255; // no position at this entry
constexpr std::array<const char*, 14> DistanceTables = {"KQKQ", "KQKR", "KQKB", "KQKN", "KRKR",
                                                        "KRKB", "KRKN", "KBNK", "KBBK", "KPKQ",
                                                        "KPKR", "KPKB", "KPKN", "KPKP"};
// The answer of the distance files for the global position, in the terms of
// ProbeThreePieceFile: NoThreePieceResult none, 0 draw, n > 0 the side to move mates in n
// moves, -n it is mated in n (MatedNowResult now). One file at a time is held in memory, read whole
// on first use.
int ProbeDistanceFile(int side);
