// Table files are trusted only with their own material's known values: no other table's file
// passes under a table's name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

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

} // namespace
