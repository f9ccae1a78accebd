// Whole-file writes through a temporary file and a rename.
#include "board/savefile.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>

namespace {

std::string ErrorText() { return std::generic_category().message(errno); }

// A name beside `path` that no other writer picks: several engines may start at once.
std::string TemporaryName(const std::string& path) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char Digits[] = "0123456789abcdef";
    std::string name = path + ".tmp-";
    for (uint64_t bits = random(), i = 0; i < 12; i++, bits >>= 4) name += Digits[bits & 15];
    return name;
}

} // namespace

bool SaveWholeFile(const std::string& path, std::string_view bytes, std::string& reason) {
    std::string temporary;
    std::FILE* file = nullptr;
    // "x": the temporary file is made new, never one that is there already.
    for (int attempt = 0; attempt < 8 && !file; attempt++) {
        temporary = TemporaryName(path);
        errno = 0;
        file = std::fopen(temporary.c_str(), "wbx");
        if (!file && errno != EEXIST) break;
    }
    if (!file) {
        reason = ErrorText();
        return false;
    }
    errno = 0;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    ok = std::fflush(file) == 0 && ok;
    if (!ok) reason = ErrorText();
    if (std::fclose(file) != 0 && ok) {
        reason = ErrorText();
        ok = false;
    }
    if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
        reason = ErrorText();
        ok = false;
    }
    if (!ok) std::remove(temporary.c_str());
    return ok;
}
