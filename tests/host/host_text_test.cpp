/*
 * Checks the text conversions of the host: strict UTF-8 decoding, turning argv into entry
 * arguments, and splitting an installer's parameter string. Bad text is handled differently by the
 * first two. The decoder returns no value, while an argument that is invalid or cut inside a
 * character becomes an empty string, so later arguments keep their index.
 */
#include "host_text.h"

#include <gtest/gtest.h>

namespace host_text_tests {

using torvel::host::entryArguments;
using torvel::host::maxArgumentUnits;
using torvel::host::splitCommandLine;
using torvel::host::utf8ToUtf16Strict;

TEST(HostText, StrictUtf8)
{
    // One character of each UTF-8 length, from one to four bytes. The last needs a surrogate pair,
    // so the result has five units.
    EXPECT_EQ(utf8ToUtf16Strict("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"), std::u16string(u"aé€😀"));
    const char *invalid[] = {
        "\xC3\x28",         // a continuation byte missing
        "\xC0\xAF",         // overlong
        "\xE0\x80\xAF",     // overlong
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF0\x9F\x98",     // cut short
        "\xFF",
    };
    for (const char *text : invalid)
        EXPECT_FALSE(utf8ToUtf16Strict(text).has_value()) << text;
}

TEST(HostText, EntryArgumentsKeepTheirPositionsAndDropTheProgram)
{
    std::string longAscii(maxArgumentUnits + 5, 'a');
    // 32,766 units then a character of two units: the cut lands inside it.
    std::string cutInside = std::string(maxArgumentUnits - 1, 'b') + "\xF0\x9F\x98\x80";
    // 32,765 units then one of two: it fits whole.
    std::string fitsWhole = std::string(maxArgumentUnits - 2, 'c') + "\xF0\x9F\x98\x80";
    std::string program = "/opt/torvel/torvel_player";
    std::string first = "--x";
    std::string invalid = "\xED\xA0\x80";
    std::string empty;
    std::string last = "fin";
    // The pointers refer to the local strings, which must outlive the call. With the program
    // dropped, args[i] comes from argv[i + 1].
    char *argv[] = {program.data(),   first.data(),     invalid.data(),   empty.data(),
                    longAscii.data(), cutInside.data(), fitsWhole.data(), last.data()};
    const auto args = entryArguments(8, argv);
    ASSERT_EQ(args.size(), 7u);
    EXPECT_EQ(args[0], "--x");
    EXPECT_EQ(args[1], "") << "an unpaired surrogate";
    EXPECT_EQ(args[2], "");
    EXPECT_EQ(args[3], std::string(maxArgumentUnits, 'a'));
    EXPECT_EQ(args[4], "") << "a cut through a character";
    EXPECT_EQ(args[5], fitsWhole);
    EXPECT_EQ(args[6], "fin");
}

TEST(HostText, InstallerParametersSplitLikeACommandLine)
{
    // Backslashes count as escapes just before a quote: two and a quote give one backslash and
    // open the quoted part, one and a quote give a literal quote, and elsewhere they stay as
    // written.
    const std::pair<const char *, std::vector<std::string>> cases[] = {
        {"", {}},
        {"  /VERYSILENT\t/NORESTART ", {"/VERYSILENT", "/NORESTART"}},
        {"/LOG=\"C:\\a b\\log.txt\" x", {"/LOG=C:\\a b\\log.txt", "x"}},
        {"\"\"", {""}},
        {"a\\\\\"b c\"", {"a\\b c"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\b", {"a\\\\b"}},
        {"\"a\"\"b\"", {"a\"b"}},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(splitCommandLine(text), expected) << text;
}

} // namespace host_text_tests
