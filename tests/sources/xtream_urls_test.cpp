/*
 * Compares whole address strings built from a server address, credentials and an id, so a change
 * in encoding, slashes or letter case fails at once. Some cases go through an XtreamUrls object;
 * others call the free helpers for path segments, ids and container endings directly, with tables
 * of inputs and results. The table loops print the failing input, which tells their rows apart.
 */
#include "sources/xtream_urls.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

using test::s;

} // namespace

TEST(XtreamUrls, LiveMovieAndEpisodeAddressesEncodeCredentials)
{
    // The trailing slash must go, or the addresses would hold a double one. The slash in the
    // password has to be encoded, as it would otherwise split the password into two path segments.
    const XtreamUrls urls(QStringLiteral("http://host.example:8080/"), QStringLiteral("john doe"),
                          QStringLiteral("p/ss+w@rd:"));
    EXPECT_EQ(s(urls.base()), "http://host.example:8080");
    EXPECT_EQ(s(urls.liveUrl(Json(42), QStringLiteral("ts"))),
              "http://host.example:8080/live/john%20doe/p%2Fss%2Bw%40rd%3A/42.ts");
    EXPECT_EQ(s(urls.liveUrl(QStringLiteral("42"), QStringLiteral("m3u8"))),
              "http://host.example:8080/live/john%20doe/p%2Fss%2Bw%40rd%3A/42.m3u8");
    EXPECT_EQ(s(urls.movieUrl(Json("7"), QStringLiteral(".MKV"))),
              "http://host.example:8080/movie/john%20doe/p%2Fss%2Bw%40rd%3A/7.mkv");
    EXPECT_EQ(s(urls.seriesUrl(Json(9), std::nullopt)),
              "http://host.example:8080/series/john%20doe/p%2Fss%2Bw%40rd%3A/9.mp4");
}

TEST(XtreamUrls, TextFormNeverShowsCredentials)
{
    const XtreamUrls urls(QStringLiteral("https://h.example///"), QStringLiteral("alice-user"),
                          QStringLiteral("s3cret-pw"));
    const QString text = urls.toString();
    EXPECT_EQ(s(text), "XtreamUrls(https://h.example)");
    EXPECT_FALSE(text.contains(QStringLiteral("alice-user")));
    EXPECT_FALSE(text.contains(QStringLiteral("s3cret-pw")));
}

TEST(XtreamUrls, DotSegmentsCannotChangeThePath)
{
    // Segments of one or two dots mean the same or the parent folder in a URL, so these two are
    // written as %2E and %2E%2E.
    const XtreamUrls urls(QStringLiteral("http://h"), QStringLiteral(".."), QStringLiteral("."));
    EXPECT_EQ(s(urls.liveUrl(Json(1), QStringLiteral("ts"))), "http://h/live/%2E%2E/%2E/1.ts");
    EXPECT_EQ(s(urls.movieUrl(Json(".."), std::nullopt)), "http://h/movie/%2E%2E/%2E/%2E%2E.mp4");
    // Dots inside a longer text stay as they are.
    EXPECT_EQ(s(encodeXtreamPathSegment(QStringLiteral("a.b..c"))), "a.b..c");
    EXPECT_EQ(s(encodeXtreamPathSegment(QStringLiteral("..."))), "...");
}

TEST(XtreamUrls, EncodingKeepsOnlyUnreservedCharacters)
{
    struct Case {
        QString in;
        const char *out;
    };
    // The third row shows that encoding works on UTF-8 bytes: é gives two of them and € three.
    const Case cases[] = {
        {QStringLiteral("AZaz09-_.!~*'()"), "AZaz09-_.!~*'()"},
        {QStringLiteral("a b/c?d#e&f=g%h"), "a%20b%2Fc%3Fd%23e%26f%3Dg%25h"},
        {QString::fromUtf8("é€"), "%C3%A9%E2%82%AC"},
        {QStringLiteral(""), ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(encodeXtreamPathSegment(c.in)), c.out) << s(c.in);
}

TEST(XtreamUrls, IdSegments)
{
    struct Case {
        Json id;
        const char *segment;
    };
    // Texts of ASCII digits lose outer blanks and leading zeros, so "0042" and 42 lead to one
    // segment, and all zeros keep one. The largest unsigned 64-bit value must not pass through a
    // double, which would round it.
    const Case cases[] = {
        {Json("0042"), "42"},
        {Json("000"), "0"},
        {Json(" 17 "), "17"},
        {Json(42.0), "42"},
        {Json(42), "42"},
        {Json(std::uint64_t(18446744073709551615ULL)), "18446744073709551615"},
        {Json(-3), "-3"},
        {Json("A1"), "A1"},
        {Json("a/b c"), "a%2Fb%20c"},
        {Json("٤٢"), "%D9%A4%D9%A2"}, // not ASCII digits: encoded, not stripped
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(xtreamIdSegment(c.id)), c.segment) << c.id.dump();
}

TEST(XtreamUrls, BlankOrUnreadableIdsAreFormatErrors)
{
    const Json bad[] = {Json("   "), Json(""), Json(nullptr), Json(42.5), Json(true), Json::object(), Json::array()};
    const XtreamUrls urls(QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p"));
    for (const auto &id : bad) {
        try {
            (void)urls.movieUrl(id, std::nullopt);
            // Reached only when no exception was thrown, so an accepted id fails the test.
            ADD_FAILURE() << "accepted " << id.dump();
        } catch (const XtreamFormatError &e) {
            EXPECT_EQ(s(e.text()), "Blank Xtream id") << id.dump();
        }
    }
}

TEST(XtreamUrls, IdTextReadsOnlyTextsAndIntegralNumbers)
{
    // Blanks are kept here; trimming belongs to the id segment. Integral doubles come out as plain
    // digits, 1e15 without an exponent and -0.0 without its sign.
    EXPECT_EQ(jsonIdText(Json("  x ")), QStringLiteral("  x "));
    EXPECT_EQ(jsonIdText(Json(7)), QStringLiteral("7"));
    EXPECT_EQ(jsonIdText(Json(1e15)), QStringLiteral("1000000000000000"));
    EXPECT_EQ(jsonIdText(Json(-0.0)), QStringLiteral("0"));
    EXPECT_EQ(jsonIdText(Json(7.25)), std::nullopt);
    EXPECT_EQ(jsonIdText(Json(false)), std::nullopt);
    EXPECT_EQ(jsonIdText(Json(nullptr)), std::nullopt);
}

TEST(XtreamUrls, ContainerExtensions)
{
    struct Case {
        std::optional<QString> in;
        const char *out;
    };
    // Outer blanks and leading dots go and letters are lowered. Eight characters still pass and
    // nine do not; refused and missing endings become mp4.
    const Case cases[] = {
        {QStringLiteral(".MKV"), "mkv"},      {QStringLiteral("  ..mp4 "), "mp4"},
        {QStringLiteral("AVI"), "avi"},       {QStringLiteral("12345678"), "12345678"},
        {QStringLiteral("123456789"), "mp4"}, {QStringLiteral("m-kv"), "mp4"},
        {QStringLiteral("m kv"), "mp4"},      {QStringLiteral("..."), "mp4"},
        {QStringLiteral(""), "mp4"},          {std::nullopt, "mp4"},
        {QString::fromUtf8("mkvé"), "mp4"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(containerExtension(c.in)), c.out) << (c.in ? s(*c.in) : "none");
}
