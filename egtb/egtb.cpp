// Table directory and file names, the start-up presence check and the root's single-byte
// probes of the three-piece files on disk (nothing is cached: every read opens the file).
#include "egtb/egtb.h"

#include <cstdio>
#include <filesystem>

#include "board/platform.h"
#include "board/position.h"
#include "egtb/bitbase.h"

bool TablesAvailable = false;
std::string EgtbPath = "\\";

void SetEgtbPath(std::string_view directory) {
    // An empty text would otherwise become the separator alone, the root of the file system.
    EgtbPath = directory.empty() ? "\\" : std::string(directory);
    if (EgtbPath == "\\") return;
    if (!EndsDirectoryPrefix(EgtbPath)) EgtbPath += EgtbSeparator;
}

std::string TableFilePath(std::string_view fileName) {
    if (EgtbPath == "\\") return std::string(fileName);
    return EgtbPath + std::string(fileName);
}

namespace {

bool TableFileExists(std::string_view fileName) { return TableFileThere(TableFilePath(fileName)); }

// The byte at `offset` of a table file, or -1 when the file cannot be opened or is too short.
int ReadTableByte(const std::string& fileName, int offset) {
    // The verdicts on the files are kept for every search thread alike.
    std::lock_guard lock(TableFileLock);
    if (offset < 0 || !DiskTableSound(fileName)) return -1;
    std::FILE* file = OpenRegularFile(TableFilePath(fileName));
    if (!file) return -1;
    int byte = -1;
    if (std::fseek(file, offset, SEEK_SET) == 0) byte = std::fgetc(file);
    std::fclose(file);
    return byte == EOF ? -1 : byte;
}

// Index of a three-man position with `first` as the first-named side (pawn tables by name).
int ThreeManIndex(const std::string& name, const EgtbPieses& first, const EgtbPieses& second,
                  bool firstIsBlack) {
    if (name.find('P') != std::string::npos) return PawnTableIndex(first, second, firstIsBlack);
    return PieceTableIndex(first, second);
}

} // namespace

bool CheckTablesPresent() {
    for (const char* name : {"kqk.ftw", "kqk.ftb", "krk.ftw", "krk.ftb"})
        if (!TableFileExists(name)) return false;
    return true;
}

bool TableFilesExist(std::string_view name) {
    const std::string base(name);
    return TableFileExists(base + ".FTW") && TableFileExists(base + ".FTB");
}

int ProbeThreePieceFile(int side) {
    // Step 1. No answer yet; the piece lists of both sides.
    int c = NoThreePieceResult;
    EgtbPieses white, black;
    BuildPieceLists(white, black);
    const EgtbPieses& mover = side == White ? white : black;
    const EgtbPieses& other = side == White ? black : white;

    // Step 2. The side to move holds the extra man: its own ".FTW" file.
    const std::string name1 = TableName(mover, other);
    if (TableFilesExist(name1)) {
        const int index = ThreeManIndex(name1, mover, other, side == Black);
        if (index != NoTableScore) {
            int b = ReadTableByte(name1 + ".FTW", index);
            // Bytes that are neither distances, draws nor a mate carry no information.
            if (b == UnusedThreePieceByte || b > MatedNowByte) b = -1;
            if (b >= 0) {
                c = b == OpenBraceDraw ? 0 : b;
                if (c != 0) return c;
            }
        }
    }

    // Steps 3-4. The lone king to move: the ".FTB" file of the reversed name.
    const std::string name2 = TableName(other, mover);
    if (!TableFilesExist(name2)) return c;
    const int index = ThreeManIndex(name2, other, mover, side == White);
    if (index == NoTableScore) return c;
    const int b = ReadTableByte(name2 + ".FTB", index);
    if (b == 0 || b == OpenBraceDraw || b == CloseBraceDraw) return 0;
    if ((b >= 1 && b <= LongestThreePieceMate) || b == MatedNowByte) return -b;
    return c;
}
