// The configuration file: the default file, the values read from it, and the lines and
// values that must not leave the engine with unusable tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/frontend.h"
#include "search/search.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

const char* const DefaultFile = "HashSize=1048576\n"
                                ";1 unit=32 bytes. Default=32M\n"
                                "PSize=262144\n"
                                ";1 unit=16 bytes. Default=4M\n"
                                "Resign=750\n"
                                "EGTB_path=\\\n"
                                "; Default  (\\) - in engine folder\n";

// Each test runs in an empty directory of its own, where the engine looks for its file.
class ConfigTest : public ::testing::Test {
  protected:
    fs::path Previous, Directory;
    void SetUp() override {
        InitBoard();
        Previous = fs::current_path();
        Directory =
            fs::temp_directory_path() /
            ("vexil-config-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Directory);
        fs::create_directories(Directory);
        fs::current_path(Directory);
    }
    void TearDown() override {
        fs::current_path(Previous);
        fs::remove_all(Directory);
        // Leave small tables for the tests that follow.
        AllocateHash(1024);
        AllocatePawnHash(1024);
        SetEgtbPath("\\");
        ResignThreshold = 0;
    }
    static void Write(const std::string& text) { std::ofstream(ConfigFileName) << text; }
    static std::string Read() {
        std::ostringstream text;
        text << std::ifstream(ConfigFileName).rdbuf();
        return text.str();
    }
    // Padding that takes a file past the length below which it is replaced.
    static std::string Padding() { return "; " + std::string(120, '-') + "\n"; }
};

TEST_F(ConfigTest, MissingFileIsWrittenWithDefaults) {
    ReadConfiguration();
    EXPECT_EQ(Read(), DefaultFile);
    EXPECT_EQ(fs::file_size(ConfigFileName), 146u);
    EXPECT_EQ(HashEntries, 131072);
    EXPECT_EQ(HashMask, 131071);
    EXPECT_EQ(PawnHashEntries, 262144);
    EXPECT_EQ(PawnHashMask, 262143u);
    EXPECT_EQ(ResignThreshold, 750);
    EXPECT_EQ(EgtbPath, "\\");
}

TEST_F(ConfigTest, ShortFileIsReplaced) {
    Write("HashSize=8388608\n");
    ReadConfiguration();
    EXPECT_EQ(Read(), DefaultFile);
    EXPECT_EQ(HashEntries, 131072);
}

TEST_F(ConfigTest, ValuesOfALongFile) {
    Write(Padding() + "HashSize=2097152\nPSize=65536\nResign=300\nEGTB_path=tables\n" +
          "HashSize = 16\nPSize\nResign=0\n");
    ReadConfiguration();
    EXPECT_EQ(HashEntries, 262144); // the blanks around "=" make another key
    EXPECT_EQ(PawnHashEntries, 65536);
    EXPECT_EQ(ResignThreshold, 300); // a later 0 leaves the threshold
    EXPECT_EQ(EgtbPath, "tables/");
}

struct TBadValues {
    const char* Lines;
    int HashBuckets, PawnEntries, Resign;
    const char* Path;
};

TEST_F(ConfigTest, UnusableValuesGiveWorkingTables) {
    const TBadValues cases[] = {
        {"HashSize=4\nPSize=0\nResign=-5\nEGTB_path=\n", 1, 1, -5, "\\"},
        {"HashSize=-100\nPSize=-1\nEGTB_path=\\\n", 1, 1, 0, "\\"},
        {"HashSize=lots\nPSize=1e3\nResign=never\nEGTB_path=/t/\n", 131072, 262144, 750, "/t/"},
        {"PSize=16\r\nEGTB_path=tb\r\n", 1, 16, 0, "tb/"}, // no HashSize line at all
    };
    for (const TBadValues& c : cases) {
        Write(Padding() + c.Lines);
        ReadConfiguration();
        EXPECT_EQ(HashEntries, c.HashBuckets) << c.Lines;
        EXPECT_EQ(HashMask, c.HashBuckets - 1) << c.Lines;
        EXPECT_EQ(PawnHashEntries, c.PawnEntries) << c.Lines;
        EXPECT_EQ(PawnHashMask, uint32_t(c.PawnEntries - 1)) << c.Lines;
        EXPECT_EQ(ResignThreshold, c.Resign) << c.Lines;
        EXPECT_EQ(EgtbPath, c.Path) << c.Lines;
    }
}

TEST_F(ConfigTest, FileThatCannotBeWrittenLeavesDefaults) {
    fs::create_directory(ConfigFileName); // neither readable nor writable as a file
    ReadConfiguration();
    EXPECT_EQ(HashEntries, 131072);
    EXPECT_EQ(PawnHashEntries, 262144);
    EXPECT_EQ(ResignThreshold, 750);
    EXPECT_EQ(EgtbPath, "\\");
}

} // namespace
