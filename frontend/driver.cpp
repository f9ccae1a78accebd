// Program driver: start-up, the new-game resets and the main loop.
#include <iostream>
#include <string>

#include "board/position.h"
#include "board/tables.h"
#include "frontend/frontend.h"

bool EngineToMove, ForceMode, QuitRequested;
bool XboardMode, UciMode, PostMode;
bool UseBook, BookAvailable;
int32_t GameMoves[801];
int32_t GameMoveCount = 1;
int32_t ResignCount, ForcedWhiteMoves, ForcedBlackMoves;

int32_t MovesPerControl, MovesToGo;

void StartUp() {
    InitBasicMasks();
    InitAttackTables();
    InitPawnMasks();
    LoadHashKeys();
    XboardMode = UciMode = false;
    MovesPerControl = 0;
    NewGame();
}

void NewGame() {
    SetPosition(StartPositionText);
    PostMode = true;
    Fifty[1] = 0;
    ForceMode = false;
    MovesToGo = MovesPerControl;
    UseBook = BookAvailable;
    GameMoveCount = 1;
    ResignCount = ForcedWhiteMoves = ForcedBlackMoves = 0;
}

void MainLoop() {
    std::string line;
    for (;;) {
        if (!EngineToMove || ForceMode) {
            // The end of input ends the program as "quit" would: there is nobody left to answer.
            if (!std::getline(std::cin, line)) return;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            InterpretLine(line);
            continue;
        }
        if (QuitRequested) return;
        EngineToMove = false;
    }
}
