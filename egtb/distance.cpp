// The four-man distance files: which file and entry a position has, the one file kept in
// memory, and the answer in the terms of the three-piece files.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "board/position.h"
#include "egtb/bitbase.h"
#include "egtb/egtb.h"

namespace {

constexpr int32_t PawnlessEntries = 462 * 4096;
constexpr int32_t PawnEntries = 24 * 231168;

// The file in memory: a game stays in one material, and after every root move the same side
// is to move, so one file serves all the root moves of a search and usually the whole game.
std::string HeldPath;
std::vector<uint8_t> Held;
// The last file that failed the check, and when it was written: it is not read again at
// every probe, only once it has changed.
std::string RefusedPath;
std::filesystem::file_time_type RefusedTime;

// Reads a whole file of exactly `bytes` bytes into the held file; false leaves nothing held.
// A file that fails the contents check (zero-filled, say: every move would look like a mate,
// or another material's) is ignored like a missing one.
bool Hold(const std::string& fileName, const std::string& path, int32_t bytes) {
    if (path == HeldPath) return true;
    std::error_code error;
    const auto written = std::filesystem::last_write_time(path, error);
    if (path == RefusedPath && written == RefusedTime) return false;
    HeldPath.clear();
    if (!ReadTableFile(fileName, path, size_t(bytes), Held)) {
        // Refused (not a missing file): not read again until it changes.
        if (std::filesystem::exists(std::filesystem::symlink_status(path, error))) {
            RefusedPath = path;
            RefusedTime = written;
        }
        return false;
    }
    HeldPath = path;
    return true;
}

} // namespace

int ProbeDistanceFile(int side) {
    if (BitCount(Occupied) != 4) return NoThreePieceResult;
    EgtbPieses white, black;
    BuildPieceLists(white, black);
    // The table is named with one side first: White's when both names are tables (KPKP).
    auto covered = [](const std::string& name) {
        return std::find_if(DistanceTables.begin(), DistanceTables.end(),
                            [&](const char* t) { return name == t; }) != DistanceTables.end();
    };
    std::string name = TableName(white, black);
    int first = White;
    if (!covered(name)) {
        name = TableName(black, white);
        first = Black;
        if (!covered(name)) return NoThreePieceResult;
    }
    const EgtbPieses& firstList = first == White ? white : black;
    const EgtbPieses& secondList = first == White ? black : white;
    const bool pawns = name.find('P') != std::string::npos;
    const int index = pawns ? PawnTableIndex(firstList, secondList, first == Black)
                            : PieceTableIndex(firstList, secondList);
    if (index == NoTableScore) return NoThreePieceResult;

    const std::string file = name + (side == first ? ".dtw" : ".dtb");
    std::lock_guard lock(TableFileLock); // one held file for every thread
    if (!Hold(file, TableFilePath(file), pawns ? PawnEntries : PawnlessEntries))
        return NoThreePieceResult;
    const int plies = Held[size_t(index)];
    if (plies == NoDistance) return NoThreePieceResult;
    if (plies == DrawDistance) return 0;
    if (plies % 2) return (plies + 1) / 2;
    return plies == 0 ? MatedNowResult : -(plies / 2);
}
