// The pseudo-random generator of the book choice (xorshift64*, seeded once from the clock) and
// the weighted draw among the collected candidates.
#include "book/book.h"

#include <chrono>
#include <limits>

namespace {

uint64_t RandomState = 0x9E3779B97F4A7C15ULL;

// Spreads any seed, a clock reading included, over the whole state; never leaves it zero.
uint64_t MixSeed(uint64_t seed) {
    uint64_t z = seed + 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    return z ? z : 0x9E3779B97F4A7C15ULL;
}

uint64_t NextRandom() {
    RandomState ^= RandomState >> 12;
    RandomState ^= RandomState << 25;
    RandomState ^= RandomState >> 27;
    return RandomState * 0x2545F4914F6CDD1DULL;
}

} // namespace

void SeedBookRandom(uint64_t seed) { RandomState = MixSeed(seed); }

void SeedBookRandomFromClock() {
    using namespace std::chrono;
    const auto now = system_clock::now().time_since_epoch();
    SeedBookRandom(uint64_t(duration_cast<nanoseconds>(now).count()));
}

uint32_t BookRandom(uint32_t bound) {
    if (bound == 0) return 0;
    // Draws from the uneven tail above the last whole multiple of bound are thrown back.
    const uint64_t limit =
        std::numeric_limits<uint64_t>::max() - std::numeric_limits<uint64_t>::max() % bound;
    uint64_t value;
    do value = NextRandom();
    while (value >= limit);
    return uint32_t(value % bound);
}

uint32_t DrawBookCandidate(int32_t total) {
    if (total <= 0) return 0;
    uint32_t r = BookRandom(uint32_t(total));
    for (int entry = 1; entry <= MaxBookCandidates && BookCandidates[entry].Code != 0; entry++) {
        const uint32_t count = uint32_t(BookCandidates[entry].Count);
        if (r < count) return BookCandidates[entry].Code;
        r -= count;
    }
    return 0;
}
