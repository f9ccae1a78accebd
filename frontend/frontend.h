// The engine front end: driver state, the main loop, the command interpreter and the clock
// settings that other subsystems read.
#pragma once

#include <cstdint>
#include <string_view>

// Driver state.
extern bool EngineToMove, ForceMode, QuitRequested;
extern bool XboardMode, UciMode, PostMode;
extern bool UseBook, BookAvailable;
extern int32_t GameMoves[801];
extern int32_t GameMoveCount;
extern int32_t ResignCount, ForcedWhiteMoves, ForcedBlackMoves;

// Clock settings.
extern int32_t MovesPerControl, MovesToGo;

// Start-up in its fixed order: tables, keys, configuration, clock, first game.
void StartUp();
// Start position and the per-game resets.
void NewGame();
// Reads lines and moves when asked until "quit" or the end of input.
void MainLoop();
// Handles one line of input.
void InterpretLine(std::string_view line);
