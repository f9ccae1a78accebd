// Standard input, read on a thread of its own that does nothing but queue whole lines, so
// that the engine can look at what came in while it thinks. Everything else, the answers
// included, happens on the engine's one thread.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

#include "board/platform.h"
#include "frontend/frontend.h"

namespace {

// A line with the moment it was read: the interface's clock runs from then, not from when
// the engine gets round to it.
struct TInputLine {
    std::string Text;
    double Arrived;       // WallClockDays
    bool TooLong = false; // longer than MaxInputLine: dropped, with one line to say so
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
// The think under way first looks at this many lines at the front of Kept, which came
// before anything still queued; the last line handed out came from there.
size_t KeptUnseen = 0;
bool FromKept = false;

bool Started = false;
double LastArrival = 0; // of the last line handed out; the engine's thread only

bool HandOut(TInputLine& taken, std::string& line, bool kept) {
    FromKept = kept;
    line = std::move(taken.Text);
    LastArrival = taken.Arrived;
    return true;
}

void ReadLines() {
    std::string line;
    for (;;) {
        bool tooLong = false;
        const bool got = ReadInputLine(line, tooLong);
        const double arrived = WallClockDays();
        std::lock_guard<std::mutex> hold(Queue.Lock);
        if (got)
            Queue.Lines.push_back({std::move(line), arrived, tooLong});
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
    for (;;) {
        if (wait) Queue.Arrived.wait(hold, [] { return !Queue.Lines.empty() || Queue.Ended; });
        if (Queue.Lines.empty()) return false;
        TInputLine taken = std::move(Queue.Lines.front());
        Queue.Lines.pop_front();
        if (!taken.TooLong) return HandOut(taken, line, false);
        SendMessage("Input line longer than " + std::to_string(MaxInputLine) + " bytes dropped");
    }
}

// During a think: the lines kept by an earlier one first, then the queue.
bool TakeForThink(std::string& line, bool wait) {
    if (KeptUnseen > 0) {
        KeptUnseen--;
        TInputLine taken = std::move(Kept.front());
        Kept.pop_front();
        return HandOut(taken, line, true);
    }
    return TakeQueued(line, wait);
}

} // namespace

void StartInputReader() {
    if (Started) return;
    Started = true;
    PrepareStandardInput();
    if (StartDetachedThread(ReadLines)) return;
    SendMessage("Cannot start the thread that reads the input");
    EndProgram(1);
}

bool NextInputLine(std::string& line) {
    if (!Kept.empty()) {
        TInputLine taken = std::move(Kept.front());
        Kept.pop_front();
        return HandOut(taken, line, true);
    }
    return TakeQueued(line, true);
}

void BeginInputThink() { KeptUnseen = Kept.size(); }

bool PollInputLine(std::string& line) { return TakeForThink(line, false); }

bool WaitInputLine(std::string& line) { return TakeForThink(line, true); }

void KeepInputLine(std::string line) {
    if (!FromKept) {
        Kept.push_back({std::move(line), LastArrival});
        return;
    }
    // Back where it was; the kept lines after it stay behind it.
    Kept.push_front({std::move(line), LastArrival});
    KeptUnseen = 0;
}

double LastLineArrival() { return LastArrival; }

bool KeptInputLines() { return !Kept.empty(); }

bool InputReaderStarted() { return Started; }

bool InputEnded() {
    if (!Started) return true;
    std::lock_guard<std::mutex> hold(Queue.Lock);
    return Queue.Ended && Queue.Lines.empty();
}
