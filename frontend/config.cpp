// The configuration file "vexil.cfg": table sizes, the resignation threshold and the table
// directory, read once at start-up (and written with its defaults when missing or empty),
// and the table resizing it shares with the UCI options.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

#include "board/platform.h"
#include "board/savefile.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/commands.h"
#include "frontend/datafiles.h"
#include "frontend/frontend.h"
#include "search/search.h"

namespace {

constexpr int64_t DefaultHashSize = 1048576; // units of HashSizeUnit, both tables together
constexpr int64_t HashSizeUnit = sizeof(Thash);
// PSize counts 16 bytes, the size of an entry when the file was first written: files keep
// their meaning in bytes.
constexpr int64_t PawnSizeUnit = 16;
constexpr int64_t DefaultPawnSize = DefaultPawnHashEntries * int64_t(sizeof(TPawn)) / PawnSizeUnit;
constexpr int32_t DefaultResign = 750;
// The table directory that stands for the engine's own.
constexpr const char* DefaultTablePath = "\\";
// One bucket per table is the smallest table the masks can index; the largest sizes keep
// the tables within what a clear at every new game can sweep in reasonable time.
constexpr int64_t SmallestHashSize = 2 * int64_t(sizeof(Tentry)) / HashSizeUnit;
constexpr int64_t LargestHashSize = int64_t(1) << 26; // 2 GiB in all
constexpr int64_t LargestPawnSize = int64_t(1) << 24; // 256 MiB
// A file of settings is a few lines; anything far larger is not read at all.
constexpr uintmax_t MaxConfigBytes = uintmax_t(1) << 20;

// Written whole or not at all: an engine starting beside this one reads the same values.
// Where it cannot be written the defaults hold all the same, so nothing is said.
void WriteDefaultFile() {
    auto size = [](const char* key, int64_t units, int64_t unit) {
        return std::string(key) + "=" + std::to_string(units) +
               "\n;1 unit=" + std::to_string(unit) +
               " bytes. Default=" + std::to_string(units * unit / Megabyte) + "M\n";
    };
    const std::string path = DefaultTablePath;
    std::string text = size("HashSize", DefaultHashSize, HashSizeUnit);
    text += size("PSize", DefaultPawnSize, PawnSizeUnit);
    text += "Resign=" + std::to_string(DefaultResign) + "\n";
    text += "EGTB_path=" + path + "\n";
    text += "; Default  (" + path + ") - in engine folder\n";
    std::string reason;
    SaveWholeFile(ConfigFileName, text, reason);
}

// The largest tables the engine makes: both of them within the largest "Hash" announced.
constexpr int64_t LargestBuckets = HashMaxMegabytes * Megabyte / (2 * int64_t(sizeof(Tentry)));

// Whether blocks of these sizes can be had at the same time, without keeping them. A system
// that promises more than it has would only fail when the tables are cleared, so more than
// the memory the program may have (the machine's, its control group's, its address space)
// is never asked for.
bool MemoryAvailable(size_t bytes, size_t count) {
    if (uint64_t(bytes) * count > MemoryLimit()) return false;
    void* blocks[2] = {nullptr, nullptr};
    bool ok = true;
    for (size_t i = 0; i < count && i < 2; i++) {
        blocks[i] = std::malloc(bytes);
        ok = ok && blocks[i] != nullptr;
    }
    for (void* block : blocks) std::free(block);
    return ok;
}

// A key the file does not give keeps its default.
struct TSettings {
    int64_t HashSize = DefaultHashSize, PawnSize = DefaultPawnSize;
    std::optional<int32_t> Resign; // a 0 leaves an earlier value, or switches resigning off
    std::string TablePath = DefaultTablePath;
};

void ReadLine(std::string_view line, TSettings& settings) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1); // written elsewhere
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return;
    std::string_view key = line.substr(0, equals), value = line.substr(equals + 1);
    int64_t number = 0;
    bool isNumber = ParseWholeNumber(value, number);
    if (key == "HashSize") {
        settings.HashSize = isNumber ? number : DefaultHashSize;
    } else if (key == "PSize") {
        settings.PawnSize = isNumber ? number : DefaultPawnSize;
    } else if (key == "Resign") {
        if (!isNumber)
            settings.Resign = DefaultResign;
        else if (number != 0 || !settings.Resign)
            settings.Resign = int32_t(Clamp(number, -1000000, 1000000));
    } else if (key == "EGTB_path") {
        settings.TablePath = value;
    }
}

} // namespace

TConfiguredTables ConfiguredTables = {DefaultHashSize * HashSizeUnit, DefaultPawnSize* PawnSizeUnit,
                                      DefaultTablePath};

void ApplyConfiguredTables() {
    SetTableDirectory(ConfiguredTables.TablePath);
    ResizePawnHashBytes(ConfiguredTables.PawnBytes);
    ResizeHashBytes(ConfiguredTables.HashBytes);
}

void SetTableDirectory(std::string_view text) {
    // An empty text would otherwise become "/", the root of the file system.
    SetEgtbPath(text.empty() || text == DefaultTablePath ? DefaultTableDirectory()
                                                         : std::string(text));
    TablesAvailable = CheckTablesPresent();
}

void ResizeHash(int64_t entries) {
    entries = Clamp(entries, 1, LargestBuckets);
    size_t bytes = size_t(entries + 1) * sizeof(Tentry);
    if (WhiteToMoveHash && BlackToMoveHash && !MemoryAvailable(bytes, 2)) {
        TellUser("Not enough memory for hash tables of " + std::to_string(entries) +
                 " buckets; the tables of " + std::to_string(HashEntries) + " buckets stay");
        return;
    }
    AllocateHash(int32_t(entries));
    if (HashEntries < entries)
        TellUser("Not enough memory: hash tables of " + std::to_string(HashEntries) +
                 " buckets instead of " + std::to_string(entries));
}

void ResizeHashBytes(int64_t bytes) {
    // A bucket in each of the two tables for every 128 bytes.
    ResizeHash(SlotsWithin(bytes, 2 * int64_t(sizeof(Tentry)), LargestBuckets));
}

void ResizeHashMegabytes(int64_t megabytes) {
    ResizeHashBytes(Clamp(megabytes, HashMinMegabytes, HashMaxMegabytes) * Megabyte);
}

void ResizePawnHashBytes(int64_t bytes) {
    ResizePawnHash(SlotsWithin(bytes, int64_t(sizeof(TPawn)), LargestPawnSize));
}

void ResizePawnHash(int64_t entries) {
    entries = Clamp(entries, 1, LargestPawnSize);
    size_t bytes = size_t(entries + 1) * sizeof(TPawn);
    if (PawnHash && !MemoryAvailable(bytes, 1)) {
        TellUser("Not enough memory for a pawn hash table of " + std::to_string(entries) +
                 " entries; the table of " + std::to_string(PawnHashEntries) + " entries stays");
        return;
    }
    AllocatePawnHash(int32_t(entries));
    if (!PawnHash) {
        AllocatePawnHash(1);
        TellUser("Not enough memory: a pawn hash table of 1 entry");
    }
}

void ReadConfiguration() {
    namespace fs = std::filesystem;
    TSettings settings;
    std::error_code error;
    const fs::file_status link = fs::symlink_status(ConfigFileName, error);
    if (!fs::exists(link)) {
        WriteDefaultFile();
    } else if (!fs::is_regular_file(fs::status(ConfigFileName, error))) {
        // Opening a FIFO would wait for a writer for ever; a directory holds no settings.
        std::fprintf(stderr, "%s is not a regular file: the default settings are used\n",
                     ConfigFileName);
    } else if (const uintmax_t size = fs::file_size(ConfigFileName, error); error) {
        // Gone since it was looked at: nothing to read.
    } else if (size == 0) {
        if (!fs::is_symlink(link)) WriteDefaultFile(); // a link's target is the user's
    } else if (size > MaxConfigBytes) {
        std::fprintf(stderr, "%s is larger than %ju bytes: the default settings are used\n",
                     ConfigFileName, MaxConfigBytes);
    } else if (std::ifstream file(ConfigFileName); file.is_open()) {
        std::string line;
        while (std::getline(file, line)) ReadLine(line, settings);
    }
    ResignThreshold = settings.Resign.value_or(DefaultResign);
    ConfiguredTables = {Clamp(settings.HashSize, SmallestHashSize, LargestHashSize) * HashSizeUnit,
                        Clamp(settings.PawnSize, 1, LargestPawnSize) * PawnSizeUnit,
                        settings.TablePath.empty() ? std::string(DefaultTablePath)
                                                   : settings.TablePath};
    SetEgtbPath(ConfiguredTables.TablePath);
    ResizePawnHashBytes(ConfiguredTables.PawnBytes);
    ResizeHashBytes(ConfiguredTables.HashBytes);
}
