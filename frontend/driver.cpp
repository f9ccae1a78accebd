// Program driver: start-up, the new-game resets, the main loop and the engine's move (book
// or search, the move line, the result announcements and resignation).
#include <iostream>
#include <string>

#include "board/platform.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book.h"
#include "egtb/egtb.h"
#include "eval/eval.h"
#include "frontend/commands.h"
#include "frontend/datafiles.h"
#include "frontend/frontend.h"
#include "frontend/options.h"
#include "movegen/movegen.h"
#include "search/level.h"
#include "search/search.h"

bool EngineToMove, ForceMode, QuitRequested;
bool EditMode;
int32_t EditColor;
bool UseBook, BookAvailable;
int32_t GameMoves[GameHistorySize];
int32_t GameMoveCount = 1;
int32_t ResignThreshold, ResignCount;
int32_t ForcedWhiteMoves, ForcedBlackMoves;

namespace {

// RootScore before any iteration has scored a move: the move was played without a search.
constexpr int32_t NoRootScore = -Infinity;

// Step 3 of the engine's move: a book move drawn by weight, or 0 (the book is then off for
// the rest of the game).
uint32_t BookMove() {
    int32_t total = CollectBookMoves(PlayedMoves());
    if (total <= 1) {
        UseBook = false;
        return 0;
    }
    if (MovesToGo <= 0) MovesToGo = MovesPerControl;
    uint32_t code = DrawBookCandidate(total);
    uint32_t word = code ? CompleteBookMove(code) : 0;
    MovesToGo--;
    // The book's own test first; the legal-move match keeps a damaged book off the board.
    uint32_t legal =
        word && IsBookMoveValid(SideToMove, word, 1) ? LegalMoveFromText(MoveToText(word)) : 0;
    if (!legal) {
        MovesToGo++;
        UseBook = false;
    }
    return legal;
}

// Whether the side to move has a move: a think that plays none must not announce the result.
bool HasLegalMove() {
    GenerateAll(SideToMove, 1);
    for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
        const uint32_t move = MoveList[1][i];
        const bool legal = MakeMove(SideToMove, move, 1);
        UnmakeMove(SideToMove, move, 1);
        if (legal) return true;
    }
    return false;
}

// The preparation every search shares: the table's age and the evaluation's king squares.
void PrepareSearch() {
    if (++HashAge > HashAgeCycle) HashAge = 0;
    EvalWhiteKing = Tree[1].WhiteKingSquare;
    EvalBlackKing = Tree[1].BlackKingSquare;
}

// A think that plays no move: analysis of the game position, or pondering on it while the
// opponent is to move (silent, so that the interface sees nothing of the opponent's side; the
// table keeps what it found for the engine's own think).
void ThinkWithoutMove(bool silent) {
    ClearThinkLimits();
    Limits.Infinite = true;
    Limits.Silent = silent;
    BeginThink(false);
    if (HasLegalMove()) {
        PrepareSearch();
        Think();
    }
    EndThink();
    ClearThinkLimits();
}

// The reply the engine's last think expected, 0 when it had none (xboard pondering).
uint32_t ExpectedOpponentMove;

// Pondering is for the time the interface waits for the opponent, and only in a game.
bool PonderWanted() {
    // A level does not ponder: a full search would fill the table its own search reads.
    return PonderEnabled && Protocol == TProtocol::Xboard && !ForceMode && !AnalyzeMode &&
           !EditMode && !QuitRequested && !LevelActive();
}

// Steps 7 to 14 of the engine's move: the move on the board, in the game record and on the
// output (with the reply the search expects when it has one), the results, resignation.
void PlayEngineMove(uint32_t move, bool searched, bool scored) {
    const bool uci = Protocol == TProtocol::Uci;
    std::string text = MoveToText(move);
    const uint32_t reply = searched && RootLine[1] == move ? ExpectedReply() : 0;
    PlayGameMove(move);
    RecordGamePosition();
    ExpectedOpponentMove = reply && LegalMoveFromText(MoveToText(reply)) == reply ? reply : 0;
    if (uci && ExpectedOpponentMove) text += " ponder " + MoveToText(reply);
    SendLine((Protocol == TProtocol::Xboard ? "move " : "bestmove ") + text);

    // Step 12. Results.
    if (searched && RootFlags.MateFound)
        SendMessage(SideToMove == White ? "0-1 {Black Mates}" : "1-0 {White Mates}");
    AnnounceDraws();

    // Step 13. Resignation on the third losing move in a row; a threshold of 0 (or below)
    // switches it off, and a move without a score leaves the count as it was.
    if (scored) {
        if (ResignThreshold > 0 && RootScore < -ResignThreshold) {
            ResignCount++;
            if (ResignCount > 2) SendMessage("resign");
        } else {
            ResignCount = 0;
        }
    }

    // Step 14. The move is made: the engine waits for the opponent. A UCI interface sends the
    // position again with the move, so until then the board is the one it set.
    EngineToMove = false;
    if (uci) UciRestorePosition();
}

// xboard pondering the usual way: the expected reply is played as the opponent's move and the
// engine thinks about its answer, showing its thinking. When the opponent plays that reply the
// think becomes the engine's own move, which comes once the time it would have spent on it is
// used; any other line takes the reply back and is handled as usual. True when the engine
// moved.
bool PonderOnExpectedReply(uint32_t reply) {
    // The reply must come off the board again whatever ends the think.
    if (UnrecordedPositions > 0 || GameHistoryTop + 1 >= GameHistorySize) return false;
    PlayGameMove(reply);
    RecordGamePosition();
    if (UnrecordedPositions > 0 || !HasLegalMove()) {
        TakeBackMoves(1);
        return false;
    }
    ClearThinkLimits();
    Limits.Pondering = true;
    PonderedReply = reply;
    BeginThink(true);
    PrepareSearch();
    BeginLevelThink();
    const uint32_t move = Think();
    EndLevelThink();
    EndThink();
    PonderedReply = 0;
    const bool hit =
        !Limits.Pondering && (ThinkEnd == TThinkEnd::None || ThinkEnd == TThinkEnd::Stopped);
    ClearThinkLimits();
    if (QuitRequested) return false;
    if (!hit) {
        TakeBackMoves(1);
        return false;
    }
    AnnounceDraws(); // of the opponent's move, now that it has come
    if (!move) return false;
    PlayEngineMove(move, true, RootScore != NoRootScore);
    return true;
}

} // namespace

void StartUp(bool readConfiguration) {
    ChooseBook(FindDataFile(BookFileName));
    InitBasicMasks();
    InitAttackTables();
    InitPawnMasks();
    SeedBookRandomFromClock();
    LoadHashKeys();
    // A file size limit fails the writing of the default configuration, quietly, instead of
    // ending the program.
    IgnoreFileSizeSignal();
    if (readConfiguration) ReadConfiguration();
    Protocol = TProtocol::Console;
    ResetClock();
    SetTableDirectory(std::string(EgtbPath)); // the file's "\" becomes wherever the tables are
    NewGame();
}

void NewGame() {
    ResetGamePosition();
    ClearHash();
    ResetKillers();
    ResetSearchHistory();
    ResignCount = 0;
}

void ResetGamePosition() {
    SetGamePosition(StartPositionText);
    PostMode = true;
    Fifty[1] = 0;
    ForceMode = false;
    EditMode = false;
    MovesToGo = MovesPerControl;
    UseBook = BookAvailable;
    GameMoveCount = 1;
    UnrecordedPositions = 0;
    ForcedWhiteMoves = ForcedBlackMoves = 0;
}

void MainLoop() {
    StartInputReader();
    std::string line;
    // Analysis starts afresh after every line handled in analysis mode: each either changed
    // the position or ended a think that had to end before it could be handled.
    bool analysisDue = false;
    // Pondering follows the engine's move once the lines kept during its think are answered.
    bool ponderDue = false;
    for (;;) {
        if (QuitRequested) return;
        if (AnalyzeMode && analysisDue && !EditMode) {
            analysisDue = false;
            ThinkWithoutMove(false);
            continue;
        }
        if (EngineToMove && !ForceMode && !AnalyzeMode) {
            ThinkAndMove();
            EngineToMove = false;
            ponderDue = ThinkEnd == TThinkEnd::None || ThinkEnd == TThinkEnd::Stopped;
            continue;
        }
        if (ponderDue && !KeptInputLines()) {
            ponderDue = false;
            if (!PonderWanted() || !HasLegalMove()) continue;
            // Without a reply to expect, the opponent's position fills the table silently.
            const uint32_t reply = ExpectedOpponentMove;
            ExpectedOpponentMove = 0;
            if (reply && LegalMoveFromText(MoveToText(reply)) == reply)
                ponderDue = PonderOnExpectedReply(reply);
            else
                ThinkWithoutMove(true);
            continue;
        }
        // The end of input ends the program as "quit" would: there is nobody left to answer.
        if (!NextInputLine(line)) return;
        InterpretLine(line);
        analysisDue = AnalyzeMode;
    }
}

void ThinkAndMove() {
    // Step 1. No move, no score and no reason to end the think yet.
    uint32_t move = 0;
    RootScore = 0;
    ThinkEnd = TThinkEnd::None;
    // A board left half-edited is set up (or given back) before anything looks at it.
    if (EditMode) LeaveEditMode();

    // Step 2. Moves entered in force mode count against the clock's move count.
    if (SideToMove == White && ForcedWhiteMoves != 0) {
        MovesToGo -= ForcedWhiteMoves;
        ForcedWhiteMoves = ForcedBlackMoves = 0;
    } else if (SideToMove == Black && ForcedBlackMoves != 0) {
        MovesToGo -= ForcedBlackMoves;
        ForcedWhiteMoves = ForcedBlackMoves = 0;
    }

    const bool uci = Protocol == TProtocol::Uci;
    if (!uci) ClearThinkLimits();
    // A position the interface set was refused: there is nothing to search it knows of.
    if (uci && PositionRefused) {
        BeginThink(false);
        EndThink();
        if (!QuitRequested) SendLine("bestmove 0000");
        EngineToMove = false;
        return;
    }

    // Step 3. The opening book, when the think has no limits a book move could break: a depth
    // or node limit without a clock asks for a search.
    const bool searchAsked = uci && !UciGoClocked && (Limits.DepthLimited || Limits.NodeLimit != 0);
    const bool bookAllowed = !Limits.Infinite && !Limits.Pondering && Limits.MateLimit == 0 &&
                             Limits.SearchMoveCount == 0 && !searchAsked;
    if (UseBook && bookAllowed) move = BookMove();

    bool scored = true, searched = false;
    if (!move) {
        // Step 4. Search preparation.
        BeginThink(!uci || UciGoClocked);
        PrepareSearch();

        // Steps 5 and 6. The search; no move means mate or stalemate, already announced.
        BeginLevelThink();
        move = Think();
        EndLevelThink();
        searched = true;
        EndThink();
        // Asked to quit, or the think's game has gone: nothing more to say.
        if (QuitRequested || ThinkEnd == TThinkEnd::Aborted) {
            EngineToMove = false;
            return;
        }
        if (!move) {
            if (uci) SendLine("bestmove 0000");
            EngineToMove = false;
            return;
        }
        // A single legal move (or a depth limit below the first iteration) gives no score.
        scored = RootScore != NoRootScore;
    }

    // Steps 7 to 14.
    PlayEngineMove(move, searched, scored);
}
