// Xtream server addresses as users type them, and get.php login links.

#include "sources/address_text.h"
#include "sources/xtream_address.h"

#include <gtest/gtest.h>

#include <optional>

namespace torvel {
namespace {

using Issue = InputIssue;

// Uses the text form that hides the login, so a failure message does not print it.
std::string describe(const std::optional<XtreamBaseInput> &b) { return b ? b->toString().toStdString() : "absent"; }

TEST(ParseXtreamBaseInput, CanonicalisesTypedAddresses)
{
    const struct {
        QString input;
        std::optional<QString> baseUrl; // absent: rejected
        bool schemeInferred;
    } cases[] = {
        {"MyServer:8080/player_api.php?username=a&password=b", "http://myserver:8080", true},
        {"host:443", "https://host:443", true},
        {"host:8443", "https://host:8443", true},
        {"host", "http://host", true},
        {"https://host/", "https://host", false},
        {"HTTP://Host:80//a//b/", "http://host:80/a/b", false},
        {"http:///host", "http://host", false},
        {"//host:25461", "http://host:25461", true},
        {"[2001:DB8::1]:8000", "http://[2001:db8::1]:8000", true},
        {"host/a/get.php", "http://host/a", true},
        {"host/c", "http://host", true},
        {"host/x/y/c", "http://host/x/y", true},
        {"host/c/c", "http://host/c", true},
        {"host/XMLTV.PHP#frag", "http://host", true},
        {" h o s t \u200B\u200E:8080 ", "http://host:8080", true},
        {"host:", "http://host", true},
        {"ftp://host", {}, false},
        {".host", {}, false},
        {"a..b", {}, false},
        {"ho!st", {}, false},
        {"host:0", {}, false},
        {"host:70000", {}, false},
        {"host:123456", {}, false},
        {"host:8o", {}, false},
        {"[2001:db8::1", {}, false},
        {"[zz]", {}, false},
        {"[::1]x", {}, false},
        {"", {}, false},
        {" \u200B ", {}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto parsed = parseXtreamBaseInput(c.input);
        ASSERT_EQ(parsed.has_value(), c.baseUrl.has_value()) << describe(parsed);
        // A rejected input has neither a result nor an expected address to compare.
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->baseUrl, *c.baseUrl);
        EXPECT_EQ(parsed->schemeInferred, c.schemeInferred);
    }
}

// User information ends at the last @ and splits at its first colon, before decoding:
// "us%40er:p%3Aw:x@host" gives "us@er" and "p:w:x". Splitting after decoding would be misled by an
// encoded colon in the user name.
TEST(ParseXtreamBaseInput, FindsCredentialsInUserInfoAndQuery)
{
    // Query keys match in any case and the first match wins, so USERNAME=x beats username=y. A
    // malformed escape stays as typed while + still becomes a space: "p%ZZ+q" reads "p%ZZ q". An
    // empty password counts as absent.
    const struct {
        QString input;
        std::optional<QString> username;
        std::optional<QString> password;
    } cases[] = {
        {"MyServer:8080/player_api.php?username=a&password=b", "a", "b"},
        {"user:pw@host", "user", "pw"},
        {"us%40er:p%3Aw:x@host", "us@er", "p:w:x"},
        {"a@b@host", "a@b", {}},
        {"bad%ZZ:pw@host", "bad%ZZ", "pw"},
        // Both query keys replace the user information; one alone does not.
        {"u:p@host/get.php?username=qu&password=qp", "qu", "qp"},
        {"u:p@host/get.php?username=qu", "u", "p"},
        {"host/get.php?USERNAME=x&username=y&Password=a+b%21", "x", "a b!"},
        {"host/get.php?username=p%ZZ+q&password=", "p%ZZ q", {}},
        {"host", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto parsed = parseXtreamBaseInput(c.input);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->username, c.username);
        EXPECT_EQ(parsed->password, c.password);
    }
}

TEST(ParseXtreamBaseInput, TextFormNeverShowsCredentials)
{
    const auto parsed = parseXtreamBaseInput(QStringLiteral("alice:s3cret@host:8080"));
    ASSERT_TRUE(parsed);
    // The text only says that credentials exist, so it can be logged or printed without giving
    // away the user name or password.
    EXPECT_EQ(parsed->toString(), "XtreamBaseInput(http://host:8080, credentials: true, schemeInferred: true)");
    EXPECT_FALSE(parsed->toString().contains(u"alice"));
    EXPECT_FALSE(parsed->toString().contains(u"s3cret"));
}

TEST(ValidateXtreamServer, AcceptsServerFieldForms)
{
    const struct {
        QString input;
        QString baseUrl;
        std::optional<QString> httpsBaseUrl;
        // An IPv6 host is given without its brackets, though the base address keeps them.
        QString host;
        // Filled in from the scheme when none was typed: 80 for http, 443 for https. Arabic-Indic
        // and Persian digits are read as numbers, so the row with four such digits gives 8080.
        int port;
    } cases[] = {
        {"MyServer:8080/player_api.php?username=a&password=b", "http://myserver:8080", "https://myserver:8080",
         "myserver", 8080},
        {"host:443", "https://host:443", {}, "host", 443},
        {"host:8443", "https://host:8443", {}, "host", 8443},
        {"host", "http://host", "https://host", "host", 80},
        {"https://host/", "https://host", {}, "host", 443},
        {"http://host", "http://host", {}, "host", 80},
        {"[2001:db8::1]:8000", "http://[2001:db8::1]:8000", "https://[2001:db8::1]:8000", "2001:db8::1", 8000},
        {"host:\u0668\u0660\u0668\u0660", "http://host:8080", "https://host:8080", "host", 8080},
        {"Host.Example:\u06F2\u06F5\u06F4\u06F6\u06F1", "http://host.example:25461", "https://host.example:25461",
         "host.example", 25461},
        {"host/x/y/c", "http://host/x/y", "https://host/x/y", "host", 80},
        {" \u200Fhost:8080\u200B ", "http://host:8080", "https://host:8080", "host", 8080},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto result = validateXtreamServer(c.input);
        // The text after << is built only on failure and names the issue that caused the
        // rejection.
        ASSERT_TRUE(result.value()) << (result.issue() ? inputIssueName(*result.issue()).toStdString() : "");
        EXPECT_EQ(result.value()->baseUrl, c.baseUrl);
        EXPECT_EQ(result.value()->httpsBaseUrl, c.httpsBaseUrl);
        EXPECT_EQ(result.value()->host, c.host);
        EXPECT_EQ(result.value()->port, c.port);
    }
}

// This check is stricter than parseXtreamBaseInput: "my host", "host:" and "user:pw@host" are
// refused here, while the parser accepts a space within the host, an empty port and a login.
TEST(ValidateXtreamServer, RejectsWithTheFirstFailingCheck)
{
    // An input of nothing but spaces and invisible characters counts as empty, so it is required
    // and not hasSpaces. The long host has 1 + 255 = 256 characters. "[2001:db8::1]:99999" has a
    // valid address, so the port is what gets reported.
    const struct {
        QString input;
        Issue issue;
    } cases[] = {
        {"", Issue::required},
        {" \u200B\u200E ", Issue::required},
        {"h" + QString(255, u'a'), Issue::tooLong},
        {"my host", Issue::hasSpaces},
        {"user:pw@host", Issue::userInfo},
        {"http://user@host", Issue::userInfo},
        {"ftp://host", Issue::notHttp},
        {"host:0", Issue::badPort},
        {"host:70000", Issue::badPort},
        {"host:8o", Issue::badPort},
        {"host:", Issue::badPort},
        {"[2001:db8::1]:99999", Issue::badPort},
        {"[2001:db8::1", Issue::invalid},
        {"[zz]", Issue::invalid},
        {"[::1]x", Issue::invalid},
        {":8080", Issue::noHost},
        {"http://", Issue::noHost},
        {".host", Issue::invalid},
        {"a..b", Issue::invalid},
        {"ho%st", Issue::invalid},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto result = validateXtreamServer(c.input);
        EXPECT_FALSE(result.value());
        ASSERT_TRUE(result.issue());
        // Compared by name so that a mismatch prints readable words.
        EXPECT_EQ(inputIssueName(*result.issue()), inputIssueName(c.issue));
    }
}

TEST(ParseXtreamGetLink, ReadsLoginsFromPlaylistLinks)
{
    // A user name of "%20" decodes to a blank and gives no login, but the spaces around a password
    // are kept, so "%20c%20" becomes " c ". A malformed escape such as "p%ZZ" stays as typed and
    // does not spoil the link.
    const struct {
        QString input;
        std::optional<XtreamLinkLogin> login;
    } cases[] = {
        {"http://host:8080/get.php?username=bob&password=a%2Fb&type=m3u_plus",
         XtreamLinkLogin{"http://host:8080", "bob", "a/b"}},
        {"host/get.php?username=bob&password=p%ZZ", XtreamLinkLogin{"http://host", "bob", "p%ZZ"}},
        {"host/get.php?USERNAME=x&username=y&password=z", XtreamLinkLogin{"http://host", "x", "z"}},
        {"https://host/sub/GET.PHP?username=a+b&password=%20c%20#top",
         XtreamLinkLogin{"https://host/sub", "a b", " c "}},
        {" \u200Ehttp://HOST/get.php?password=p&username=u ", XtreamLinkLogin{"http://host", "u", "p"}},
        {"http://host/get.php?username=bob", {}},
        {"http://host/get.php", {}},
        {"http://host/get.php?username=%20&password=x", {}},
        {"http://host/list.m3u?username=a&password=b", {}},
        {"http://host?username=a&password=b", {}},
        {"ftp://host/get.php?username=a&password=b", {}},
        {".host/get.php?username=a&password=b", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        const auto login = parseXtreamGetLink(c.input);
        ASSERT_EQ(login.has_value(), c.login.has_value());
        // The presence check above has already matched, so the expected login can be read here
        // too.
        if (login) {
            EXPECT_EQ(login->baseUrl, c.login->baseUrl);
            EXPECT_EQ(login->username, c.login->username);
            EXPECT_EQ(login->password, c.login->password);
        }
    }
}

TEST(AddressDecoding, PercentAndFormDecodingReportMalformedInput)
{
    EXPECT_EQ(address::percentDecode(QStringLiteral("a%2Fb")), QStringLiteral("a/b"));
    // The escapes are gathered as bytes and then read as UTF-8: C3 A9 together make one letter.
    // Decoding them one at a time would give two wrong characters.
    EXPECT_EQ(address::percentDecode(QStringLiteral("%C3%A9t%C3%A9")), QStringLiteral("\u00E9t\u00E9"));
    // Characters outside ASCII that were typed directly pass through beside an escape.
    EXPECT_EQ(address::percentDecode(QStringLiteral("d\u00E9j\u00E0%21")), QStringLiteral("d\u00E9j\u00E0!"));
    // Unlike the address parsers, which keep such text as typed, the decoder itself returns no
    // value, so a caller can tell bad input from decoded text.
    EXPECT_FALSE(address::percentDecode(QStringLiteral("p%ZZ")));
    EXPECT_FALSE(address::percentDecode(QStringLiteral("tail%4")));
    EXPECT_FALSE(address::percentDecode(QStringLiteral("tail%")));
    EXPECT_FALSE(address::percentDecode(QStringLiteral("%C3")));    // cut UTF-8 sequence
    EXPECT_FALSE(address::percentDecode(QStringLiteral("%FF%FE"))); // not UTF-8
    // The plus sign is replaced before the escapes are decoded. In the other order, %2B would
    // first become + and then wrongly turn into a space.
    EXPECT_EQ(address::formDecode(QStringLiteral("a+b%2B")), QStringLiteral("a b+"));
}

TEST(AddressDecoding, Ipv6LiteralForms)
{
    // "1:2:3:4:5:6:7::" passes because "::" stands for the one group left. Seven groups without it
    // are too few. The dotted part is allowed only at the end, and a zone such as %eth0 is
    // refused.
    const struct {
        QString text;
        bool ok;
    } cases[] = {
        {"2001:db8::1", true},
        {"::", true},
        {"::1", true},
        {"1::", true},
        {"2001:0db8:0000:0000:0000:ff00:0042:8329", true},
        {"::ffff:192.0.2.128", true},
        {"64:ff9b::192.0.2.33", true},
        {"1:2:3:4:5:6:1.2.3.4", true},
        {"1:2:3:4:5:6:7::", true},
        {"1:2:3:4:5:6:7:8:9", false},
        {"1:2:3:4:5:6:7", false},
        {"1::2::3", false},
        {":::", false},
        {"1:::2", false},
        {"12345::1", false},
        {"zz", false},
        {"::1.2.3.256", false},
        {"1.2.3.4::", false},
        {"fe80::1%eth0", false},
        {"", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(address::isIpv6Literal(c.text), c.ok) << c.text.toStdString();
}

} // namespace
} // namespace torvel
