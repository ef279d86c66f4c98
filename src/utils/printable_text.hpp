// Text that came from outside (a service's answer, a file, a child's output)
// made safe to print on a terminal, and the one reading of UTF-8 under it.
#pragma once

#include <string>
#include <string_view>

namespace zelvo::utils {

// The text without control characters (C0 but line feed and tab, DEL, C1),
// so escape sequences cannot retitle the window or clear the screen; bytes
// that are not valid UTF-8 become U+FFFD.
std::string PrintableText(std::string_view text);

// PrintableText for a field shown on one line (a name, an e-mail, a
// message): line breaks (CR, LF, VT, FF, NEL, U+2028, U+2029) and tabs
// become spaces, so a value cannot print a line of its own.
std::string PrintableLine(std::string_view text);

// The text with every byte that is not part of valid UTF-8 replaced by U+FFFD.
std::string ValidUTF8(std::string_view text);

// Whether every byte of the text belongs to valid UTF-8.
bool IsValidUTF8(std::string_view text);

// The byte length of the character that starts the text: 1 for a byte that
// does not begin a valid, complete and shortest encoding (surrogates and
// values past U+10FFFF included), which ValidUTF8 turns into U+FFFD; 0 for
// an empty text.
std::size_t CharacterLength(std::string_view text);

}  // namespace zelvo::utils
