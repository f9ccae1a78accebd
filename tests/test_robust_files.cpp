// The engine started among bad files: a configuration with every kind of bad line, truncated
// and oversized books and table files, a working directory it cannot write. In each case it
// must start as the program does and then play.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "board/platform.h"
#include "book/book.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/search.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

class RobustFiles : public testing::Test {
  protected:
    fs::path Previous, Directory;
    void SetUp() override {
        InitBoard();
        Previous = fs::current_path();
        Directory = fs::temp_directory_path() /
                    ("vexil-robust-" + std::to_string(getpid()) + "-" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Directory);
        fs::create_directories(Directory);
        fs::current_path(Directory);
    }
    void TearDown() override {
        std::error_code error;
        fs::current_path(Previous);
        fs::permissions(Directory, fs::perms::owner_all, fs::perm_options::add, error);
        fs::remove_all(Directory, error);
        ClearBook();
        BookAvailable = false;
        ReleaseTables();
        TablesAvailable = false;
        SetEgtbPath("\\");
        AllocateHash(1024);
        AllocatePawnHash(1024);
        Protocol = TProtocol::Console;
        EditMode = false;
        Limits.DepthLimited = false;
        ResignThreshold = 0;
        // The long games leave keys behind that would look like repetitions to later tests.
        std::fill(std::begin(KeyHistory), std::end(KeyHistory), 0);
        NewGame();
    }

    static void Write(const fs::path& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string Read(const fs::path& name) {
        std::ifstream file(name, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            n++;
        return n;
    }

    // Start-up as the program does it, in the current directory.
    static void Start() {
        testing::internal::CaptureStdout();
        StartUp();
        testing::internal::GetCapturedStdout();
    }

    // The engine plays `moves` moves for whichever side is to move, at a small fixed depth, in
    // xboard mode; the output of it all. Every position on the way must be whole.
    static std::string Play(int moves, const char* position = nullptr) {
        testing::internal::CaptureStdout();
        InterpretLine("xboard");
        if (position) InterpretLine(std::string("setboard ") + position);
        InterpretLine("sd 3");
        bool sound = true;
        for (int i = 0; i < moves && sound; i++) {
            InterpretLine("go");
            ThinkAndMove();
            sound = PositionIsConsistent(1, SideToMove);
        }
        std::string output = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(sound) << output;
        return output;
    }

    static void ExpectUsableTables() {
        EXPECT_TRUE(WhiteToMoveHash && BlackToMoveHash && PawnHash);
        EXPECT_GE(HashEntries, 1);
        EXPECT_EQ(HashSlots.Count, uint64_t(HashEntries));
        EXPECT_GE(PawnHashEntries, 1);
    }
};

TEST_F(RobustFiles, ConfigurationWithEveryKindOfBadLine) {
    std::string file = "no equals sign at all\n"
                       "=\n"
                       "==\n"
                       "=HashSize\n"
                       "HashSize\n"
                       "HashSize=\n"
                       "HashSize=abc\n"
                       "HashSize=12abc\n"
                       "HashSize=-1\n"
                       "HashSize=0\n"
                       "HashSize=3\n"
                       "HashSize=99999999999999999999999999\n"
                       " HashSize=64\n"
                       "HashSize =64\n"
                       "hashsize=64\n"
                       "PSize=0\n"
                       "PSize=-7\n"
                       "PSize=1e9\n"
                       "PSize=0x10\n"
                       "Resign=\n"
                       "Resign=lots\n"
                       "Resign=-99999999999999999999\n"
                       "EGTB_path=\n"
                       "EGTB_path=/no/such/directory\n"
                       ";comment=with an equals sign\n"
                       "\x01\x02\x7f\xff=\xfe\n" +
                       std::string(100000, 'x') + "=" + std::string(100000, 'y') + "\n" +
                       std::string(5000, '=') + "\n" +
                       "HashSize=8192\r\n"
                       "PSize=4096\r\n"
                       "Resign=300";
    Write(ConfigFileName, file);
    Start();
    ExpectUsableTables();
    // The last good value of each key counts; the file is left as it was.
    EXPECT_EQ(HashEntries, 2048);
    EXPECT_EQ(PawnHashEntries, 2048);
    EXPECT_EQ(ResignThreshold, 300);
    EXPECT_EQ(EgtbPath, "/no/such/directory/");
    EXPECT_FALSE(TablesAvailable);
    EXPECT_EQ(Read(ConfigFileName), file);
    EXPECT_EQ(Count(Play(6), "move "), 6);
}

TEST_F(RobustFiles, ConfigurationOfBinaryGarbage) {
    std::mt19937 random(7);
    std::string file;
    for (int i = 0; i < 4096; i++) file += char(random() % 256);
    Write(ConfigFileName, file);
    Start();
    ExpectUsableTables();
    EXPECT_EQ(Count(Play(4), "move "), 4);
}

// Nothing can be created here: the configuration takes its defaults without a file.
TEST_F(RobustFiles, UnwritableWorkingDirectory) {
    fs::path place = Directory;
    fs::permissions(Directory, fs::perms::owner_read | fs::perms::owner_exec);
    // Permissions do not stop the superuser; the process file system refuses anyone a file.
    if (geteuid() == 0) place = "/proc";
    fs::current_path(place);
    Start();
    EXPECT_FALSE(fs::exists(ConfigFileName));
    ExpectUsableTables();
    EXPECT_EQ(HashEntries, 262144);
    EXPECT_EQ(ResignThreshold, 750);
    EXPECT_FALSE(BookAvailable);
    EXPECT_EQ(Count(Play(4), "move "), 4);
}

TEST_F(RobustFiles, TruncatedBook) {
    std::string book = Read(BuildDirectory() / BookFileName);
    ASSERT_GT(book.size(), 1000u) << "the build makes the book";
    // Cut in the middle of a move of some line.
    Write(BookFileName, book.substr(0, book.size() / 2 + 1));
    Start();
    EXPECT_TRUE(BookAvailable);
    EXPECT_EQ(Count(Play(12), "move "), 12);

    // A book cut after the zero byte in front of every line, and after one byte of a move.
    Write(BookFileName, std::string(1, '\0'));
    Start();
    EXPECT_EQ(Count(Play(2), "move "), 2);
    Write(BookFileName, std::string("\0\x34\x36\0\x34", 5));
    Start();
    EXPECT_EQ(Count(Play(2), "move "), 2);
}

TEST_F(RobustFiles, OversizedBook) {
    // Larger than any book the builder writes: refused by its size, without being read (a
    // gigabyte of sparse file took seconds and a gigabyte of memory).
    for (uintmax_t size : {MaxBookBytes + 1, uintmax_t(1) << 30}) {
        { std::ofstream(BookFileName, std::ios::binary | std::ios::trunc); }
        fs::resize_file(BookFileName, size);
        Start();
        EXPECT_FALSE(BookAvailable) << size;
        EXPECT_TRUE(BookData.empty()) << size;
    }
    EXPECT_EQ(Count(Play(2), "move "), 2);
    { std::ofstream(BookFileName, std::ios::binary | std::ios::trunc); }
    fs::resize_file(BookFileName, MaxBookBytes); // zeros: a book of no lines, but a book
    Start();
    EXPECT_TRUE(BookAvailable);

    // Megabytes of noise: read, and whatever it proposes must still be legal.
    std::mt19937 random(11);
    std::string noise(size_t(4) << 20, '\0');
    for (char& byte : noise) byte = char(random() % 5 == 0 ? 0 : 11 + random() % 78);
    Write(BookFileName, noise);
    Start();
    EXPECT_TRUE(BookAvailable);
    EXPECT_EQ(Count(Play(6), "move "), 6);
}

// One line far longer than a game's move list: knights out and back again, 1000 moves.
TEST_F(RobustFiles, BookLineLongerThanAnyGame) {
    const uint8_t cycle[] = {71, 63, 78, 66, 63, 71, 66, 78}; // g1f3 g8f6 f3g1 f6g8
    std::string book(1, '\0');
    for (int i = 0; i < 250; i++)
        for (uint8_t code : cycle) book += char(code);
    book += '\0';
    Write(BookFileName, book + book); // two lines, so that the book keeps proposing
    Start();
    ASSERT_TRUE(BookAvailable);
    std::string output = Play(820);
    EXPECT_EQ(Count(output, "move "), 820);
    EXPECT_GT(Count(output, "{Repetition}"), 0);
}

class RobustTables : public RobustFiles {
  protected:
    void SetUp() override {
        RobustFiles::SetUp();
        for (const fs::directory_entry& entry : fs::directory_iterator(BuildDirectory())) {
            std::string extension = entry.path().extension().string();
            for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (extension == ".ftw" || extension == ".ftb" || extension == ".bbw" ||
                extension == ".bbb")
                fs::copy_file(entry.path(), Directory / entry.path().filename());
        }
        ASSERT_TRUE(fs::exists(Directory / "kqk.ftw")) << "the build generates the tables";
    }
    static void Resize(const char* name, intmax_t change) {
        fs::resize_file(name, uintmax_t(intmax_t(fs::file_size(name)) + change));
    }
};

TEST_F(RobustTables, TruncatedAndOversizedTablesStillPlay) {
    Resize("KQK.FTW", -20000); // the root's byte reads land past the end
    Resize("KQK.ftw", -1);     // the copy in memory is one byte short
    Resize("KRK.FTB", +1000);
    Resize("KRK.ftb", +1);
    fs::resize_file("KPK.ftw", 0);
    Resize("KQKR.bbb", -100000);
    Resize("KRKR.bbw", +4096);
    Resize("KPKP.bbb", -1);
    Start();
    ASSERT_TRUE(TablesAvailable);
    for (const char* position : {"8/8/8/4k3/8/8/8/3QK3 w - -", "8/8/8/4k3/8/8/8/3QK3 b - -",
                                 "8/8/8/4k3/8/8/8/R3K3 w - -", "8/8/8/4k3/8/8/8/R3K3 b - -",
                                 "8/8/8/4k3/8/8/4P3/4K3 w - -", "2r4k/8/8/8/8/8/8/K2Q4 w - -",
                                 "2r4k/8/8/8/8/8/8/K2R4 b - -", "7k/8/3p4/8/8/3P4/8/K7 w - -"}) {
        std::string output = Play(3, position);
        EXPECT_EQ(Count(output, "move "), 3) << position << "\n" << output;
    }
}

// A table whose files are there but damaged is not read again at every probe (a whole read of
// every file per node stalled the search for seconds); it is tried again once a file changes.
TEST_F(RobustTables, DamagedTableIsTriedAgainOnceMended) {
    const std::string whole = Read("KRKQ.bbb");
    Resize("KRKQ.bbb", -1);
    Start();
    std::string output = Play(2, "2r4k/8/8/8/8/8/8/K2Q4 w - -");
    EXPECT_EQ(Count(output, "move "), 2);
    EXPECT_FALSE(LoadTable("KQKR"));
    EXPECT_FALSE(LoadTable("KQKR"));
    Write("KRKQ.bbb", whole);
    EXPECT_TRUE(LoadTable("KQKR"));
    // A file that goes missing is looked for again at the next probe, as before.
    ReleaseTables();
    fs::rename("KRKR.bbw", "KRKR.away");
    EXPECT_FALSE(LoadTable("KRKR"));
    fs::rename("KRKR.away", "KRKR.bbw");
    EXPECT_TRUE(LoadTable("KRKR"));
}

// Only probes that answer are table hits: a king and bishop against a king has no table, and
// every root move of it used to count as one.
TEST_F(RobustTables, TableHitsCountOnlyAnswers) {
    Start();
    Play(1, "8/8/8/4k3/8/8/8/2B1K3 w - -");
    EXPECT_EQ(TbHits, 0u);
    Play(1, "8/8/8/4k3/8/8/8/R3K3 w - -");
    EXPECT_GT(TbHits, 0u);
}

// Every table file the generator writes passes the check; the same file zero-filled or full
// of noise fails it. The one file that truly holds nothing but zeros is the exception.
TEST_F(RobustTables, CheckTellsTablesFromZerosAndNoise) {
    std::mt19937 random(5);
    int files = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(Directory)) {
        const std::string name = entry.path().filename().string();
        const std::string data = Read(name);
        std::vector<uint8_t> bytes(data.begin(), data.end());
        ASSERT_TRUE(TableFileSound(name, bytes)) << name;
        files++;
        std::fill(bytes.begin(), bytes.end(), 0);
        EXPECT_EQ(TableFileSound(name, bytes), name == "KPKQCD.bbb") << name;
        for (uint8_t& byte : bytes) byte = uint8_t(random());
        EXPECT_FALSE(TableFileSound(name, bytes)) << name;
    }
    EXPECT_EQ(files, 62);
}

// The distance files pass the same check; zero-filled, every entry would read "mated now" and
// every root move would look like a mate. Such a file is ignored and the probe does not answer.
TEST_F(RobustTables, DistanceFilesAreCheckedToo) {
    int files = 0;
    std::string kqkr;
    for (const fs::directory_entry& entry : fs::directory_iterator(BuildDirectory())) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".dtw") && !name.ends_with(".dtb")) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_TRUE(TableFileSound(name, bytes)) << name;
        files++;
        if (name == "KQKR.dtw") kqkr.assign(bytes.begin(), bytes.end());
        std::fill(bytes.begin(), bytes.end(), 0);
        EXPECT_FALSE(TableFileSound(name, bytes)) << name;
    }
    EXPECT_EQ(files, 28);
    ASSERT_FALSE(kqkr.empty());

    Write("KQKR.dtw", std::string(kqkr.size(), '\0'));
    Start();
    ASSERT_TRUE(SetPosition("2r4k/8/8/8/8/8/8/K2Q4 w - -"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(ProbeDistanceFile(White), NoThreePieceResult);
    EXPECT_EQ(ProbeDistanceFile(White), NoThreePieceResult);
    const std::string lines = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Count(lines, "KQKR.dtw holds no table"), 1) << lines;
    Write("KQKR.dtw", kqkr); // mended: read again
    EXPECT_GT(ProbeDistanceFile(White), 0);
}

// A zero-filled table of the right size reads as draws everywhere: the rook's win would be
// played as a draw. It is ignored instead, with one line, and the search goes on without it.
TEST_F(RobustTables, ZeroFilledTableIsIgnoredWithOneLine) {
    Start();
    Play(1, "8/8/8/4k3/8/8/8/R3K3 w - -");
    EXPECT_GT(TbHits, 0u); // the whole tables answer
    for (const char* name : {"KRK.ftw", "KRK.ftb", "KRK.FTW", "KRK.FTB", "KRKN.bbw"})
        Write(name, std::string(fs::file_size(name), '\0'));
    Start();
    ASSERT_TRUE(TablesAvailable);
    testing::internal::CaptureStderr();
    for (int game = 0; game < 3; game++) {
        std::string output = Play(3, "8/8/8/4k3/8/8/8/R3K3 w - -");
        EXPECT_EQ(Count(output, "move "), 3) << output;
        EXPECT_EQ(TbHits, 0u); // nothing answered from the zeros
        Play(1, "7k/6n1/8/8/8/8/8/K2R4 w - -");
    }
    EXPECT_FALSE(LoadTable("KRK"));
    EXPECT_FALSE(LoadTable("KRKN"));
    const std::string lines = testing::internal::GetCapturedStderr();
    // Loading a unit stops at its first bad file: "KRK.ftb" is not read at all.
    for (const char* name : {"KRK.ftw", "KRK.FTW", "KRK.FTB", "KRKN.bbw"})
        EXPECT_EQ(Count(lines, std::string(name) + " holds no table"), 1) << name << "\n" << lines;
    EXPECT_EQ(Count(lines, "\n"), 4) << lines;
    // The file mended, the table is used again.
    Write("KRKN.bbw", Read(BuildDirectory() / "KRKN.bbw"));
    EXPECT_TRUE(LoadTable("KRKN"));
}

} // namespace
