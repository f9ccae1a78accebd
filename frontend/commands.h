// Inside the command interpreter: how a line is cut into words and numbers, and the entries
// that live in their own files (UCI, edit mode).
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// One input line: the command word and what follows its first blank.
struct TLine {
    std::string_view Text;
    std::string_view Word;
    std::string_view Rest; // after the first blank, at most 100 characters
};

inline TLine SplitLine(std::string_view text) {
    TLine line{text, text, {}};
    size_t blank = text.find(' ');
    if (blank != std::string_view::npos) {
        line.Word = text.substr(0, blank);
        line.Rest = text.substr(blank + 1, 100);
    }
    return line;
}

// Words separated by single blanks, read one after the other; two blanks in a row give an
// empty word, and so does the end of the text.
struct TWords {
    std::string_view Text;
    size_t Position = 0;
};

// True once the last word has been read.
inline bool AtEnd(const TWords& words) { return words.Position > words.Text.size(); }

inline std::string_view NextWord(TWords& words) {
    if (AtEnd(words)) return {};
    std::string_view rest = words.Text.substr(words.Position);
    size_t blank = rest.find(' ');
    std::string_view word = rest.substr(0, blank);
    words.Position += word.size() + 1;
    return word;
}

// A whole decimal integer, optionally signed, with nothing else in the text.
inline bool ParseWholeNumber(std::string_view text, int64_t& value) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The same with blanks allowed around it, for "the rest of the line as a number".
inline bool ParseInteger(std::string_view text, int64_t& value) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return ParseWholeNumber(text, value);
}

inline int64_t Clamp(int64_t value, int64_t low, int64_t high) {
    return value < low ? low : value > high ? high : value;
}

// A message for the user in the form the current dialect has for it.
void TellUser(std::string_view text);

// UCI entries.
void UciIdentify();
void UciSetOption(const TLine& line);
void UciPosition(const TLine& line);

// Edit-mode entries.
void EnterEditMode();
void ClearEditBoard();
void LeaveEditMode();
void PlaceEditPiece(std::string_view word);
