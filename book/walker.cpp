// The line walker of the book builder: moves made ply by ply on the global position, the
// legal moves at each ply, and move texts in SAN or coordinates.
#include "book/walker.h"

#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/movegen.h"

namespace {

// Turns move texts into full move words and back by matching them against the legal moves of the
// current position. The board is global and the walker holds only the depth, the moves made and
// the legal lists, so the two agree only after ResetWalker and while moves go through PushMove and
// PopMove. The parsers build no move of their own: they pick one from WalkerLegalMoves, and 0
// means no match. Writing SAN makes the move for a moment to see whether it gives check, then
// takes it back.
constexpr char PieceLetters[7] = {' ', ' ', 'N', 'B', 'R', 'Q', 'K'};

// Piece letters of SAN: the pawn has none.
int PieceFromLetter(char c) { return KindFromLetter(c) > Pawn ? KindFromLetter(c) : Empty; }

bool IsFile(char c) { return c >= 'a' && c <= 'h'; }
bool IsRank(char c) { return c >= '1' && c <= '8'; }

// Check and annotation marks, and an "e.p." note, are no part of the move.
std::string_view StripSuffixes(std::string_view text) {
    if (text.size() > 4 && text.substr(text.size() - 4) == "e.p.") text.remove_suffix(4);
    while (!text.empty() &&
           (text.back() == '+' || text.back() == '#' || text.back() == '!' || text.back() == '?'))
        text.remove_suffix(1);
    return text;
}

uint32_t ParseCastling(TLineWalker& walker, std::string_view text) {
    std::string normal(text);
    // Zeros become letters, so "0-0" and "O-O" compare equal.
    for (char& c : normal)
        if (c == '0') c = 'O';
    int toFile;
    if (normal == "O-O")
        toFile = 6;
    else if (normal == "O-O-O")
        toFile = 2;
    else
        return 0;
    // The list holds moves of the side to move only, so the target file (6 for g, 2 for c) is
    // enough for either colour.
    for (uint32_t move : WalkerLegalMoves(walker))
        if ((move & CastleFlag) && MoveTo(move) % 8 == toFile) return move;
    return 0;
}

uint32_t ParseCoordinates(TLineWalker& walker, std::string_view text) {
    if (text.size() < 4 || text.size() > 5) return 0;
    if (!IsFile(text[0]) || !IsRank(text[1]) || !IsFile(text[2]) || !IsRank(text[3])) return 0;
    // Squares count from a1 = 0 along the ranks: "g1f3" gives from 0 * 8 + 6 = 6 and to 2 * 8 + 5
    // = 21.
    const int from = (text[1] - '1') * 8 + (text[0] - 'a');
    const int to = (text[3] - '1') * 8 + (text[2] - 'a');
    int promotion = 0;
    if (text.size() == 5 && !(promotion = PromotionFromLetter(text[4]))) return 0;
    for (uint32_t move : WalkerLegalMoves(walker)) {
        if (MoveFrom(move) != from || MoveTo(move) != to) continue;
        // A promotion letter on a move that does not promote makes the text invalid; without a
        // letter, a promotion is taken as the queen's.
        if (!(move & PromotionFlag)) return promotion ? 0 : move;
        if (MovePromotion(move) == (promotion ? promotion : Queen)) return move;
    }
    return 0;
}

uint32_t ParseSan(TLineWalker& walker, std::string_view text) {
    int piece = Pawn;
    size_t i = 0;
    if (!text.empty() && PieceFromLetter(text[0])) piece = PieceFromLetter(text[i++]);
    // The rest without capture and range marks: [file][rank]square[=promotion].
    std::string body;
    int promotion = 0;
    for (; i < text.size(); i++) {
        const char c = text[i];
        if (c == 'x' || c == ':' || c == '-') continue;
        if (c == '=') {
            // Exactly one letter must follow "=" and end the text.
            if (i + 2 != text.size() || !(promotion = PromotionFromLetter(text[i + 1]))) return 0;
            break;
        }
        body += c;
    }
    // A promotion written without "=" ("e8Q").
    if (piece == Pawn && !promotion && body.size() >= 3 && PromotionFromLetter(body.back()) &&
        !IsFile(body.back())) {
        promotion = PromotionFromLetter(body.back());
        body.pop_back();
    }
    // Two characters name the target square, and at most two more name the origin.
    if (body.size() < 2 || body.size() > 4) return 0;
    const char toFile = body[body.size() - 2], toRank = body[body.size() - 1];
    if (!IsFile(toFile) || !IsRank(toRank)) return 0;
    const int to = (toRank - '1') * 8 + (toFile - 'a');
    int fromFile = -1, fromRank = -1;
    // Only the characters before the target square are read, each kind once: "Nbd7" leaves "bd7",
    // so fromFile is 1 and the target is 6 * 8 + 3 = 51.
    for (size_t k = 0; k + 2 < body.size(); k++) {
        if (IsFile(body[k]) && fromFile < 0)
            fromFile = body[k] - 'a';
        else if (IsRank(body[k]) && fromRank < 0)
            fromRank = body[k] - '1';
        else
            return 0;
    }
    // A pawn move without an origin file is a push along its own file.
    if (piece == Pawn && fromFile < 0) fromFile = to % 8;

    uint32_t found = 0;
    for (uint32_t move : WalkerLegalMoves(walker)) {
        if (MovePiece(move) != piece || MoveTo(move) != to) continue;
        // Castling is written only as "O-O" or "O-O-O", so "Kg1" must not match it.
        if ((move & CastleFlag) != 0) continue;
        const int from = MoveFrom(move);
        if (fromFile >= 0 && from % 8 != fromFile) continue;
        if (fromRank >= 0 && from / 8 != fromRank) continue;
        if (move & PromotionFlag) {
            // A promotion without its piece is read as a queen's.
            if (MovePromotion(move) != (promotion ? promotion : Queen)) continue;
        } else if (promotion) {
            continue;
        }
        if (found) return 0; // ambiguous
        found = move;
    }
    return found;
}

} // namespace

void ResetWalker(TLineWalker& walker) {
    SetPosition(StartPositionText);
    walker.Depth = 0;
    // Lists cached for an earlier line would otherwise pass for those of the new one.
    for (bool& known : walker.LegalKnown) known = false;
}

int WalkerSide(const TLineWalker& walker) { return walker.Depth % 2 == 0 ? White : Black; }

// Fills the list by making and unmaking each generated move, keeping those MakeMove accepts. The
// reference stays good while deeper plies are walked, but the list is refilled once another move
// has been pushed to reach the same ply.
const std::vector<uint32_t>& WalkerLegalMoves(TLineWalker& walker) {
    const int ply = walker.Depth + 1;
    std::vector<uint32_t>& legal = walker.Legal[ply];
    if (walker.LegalKnown[ply]) return legal;
    const int side = WalkerSide(walker);
    legal.clear();
    GenerateAll(side, ply);
    for (uint32_t k = 1; k <= MoveList[ply][0]; k++) {
        const uint32_t move = MoveList[ply][k];
        if (MakeMove(side, move, ply)) legal.push_back(move);
        // Runs for rejected moves too, as MakeMove has changed the board by then.
        UnmakeMove(side, move, ply);
    }
    walker.LegalKnown[ply] = true;
    return legal;
}

bool PushMove(TLineWalker& walker, uint32_t move) {
    if (walker.Depth >= MaxWalkerPlies) return false;
    MakeMove(WalkerSide(walker), move, walker.Depth + 1);
    walker.Moves[++walker.Depth] = move;
    // The new ply may hold the list of a sibling move. Lists of shallower plies stay valid, so
    // going back costs no new generation.
    walker.LegalKnown[walker.Depth + 1] = false;
    return true;
}

void PopMove(TLineWalker& walker) {
    if (walker.Depth == 0) return;
    // Depth drops first, so that WalkerSide and the ply number are the ones PushMove used for this
    // move.
    const uint32_t move = walker.Moves[walker.Depth--];
    UnmakeMove(WalkerSide(walker), move, walker.Depth + 1);
}

// `depth` is 0 or more; a value at or above the current depth takes nothing back.
void PopTo(TLineWalker& walker, int depth) {
    while (walker.Depth > depth) PopMove(walker);
}

uint32_t ParseMoveText(TLineWalker& walker, std::string_view text) {
    text = StripSuffixes(text);
    if (text.empty()) return 0;
    if (text[0] == 'O' || text[0] == '0') return ParseCastling(walker, text);
    // Coordinates go first because ParseSan would read "g1f3" as a pawn move.
    if (uint32_t move = ParseCoordinates(walker, text)) return move;
    return ParseSan(walker, text);
}

std::string MoveToSan(TLineWalker& walker, uint32_t move) {
    const int from = MoveFrom(move), to = MoveTo(move), piece = MovePiece(move);
    std::string san;
    if (move & CastleFlag) {
        san = to % 8 == 6 ? "O-O" : "O-O-O";
    } else {
        if (piece == Pawn) {
            // The origin file is written on every pawn capture, so pawns need no clash test.
            if (move & CaptureFlag) san += char('a' + from % 8);
        } else {
            san += PieceLetters[piece];
            // Only legal moves count, so a pinned twin causes no clash. The file is preferred:
            // knights on b1 and f3 give "Nbd2". Rooks on a1 and a5 share a file, which gives
            // "R1a3". Both are written when one twin shares the file and another, or the same, the
            // rank.
            bool clash = false, sameFile = false, sameRank = false;
            for (uint32_t other : WalkerLegalMoves(walker)) {
                if (other == move || MovePiece(other) != piece || MoveTo(other) != to) continue;
                clash = true;
                sameFile |= MoveFrom(other) % 8 == from % 8;
                sameRank |= MoveFrom(other) / 8 == from / 8;
            }
            if (clash && (!sameFile || sameRank)) san += char('a' + from % 8);
            if (clash && sameFile) san += char('1' + from / 8);
        }
        if (move & CaptureFlag) san += 'x';
        san += charArray[to];
        if (move & PromotionFlag) {
            san += '=';
            san += PieceLetters[MovePromotion(move)];
        }
    }
    // Taken before the push, which changes the side WalkerSide returns.
    const int mover = WalkerSide(walker);
    // With the walker full the move cannot be tried, and the text goes without a check or mate
    // mark.
    if (PushMove(walker, move)) {
        const TTree& node = Tree[walker.Depth + 1];
        const int king = mover == White ? node.BlackKingSquare : node.WhiteKingSquare;
        // An empty reply list means mate only because the king is attacked; stalemate gets no
        // mark.
        if (IsAttacked(mover, king)) san += WalkerLegalMoves(walker).empty() ? '#' : '+';
        PopMove(walker);
    }
    return san;
}

uint32_t FindMoveByCode(TLineWalker& walker, int from, int to) {
    uint32_t found = 0;
    for (uint32_t move : WalkerLegalMoves(walker)) {
        if (MoveFrom(move) != from || MoveTo(move) != to) continue;
        if (!(move & PromotionFlag) || MovePromotion(move) == Queen) return move;
        // An under-promotion is only remembered while the search goes on, so the queen's move wins
        // wherever it stands in the list.
        found = move;
    }
    return found;
}
