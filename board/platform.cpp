// The output line, the wall clock, memory limits, signals, the background thread and the
// services whose system calls differ between Linux and Windows.
#include "board/platform.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <sstream>
#include <system_error>
#include <thread>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef SendMessage // a macro of windows.h, which would rename the engine's own
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#endif

// Writes lines to stdout, flushing after each, and reads time from the steady clock, so changing
// the system time does not disturb a measured duration.
void SendLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

const char* MessagePrefix = "";

void SendMessage(std::string_view text) {
    SendLine(std::string(MessagePrefix) + std::string(text));
}

double WallClockDays() {
    using namespace std::chrono;
    auto micros = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    return double(micros) / (SecondsPerDay * 1e6);
}

bool ReadInputLine(std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    std::streambuf& input = *std::cin.rdbuf();
    for (;;) {
        const int c = input.sbumpc();
        if (c == std::char_traits<char>::eof()) {
            if (line.empty() && !tooLong) return false;
            break;
        }
        if (c == '\n') break;
        if (line.size() < MaxInputLine)
            line.push_back(char(c));
        else
            tooLong = true;
    }
    if (tooLong) line.clear();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

uint64_t ControlGroupMemoryLimit(std::string_view cgroupText, const std::string& mountPoint) {
    // The first line of a small file as a number of bytes; none ("max") is no limit.
    auto byteCount = [](const std::string& path) {
        std::ifstream file(path);
        uint64_t value = 0;
        return file >> value ? value : UINT64_MAX;
    };
    // The smallest limit of a group and of the groups around it, down to the mount point.
    auto groupLimit = [&](const std::string& root, std::string path, const char* file) {
        uint64_t limit = byteCount(root + path + '/' + file);
        for (size_t slash; (slash = path.find_last_of('/')) != std::string::npos;) {
            path.resize(slash);
            limit = std::min(limit, byteCount(root + path + '/' + file));
        }
        return limit;
    };
    uint64_t limit = UINT64_MAX;
    std::istringstream lines{std::string(cgroupText)};
    for (std::string line; std::getline(lines, line);) {
        // "ID:CONTROLLERS:PATH"; the unified hierarchy has ID 0 and no controllers.
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (path == "/") path.clear();
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            limit = std::min(limit, groupLimit(mountPoint, path, "memory.max"));
            limit = std::min(limit, groupLimit(mountPoint + "/unified", path, "memory.max"));
        } else if (("," + controllers + ",").find(",memory,") != std::string::npos) {
            limit =
                std::min(limit, groupLimit(mountPoint + "/memory", path, "memory.limit_in_bytes"));
        }
    }
    return limit;
}

void IgnoreInterruptSignal() { std::signal(SIGINT, SIG_IGN); }

namespace {

const char* OutOfMemoryProgram = "";

void OutOfMemory() {
    std::fflush(stdout);
    std::fprintf(stderr, "%s: out of memory\n", OutOfMemoryProgram);
    std::_Exit(1);
}

} // namespace

void EndOnOutOfMemory(const char* program) {
    OutOfMemoryProgram = program;
    std::set_new_handler(OutOfMemory);
}

bool StartDetachedThread(void (*run)()) {
    // The library tells of a thread it cannot start by an exception; it goes no further.
    try {
        std::thread(run).detach();
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

namespace {

// Huge pages are this large on x86-64 and on most ARM systems; a block of a whole number of
// them, aligned to one, can be backed by them.
constexpr size_t HugePage = size_t(2) << 20;

size_t WholeHugePages(size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

} // namespace

#if defined(_WIN32)

bool EndsDirectoryPrefix(std::string_view directory) {
    if (directory.empty()) return false;
    const char last = directory.back();
    return last == '/' || last == '\\' || (directory.size() == 2 && last == ':');
}

std::string ProgramFile() {
    // The wide form is the true name; one the local code page cannot spell is not usable by
    // the narrow file functions the engine opens its data with, so it is as good as none.
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, wide.data(), DWORD(wide.size()));
        if (length == 0) return {};
        if (length < wide.size()) {
            wide.resize(length);
            break;
        }
        wide.resize(wide.size() * 2);
    }
    BOOL lossy = FALSE;
    const int bytes = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                          int(wide.size()), nullptr, 0, nullptr, &lossy);
    if (bytes <= 0 || lossy) return {};
    std::string narrow(size_t(bytes), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), narrow.data(),
                        bytes, nullptr, nullptr);
    return narrow;
}

void PrepareStandardInput() { _setmode(_fileno(stdin), _O_BINARY); }

void EndProgram(int status) {
    std::cout.flush();
    std::fflush(stdout);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), UINT(status));
    std::_Exit(status); // not reached
}

// Large pages on Windows need a privilege that a user's account lacks, so these are ordinary
// pages, aligned all the same.
void* AllocateLargeBlock(size_t bytes) { return _aligned_malloc(WholeHugePages(bytes), HugePage); }

void ReleaseLargeBlock(void* block) { _aligned_free(block); }

uint64_t PhysicalMemory() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof(status);
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

void IgnoreFileSizeSignal() {}

// No FIFO can block an open here; what is not a regular file is refused all the same.
std::FILE* OpenRegularFile(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return nullptr;
    return std::fopen(path.c_str(), "rb");
}

uint64_t MemoryLimit() {
    const uint64_t physical = PhysicalMemory();
    return physical > 0 ? physical : UINT64_MAX;
}

#else

bool EndsDirectoryPrefix(std::string_view directory) {
    return !directory.empty() && directory.back() == '/';
}

std::string ProgramFile() {
    std::error_code error;
    // Linux names the running executable here whatever the command line said.
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : program.string();
}

void PrepareStandardInput() {}

void EndProgram(int status) { std::exit(status); }

void* AllocateLargeBlock(size_t bytes) {
    const size_t rounded = WholeHugePages(bytes);
    void* block = std::aligned_alloc(HugePage, rounded);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (block) madvise(block, rounded, MADV_HUGEPAGE);
#endif
    return block;
}

void ReleaseLargeBlock(void* block) { std::free(block); }

uint64_t PhysicalMemory() {
#if defined(_SC_PHYS_PAGES)
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) return uint64_t(pages) * uint64_t(pageSize);
#endif
    return 0;
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

std::FILE* OpenRegularFile(const std::string& path) {
    // Opened without waiting, then looked at: nothing can be put in its place in between.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (!file) close(fd);
    return file;
}

uint64_t MemoryLimit() {
    const uint64_t physical = PhysicalMemory();
    uint64_t limit = physical > 0 ? physical : UINT64_MAX;
    rlimit space{};
    if (getrlimit(RLIMIT_AS, &space) == 0 && space.rlim_cur != RLIM_INFINITY)
        limit = std::min<uint64_t>(limit, space.rlim_cur);
    std::ifstream file("/proc/self/cgroup");
    std::ostringstream text;
    text << file.rdbuf();
    return std::min(limit, ControlGroupMemoryLimit(text.str(), "/sys/fs/cgroup"));
}

#endif
