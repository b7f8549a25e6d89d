#include "shell_quoting.h"

#include <algorithm>
#include <cstdio>

namespace {

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// What stands in double quotes, and in single quotes, for the same text.
bool ReadsAlikeInEitherQuotes(std::string_view name) {
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 std::string_view("%+,-./:]_ '").find(c) != std::string_view::npos;
    bool leading = i == 0 && (c == '#' || c == '~');
    bool alone = name.size() == 1 && (c == '{' || c == '}');
    if (!plain && !leading && !alone) return false;
  }
  return true;
}

std::string Escaped(char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default: {
      char octal[8];
      std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned char>(c));
      return octal;
    }
  }
}

}  // namespace

std::string ShellQuoted(std::string_view name) {
  if (name.find('\'') != std::string_view::npos && ReadsAlikeInEitherQuotes(name)) {
    return '"' + std::string(name) + '"';
  }
  std::string quoted = "'";
  // Within $'...', the escapes of the control characters met in a row.
  bool escaping = false;
  for (char c : name) {
    if (IsControl(c)) {
      if (!escaping) quoted += "'$'";
      escaping = true;
      quoted += Escaped(c);
    } else if (c == '\'') {
      // Its first quote closes whatever quoting is open.
      quoted += "'\\''";
      escaping = false;
    } else {
      if (escaping) quoted += "''";
      escaping = false;
      quoted += c;
    }
  }
  return quoted + "'";
}

std::string QuotedIfUnprintable(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), IsControl)) return std::string(name);
  return ShellQuoted(name);
}
