// Where the engine finds its book and endgame tables: the working directory first, as it always
// has, then the data directories of an installed engine.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The installed data directories, each ending in a separator, in the order they are tried. Empty
// (the working directory alone) until FindDataDirectories fills it.
extern std::vector<std::string> DataDirectories;

// The directory beside the executable where an install puts the data, then the one compiled in.
void FindDataDirectories();
// `name` when the working directory has that file, else the first data directory's copy, else
// `name` again (for the caller to find missing).
std::string FindDataFile(std::string_view name);
// The table directory as EgtbPath writes it: "\" when the working directory has the tables (or
// no directory has them), else the first data directory that has them.
std::string DefaultTableDirectory();
