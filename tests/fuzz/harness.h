// The bodies of the fuzz targets, shared by the libFuzzer programs and by the unit tests that
// replay their seed corpora and every input that once broke the engine. Each body takes raw
// bytes, feeds them to one reader of the engine through its real entry points, checks what the
// engine is left with, and returns null when all is sound or a short description of the fault.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <sys/stat.h>

#include "board/move.h"
#include "board/platform.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book.h"
#include "egtb/bitbase.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/commands.h"
#include "frontend/epd.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/search.h"

namespace fuzz {

// Small tables keep every input cheap: a "uci" line or a new game clears them whole.
constexpr int32_t SmallHash = 1024, SmallPawnHash = 1024;
// Limits the targets put on what would otherwise make one input run for minutes: the depth of
// every think, the perft and divide depth, and the table sizes a line may ask for. Their own
// limits are covered by the unit tests of the front end.
constexpr int32_t DeepestThink = 3;
constexpr int64_t DeepestPerft = 2;
constexpr int64_t LargestHashOption = 2;     // UCI units: 8192 buckets, 65536 pawn entries
constexpr int64_t LargestConfigSize = 65536; // "HashSize" and "PSize" values
constexpr size_t LongestInput = 1 << 16;

// A directory of its own for the files the targets write (configuration, book, EPD suite),
// made on first use and removed when the program ends.
inline const std::filesystem::path& Scratch() {
    // Kept alive past the static destructors, for the clean-up at exit.
    static const std::filesystem::path& directory = *new std::filesystem::path([] {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vexil-fuzz-XXXXXX").string();
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        return std::filesystem::path(mkdtemp(name.data()) ? name.data() : ".");
    }());
    static bool registered = [] {
        return std::atexit([] {
                   std::error_code error;
                   if (Scratch() != ".") std::filesystem::remove_all(Scratch(), error);
               }) == 0;
    }();
    (void)registered;
    return directory;
}

// Runs the engine inside the scratch directory and comes back to where it was.
struct TInScratch {
    std::filesystem::path Previous = std::filesystem::current_path();
    TInScratch() { std::filesystem::current_path(Scratch()); }
    ~TInScratch() {
        std::error_code error;
        std::filesystem::current_path(Previous, error);
    }
};

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
}

// A small book of four lines, so that the interpreter's games can start from the book.
inline std::string SmallBook() {
    const uint8_t lines[] = {0,  52, 54, 57, 55, 71, 63, 0,  52, 54, 37, 35, 0,
                             42, 44, 47, 45, 0,  42, 44, 47, 45, 32, 34, 0};
    return std::string(reinterpret_cast<const char*>(lines), sizeof lines);
}

// A suite the "epdtest" lines of the interpreter can name.
inline const char* SmallSuite = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - bm e4 d4;\n"
                                "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - bm Ra8;\n";

inline void PrepareEngine() {
    static bool done = false;
    if (done) return;
    InitTables();
    LoadHashKeys();
    AllocateHash(SmallHash);
    AllocatePawnHash(SmallPawnHash);
    SeedBookRandom(1);
    WriteFile(Scratch() / "book.bk", SmallBook());
    WriteFile(Scratch() / "suite.epd", SmallSuite);
    done = true;
}

// Every input starts from the state of a freshly started engine (without the tables on disk).
inline void ResetEngine() {
    Protocol = TProtocol::Console;
    PostMode = false;
    EngineToMove = ForceMode = QuitRequested = EditMode = false;
    AnalyzeMode = PonderEnabled = PositionRefused = false;
    MessagePrefix = "";
    ClearThinkLimits();
    Limits.MultiPv = 1;
    ResetClock();
    Limits.DepthLimited = false;
    Limits.MaxDepth = 0;
    TimeLeft = MovesToGo = 0;
    Limits.CheckInterval = 50000;
    if (HashEntries != SmallHash) AllocateHash(SmallHash);
    if (PawnHashEntries != SmallPawnHash) AllocatePawnHash(SmallPawnHash);
    SetEgtbPath("\\");
    TablesAvailable = false;
    ResignThreshold = 750;
    SeedBookRandom(1);
    NewGame();
}

// Leaves the engine as a fresh start would, whatever an input did to it: the unit tests that
// replay inputs share the process with other tests.
struct TRestoreEngine {
    ~TRestoreEngine() {
        ResetEngine();
        ClearBook();
        BookAvailable = UseBook = false;
        ReleaseTables();
        PostMode = true;
        // Keys of long games would look like repetitions to a test that sets the counters.
        std::fill(std::begin(KeyHistory), std::end(KeyHistory), 0);
    }
};

inline void CapDepth() {
    if (!Limits.DepthLimited || Limits.MaxDepth > DeepestThink) Limits.MaxDepth = DeepestThink;
    Limits.DepthLimited = true;
}

inline const char* Fault(std::string text) {
    static std::string message;
    message = std::move(text);
    return message.c_str();
}

// Whether the game position is whole: unions, rotations, kings, material and keys agree.
inline bool GamePositionSound() {
    return PositionIsConsistent(1, SideToMove) && GameHistoryTop >= 0 &&
           GameHistoryTop < GameHistorySize && GameMoveCount >= 1 &&
           GameMoveCount <= int32_t(std::size(GameMoves));
}

// Brings a line's demands within the limits above; everything else passes as it came.
inline std::string TameLine(std::string_view line) {
    TLine parts = SplitLine(line);
    int64_t value;
    if ((parts.Word == "perft" || parts.Word == "divide") && ParseInteger(parts.Rest, value) &&
        value > DeepestPerft)
        return std::string(parts.Word) + " " + std::to_string(DeepestPerft);
    if (parts.Word == "setoption" && line.find("ash") != std::string_view::npos) {
        size_t blank = line.rfind(' ');
        if (blank != std::string_view::npos && ParseWholeNumber(line.substr(blank + 1), value) &&
            value > LargestHashOption)
            return std::string(line.substr(0, blank + 1)) + std::to_string(LargestHashOption);
    }
    return std::string(line);
}

// Any sequence of lines in any dialect through the command interpreter and the driver's
// think-and-move step, exactly as the main loop hands them over.
inline const char* FuzzInterpreter(const uint8_t* data, size_t size) {
    PrepareEngine();
    TRestoreEngine restore;
    TInScratch here;
    BookAvailable = LoadBookFile("book.bk");
    ResetEngine();
    std::string_view input(reinterpret_cast<const char*>(data), std::min(size, LongestInput));
    while (!input.empty()) {
        size_t end = input.find('\n');
        std::string_view raw = input.substr(0, end);
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string line = TameLine(raw);
        CapDepth();
        InterpretLine(line);
        if (!EditMode && !GamePositionSound()) return Fault("position broken by: " + line);
        if (EngineToMove && !ForceMode) {
            if (QuitRequested) break;
            CapDepth();
            ThinkAndMove();
            EngineToMove = false;
            if (!GamePositionSound()) return Fault("position broken by the move after: " + line);
        }
    }
    return nullptr;
}

// The move is one of the legal moves of the game position.
inline bool IsLegalGameMove(uint32_t move) {
    return move != 0 && LegalMoveFromText(MoveToText(move)) == move;
}

// A position text set up as the front end does; an accepted position must stand every use the
// engine makes of it: every move made and unmade, perft, the evaluation and a short think.
inline const char* FuzzPosition(const uint8_t* data, size_t size) {
    PrepareEngine();
    TRestoreEngine restore;
    ResetEngine();
    std::string_view text(reinterpret_cast<const char*>(data), std::min(size, LongestInput));
    if (!SetGamePosition(text)) {
        if (!GamePositionSound()) return Fault("a refused text left a broken position");
        return nullptr;
    }
    if (!GamePositionSound()) return Fault("accepted text gives a broken position");
    const int side = SideToMove;
    const uint64_t key = Tree[1].Key;
    GenerateAll(side, 1);
    for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
        uint32_t move = MoveList[1][i];
        bool legal = MakeMove(side, move, 1);
        if (legal && !PositionIsConsistent(2, 1 - side))
            return Fault("move " + MoveToText(move) + " breaks the position");
        UnmakeMove(side, move, 1);
        if (!PositionIsConsistent(1, side))
            return Fault("taking back " + MoveToText(move) + " breaks the position");
    }
    Perft(side, int(DeepestPerft), 1);
    Evaluate(side, 1, 1, FullWindow);
    Limits.TimeMode = TTimeMode::FixedPerMove;
    MoveTime = 1000000;
    Limits.CheckInterval = 50000;
    Limits.TimeBudget = 1000000;
    CapDepth();
    uint32_t move = Think();
    if (move != 0 && !IsLegalGameMove(move)) return Fault("think chose an illegal move");
    if (!GamePositionSound() || Tree[1].Key != key || SideToMove != side)
        return Fault("think left the position changed");
    return nullptr;
}

// "HashSize" and "PSize" values above LargestConfigSize become that size, so that one input
// cannot ask for gigabytes; the rest of the file is kept byte for byte.
inline std::string TameConfiguration(std::string_view file) {
    std::string out;
    while (!file.empty()) {
        size_t end = file.find('\n');
        std::string_view line = file.substr(0, end == std::string_view::npos ? file.size() : end);
        file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
        std::string_view value = line, cr;
        if (!value.empty() && value.back() == '\r') {
            value.remove_suffix(1);
            cr = "\r";
        }
        int64_t number;
        for (std::string_view key : {"HashSize=", "PSize="}) {
            if (value.substr(0, key.size()) != key ||
                !ParseWholeNumber(value.substr(key.size()), number) || number <= LargestConfigSize)
                continue;
            out += std::string(key) + std::to_string(LargestConfigSize) + std::string(cr);
            line = {};
        }
        out += line;
        if (end != std::string_view::npos) out += '\n';
    }
    return out;
}

// How "vexil.cfg" stands, chosen by a first byte that no configuration text starts with;
// any other first byte means a regular file of the input's bytes.
enum TConfigPlace : uint8_t {
    ConfigLink = 1,
    ConfigDirectory,
    ConfigFifo,
    ConfigMissing,
    ConfigEmpty
};

inline void PlaceConfiguration(uint8_t place, std::string_view rest) {
    namespace fs = std::filesystem;
    std::error_code error;
    fs::remove_all(ConfigFileName, error);
    switch (place) {
    case ConfigLink:
        WriteFile("linked.cfg", TameConfiguration(rest));
        fs::create_symlink("linked.cfg", ConfigFileName, error);
        break;
    case ConfigDirectory: fs::create_directory(ConfigFileName, error); break;
    case ConfigFifo: (void)mkfifo(ConfigFileName, 0600); break;
    case ConfigMissing: break;
    case ConfigEmpty: WriteFile(ConfigFileName, ""); break;
    default:
        // Small tables unless the input names others: a missing key would take the 36 MB default.
        WriteFile(ConfigFileName, "HashSize=65536\nPSize=65536\n" + TameConfiguration(rest));
    }
}

// Any bytes as "vexil.cfg": the engine must come out of reading it with usable tables, and
// leave nothing in the directory but what was there and the default file where none was.
inline const char* FuzzConfiguration(const uint8_t* data, size_t size) {
    PrepareEngine();
    TRestoreEngine restore;
    ResetEngine();
    {
        TInScratch here;
        std::string_view file(reinterpret_cast<const char*>(data), std::min(size, LongestInput));
        const uint8_t place = file.empty() ? 0 : uint8_t(file[0]);
        const bool special = place >= ConfigLink && place <= ConfigEmpty;
        PlaceConfiguration(place, special ? file.substr(1) : file);
        ReadConfiguration();
        for (const std::filesystem::directory_entry& entry :
             std::filesystem::directory_iterator("."))
            if (entry.path().filename().string().find(".tmp") != std::string::npos)
                return Fault("a temporary file was left behind");
        if ((place == ConfigMissing || place == ConfigEmpty) &&
            std::filesystem::file_size(ConfigFileName) != 146)
            return Fault("no whole default file where there was none");
        std::error_code error;
        std::filesystem::remove_all(ConfigFileName, error);
        std::filesystem::remove("linked.cfg", error);
    }
    if (!WhiteToMoveHash || !BlackToMoveHash || HashEntries < 1 ||
        HashSlots.Count != uint64_t(HashEntries))
        return Fault("unusable transposition tables");
    if (!PawnHash || PawnHashEntries < 1 || PawnSlots.Count != uint64_t(PawnHashEntries))
        return Fault("unusable pawn hash table");
    if (EgtbPath.empty()) return Fault("empty table directory");
    // A short think stores into and probes every table just sized (a new game would clear
    // them first, which at the default size costs more than the rest of the input).
    SetGamePosition(StartPositionText);
    CapDepth();
    uint32_t move = Think();
    if (!IsLegalGameMove(move)) return Fault("no legal move after reading the file");
    AllocateHash(SmallHash);
    AllocatePawnHash(SmallPawnHash);
    return nullptr;
}

// Any bytes as the files of one table: the first byte picks the table, the rest repeated make
// up every file of it. The table loads exactly when each of its files passes the check, and
// the root's on-disk reads agree with the check.
inline const char* FuzzTables(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    PrepareEngine();
    TRestoreEngine restore;
    ResetEngine();
    if (size == 0) return nullptr;
    const TTableUnit& unit = TableUnits[data[0] % TableCount];
    std::vector<uint8_t> bytes(size_t(unit.Bytes), 0);
    for (size_t i = 0; size > 1 && i < bytes.size(); i++) bytes[i] = data[1 + i % (size - 1)];
    const fs::path directory = Scratch() / "tables";
    std::error_code error;
    fs::remove_all(directory, error);
    fs::create_directories(directory, error);
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bool sound = true;
    for (int f = 0; f < unit.FileCount; f++) {
        WriteFile(directory / unit.Files[f], contents);
        sound = sound && TableFileSound(unit.Files[f], bytes);
    }
    SetEgtbPath(directory.string());
    ReleaseTables();
    const bool loaded = LoadTable(unit.Name);
    const std::string onDisk = std::string(unit.Name) + ".FTW";
    bool diskSound = false;
    if (unit.ThreePiece) {
        WriteFile(directory / onDisk, contents);
        diskSound = DiskTableSound(onDisk);
    }
    SetEgtbPath("\\");
    ReleaseTables();
    if (loaded != sound) return Fault(std::string(unit.Name) + " loaded against its check");
    if (unit.ThreePiece && diskSound != TableFileSound(onDisk, bytes))
        return Fault(onDisk + ": the disk check disagrees");
    return nullptr;
}

// Any bytes as "book.bk": every candidate the book offers must be a legal move of the game,
// and the game is followed through the book as the driver follows it.
inline const char* FuzzBook(const uint8_t* data, size_t size) {
    PrepareEngine();
    TRestoreEngine restore;
    ResetEngine();
    const std::filesystem::path path = Scratch() / "fuzzed.bk";
    WriteFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    if (!LoadBookFile(path.string())) return Fault("a book file that exists did not load");
    BookAvailable = true;
    NewGame();
    const char* fault = nullptr;
    for (int plies = 0; plies < 80 && !fault; plies++) {
        int32_t total = CollectBookMoves(PlayedMoves());
        int32_t sum = 0;
        for (int i = 1; i <= MaxBookCandidates && BookCandidates[i].Code; i++) {
            const TBookCandidate& candidate = BookCandidates[i];
            sum += candidate.Count;
            uint32_t word = CompleteBookMove(candidate.Code);
            if (candidate.Count < 1 || !LegalMoveFromText(MoveToText(word)))
                fault = Fault("book candidate " + MoveToText(word) + " is not a legal move");
        }
        if (fault) break;
        if (sum != total) return Fault("book total differs from its candidates' counts");
        if (total <= 1) break;
        uint32_t code = DrawBookCandidate(total);
        uint32_t word = code ? CompleteBookMove(code) : 0;
        if (!word || !IsBookMoveValid(SideToMove, word, 1)) return Fault("drawn move not valid");
        PlayGameMove(LegalMoveFromText(MoveToText(word)));
        RecordGamePosition();
        if (!GamePositionSound()) return Fault("book move broke the position");
    }
    return fault;
}

// Any bytes as the text after "bm", then the same bytes as a whole suite run by the runner.
inline const char* FuzzEpd(const uint8_t* data, size_t size) {
    PrepareEngine();
    TRestoreEngine restore;
    ResetEngine();
    std::string_view text(reinterpret_cast<const char*>(data), std::min(size, LongestInput));
    std::vector<TBestMove> moves;
    ParseBestMoves(text, moves);
    for (const TBestMove& move : moves)
        if (move.Kind < Pawn || move.Kind > King || move.Square < 0 || move.Square > 63)
            return Fault("best move out of range");
    const std::filesystem::path path = Scratch() / "fuzzed.epd";
    WriteFile(path, text);
    CapDepth();
    RunEpdTest(path.string(), 1);
    if (!GamePositionSound()) return Fault("suite run left a broken position");
    return nullptr;
}

} // namespace fuzz
