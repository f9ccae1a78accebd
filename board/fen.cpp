// Position set-up from FEN text: the engine's own tolerant reading, with a refusal for texts
// that would break the position's invariants.
#include <string>

#include "board/attacks.h"
#include "board/platform.h"
#include "board/position.h"
#include "board/tables.h"

namespace {

constexpr size_t MaxFenLength = 255;

struct TParsedFen {
    int Board[64]; // signed piece codes
    int Side;
    int Castling;
    int EpSquare;
    const char* Error; // null when the text describes a usable position
};

// Signed piece code of a FEN letter: upper case White, lower case Black.
int PieceCode(char c) {
    return c >= 'a' && c <= 'z' ? -KindFromLetter(char(c - 'a' + 'A')) : KindFromLetter(c);
}

// Reads the text; positions are counted from 1 as in the notation's description.
TParsedFen ParseFen(std::string_view text) {
    TParsedFen fen{};
    const size_t n = text.size();
    auto at = [&](size_t position) {
        return position >= 1 && position <= n ? text[position - 1] : '\0';
    };
    if (n > MaxFenLength) {
        fen.Error = "text too long";
        return fen;
    }

    // Board field, character by character.
    int rank = 8, square = 56, rankSquares = 0;
    size_t last = n;
    for (size_t p = 1; p <= n; p++) {
        if (rank == 0) {
            last = p - 1;
            break;
        }
        char c = at(p);
        if (c == ' ') continue;
        if (c >= '1' && c <= '8') {
            square += c - '0';
            rankSquares += c - '0';
            if (rankSquares > 8) {
                fen.Error = "a rank describes more than eight squares";
                return fen;
            }
            if (square == 8) {
                last = p;
                break;
            }
        } else if (c == '/') {
            rank--;
            square = 8 * (rank - 1);
            rankSquares = 0;
        } else if (int code = PieceCode(c)) {
            if (rankSquares >= 8) {
                fen.Error = "a rank describes more than eight squares";
                return fen;
            }
            fen.Board[square++] = code;
            rankSquares++;
        }
        if (square == 8 && rank == 1) {
            last = p;
            break;
        }
    }

    // Side to move: "w" one or two characters after the board field, failing that "b".
    bool sideFound = false;
    for (char letter : {'w', 'b'}) {
        for (size_t ahead : {1, 2}) {
            if (sideFound || at(last + ahead) != letter) continue;
            fen.Side = letter == 'b' ? Black : White;
            last += ahead;
            sideFound = true;
        }
    }

    // Castling letters and an en-passant square anywhere in the rest.
    for (size_t q = last + 1; sideFound && q <= n; q++) {
        switch (char c = at(q)) {
        case 'K': fen.Castling |= WhiteKingSideRight; break;
        case 'Q': fen.Castling |= WhiteQueenSideRight; break;
        case 'k': fen.Castling |= BlackKingSideRight; break;
        case 'q': fen.Castling |= BlackQueenSideRight; break;
        default:
            if (c >= 'a' && c <= 'h') fen.EpSquare = SquareFromText(text.substr(q - 1, 2));
        }
    }
    return fen;
}

// Whether the men of the colour `sign` (+1 White, -1 Black) can stand on a board at all: at
// most eight pawns, and every piece beyond the first set a promotion of a missing pawn. A
// board of a dozen queens a side would make a single quiescence search run for minutes.
bool MaterialPossible(const int* board, int sign) {
    int count[7] = {};
    for (int square = 0; square < 64; square++)
        if (board[square] * sign > 0) count[board[square] * sign]++;
    auto beyond = [&](int kind, int start) {
        return count[kind] > start ? count[kind] - start : 0;
    };
    const int promoted = beyond(Knight, 2) + beyond(Bishop, 2) + beyond(Rook, 2) + beyond(Queen, 1);
    return count[Pawn] + promoted <= 8;
}

// Refuses placements the engine cannot hold, and drops castling and en-passant claims that
// the board contradicts (they would make the generators produce impossible moves).
void ValidateFen(TParsedFen& fen) {
    int whiteKings = 0, blackKings = 0;
    for (int square = 0; square < 64; square++) {
        int code = fen.Board[square];
        whiteKings += code == King;
        blackKings += code == -King;
        if ((code == Pawn || code == -Pawn) && (square < 8 || square >= 56)) {
            fen.Error = "a pawn on the first or last rank";
            return;
        }
    }
    if (whiteKings != 1)
        fen.Error = whiteKings ? "more than one white king" : "no white king";
    else if (blackKings != 1)
        fen.Error = blackKings ? "more than one black king" : "no black king";
    if (fen.Error) return;
    if (!MaterialPossible(fen.Board, 1) || !MaterialPossible(fen.Board, -1)) {
        fen.Error = "more men than eight pawns and their promotions give";
        return;
    }

    const int* b = fen.Board;
    if (b[E1] != King || b[H1] != Rook) fen.Castling &= ~WhiteKingSideRight;
    if (b[E1] != King || b[A1] != Rook) fen.Castling &= ~WhiteQueenSideRight;
    if (b[E8] != -King || b[H8] != -Rook) fen.Castling &= ~BlackKingSideRight;
    if (b[E8] != -King || b[A8] != -Rook) fen.Castling &= ~BlackQueenSideRight;

    int ep = fen.EpSquare;
    bool epPossible = false;
    if (ep >= 0 && ep < 64) {
        if (fen.Side == White)
            epPossible = ep >= A6 && ep <= H6 && b[ep - 8] == -Pawn && !b[ep] && !b[ep + 8];
        else
            epPossible = ep >= A3 && ep <= H3 && b[ep + 8] == Pawn && !b[ep] && !b[ep - 8];
    }
    if (!epPossible) fen.EpSquare = 0;
}

void LoadBoards(const TParsedFen& fen) {
    for (Bitboard* board : PieceBoards) *board = 0;
    for (int square = 0; square < 64; square++) {
        int code = fen.Board[square];
        if (code) SetBit(*PieceBoards[KeyRow(code > 0 ? code : -code, code < 0)], square);
    }
    RebuildDerivedBoards();
}

} // namespace

bool SetPosition(std::string_view text) {
    TParsedFen fen = ParseFen(text);
    if (!fen.Error) ValidateFen(fen);
    if (fen.Error) {
        SendLine(std::string("Illegal position: ") + fen.Error);
        return false;
    }

    // The side that has just moved may not be left in check; test before anything is replaced.
    Bitboard saved[12];
    for (int row = 0; row < 12; row++) saved[row] = *PieceBoards[row];
    LoadBoards(fen);
    int whiteKing = FirstBit(WhiteKing), blackKing = FirstBit(BlackKing);
    if (fen.Side == White ? AttackedByWhite(blackKing) : AttackedByBlack(whiteKing)) {
        for (int row = 0; row < 12; row++) *PieceBoards[row] = saved[row];
        RebuildDerivedBoards();
        SendLine("Illegal position: the side not to move is in check");
        return false;
    }

    SideToMove = fen.Side;
    Tree[1].EpSquare = fen.EpSquare;
    Tree[1].Castling = fen.Castling;
    // The en-passant square enters the key, as it does after a double push and on take-back,
    // so that the first move made from here keeps the key equal to the one from scratch.
    RecomputeGamePositionState(SideToMove);
    Fifty[1] = 0;
    RecordKey(1, Tree[1].Key);
    GameHistoryTop = -1;
    PushGameHistory(SideToMove);
    return true;
}
