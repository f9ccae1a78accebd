// Clock settings from the interface (xboard "level", "st", "sd", "time" and the UCI "go"
// parameters) and the time budget computed from them before each search. Every time here is
// in milliseconds.
#include <algorithm>

#include "board/position.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "search/limits.h"
#include "search/search.h"

int32_t MovesPerControl, MoveTime = 10000, Increment, TimeLeft, MovesToGo;
int32_t MoveOverhead = DefaultMoveOverhead;

namespace {

// Whether the interface has said how much time is left ("time", "level", or the side's own
// "wtime"/"btime" of the last "go"): no budget is then ever more than that.
bool TimeLeftKnown;

// Bounds on what the interface may set, so that no sum of the budget overflows: about
// eleven days on any clock, and the depth the per-ply arrays hold.
constexpr int64_t MaxSeconds = 1000000;
constexpr int64_t MaxMilliseconds = 1000 * MaxSeconds;
constexpr int64_t MaxMoves = 100000;
// Below ten seconds of clock a move never gets more time for being difficult.
constexpr int64_t ExtensionFloor = 10000;

// Decimal seconds with an optional fraction ("5", "2.5", ".25") in whole milliseconds; digits
// past the third decimal are dropped, as interfaces send no finer clocks.
bool ParseMilliseconds(std::string_view text, int64_t& milliseconds) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative || (!text.empty() && text.front() == '+')) text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return false;
    int64_t seconds = 0, value = 0;
    for (char c : whole) {
        if (c < '0' || c > '9') return false;
        seconds = std::min(seconds * 10 + (c - '0'), MaxSeconds);
    }
    int64_t scale = 1000;
    for (char c : fraction) {
        if (c < '0' || c > '9') return false;
        scale /= 10;
        value += (c - '0') * scale;
    }
    value += seconds * 1000;
    milliseconds = negative ? -value : value;
    return true;
}

// "minutes" or "minutes:seconds".
bool ParseBase(std::string_view text, int64_t& milliseconds) {
    size_t colon = text.find(':');
    int64_t minutes = 0, extra = 0;
    if (colon == std::string_view::npos) {
        if (!ParseWholeNumber(text, minutes)) return false;
    } else if (!ParseWholeNumber(text.substr(0, colon), minutes) ||
               !ParseWholeNumber(text.substr(colon + 1), extra)) {
        return false;
    }
    if (minutes < 0 || extra < 0) return false;
    const int64_t seconds =
        Clamp(Clamp(minutes, 0, MaxSeconds) * 60 + Clamp(extra, 0, MaxSeconds), 0, MaxSeconds);
    milliseconds = seconds * 1000;
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// The interface's own latency is never planned for: a budget leaves the overhead on the clock.
int32_t WithinClock(int64_t budget) {
    return int32_t(std::max<int64_t>(0, std::min<int64_t>(budget, TimeLeft - MoveOverhead)));
}

// The budget rule shared by the whole-game mode and a control without a known move count.
// With an increment the clock is spent down to the increment's pace, but never more than half
// of what is left in one move; the overhead is the only reserve.
void WholeGameBudget() {
    const int64_t left = TimeLeft;
    const int64_t budget = Increment > 0 ? std::min(left / 20 + Increment, left / 2) : left / 30;
    Limits.TimeBudget = WithinClock(budget);
}

void SetExtensionLimit() {
    Limits.HalfTimeLeft = TimeLeft / 2;
    Limits.MayExtendTime =
        Limits.HalfTimeLeft > Limits.TimeBudget && Limits.HalfTimeLeft > ExtensionFloor;
}

} // namespace

void ResetClock() {
    Limits.TimeMode = TTimeMode::FixedPerMove;
    MovesPerControl = 0;
    MoveTime = 10000;
    Increment = 0;
    TimeLeftKnown = false;
}

bool ClockLevel(std::string_view arguments) {
    TWords words{arguments};
    std::string_view movesText = NextWord(words), baseText = NextWord(words);
    std::string_view incrementText = NextWord(words);
    int64_t moves, base, increment;
    if (!ParseWholeNumber(movesText, moves) || moves < 0 || !ParseBase(baseText, base) ||
        !ParseMilliseconds(incrementText, increment) || increment < 0)
        return false;
    Limits.DepthLimited = false;
    MovesPerControl = int32_t(Clamp(moves, 0, MaxMoves));
    Limits.TimeMode = MovesPerControl == 0 ? TTimeMode::WholeGame : TTimeMode::PerControl;
    MoveTime = TimeLeft = int32_t(base);
    TimeLeftKnown = true;
    Increment = int32_t(Clamp(increment, 0, MaxMilliseconds));
    MovesToGo = MovesPerControl;
    return true;
}

bool ClockFixedTime(std::string_view seconds) {
    int64_t value;
    if (!ParseMilliseconds(TrimBlanks(seconds), value)) return false;
    Limits.TimeMode = TTimeMode::FixedPerMove;
    MovesPerControl = 0;
    MoveTime = int32_t(Clamp(value, 0, MaxMilliseconds));
    Increment = 0;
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
    centiseconds = TrimBlanks(centiseconds);
    if (!ParseSaturatedNumber(centiseconds, value)) return false;
    TimeLeft = int32_t(Clamp(value, 0, MaxMilliseconds / 10) * 10);
    TimeLeftKnown = true;
    return true;
}

bool IsClockWord(std::string_view word) {
    return word == "wtime" || word == "btime" || word == "winc" || word == "binc" ||
           word == "movestogo" || word == "movetime";
}

void ClockUciGo(std::string_view arguments) {
    Increment = 0;
    Limits.TimeMode = TTimeMode::WholeGame;
    MoveTime = 0;
    TimeLeftKnown = false;
    TWords words{arguments};
    while (!AtEnd(words)) {
        std::string_view name = NextWord(words);
        if (!IsClockWord(name)) continue; // the search limits of "go" are read elsewhere
        if (AtEnd(words)) break;          // a name without its value
        int64_t x;
        if (!ParseSaturatedNumber(NextWord(words), x)) continue; // no number: nothing changes
        const bool white = SideToMove == 0;
        const int32_t milliseconds = int32_t(Clamp(x, 0, MaxMilliseconds));
        if ((name == "wtime" && white) || (name == "btime" && !white)) {
            TimeLeft = milliseconds;
            TimeLeftKnown = true;
        } else if ((name == "winc" && white) || (name == "binc" && !white)) {
            Increment = milliseconds;
        } else if (name == "movestogo") {
            Limits.TimeMode = TTimeMode::PerControl;
            MovesPerControl = MovesToGo = int32_t(Clamp(x, 0, MaxMoves));
        } else if (name == "movetime") {
            Limits.TimeMode = TTimeMode::FixedPerMove;
            MoveTime = milliseconds;
        }
    }
}

void AllocateTime() {
    Limits.MayExtendTime = false;
    Limits.CheckInterval = ClockCheckNodes;
    if (Limits.TimeMode == TTimeMode::FixedPerMove) {
        Limits.TimeBudget = TimeLeftKnown ? WithinClock(MoveTime) : MoveTime;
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
        const int64_t left = TimeLeft;
        Limits.TimeBudget = WithinClock(MovesToGo == 1 ? left * 7 / 10 : left / MovesToGo);
        SetExtensionLimit();
        MovesToGo -= 1;
        return;
    }
    WholeGameBudget();
    SetExtensionLimit();
}
