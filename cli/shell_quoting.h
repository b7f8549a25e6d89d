#pragma once

#include <string>
#include <string_view>

// A name quoted as GNU ls and cp quote it in their shell-escape style, so that it can be pasted
// into a shell: in single quotes, a control character written as $'\n' between them, a single
// quote as '\''; a name whose only awkward character is a single quote goes in double quotes.
std::string ShellQuoted(std::string_view name);

// The name as it is, unless a control character in it would break the line or the terminal:
// then quoted as above.
std::string QuotedIfUnprintable(std::string_view name);
