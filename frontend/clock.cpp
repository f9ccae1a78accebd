// Clock settings from the interface (xboard "level", "st", "sd", "time" and the UCI "go"
// parameters) and the time budget computed from them before each search.
#include "board/position.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "search/limits.h"
#include "search/search.h"

int32_t MovesPerControl, MoveSeconds = 10, IncrementSeconds, TimeLeft, MovesToGo;

namespace {

// Bounds on what the interface may set, so that no product of the budget overflows: about
// eleven days on any clock, and the depth the per-ply arrays hold.
constexpr int64_t MaxSeconds = 1000000;
constexpr int64_t MaxCentiseconds = 100 * MaxSeconds;
constexpr int64_t MaxMoves = 100000;

// Seconds with an optional fraction, truncated ("0.5" is 0): interfaces write increments so.
bool ParseSeconds(std::string_view text, int64_t& seconds) {
    size_t point = text.find('.');
    if (point == std::string_view::npos) return ParseWholeNumber(text, seconds);
    std::string_view fraction = text.substr(point + 1);
    for (char c : fraction)
        if (c < '0' || c > '9') return false;
    std::string_view whole = text.substr(0, point);
    if (whole.empty()) {
        seconds = 0;
        return !fraction.empty();
    }
    return ParseWholeNumber(whole, seconds);
}

// "minutes" or "minutes:seconds".
bool ParseBase(std::string_view text, int64_t& seconds) {
    size_t colon = text.find(':');
    int64_t minutes = 0, extra = 0;
    if (colon == std::string_view::npos) {
        if (!ParseWholeNumber(text, minutes)) return false;
    } else if (!ParseWholeNumber(text.substr(0, colon), minutes) ||
               !ParseWholeNumber(text.substr(colon + 1), extra)) {
        return false;
    }
    if (minutes < 0 || extra < 0) return false;
    seconds =
        Clamp(Clamp(minutes, 0, MaxSeconds) * 60 + Clamp(extra, 0, MaxSeconds), 0, MaxSeconds);
    return true;
}

int32_t Truncate(double value) { return int32_t(value); }

// The budget rule shared by the whole-game mode and a control without a known move count.
void WholeGameBudget() {
    if (IncrementSeconds != 0 && TimeLeft >= 1000)
        Limits.TimeBudget = Truncate(TimeLeft / 20.0) + IncrementSeconds * 100;
    else
        Limits.TimeBudget = Truncate(TimeLeft / 30.0);
    Limits.CheckInterval = Limits.TimeBudget < 200 ? 100000 : 250000;
}

void SetExtensionLimit() {
    Limits.HalfTimeLeft = TimeLeft / 2;
    Limits.MayExtendTime = Limits.HalfTimeLeft > Limits.TimeBudget && Limits.HalfTimeLeft > 1000;
}

} // namespace

void ResetClock() {
    Limits.TimeMode = TTimeMode::FixedPerMove;
    MovesPerControl = 0;
    MoveSeconds = 10;
    IncrementSeconds = 0;
}

bool ClockLevel(std::string_view arguments) {
    TWords words{arguments};
    std::string_view movesText = NextWord(words), baseText = NextWord(words);
    std::string_view incrementText = NextWord(words);
    int64_t moves, base, increment;
    if (!ParseWholeNumber(movesText, moves) || moves < 0 || !ParseBase(baseText, base) ||
        !ParseSeconds(incrementText, increment) || increment < 0)
        return false;
    Limits.DepthLimited = false;
    MovesPerControl = int32_t(Clamp(moves, 0, MaxMoves));
    Limits.TimeMode = MovesPerControl == 0 ? TTimeMode::WholeGame : TTimeMode::PerControl;
    MoveSeconds = int32_t(base);
    TimeLeft = MoveSeconds * 100;
    IncrementSeconds = int32_t(Clamp(increment, 0, MaxSeconds));
    MovesToGo = MovesPerControl;
    return true;
}

bool ClockFixedTime(std::string_view seconds) {
    int64_t value;
    if (!ParseInteger(seconds, value)) return false;
    Limits.TimeMode = TTimeMode::FixedPerMove;
    MovesPerControl = 0;
    MoveSeconds = int32_t(Clamp(value, 0, MaxSeconds));
    IncrementSeconds = 0;
    Limits.DepthLimited = false;
    return true;
}

bool ClockDepth(std::string_view depth) {
    int64_t value;
    if (!ParseInteger(depth, value)) return false;
    Limits.MaxDepth = int32_t(Clamp(value, 0, MaxSearchDepth));
    Limits.DepthLimited = true;
    return true;
}

bool ClockTime(std::string_view centiseconds) {
    int64_t value;
    if (!ParseInteger(centiseconds, value)) return false;
    TimeLeft = int32_t(Clamp(value, 0, MaxCentiseconds));
    return true;
}

void ClockUciGo(std::string_view arguments) {
    IncrementSeconds = 0;
    Limits.TimeMode = TTimeMode::WholeGame;
    MoveSeconds = 0;
    TWords words{arguments};
    while (!AtEnd(words)) {
        std::string_view name = NextWord(words);
        bool known = name == "wtime" || name == "btime" || name == "winc" || name == "binc" ||
                     name == "movestogo" || name == "movetime";
        if (!known) continue;    // the search limits of "go" and their values are read elsewhere
        if (AtEnd(words)) break; // a name without its value
        int64_t x;
        if (!ParseWholeNumber(NextWord(words), x)) continue; // no number: nothing changes
        const bool white = SideToMove == 0;
        if ((name == "wtime" && white) || (name == "btime" && !white)) {
            TimeLeft = int32_t(Clamp(int64_t(x / 10.0), 0, MaxCentiseconds));
        } else if ((name == "winc" && white) || (name == "binc" && !white)) {
            IncrementSeconds = int32_t(Clamp(int64_t(x / 1000.0), 0, MaxSeconds));
        } else if (name == "movestogo") {
            Limits.TimeMode = TTimeMode::PerControl;
            MovesPerControl = MovesToGo = int32_t(Clamp(x, 0, MaxMoves));
        } else if (name == "movetime") {
            Limits.TimeMode = TTimeMode::FixedPerMove;
            MoveSeconds = int32_t(Clamp(int64_t(x / 1000.0), 0, MaxSeconds));
        }
    }
}

void AllocateTime() {
    Limits.MayExtendTime = false;
    if (Limits.TimeMode == TTimeMode::FixedPerMove) {
        Limits.TimeBudget = MoveSeconds * 100;
        Limits.CheckInterval = 50000;
        return;
    }
    if (Limits.TimeMode == TTimeMode::PerControl) {
        if (MovesToGo <= 0) MovesToGo = MovesPerControl;
        // A control of no moves ("movestogo 0") has no count to divide by: spend the clock
        // as in a whole game rather than divide by zero.
        if (MovesToGo <= 0) {
            WholeGameBudget();
            SetExtensionLimit();
            return;
        }
        if (MovesToGo == 1)
            Limits.TimeBudget = Truncate(TimeLeft * 0.7);
        else
            Limits.TimeBudget = TimeLeft / MovesToGo;
        Limits.CheckInterval = Limits.TimeBudget > 500   ? 250000
                               : Limits.TimeBudget > 200 ? 100000
                                                         : 1000;
        SetExtensionLimit();
        MovesToGo -= 1;
        return;
    }
    WholeGameBudget();
    SetExtensionLimit();
}
