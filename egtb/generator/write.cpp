// The files the engine reads: each entry of each file decoded into its position, looked up in
// the solved materials and written as a distance byte, a win bit or (four men) plies to mate;
// then a sample of real positions indexed the way the engine indexes them is checked against
// the written files.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "board/savefile.h"
#include "board/tables.h"
#include "egtb/egtb.h"
#include "egtb/generator/generator.h"

namespace {

// Turns solved materials into files by running through file entries rather than positions:
// LayoutOf derives the index scheme from a table's name, EntryPosition inverts it for each entry,
// and EntryValue looks the position up and encodes the result. CheckFile then goes the other way,
// from random positions through the engine's index functions to the stored value. WriteAllFiles
// drives this with worker threads that each build, check and write one output at a time. The
// materials must be solved and SymPairSquares filled before the workers start, because they read
// both without a lock.
enum TIndexShape : int { Piece3, Piece4, Pawn3, Pawn4First, Pawn4Second };

// EntryValue tests `Distances` before `Bits`; with both false an entry is a byte counting moves.
// `Suffix` does more than name the file, as LayoutOf picks the half of the table from it.
struct TOutput {
    std::string Table;                  // e.g. "KRKP" (first-named side first)
    std::string Suffix;                 // "AB", "CD" or ""
    bool SecondToMove;                  // ".ftb" / ".bbb"
    bool Bits;                          // bitbase instead of distance bytes
    std::vector<std::string> FileNames; // the same contents under every spelling
    bool Distances = false;             // four-man plies to mate (".dtw" / ".dtb")
};

// `Entries` counts what this file holds and `Offset` is the table index of its first entry, so
// entry 0 of a "CD" file is table index PawnHalfEntries.
struct TLayout {
    TIndexShape Shape;
    int FirstKinds[2], FirstCount; // men of the first-named side other than the king
    int SecondKinds[1], SecondCount;
    int64_t Entries, Offset;
};

// Pair numbers run from 1 to 462, which leaves row 0 unused; EntryPosition adds 1 to its
// zero-based quotient for that reason.
int SymPairSquares[463][2]; // SymKingPairIndex number -> (triangle square, second king)

// Plies to mate of a win or loss as stored in a distance file; the parity tells which.
int DistanceByte(uint8_t result, int plies) {
    if (result != Win && result != Loss) return result == Draw ? DrawDistance : NoDistance;
    if (plies >= DrawDistance) {
        RecordFailure("a distance of " + std::to_string(plies) + " plies does not fit a byte");
        return NoDistance;
    }
    return plies;
}

TLayout LayoutOf(const TOutput& out) {
    TLayout layout{};
    const std::string& name = out.Table;
    // The search starts at 1 to pass the first king. In "KRKP" it finds 2, giving a rook to the
    // first side and a pawn to the second; in "KBNK" it finds 3, giving two men to the first and
    // none to the second.
    const size_t second = name.find('K', 1);
    for (size_t i = 1; i < second; i++)
        layout.FirstKinds[layout.FirstCount++] = KindFromLetter(name[i]);
    for (size_t i = second + 1; i < name.size(); i++)
        layout.SecondKinds[layout.SecondCount++] = KindFromLetter(name[i]);
    const bool pawns = name.find('P') != std::string::npos;
    const int men = 2 + layout.FirstCount + layout.SecondCount;
    if (!pawns) {
        layout.Shape = men == 3 ? Piece3 : Piece4;
        layout.Entries = men == 3 ? 462 * 64 : 462 * 4096;
    } else if (men == 3) {
        layout.Shape = Pawn3;
        layout.Entries = 24 * 3612;
    } else {
        // The pawn that supplies the slot decides the shape, and the first side's pawn has
        // precedence, so KPKP is Pawn4First with the black pawn as the free man.
        layout.Shape = layout.FirstKinds[0] == Pawn ? Pawn4First : Pawn4Second;
        // A slot spans 3612 king pairs times 64 squares of the free man, which is 231168 entries.
        layout.Entries = out.Suffix.empty() ? 24 * 231168 : PawnHalfEntries;
        layout.Offset = out.Suffix == "CD" ? PawnHalfEntries : 0;
    }
    return layout;
}

// The position of a file entry with the first-named side as White; false if there is none.
bool EntryPosition(const TLayout& layout, int64_t entry, TGenPos& pos) {
    // Works on the index in the whole table, so both halves of a pawn table share the arithmetic
    // below.
    const int64_t index = entry + layout.Offset;
    int squares[4], kinds[4] = {King, King, 0, 0}, colours[4] = {White, Black, White, White};
    int men = 2;
    auto add = [&](int kind, int colour, int square) {
        kinds[men] = kind;
        colours[men] = colour;
        squares[men++] = square;
    };
    // Slots cover the four left files with six ranks each: slot 7 is file 1, rank 2, square 17.
    auto pawnSquare = [](int slot) { return 8 * (slot % 6 + 1) + slot / 6; };
    switch (layout.Shape) {
    case Piece3:
    case Piece4: {
        // The index is made of pair, first man and second man, the last changing fastest. For
        // Piece4, index 5000 gives pair 2, the first man on 14 and the second on 8.
        const int64_t perPair = layout.Shape == Piece3 ? 64 : 4096;
        const int pair = int(index / perPair) + 1;
        squares[0] = SymPairSquares[pair][0];
        squares[1] = SymPairSquares[pair][1];
        const int p = layout.Shape == Piece3 ? int(index % 64) : int(index / 64 % 64);
        add(layout.FirstKinds[0], White, p);
        if (layout.Shape == Piece4) {
            if (layout.FirstCount == 2)
                add(layout.FirstKinds[1], White, int(index % 64));
            else
                add(layout.SecondKinds[0], Black, int(index % 64));
        }
        break;
    }
    case Pawn3: {
        const int pair = int(index % 3612) + 1;
        squares[0] = KingPairSquare(pair, 0);
        squares[1] = KingPairSquare(pair, 1);
        add(Pawn, White, pawnSquare(int(index / 3612)));
        break;
    }
    default: {
        // Index 231298 gives slot 1 and rest 130, hence king pair 3 and the free man on 2, with
        // the pawn on 16.
        const int slot = int(index / 231168), rest = int(index % 231168);
        const int pair = rest / 64 + 1, x = rest % 64;
        squares[0] = KingPairSquare(pair, 0);
        squares[1] = KingPairSquare(pair, 1);
        if (layout.Shape == Pawn4First) {
            add(Pawn, White, pawnSquare(slot));
            add(layout.SecondKinds[0], Black, x);
        } else {
            add(layout.FirstKinds[0], White, x);
            // The slot square is used as it stands for a black pawn too; the board is not turned.
            add(Pawn, Black, pawnSquare(slot));
        }
    }
    }
    pos.Count = men;
    // The index also numbers arrangements that cannot exist, with two men on one square or a free
    // pawn on an end rank. They are refused here, and BuildFile leaves its filler value in their
    // entries.
    for (int i = 0; i < men; i++) {
        pos.Man[i] = {int8_t(kinds[i]), int8_t(colours[i]), int8_t(squares[i])};
        for (int j = 0; j < i; j++)
            if (squares[i] == squares[j]) return false;
        if (kinds[i] == Pawn && (squares[i] < 8 || squares[i] >= 56)) return false;
    }
    return true;
}

// The byte or bit of a position with `side` to move, the first-named side being White.
int EntryValue(const TOutput& out, const TGenPos& pos, int side) {
    int plies = 0;
    const uint8_t r = ResultOf(pos, side, &plies);
    const bool firstWins = side == White ? r == Win : r == Loss;
    if (out.Distances) return DistanceByte(r, plies);
    if (out.Bits) return firstWins ? 1 : 0;
    if (r == Win) return (plies + 1) / 2;
    if (r == Loss) return plies == 0 ? MatedNowByte : plies / 2;
    return r == Draw ? 0 : NoThreePieceResult;
}

// The side that has just moved may not have left its king in check.
bool Legal(const TGenPos& pos, int side) {
    return Distance[pos.Man[0].Square][pos.Man[1].Square] > 1 && !InCheck(pos, side ^ 1);
}

std::vector<uint8_t> BuildFile(const TOutput& out) {
    const TLayout layout = LayoutOf(out);
    const int side = out.SecondToMove ? Black : White;
    const uint8_t empty = out.Bits ? 0 : out.Distances ? NoDistance : uint8_t(NoThreePieceResult);
    std::vector<uint8_t> data(size_t(out.Bits ? layout.Entries / 8 : layout.Entries), empty);
    for (int64_t entry = 0; entry < layout.Entries; entry++) {
        TGenPos pos;
        if (!EntryPosition(layout, entry, pos) || !Legal(pos, side)) continue;
        const int value = EntryValue(out, pos, side);
        if (!out.Bits)
            data[size_t(entry)] = uint8_t(value);
        else if (value)
            data[size_t(entry / 8)] |= uint8_t(1 << (entry % 8));
    }
    return data;
}

// The engine's piece list of one colour of a generator position.
EgtbPieses ListOf(const TGenPos& pos, int colour) {
    EgtbPieses list{};
    int n = 0;
    // Grouping by kind and sorting by square within a kind makes the list independent of slot
    // order: bishops on 42 and 10 are listed as 10, 42.
    for (int kind : {King, Queen, Rook, Bishop, Knight, Pawn}) {
        const int start = n;
        for (int i = 0; i < pos.Count; i++)
            if (pos.Man[i].Colour == colour && pos.Man[i].Kind == kind)
                list[size_t(n++)] = {kind, pos.Man[i].Square};
        std::sort(list.begin() + start, list.begin() + n,
                  [](const TEgtbMan& a, const TEgtbMan& b) { return a.Square < b.Square; });
    }
    return list;
}

// Real positions in every orientation and either colour for the first-named side, indexed
// as the engine's probe indexes them: each must find its own result in the file.
int64_t CheckFile(const TOutput& out, const std::vector<uint8_t>& data, int samples) {
    const TLayout layout = LayoutOf(out);
    // The seed comes from the file name alone, so the samples do not depend on which thread takes
    // the file.
    std::mt19937_64 random(std::hash<std::string>{}(out.FileNames[0]));
    int64_t failures = 0;
    for (int n = 0; n < samples; n++) {
        const int firstColour = int(random() % 2);
        TGenPos pos{};
        pos.Count = 2;
        // The kings go in by colour whichever side is named first, because InCheck finds them by
        // slot.
        pos.Man[0] = {King, White, 0};
        pos.Man[1] = {King, Black, 0};
        for (int i = 0; i < layout.FirstCount; i++)
            pos.Man[pos.Count++] = {int8_t(layout.FirstKinds[i]), int8_t(firstColour), 0};
        for (int i = 0; i < layout.SecondCount; i++)
            pos.Man[pos.Count++] = {int8_t(layout.SecondKinds[i]), int8_t(firstColour ^ 1), 0};
        Bitboard used = 0;
        bool ok = true;
        for (int i = 0; i < pos.Count; i++) {
            // A draw that clashes is dropped, not repeated, so fewer than `samples` positions are
            // really compared.
            int square = int(random() % 64);
            if (used & Bit(square)) ok = false;
            if (pos.Man[i].Kind == Pawn && (square < 8 || square >= 56)) ok = false;
            used |= Bit(square);
            pos.Man[i].Square = int8_t(square);
        }
        // `SecondToMove` speaks of the named sides, so it has to be turned into a real colour.
        const int side = out.SecondToMove ? firstColour ^ 1 : firstColour;
        if (!ok || !Legal(pos, side)) continue;
        const EgtbPieses first = ListOf(pos, firstColour), second = ListOf(pos, firstColour ^ 1);
        const bool pawns = out.Table.find('P') != std::string::npos;
        const int index = pawns ? PawnTableIndex(first, second, firstColour == Black)
                                : PieceTableIndex(first, second);
        const int64_t entry = int64_t(index) - layout.Offset;
        // The marker is compared with the raw index, before the offset could hide it. Positions
        // that belong to the other half of a table fall outside the range and are skipped.
        if (index == NoTableScore || entry < 0 || entry >= layout.Entries) continue;
        // The expected entry: the real position seen with the first-named side as White.
        const TGenPos seen = firstColour == White ? pos : SwapColours(pos);
        const int expected = EntryValue(out, seen, out.SecondToMove ? Black : White);
        const int stored =
            out.Bits ? (data[size_t(entry / 8)] >> (entry % 8)) & 1 : data[size_t(entry)];
        // Each mismatch is counted, but only the first five are printed.
        if (stored != expected) {
            if (failures++ < 5)
                std::fprintf(stderr, "%s: entry %lld of %s holds %d, expected %d\n",
                             out.FileNames[0].c_str(), (long long)entry, PositionText(pos).c_str(),
                             stored, expected);
        }
    }
    return failures;
}

std::vector<TOutput> Outputs() {
    std::vector<TOutput> outputs;
    for (const char* table : {"KQK", "KRK", "KPK"}) {
        const std::string t = table;
        std::string lower = t;
        for (char& c : lower) c = char(c - 'A' + 'a');
        for (bool second : {false, true}) {
            const char* ext = second ? ".ftb" : ".ftw";
            const char* upper = second ? ".FTB" : ".FTW";
            TOutput out{t, "", second, false, {t + ext, t + upper}};
            if (t != "KPK") out.FileNames.push_back(lower + ext);
            outputs.push_back(out);
        }
    }
    // Adds a pair of outputs, one for each side to move.
    auto bitbase = [&](const std::string& table, const std::string& suffix) {
        for (bool second : {false, true})
            outputs.push_back(
                {table, suffix, second, true, {table + suffix + (second ? ".bbb" : ".bbw")}});
    };
    for (const char* table :
         {"KQKQ", "KRKR", "KRKN", "KRKB", "KQKN", "KQKB", "KQKR", "KRKQ", "KBNK", "KBBK"})
        bitbase(table, "");
    // The suffix makes LayoutOf give each of these files half of the table; KPKP below has none
    // and stays whole.
    for (const char* table : {"KPKN", "KPKB", "KPKR", "KRKP", "KPKQ", "KQKP"})
        for (const char* half : {"AB", "CD"}) bitbase(table, half);
    bitbase("KPKP", "");
    for (const char* table : DistanceTables)
        for (bool second : {false, true}) {
            TOutput out{
                table, "", second, false, {std::string(table) + (second ? ".dtb" : ".dtw")}};
            out.Distances = true;
            outputs.push_back(out);
        }
    return outputs;
}

} // namespace

bool WriteTableFile(const std::string& directory, const std::string& name,
                    const std::vector<uint8_t>& data, std::string& reason) {
    const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    return SaveWholeFile(directory + "/" + name, bytes, reason);
}

bool OutputDirectoryUsable(const std::string& directory, std::string& reason) {
    // The outcome of creating the directory is not judged by itself; the test that follows
    // decides, so a directory that was there before is accepted.
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (!std::filesystem::is_directory(directory, error)) {
        reason = error ? error.message() : "not a directory";
        return false;
    }
    // A file made and taken away again: the only sure test that the tables can be written.
    const std::string probe = ".egtbgen-probe";
    if (!WriteTableFile(directory, probe, {}, reason)) return false;
    // A failed removal is ignored, as the write has already proved what was asked.
    std::filesystem::remove(directory + "/" + probe, error);
    return true;
}

bool WriteAllFiles(const std::string& directory, int threads) {
    for (int t = 0; t < 10; t++) {
        static constexpr int Triangle[10] = {A1, B1, C1, D1, B2, C2, D2, C3, D3, D4};
        for (int k2 = 0; k2 < 64; k2++) {
            const int pair = SymKingPairIndex[t][k2];
            if (pair == NoIndex) continue;
            SymPairSquares[pair][0] = Triangle[t];
            SymPairSquares[pair][1] = k2;
        }
    }
    const std::vector<TOutput> outputs = Outputs();
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    std::mutex printing;
    auto work = [&]() {
        for (int i = next++; i < int(outputs.size()) && !GenerationFailed(); i = next++) {
            const TOutput& out = outputs[size_t(i)];
            const std::vector<uint8_t> data = BuildFile(out);
            if (GenerationFailed()) return; // the data may be wrong: no file of it
            const int64_t failures = CheckFile(out, data, 200000);
            bool written = true;
            for (const std::string& name : out.FileNames) {
                std::string reason;
                if (WriteTableFile(directory, name, data, reason)) continue;
                written = false;
                const std::lock_guard<std::mutex> lock(printing);
                std::fprintf(stderr, "cannot write %s/%s: %s\n", directory.c_str(), name.c_str(),
                             reason.c_str());
            }
            if (failures || !written) ok = false;
            if (!written) continue; // only what is on disk is reported as written
            const std::lock_guard<std::mutex> lock(printing);
            std::printf("wrote %-12s %8zu bytes%s\n", out.FileNames[0].c_str(), data.size(),
                        failures ? "  (SELF-CHECK FAILED)" : "");
            std::fflush(stdout);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) pool.emplace_back(work);
    for (std::thread& thread : pool) thread.join();
    return ok;
}
