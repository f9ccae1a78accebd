// The command interpreter: one procedure compares the first word of a line with a fixed list
// of command words in a fixed order; an entry whose dialect condition fails falls through.
#include <charconv>
#include <string>

#include "board/position.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"

namespace {

// One parsed line: the command word and what follows its first blank.
struct TLine {
    std::string_view Text;
    std::string_view Word;
    std::string_view Rest; // after the first blank, at most 100 characters
};

TLine SplitLine(std::string_view text) {
    TLine line{text, text, {}};
    size_t blank = text.find(' ');
    if (blank != std::string_view::npos) {
        line.Word = text.substr(0, blank);
        line.Rest = text.substr(blank + 1, 100);
    }
    return line;
}

// A whole decimal integer, optionally signed and surrounded by blanks.
bool ParseInteger(std::string_view text, int& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool Always() { return true; }
bool NotXboard() { return !XboardMode; }

void Help(const TLine&) {
    SendLine("          help                                  - this screen");
    SendLine("          xboard                                - xboard mode");
    SendLine("          setboard <FEN>                        - set pieses on board");
    SendLine("          perft <N>                             - calculate perfomance");
    SendLine("          epdtest <filename.epd> <time on move> - Run test suite");
}

void Setboard(const TLine& line) {
    SetPosition(line.Rest);
    UseBook = false;
}

void PerftEntry(const TLine& line) {
    int depth = 0;
    // The recursion and the ply-indexed arrays hold depths 1..49.
    if (!ParseInteger(line.Rest, depth) || depth < 1 || depth > 49) {
        SendLine("Error (perft depth must be a number from 1 to 49): " + std::string(line.Rest));
        return;
    }
    PerftCommand(SideToMove, depth);
}

void Quit(const TLine&) {
    EngineToMove = true;
    ForceMode = false;
    QuitRequested = true;
}

struct TEntry {
    std::string_view Words[3];
    bool (*Condition)();
    void (*Run)(const TLine&);
};

// The dispatch order matters: a word is taken by the first entry whose condition holds.
const TEntry Entries[] = {
    {{"help"}, NotXboard, Help},
    {{"setboard"}, Always, Setboard},
    {{"perft"}, NotXboard, PerftEntry},
    {{"quit"}, Always, Quit},
};

} // namespace

void InterpretLine(std::string_view text) {
    if (text.empty()) return;
    EngineToMove = false;
    TLine line = SplitLine(text);
    for (const TEntry& entry : Entries) {
        for (std::string_view word : entry.Words) {
            if (!word.empty() && word == line.Word && entry.Condition()) {
                entry.Run(line);
                return;
            }
        }
    }
    SendLine("Unknown command," + std::string(line.Word));
}
