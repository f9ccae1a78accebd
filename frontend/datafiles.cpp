// The data directories of an installed engine and the look-up of the book and the tables in
// them. The layout comes from the build: the data directory relative to the programs' directory,
// so that a moved or unpacked install finds its own data, and the absolute one it was built for.
#include "frontend/datafiles.h"

#include <filesystem>
#include <system_error>

#include "board/platform.h"
#include "egtb/egtb.h"

#ifndef VEXIL_DATA_DIR
#define VEXIL_DATA_DIR ""
#endif
#ifndef VEXIL_DATA_FROM_PROGRAM
#define VEXIL_DATA_FROM_PROGRAM ""
#endif

namespace fs = std::filesystem;

std::vector<std::string> DataDirectories;

namespace {

void AddDataDirectory(const fs::path& directory) {
    std::error_code error;
    if (directory.empty() || !fs::is_directory(directory, error)) return;
    std::string text = fs::weakly_canonical(directory, error).string();
    if (error) return;
    if (!EndsDirectoryPrefix(text)) text += EgtbSeparator;
    for (const std::string& known : DataDirectories)
        if (known == text) return;
    DataDirectories.push_back(text);
}

} // namespace

void FindDataDirectories() {
    DataDirectories.clear();
    const std::string program = ProgramFile();
    if (!program.empty() && *VEXIL_DATA_FROM_PROGRAM)
        AddDataDirectory(fs::path(program).parent_path() / VEXIL_DATA_FROM_PROGRAM);
    AddDataDirectory(VEXIL_DATA_DIR);
}

std::string FindDataFile(std::string_view name) {
    std::error_code error;
    if (fs::is_regular_file(name, error)) return std::string(name);
    for (const std::string& directory : DataDirectories) {
        std::string path = directory + std::string(name);
        if (fs::is_regular_file(path, error)) return path;
    }
    return std::string(name);
}

std::string DefaultTableDirectory() {
    // The presence check belongs to the tables, so each candidate is tried as the table path.
    const std::string previous = EgtbPath;
    std::string found = "\\";
    SetEgtbPath(found);
    if (!CheckTablesPresent()) {
        for (const std::string& directory : DataDirectories) {
            SetEgtbPath(directory);
            if (CheckTablesPresent()) {
                found = directory;
                break;
            }
        }
    }
    EgtbPath = previous;
    return found;
}
