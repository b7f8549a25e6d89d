#pragma once

#include <memory>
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

// As ReadDirectory, but the last directory read this way is not read again while it provably has
// not changed: the same directory, its modification and change times as they were, on a file
// system that keeps them, and already old when it was read (so that a change straight after the
// read cannot carry the same time). Links are followed afresh. Null when it cannot be read.
std::shared_ptr<const std::vector<DirectoryEntry>> ReadDirectoryReusing(const std::string& path);

// Reads the directory for ReadDirectoryReusing in the background, so that a program's first
// listing need not wait for all of it: the first ReadDirectoryReusing waits for what is left of the
// read, and takes it by the same rules as any remembered one. Once in a process; later calls do
// nothing.
void StartReadingDirectory(const std::string& path);

// The next ReadDirectoryReusing reads afresh, as a new process would.
void ForgetDirectoryReads();

// The process's current directory as the system spells it; nothing when it cannot be had (it has
// been removed, say), which no caller may take for "/".
std::optional<std::string> CurrentDirectory();

// Makes the directory that the path names, found without regard to case, the current one. On
// failure the current directory stays as it was.
bool ChangeDirectory(const std::string& path);
