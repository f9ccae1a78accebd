// Position set-up from FEN text: the board and the side to move read strictly, the fields after
// them when given, and a refusal for texts that would break the position's invariants.
#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "board/attacks.h"
#include "board/castling.h"
#include "board/platform.h"
#include "board/position.h"
#include "board/tables.h"

namespace {

constexpr size_t MaxFenLength = 255;

struct TParsedFen {
    int Board[64]; // signed piece codes
    int Side;
    int Castling;
    int CastlingRooks[CastlingRightCount]; // NoSquare for a right the text does not give
    int Kings[2];
    std::string_view CastlingField;
    int EpSquare;
    int Halfmoves;
    const char* Error; // null when the text describes a usable position
};

// Signed piece code of a FEN letter: upper case White, lower case Black.
int PieceCode(char c) {
    return c >= 'a' && c <= 'z' ? -KindFromLetter(char(c - 'a' + 'A')) : KindFromLetter(c);
}

// The next field of a position text: fields are separated by runs of blanks.
std::string_view NextField(std::string_view& text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    size_t end = 0;
    while (end < text.size() && text[end] != ' ' && text[end] != '\t') end++;
    std::string_view field = text.substr(0, end);
    text.remove_prefix(end);
    return field;
}

// Exactly eight ranks of exactly eight squares each, rank 8 first.
const char* ParseBoard(std::string_view field, int* board) {
    if (field.empty()) return "no board";
    int rank = 7, file = 0;
    for (char c : field) {
        if (c == '/') {
            if (file != 8) return "a rank describes fewer than eight squares";
            if (--rank < 0) return "more than eight ranks";
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8) return "a rank describes more than eight squares";
        } else if (int code = PieceCode(c)) {
            if (file >= 8) return "a rank describes more than eight squares";
            board[8 * rank + file++] = code;
        } else {
            return "the board holds a character that is no piece, digit or /";
        }
    }
    if (rank > 0) return "fewer than eight ranks";
    return file == 8 ? nullptr : "a rank describes fewer than eight squares";
}

// Board and side to move must be there; castling and en passant default to "-"; a halfmove
// clock above the fifty-move limit is taken as the limit (the draw can be claimed either way).
TParsedFen ParseFen(std::string_view text) {
    TParsedFen fen{};
    if (text.size() > MaxFenLength) {
        fen.Error = "text too long";
        return fen;
    }
    if ((fen.Error = ParseBoard(NextField(text), fen.Board))) return fen;

    const std::string_view side = NextField(text);
    if (side != "w" && side != "b") {
        fen.Error = "the side to move is not w or b";
        return fen;
    }
    fen.Side = side == "w" ? White : Black;

    // KQkq, or the rooks' files (Shredder-FEN, or X-FEN's inner rooks); read with the board.
    const std::string_view castling = NextField(text);
    fen.CastlingField = castling == "-" ? std::string_view{} : castling;
    for (char c : fen.CastlingField) {
        const char upper = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
        if (upper != 'K' && upper != 'Q' && (upper < 'A' || upper > 'H')) {
            fen.Error = "the castling field is not - or letters of KQkq or of files";
            return fen;
        }
    }

    const std::string_view ep = NextField(text);
    if (!ep.empty() && ep != "-") {
        fen.EpSquare = SquareFromText(ep);
        if (fen.EpSquare == NoSquare) {
            fen.Error = "the en-passant field is not - or a square";
            return fen;
        }
    }

    const std::string_view clock = NextField(text);
    int64_t halfmoves = 0;
    if (!clock.empty()) {
        auto [end, error] = std::from_chars(clock.data(), clock.data() + clock.size(), halfmoves);
        if (error != std::errc() || end != clock.data() + clock.size() || halfmoves < 0) {
            fen.Error = "the halfmove clock is not a whole number";
            return fen;
        }
    }
    fen.Halfmoves = int(halfmoves > FiftyMoveLimit ? FiftyMoveLimit : halfmoves);
    return fen; // the fullmove number changes nothing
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

// The castling rights of the field against the board: K and Q name the outermost rook on
// that side of the king, a file letter the rook on that file. A right is dropped when its king
// or rook does not stand on the back rank (the generators would produce impossible moves).
void ReadCastling(TParsedFen& fen) {
    fen.Castling = 0;
    for (int& rook : fen.CastlingRooks) rook = NoSquare;
    for (int square = 0; square < 64; square++) {
        if (fen.Board[square] == King) fen.Kings[White] = square;
        if (fen.Board[square] == -King) fen.Kings[Black] = square;
    }
    for (char c : fen.CastlingField) {
        const int colour = c >= 'a' && c <= 'z' ? Black : White;
        const char letter = colour == Black ? char(c - 'a' + 'A') : c;
        const int sign = colour == White ? 1 : -1, base = colour == White ? 0 : 56;
        const int king = fen.Kings[colour];
        if (king < base || king >= base + 8) continue;
        Bitboard rooks = 0;
        for (int square = base; square < base + 8; square++)
            if (fen.Board[square] == sign * Rook) rooks |= Bit(square);
        int rook = NoSquare;
        if (letter == 'K' || letter == 'Q')
            rook = OutermostRook(rooks, king, letter == 'K');
        else if (rooks & Bit(base + letter - 'A'))
            rook = base + letter - 'A';
        if (rook == NoSquare) continue;
        const int index = 2 * colour + (rook < king);
        fen.Castling |= 1 << index;
        fen.CastlingRooks[index] = rook;
    }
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
    ReadCastling(fen);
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
    for (int row = 0; row < 12; row++) PieceBoard(row) = 0;
    for (int square = 0; square < 64; square++) {
        int code = fen.Board[square];
        if (code) SetBit(PieceBoard(KeyRow(code > 0 ? code : -code, code < 0)), square);
    }
    RebuildDerivedBoards();
}

} // namespace

bool SetPosition(std::string_view text) {
    TParsedFen fen = ParseFen(text);
    if (!fen.Error) ValidateFen(fen);
    if (fen.Error) {
        SendMessage(std::string("Illegal position: ") + fen.Error);
        return false;
    }

    // The side that has just moved may not be left in check; test before anything is replaced.
    Bitboard saved[12];
    for (int row = 0; row < 12; row++) saved[row] = PieceBoard(row);
    LoadBoards(fen);
    int whiteKing = FirstBit(WhiteKing), blackKing = FirstBit(BlackKing);
    if (fen.Side == White ? AttackedByWhite(blackKing) : AttackedByBlack(whiteKing)) {
        for (int row = 0; row < 12; row++) PieceBoard(row) = saved[row];
        RebuildDerivedBoards();
        SendMessage("Illegal position: the side not to move is in check");
        return false;
    }

    SideToMove = fen.Side;
    Tree[1].EpSquare = fen.EpSquare;
    Tree[1].Castling = fen.Castling;
    SetCastlingSquares(fen.Kings, fen.CastlingRooks);
    // The en-passant square enters the key, as it does after a double push and on take-back,
    // so that the first move made from here keeps the key equal to the one from scratch.
    RecomputeGamePositionState(SideToMove);
    // Keys of the positions before the clock's start are unknown: none may match.
    std::fill(std::begin(KeyHistory), std::end(KeyHistory), 0);
    Fifty[1] = fen.Halfmoves;
    RecordKey(Fifty[1] + 1, Tree[1].Key);
    GameHistoryTop = -1;
    PushGameHistory(SideToMove);
    return true;
}
