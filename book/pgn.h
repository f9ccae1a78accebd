// Reading games in PGN, for the book builder: the tag pairs and the main line's move texts
// of each game (comments, NAGs, variations and escapes passed over), and the conversion of a
// collection of games into book lines with the builder's filters.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "book/walker.h"

struct TPgnGame {
    int Number = 0; // 1 for the first game of the input
    std::vector<std::pair<std::string, std::string>> Tags;
    std::vector<std::string> Moves; // the main line's move texts
    std::string Result;             // the terminating result, empty when the game had none
    std::string Error;              // why the game cannot be read, empty when it can
};

struct TPgnReader {
    std::string_view Text;
    size_t Position = 0;
    int Games = 0;
};

// Reads the next game; false at the end of the input.
bool ReadPgnGame(TPgnReader& reader, TPgnGame& game);
// The value of a tag, empty when the game has none.
std::string_view PgnTag(const TPgnGame& game, std::string_view name);

struct TPgnOptions {
    int Plies = 20;     // moves kept per game
    int MinElo = 0;     // both players rated at least this (0: no filter)
    std::string Result; // only games with this result ("1-0", "0-1", "1/2-1/2"), empty: all
};

struct TPgnStats {
    int64_t Games = 0;    // games read
    int64_t Kept = 0;     // games that gave a line
    int64_t Bad = 0;      // games skipped as unreadable or illegal
    int64_t Filtered = 0; // games left out by the rating or result filter
};

// One line per usable game, its first Plies moves. Each bad game is reported through
// `report` ("game N: ..."); `progress` is called now and then with the bytes read so far.
std::vector<TBookLine> LinesFromPgn(std::string_view text, const TPgnOptions& options,
                                    TPgnStats& stats,
                                    const std::function<void(const std::string&)>& report,
                                    const std::function<void(size_t, int64_t)>& progress);
