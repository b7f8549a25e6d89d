#pragma once

#include <string>
#include <string_view>

namespace quavermill {

// A name quoted as GNU ls and cp quote it in their shell-escape style in a UTF-8 locale, so that
// it can be pasted into a shell: in single quotes, a control character (C0 or C1) or a byte that
// is no part of a UTF-8 character written as $'\n' or $'\302\233' between them, a single quote
// as '\''; a name whose only awkward character is a single quote goes in double quotes.
std::string ShellQuoted(std::string_view name);

// The name as it is, unless something in it would break the line or act on the terminal, or it
// is empty and would not be seen: then quoted as above.
std::string QuotedIfUnprintable(std::string_view name);

}  // namespace quavermill
