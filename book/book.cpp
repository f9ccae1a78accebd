// The opening book in memory: loading "book.bk", collecting the moves that continue the game,
// and turning a book move into a full move word that is safe to play.
#include "book/book.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "board/move.h"
#include "board/position.h"
#include "board/tables.h"
#include "movegen/movegen.h"

std::vector<uint8_t> BookData;
int32_t BookLength;
std::vector<int32_t> BookLineStarts;
std::vector<uint8_t> BookLineShared;
TBookCandidate BookCandidates[MaxBookCandidates + 1];

namespace {

constexpr size_t ReadBlock = 4096;

// A square code (file * 10 + rank, 1-based) as a square; every other byte reads as a1.
inline uint32_t BookSquare(uint8_t code) { return code < 120 ? uint32_t(MailboxSquare[code]) : 0; }

inline uint32_t BookCode(uint8_t from, uint8_t to) {
    return BookSquare(to) << 8 | BookSquare(from);
}

void IndexLines() {
    BookLineStarts.clear();
    BookLineShared.clear();
    const int32_t size = int32_t(BookData.size()) - BookPadding;
    const uint8_t* data = BookData.data();
    int32_t previous = -1;
    for (int32_t j = 1; j < size; j++) {
        if (data[j] == 0) continue;
        // Whole moves the same as the line before's; a move cut by the line's end is no move.
        int32_t shared = 0;
        if (previous >= 0) {
            while (shared < 255 && data[previous + 2 * shared] && data[previous + 2 * shared + 1] &&
                   data[j + 2 * shared] && data[j + 2 * shared + 1] &&
                   data[previous + 2 * shared] == data[j + 2 * shared] &&
                   data[previous + 2 * shared + 1] == data[j + 2 * shared + 1])
                shared++;
        }
        BookLineStarts.push_back(j);
        BookLineShared.push_back(uint8_t(shared));
        previous = j;
        // The padding guarantees a zero before the end of the data.
        j = int32_t(static_cast<const uint8_t*>(std::memchr(data + j, 0, size_t(size + 1 - j))) -
                    data);
    }
}

} // namespace

void ClearBook() {
    BookData.clear();
    BookData.shrink_to_fit();
    BookLineStarts.clear();
    BookLineStarts.shrink_to_fit();
    BookLineShared.clear();
    BookLineShared.shrink_to_fit();
    BookLength = 0;
    for (TBookCandidate& candidate : BookCandidates) candidate = {0, 0};
}

bool LoadBookFile(std::string_view path) {
    ClearBook();
    const std::string name(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(name, error)) return false;
    const uintmax_t size = std::filesystem::file_size(name, error);
    if (error || size > MaxBookBytes) return false;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (!file) return false;
    BookData.assign(size_t(size) + BookPadding, 0);
    BookLength = int32_t(size) + BookPadding - 1;
    // A file that shrinks while being read leaves zeros behind, which read as ended lines.
    size_t offset = 0;
    while (offset < size) {
        const size_t want = std::min<size_t>(ReadBlock, size_t(size) - offset);
        const size_t got = std::fread(BookData.data() + offset, 1, want, file);
        offset += got;
        if (got < want) break;
    }
    std::fclose(file);
    IndexLines();
    return true;
}

bool LoadBook() { return LoadBookFile(BookFileName); }

// Lines are taken in file order. A line without a byte (the padding, a doubled zero) neither
// matches a game nor proposes a move, so only the indexed lines are visited.
int32_t CollectBookMoves(std::span<const int32_t> gameMoves) {
    for (TBookCandidate& candidate : BookCandidates) candidate = {0, 0};
    if (BookData.empty()) return 0;
    // The move looked for is the line's n-th.
    const int32_t n = int32_t(gameMoves.size()) + 1;
    const uint8_t* data = BookData.data();
    const int64_t size = int64_t(BookData.size());
    const int64_t length = BookLength;
    auto byteAt = [&](int64_t index) -> uint8_t { return index < size ? data[index] : 0; };

    int32_t total = 0, used = 0;
    // What became of the line before: how many of its first moves were the game's, whether it
    // failed on the move after them, and the candidate its next move counted for (0: none).
    int32_t matched = 0, counted = 0;
    bool failed = true;
    const size_t lines = BookLineStarts.size();
    for (size_t i = 0; i < lines; i++) {
        const int32_t shared = BookLineShared[i];
        if (failed) {
            // The same bytes where the line before failed: this one fails there too.
            if (shared > matched) continue;
        } else if (shared >= n) {
            // The same game moves and the same next move as the line before.
            if (counted) {
                BookCandidates[counted].Count++;
                total++;
            }
            continue;
        }
        // Step 1. The line's first n - 1 moves must be the game's; the shared ones are known.
        int32_t k = std::min(shared, matched);
        int64_t j = int64_t(BookLineStarts[i]) + 2 * k;
        failed = false;
        counted = 0;
        for (; k < n - 1; k++, j += 2) {
            // A line that ends, even in the middle of a move, before the game does not match;
            // stepping over a zero would swallow the next line.
            const uint8_t from = byteAt(j), to = byteAt(j + 1);
            if (from == 0 || to == 0 || BookCode(from, to) != uint32_t(gameMoves[k])) {
                failed = true;
                break;
            }
        }
        matched = k;
        if (failed) continue;

        // Step 2. Its next move becomes a candidate, or adds to one.
        if (j < length && byteAt(j) != 0 && byteAt(j + 1) != 0) {
            const uint32_t code = BookCode(byteAt(j), byteAt(j + 1));
            int32_t entry = 1;
            while (entry <= used && BookCandidates[entry].Code != code) entry++;
            if (entry <= used) {
                BookCandidates[entry].Count++;
                total++;
                counted = entry;
            } else if (used < MaxBookCandidates &&
                       IsBookMoveValid(SideToMove, CompleteBookMove(code), 1)) {
                BookCandidates[++used] = {code, 1};
                total++;
                counted = used;
            }
        }
    }
    return total;
}

uint32_t CompleteBookMove(uint32_t code) {
    const int from = MoveFrom(code), to = MoveTo(code);
    if (from >= 64 || to >= 64) return 0;
    const int onFrom = PieceAt(from), onTo = PieceAt(to);
    const int piece = onFrom < 0 ? -onFrom : onFrom;
    const int captured = onTo < 0 ? -onTo : onTo;
    uint32_t word = (code & 0xFFFF) | uint32_t(piece) << 16 | uint32_t(captured) << 20;
    const int distance = to > from ? to - from : from - to;
    if (onTo != 0) word |= CaptureFlag;
    if (piece == King && distance == 2) word |= CastleFlag;
    if (piece == Pawn && onTo == 0 && (distance == 7 || distance == 9))
        word |= CaptureFlag | EnPassantFlag;
    if (piece == Pawn && (to > 55 || to < 8)) word |= PromotionFlag | uint32_t(Queen) << 24;
    return word;
}
