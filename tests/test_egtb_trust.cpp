// Which table files are trusted: only regular files of their exact size that hold their own
// material's known values; every other file is refused with one line, once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "board/position.h"
#include "egtb/egtb.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The name a file is checked under: its material, half and extension ("KQK.FTW" is "KQK.ftw").
std::string CheckedName(std::string name) {
    const size_t dot = name.find('.');
    for (size_t i = 0; i < name.size(); i++)
        name[i] = char(i < dot ? std::toupper(name[i]) : std::tolower(name[i]));
    return name;
}

// Every file the generator writes, with the bytes of any other file of its size under its name,
// fails the check: a table copied over from another material is never trusted. The one pair
// that cannot be told apart holds no win at all in either file.
TEST(EgtbTrust, NoOtherFilePassesUnderATablesName) {
    InitBoard();
    std::map<std::string, std::vector<uint8_t>> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(BuildDirectory())) {
        const std::string extension = CheckedName("." + entry.path().extension().string());
        for (const char* table : {"..ftw", "..ftb", "..bbw", "..bbb", "..dtw", "..dtb"})
            if (extension == table)
                files[CheckedName(entry.path().filename().string())] = ReadBytes(entry.path());
    }
    ASSERT_EQ(files.size(), 80u) << "the build generates the tables";
    int pairs = 0;
    for (const auto& [name, data] : files) {
        ASSERT_TRUE(TableFileSound(name, data)) << name;
        for (const auto& [other, bytes] : files) {
            if (other == name || bytes.size() != data.size()) continue;
            if (name == "KPKQCD.bbb" && other == "KPKQAB.bbb") continue;
            EXPECT_FALSE(TableFileSound(name, bytes)) << other << " passes as " << name;
            pairs++;
        }
    }
    EXPECT_GT(pairs, 1000);
}

class EgtbRefused : public testing::Test {
  protected:
    fs::path Directory;
    void SetUp() override {
        InitBoard();
        Directory = fs::temp_directory_path() /
                    ("vexil-trust-" + std::to_string(getpid()) + "-" +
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
    void Copy(const char* from, const char* to) {
        fs::copy_file(BuildDirectory() / from, Directory / to);
    }
};

// K+Q v K copied under the K+R v K names: the root used to read a mate in 7 where the rook's
// own table says 11. Refused, the probe answers nothing.
TEST_F(EgtbRefused, SwappedMaterial) {
    for (const char* name : {"KRK.FTW", "KRK.FTB"}) Copy(name, name);
    ASSERT_TRUE(SetPosition("8/8/8/3k4/8/8/8/R3K3 w - -"));
    const int rook = ProbeThreePieceFile(White);
    EXPECT_GT(rook, 0);
    fs::remove(Directory / "KRK.FTW");
    fs::remove(Directory / "KRK.FTB");
    Copy("KQK.FTW", "KRK.FTW");
    Copy("KQK.FTB", "KRK.FTB");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ProbeThreePieceFile(White), NoThreePieceResult);
    EXPECT_EQ(ProbeThreePieceFile(White), NoThreePieceResult);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              (Directory / "KRK.FTW").string() +
                  " holds no table (zero-filled, damaged or of another material): ignored\n");
}

// Whatever is wrong with a file, it is skipped with one line, once; a FIFO is never opened
// (the root used to block on it for good).
TEST_F(EgtbRefused, EveryRejectedFileGetsOneLine) {
    for (const char* name : {"KQKR.dtw", "KQKR.bbw", "KQKR.bbb", "KRKQ.bbw", "KRKQ.bbb"})
        Copy(name, name);
    ASSERT_EQ(mkfifo((Directory / "KQKR.dtb").c_str(), 0600), 0);
    fs::create_directory(Directory / "KRKN.bbw");
    Copy("KRKN.bbb", "KRKN.bbb");
    fs::create_symlink("nowhere", Directory / "KRKB.bbw");
    Copy("KRKB.bbb", "KRKB.bbb");
    std::ofstream(Directory / "KQKN.bbw").close(); // empty
    Copy("KQKN.bbb", "KQKN.bbb");
    Copy("KQKB.bbw", "KQKB.bbw");
    fs::resize_file(Directory / "KQKB.bbw", fs::file_size(Directory / "KQKB.bbw") - 1);
    Copy("KQKB.bbb", "KQKB.bbb");
    Copy("KRKR.bbw", "KRKR.bbw");
    fs::resize_file(Directory / "KRKR.bbw", fs::file_size(Directory / "KRKR.bbw") + 1);
    Copy("KRKR.bbb", "KRKR.bbb");

    testing::internal::CaptureStderr();
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(SetPosition("2r4k/8/8/8/8/8/8/K2Q4 b - -"));
        EXPECT_EQ(ProbeDistanceFile(Black), NoThreePieceResult);
        EXPECT_NE(ProbeDistanceFile(White), NoThreePieceResult); // the sound file beside it
        EXPECT_TRUE(LoadTable("KQKR"));
        for (const char* table : {"KRKN", "KRKB", "KQKN", "KQKB", "KRKR"})
            EXPECT_FALSE(LoadTable(table)) << table;
        ReleaseTables();
    }
    const std::string lines = testing::internal::GetCapturedStderr();
    const std::pair<const char*, const char*> expected[] = {
        {"KQKR.dtb", "not a regular file"}, {"KRKN.bbw", "not a regular file"},
        {"KRKB.bbw", "not a regular file"}, {"KQKN.bbw", "of the wrong size"},
        {"KQKB.bbw", "of the wrong size"},  {"KRKR.bbw", "of the wrong size"},
    };
    std::string want;
    for (const auto& [file, reason] : expected)
        want += (Directory / file).string() + " holds no table (" + reason + "): ignored\n";
    EXPECT_EQ(lines, want);
}

} // namespace
