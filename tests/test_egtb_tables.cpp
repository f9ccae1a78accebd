// The generated endgame tables, read through the engine's own probes: well-known results,
// and agreement with the engine's move generator (every entry must follow from the entries
// of its successors), for every table in every orientation and both colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "board/platform.h"
#include "egtb/egtb.h"
#include "movegen/movegen.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// The tables are generated into the build directory, beside the engine, one level above the
// test program.
fs::path TableDirectory() {
    std::error_code error;
    const fs::path program = ProgramFile();
    for (fs::path dir : {program.parent_path().parent_path(), program.parent_path()})
        if (fs::exists(dir / "KQKR.bbw", error)) return dir;
    return {};
}

class EgtbTables : public testing::Test {
  protected:
    void SetUp() override {
        InitBoard();
        const fs::path dir = TableDirectory();
        ASSERT_FALSE(dir.empty()) << "the build generates the tables beside the engine";
        SetEgtbPath(dir.string());
        ReleaseTables();
    }
    void TearDown() override {
        ReleaseTables();
        SetEgtbPath("\\");
    }

    static std::vector<uint8_t> ReadFile(const std::string& name) {
        std::ifstream in(TableFilePath(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    static bool Set(const std::string& fen) {
        testing::internal::CaptureStdout();
        const bool accepted = SetPosition(fen);
        testing::internal::GetCapturedStdout();
        Tree[2] = Tree[1];
        return accepted;
    }
};

// Places men (signed piece codes) on an empty board without any set-up text.
bool Place(const std::vector<std::pair<int, int>>& men, int side) {
    for (int row = 0; row < 12; row++) PieceBoard(row) = 0;
    Bitboard used = 0;
    for (const auto& [code, square] : men) {
        if (used & Bit(square)) return false;
        if (std::abs(code) == Pawn && (square < 8 || square >= 56)) return false;
        used |= Bit(square);
        PieceBoard(KeyRow(std::abs(code), code < 0)) |= Bit(square);
    }
    RebuildDerivedBoards();
    SideToMove = side;
    Tree[1] = {};
    RecomputeGamePositionState(side);
    const int wk = FirstBit(WhiteKing), bk = FirstBit(BlackKing);
    if (Distance[wk][bk] <= 1) return false;
    return !(side == White ? AttackedByWhite(bk) : AttackedByBlack(wk)); // no king en prise
}

// Whether the tables say `who` wins the current position (`side` to move, at `ply`):
// 1 yes, 0 no, -1 when they cannot tell.
int Wins(int who, int side, int ply) {
    const int men = BitCount(Occupied);
    if (men == 2) return 0;
    const Bitboard minors = WhiteKnights | BlackKnights | WhiteBishops | BlackBishops;
    if (men == 3 && minors) return 0;
    const int v = ProbeBitbases(side, ply);
    if (v == NoTableScore) return -1;
    // A table that only knows the stronger side's wins says nothing about the minor piece's.
    const Bitboard mine = who == White ? WhitePieces : BlackPieces;
    const Bitboard theirs = who == White ? BlackPieces : WhitePieces;
    if (men == 4 && BitCount(mine) == 2 && BitCount(theirs) == 2 && (mine & minors) &&
        !(theirs & minors))
        return -1;
    return who == White ? v > 0 : v < 0;
}

// Checks the position against its successors; returns a description of a disagreement.
std::string CheckAgainstMoves(int side) {
    GenerateAll(side, 1);
    std::vector<int> after[2];
    bool anyMove = false;
    for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
        const uint32_t move = MoveList[1][i];
        if (MakeMove(side, move, 1)) {
            anyMove = true;
            for (int who : {White, Black}) after[who].push_back(Wins(who, side ^ 1, 2));
        }
        UnmakeMove(side, move, 1);
    }
    const bool inCheck =
        side == White ? AttackedByBlack(FirstBit(WhiteKing)) : AttackedByWhite(FirstBit(BlackKing));
    for (int who : {White, Black}) {
        const int now = Wins(who, side, 1);
        if (now < 0) continue;
        const auto& next = after[who];
        const bool someYes = std::count(next.begin(), next.end(), 1) > 0;
        const bool someNo = std::count(next.begin(), next.end(), 0) > 0;
        const bool someUnknown = std::count(next.begin(), next.end(), -1) > 0;
        const char* colour = who == White ? "White" : "Black";
        if (who == side) {
            if (now == 1 && !someYes && !someUnknown)
                return std::string(colour) + " wins, no move does";
            if (now == 0 && someYes) return std::string(colour) + " does not win, a move does";
        } else if (!anyMove) {
            if (now != int(inCheck)) return "mate or stalemate misjudged";
        } else {
            if (now == 1 && someNo) return std::string(colour) + " wins, a reply escapes";
            if (now == 0 && !someNo && !someUnknown)
                return std::string(colour) + " does not win, yet every reply loses";
        }
    }
    return {};
}

// Random men for a table: `strong` are the first-named side's men, `weak` the other's.
std::vector<std::pair<int, int>> RandomMen(std::mt19937& random, std::initializer_list<int> strong,
                                           std::initializer_list<int> weak, int strongColour) {
    std::vector<std::pair<int, int>> men;
    const int sign = strongColour == White ? 1 : -1;
    men.push_back({sign * King, int(random() % 64)});
    for (int kind : strong) men.push_back({sign * kind, int(random() % 64)});
    men.push_back({-sign * King, int(random() % 64)});
    for (int kind : weak) men.push_back({-sign * kind, int(random() % 64)});
    return men;
}

struct TMaterialCase {
    const char* Name;
    std::initializer_list<int> Strong, Weak;
};

const TMaterialCase AllTables[] = {
    {"KQK", {Queen}, {}},
    {"KRK", {Rook}, {}},
    {"KPK", {Pawn}, {}},
    {"KQKQ", {Queen}, {Queen}},
    {"KRKR", {Rook}, {Rook}},
    {"KRKN", {Rook}, {Knight}},
    {"KRKB", {Rook}, {Bishop}},
    {"KQKN", {Queen}, {Knight}},
    {"KQKB", {Queen}, {Bishop}},
    {"KQKR", {Queen}, {Rook}},
    {"KBNK", {Bishop, Knight}, {}},
    {"KBBK", {Bishop, Bishop}, {}},
    {"KPKN", {Pawn}, {Knight}},
    {"KPKB", {Pawn}, {Bishop}},
    {"KPKR", {Pawn}, {Rook}},
    {"KPKQ", {Pawn}, {Queen}},
    {"KPKP", {Pawn}, {Pawn}},
};

// The share of random legal positions that the tables call won for the stronger side.
double WonShare(std::initializer_list<int> strong, std::initializer_list<int> weak,
                bool strongToMove, bool (*accept)() = nullptr) {
    std::mt19937 random(11);
    int won = 0, total = 0;
    while (total < 1000) {
        const int colour = int(random() % 2);
        const int side = strongToMove ? colour : colour ^ 1;
        if (!Place(RandomMen(random, strong, weak, colour), side)) continue;
        if (accept && !accept()) continue;
        total++;
        won += Wins(colour, side, 1) == 1;
    }
    return double(won) / total;
}

} // namespace

TEST_F(EgtbTables, LongestMates) {
    for (const auto& [table, longest] : {std::pair{"KQK", 10}, {"KRK", 16}, {"KPK", 28}}) {
        int found = 0;
        for (const char* ext : {".ftw", ".ftb", ".FTW", ".FTB"}) {
            const std::vector<uint8_t> data = ReadFile(std::string(table) + ext);
            ASSERT_FALSE(data.empty()) << table << ext;
            for (uint8_t b : data)
                if (b >= 1 && b <= 122) found = std::max(found, int(b));
        }
        EXPECT_EQ(found, longest) << table;
    }
    EXPECT_EQ(ReadFile("kqk.ftw"), ReadFile("KQK.FTW"));
    EXPECT_EQ(ReadFile("krk.ftb"), ReadFile("KRK.ftb"));
}

TEST_F(EgtbTables, KingAndPawnClassics) {
    struct TCase {
        const char* Fen;
        int Expected; // sign of ProbeThreePieceFile for the side to move
    } cases[] = {
        {"4k3/8/4K3/8/4P3/8/8/8 b - - 0 1", -1}, // king on a key square: Black is mated
        {"4k3/8/4K3/8/4P3/8/8/8 w - - 0 1", 1},
        {"k7/8/8/8/8/8/P7/K7 w - - 0 1", 0}, // rook pawn, defender in the corner
        {"7k/8/8/8/8/8/7P/7K b - - 0 1", 0},
        {"7k/8/8/P7/8/8/8/K7 b - - 0 1", -1},   // the king is outside the pawn's square
        {"4k3/4P3/4K3/8/8/8/8/8 b - - 0 1", 0}, // stalemate
        {"8/8/8/8/8/8/4p3/4k1K1 b - - 0 1", 1}, // Black's pawn promotes with check... and wins
    };
    for (const TCase& c : cases) {
        ASSERT_TRUE(Set(c.Fen)) << c.Fen;
        const int v = ProbeThreePieceFile(SideToMove);
        ASSERT_NE(v, 127) << c.Fen;
        EXPECT_EQ((v > 0) - (v < 0), c.Expected) << c.Fen << " gives " << v;
        const int score = ProbeBitbases(SideToMove, 1);
        const int toMove = SideToMove == White ? score : -score;
        EXPECT_EQ((toMove > 0) - (toMove < 0), c.Expected) << c.Fen << " scores " << score;
    }
}

TEST_F(EgtbTables, FourManResults) {
    EXPECT_GT(WonShare({Queen}, {Rook}, true), 0.9);
    EXPECT_GT(WonShare({Queen}, {Rook}, false), 0.5);
    EXPECT_GT(WonShare({Bishop, Knight}, {}, true), 0.9);
    auto opposite = [] {
        const Bitboard b = WhiteBishops | BlackBishops;
        return (b & LightSquares) && (b & DarkSquares);
    };
    auto same = [] {
        return !((WhiteBishops | BlackBishops) & LightSquares) ||
               !((WhiteBishops | BlackBishops) & DarkSquares);
    };
    EXPECT_GT(WonShare({Bishop, Bishop}, {}, true, opposite), 0.9);
    EXPECT_EQ(WonShare({Bishop, Bishop}, {}, true, same), 0.0);
    EXPECT_EQ(WonShare({Bishop, Bishop}, {}, false, same), 0.0);
    EXPECT_LT(WonShare({Rook}, {Knight}, true), 0.6); // mostly drawn
}

TEST_F(EgtbTables, EnPassantIsValuedInPawnAgainstPawn) {
    // a2-a4 would run through if b4 could not take en passant; with the capture it is a draw.
    ASSERT_TRUE(Set("8/8/8/8/1p6/6k1/P7/K7 w - - 0 1"));
    EXPECT_EQ(ProbeBitbases(White, 1), 0);
    // After the double push the tables know nothing of the open capture.
    ASSERT_TRUE(Set("8/8/8/8/Pp6/6k1/8/K7 b - a3 0 1"));
    EXPECT_EQ(ProbeBitbases(Black, 1), NoTableScore);
    // The same men without the right: the pawn queens.
    ASSERT_TRUE(Set("8/8/8/8/Pp6/6k1/8/K7 b - - 0 1"));
    EXPECT_GT(ProbeBitbases(Black, 1), 1000);
}

TEST_F(EgtbTables, EveryUnitLoads) {
    for (const char* name : {"KQK",    "KRK",    "KPK",    "KQKQ",   "KRKR",   "KRKN",   "KRKB",
                             "KQKN",   "KQKB",   "KQKR",   "KBNK",   "KBBK",   "KPKNAB", "KPKNCD",
                             "KPKBAB", "KPKBCD", "KPKRAB", "KPKRCD", "KPKQAB", "KPKQCD", "KPKP"})
        EXPECT_TRUE(LoadTable(name)) << name;
    EXPECT_EQ(LoadedTableBytes(), 14731584); // the memory of every table loaded at once
}

TEST_F(EgtbTables, AgreeWithTheMoveGenerator) {
    const int perTable = SlowBuild ? 150 : 600;
    for (const TMaterialCase& table : AllTables) {
        std::mt19937 random(5);
        int checked = 0, failures = 0;
        while (checked < perTable) {
            const int colour = int(random() % 2), side = int(random() % 2);
            if (!Place(RandomMen(random, table.Strong, table.Weak, colour), side)) continue;
            checked++;
            const std::string fault = CheckAgainstMoves(side);
            if (!fault.empty() && failures++ < 3) {
                std::string men;
                for (int s = 0; s < 64; s++)
                    if (PieceAt(s)) men += std::to_string(PieceAt(s)) + charArray[s] + " ";
                ADD_FAILURE() << table.Name << ": " << fault << " in " << men
                              << (side == White ? "White" : "Black") << " to move";
            }
        }
    }
}

TEST_F(EgtbTables, DistancesAgreeWithTheMoveGenerator) {
    // Three men: the stored distance must be one more than the best successor's.
    for (const TMaterialCase& table : {AllTables[0], AllTables[1], AllTables[2]}) {
        std::mt19937 random(3);
        int checked = 0;
        while (checked < (SlowBuild ? 100 : 400)) {
            const int colour = int(random() % 2), side = int(random() % 2);
            if (!Place(RandomMen(random, table.Strong, table.Weak, colour), side)) continue;
            checked++;
            const int v = ProbeThreePieceFile(side);
            ASSERT_NE(v, 127) << table.Name;
            GenerateAll(side, 1);
            int best = -1000; // best successor for the mover, in "mates in n" (-n for mated)
            bool any = false;
            for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
                const uint32_t move = MoveList[1][i];
                if (MakeMove(side, move, 1)) {
                    any = true;
                    int u = ProbeThreePieceFile(side ^ 1);
                    if (u == 127) u = 0; // two kings, or king and minor against king
                    // The opponent mated in m means we mate in m + 1; its mate in m, mated in m.
                    const int ours = u == -126 ? 1 : u < 0 ? 1 - u : u > 0 ? -u : 0;
                    const auto rank = [](int x) {
                        return x > 0 ? 1000 - x : x < 0 ? -1000 - x : 0;
                    };
                    if (best == -1000 || rank(ours) > rank(best)) best = ours;
                }
                UnmakeMove(side, move, 1);
            }
            if (!any) {
                EXPECT_TRUE(v == -126 || v == 0) << table.Name;
                continue;
            }
            EXPECT_EQ(v, best) << table.Name << " position " << checked;
        }
    }
}
