// Fuzz target: Any bytes as the files of one endgame table, checked and loaded.
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/harness.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The engine's replies would drown the fuzzer's own report.
    if (!std::freopen("/dev/null", "w", stdout)) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (const char* fault = fuzz::FuzzTables(data, size)) {
        std::fprintf(stderr, "fault: %s\n", fault);
        std::abort();
    }
    return 0;
}
