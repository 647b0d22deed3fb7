// Text from a user's files (a list's name, a bad piece of a list, a file
// name in a message) made safe for where it is shown.
#pragma once

#include <string>
#include <string_view>

namespace quillomar {

// aText as a terminal may show it: C0 controls and DEL as \xHH (a NUL as
// \x00, ESC as \x1b), the C1 controls U+0080..U+009F as \u00HH, a byte that
// is not part of valid UTF-8 (a raw 0x9B, which some terminals take for a
// control sequence) as \xHH, a backslash doubled. Nothing is cut.
std::string Printable(std::string_view aText);

// aText as a JSON string, quotes included: quotes and backslashes escaped,
// every control character (C0, DEL, C1) as \u00HH, a byte that is not part
// of valid UTF-8 as \ufffd.
std::string JsonString(std::string_view aText);

}  // namespace quillomar
