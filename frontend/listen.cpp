// What the engine does with its input while it thinks. The search calls ListenWhileThinking at
// its clock checks (on the engine's own thread, so nothing here is shared with the reader but
// the queue): requests that need an answer now are answered, those that end the think end
// it, and the rest are kept, in order, for the main loop once the think is over.
#include <string>

#include "board/platform.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/search.h"

bool AnalyzeMode, PonderEnabled;
uint32_t PonderedReply;
TThinkEnd ThinkEnd;

namespace {

// Nodes between looks at the input while an interface may be waiting for an answer: a few
// milliseconds of search.
constexpr int32_t ListenInterval = 4096;

// Whether this think has a clock that "ponderhit" starts.
bool ClockAfterPonderHit;

// Whether a line has been kept during this think: every later line that is not answered at
// once goes behind it, since it belongs to whatever that line starts.
bool KeptBehind;

// No time limit: analysis, pondering, and limits of depth, nodes or mate alone.
void SetUnlimitedBudget() {
    Limits.TimeBudget = UnlimitedBudget;
    Limits.MayExtendTime = false;
    Limits.HalfTimeLeft = 0;
    Limits.CheckInterval = ListenInterval;
}

void CapCheckInterval() {
    if (Limits.CheckInterval > ListenInterval) Limits.CheckInterval = ListenInterval;
}

// The xboard status line: time, nodes, depth, root moves left and in all, the current move.
void SendStatus() {
    const int n = int(MoveList[1][0]);
    int index = n;
    for (int i = 1; i <= n; i++)
        if (MoveList[1][i] == Tree[1].CurrentMove) index = i;
    const double elapsed = (WallClockDays() - SearchStart) * CentisecondsPerDay;
    const uint32_t move = Tree[1].CurrentMove;
    SendLine("stat01: " + std::to_string(int64_t(elapsed)) + ' ' + std::to_string(SearchNodes()) +
             ' ' + std::to_string(IterationDepth) + ' ' + std::to_string(n - index) + ' ' +
             std::to_string(n) + ' ' + (move ? MoveToText(move) : std::string("none")));
}

bool End(TThinkEnd how) {
    ThinkEnd = how;
    return true;
}

// The line ends the think without a move; it is handled once the think is over.
bool EndAndKeep(const std::string& text) {
    KeepInputLine(text);
    KeptBehind = true;
    return End(TThinkEnd::Aborted);
}

// The think goes on; the line waits until it is over.
bool Keep(const std::string& text) {
    KeepInputLine(text);
    KeptBehind = true;
    return false;
}

// `pondered`: the time spent pondering counts (xboard), else the clock runs from the hit.
void PonderHit(bool pondered) {
    Limits.Pondering = false;
    if (!ClockAfterPonderHit) return;
    AllocateTime();
    CapCheckInterval();
    if (pondered) return;
    const double arrived = LastLineArrival();
    SearchStart = arrived > 0 ? arrived : WallClockDays();
}

bool UciLine(const TLine& line, const std::string& text) {
    if (line.Word == "isready") {
        SendLine("readyok");
        return false;
    }
    if (line.Word == "quit") {
        QuitRequested = true;
        return End(TThinkEnd::Quit);
    }
    if (KeptBehind) return Keep(text);
    if (line.Word == "stop") return End(TThinkEnd::Stopped);
    if (line.Word == "ponderhit") {
        if (Limits.Pondering) PonderHit(false);
        return false;
    }
    return Keep(text);
}

bool XboardLine(const TLine& line, const std::string& text) {
    const std::string_view word = line.Word;
    if (word == "quit") {
        QuitRequested = true;
        return End(TThinkEnd::Quit);
    }
    if (word == ".") {
        SendStatus();
        return false;
    }
    if (word == "post" || word == "nopost") {
        PostMode = word == "post";
        return false;
    }
    const bool ponderingOpponent = Limits.Silent;
    const bool ponderingReply = PonderedReply != 0 && Limits.Pondering;
    if (word == "easy" || word == "hard") {
        PonderEnabled = word == "hard";
        return (ponderingOpponent || ponderingReply) && !PonderEnabled && End(TThinkEnd::Aborted);
    }
    if (ponderingReply) {
        // The clock comes before the opponent's move; a ping needs no stop.
        if (word == "time") {
            ClockTime(line.Rest);
            return false;
        }
        if (word == "otim") return false;
        if (word == "ping") {
            SendLine("pong " + std::string(line.Rest));
            return false;
        }
        if (word == MoveToText(PonderedReply)) {
            PonderHit(true);
            return false;
        }
        return EndAndKeep(text); // another move, or a change of plan
    }
    if (AnalyzeMode) {
        if (word == "exit") {
            AnalyzeMode = false;
            return End(TThinkEnd::Aborted);
        }
        if (word == "ping") {
            SendLine("pong " + std::string(line.Rest));
            return false;
        }
        if (word == "?" || word == "hint" || word == "bk") return false;
        return EndAndKeep(text); // a new position (or a new mode) to analyse
    }
    if (ponderingOpponent) return EndAndKeep(text); // the opponent's move, or a change of plan
    if (word == "?") return End(TThinkEnd::Stopped);
    // Lines about later moves: answered after this one.
    for (std::string_view later :
         {"ping",     "time",     "otim",     "level", "st",      "sd",       "random",
          "accepted", "rejected", "computer", "nps",   "egtpath", "cores",    "name",
          "rating",   "ics",      "draw",     "hint",  "bk",      "protover", "option"})
        if (word == later) return Keep(text);
    // "force", "new", "result", a move, a take-back or a new position: the game this think
    // was for has gone, so no move is played.
    return EndAndKeep(text);
}

// One line that came during a think; true ends the think.
bool ThinkingLine(const std::string& text) {
    if (text.empty()) return false;
    const TLine line = SplitLine(text);
    return Protocol == TProtocol::Uci ? UciLine(line, text) : XboardLine(line, text);
}

// Perft, divide and the EPD runner: long work that only "stop" and "quit" end ("quit" alone
// on the console); "isready" is answered, and every other line waits for the end.
bool WorkStopped;

bool ListenWhileWorking() {
    std::string text;
    while (!WorkStopped && PollInputLine(text)) {
        const TLine line = SplitLine(text);
        const bool uci = Protocol == TProtocol::Uci;
        if (line.Word.empty()) continue;
        if (line.Word == "quit") {
            QuitRequested = true;
            WorkStopped = true;
        } else if (uci && line.Word == "isready") {
            SendLine("readyok");
        } else if (uci && line.Word == "stop" && !KeptBehind) {
            WorkStopped = true;
        } else {
            Keep(text);
        }
    }
    return WorkStopped;
}

bool ListenWhileThinking() {
    if (ThinkEnd != TThinkEnd::None) return true;
    std::string text;
    while (PollInputLine(text))
        if (ThinkingLine(text)) return true;
    // Nobody is left to read the move: every think ends with the input (without a reader, a
    // test driving the interpreter, only one that would not end by itself).
    if (InputEnded() &&
        (InputReaderStarted() || Limits.Infinite || Limits.Pondering || AnalyzeMode)) {
        QuitRequested = true;
        return End(TThinkEnd::Quit);
    }
    return false;
}

} // namespace

void BeginThink(bool clocked) {
    ThinkEnd = TThinkEnd::None;
    ClockAfterPonderHit = clocked;
    KeptBehind = false;
    BeginInputThink();
    if (Protocol != TProtocol::Console) ListenHook = ListenWhileThinking;
    if (!clocked || Limits.Pondering)
        SetUnlimitedBudget();
    else
        AllocateTime();
    // A clock runs from the line that asked for the move (read by now: it started this think).
    Limits.ClockStart = clocked && !Limits.Pondering ? LastLineArrival() : 0;
    if (Protocol != TProtocol::Console) CapCheckInterval();
}

void BeginLongWork() {
    WorkStopped = KeptBehind = false;
    BeginInputThink();
    PerftListenHook = ListenHook = ListenWhileWorking;
}

void EndLongWork() { PerftListenHook = ListenHook = nullptr; }

bool LongWorkStopped() { return WorkStopped; }

void EndThink() {
    // A think without an end of its own waits for one.
    while ((Limits.Infinite || Limits.Pondering) && ThinkEnd == TThinkEnd::None) {
        std::string text;
        if (!WaitInputLine(text)) {
            QuitRequested = true;
            ThinkEnd = TThinkEnd::Quit;
        } else {
            ThinkingLine(text);
        }
    }
    ListenHook = nullptr;
}

void ClearThinkLimits() {
    Limits.Infinite = Limits.Pondering = Limits.Silent = false;
    Limits.NodeLimit = 0;
    Limits.MateLimit = 0;
    Limits.SearchMoveCount = 0;
}
