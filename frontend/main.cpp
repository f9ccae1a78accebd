// Program entry. "vexil bench" runs the search benchmark instead of the protocol loop;
// "--help" and "--version" answer and exit before anything is read or written.
#include <iostream>
#include <string_view>

#include "board/platform.h"
#include "frontend/datafiles.h"
#include "frontend/frontend.h"
#include "search/search.h"

namespace {

constexpr const char* Usage =
    "Usage: vexil [bench | --help | --version]\n"
    "Without an argument the engine reads commands from standard input: console commands,\n"
    "then xboard after \"xboard\" or UCI after \"uci\". See vexil(6).\n"
    "  bench      search the benchmark positions and print the node count\n"
    "  --help     print this text\n"
    "  --version  print the name and version\n";

} // namespace

int main(int argc, char** argv) {
    std::string_view argument = argc > 1 ? argv[1] : "";
    if (argument == "--help") {
        std::cout << Usage;
        return 0;
    }
    if (argument == "--version") {
        std::cout << EngineName << '\n';
        return 0;
    }
    if (argc > 2 || (argc == 2 && argument != "bench")) {
        std::cerr << Usage;
        return 2;
    }
    FindDataDirectories();
    // The benchmark sizes its own tables, so it neither reads nor writes the configuration
    // file of the directory it runs in.
    StartUp(argument != "bench");
    if (argument == "bench") {
        RunBench();
        return 0;
    }
    MainLoop();
    EndProgram(0); // the input reader may still wait in a read
}
