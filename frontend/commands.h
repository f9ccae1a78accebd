// Inside the command interpreter: how a line is cut into words and numbers, and the entries
// that live in their own files (UCI, edit mode).
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// Blanks separate words; any number of them counts as one.
inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view SkipBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// One input line: the command word and what follows the blanks after it.
struct TLine {
    std::string_view Text; // from the command word on
    std::string_view Word;
    std::string_view Rest; // at most 100 characters
};

inline TLine SplitLine(std::string_view text) {
    text = SkipBlanks(text);
    size_t blank = 0;
    while (blank < text.size() && !IsBlank(text[blank])) blank++;
    return {text, text.substr(0, blank), SkipBlanks(text.substr(blank)).substr(0, 100)};
}

// Words separated by blanks, read one after the other; past the last word come empty words.
struct TWords {
    std::string_view Text;
    size_t Position = 0;
};

// True once the last word has been read.
inline bool AtEnd(const TWords& words) {
    return SkipBlanks(words.Text.substr(std::min(words.Position, words.Text.size()))).empty();
}

inline std::string_view NextWord(TWords& words) {
    if (AtEnd(words)) return {};
    std::string_view rest = words.Text.substr(words.Position);
    const size_t start = rest.size() - SkipBlanks(rest).size();
    size_t end = start;
    while (end < rest.size() && !IsBlank(rest[end])) end++;
    words.Position += end;
    return rest.substr(start, end - start);
}

// A whole decimal integer, optionally signed, with nothing else in the text.
inline bool ParseWholeNumber(std::string_view text, int64_t& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The same, with a number beyond the 64-bit range taken as the nearest end of it (a clock of
// twenty digits is a very long clock, not an unreadable one).
inline bool ParseSaturatedNumber(std::string_view text, int64_t& value) {
    if (ParseWholeNumber(text, value)) return true;
    const bool negative = !text.empty() && text.front() == '-';
    if (!text.empty() && (negative || text.front() == '+')) text.remove_prefix(1);
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    value = negative ? INT64_MIN : INT64_MAX;
    return true;
}

// The same with blanks allowed around it, for "the rest of the line as a number".
inline bool ParseInteger(std::string_view text, int64_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return ParseWholeNumber(text, value);
}

// Option names and the words of check and combo values are matched without regard to case.
inline bool SameWordAnyCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return lower(x) == lower(y); });
}

inline int64_t Clamp(int64_t value, int64_t low, int64_t high) {
    return value < low ? low : value > high ? high : value;
}

// A message for the user in the form the current dialect has for it.
void TellUser(std::string_view text);

// UCI entries.
void UciIdentify();
void UciSetOption(const TLine& line);
// "position": an illegal move in its list is named and the position before the line stays.
void UciPosition(const TLine& line);
// The position of the last "position" line taken (the start position before any).
void UciRestorePosition();
// The search limits of "go" for the coming think (the clock words go to ClockUciGo).
void UciGo(const TLine& line);

// Edit-mode entries.
void EnterEditMode();
void ClearEditBoard();
void LeaveEditMode();
void PlaceEditPiece(std::string_view word);
