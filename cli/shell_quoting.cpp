#include "shell_quoting.h"

#include <cstdio>

#include "platform/text/utf8.h"

namespace quavermill {

namespace {

// One character of a name, or one byte that is part of none.
struct Piece {
  std::string_view bytes;
  bool unprintable;  // a control character of either set, or a stray byte
};

Piece PieceAt(std::string_view name, std::size_t at) {
  std::string_view rest = name.substr(at);
  std::size_t length = Utf8CharacterLength(rest);
  if (length == 0) return {rest.substr(0, 1), true};
  auto lead = static_cast<unsigned char>(rest[0]);
  // U+0080 to U+009F, written C2 80 to C2 9F, are the C1 controls: CSI among them.
  bool control =
      lead < 0x20 || lead == 0x7f || (lead == 0xc2 && static_cast<unsigned char>(rest[1]) < 0xa0);
  return {rest.substr(0, length), control};
}

template <typename Visit>
void ForEachPiece(std::string_view name, Visit visit) {
  for (std::size_t at = 0; at < name.size();) {
    Piece piece = PieceAt(name, at);
    visit(piece);
    at += piece.bytes.size();
  }
}

bool HasUnprintable(std::string_view name) {
  bool found = false;
  ForEachPiece(name, [&](const Piece& piece) { found = found || piece.unprintable; });
  return found;
}

// What stands in double quotes, and in single quotes, for the same text.
bool ReadsAlikeInEitherQuotes(std::string_view name) {
  if (HasUnprintable(name)) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                 static_cast<unsigned char>(c) >= 0x80 ||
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
  // Within $'...', the escapes of the unprintable pieces met in a row.
  bool escaping = false;
  ForEachPiece(name, [&](const Piece& piece) {
    if (piece.unprintable) {
      if (!escaping) quoted += "'$'";
      escaping = true;
      for (char c : piece.bytes) quoted += Escaped(c);
    } else if (piece.bytes == "'") {
      // Its first quote closes whatever quoting is open.
      quoted += "'\\''";
      escaping = false;
    } else {
      if (escaping) quoted += "''";
      escaping = false;
      quoted += piece.bytes;
    }
  });
  return quoted + "'";
}

std::string QuotedIfUnprintable(std::string_view name) {
  if (!name.empty() && !HasUnprintable(name)) return std::string(name);
  return ShellQuoted(name);
}

}  // namespace quavermill
