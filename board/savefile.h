// Writing a file so that nobody ever reads half of it: the engine's configuration file and the
// data files the builders make.
#pragma once

#include <string>
#include <string_view>

// Writes `bytes` as `path` through a temporary file in the same directory that is renamed
// into place only once it is whole and flushed, so that a reader sees the old file or the new
// one. A symbolic link at `path` is replaced, never written through. On failure the old file
// stays, nothing else is left behind, and `reason` says what went wrong.
bool SaveWholeFile(const std::string& path, std::string_view bytes, std::string& reason);
