#pragma once

#include <optional>
#include <string>
#include <vector>

// What a directory entry is, links followed. A link that leads nowhere, or round in a loop, is
// neither a file nor a directory.
enum class EntryKind { RegularFile, Directory, Other };

struct DirectoryEntry {
  std::string name;
  EntryKind kind;
};

// The entries of a directory, "." and ".." left out; nothing when it cannot be read.
std::optional<std::vector<DirectoryEntry>> ReadDirectory(const std::string& path);

// The process's current directory as the system spells it; nothing when it cannot be had (it has
// been removed, say), which no caller may take for "/".
std::optional<std::string> CurrentDirectory();

// Makes the directory that the path names, found without regard to case, the current one. On
// failure the current directory stays as it was.
bool ChangeDirectory(const std::string& path);
