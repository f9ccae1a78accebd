// Platform services every layer needs: one output line at a time, the wall clock, the
// program's own file, large blocks of memory and the memory the program may have, the
// handling of standard input, signals, the one background thread of the engine, and the
// processor's bit extraction. What differs between Linux and Windows, or between processors,
// lives here (and in the whole-file writer), nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// The bits of `bits` under `mask`, gathered into the low bits in the mask's order. Fast where
// the processor has it as one instruction (BMI2), except on the first two Zen generations,
// which run it as a microcode loop far slower than the lookups it would replace.
#if defined(__BMI2__) && !defined(__znver1__) && !defined(__znver2__)
#include <immintrin.h>
constexpr bool FastBitExtract = true;
inline uint64_t BitExtract(uint64_t bits, uint64_t mask) { return _pext_u64(bits, mask); }
#else
constexpr bool FastBitExtract = false;
inline uint64_t BitExtract(uint64_t bits, uint64_t mask) {
    uint64_t gathered = 0;
    for (uint64_t bit = 1; mask; mask &= mask - 1, bit <<= 1)
        if (bits & mask & (~mask + 1)) gathered |= bit;
    return gathered;
}
#endif

// The wall clock counts in days; these turn a difference of two readings into a duration.
constexpr double SecondsPerDay = 86400.0;
constexpr double CentisecondsPerDay = 100 * SecondsPerDay;
constexpr double MillisecondsPerDay = 1000 * SecondsPerDay;

// Every line the engine prints leaves through here, flushed at once for the interface.
void SendLine(std::string_view text);
// A message for the user (an error or a status, not a protocol command): one line with
// MessagePrefix in front, which the front end sets for a protocol that wants one.
void SendMessage(std::string_view text);
extern const char* MessagePrefix;

// Wall clock as a fraction of days since an arbitrary epoch.
double WallClockDays();

// What the engine puts between a directory and a file name: the one the system's own programs
// show (Windows takes a slash as well).
#if defined(_WIN32)
constexpr char PathSeparator = '\\';
#else
constexpr char PathSeparator = '/';
#endif

// Whether a file name can follow `directory` as it stands: it ends in a separator (on Windows
// a backslash as well), or on Windows it is a drive alone ("D:", that drive's current directory).
bool EndsDirectoryPrefix(std::string_view directory);

// The running program's own file, whatever the command line called it (the data is installed
// beside it), or empty where the system does not say.
std::string ProgramFile();

// Standard input read as it comes, byte for byte: the reader takes a carriage return before a
// line feed off itself, and a text-mode stream on Windows would end the input at a Ctrl-Z.
void PrepareStandardInput();
// Reads one line of standard input without its line ending (a CR LF pair or a lone LF); false at
// the end of input. A line longer than MaxInputLine is not kept: it comes back empty, with
// `tooLong` set.
constexpr size_t MaxInputLine = size_t(1) << 20; // far beyond any position with its moves
bool ReadInputLine(std::string& line, bool& tooLong);

// Ends the program with `status` once its output is out, while the input thread may still wait
// in a read. On Windows the C library's exit would lock every stream to flush it, standard input
// too, and so wait for that read to end: there the process ends at once instead.
[[noreturn]] void EndProgram(int status);

// An uninitialised block for a large table, on huge pages where the system offers them (a
// probe is one random access into many megabytes); nullptr if there is not enough memory.
// Only ReleaseLargeBlock frees it.
void* AllocateLargeBlock(size_t bytes);
void ReleaseLargeBlock(void* block);
// The machine's physical memory in bytes, or 0 where the system does not say.
uint64_t PhysicalMemory();
// The most memory this program can have in bytes: the smallest of the machine's memory, the
// limit of its control group (cgroup "memory.max", or "memory.limit_in_bytes" of the older
// hierarchy) and its address-space limit; UINT64_MAX when none is known.
uint64_t MemoryLimit();
// The control-group part of it, read from a /proc/PID/cgroup text under the given mount
// point of the hierarchies (the innermost group and every one around it count).
uint64_t ControlGroupMemoryLimit(std::string_view cgroupText, const std::string& mountPoint);

// A write past the file size limit then fails like any other write error, reported, instead
// of ending the program (a signal only POSIX systems send).
void IgnoreFileSizeSignal();
// An interface's interrupt (xboard sends SIGINT) then leaves the program running.
void IgnoreInterruptSignal();
// A builder that runs out of memory ends with "PROGRAM: out of memory" and exit status 1.
void EndOnOutOfMemory(const char* program);

// Opens a file for reading only when it is a regular file (a FIFO would block the open for
// ever, a device never end); null otherwise.
std::FILE* OpenRegularFile(const std::string& path);

// Starts `run` on a thread of its own that is never joined; false when none can be started.
bool StartDetachedThread(void (*run)());
