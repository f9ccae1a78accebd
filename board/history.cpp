// Game history: every position of the current game, for the take-back commands.
#include "board/position.h"

// Keeps a stack of position snapshots; TakeBack copies an earlier one back and then recomputes the
// state derived from it.
Tundo GameHistory[GameHistorySize];
int32_t GameHistoryTop = -1;

void PushGameHistory(int side) {
    // A full stack drops further positions silently.
    if (GameHistoryTop >= GameHistorySize - 1) return;
    Tundo& record = GameHistory[++GameHistoryTop];
    record.Side = side;
    for (int row = 0; row < 12; row++) record.Pieces[row] = PieceBoard(row);
    record.EpSquare = Tree[1].EpSquare;
    record.Castling = Tree[1].Castling;
    record.Fifty = Fifty[1];
    record.SearchFiftyBase = SearchFiftyBase;
}

void TakeBack(int n) {
    // The top entry is zero steps back, so n equal to GameHistoryTop reaches the first position;
    // anything beyond changes nothing.
    if (n < 0 || GameHistoryTop - n < 0) return;
    GameHistoryTop -= n;
    const Tundo& record = GameHistory[GameHistoryTop];
    for (int row = 0; row < 12; row++) PieceBoard(row) = record.Pieces[row];
    Tree[1].EpSquare = record.EpSquare;
    Tree[1].Castling = record.Castling;
    RebuildDerivedBoards();
    RecomputeGamePositionState(record.Side);
    Fifty[1] = record.Fifty;
    SearchFiftyBase = record.SearchFiftyBase;
}
