// The command interpreter: one procedure compares the first word of a line with a fixed list
// of command words in a fixed order; an entry whose dialect condition fails falls through.
// The console and xboard entries live here, the UCI and edit-mode ones beside it.
#include <algorithm>
#include <iterator>
#include <string>

#include "board/castling.h"
#include "board/platform.h"
#include "board/position.h"
#include "eval/eval.h"
#include "frontend/commands.h"
#include "frontend/epd.h"
#include "frontend/frontend.h"
#include "frontend/options.h"
#include "movegen/movegen.h"
#include "search/search.h"

void TellUser(std::string_view text) { SendMessage(text); }

namespace {

// The xboard form for a command whose arguments are unusable; nothing has changed.
void BadArguments(const TLine& line) {
    SendLine("Error (bad arguments): " + std::string(line.Text));
}

// Commands that work on the board never see a half-edited one: they end edit mode first.
void EndEditMode() {
    if (EditMode) LeaveEditMode();
}

bool Always(const TLine&) { return true; }
bool NotXboard(const TLine&) { return Protocol != TProtocol::Xboard; }
bool Xboard(const TLine&) { return Protocol == TProtocol::Xboard; }
bool Uci(const TLine&) { return Protocol == TProtocol::Uci; }
bool Editing(const TLine&) { return EditMode; }
bool XboardMove(const TLine& line) {
    return Protocol == TProtocol::Xboard && LooksLikeMoveText(line.Word);
}

void EpdEntry(const TLine& line) {
    TWords words{line.Rest};
    std::string_view file = NextWord(words);
    int64_t seconds = 0;
    if (file.empty() || !ParseWholeNumber(NextWord(words), seconds) || seconds < 0 ||
        seconds > 1000000) {
        BadArguments(line);
        return;
    }
    EndEditMode();
    BeginLongWork();
    RunEpdTest(file, int(seconds));
    EndLongWork();
}

void Eval(const TLine&) {
    EndEditMode();
    SendLine("Evaluation  " + std::to_string(Evaluate(White, 1, 1, FullWindow)));
}

void Help(const TLine&) {
    SendLine("          help                                  - this screen");
    SendLine("          xboard                                - xboard mode");
    SendLine("          setboard <FEN>                        - set pieses on board");
    SendLine("          perft <N>                             - calculate perfomance");
    SendLine("          epdtest <filename.epd> <time on move> - Run test suite");
}

void Setboard(const TLine& line) {
    // xboard shows the reason for a refused position only in this form.
    const char* prefix = MessagePrefix;
    if (Protocol == TProtocol::Xboard) MessagePrefix = "tellusererror ";
    const bool placed = SetGamePosition(line.Rest);
    MessagePrefix = prefix;
    if (placed) {
        EditMode = false;
        UnrecordedPositions = 0;
    }
    UseBook = false;
}

// The depth of "perft" or "divide"; false, with the error line, when it is unusable.
bool PerftDepth(const TLine& line, int& depth) {
    int64_t value = 0;
    // The recursion and the ply-indexed arrays hold depths 1..MaxPly.
    if (!ParseInteger(line.Rest, value) || value < 1 || value > MaxPly) {
        SendLine("Error (" + std::string(line.Word) + " depth must be a number from 1 to " +
                 std::to_string(MaxPly) + "): " + std::string(line.Rest));
        return false;
    }
    depth = int(value);
    return true;
}

void PerftEntry(const TLine& line) {
    int depth = 0;
    if (!PerftDepth(line, depth)) return;
    EndEditMode();
    BeginLongWork();
    PerftCommand(SideToMove, depth);
    EndLongWork();
}

void DivideEntry(const TLine& line) {
    int depth = 0;
    if (!PerftDepth(line, depth)) return;
    EndEditMode();
    BeginLongWork();
    DivideCommand(SideToMove, depth);
    EndLongWork();
}

void XboardEntry(const TLine&) {
    Protocol = TProtocol::Xboard;
    MessagePrefix = "";
    // The interface may interrupt the engine with SIGINT, which would otherwise end it.
    IgnoreInterruptSignal();
    SendLine(" ");
}

void UciEntry(const TLine&) { UciIdentify(); }
void IsReady(const TLine&) { SendLine("readyok"); }
void SetOption(const TLine& line) { UciSetOption(line); }
void Position(const TLine& line) { UciPosition(line); }

// What "protover" announces, one feature a line; "done=1" comes last.
const char* const Features[] = {
    "setboard=1", "ping=1",   "analyze=1", "sigint=0",
    "sigterm=0",  "colors=0", "memory=1",  "variants=\"normal,fischerandom\"",
    "smp=1"};

void Protover(const TLine&) {
    SendLine(std::string("feature ") + Features[0]);
    SendLine(std::string("feature ") + Features[1]);
    SendLine(std::string("feature myname=\"") + EngineName + "\"");
    for (size_t i = 2; i < std::size(Features); i++)
        SendLine(std::string("feature ") + Features[i]);
    SendSharedOptions(true);
    SendLine("feature done=1");
}

// "option NAME=VALUE", or "option NAME" for a button; the value is not cut (a book's path).
void OptionEntry(const TLine& line) {
    std::string_view rest = line.Text.substr(std::min(line.Text.size(), line.Word.size() + 1));
    size_t equals = rest.find('=');
    std::string_view value = equals == rest.npos ? "" : rest.substr(equals + 1);
    if (!SetSharedOption(rest.substr(0, equals), value))
        SendLine("Error (unknown option): " + std::string(line.Text));
}

void Analyze(const TLine&) {
    EndEditMode();
    AnalyzeMode = true;
}
void Exit(const TLine&) { AnalyzeMode = false; }
void Easy(const TLine&) { PonderEnabled = false; }
void Hard(const TLine&) { PonderEnabled = true; }

void Memory(const TLine& line) {
    int64_t megabytes;
    if (!ParseInteger(line.Rest, megabytes) || megabytes < 1) {
        BadArguments(line);
        return;
    }
    // The pawn table takes its share of the memory first.
    const int64_t pawnBytes = (int64_t(PawnHashEntries) + 1) * int64_t(sizeof(TPawn));
    const int64_t bytes =
        Clamp(megabytes, HashMinMegabytes, HashMaxMegabytes) * Megabyte - pawnBytes;
    ResizeHashBytes(bytes > Megabyte ? bytes : Megabyte);
}

// "cores N": the search threads; more than the engine has are brought down to its most.
void Cores(const TLine& line) {
    int64_t cores;
    if (!ParseInteger(line.Rest, cores) || cores < 1) {
        BadArguments(line);
        return;
    }
    SetSearchThreads(int(Clamp(cores, 1, MaxSearchThreads)));
}

void UciNewGame(const TLine&) { NewGame(); }

void Ping(const TLine& line) { SendLine("pong " + std::string(line.Rest)); }
// A new game is standard chess until "variant" says otherwise.
void New(const TLine&) {
    Chess960 = CastlingWrittenAsOO = false;
    NewGame();
}

// Fischer random castles in O-O and O-O-O; its start position comes by setboard.
void Variant(const TLine& line) {
    TWords words{line.Rest};
    const std::string_view name = NextWord(words);
    if (name != "normal" && name != "fischerandom") {
        SendLine("Error (unsupported variant): " + std::string(name));
        return;
    }
    Chess960 = CastlingWrittenAsOO = name == "fischerandom";
}

void Edit(const TLine&) {
    EnterEditMode();
    UseBook = false;
}

// At the start of a game there is nothing to take back, silently; past the history's end the
// board can no longer follow the interface's, which it is told.
void TakeBackEntry(const TLine& line, int n) {
    if (!TakeBackMoves(n) && UnrecordedPositions > 0)
        SendLine("Error (the game is longer than its history): " + std::string(line.Word));
}
void Undo(const TLine& line) { TakeBackEntry(line, 1); }
void Remove(const TLine& line) { TakeBackEntry(line, 2); }

void Quit(const TLine&) {
    EngineToMove = true;
    ForceMode = false;
    QuitRequested = true;
}

void Nothing(const TLine&) {}

void Force(const TLine&) {
    ForceMode = true;
    EngineToMove = false;
}

void Go(const TLine& line) {
    if (Protocol == TProtocol::Xboard) {
        ForceMode = false;
        EngineToMove = true;
    }
    if (Protocol == TProtocol::Uci) {
        UciGo(line);
        EngineToMove = true;
    }
    if (EngineToMove) EndEditMode();
}

void SideCommand(const TLine& line, int side) {
    if (!ChangeSideToMove(side))
        SendLine("Error (the side not to move would be in check): " + std::string(line.Text));
}
void WhiteEntry(const TLine& line) { SideCommand(line, White); }
void BlackEntry(const TLine& line) { SideCommand(line, Black); }

void Level(const TLine& line) {
    if (!ClockLevel(line.Rest)) BadArguments(line);
}
void FixedTime(const TLine& line) {
    if (!ClockFixedTime(line.Rest)) BadArguments(line);
}
void DepthEntry(const TLine& line) {
    if (!ClockDepth(line.Rest)) BadArguments(line);
}
void TimeEntry(const TLine& line) {
    if (!ClockTime(line.Rest)) BadArguments(line);
}

void Post(const TLine&) { PostMode = true; }
void NoPost(const TLine&) { PostMode = false; }
void SwitchColor(const TLine&) { EditColor = 1 - EditColor; }
void ClearBoard(const TLine&) { ClearEditBoard(); }
void EditDone(const TLine&) { LeaveEditMode(); }
void PlacePiece(const TLine& line) { PlaceEditPiece(line.Word); }

void MoveEntry(const TLine& line) {
    uint32_t move = LegalMoveFromText(line.Word);
    if (!move) {
        SendLine("Illegal move: " + std::string(line.Word));
        return;
    }
    PlayGameMove(move);
    RecordGamePosition();
    AnnounceDraws();
    if (AnalyzeMode) return; // analysed, never answered
    if (!ForceMode)
        EngineToMove = true;
    else if (SideToMove == Black)
        ForcedWhiteMoves++;
    else
        ForcedBlackMoves++;
}

struct TEntry {
    std::string_view Words; // alternatives separated by blanks; empty matches any word
    bool (*Condition)(const TLine&);
    void (*Run)(const TLine&);
};

// The order matters: a word is taken by the first entry whose condition holds.
const TEntry Entries[] = {
    {"epdtest", NotXboard, EpdEntry},
    {"eval", Always, Eval},
    {"help", NotXboard, Help},
    {"setboard", Always, Setboard},
    {"perft", NotXboard, PerftEntry},
    {"divide", NotXboard, DivideEntry},
    {"xboard", NotXboard, XboardEntry},
    {"uci Uci UCI", Always, UciEntry},
    {"isready", Uci, IsReady},
    {"ucinewgame", Uci, UciNewGame},
    {"setoption", Uci, SetOption},
    {"position", Uci, Position},
    {"protover", Xboard, Protover},
    {"option", Xboard, OptionEntry},
    {"ping", Xboard, Ping},
    {"new", Xboard, New},
    {"variant", Xboard, Variant},
    {"analyze", Xboard, Analyze},
    {"exit", Xboard, Exit},
    {"easy", Xboard, Easy},
    {"hard", Xboard, Hard},
    {"memory", Xboard, Memory},
    {"cores", Xboard, Cores},
    {"edit", Xboard, Edit},
    {"undo", Always, Undo},
    {"remove", Always, Remove},
    {"quit", Always, Quit},
    {"random otim ? draw result accepted rejected easy hard stop ponderhit", Always, Nothing},
    {"computer name rating nps egtpath cores", Xboard, Nothing},
    {"force", Xboard, Force},
    {"go", Always, Go},
    {"white", Xboard, WhiteEntry},
    {"black", Xboard, BlackEntry},
    {"level", Xboard, Level},
    {"st", Xboard, FixedTime},
    {"sd", Xboard, DepthEntry},
    {"time", Xboard, TimeEntry},
    {"post", Xboard, Post},
    {"nopost", Xboard, NoPost},
    {"c", Editing, SwitchColor},
    {"#", Editing, ClearBoard},
    {".", Editing, EditDone},
    {"", Editing, PlacePiece},
    {"", XboardMove, MoveEntry},
};

bool WordMatches(std::string_view words, std::string_view word) {
    if (words.empty()) return true;
    TWords alternatives{words};
    while (!AtEnd(alternatives))
        if (NextWord(alternatives) == word) return true;
    return false;
}

} // namespace

void InterpretLine(std::string_view text) {
    if (SkipBlanks(text).empty()) return; // a line of blanks is an empty line
    EngineToMove = false;
    TLine line = SplitLine(text);
    for (const TEntry& entry : Entries) {
        if (WordMatches(entry.Words, line.Word) && entry.Condition(line)) {
            entry.Run(line);
            return;
        }
    }
    if (Protocol == TProtocol::Xboard)
        SendLine("Error (unknown command): " + std::string(line.Word));
    else
        TellUser("Unknown command," + std::string(line.Word));
}
