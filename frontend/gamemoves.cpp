// The game record as the front end keeps it: moves from outside checked against the legal
// moves of the game position, every game move committed and recorded, the draw
// announcements, take-back, and the side-to-move commands.
#include <iterator>

#include "board/platform.h"
#include "egtb/egtb.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"
#include "search/search.h"

int32_t UnrecordedPositions;
bool DrawClaimed;

namespace {

// The clock's move count beside each game-history record, so that a take-back restores it.
int32_t HistoryMovesToGo[GameHistorySize];

bool SideInCheck(int side) {
    return side == White ? AttackedByBlack(Tree[1].WhiteKingSquare)
                         : AttackedByWhite(Tree[1].BlackKingSquare);
}

// The legal move among the generated ones, or 0.
uint32_t IfLegal(uint32_t move) {
    const bool legal = MakeMove(SideToMove, move, 1);
    UnmakeMove(SideToMove, move, 1);
    return legal ? move : 0;
}

// Castling in xboard's notation: 0 when the text is none, the index parity + 1 otherwise.
int CastlingSideFromText(std::string_view word) {
    if (word == "O-O" || word == "0-0") return 1;
    if (word == "O-O-O" || word == "0-0-0") return 2;
    return 0;
}

} // namespace

std::span<const int32_t> PlayedMoves() {
    return {GameMoves + 1, size_t(GameMoveCount > 1 ? GameMoveCount - 1 : 0)};
}

bool SetGamePosition(std::string_view text) {
    if (!SetPosition(text)) return false;
    DrawClaimed = false; // a new game may be claimed again
    MovesToGo = MovesPerControl;
    UseBook = false;
    HistoryMovesToGo[GameHistoryTop] = MovesToGo;
    ReleaseTables(); // loaded again on demand for the new material
    return true;
}

bool LooksLikeMoveText(std::string_view word) {
    if (CastlingSideFromText(word)) return true;
    return word.size() >= 2 && word.size() <= 5 && word[0] >= 'a' && word[0] <= 'h' &&
           word[1] >= '1' && word[1] <= '8';
}

uint32_t LegalMoveFromText(std::string_view word) {
    if (const int castles = CastlingSideFromText(word)) {
        GenerateAll(SideToMove, 1);
        for (uint32_t i = 1; i <= MoveList[1][0]; i++) {
            const uint32_t move = MoveList[1][i];
            if ((move & CastleFlag) && CastlingIndex(MoveTo(move)) % 2 == castles - 1)
                return IfLegal(move);
        }
        return 0;
    }
    if (word.size() != 4 && word.size() != 5) return 0;
    int from = SquareFromText(word.substr(0, 2)), to = SquareFromText(word.substr(2, 2));
    if (from == NoSquare || to == NoSquare) return 0;
    // Four characters for a pawn reaching the last rank mean a queen.
    int promotion = word.size() == 5 ? PromotionFromLetter(word[4]) : Queen;
    if (promotion == 0) return 0;

    GenerateAll(SideToMove, 1);
    const uint32_t* list = MoveList[1];
    for (uint32_t i = 1; i <= list[0]; i++) {
        uint32_t move = list[i];
        if (move & CastleFlag) {
            // The king taking its own rook, or going two files or more: only castling does.
            const int rook = Castlings[CastlingIndex(MoveTo(move))].Rook;
            const int files = (from & 7) - (to & 7);
            if (word.size() == 5 || MoveFrom(move) != from ||
                (to != rook && (to != MoveTo(move) || (files < 2 && files > -2))))
                continue;
            return IfLegal(move);
        }
        if (MoveFrom(move) != from || MoveTo(move) != to) continue;
        if (move & PromotionFlag) {
            if (MovePromotion(move) != promotion) continue;
        } else if (word.size() == 5) {
            continue; // a promotion letter on a move that promotes nothing
        }
        return IfLegal(move);
    }
    return 0;
}

void PlayGameMove(uint32_t move) {
    CommitGameMove(move);
    Tree[1].InCheck = SideInCheck(SideToMove);
    // The list has room for every position the history holds; later moves are not kept.
    if (GameMoveCount >= 1 && GameMoveCount < int32_t(std::size(GameMoves)))
        GameMoves[GameMoveCount++] = int32_t(move & 0x3fff);
}

void RecordGamePosition() {
    int32_t top = GameHistoryTop;
    PushGameHistory(SideToMove);
    if (GameHistoryTop == top)
        UnrecordedPositions++;
    else
        HistoryMovesToGo[GameHistoryTop] = MovesToGo;
}

void AnnounceDraws() {
    // A game is drawn once: the moves an interface plays after the claim bring no news.
    if (DrawClaimed) return;
    const char* claim = Fifty[1] >= FiftyMoveLimit ? "1/2-1/2 {50 Moves Rule}"
                        : IsThreefold()            ? "1/2-1/2 {Repetition}"
                        : InsufficientMaterial(1)  ? "1/2-1/2 {Insufficient Material}"
                                                   : nullptr;
    if (!claim) return;
    SendMessage(claim);
    DrawClaimed = true;
}

bool TakeBackMoves(int n) {
    // Past a full history the newest record is older than the board: nothing to go back to.
    if (GameHistoryTop < n || UnrecordedPositions > 0) return false;
    TakeBack(n);
    MovesToGo = HistoryMovesToGo[GameHistoryTop];
    SideToMove = GameHistory[GameHistoryTop].Side;
    // The position is on the board again; later moves' keys no longer belong to this game.
    RecordKey(Fifty[1] + 1, Tree[1].Key);
    GameMoveCount = GameMoveCount - n < 1 ? 1 : GameMoveCount - n;
    return true;
}

bool ChangeSideToMove(int side) {
    // In edit mode the board is rebuilt when it is left; until then it may lack kings.
    if (EditMode) {
        SideToMove = side;
        return true;
    }
    if (side == SideToMove) return true;
    if (SideInCheck(1 - side)) return false;
    SideToMove = side;
    Tree[1].EpSquare = 0; // a double step is only answered by the side that did not make it
    RecomputeGamePositionState(side);
    RecordKey(Fifty[1] + 1, Tree[1].Key);
    return true;
}
