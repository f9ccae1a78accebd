// The xboard edit mode: pieces placed one by one on a cleared or kept board, and the set-up
// of the game position when it is left. A board the engine cannot play on is never kept.
#include <string>

#include "board/platform.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "movegen/movegen.h"

namespace {

// The game position when edit mode was entered, to come back to.
struct TSavedPosition {
    Bitboard Pieces[12];
    TTree Node;
    int32_t Side;
    int32_t Fifty;
    int32_t MovesToGo;
};
TSavedPosition BeforeEdit;

// A king on its back rank may castle with the outermost rook on either side: the edited
// position could be a start position.
void EditCastlingChess960(TTree& node) {
    const int kings[2] = {FirstBit(WhiteKing), FirstBit(BlackKing)};
    int rooks[CastlingRightCount] = {NoSquare, NoSquare, NoSquare, NoSquare};
    for (int colour = White; colour <= Black; colour++) {
        const int king = kings[colour];
        if (king / 8 != (colour == White ? 0 : 7)) continue;
        const Bitboard own = colour == White ? WhiteRooks : BlackRooks;
        rooks[2 * colour] = OutermostRook(own, king, true);
        rooks[2 * colour + 1] = OutermostRook(own, king, false);
    }
    SetCastlingSquares(kings, rooks);
    for (int index = 0; index < CastlingRightCount; index++)
        if (rooks[index] != NoSquare) node.Castling |= 1 << index;
}

// Why the edited board cannot become the game position with `side` to move, or null.
const char* EditBoardFault(int side) {
    if (BitCount(WhiteKing) != 1) return WhiteKing ? "more than one white king" : "no white king";
    if (BitCount(BlackKing) != 1) return BlackKing ? "more than one black king" : "no black king";
    if ((WhitePawns | BlackPawns) & (RankMask[0] | RankMask[7]))
        return "a pawn on the first or last rank";
    bool opponentInCheck =
        side == White ? AttackedByWhite(FirstBit(BlackKing)) : AttackedByBlack(FirstBit(WhiteKing));
    if (opponentInCheck) return "the side not to move is in check";
    return nullptr;
}

void RestoreBeforeEdit() {
    for (int row = 0; row < 12; row++) PieceBoard(row) = BeforeEdit.Pieces[row];
    RebuildDerivedBoards();
    Tree[1] = BeforeEdit.Node;
    SideToMove = BeforeEdit.Side;
    Fifty[1] = BeforeEdit.Fifty;
    MovesToGo = BeforeEdit.MovesToGo;
}

} // namespace

void EnterEditMode() {
    // A second "edit" goes on with the board being edited: the half-edited board is no
    // position to come back to.
    if (!EditMode) {
        for (int row = 0; row < 12; row++) BeforeEdit.Pieces[row] = PieceBoard(row);
        BeforeEdit.Node = Tree[1];
        BeforeEdit.Side = SideToMove;
        BeforeEdit.Fifty = Fifty[1];
        BeforeEdit.MovesToGo = MovesToGo;
    }
    EditMode = true;
    EditColor = White;
}

void ClearEditBoard() {
    for (int row = 0; row < 12; row++) PieceBoard(row) = 0;
    RebuildDerivedBoards();
}

void PlaceEditPiece(std::string_view word) {
    int kind = word.empty() ? Empty : KindFromLetter(word[0]);
    if (kind == Empty) return;
    int square = SquareFromText(word.substr(1, 2));
    if (square == NoSquare) return;
    // A square holds one piece: whatever stood there gives way.
    for (int row = 0; row < 12; row++) PieceBoard(row) &= ~SetMask[square];
    SetBit(PieceBoard(KeyRow(kind, EditColor)), square);
    RebuildDerivedBoards();
}

void LeaveEditMode() {
    EditMode = false;
    if (const char* fault = EditBoardFault(EditColor)) {
        RestoreBeforeEdit();
        SendLine(std::string("Illegal position: ") + fault + "; the position before edit stays");
        return;
    }

    // Step 1. Side, counters and the clock's move count.
    SideToMove = EditColor;
    Fifty[1] = 0;
    MovesToGo = MovesPerControl;

    // Step 2. Castling rights from where kings and rooks stand: on their usual squares, or in
    // Chess960 for the outermost rook on either side of a king on its back rank.
    TTree& node = Tree[1];
    node.EpSquare = 0;
    node.Castling = 0;
    if (Chess960) {
        EditCastlingChess960(node);
    } else {
        SetStandardCastling();
        if (WhiteKing & SetMask[E1]) {
            if (WhiteRooks & SetMask[H1]) node.Castling |= WhiteKingSideRight;
            if (WhiteRooks & SetMask[A1]) node.Castling |= WhiteQueenSideRight;
        }
        if (BlackKing & SetMask[E8]) {
            if (BlackRooks & SetMask[H8]) node.Castling |= BlackKingSideRight;
            if (BlackRooks & SetMask[A8]) node.Castling |= BlackQueenSideRight;
        }
    }

    // Steps 3 and 4. Unions, material, keys, king squares and the check flag.
    RebuildDerivedBoards();
    RecomputeGamePositionState(SideToMove);
    RecordKey(1, node.Key);
    // The edited position joins the game history, so that a take-back returns to it.
    RecordGamePosition();
}
