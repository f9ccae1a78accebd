// Endgame-table files: names and places, the presence check, the root's on-disk probe, the
// lazy loading with its size checks, the release, how the in-memory probe reads entries, and
// a file of another material refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include <unistd.h>

#include "board/platform.h"
#include "board/position.h"
#include "egtb/egtb.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

class EgtbFiles : public testing::Test {
  protected:
    fs::path Directory;

    void SetUp() override {
        InitBoard();
        // One directory per process and test, so that parallel runs never share files.
        Directory = fs::temp_directory_path() /
                    ("vexil-egtb-" + std::to_string(getpid()) + "-" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Directory);
        fs::create_directories(Directory);
        SetEgtbPath(Directory.string());
        ReleaseTables();
    }

    void TearDown() override {
        ReleaseTables();
        SetEgtbPath("\\");
        fs::remove_all(Directory);
    }

    // A table file of `size` bytes, all `fill` except the given bytes, and except the entries
    // the engine checks before it trusts a file, which hold what a real table holds there.
    void Write(const std::string& name, size_t size, const std::map<int64_t, int>& bytes = {},
               int fill = 0) {
        std::string data(size, char(fill));
        const bool bits = name.find(".bb") != std::string::npos;
        for (const TTableCheck& check : TableCheckEntries(name)) {
            const int64_t at = bits ? check.Entry / 8 : check.Entry;
            if (at < 0 || size_t(at) >= size) continue;
            char& byte = data[size_t(at)];
            const char bit = char(1 << (check.Entry % 8));
            byte = !bits ? char(check.Value) : check.Value ? char(byte | bit) : char(byte & ~bit);
        }
        for (const auto& [offset, value] : bytes)
            if (offset >= 0 && size_t(offset) < size) data[size_t(offset)] = char(value);
        std::ofstream(Directory / name, std::ios::binary) << data;
    }

    // A file the build generated, under its own name or another.
    void Copy(const char* from, const char* to) {
        fs::copy_file(BuildDirectory() / from, Directory / to);
    }

    // A bitbase file with the given entries set.
    void WriteBits(const std::string& name, size_t size, std::initializer_list<int64_t> entries) {
        std::map<int64_t, int> bytes;
        for (int64_t e : entries)
            if (e >= 0) bytes[e / 8] |= 1 << (e % 8);
        Write(name, size, bytes);
    }

    // Sets the position; the probe at `ply` then sees the same record as the game position.
    void Set(const std::string& fen, int ply = 1) {
        testing::internal::CaptureStdout();
        const bool accepted = SetPosition(fen);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(accepted) << fen;
        Tree[ply] = Tree[1];
    }

    static int WhiteFirstIndex() {
        EgtbPieses white, black;
        BuildPieceLists(white, black);
        return PieceTableIndex(white, black);
    }
    static int BlackFirstIndex() {
        EgtbPieses white, black;
        BuildPieceLists(white, black);
        return PieceTableIndex(black, white);
    }
    static int PawnIndex(bool blackFirst) {
        EgtbPieses white, black;
        BuildPieceLists(white, black);
        return blackFirst ? PawnTableIndex(black, white, true)
                          : PawnTableIndex(white, black, false);
    }
};

constexpr size_t ThreeMan = 29568, ThreeManPawn = 86688, FourMan = 236544, Half = 346752;
constexpr size_t Whole = 693504;
constexpr const char* KQKWhiteToMove = "8/8/8/4k3/8/8/8/KQ6 w - - 0 1";
constexpr const char* KQKBlackToMove = "8/8/8/4k3/8/8/8/KQ6 b - - 0 1";

} // namespace

TEST_F(EgtbFiles, DirectoryNames) {
    SetEgtbPath("\\");
    EXPECT_EQ(TableFilePath("KQK.ftw"), "KQK.ftw");
    SetEgtbPath("tables");
    EXPECT_EQ(TableFilePath("KQK.ftw"), std::string("tables") + PathSeparator + "KQK.ftw");
    SetEgtbPath("tables/");
    EXPECT_EQ(TableFilePath("KQK.ftw"), "tables/KQK.ftw");
    SetEgtbPath(""); // never the root of the file system
    EXPECT_EQ(TableFilePath("KQK.ftw"), "KQK.ftw");
}

TEST_F(EgtbFiles, PresenceNeedsTheFourLowerCaseFiles) {
    for (const char* name : {"KQK.FTW", "KQK.FTB", "KRK.FTW", "KRK.FTB", "KQK.ftw", "KQK.ftb"})
        Write(name, ThreeMan);
    if (fs::exists(Directory / "kqk.ftw"))
        GTEST_SKIP() << "a file system that ignores case has every spelling of a name at once";
    EXPECT_FALSE(CheckTablesPresent());
    for (const char* name : {"kqk.ftw", "kqk.ftb", "krk.ftw"}) Write(name, ThreeMan);
    EXPECT_FALSE(CheckTablesPresent());
    Write("krk.ftb", ThreeMan);
    EXPECT_TRUE(CheckTablesPresent()); // the KPK files are not required
    EXPECT_TRUE(TableFilesExist("KQK"));
    EXPECT_FALSE(TableFilesExist("KPK"));
}

TEST_F(EgtbFiles, OnDiskProbeReadsOneByte) {
    Set(KQKWhiteToMove);
    const int index = WhiteFirstIndex();
    // Queen side to move: the ".FTW" file; lone king to move: ".FTB" through the reversed name.
    Write("KQK.FTW", ThreeMan, {{index, 5}}, 127);
    Write("KQK.FTB", ThreeMan, {{index, 7}}, 127);
    EXPECT_EQ(ProbeThreePieceFile(White), 5);
    Set(KQKBlackToMove);
    EXPECT_EQ(ProbeThreePieceFile(Black), -7);

    struct TCase {
        int Byte, Expected;
    } lone[] = {{126, -126}, {0, 0}, {123, 0}, {125, 0}, {122, -122}, {127, 127}, {200, 127}};
    for (const TCase& c : lone) {
        Write("KQK.FTB", ThreeMan, {{index, c.Byte}}, 127);
        EXPECT_EQ(ProbeThreePieceFile(Black), c.Expected) << c.Byte;
    }

    // A 123 in the ".FTW" file is a draw even though no reversed-name files exist.
    Set(KQKWhiteToMove);
    Write("KQK.FTW", ThreeMan, {{index, 123}}, 127);
    EXPECT_EQ(ProbeThreePieceFile(White), 0);
    // Bytes that are no distance carry no information.
    Write("KQK.FTW", ThreeMan, {{index, 200}}, 127);
    EXPECT_EQ(ProbeThreePieceFile(White), 127);
    // A file shorter than the offset, or a missing partner file, gives nothing.
    Write("KQK.FTW", size_t(index), {}, 5);
    EXPECT_EQ(ProbeThreePieceFile(White), 127);
    fs::remove(Directory / "KQK.FTB");
    Write("KQK.FTW", ThreeMan, {{index, 5}}, 127);
    EXPECT_EQ(ProbeThreePieceFile(White), 127);
    // No table for this material at all.
    Set("8/8/8/4k3/8/8/8/KN6 w - - 0 1");
    EXPECT_EQ(ProbeThreePieceFile(White), 127);
}

TEST_F(EgtbFiles, OnDiskProbeFlipsABlackPawn) {
    Set("6k1/4p3/8/8/8/8/8/1K6 b - - 0 1");
    const int index = PawnIndex(true);
    ASSERT_EQ(index / 3612, 18); // e7 flipped to e2 and mirrored to d2
    Write("KPK.FTW", ThreeManPawn, {{index, 9}}, 127);
    Write("KPK.FTB", ThreeManPawn, {{index, 4}}, 127);
    EXPECT_EQ(ProbeThreePieceFile(Black), 9);
    Set("6k1/4p3/8/8/8/8/8/1K6 w - - 0 1");
    EXPECT_EQ(ProbeThreePieceFile(White), -4);
}

TEST_F(EgtbFiles, ThreeManScores) {
    Set(KQKWhiteToMove, 10);
    const int index = WhiteFirstIndex();
    Write("KQK.ftw", ThreeMan, {{index, 5}}, 127);
    Write("KQK.ftb", ThreeMan, {{index, 126}}, 127);
    EXPECT_EQ(ProbeBitbases(White, 10), 32681); // 32700 - 10 - 10 + 1
    Set(KQKBlackToMove, 7);
    EXPECT_EQ(ProbeBitbases(Black, 7), 32701 - 7);

    // The queen on Black's side: the same table read with Black first.
    Set("6kq/8/8/8/8/8/8/3K4 b - - 0 1", 10);
    const int blackIndex = BlackFirstIndex();
    ReleaseTables();
    Write("KQK.ftw", ThreeMan, {{blackIndex, 5}}, 127);
    EXPECT_EQ(ProbeBitbases(Black, 10), -32681); // 10 + 10 - 32700 - 1

    // Which stored values each table decodes.
    struct TCase {
        const char* Table;
        const char* Fen;
        bool BlackStrong;
        int Byte, Expected;
    } cases[] = {
        {"KQK", KQKWhiteToMove, false, 127, NoTableScore},
        {"KQK", KQKWhiteToMove, false, 125, 0},
        {"KQK", KQKWhiteToMove, false, 123, 0},
        {"KQK", KQKWhiteToMove, false, 110, NoTableScore},
        {"KRK", "8/8/8/4k3/8/8/8/KR6 w - - 0 1", false, 110, 32700 - 3 - 220 + 1},
        {"KQK", "6kq/8/8/8/8/8/8/3K4 b - - 0 1", true, 110, 3 + 220 - 32700 - 1},
        {"KPK", "6k1/4p3/8/8/8/8/8/1K6 b - - 0 1", true, 110, NoTableScore},
        {"KPK", "6k1/4p3/8/8/8/8/8/1K6 b - - 0 1", true, 99, 3 + 198 - 32700 - 1},
        {"KPK", "1k6/8/8/8/8/8/4P3/6K1 b - - 0 1", false, 126, 32701 - 3},
    };
    for (const TCase& c : cases) {
        Set(c.Fen, 3);
        ReleaseTables();
        const bool pawn = std::string(c.Table) == "KPK";
        const int i = pawn            ? PawnIndex(c.BlackStrong)
                      : c.BlackStrong ? BlackFirstIndex()
                                      : WhiteFirstIndex();
        const size_t size = pawn ? ThreeManPawn : ThreeMan;
        Write(std::string(c.Table) + ".ftw", size, {{i, c.Byte}}, 127);
        Write(std::string(c.Table) + ".ftb", size, {{i, c.Byte}}, 127);
        EXPECT_EQ(ProbeBitbases(SideToMove, 3), c.Expected) << c.Table << " " << c.Byte;
    }
}

TEST_F(EgtbFiles, FourManLookups) {
    // Black to move against a queen with a rook: "KRKQ.bbw" says whether Black wins.
    Set("2r4k/8/8/8/8/8/8/K2Q4 b - - 0 1");
    const int wi = WhiteFirstIndex(), bi = BlackFirstIndex();
    WriteBits("KQKR.bbw", FourMan, {});
    WriteBits("KQKR.bbb", FourMan, {});
    WriteBits("KRKQ.bbw", FourMan, {bi});
    WriteBits("KRKQ.bbb", FourMan, {});
    EXPECT_EQ(ProbeBitbases(Black, 1), 2 * 7 + 0 - 1200); // 2D + C(WK) - 1200
    // Not set: the other side's win is read from the ".bbb" file named with it first.
    ReleaseTables();
    WriteBits("KRKQ.bbw", FourMan, {});
    WriteBits("KQKR.bbb", FourMan, {wi});
    EXPECT_EQ(ProbeBitbases(Black, 1), 1200 - 2 * 7 - 0);
    ReleaseTables();
    WriteBits("KQKR.bbb", FourMan, {});
    EXPECT_EQ(ProbeBitbases(Black, 1), 0);

    // One-sided: rook against knight, shaded by the knight's distance from its king.
    Set("7k/6n1/8/8/8/8/8/K2R4 w - - 0 1");
    WriteBits("KRKN.bbw", FourMan, {WhiteFirstIndex()});
    WriteBits("KRKN.bbb", FourMan, {});
    EXPECT_EQ(ProbeBitbases(White, 1), 1200 - 14 - 0 + 5 * 1);
    Set("7k/6n1/8/8/8/8/8/K2R4 b - - 0 1");
    EXPECT_EQ(ProbeBitbases(Black, 1), 0);

    // Not covered, or no entry.
    Set("7k/8/8/8/8/8/8/KRB5 w - - 0 1");
    EXPECT_EQ(ProbeBitbases(White, 1), NoTableScore);
    Set("7k/8/8/8/8/8/8/K2R3n w - - 0 1");
    fs::remove(Directory / "KRKN.bbb");
    ReleaseTables();
    EXPECT_EQ(ProbeBitbases(White, 1), NoTableScore);
}

TEST_F(EgtbFiles, PawnFileChoosesTheHalf) {
    Set("7k/8/8/8/8/8/4P3/K6n w - - 0 1"); // e-file: the CD half
    const int e = PawnIndex(false);
    ASSERT_GE(e, PawnHalfEntries);
    WriteBits("KPKNCD.bbw", Half, {e - PawnHalfEntries});
    WriteBits("KPKNCD.bbb", Half, {});
    EXPECT_EQ(ProbeBitbases(White, 1), 1200 + 2 * 4 + 10 * 1); // d(WK, pawn) = 4, WK on rank 1
    Set("7k/8/8/8/8/8/7P/K6n w - - 0 1");                      // h-file: the AB half, not there yet
    EXPECT_EQ(ProbeBitbases(White, 1), NoTableScore);
    WriteBits("KPKNAB.bbw", Half, {PawnIndex(false)});
    WriteBits("KPKNAB.bbb", Half, {});
    EXPECT_EQ(ProbeBitbases(White, 1), 1200 + 2 * 7 + 10);

    // Pawn against pawn: White to move wins per "KPKP.bbw" with White first.
    Set("8/3p4/8/8/8/8/4P3/K6k w - - 0 1");
    WriteBits("KPKP.bbw", Whole, {PawnIndex(false)});
    WriteBits("KPKP.bbb", Whole, {});
    EXPECT_EQ(ProbeBitbases(White, 1), 10 * 2 + 2 * 4 + 10 * 7 - 2 * 6 + 1110);

    // An open en-passant capture is a position the tables do not describe.
    Set("7k/8/8/3pP3/8/8/8/K7 w - d6 0 1");
    WriteBits("KPKP.bbw", Whole, {PawnIndex(false)});
    EXPECT_EQ(ProbeBitbases(White, 1), NoTableScore);
}

TEST_F(EgtbFiles, LoadingChecksEveryFileSize) {
    Set("2r4k/8/8/8/8/8/8/K2Q4 w - - 0 1");
    for (const char* name : {"KQKR.bbw", "KQKR.bbb", "KRKQ.bbw"}) WriteBits(name, FourMan, {});
    Write("KRKQ.bbb", FourMan - 1);
    EXPECT_EQ(ProbeBitbases(White, 1), NoTableScore);
    EXPECT_FALSE(LoadTable("KQKR"));
    EXPECT_EQ(LoadedTableBytes(), 0);
    Write("KRKQ.bbb", FourMan + 1); // a longer file is no more this table than a shorter one
    EXPECT_FALSE(LoadTable("KQKR"));
    EXPECT_EQ(LoadedTableBytes(), 0);
    Write("KRKQ.bbb", FourMan);
    EXPECT_TRUE(LoadTable("KQKR"));
    EXPECT_EQ(LoadedTableBytes(), int64_t(4 * FourMan));
    EXPECT_EQ(ProbeBitbases(White, 1), 0);
    EXPECT_FALSE(LoadTable("KQKX"));

    // The halves load independently.
    for (const char* name : {"KPKRAB.bbw", "KPKRAB.bbb", "KRKPAB.bbw", "KRKPAB.bbb", "KPKRCD.bbb",
                             "KRKPCD.bbw", "KRKPCD.bbb"})
        WriteBits(name, Half, {});
    EXPECT_TRUE(LoadTable("KPKRAB"));
    EXPECT_FALSE(LoadTable("KPKRCD"));
}

TEST_F(EgtbFiles, ReleaseDropsEverything) {
    Set(KQKWhiteToMove);
    const int index = WhiteFirstIndex();
    Write("KQK.ftw", ThreeMan, {{index, 5}}, 127);
    Write("KQK.ftb", ThreeMan, {}, 127);
    EXPECT_EQ(ProbeBitbases(White, 1), 32700 - 1 - 10 + 1);
    Write("KQK.ftw", ThreeMan, {{index, 3}}, 127);
    EXPECT_EQ(ProbeBitbases(White, 1), 32700 - 1 - 10 + 1); // still the loaded copy
    ReleaseTables();
    EXPECT_EQ(LoadedTableBytes(), 0);
    EXPECT_EQ(ProbeBitbases(White, 1), 32700 - 1 - 6 + 1); // read again from disk
    fs::remove(Directory / "KQK.ftb");
    ReleaseTables();
    EXPECT_EQ(ProbeBitbases(White, 1), NoTableScore);
}

// K+Q v K copied under the K+R v K names: the root used to read a mate in 7 where the rook's
// own table says 11. Refused, the probe answers nothing.
TEST_F(EgtbFiles, SwappedMaterial) {
    Copy("KQK.FTW", "KRK.FTW");
    Copy("KQK.FTB", "KRK.FTB");
    ASSERT_TRUE(SetPosition("8/8/8/3k4/8/8/8/R3K3 w - -"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ProbeThreePieceFile(White), NoThreePieceResult);
    EXPECT_EQ(ProbeThreePieceFile(White), NoThreePieceResult);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              TableFilePath("KRK.FTW") +
                  " holds no table (zero-filled, damaged or of another material): ignored\n");
}
