// In-memory endgame tables: the list of units with their files, lazy loading on first use and
// the release on every position set-up.
#include "egtb/bitbase.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>

#include "egtb/egtb.h"

namespace {

constexpr int32_t FourManPieceBytes = 236544; // 462 x 4096 bits
constexpr int32_t PawnHalfBytes = 346752;     // 2774016 bits
constexpr int32_t PawnWholeBytes = 693504;    // 24 x 231168 bits

void ReleaseUnit(int id) {
    for (std::vector<uint8_t>& data : TableData[id]) std::vector<uint8_t>().swap(data);
    TableLoaded[id] = false;
}

// Units whose files are there but damaged (short, long, unreadable) are read again only once
// one of their files has changed: reading them at every probe would cost whole files per node.
struct TFileStamp {
    uintmax_t Size;
    std::filesystem::file_time_type Time;
};
bool TableDamaged[TableCount];
TFileStamp DamagedStamps[TableCount][4];

bool SameStamps(const TTableUnit& unit, const TFileStamp* stamps) {
    for (int f = 0; f < unit.FileCount; f++) {
        std::error_code error;
        const std::string path = TableFilePath(unit.Files[f]);
        const uintmax_t size = std::filesystem::file_size(path, error);
        // What cannot be read (a FIFO has no size) compares as what it read the last time.
        if (size != stamps[f].Size) return false;
        if (std::filesystem::last_write_time(path, error) != stamps[f].Time) return false;
    }
    return true;
}

void MarkDamaged(int id) {
    const TTableUnit& unit = TableUnits[id];
    for (int f = 0; f < unit.FileCount; f++) {
        std::error_code error;
        const std::string path = TableFilePath(unit.Files[f]);
        DamagedStamps[id][f].Size = std::filesystem::file_size(path, error);
        DamagedStamps[id][f].Time = std::filesystem::last_write_time(path, error);
    }
    TableDamaged[id] = true;
}

} // namespace

// clang-format off
const TTableUnit TableUnits[TableCount] = {
    {"KQK", true, 2, {"KQK.ftw", "KQK.ftb"}, ThreeManPieceBytes},
    {"KRK", true, 2, {"KRK.ftw", "KRK.ftb"}, ThreeManPieceBytes},
    {"KPK", true, 2, {"KPK.ftw", "KPK.ftb"}, ThreeManPawnBytes},
    {"KQKQ", false, 2, {"KQKQ.bbw", "KQKQ.bbb"}, FourManPieceBytes},
    {"KRKR", false, 2, {"KRKR.bbw", "KRKR.bbb"}, FourManPieceBytes},
    {"KRKN", false, 2, {"KRKN.bbw", "KRKN.bbb"}, FourManPieceBytes},
    {"KRKB", false, 2, {"KRKB.bbw", "KRKB.bbb"}, FourManPieceBytes},
    {"KQKN", false, 2, {"KQKN.bbw", "KQKN.bbb"}, FourManPieceBytes},
    {"KQKB", false, 2, {"KQKB.bbw", "KQKB.bbb"}, FourManPieceBytes},
    {"KQKR", false, 4, {"KQKR.bbw", "KRKQ.bbw", "KQKR.bbb", "KRKQ.bbb"}, FourManPieceBytes},
    {"KBNK", false, 2, {"KBNK.bbw", "KBNK.bbb"}, FourManPieceBytes},
    {"KBBK", false, 2, {"KBBK.bbw", "KBBK.bbb"}, FourManPieceBytes},
    {"KPKNAB", false, 2, {"KPKNAB.bbw", "KPKNAB.bbb"}, PawnHalfBytes},
    {"KPKNCD", false, 2, {"KPKNCD.bbw", "KPKNCD.bbb"}, PawnHalfBytes},
    {"KPKBAB", false, 2, {"KPKBAB.bbw", "KPKBAB.bbb"}, PawnHalfBytes},
    {"KPKBCD", false, 2, {"KPKBCD.bbw", "KPKBCD.bbb"}, PawnHalfBytes},
    {"KPKRAB", false, 4, {"KPKRAB.bbw", "KPKRAB.bbb", "KRKPAB.bbw", "KRKPAB.bbb"}, PawnHalfBytes},
    {"KPKRCD", false, 4, {"KPKRCD.bbw", "KPKRCD.bbb", "KRKPCD.bbw", "KRKPCD.bbb"}, PawnHalfBytes},
    {"KPKQAB", false, 4, {"KPKQAB.bbw", "KPKQAB.bbb", "KQKPAB.bbw", "KQKPAB.bbb"}, PawnHalfBytes},
    {"KPKQCD", false, 4, {"KPKQCD.bbw", "KPKQCD.bbb", "KQKPCD.bbw", "KQKPCD.bbb"}, PawnHalfBytes},
    {"KPKP", false, 2, {"KPKP.bbw", "KPKP.bbb"}, PawnWholeBytes},
};
// clang-format on

std::vector<uint8_t> TableData[TableCount][4];
bool TableLoaded[TableCount];

std::mutex TableFileLock;

bool LoadTableUnit(int id) {
    if (id < 0 || id >= TableCount) return false;
    if (std::atomic_ref(TableLoaded[id]).load(std::memory_order_acquire)) return true;
    std::lock_guard lock(TableFileLock);
    if (TableLoaded[id]) return true;
    const TTableUnit& unit = TableUnits[id];
    if (TableDamaged[id] && SameStamps(unit, DamagedStamps[id])) return false;
    TableDamaged[id] = false;

    // Step 1. Gate: both files of the asked name.
    const std::string name = unit.Name;
    const char* const extensions[2][2] = {{".bbw", ".bbb"}, {".ftw", ".ftb"}};
    for (const char* extension : extensions[unit.ThreePiece])
        if (!TableFileThere(TableFilePath(name + extension))) return false;

    // Steps 2-3. Every file whole, of exactly its size and holding this table (a zero-filled
    // file of the right size would turn every win into a draw); any failure drops the unit.
    for (int f = 0; f < unit.FileCount; f++) {
        const std::string& file = unit.Files[f];
        if (!ReadTableFile(file, TableFilePath(file), size_t(unit.Bytes), TableData[id][f])) {
            ReleaseUnit(id);
            MarkDamaged(id);
            return false;
        }
    }

    // Step 4. Every file read and sound: the unit is loaded.
    std::atomic_ref(TableLoaded[id]).store(true, std::memory_order_release);
    return true;
}

bool LoadTable(std::string_view name) {
    for (int id = 0; id < TableCount; id++)
        if (name == TableUnits[id].Name) return LoadTableUnit(id);
    return false;
}

void ReleaseTables() {
    for (int id = 0; id < TableCount; id++) {
        ReleaseUnit(id);
        TableDamaged[id] = false;
    }
}

int64_t LoadedTableBytes() {
    int64_t bytes = 0;
    for (int id = 0; id < TableCount; id++)
        for (const std::vector<uint8_t>& data : TableData[id]) bytes += int64_t(data.size());
    return bytes;
}
