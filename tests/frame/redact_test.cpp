#include "frame/redact.h"

#include "frame/support/qt_printers.h"

#include <gtest/gtest.h>

using namespace torvel;

namespace {

struct Case {
    const char *name;
    QString in;
    QString out;
};

void expectRedacted(const Case &c)
{
    SCOPED_TRACE(std::string(c.name) + ": " + c.in.toStdString());
    EXPECT_EQ(redactForLog(c.in), c.out);
}

} // namespace

TEST(Redact, Addresses)
{
    const Case cases[] = {
        {"credentials, live path, token", QStringLiteral("http://bob:pw@h:8080/live/bob/pw/12.ts?token=abc&x=1"),
         QStringLiteral("http://***:***@h:8080/live/***/***/12.ts?token=***&x=1")},
        {"user without colon", QStringLiteral("see http://bob@h/x now"), QStringLiteral("see http://***@h/x now")},
        {"several @, colon in user info", QStringLiteral("http://a@b:c@h.example/x"),
         QStringLiteral("http://***:***@h.example/x")},
        {"several @, no colon", QStringLiteral("http://a@b@h/x"), QStringLiteral("http://***@h/x")},
        {"numbered path with trailing punctuation", QStringLiteral("(http://h:80/u/p/123.m3u8)."),
         QStringLiteral("(http://h:80/***/***/123.m3u8).")},
        {"numbered path, https, no extension", QStringLiteral("https://h/u/p/123"),
         QStringLiteral("https://h/***/***/123")},
        {"numbered path, other extension", QStringLiteral("http://h/u/p/123.mp4"),
         QStringLiteral("http://h/***/***/123.mp4")},
        {"numbered path, other scheme", QStringLiteral("rtmp://h/u/p/123.m3u8"),
         QStringLiteral("rtmp://h/u/p/123.m3u8")},
        {"two segments only", QStringLiteral("http://h/u/123.ts"), QStringLiteral("http://h/u/123.ts")},
        {"movie path with query", QStringLiteral("http://h/movie/u/p/1.mkv?token=t&lang=fr"),
         QStringLiteral("http://h/movie/***/***/1.mkv?token=***&lang=fr")},
        {"series path", QStringLiteral("HTTP://H/series/u/p/9.mp4"), QStringLiteral("HTTP://H/series/***/***/9.mp4")},
        {"secret with empty value and bare name in query", QStringLiteral("http://h/x?password=&token&a=1&&b"),
         QStringLiteral("http://h/x?password=***&***&a=1&&b")},
        {"encoded and capitalised names in query",
         QStringLiteral("http://h/x?%70assword=1&X-Goog-Signature=2&Pass%zz=3"),
         QStringLiteral("http://h/x?%70assword=***&X-Goog-Signature=***&Pass%zz=3")},
        {"plain fragment kept", QStringLiteral("http://h/x?a=1&sig=2#part=3"),
         QStringLiteral("http://h/x?a=1&sig=***#part=3")},
        {"token in the fragment", QStringLiteral("http://h/x?a=1&sig=2#token=abc"),
         QStringLiteral("http://h/x?a=1&sig=***#token=***")},
        {"token in a fragment without query", QStringLiteral("http://h/cb#access_token=abc&state=1"),
         QStringLiteral("http://h/cb#access_token=***&state=1")},
        {"stream path in capitals", QStringLiteral("http://h/LIVE/u/p/1.ts?a=1"),
         QStringLiteral("http://h/LIVE/***/***/1.ts?a=1")},
        {"address ends at a quote", QStringLiteral("url=\"http://u:p@h/a\" next"),
         QStringLiteral("url=\"http://***:***@h/a\" next")},
        {"address ends at a no-break space",
         QStringLiteral("http://h/x?a=1") + QChar(0x00A0) + QStringLiteral("token=abc"),
         QStringLiteral("http://h/x?a=1") + QChar(0x00A0) + QStringLiteral("token=***")},
        {"two addresses", QStringLiteral("a http://u:p@h1/ b https://h2/x?key=1"),
         QStringLiteral("a http://***:***@h1/ b https://h2/x?key=***")},
        {"address inside a parameter", QStringLiteral("http://h/a?next=http://u:p@b/live/u/p/1.ts"),
         QStringLiteral("http://h/a?next=http://***:***@b/live/***/***/1.ts")},
        {"no scheme boundary", QStringLiteral("xhttp://u:p@h/"), QStringLiteral("xhttp://***:***@h/")},
        {"nothing secret",
         QStringLiteral("GET http://example.com:8080/player_api.php?action=get_live_streams&category_id=3 200"),
         QStringLiteral("GET http://example.com:8080/player_api.php?action=get_live_streams&category_id=3 200")},
        {"no path", QStringLiteral("https://h.example"), QStringLiteral("https://h.example")},
        {"password with a raw /", QStringLiteral("http://alice:pa/ss@host/x"), QStringLiteral("http://***:***@host/x")},
        {"password with raw ? and #", QStringLiteral("see https://alice:p?a#ss@host:81/live/a/b/1.ts ok"),
         QStringLiteral("see https://***:***@host:81/live/***/***/1.ts ok")},
        {"password with / and @", QStringLiteral("http://alice:p/a@ss@host/"), QStringLiteral("http://***:***@host/")},
        {"port before an @ in the path", QStringLiteral("http://h:8080/a@b/c"), QStringLiteral("http://h:8080/a@b/c")},
        {"host before an @ in the query", QStringLiteral("http://h/x?mail=a@b"), QStringLiteral("http://h/x?mail=a@b")},
        {"stream password with ?", QStringLiteral("http://h/live/alice/pa?ss/1.ts?a=1"),
         QStringLiteral("http://h/live/***/***/1.ts?a=1")},
        {"stream password with #", QStringLiteral("http://h/movie/alice/pa#ss/7.mkv"),
         QStringLiteral("http://h/movie/***/***/7.mkv")},
        {"stream password with a blank", QStringLiteral("GET http://h/live/alice/pa ss/1.ts failed"),
         QStringLiteral("GET http://h/live/***/***/1.ts failed")},
        {"percent-encoded address in a parameter",
         QStringLiteral("http://h/a?next=http%3A%2F%2Fu%3Ap%40b%2Flive%2Fu%2Fp%2F1.ts&x=%2F"),
         QStringLiteral("http://h/a?next=http://***:***@b/live/***/***/1.ts&x=%2F")},
        {"twice-encoded address in a parameter", QStringLiteral("http://h/a?r=http%253A%252F%252Fu%253Ap%2540b%252F"),
         QStringLiteral("http://h/a?r=http://***:***@b/")},
        {"encoded plain address stays encoded", QStringLiteral("http://h/a?r=http%3A%2F%2Fb%2Fx"),
         QStringLiteral("http://h/a?r=http%3A%2F%2Fb%2Fx")},
    };
    for (const Case &c : cases)
        expectRedacted(c);
}

TEST(Redact, StreamPathsInPlainText)
{
    const Case cases[] = {
        {"timeshift", QStringLiteral("GET /timeshift/bob/pw/120/2024-01-01:10-00/55.ts failed"),
         QStringLiteral("GET /timeshift/***/***/120/2024-01-01:10-00/55.ts failed")},
        {"live", QStringLiteral("path /live/u/p/1.ts"), QStringLiteral("path /live/***/***/1.ts")},
        {"unknown word", QStringLiteral("/radio/u/p/1.ts"), QStringLiteral("/radio/u/p/1.ts")},
        {"one segment", QStringLiteral("/live/only"), QStringLiteral("/live/only")},
        {"password with ? and a blank", QStringLiteral("path /live/alice/p?a ss/12.ts"),
         QStringLiteral("path /live/***/***/12.ts")},
        {"no stream number behind", QStringLiteral("/live/u/p q/x.ts"), QStringLiteral("/live/***/*** q/x.ts")},
        {"word in capitals", QStringLiteral("GET /LIVE/user/pass/1.ts failed"),
         QStringLiteral("GET /LIVE/***/***/1.ts failed")},
        {"word in mixed case", QStringLiteral("/Movie/user/pass/7.mkv"), QStringLiteral("/Movie/***/***/7.mkv")},
    };
    for (const Case &c : cases)
        expectRedacted(c);
}

TEST(Redact, KeyValuePairsInFreeText)
{
    const QString key64 = QStringLiteral("X-Amz-") + QString(58, u'a');
    const QString key65 = QStringLiteral("X-Amz-") + QString(59, u'a');
    const Case cases[] = {
        {"credentials", QStringLiteral("login user=bob&pass=pw done"), QStringLiteral("login user=***&pass=*** done")},
        {"empty value stays", QStringLiteral("password=&x=1"), QStringLiteral("password=&x=1")},
        {"empty value before blank stays", QStringLiteral("password= next"), QStringLiteral("password= next")},
        {"capitals and prefix", QStringLiteral("X-Amz-Credential=AKIA/2024 ok"),
         QStringLiteral("X-Amz-Credential=*** ok")},
        {"percent-encoded key", QStringLiteral("%70assword=hunter2"), QStringLiteral("%70assword=***")},
        {"malformed escape tested undecoded", QStringLiteral("pass%zz=v"), QStringLiteral("pass%zz=v")},
        {"64-character key", key64 + QStringLiteral("=v"), key64 + QStringLiteral("=***")},
        {"65-character key", key65 + QStringLiteral("=v"), key65 + QStringLiteral("=v")},
        {"needs a boundary", QStringLiteral("mytoken=abc"), QStringLiteral("mytoken=abc")},
        {"in parentheses", QStringLiteral("(sid=42)"), QStringLiteral("(sid=***)")},
        {"after a plain pair with ;", QStringLiteral("a=1;token=abc"), QStringLiteral("a=1;token=***")},
        {"inside a plain value", QStringLiteral("next=/a?token=abc"), QStringLiteral("next=/a?token=***")},
        {"value ends at ) and quote", QStringLiteral("f(key=abc) 'sig=x'"), QStringLiteral("f(key=***) 'sig=***'")},
        {"after #", QStringLiteral("cb#token=abc&x=1"), QStringLiteral("cb#token=***&x=1")},
    };
    for (const Case &c : cases)
        expectRedacted(c);
}

TEST(Redact, UserInfoWithoutScheme)
{
    const Case cases[] = {
        {"host name", QStringLiteral("login user:pass@host failed"), QStringLiteral("login ***:***@host failed")},
        {"at the start, port and path", QStringLiteral("user:pass@10.0.0.2:8080/get.php"),
         QStringLiteral("***:***@10.0.0.2:8080/get.php")},
        {"password with @", QStringLiteral("(u:p@ss@panel.example)"), QStringLiteral("(***:***@panel.example)")},
        {"quoted", QStringLiteral("proxy 'u:p@h'"), QStringLiteral("proxy '***:***@h'")},
        {"e-mail address stays", QStringLiteral("mail bob@example.com"), QStringLiteral("mail bob@example.com")},
        {"colon and @ apart stay", QStringLiteral("at 10:30 @home"), QStringLiteral("at 10:30 @home")},
        {"address with scheme once", QStringLiteral("x http://u:p@h/a"), QStringLiteral("x http://***:***@h/a")},
    };
    for (const Case &c : cases)
        expectRedacted(c);
}

TEST(Redact, PipeSuffixes)
{
    const Case cases[] = {
        {"three pairs", QStringLiteral("http://h/s.ts|User-Agent=VLC/3&Cookie=abc&!Authorization=Bearer%20x"),
         QStringLiteral("http://h/s.ts|User-Agent=VLC/3&Cookie=***&!Authorization=***")},
        {"empty cookie stays", QStringLiteral("http://h/s.ts|Cookie=&Referer=http%3A%2F%2Fr"),
         QStringLiteral("http://h/s.ts|Cookie=&Referer=http%3A%2F%2Fr")},
        {"unencoded blank in a header value", QStringLiteral("http://h/s.ts|!Authorization=Bearer abc"),
         QStringLiteral("http://h/s.ts|!Authorization=***")},
        {"secret query names and bare pieces", QStringLiteral("http://h/s.ts|x-torvel-sid=1&token=2&flag"),
         QStringLiteral("http://h/s.ts|x-torvel-sid=***&token=***&flag")},
    };
    for (const Case &c : cases)
        expectRedacted(c);
}

TEST(Redact, Headers)
{
    const Case cases[] = {
        {"authorization", QStringLiteral("AUTHORIZATION  :  Bearer abc, next"),
         QStringLiteral("AUTHORIZATION  :  ***, next")},
        {"authorization ends at ;", QStringLiteral("Authorization: Basic Ym9i; more"),
         QStringLiteral("Authorization: ***; more")},
        {"cookie masked to its end", QStringLiteral("Cookie: a=1; sid=2; theme=dark"), QStringLiteral("Cookie: ***")},
        {"set-cookie up to the next header", QStringLiteral("Set-Cookie: id=abc; Path=/, X-Other: 1"),
         QStringLiteral("Set-Cookie: ***, X-Other: 1")},
        {"per line", QStringLiteral("cookie:a\r\nAccept: */*"), QStringLiteral("cookie:***\r\nAccept: */*")},
        {"own headers", QStringLiteral("X-Backup-Password: s3cret; X-Torvel-Sid:abc"),
         QStringLiteral("X-Backup-Password: ***; X-Torvel-Sid:***")},
        {"name without colon", QStringLiteral("no authorization given"), QStringLiteral("no authorization given")},
    };
    for (const Case &c : cases)
        expectRedacted(c);
}

TEST(Redact, NamedValuesInJsonAndMaps)
{
    const Case cases[] = {
        {"json object", QStringLiteral(R"({"username":"bob","password":"p\"w","x":1})"),
         QStringLiteral(R"({"username":"***","password":"***","x":1})")},
        {"json numbers and spacing", QStringLiteral(R"({"pass" : 1234, "token":null, "key": ""})"),
         QStringLiteral(R"({"pass" : ***, "token":null, "key": ""})")},
        {"single quotes", QStringLiteral("{'token': 'abc'}"), QStringLiteral("{'token': '***'}")},
        {"key: value", QStringLiteral("password: hunter2, user: bob"), QStringLiteral("password: ***, user: ***")},
        {"ordinary words after other keys", QStringLiteral("login: no user_info; key: missing, e: 5, exp: soon"),
         QStringLiteral("login: no user_info; key: missing, e: 5, exp: soon")},
        {"words after secret names", QStringLiteral("secret: abc token: t1 sid: 9 auth: x"),
         QStringLiteral("secret: *** token: *** sid: *** auth: ***")},
        {"quoted fields keep every parameter name", QStringLiteral(R"({"login":"bob","exp":1700})"),
         QStringLiteral(R"({"login":"***","exp":***})")},
        {"quoted after =", QStringLiteral(R"(login password="abc def" ok)"),
         QStringLiteral(R"(login password="***" ok)")},
        {"plain keys stay", QStringLiteral(R"({"name":"News","stream_id":12,"url":"x"})"),
         QStringLiteral(R"({"name":"News","stream_id":12,"url":"x"})")},
        {"times stay", QStringLiteral("at 10:20:30 done"), QStringLiteral("at 10:20:30 done")},
        {"header map as json",
         QStringLiteral(R"({"User-Agent":"VLC","Authorization":"Bearer abc","Cookie":"a=1; b=2"})"),
         QStringLiteral(R"({"User-Agent":"VLC","Authorization":"***","Cookie":"***"})")},
        {"header map with =", QStringLiteral("{Authorization=Bearer abc, Cookie=a=1; b=2}"),
         QStringLiteral("{Authorization=***, Cookie=***}")},
        {"json with escaped slashes",
         QStringLiteral(R"({"url":"http:\/\/u:p@h:80\/live\/u\/p\/1.ts?token=t","x":"http:\/\/h\/a"})"),
         QStringLiteral(R"({"url":"http:\/\/***:***@h:80\/live\/***\/***\/1.ts?token=***","x":"http:\/\/h\/a"})")},
        {"escaped stream path without scheme", QStringLiteral(R"("path":"\/movie\/u\/p\/7.mkv")"),
         QStringLiteral(R"("path":"\/movie\/***\/***\/7.mkv")")},
    };
    for (const Case &c : cases)
        expectRedacted(c);
}

TEST(Redact, TotalAndStable)
{
    EXPECT_EQ(redactForLog(QString()), QString());
    const QString plain = QStringLiteral("[engine] loadfile done in 12 ms: état ✓");
    EXPECT_EQ(redactForLog(plain), plain);
    // Redacting twice changes nothing more.
    const QString once = redactForLog(
        QStringLiteral("http://bob:pw@h:8080/live/bob/pw/12.ts?token=abc|Cookie=x Authorization: y password=z"));
    EXPECT_EQ(redactForLog(once), once);
    EXPECT_FALSE(once.contains(u"bob"));
    EXPECT_FALSE(once.contains(u"pw"));
    EXPECT_FALSE(once.contains(u"abc"));
}

TEST(Redact, BrokenUtf16StillRedacted)
{
    // A lone surrogate from broken input must not switch redaction off.
    const QString lone = QString(QChar(0xD800));
    EXPECT_EQ(redactForLog(lone + QStringLiteral(" http://u:p@h/?token=abc ") + lone),
              QString(QChar::ReplacementCharacter) + QStringLiteral(" http://***:***@h/?token=*** ") +
                  QChar(QChar::ReplacementCharacter));
    EXPECT_EQ(redactUrl(QStringLiteral("http://u:p@h/") + QChar(0xDC00)),
              QStringLiteral("http://***:***@h/") + QChar(QChar::ReplacementCharacter));
    // Valid pairs stay as they are.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x93\xBA");
    EXPECT_EQ(redactForLog(emoji + QStringLiteral(" token=x")), emoji + QStringLiteral(" token=***"));
}

TEST(Redact, LongTextsAreRedactedThroughout)
{
    QString text;
    for (int i = 0; i < 2000; ++i)
        text += QStringLiteral(R"({"stream_id":%1,"password":"p%1","url":"http://u%1:p@h/live/u/p/%1.ts"},)").arg(i);
    const QString out = redactForLog(text);
    EXPECT_EQ(out.count(QStringLiteral(R"("password":"***")")), 2000);
    EXPECT_EQ(out.count(QStringLiteral("http://***:***@h/live/***/***/")), 2000);
    EXPECT_FALSE(out.contains(QStringLiteral("\"p1")));
}

TEST(Redact, WithSecret)
{
    const QString text = QStringLiteral("login failed for hunter2 at http://u:p@h/");
    EXPECT_EQ(redactWithSecret(text, std::nullopt), redactForLog(text));
    EXPECT_EQ(redactWithSecret(text, QString()), redactForLog(text));
    EXPECT_EQ(redactWithSecret(text, QStringLiteral("hunter2")),
              QStringLiteral("login failed for *** at http://***:***@h/"));
    EXPECT_EQ(redactWithSecret(QStringLiteral("a.b a.b"), QStringLiteral("a.b")), QStringLiteral("*** ***"));
    EXPECT_EQ(redactWithSecret(QStringLiteral("Hunter2"), QStringLiteral("hunter2")), QStringLiteral("Hunter2"));
}

TEST(Redact, WithSecretsMasksEveryOneLongestFirst)
{
    struct Case {
        const char *text;
        QStringList secrets;
        const char *expected;
    };
    const Case cases[] = {
        {"Bad login for user alice pass hunter2", {"alice", "hunter2"}, "Bad login for user *** pass ***"},
        // The user name inside the password: the password goes as a whole.
        {"pass alice2 user alice", {"alice", "alice2"}, "pass *** user ***"},
        {"pass alice2 user alice", {"alice2", "alice"}, "pass *** user ***"},
        // Empty secrets and no secrets: the pattern rules alone.
        {"http://h/get/alice/hunter2/a.mkv token=x", {"", ""}, "http://h/get/alice/hunter2/a.mkv token=***"},
        {"http://h/get/alice/hunter2/a.mkv", {}, "http://h/get/alice/hunter2/a.mkv"},
        {"http://h/get/alice/hunter2/a.mkv", {"hunter2", "alice"}, "http://h/get/***/***/a.mkv"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(redactWithSecrets(QString::fromUtf8(c.text), c.secrets), QString::fromUtf8(c.expected)) << c.text;
    EXPECT_EQ(redactWithSecrets(QString(), {QStringLiteral("x")}), QString());
}

TEST(Redact, SecretQueryKeys)
{
    for (const char *name : {"username",
                             "password",
                             "user",
                             "pass",
                             "pwd",
                             "passwd",
                             "login",
                             "uname",
                             "token",
                             "tok",
                             "auth",
                             "auth_token",
                             "authtoken",
                             "access_token",
                             "accesstoken",
                             "key",
                             "apikey",
                             "api_key",
                             "sig",
                             "signature",
                             "hash",
                             "hmac",
                             "md5",
                             "expires",
                             "expiry",
                             "expire",
                             "exp",
                             "e",
                             "st",
                             "ttl",
                             "timestamp",
                             "nonce",
                             "session",
                             "sessionid",
                             "session_id",
                             "sid",
                             "wmsauthsign",
                             "hdnts",
                             "hdnea",
                             "hdntl",
                             "nimblesessionid",
                             "policy",
                             "key-pair-id",
                             "cb",
                             "rnd",
                             "random",
                             "_",
                             "x-amz-date",
                             "x-goog-x"}) {
        EXPECT_TRUE(isSecretQueryKey(QString::fromLatin1(name))) << name;
    }
    for (const char *name :
         {"Password", "TOKEN", "x-amz", "action", "", "passwords", "authorization", "cookie", "stream_id"}) {
        EXPECT_FALSE(isSecretQueryKey(QString::fromLatin1(name))) << name;
    }
}

TEST(Redact, Steps)
{
    EXPECT_EQ(redactQuery(QStringLiteral("?a=1&token=&pwd#frag&key=1")),
              QStringLiteral("?a=1&token=***&***#frag&key=1"));
    EXPECT_EQ(redactQuery(QStringLiteral("?")), QStringLiteral("?"));
    EXPECT_EQ(redactPathAndQuery(QStringLiteral("/u/p/5.ts?x=1"), QStringLiteral("http")),
              QStringLiteral("/***/***/5.ts?x=1"));
    EXPECT_EQ(redactPathAndQuery(QStringLiteral("/u/p/5.ts"), QStringLiteral("rtsp")), QStringLiteral("/u/p/5.ts"));
    EXPECT_EQ(redactUrl(QStringLiteral("https://u:p@h:1/live/a/b/c")),
              QStringLiteral("https://***:***@h:1/live/***/***/c"));
    EXPECT_EQ(redactUrl(QStringLiteral("not an address")), QStringLiteral("not an address"));
}

TEST(Redact, UrlPrivatePartsOfAConfiguredAddress)
{
    QStringList parts{QStringLiteral("kept")};
    addUrlPrivateParts(parts,
                       QStringLiteral("http://guideuser:guidepass9@localhost:8080/xmltv.php?password=guidepass9&x=2"));
    addUrlPrivateParts(parts, std::nullopt);
    addUrlPrivateParts(parts, QString());
    addUrlPrivateParts(parts, QStringLiteral("not an address"));
    EXPECT_EQ(parts, (QStringList{
                         QStringLiteral("kept"),
                         QStringLiteral("http://guideuser:guidepass9@localhost:8080/xmltv.php?password=guidepass9&x=2"),
                         QStringLiteral("localhost"), QStringLiteral("guideuser"), QStringLiteral("guidepass9"),
                         QStringLiteral("guidepass9"), QStringLiteral("2"), QStringLiteral("not an address")}));
}

TEST(Redact, SecretFormsAreMaskedInAnyCaseRawOrEncoded)
{
    const QStringList secrets{QStringLiteral("p/ss@w0rd:Zq"), QStringLiteral("two words"), QStringLiteral("abc"),
                              QStringLiteral("50%25off"), QStringLiteral("caf\u00e9")};
    struct Case {
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("x p/ss@w0rd:Zq y"), QStringLiteral("x *** y")},
        {QStringLiteral("P/SS@W0RD:ZQ"), QStringLiteral("***")},
        {QStringLiteral("u=p%2Fss%40w0rd%3AZq&v=p%2fss%40w0rd%3azq"), QStringLiteral("u=***&v=***")},
        {QStringLiteral("two+words two%20words TWO WORDS"), QStringLiteral("*** *** ***")},
        {QStringLiteral("abc is too short to mask"), QStringLiteral("abc is too short to mask")},
        {QStringLiteral("p/ss@w0rd:Z"), QStringLiteral("p/ss@w0rd:Z")},
        // "%25" is the secret's "%" written raw then "25", or encoded.
        {QStringLiteral("a 50%25off b 50%2525off c 50%off"), QStringLiteral("a *** b *** c 50%off")},
        {QStringLiteral("caf\u00c9 caf%C3%A9 caf%c3%a9"), QStringLiteral("*** *** ***")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(maskSecretForms(c.text, secrets), c.expected) << c.text.toStdString();
}
