// Program entry. "vexil bench" runs the search benchmark instead of the protocol loop.
#include <string_view>

#include "frontend/frontend.h"
#include "search/search.h"

int main(int argc, char** argv) {
    StartUp();
    if (argc > 1 && std::string_view(argv[1]) == "bench") {
        RunBench();
        return 0;
    }
    MainLoop();
    return 0;
}
