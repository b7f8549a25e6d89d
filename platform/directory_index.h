#pragma once

#include <optional>
#include <string>
#include <string_view>

// The entry of the directory whose name matches without regard to ASCII case, the first in byte
// order if several do; nothing when none does or the directory cannot be read. The directory is
// read once and its index kept while it does not change, so that a batch of names in one directory
// reads it once instead of once a name.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view name);

// An entry the program has just made itself: the kept index learns of it, and stays valid although
// the directory has changed.
void NoteNewEntry(const std::string& path);
