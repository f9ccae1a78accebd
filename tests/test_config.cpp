// The configuration file: the default file, the values read from it, and the lines and
// values that must not leave the engine with unusable tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "board/platform.h"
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
        fs::permissions(Directory, fs::perms::owner_all, fs::perm_options::add);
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
};

TEST_F(ConfigTest, MissingFileIsWrittenWithDefaults) {
    ReadConfiguration();
    EXPECT_EQ(Read(), DefaultFile);
    EXPECT_EQ(fs::file_size(ConfigFileName), 146u);
    EXPECT_EQ(HashEntries, 262144);
    EXPECT_EQ(PawnHashEntries, 131072);
    EXPECT_EQ(ResignThreshold, 750);
    EXPECT_EQ(EgtbPath, "\\");
}

TEST_F(ConfigTest, EmptyFileIsWrittenWithDefaults) {
    Write("");
    ReadConfiguration();
    EXPECT_EQ(Read(), DefaultFile);
    EXPECT_EQ(HashEntries, 262144);
}

struct TConfigCase {
    const char* Lines;
    int HashBuckets, PawnEntries, Resign;
    const char* Path;
};

// Every file is read as it stands, however short, and is never rewritten; a key it does not
// give (or gives in a form that is not a setting) keeps its default.
TEST_F(ConfigTest, ValuesOfAFile) {
    const TConfigCase cases[] = {
        {"HashSize=65536\nEGTB_path=/my/tables\n", 16384, 131072, 750, "/my/tables/"},
        {"HashSize=8388608\n", 2097152, 131072, 750, "\\"},
        {"HashSize=1000000\nPSize=100000\n", 250000, 50000, 750, "\\"}, // no power of two
        {"HashSize 1048576\nPSize 65536\n", 262144, 131072, 750, "\\"}, // no "="
        {"PSize=16\r\nEGTB_path=tb\r\n", 262144, 8, 750, "tb/"},
        {"Resign=0\n", 262144, 131072, 0, "\\"}, // switches resigning off
        {"x", 262144, 131072, 750, "\\"},
        {"HashSize=2097152\nPSize=65536\nResign=300\nEGTB_path=tables\nHashSize = 16\nPSize\n"
         "Resign=0\n",
         524288, 32768, 300, "tables/"}, // blanks around "=" make another key; a later 0 keeps
        {"HashSize=4\nPSize=0\nResign=-5\nEGTB_path=\n", 1, 1, -5, "\\"},
        {"HashSize=-100\nPSize=-1\nEGTB_path=\\\n", 1, 1, 750, "\\"},
        {"HashSize=lots\nPSize=1e3\nResign=never\nEGTB_path=/t/\n", 262144, 131072, 750, "/t/"},
    };
    for (const TConfigCase& c : cases) {
        Write(c.Lines);
        ReadConfiguration();
        EXPECT_EQ(Read(), c.Lines);
        EXPECT_EQ(HashEntries, c.HashBuckets) << c.Lines;
        EXPECT_EQ(PawnHashEntries, c.PawnEntries) << c.Lines;
        EXPECT_EQ(ResignThreshold, c.Resign) << c.Lines;
        EXPECT_EQ(EgtbPath, c.Path) << c.Lines;
    }
}

// What is not a regular file is neither opened (a FIFO would block start-up for ever) nor
// replaced: the defaults hold and one line says why.
TEST_F(ConfigTest, WhatIsNotAFileIsSkipped) {
    auto expectDefaults = [](const std::string& what) {
        EXPECT_EQ(HashEntries, 262144) << what;
        EXPECT_EQ(PawnHashEntries, 131072) << what;
        EXPECT_EQ(ResignThreshold, 750) << what;
        EXPECT_EQ(EgtbPath, "\\") << what;
    };
    const std::string line = "vexil.cfg is not a regular file: the default settings are used\n";
    ASSERT_EQ(mkfifo(ConfigFileName, 0600), 0);
    testing::internal::CaptureStderr();
    ReadConfiguration();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    expectDefaults("FIFO");
    EXPECT_TRUE(fs::is_fifo(ConfigFileName));
    fs::remove(ConfigFileName);

    fs::create_directory(ConfigFileName);
    testing::internal::CaptureStderr();
    ReadConfiguration();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    expectDefaults("directory");
    fs::remove(ConfigFileName);

    fs::create_symlink("nowhere", ConfigFileName); // a link to nothing is left alone
    testing::internal::CaptureStderr();
    ReadConfiguration();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    expectDefaults("dangling link");
    EXPECT_TRUE(fs::is_symlink(ConfigFileName));
    EXPECT_FALSE(fs::exists("nowhere"));
}

// A file of settings far larger than any is not read (a gigabyte took seconds and twice its
// size in memory to start): the defaults hold and one line says why.
TEST_F(ConfigTest, OversizedFileIsSkipped) {
    Write("HashSize=65536\n");
    fs::resize_file(ConfigFileName, (uintmax_t(1) << 20) + 1);
    testing::internal::CaptureStderr();
    ReadConfiguration();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vexil.cfg is larger than 1048576 bytes: the default settings are used\n");
    EXPECT_EQ(HashEntries, 262144);
    EXPECT_EQ(fs::file_size(ConfigFileName), (uintmax_t(1) << 20) + 1);
}

// Under a file size limit of zero the default file cannot be written: the engine starts all
// the same (it used to die of SIGXFSZ), and no temporary file is left behind.
TEST_F(ConfigTest, FileSizeLimitLeavesNoFile) {
    const pid_t child = fork();
    if (child == 0) {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_FSIZE, &none);
        StartUp();
        _exit(HashEntries == 262144 && ResignThreshold == 750 ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(fs::is_empty(Directory));
}

// Under UCI the file's table sizes and directory are the defaults "uci" announces, and "uci"
// puts them back (it used to put the options' own defaults in their place).
TEST_F(ConfigTest, UciKeepsTheFilesValues) {
    Write("HashSize=65536\nPSize=131072\nEGTB_path=/my/tables\n");
    ReadConfiguration();
    testing::internal::CaptureStdout();
    InterpretLine("uci");
    const std::string announced = testing::internal::GetCapturedStdout();
    for (const char* line : {"option name Hash type spin default 2 min 1 max 65536\n",
                             "option name Phash type spin default 2 min 1 max 8\n",
                             "option name vexilegtbpath type string default /my/tables\n"})
        EXPECT_NE(announced.find(line), std::string::npos) << line << announced;
    EXPECT_EQ(HashEntries, 16384);
    EXPECT_EQ(PawnHashEntries, 65536);
    EXPECT_EQ(EgtbPath, "/my/tables/");
    testing::internal::CaptureStdout();
    InterpretLine("setoption name Hash value 64");
    InterpretLine("setoption name vexilegtbpath value elsewhere");
    InterpretLine("uci");
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(HashEntries, 16384);
    EXPECT_EQ(EgtbPath, "/my/tables/");
    Protocol = TProtocol::Console;
    MessagePrefix = "";
}

// A link is read through and never written through, not even when its target is empty.
TEST_F(ConfigTest, LinkedFileIsReadNotWritten) {
    std::ofstream("target.cfg") << "HashSize=65536\n";
    fs::create_symlink("target.cfg", ConfigFileName);
    ReadConfiguration();
    EXPECT_EQ(HashEntries, 16384);
    std::ofstream("target.cfg", std::ios::trunc).close();
    ReadConfiguration();
    EXPECT_EQ(HashEntries, 262144);
    EXPECT_EQ(fs::file_size("target.cfg"), 0u);
    EXPECT_TRUE(fs::is_symlink(ConfigFileName));
}

TEST_F(ConfigTest, FileThatCannotBeWrittenLeavesDefaults) {
    // Permissions do not stop the superuser; the process file system refuses anyone a file.
    fs::path place = Directory;
    fs::permissions(Directory, fs::perms::owner_read | fs::perms::owner_exec);
    if (geteuid() == 0) place = "/proc";
    fs::current_path(place);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    ReadConfiguration();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), ""); // nothing to say at start-up
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    fs::current_path(Directory);
    fs::permissions(Directory, fs::perms::owner_all);
    EXPECT_FALSE(fs::exists(place / ConfigFileName));
    EXPECT_EQ(HashEntries, 262144);
    EXPECT_EQ(PawnHashEntries, 131072);
    EXPECT_EQ(ResignThreshold, 750);
    EXPECT_EQ(EgtbPath, "\\");
}

// Engines started together where there is no file: each reads whole default values, and the
// file left behind is the default one, with no temporary file beside it.
TEST_F(ConfigTest, ConcurrentStartsReadTheSameValues) {
    constexpr int Starts = 24;
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < Starts; i++) {
        pid_t child = fork();
        if (child == 0) {
            close(gate[1]);
            char byte;
            (void)!read(gate[0], &byte, 1); // all start when the gate closes
            ReadConfiguration();
            _exit(HashEntries == 262144 && PawnHashEntries == 131072 && ResignThreshold == 750 ? 0
                                                                                               : 1);
        }
        children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    int sound = 0;
    for (pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        sound += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    EXPECT_EQ(sound, Starts);
    EXPECT_EQ(Read(), DefaultFile);
    int files = 0;
    for ([[maybe_unused]] const fs::directory_entry& entry : fs::directory_iterator(Directory))
        files++;
    EXPECT_EQ(files, 1);
}

} // namespace
