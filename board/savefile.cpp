// Whole-file writes through a temporary file and a rename.
#include "board/savefile.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <system_error>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

std::string ErrorText() { return std::generic_category().message(errno); }

// A file made new for writing, never one that is there already (errno EEXIST then).
std::FILE* CreateNewFile(const std::string& name) {
#if defined(_WIN32)
    // The C library of Windows knows no "x" in a mode.
    const int descriptor =
        _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor < 0) return nullptr;
    std::FILE* file = _fdopen(descriptor, "wb");
    if (!file) _close(descriptor);
    return file;
#else
    return std::fopen(name.c_str(), "wbx");
#endif
}

// Puts `from` in the place of `to`, replacing whatever is there at once.
bool PutInPlace(const std::string& from, const std::string& to, std::string& reason) {
#if defined(_WIN32)
    // A rename on Windows refuses an existing target; this one replaces it.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    reason = std::system_category().message(int(GetLastError()));
    return false;
#else
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    reason = ErrorText();
    return false;
#endif
}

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
    for (int attempt = 0; attempt < 8 && !file; attempt++) {
        temporary = TemporaryName(path);
        errno = 0;
        file = CreateNewFile(temporary);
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
    if (ok) ok = PutInPlace(temporary, path, reason);
    if (!ok) std::remove(temporary.c_str());
    return ok;
}
