// Square names, the output line and the wall clock.
#include "board/bitboard.h"

#include <chrono>
#include <cstdio>

int SquareFromText(std::string_view text) {
    if (text.size() != 2) return NoSquare;
    for (int square = 0; square < 64; square++)
        if (text == charArray[square]) return square;
    return NoSquare;
}

void SendLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

double WallClockDays() {
    using namespace std::chrono;
    auto micros = duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
    return double(micros) / 86400e6;
}

int64_t WallClockCentiseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() / 10;
}
