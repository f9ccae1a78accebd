// The options both dialects show an interface beside their own ones: whether the engine plays
// from its book, which book file, a button that empties the hash tables, the milliseconds of
// the clock left for the interface's latency, and the playing level with its seed.
#pragma once

#include <string>
#include <string_view>

extern bool OwnBook;
// The book file in use (or looked for): the one found at start-up until an interface names one.
extern std::string BookFile;

// Loads `path` as the book; the book is used from the next game on, when OwnBook allows it.
// False (and no book) when the file cannot be read.
bool ChooseBook(std::string_view path);
// The option lines for the interface: UCI "option name ..." or xboard "feature option=...".
void SendSharedOptions(bool xboard);
// Sets one of these options from its name and value as either dialect sends them; false when the
// name is none of them.
bool SetSharedOption(std::string_view name, std::string_view value);
