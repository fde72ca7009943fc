#pragma once
// Text helpers of the host program: strict UTF-8, the application's entry
// arguments, and the installer's command line.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvel::host {

// The UTF-16 form of strictly valid UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF); none for anything else.
std::optional<std::u16string> utf8ToUtf16Strict(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

// The longest argument the application receives, in UTF-16 units.
constexpr std::size_t maxArgumentUnits = 32767;

// The application's entry arguments from the process's: the program path is
// dropped; each other argument keeps its position, read as strict UTF-8 up
// to `maxArgumentUnits` UTF-16 units, and becomes "" when it is empty or not
// valid (an invalid sequence, or a cut through a character that needs two
// UTF-16 units).
std::vector<std::string> entryArguments(int argc, char **argv);

// Splits an installer's parameter text into arguments the way a Windows
// command line is split: blanks separate, double quotes group, 2n backslashes
// before a quote give n and the quote counts, 2n+1 give n and a literal quote.
std::vector<std::string> splitCommandLine(std::string_view text);

} // namespace torvel::host
