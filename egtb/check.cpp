// The test every table file passes before its entries are trusted, and its verdicts on the
// files the root reads from disk.
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "board/platform.h"
#include "board/tables.h"
#include "egtb/check.h"
#include "egtb/egtb.h"

namespace {

struct TFileKind {
    std::string Table;      // e.g. "KRKP", the first-named side first
    std::string Half;       // "AB", "CD" or ""
    std::string Extension;  // ".ftw", ".ftb", ".bbw", ".bbb", ".dtw" or ".dtb"
    bool Distances = false; // distance bytes, else win bits
    uint8_t Empty = 0;      // what an entry that is no position holds
    bool Known = false;     // a name of the engine's tables
};

TFileKind KindOfFile(std::string_view fileName) {
    TFileKind kind;
    const size_t dot = fileName.find('.');
    if (dot == std::string_view::npos) return kind;
    std::string name(fileName.substr(0, dot)), extension(fileName.substr(dot + 1));
    for (char& c : name) c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    for (char& c : extension) c = c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
    kind.Extension = "." + extension;
    const bool threePiece = extension == "ftw" || extension == "ftb";
    const bool plies = extension == "dtw" || extension == "dtb";
    kind.Distances = threePiece || plies;
    kind.Empty = threePiece ? uint8_t(NoThreePieceResult) : plies ? NoDistance : 0;
    if (!kind.Distances && extension != "bbw" && extension != "bbb") return kind;
    if (name.ends_with("AB") || name.ends_with("CD")) {
        kind.Half = name.substr(name.size() - 2);
        name.resize(name.size() - 2);
    }
    kind.Table = name;
    kind.Known = name.size() >= 3 && name[0] == 'K' && name.find('K', 1) != std::string::npos;
    return kind;
}

// The index of the position with the men of the table's name on these squares (first-named
// side as White), as the probe indexes it; -1 when it has none in this file.
int64_t EntryOf(const TFileKind& kind, const int* squares) {
    const size_t second = kind.Table.find('K', 1);
    EgtbPieses first{}, other{};
    for (size_t i = 0; i < kind.Table.size() && i < 4; i++) {
        EgtbPieses& list = i < second ? first : other;
        list[i < second ? i : i - second] = {KindFromLetter(kind.Table[i]), squares[i]};
    }
    const bool pawns = kind.Table.find('P') != std::string::npos;
    const int index = pawns ? PawnTableIndex(first, other, false) : PieceTableIndex(first, other);
    if (index == NoTableScore) return -1;
    return index - (kind.Half == "CD" ? PawnHalfEntries : 0);
}

// Last verdicts on files read from disk, by path, with the size and time they were made for.
struct TVerdict {
    uintmax_t Size;
    std::filesystem::file_time_type Time;
    bool Sound;
};
// Every search thread probes the root's files: each record has a lock of its own (a verdict
// may report, never the other way round).
std::map<std::string, TVerdict> DiskVerdicts;
std::mutex VerdictLock;
std::map<std::string, TVerdict> Reported;
std::mutex ReportLock;

} // namespace

std::vector<TTableCheck> TableCheckEntries(std::string_view fileName) {
    std::vector<TTableCheck> checks;
    const TFileKind kind = KindOfFile(fileName);
    if (!kind.Known || kind.Table.size() > 4) return checks;
    // Every man but the kings on the square of the opposing king: no position at all. Kings
    // on ranks 2-7 of the half's files, where every pawn has a slot.
    const int firstFile = kind.Half == "CD" ? 2 : 0, lastFile = kind.Half == "AB" ? 1 : 3;
    const size_t second = kind.Table.find('K', 1);
    for (int k1 = A2; k1 <= H7; k1++) {
        for (int k2 = A2; k2 <= H7; k2++) {
            if ((k1 & 7) < firstFile || (k1 & 7) > lastFile || (k2 & 7) < firstFile ||
                (k2 & 7) > lastFile || KingPairIndex[k1][k2] == NoIndex)
                continue;
            int squares[4];
            for (size_t i = 0; i < kind.Table.size(); i++)
                squares[i] = i == 0 ? k1 : i == second ? k2 : i < second ? k2 : k1;
            if (int64_t entry = EntryOf(kind, squares); entry >= 0)
                checks.push_back({entry, kind.Empty});
        }
    }
    const std::string name = kind.Table + kind.Half + kind.Extension;
    for (int i = 0; i < KnownValueCount; i++)
        if (name == KnownValues[i].File)
            if (int64_t entry = EntryOf(kind, KnownValues[i].Squares); entry >= 0)
                checks.push_back({entry, KnownValues[i].Value});
    return checks;
}

bool TableFileSound(std::string_view fileName, const std::vector<uint8_t>& data) {
    const bool bits = !KindOfFile(fileName).Distances;
    const std::vector<TTableCheck> checks = TableCheckEntries(fileName);
    for (const TTableCheck& check : checks) {
        const int64_t at = bits ? check.Entry / 8 : check.Entry;
        if (at >= int64_t(data.size())) return false;
        const int value = bits ? (data[size_t(at)] >> (check.Entry % 8)) & 1 : data[size_t(at)];
        if (value != check.Value) return false;
    }
    return !checks.empty();
}

void ReportUnsoundTable(const std::string& path, std::string_view reason) {
    std::error_code error;
    const TVerdict stamp{std::filesystem::file_size(path, error),
                         std::filesystem::last_write_time(path, error), false};
    std::lock_guard hold(ReportLock);
    auto found = Reported.find(path);
    if (found != Reported.end() && found->second.Size == stamp.Size &&
        found->second.Time == stamp.Time)
        return; // said once for this file
    Reported[path] = stamp;
    std::fprintf(stderr, "%s holds no table (%.*s): ignored\n", path.c_str(), int(reason.size()),
                 reason.data());
}

bool TableFileThere(const std::string& path) {
    std::error_code error;
    const auto link = std::filesystem::symlink_status(path, error);
    if (!std::filesystem::exists(link)) return false;
    if (std::filesystem::is_regular_file(std::filesystem::status(path, error))) return true;
    ReportUnsoundTable(path, "not a regular file");
    return false;
}

bool ReadTableFile(std::string_view fileName, const std::string& path, size_t bytes,
                   std::vector<uint8_t>& data) {
    data.clear();
    if (!TableFileThere(path)) return false;
    std::FILE* file = OpenRegularFile(path);
    if (!file) {
        ReportUnsoundTable(path, "unreadable");
        return false;
    }
    data.assign(bytes, 0);
    const bool whole = std::fread(data.data(), 1, bytes, file) == bytes;
    // A longer file is not this table either: one more byte must not be there.
    const bool longer = whole && std::fgetc(file) != EOF;
    std::fclose(file);
    const char* fault = !whole || longer ? "of the wrong size"
                        : !TableFileSound(fileName, data)
                            ? "zero-filled, damaged or of another material"
                            : nullptr;
    if (!fault) return true;
    ReportUnsoundTable(path, fault);
    std::vector<uint8_t>().swap(data);
    return false;
}

bool DiskTableSound(const std::string& fileName) {
    const std::string path = TableFilePath(fileName);
    std::error_code error;
    // What has no size or time (a FIFO, a link to nothing) is judged once like any file.
    const uintmax_t size = std::filesystem::file_size(path, error);
    const auto time = std::filesystem::last_write_time(path, error);
    std::lock_guard hold(VerdictLock);
    auto found = DiskVerdicts.find(path);
    if (found != DiskVerdicts.end() && found->second.Size == size && found->second.Time == time)
        return found->second.Sound;
    const bool pawns = KindOfFile(fileName).Table.find('P') != std::string::npos;
    std::vector<uint8_t> data;
    const bool sound =
        ReadTableFile(fileName, path, size_t(pawns ? ThreeManPawnBytes : ThreeManPieceBytes), data);
    DiskVerdicts[path] = {size, time, sound};
    return sound;
}
