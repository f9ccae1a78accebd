// Where the book and the tables are found: the working directory first, then the installed data
// directories; a table directory named outright is used as it is.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "book/book.h"
#include "egtb/egtb.h"
#include "frontend/datafiles.h"
#include "frontend/frontend.h"

namespace {

namespace fs = std::filesystem;

// The four files whose presence means "the tables are here".
constexpr const char* TableMarkers[] = {"kqk.ftw", "kqk.ftb", "krk.ftw", "krk.ftb"};

// A working directory and an installed data directory, both empty at first.
class DataFiles : public ::testing::Test {
  protected:
    fs::path Previous, Root, Work, Installed;
    void SetUp() override {
        Previous = fs::current_path();
        Root = fs::temp_directory_path() /
               ("vexil-datafiles-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(Root);
        Work = Root / "work";
        Installed = Root / "share" / "vexil";
        fs::create_directories(Work);
        fs::create_directories(Installed);
        fs::current_path(Work);
        DataDirectories = {Installed.string() + "/"};
    }
    void TearDown() override {
        DataDirectories.clear();
        SetTableDirectory("\\");
        fs::current_path(Previous);
        fs::remove_all(Root);
    }
    static void Touch(const fs::path& file) { std::ofstream(file) << 'x'; }
    static void AddTables(const fs::path& directory) {
        for (const char* name : TableMarkers) Touch(directory / name);
    }
};

TEST_F(DataFiles, WorkingDirectoryFirstThenInstalledThenNothing) {
    const std::string installed = Installed.string() + "/";
    EXPECT_EQ(FindDataFile(BookFileName), BookFileName); // nowhere: the bare name
    EXPECT_EQ(DefaultTableDirectory(), "\\");

    Touch(Installed / BookFileName);
    AddTables(Installed);
    EXPECT_EQ(FindDataFile(BookFileName), installed + BookFileName);
    EXPECT_EQ(DefaultTableDirectory(), installed);
    SetTableDirectory("\\");
    EXPECT_EQ(EgtbPath, installed);
    EXPECT_TRUE(TablesAvailable);

    // Only a whole set of tables counts: three files in the working directory do not.
    for (const char* name : {"kqk.ftw", "kqk.ftb", "krk.ftw"}) Touch(Work / name);
    EXPECT_EQ(DefaultTableDirectory(), installed);

    Touch(Work / BookFileName);
    Touch(Work / "krk.ftb");
    EXPECT_EQ(FindDataFile(BookFileName), BookFileName);
    EXPECT_EQ(DefaultTableDirectory(), "\\");
    SetTableDirectory("");
    EXPECT_EQ(EgtbPath, "\\");
}

TEST_F(DataFiles, NamedTableDirectoryWinsEvenWithoutTables) {
    AddTables(Installed);
    SetTableDirectory("elsewhere");
    EXPECT_EQ(EgtbPath, std::string("elsewhere") + EgtbSeparator);
    EXPECT_FALSE(TablesAvailable);
}

} // namespace
