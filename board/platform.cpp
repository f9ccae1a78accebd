// The output line and the wall clock.
#include "board/platform.h"

#include <chrono>
#include <cstdio>
#include <string>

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
