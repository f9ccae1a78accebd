// The fuzz targets' seed corpora and every input that once broke the engine, replayed through
// the same bodies the fuzzers run: each must be handled soundly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fuzz/harness.h"

namespace {

namespace fs = std::filesystem;

struct TTarget {
    const char* Name;
    const char* (*Body)(const uint8_t*, size_t);
};

const TTarget Targets[] = {
    {"interpreter", fuzz::FuzzInterpreter},
    {"position", fuzz::FuzzPosition},
    {"config", fuzz::FuzzConfiguration},
    {"book", fuzz::FuzzBook},
    {"epd", fuzz::FuzzEpd},
    {"tables", fuzz::FuzzTables},
};

std::string ReadAll(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Seeds (corpus/) and the inputs of faults found and mended (regressions/).
void Replay(const char* folder) {
    int inputs = 0;
    for (const TTarget& target : Targets) {
        fs::path directory = fs::path(VEXIL_TEST_DATA) / "fuzz" / folder / target.Name;
        if (!fs::is_directory(directory)) continue;
        for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
            std::string bytes = ReadAll(entry.path());
            testing::internal::CaptureStdout();
            const char* fault =
                target.Body(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
            std::string message = fault ? fault : "";
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(message, "") << target.Name << " input " << entry.path().filename();
            inputs++;
        }
    }
    EXPECT_GT(inputs, 0);
}

TEST(RobustCorpus, SeedsAreHandledSoundly) { Replay("corpus"); }

TEST(RobustCorpus, FormerFaultsStayMended) { Replay("regressions"); }

} // namespace
