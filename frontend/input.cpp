// Standard input, read on a thread of its own that does nothing but queue whole lines, so
// that the engine can look at what came in while it thinks. Everything else, the answers
// included, happens on the engine's one thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "board/platform.h"
#include "frontend/frontend.h"

namespace {

// A line with the moment it was read: the interface's clock runs from then, not from when
// the engine gets round to it.
struct TInputLine {
    std::string Text;
    double Arrived; // WallClockDays
};

struct TInputQueue {
    std::mutex Lock;
    std::condition_variable Arrived;
    std::deque<TInputLine> Lines;
    bool Ended = false; // the end of input follows the queued lines
};

// Never destroyed: the reader may still wait in a read when the program ends.
TInputQueue& Queue = *new TInputQueue;

// Lines taken during a think and kept for after it, oldest first; the engine's thread only.
std::deque<TInputLine> Kept;

bool Started = false;
double LastArrival = 0; // of the last line handed out; the engine's thread only

bool HandOut(TInputLine& taken, std::string& line) {
    line = std::move(taken.Text);
    LastArrival = taken.Arrived;
    return true;
}

void ReadLines() {
    std::string line;
    for (;;) {
        const bool got = ReadInputLine(line);
        const double arrived = WallClockDays();
        std::lock_guard<std::mutex> hold(Queue.Lock);
        if (got)
            Queue.Lines.push_back({std::move(line), arrived});
        else
            Queue.Ended = true;
        Queue.Arrived.notify_one();
        if (!got) return;
    }
}

// Without the reader (a test driving the interpreter itself) there is no input at all.
bool TakeQueued(std::string& line, bool wait) {
    if (!Started) return false;
    std::unique_lock<std::mutex> hold(Queue.Lock);
    if (wait) Queue.Arrived.wait(hold, [] { return !Queue.Lines.empty() || Queue.Ended; });
    if (Queue.Lines.empty()) return false;
    TInputLine taken = std::move(Queue.Lines.front());
    Queue.Lines.pop_front();
    return HandOut(taken, line);
}

} // namespace

void StartInputReader() {
    if (Started) return;
    Started = true;
    PrepareStandardInput();
    std::thread(ReadLines).detach();
}

bool NextInputLine(std::string& line) {
    if (!Kept.empty()) {
        TInputLine taken = std::move(Kept.front());
        Kept.pop_front();
        return HandOut(taken, line);
    }
    return TakeQueued(line, true);
}

bool PollInputLine(std::string& line) { return TakeQueued(line, false); }

bool WaitInputLine(std::string& line) { return TakeQueued(line, true); }

void KeepInputLine(std::string line) { Kept.push_back({std::move(line), LastArrival}); }

double LastLineArrival() { return LastArrival; }

bool KeptInputLines() { return !Kept.empty(); }

bool InputEnded() {
    if (!Started) return true;
    std::lock_guard<std::mutex> hold(Queue.Lock);
    return Queue.Ended && Queue.Lines.empty();
}
