// Field rules for typed playlist input: links, names, credentials, cleaners.

#include "sources/input_validation.h"

#include <gtest/gtest.h>

#include <optional>

namespace torvel {
namespace {

using Issue = InputIssue;

// Each row sets exactly one of accepted and issue: a link is either returned, possibly completed,
// or refused with one reason.
struct UrlCase {
    QString input;
    std::optional<QString> accepted;
    std::optional<Issue> issue;
};

// GoogleTest finds this by its name and argument type and uses it to print the parameter. Without
// it, failures would show the raw bytes of the struct.
void PrintTo(const UrlCase &c, std::ostream *os) { *os << c.input.toStdString(); }

// Checks value and issue together, so a result that carries both or neither is caught. Reading the
// issue in the last message is sound, because GoogleTest evaluates streamed text only after the
// check has failed, and then there is an issue.
void expectOutcome(const Validated<QString> &result, const std::optional<QString> &accepted,
                   const std::optional<Issue> &issue)
{
    EXPECT_EQ(result.value(), accepted);
    if (issue)
        EXPECT_EQ(result.issue(), issue) << "got "
                                         << (result.issue() ? inputIssueName(*result.issue()).toStdString() : "none");
    else
        EXPECT_FALSE(result.issue()) << inputIssueName(*result.issue()).toStdString();
}

class HttpUrlRule : public testing::TestWithParam<UrlCase> {};

TEST_P(HttpUrlRule, AcceptsOrNamesTheFirstFailingCheck)
{
    const UrlCase &c = GetParam();
    expectOutcome(validateHttpUrl(c.input), c.accepted, c.issue);
}

QString repeated(const QString &piece, int times)
{
    QString out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

// The prefix has nine characters, which is the 9 taken off in the lengths below. It must stay
// above them, since objects at this level are initialised from top to bottom.
const QString kPrefix = QStringLiteral("http://h/");
const QString kLink2048 = kPrefix + repeated(QStringLiteral("a"), 2048 - 9);
// One character over the limit of 2048, so this link is refused while the one above passes.
const QString kLink2049 = kPrefix + repeated(QStringLiteral("a"), 2049 - 9);
// An emoji is two UTF-16 code units but one code point.
const QString kEmojiLink2048 =
    kPrefix + repeated(QStringLiteral("a"), 2048 - 10) + QString::fromUtf8("\xF0\x9F\x98\x80");

INSTANTIATE_TEST_SUITE_P(
    Links, HttpUrlRule,
    testing::Values(
        UrlCase{"host:8080/get.php", "http://host:8080/get.php", {}}, UrlCase{"ftp://host/x", {}, Issue::notHttp},
        UrlCase{"http:host", {}, Issue::invalid}, UrlCase{"HTTP://Host/List.m3u", "HTTP://Host/List.m3u", {}},
        UrlCase{"user:pw@host/list", "http://user:pw@host/list", {}}, UrlCase{"http://[::1", {}, Issue::noHost},
        UrlCase{"http://", {}, Issue::noHost}, UrlCase{"http://a b", {}, Issue::hasSpaces},
        UrlCase{"http://a\u00A0b", {}, Issue::hasSpaces}, UrlCase{"", {}, Issue::required},
        UrlCase{"  \u200E\u200B ", {}, Issue::required}, UrlCase{" \u200Fhttp://h/x\u200B ", "http://h/x", {}},
        UrlCase{"//host/list.m3u", "http://host/list.m3u", {}},
        UrlCase{"https://[2001:db8::1]:8443/l.m3u", "https://[2001:db8::1]:8443/l.m3u", {}},
        UrlCase{"my.host:abc", {}, Issue::invalid},
        UrlCase{"http://host/list.m3u?a=1|b", "http://host/list.m3u?a=1|b", {}},
        UrlCase{"http://ho^st/list", {}, Issue::invalid}, UrlCase{"http://host:99999/list", {}, Issue::invalid},
        UrlCase{":8080/x", {}, Issue::noHost}, UrlCase{kLink2048, kLink2048, {}},
        UrlCase{kEmojiLink2048, kEmojiLink2048, {}}, UrlCase{kLink2049, {}, Issue::tooLong}));

// A colon alone does not make a scheme. What follows decides: only digits, or nothing, reads as a
// port, so "host:8080" has no scheme while "tel:123abc" has one. An at sign makes it a login, and
// a dot before the colon makes it a host name. The scheme is returned in lower case.
TEST(DetectUrlScheme, TellsSchemesFromPortsPasswordsAndDottedHosts)
{
    const struct {
        QString input;
        std::optional<QString> scheme;
    } cases[] = {
        {"HTTPS://x", "https"},
        {"ftp://x", "ftp"},
        {"host:8080", {}},
        {"host:", {}},
        {"host:8080/path", {}},
        {"user:password@host", {}},
        {"my.host:abc", {}},
        {"tel:123abc", "tel"},
        {"x:/abs", "x"},
        {"1http://x", {}},
        {"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detectUrlScheme(c.input), c.scheme) << c.input.toStdString();
}

// An optional link has three outcomes: empty, a value or an issue. Callers have to ask isEmpty,
// because an empty result has no issue to report.
TEST(OptionalUrlRule, EmptyAfterDirectionMarksIsNeitherValueNorIssue)
{
    const auto empty = validateOptionalUrl(QStringLiteral(" \u200E\u202B "));
    EXPECT_TRUE(empty.isEmpty());

    // Only direction marks count as nothing here; a zero-width space makes
    // the field filled in, and the link rule then finds nothing left.
    expectOutcome(validateOptionalUrl(QStringLiteral("\u200B")), {}, Issue::required);
    expectOutcome(validateOptionalUrl(QStringLiteral("ftp://g")), {}, Issue::notHttp);
    // A filled field goes through the same completion as a required link, so a missing scheme is
    // added here too.
    expectOutcome(validateOptionalUrl(QStringLiteral("epg.host/guide.xml")),
                  QStringLiteral("http://epg.host/guide.xml"), {});
}

TEST(PlaylistNameRule, CleansLimitsAndFallsBack)
{
    const QString sixty = repeated(QStringLiteral("n"), 60);
    // A typed name over 60 is refused so that the user can shorten it, while a fallback over 60 is
    // silently cut. The fallback is used when the cleaned name is empty, and with both empty the
    // result is an accepted empty name.
    const struct {
        QString name;
        QString fallback;
        std::optional<QString> accepted;
        std::optional<Issue> issue;
    } cases[] = {
        {"  My list ", "fallback", "My list", {}},
        {"\u200EMy\tlist\u0007", "", "Mylist", {}},
        {sixty, "", sixty, {}},
        {sixty + "n", "", {}, Issue::tooLong},
        {"", repeated("f", 70), repeated("f", 60), {}},
        {" \u202A ", " host.example ", "host.example", {}},
        {"", "", "", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        expectOutcome(validatePlaylistName(c.name, c.fallback), c.accepted, c.issue);
    }
}

TEST(PlaylistNameRule, CountsCodePointsNotCodeUnits)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xBA");
    // Sixty of these are 120 code units, twice the limit if units were counted, yet they are
    // accepted.
    const QString sixtyEmoji = repeated(emoji, 60);
    expectOutcome(validatePlaylistName(sixtyEmoji, {}), sixtyEmoji, {});
    expectOutcome(validatePlaylistName(sixtyEmoji + emoji, {}), {}, Issue::tooLong);
    // A cut fallback never splits a surrogate pair.
    expectOutcome(validatePlaylistName({}, repeated(emoji, 61)), sixtyEmoji, {});
}

TEST(CredentialRule, TrimsOnlyAndRejectsControlCharacters)
{
    // Exactly at the limit of 128, and one more character is refused.
    const QString max = repeated(QStringLiteral("p"), 128);
    // Control characters are refused here, while validatePlaylistName drops them: changing a
    // password silently would make the login fail with no hint why.
    const struct {
        QString input;
        std::optional<QString> accepted;
        std::optional<Issue> issue;
    } cases[] = {
        {"  x  ", "x", {}},
        {max, max, {}},
        {max + "p", {}, Issue::tooLong},
        {"pa\tss", {}, Issue::controlChars},
        {"pa\x7Fss", {}, Issue::controlChars},
        {"", {}, Issue::required},
        {"\u200E\u200F", {}, Issue::required},
        // Invisible characters other than direction marks are part of a
        // password.
        {"p\u200Bw", "p\u200Bw", {}},
        {"\u200Fsecret", "secret", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        expectOutcome(validateCredential(c.input), c.accepted, c.issue);
    }
}

TEST(TextCleaners, RemoveTheirOwnCharacterSetsOnly)
{
    EXPECT_EQ(toAsciiDigits(QStringLiteral("\u0660\u0661\u0662\u0663")), "0123");
    EXPECT_EQ(toAsciiDigits(QStringLiteral("\u06F4\u06F5")), "45");
    // Both Arabic digit ranges are converted within one text, and the letters between them stay.
    EXPECT_EQ(toAsciiDigits(QStringLiteral("a\u0669b\u06F9")), "a9b9");

    // The last mark, U+200E, must survive: direction marks belong to stripBidiMarks and not to
    // this function.
    EXPECT_EQ(stripInvisibleChars(QStringLiteral("a\u00ADb\u180Ec\u200Bd\u200De\u2060f\u2064g\uFEFFh\u200Ei")),
              QStringLiteral("abcdefgh\u200Ei"));
    // The reverse of the case above: the zero-width space U+200B is not a direction mark and
    // stays.
    EXPECT_EQ(stripBidiMarks(QStringLiteral("a\u200Eb\u200Fc\u202Ad\u202Ee\u2066f\u2069g\u200Bh")),
              QStringLiteral("abcdefg\u200Bh"));
    // The literal keeps its length, so the null character in the middle does not end the text.
    // Removal covers the control characters below the space and U+007F, but not U+0080.
    EXPECT_EQ(cleanNameText(QStringLiteral("a\u0000b\u001Fc\u007Fd\u200Ee\u0080f")), QStringLiteral("abcde\u0080f"));
    // Trimming reaches past ordinary spaces to wide and no-break ones, line separators and the
    // byte order mark, but only at the ends: the space between x and y stays.
    EXPECT_EQ(trimInputText(QStringLiteral("\u3000\u0085\uFEFF x y\u2029\u00A0")), QStringLiteral("x y"));
}

TEST(IsHttpLink, NeedsHttpSchemeAndHost)
{
    // Unlike validateHttpUrl, this adds no scheme, so a bare word is no link. Spaces around the
    // text and raw braces in the path are tolerated, while a missing host, a broken percent escape
    // or a port that is not a number is refused.
    const struct {
        QString input;
        bool ok;
    } cases[] = {
        {" http://10.0.0.5/g.xml ", true},
        {"HTTPS://guide.example/x.xml.gz", true},
        {"a", false},
        {"", false},
        {"ftp://host/g.xml", false},
        {"http:/g.xml", false},
        {"http://", false},
        {"http://[::1]/g", true},
        {"http://bad%zz/g", false},
        {"http://h/{x}.xml", true},
        {"http://h:0x/g", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isHttpLink(c.input), c.ok) << c.input.toStdString();
}

TEST(MaskForDisplay, KeepsAFewLeadingCodePoints)
{
    // Four or more code points keep three, two or three keep one, and shorter text keeps none, so
    // the whole input is never shown. The number of stars is fixed and does not give the length
    // away. In the last row three code points are kept although they take five code units.
    const struct {
        QString input;
        QString masked;
    } cases[] = {
        {"abcdef", "abc***"},
        {"abcd", "abc***"},
        {"abc", "a***"},
        {"ab", "a***"},
        {"a", "***"},
        {"", "***"},
        {QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x81xy"),
         QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x81x***")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(maskForDisplay(c.input), c.masked) << c.input.toStdString();
}

TEST(InputIssueNames, RoundTripThroughTheirTexts)
{
    // The list is written by hand, so a new issue has to be added here to be covered by this loop.
    for (Issue issue : {Issue::required, Issue::tooLong, Issue::hasSpaces, Issue::notHttp, Issue::invalid,
                        Issue::noHost, Issue::controlChars, Issue::badPort, Issue::userInfo})
        EXPECT_EQ(inputIssueFromName(inputIssueName(issue)), issue);
    EXPECT_EQ(inputIssueName(Issue::tooLong), "tooLong");
    EXPECT_EQ(inputIssueName(Issue::userInfo), "userInfo");
    EXPECT_FALSE(inputIssueFromName(QStringLiteral("TOOLONG")));
}

} // namespace
} // namespace torvel
