// The Polyglot importer of the book builder: position keys, the entries of a ".bin" file and
// the weighted walk that shares a number of lines out among the book's moves.
#include "book/polyglot.h"

#include <algorithm>

#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/movegen.h"

namespace {

// Turns a Polyglot book into book lines. ParsePolyglot decodes and sorts the entries;
// LinesFromPolyglot then walks from the start position, looking up the board's key in each
// position, translating the entries found into legal moves and dividing a budget of lines among
// them by weight. The budget shrinks along each branch until a line is emitted. The walk plays and
// takes back moves on the shared board, which PolyglotKey and PolyglotMoveToWord read, so walker
// and board must stay in step.
constexpr int CastleKeys = 768, EnPassantKeys = 772, WhiteToMoveKey = 780;

struct TChoice {
    uint32_t Move;
    int64_t Weight;
    int32_t Share;
    int64_t Remainder;
};

// Entries must be sorted by key, as ParsePolyglot leaves them, for the binary search in
// BookChoices. The references must outlive the walk.
struct TWalk {
    const std::vector<TPolyglotEntry>& Entries;
    const TPolyglotOptions& Options;
    TPolyglotStats& Stats;
    TLineWalker Walker;
    std::vector<TBookLine> Lines;
};

void EmitLine(TWalk& walk, int32_t count) {
    // At depth 0 there is no move to store, which happens when the book knows nothing of the start
    // position.
    if (walk.Walker.Depth == 0 || count <= 0) return;
    TBookLine line;
    line.Moves.assign(walk.Walker.Moves + 1, walk.Walker.Moves + 1 + walk.Walker.Depth);
    line.Count = count;
    walk.Lines.push_back(std::move(line));
}

// The book's playable moves in the walker's position, heaviest first.
std::vector<TChoice> BookChoices(TWalk& walk) {
    const int side = WalkerSide(walk.Walker);
    const uint64_t key = PolyglotKey(side, walk.Walker.Depth + 1);
    // Counts lookups, so a position reached by two move orders counts twice, and so do its
    // unplayable entries.
    walk.Stats.Positions++;
    auto [first, last] = std::equal_range(
        walk.Entries.begin(), walk.Entries.end(), TPolyglotEntry{key, 0, 0, 0},
        [](const TPolyglotEntry& a, const TPolyglotEntry& b) { return a.Key < b.Key; });
    std::vector<TChoice> choices;
    for (auto entry = first; entry != last; ++entry) {
        // Weight 0 is left out even when MinWeight is 0, which also keeps the total in ShareOut
        // above zero.
        if (entry->Weight < walk.Options.MinWeight || entry->Weight == 0) continue;
        const uint32_t move = PolyglotMoveToWord(walk.Walker, entry->Move);
        if (!move) {
            walk.Stats.Unplayable++;
            continue;
        }
        if (!StorableInBook(move)) continue;
        // Entries that repeat a move are joined and their weights added, so the move gets one
        // share.
        auto same = std::find_if(choices.begin(), choices.end(),
                                 [&](const TChoice& c) { return c.Move == move; });
        if (same != choices.end())
            same->Weight += entry->Weight;
        else
            choices.push_back({move, entry->Weight, 0, 0});
    }
    std::stable_sort(choices.begin(), choices.end(),
                     [](const TChoice& a, const TChoice& b) { return a.Weight > b.Weight; });
    return choices;
}

// Shares `budget` lines out in proportion to the weights; the lines left over by rounding
// down go to the largest remainders, the heavier move first on a tie.
void ShareOut(std::vector<TChoice>& choices, int32_t budget) {
    int64_t total = 0;
    for (const TChoice& c : choices) total += c.Weight;
    int32_t given = 0;
    for (TChoice& c : choices) {
        // With a budget of 10 and weights 5, 3 and 1, the total is 9, the shares are 5, 3 and 1,
        // and the remainders 5, 3 and 1. The one line left over goes to the first move, giving 6,
        // 3 and 1.
        c.Share = int32_t(int64_t(budget) * c.Weight / total);
        c.Remainder = int64_t(budget) * c.Weight % total;
        given += c.Share;
    }
    std::vector<size_t> order(choices.size());
    for (size_t i = 0; i < order.size(); i++) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return choices[a].Remainder > choices[b].Remainder;
    });
    // Fewer lines are left over than there are choices, because each remainder is below the total,
    // so one pass hands them all out.
    for (size_t i = 0; given < budget && i < order.size(); i++, given++) choices[order[i]].Share++;
}

void Walk(TWalk& walk, int32_t budget) {
    // The depth limit also ends walks through positions that repeat.
    if (walk.Walker.Depth >= walk.Options.Depth) return EmitLine(walk, budget);
    std::vector<TChoice> choices = BookChoices(walk);
    if (choices.empty()) return EmitLine(walk, budget);
    ShareOut(choices, budget);
    for (const TChoice& c : choices) {
        if (c.Share == 0) continue;
        PushMove(walk.Walker, c.Move);
        // A share of 1 ends the line with this move already on it, unless KeepTails lets it run on
        // along the heaviest moves.
        if (c.Share == 1 && !walk.Options.KeepTails)
            EmitLine(walk, 1);
        else
            Walk(walk, c.Share);
        PopMove(walk.Walker);
    }
}

} // namespace

uint64_t PolyglotKey(int side, int ply) {
    uint64_t key = 0;
    for (Bitboard set = Occupied; set; set &= set - 1) {
        const int square = FirstBit(set);
        const int code = PieceAt(square);
        if (code == 0) continue;
        // Pairs each piece kind, black before white: code -1 gives 0, code 1 gives 1 and code 6
        // gives 11. The highest index is 64 * 11 + 63 = 767, just below the castling keys.
        const int kind = 2 * ((code > 0 ? code : -code) - 1) + (code > 0 ? 1 : 0);
        key ^= PolyglotRandom64[64 * kind + square];
    }
    const int rights = Tree[ply].Castling;
    if (rights & WhiteKingSideRight) key ^= PolyglotRandom64[CastleKeys];
    if (rights & WhiteQueenSideRight) key ^= PolyglotRandom64[CastleKeys + 1];
    if (rights & BlackKingSideRight) key ^= PolyglotRandom64[CastleKeys + 2];
    if (rights & BlackQueenSideRight) key ^= PolyglotRandom64[CastleKeys + 3];
    // The en-passant file counts only when a pawn of the side to move could take.
    const int ep = Tree[ply].EpSquare;
    if (ep > 0 && ep < 64) {
        // The squares from which a white pawn attacks ep are those a black pawn on ep would
        // attack, and the reverse. Whether the capture would expose the king is not considered.
        const Bitboard takers =
            side == White ? WhitePawns & BlackPawnAttacks[ep] : BlackPawns & WhitePawnAttacks[ep];
        if (takers) key ^= PolyglotRandom64[EnPassantKeys + ep % 8];
    }
    if (side == White) key ^= PolyglotRandom64[WhiteToMoveKey];
    return key;
}

std::vector<TPolyglotEntry> ParsePolyglot(const std::vector<uint8_t>& bytes) {
    std::vector<TPolyglotEntry> entries;
    entries.reserve(bytes.size() / 16);
    for (size_t at = 0; at + 16 <= bytes.size(); at += 16) {
        auto field = [&](size_t offset, int width) {
            uint64_t value = 0;
            // The fields are big-endian: bytes 1 and 2 make 258.
            for (int i = 0; i < width; i++) value = value << 8 | bytes[at + offset + i];
            return value;
        };
        entries.push_back(
            {field(0, 8), uint16_t(field(8, 2)), uint16_t(field(10, 2)), uint32_t(field(12, 4))});
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const TPolyglotEntry& a, const TPolyglotEntry& b) { return a.Key < b.Key; });
    return entries;
}

uint32_t PolyglotMoveToWord(TLineWalker& walker, uint16_t move) {
    // Three bits each hold file and rank. The value 796 gives to = 3 * 8 + 4 = 28 and from = 1 * 8
    // + 4 = 12, which is e2 to e4.
    const int to = (move >> 3 & 7) * 8 + (move & 7);
    const int from = (move >> 9 & 7) * 8 + (move >> 6 & 7);
    const int promotion = move >> 12 & 7; // 1 knight .. 4 queen
    if (promotion > 4) return 0;
    const int side = WalkerSide(walker);
    int target = to;
    // Castling is written as the king taking its own rook.
    const int king = side == White ? King : -King, rook = side == White ? Rook : -Rook;
    if (PieceAt(from) == king && PieceAt(to) == rook) {
        if (from == (side == White ? E1 : E8) && to == from + 3)
            target = from + 2;
        else if (from == (side == White ? E1 : E8) && to == from - 4)
            target = from - 2;
        else
            return 0;
    }
    for (uint32_t word : WalkerLegalMoves(walker)) {
        if (MoveFrom(word) != from || MoveTo(word) != target) continue;
        // Lowers the piece code to the file's numbering. A promoting pawn move with promotion 0
        // matches nothing and gives 0.
        const int kind = (word & PromotionFlag) ? MovePromotion(word) - 1 : 0;
        if (kind == promotion) return word;
    }
    return 0;
}

std::vector<TBookLine> LinesFromPolyglot(const std::vector<TPolyglotEntry>& entries,
                                         const TPolyglotOptions& options, TPolyglotStats& stats) {
    stats.Entries = int64_t(entries.size());
    // A copy, so that the depth can be bounded; walk refers to it and must not outlive this
    // function.
    TPolyglotOptions bounded = options;
    bounded.Depth = std::clamp(bounded.Depth, 1, MaxLinePlies);
    TWalk walk{entries, bounded, stats, {}, {}};
    ResetWalker(walk.Walker);
    if (options.Lines > 0) Walk(walk, options.Lines);
    return std::move(walk.Lines);
}
