// Table files refused for what they are rather than what they hold: a FIFO, a directory, a
// link to nothing, and files of the wrong size (POSIX files and links).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "board/position.h"
#include "egtb/egtb.h"
#include "test_util.h"

namespace {

namespace fs = std::filesystem;

// Whatever is wrong with a file, it is skipped with one line, once; a FIFO is never opened
// (the root used to block on it for good).
TEST(EgtbRefused, EveryRejectedFileGetsOneLine) {
    InitBoard();
    const fs::path directory =
        fs::temp_directory_path() / ("vexil-refused-" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    SetEgtbPath(directory.string());
    ReleaseTables();
    auto copy = [&](const char* from, const char* to) {
        fs::copy_file(BuildDirectory() / from, directory / to);
    };
    for (const char* name : {"KQKR.dtw", "KQKR.bbw", "KQKR.bbb", "KRKQ.bbw", "KRKQ.bbb"})
        copy(name, name);
    ASSERT_EQ(mkfifo((directory / "KQKR.dtb").c_str(), 0600), 0);
    fs::create_directory(directory / "KRKN.bbw");
    copy("KRKN.bbb", "KRKN.bbb");
    fs::create_symlink("nowhere", directory / "KRKB.bbw");
    copy("KRKB.bbb", "KRKB.bbb");
    std::ofstream(directory / "KQKN.bbw").close(); // empty
    copy("KQKN.bbb", "KQKN.bbb");
    copy("KQKB.bbw", "KQKB.bbw");
    fs::resize_file(directory / "KQKB.bbw", fs::file_size(directory / "KQKB.bbw") - 1);
    copy("KQKB.bbb", "KQKB.bbb");
    copy("KRKR.bbw", "KRKR.bbw");
    fs::resize_file(directory / "KRKR.bbw", fs::file_size(directory / "KRKR.bbw") + 1);
    copy("KRKR.bbb", "KRKR.bbb");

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
        want += (directory / file).string() + " holds no table (" + reason + "): ignored\n";
    EXPECT_EQ(lines, want);
    ReleaseTables();
    SetEgtbPath("\\");
    fs::remove_all(directory);
}

} // namespace
