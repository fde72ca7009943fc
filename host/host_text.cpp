/*
 * Converts between UTF-8 and UTF-16 and builds argument lists from two sources: the process's own
 * argv and a single parameter string. The two directions treat bad input differently: UTF-8 is
 * rejected as a whole at the first fault, while UTF-16 is repaired, so that what comes out is
 * well-formed UTF-8. Entry arguments pass through both, because their length limit counts UTF-16
 * units.
 */
#include "host_text.h"

namespace torvel::host {

std::optional<std::u16string> utf8ToUtf16Strict(std::string_view text)
{
    std::u16string out;
    // Enough for any input: one to three bytes give one unit, and four bytes give two.
    out.reserve(text.size());
    std::size_t i = 0;
    const auto byteAt = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    while (i < text.size()) {
        const unsigned char b = byteAt(i);
        char32_t cp = 0;
        std::size_t length = 0;
        char32_t lowest = 0;
        // The lead byte fixes the length and the lowest code point that needs it. 0xC0 and 0xC1
        // could only start overlong forms, and anything above 0xF4 would exceed U+10FFFF, so they
        // fall through to the rejection.
        if (b < 0x80) {
            cp = b;
            length = 1;
        } else if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            length = 2;
            lowest = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            length = 3;
            lowest = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            length = 4;
            lowest = 0x10000;
        } else {
            return std::nullopt;
        }
        if (i + length > text.size())
            return std::nullopt;
        for (std::size_t k = 1; k < length; ++k) {
            const unsigned char c = byteAt(i + k);
            if ((c & 0xC0) != 0x80)
                return std::nullopt;
            // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
            cp = (cp << 6) | (c & 0x3F);
        }
        // Catches what the lead byte alone can't: E0 80 80 gives 0, below 0x800; ED A0 80 gives
        // the surrogate 0xD800; F4 90 80 80 gives 0x110000.
        if (cp < lowest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return std::nullopt;
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into 0x3D and 0x200 and becomes D83D DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A half without its partner has no UTF-8 form, so the replacement character stands in
            // for it.
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::vector<std::string> entryArguments(int argc, char **argv)
{
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        const auto units = argv[i] ? utf8ToUtf16Strict(argv[i]) : std::nullopt;
        if (!units || units->empty()) {
            args.emplace_back();
            continue;
        }
        std::u16string_view kept(*units);
        // With 32,766 letters and then U+1F600 there are 32,768 units; the cut keeps the first
        // half of the pair, and the whole argument becomes "".
        if (kept.size() > maxArgumentUnits) {
            kept = kept.substr(0, maxArgumentUnits);
            // A cut between the two halves of a character leaves half of it.
            if (kept.back() >= 0xD800 && kept.back() <= 0xDBFF) {
                args.emplace_back();
                continue;
            }
        }
        args.push_back(utf16ToUtf8(kept));
    }
    return args;
}

std::vector<std::string> splitCommandLine(std::string_view text)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument)
                args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        // Set before the character is looked at, so a bare pair of quotes still yields an empty
        // argument.
        inArgument = true;
        if (c == '\\') {
            std::size_t backslashes = 0;
            while (i < text.size() && text[i] == '\\') {
                ++backslashes;
                ++i;
            }
            // Two backslashes before a quote give one, and the quote is left for the next round to
            // open or close a group; three give one and a literal quote, which is consumed here.
            // Elsewhere they are plain text, as in C:\dir.
            if (i < text.size() && text[i] == '"') {
                current.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1) {
                    current.push_back('"');
                    ++i;
                }
            } else {
                current.append(backslashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside quotes, two quotes in a row give one literal quote.
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current.push_back('"');
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current.push_back(c);
        ++i;
    }
    // The end of the text also ends a group whose closing quote is absent.
    if (inArgument)
        args.push_back(std::move(current));
    return args;
}

} // namespace torvel::host
