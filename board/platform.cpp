// The output line, the wall clock and the services whose system calls differ between Linux
// and Windows.
#include "board/platform.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <malloc.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef SendMessage // a macro of windows.h, which would rename the engine's own
#else
#include <csignal>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif
#endif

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

bool ReadInputLine(std::string& line) {
    if (!std::getline(std::cin, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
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

#endif
