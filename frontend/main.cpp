// Program entry. "vexil bench" runs the search benchmark instead of the protocol loop;
// "--help" and "--version" answer and exit before anything is read or written.
#include <charconv>
#include <iostream>
#include <string_view>

#include "board/platform.h"
#include "frontend/datafiles.h"
#include "frontend/frontend.h"
#include "search/search.h"

namespace {

constexpr const char* Usage =
    "Usage: vexil [bench [THREADS [DEPTH]] | --help | --version]\n"
    "Without an argument the engine reads commands from standard input: console commands,\n"
    "then xboard after \"xboard\" or UCI after \"uci\". See vexil(6).\n"
    "  bench      search the benchmark positions and print the node count; THREADS search\n"
    "             threads (default 1), each position at most DEPTH plies deep\n"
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
    // The bench's thread count and depth cap: whole numbers from 1.
    int benchArguments[2] = {1, 0};
    bool usable = argc == 1 || (argument == "bench" && argc <= 4);
    for (int i = 2; usable && i < argc; i++) {
        const std::string_view text = argv[i];
        int value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        usable = error == std::errc() && end == text.data() + text.size() && value >= 1 &&
                 (i == 3 || value <= MaxSearchThreads);
        benchArguments[i - 2] = value;
    }
    if (!usable) {
        std::cerr << Usage;
        return 2;
    }
    FindDataDirectories();
    // The benchmark sizes its own tables, so it neither reads nor writes the configuration
    // file of the directory it runs in.
    StartUp(argument != "bench");
    if (argument == "bench") {
        RunBench(benchArguments[0], benchArguments[1]);
        return 0;
    }
    MainLoop();
    SetSearchThreads(1);
    EndProgram(0); // the input reader may still wait in a read
}
