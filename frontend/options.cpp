// The options that UCI and xboard interfaces both show (the book, the hash button, the move
// overhead and the playing level), announced in each dialect's form and set from either.
#include "frontend/options.h"

#include "board/platform.h"
#include "book/book.h"
#include "frontend/commands.h"
#include "frontend/frontend.h"
#include "search/level.h"
#include "search/search.h"

// One set of name constants serves both directions: SendSharedOptions prints them with the current
// settings as defaults, and SetSharedOption matches incoming names against them in any case. The
// settings are globals that change at once. Book use depends on linked state: OwnBook is the wish,
// BookData the loaded content, BookAvailable is true when both allow it, and UseBook is only ever
// cleared here.
bool OwnBook = true;
std::string BookFile = BookFileName;

namespace {

constexpr std::string_view OwnBookOption = "OwnBook", BookFileOption = "BookFile",
                           ClearHashOption = "Clear Hash", MoveOverheadOption = "Move Overhead",
                           LimitStrengthOption = "UCI_LimitStrength", EloOption = "UCI_Elo",
                           SeedOption = "Seed";

// UCI sends "true" or "false", xboard "1" or "0"; false when the value is neither.
bool ParseSwitch(std::string_view value, bool& on) {
    const bool yes = SameWordAnyCase(value, "true") || value == "1";
    // On an unknown value `on` stays untouched, so a caller may pass a live setting directly.
    if (!yes && !SameWordAnyCase(value, "false") && value != "0") return false;
    on = yes;
    return true;
}

} // namespace

bool ChooseBook(std::string_view path) {
    // The path is stored before loading, so a name that fails to load is still the one announced
    // afterwards.
    BookFile = path;
    bool loaded = LoadBookFile(BookFile);
    // With OwnBook off the file is loaded all the same, so switching the option on later needs no
    // second read.
    BookAvailable = loaded && OwnBook;
    if (!BookAvailable) UseBook = false;
    return loaded;
}

void SendSharedOptions(bool xboard) {
    std::string own(OwnBookOption), book(BookFileOption), clear(ClearHashOption);
    std::string overhead(MoveOverheadOption), margin = std::to_string(MoveOverhead);
    std::string most = std::to_string(MaxMoveOverhead);
    std::string limit(LimitStrengthOption), elo(EloOption), seed(SeedOption);
    // UCI writes " min " before this text and needs " max " inside it; xboard takes the two bare
    // numbers in that order.
    std::string eloRange =
        std::to_string(MinLevelElo) + (xboard ? " " : " max ") + std::to_string(MaxLevelElo);
    if (xboard) {
        SendLine("feature option=\"" + own + " -check " + (OwnBook ? "1" : "0") + "\"");
        SendLine("feature option=\"" + book + " -file " + BookFile + "\"");
        SendLine("feature option=\"" + clear + " -button\"");
        SendLine("feature option=\"" + overhead + " -spin " + margin + " 0 " + most + "\"");
        SendLine("feature option=\"" + limit + " -check " + (LimitStrength ? "1" : "0") + "\"");
        SendLine("feature option=\"" + elo + " -spin " + std::to_string(LevelElo) + " " + eloRange +
                 "\"");
        SendLine("feature option=\"" + seed + " -spin " + std::to_string(LevelSeed) + " 0 " +
                 std::to_string(MaxLevelSeed) + "\"");
    } else {
        SendLine("option name " + own + " type check default " + (OwnBook ? "true" : "false"));
        SendLine("option name " + book + " type string default " + BookFile);
        SendLine("option name " + clear + " type button");
        SendLine("option name " + overhead + " type spin default " + margin + " min 0 max " + most);
        SendLine("option name " + limit + " type check default " +
                 (LimitStrength ? "true" : "false"));
        SendLine("option name " + elo + " type spin default " + std::to_string(LevelElo) + " min " +
                 eloRange);
        SendLine("option name " + seed + " type spin default " + std::to_string(LevelSeed) +
                 " min 0 max " + std::to_string(MaxLevelSeed));
    }
}

bool SetSharedOption(std::string_view name, std::string_view value) {
    if (SameWordAnyCase(name, OwnBookOption)) {
        bool on;
        // True means the name was recognised, even if the value was not; false would send
        // UciSetOption on to report an unknown option.
        if (!ParseSwitch(value, on)) return true;
        OwnBook = on;
        BookAvailable = OwnBook && !BookData.empty();
        if (!BookAvailable) UseBook = false;
    } else if (SameWordAnyCase(name, BookFileOption)) {
        if (!ChooseBook(value)) TellUser("No book in " + std::string(value));
    } else if (SameWordAnyCase(name, ClearHashOption)) {
        ClearHash();
    } else if (SameWordAnyCase(name, MoveOverheadOption)) {
        int64_t milliseconds;
        // Text that is no number keeps the old margin. The clamp works on 64 bits before the cast:
        // 4294967297 ends at the maximum, where casting first would wrap it to 1, and -5 becomes
        // 0.
        if (ParseWholeNumber(value, milliseconds))
            MoveOverhead = int32_t(Clamp(milliseconds, 0, MaxMoveOverhead));
    } else if (SameWordAnyCase(name, LimitStrengthOption)) {
        // The result can be ignored because a bad value leaves LimitStrength as it was.
        ParseSwitch(value, LimitStrength);
    } else if (SameWordAnyCase(name, EloOption)) {
        int64_t elo;
        if (ParseWholeNumber(value, elo)) LevelElo = int32_t(Clamp(elo, MinLevelElo, MaxLevelElo));
    } else if (SameWordAnyCase(name, SeedOption)) {
        int64_t seed;
        if (ParseWholeNumber(value, seed)) LevelSeed = uint32_t(Clamp(seed, 0, MaxLevelSeed));
    } else {
        // UciSetOption then looks the name up in its own table.
        return false;
    }
    return true;
}
