// The services whose system calls differ between Linux and Windows: input lines whatever their
// ending, directory names, the program's own file, blocks for large tables, and a whole-file
// write over a file that is there already (which a plain rename refuses on Windows).
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "board/platform.h"
#include "board/savefile.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> InputLines(const std::string& bytes) {
    std::istringstream input(bytes);
    std::streambuf* const previous = std::cin.rdbuf(input.rdbuf());
    std::vector<std::string> lines;
    bool tooLong = false;
    for (std::string line; ReadInputLine(line, tooLong);) lines.push_back(line);
    std::cin.rdbuf(previous);
    std::cin.clear();
    return lines;
}

TEST(Platform, InputLinesWhateverTheirEnding) {
    using TLines = std::vector<std::string>;
    EXPECT_EQ(InputLines("uci\r\nisready\nquit"), (TLines{"uci", "isready", "quit"}));
    EXPECT_EQ(InputLines("\r\n\n\r\r\n"), (TLines{"", "", "\r"})); // only the CR before LF goes
    // A Ctrl-Z is a byte like any other, not the end of the input.
    EXPECT_EQ(InputLines("go\x1a\nstop\n"), (TLines{"go\x1a", "stop"}));
    EXPECT_EQ(InputLines(""), TLines{});
}

TEST(Platform, DirectoryPrefixes) {
    struct TCase {
        const char* Directory;
        bool Ends;
    };
    const std::vector<TCase> cases = {
        {"tables/", true},
        {"tables", false},
        {"", false},
        {"/", true},
#if defined(_WIN32)
        {"C:\\tables\\", true},
        {"C:\\tables", false},
        {"D:", true},
        {"D:tables", false},
#else
        {"tables\\", false},
        {"D:", false},
#endif
    };
    for (const TCase& c : cases) EXPECT_EQ(EndsDirectoryPrefix(c.Directory), c.Ends) << c.Directory;
}

TEST(Platform, ProgramFileIsThisProgram) {
    const fs::path program = ProgramFile();
    std::error_code error;
    EXPECT_TRUE(fs::is_regular_file(program, error)) << program;
    EXPECT_EQ(program.stem(), "vexil_tests");
    EXPECT_TRUE(program.is_absolute()) << program;
}

TEST(Platform, LargeBlocksAreAlignedAndUsable) {
    for (size_t bytes : {size_t(1), size_t(3) << 20, size_t(64) << 20}) {
        auto* block = static_cast<uint8_t*>(AllocateLargeBlock(bytes));
        ASSERT_NE(block, nullptr) << bytes;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 4096, 0u) << bytes;
        block[0] = 1;
        block[bytes - 1] = 2;
        ReleaseLargeBlock(block);
    }
    ReleaseLargeBlock(nullptr);
    EXPECT_GT(PhysicalMemory(), uint64_t(64) << 20);
}

TEST(Platform, WholeFileReplacesOneThatIsThere) {
    const fs::path directory = fs::path(testing::TempDir()) / "vexil-platform-replace";
    fs::remove_all(directory);
    fs::create_directories(directory);
    const std::string path = (directory / "vexil.cfg").string();
    std::ofstream(path, std::ios::binary) << "old contents, longer than the new";
    std::string reason;
    ASSERT_TRUE(SaveWholeFile(path, "new\n", reason)) << reason;
    std::ifstream file(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "new\n");
    file.close();
    EXPECT_EQ(std::distance(fs::directory_iterator(directory), fs::directory_iterator()), 1);
    fs::remove_all(directory);
}

} // namespace
