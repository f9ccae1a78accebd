// Whole-file writes: a new file, a replaced one, a link at the place, and the failures (a file
// size limit standing in for a full disk, a directory that cannot be written) that must leave
// the old file as it was and nothing beside it.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/savefile.h"

namespace {

namespace fs = std::filesystem;

class SaveFile : public testing::Test {
  protected:
    fs::path Directory;
    void SetUp() override {
        Directory = fs::temp_directory_path() /
                    ("vexil-save-" + std::to_string(getpid()) + "-" +
                     testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Directory);
        fs::create_directories(Directory);
    }
    void TearDown() override { fs::remove_all(Directory); }
    std::string Path(const char* name) const { return (Directory / name).string(); }
    static std::string Read(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    }
    int Files() const {
        int n = 0;
        for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(Directory))
            n++;
        return n;
    }
};

TEST_F(SaveFile, WritesReplacesAndNeverWritesThroughALink) {
    std::string reason;
    ASSERT_TRUE(SaveWholeFile(Path("book.bk"), "first", reason)) << reason;
    EXPECT_EQ(Read(Path("book.bk")), "first");
    ASSERT_TRUE(SaveWholeFile(Path("book.bk"), std::string(100000, 'x'), reason)) << reason;
    EXPECT_EQ(Read(Path("book.bk")), std::string(100000, 'x'));

    std::ofstream(Path("target")) << "the user's";
    fs::create_symlink("target", Path("link"));
    ASSERT_TRUE(SaveWholeFile(Path("link"), "new", reason)) << reason;
    EXPECT_EQ(Read(Path("target")), "the user's");
    EXPECT_FALSE(fs::is_symlink(Path("link")));
    EXPECT_EQ(Read(Path("link")), "new");
    EXPECT_EQ(Files(), 3); // no temporary file stays behind
}

// The disk fills (a file size limit in a child process): the old file is still whole.
TEST_F(SaveFile, FullDiskLeavesTheOldFile) {
    const std::string path = Path("KRK.ftw"), old(4000, 'o');
    std::ofstream(path, std::ios::binary) << old;
    pid_t child = fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{1000, 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        std::string reason;
        const bool saved = SaveWholeFile(path, std::string(5000, 'n'), reason);
        _exit(saved ? 1 : reason.empty() ? 2 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as saved, 2: no reason given";
    EXPECT_EQ(Read(path), old);
    EXPECT_EQ(Files(), 1);
}

TEST_F(SaveFile, DirectoryThatCannotBeWritten) {
    std::string reason;
    EXPECT_FALSE(SaveWholeFile(Path("missing/book.bk"), "x", reason));
    EXPECT_EQ(reason, "No such file or directory");
    EXPECT_FALSE(SaveWholeFile("/proc/vexil.cfg", "x", reason)); // refused even to root
    EXPECT_FALSE(reason.empty());
}

} // namespace
