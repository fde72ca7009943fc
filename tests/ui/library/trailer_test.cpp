// Trailer texts reduced to a video id, with the hosts the build configured;
// the watch address made from an id; the default launcher's check through
// the URL launcher.

#include "frame/url_launcher.h"
#include "ui/library/trailer.h"

#include "support/run_task.h"

#include <QUrl>

#include <gtest/gtest.h>

using namespace torvel;

namespace {

// Eleven characters in mixed case. The first rows of the id test vary the length by one either
// way, and the case matters because the id has to come back unchanged.
const QString kId = QStringLiteral("aBcDeFgHiJk");

// The configured hosts but the short-link host.
QStringList longHosts()
{
    QStringList hosts = trailerVideoHosts();
    // The rows built over these hosts use paths such as /watch and /embed, while the short-link
    // host takes the id straight after the slash, so it is kept out of that loop.
    hosts.removeAll(trailerShortLinkHost());
    return hosts;
}

TEST(Trailer, TheBuildConfiguresSevenHosts)
{
    ASSERT_EQ(trailerVideoHosts().size(), 7);
    EXPECT_TRUE(trailerVideoHosts().contains(trailerShortLinkHost()));
    EXPECT_FALSE(trailerWatchHost().isEmpty());
    // The id test passes h.toUpper() and still expects the id; a host folded to lower case can
    // equal an entry here only if the entry is in lower case too.
    for (const QString &h : trailerVideoHosts())
        EXPECT_EQ(h, h.toLower());
}

TEST(Trailer, VideoIdOfATrailerText)
{
    const QString shortHost = trailerShortLinkHost();
    struct Case {
        QString text;
        std::optional<QString> id;
    };
    // The length is exact: ten and twelve characters give nothing, and so does a dot, while
    // underscore and hyphen are accepted. Direction marks and blanks around the id are dropped.
    // The last two rows hold a good id on a host outside the list, so the shape of the id is not
    // enough for a link.
    std::vector<Case> cases = {
        {kId, kId},
        {QStringLiteral("aBcDeFgHiJ"), {}},
        {QStringLiteral("aBcDeFgHiJkL"), {}},
        {QStringLiteral("aBcDeFgHi.k"), {}},
        {QStringLiteral("a_cD-FgHiJk"), QStringLiteral("a_cD-FgHiJk")},
        {QStringLiteral("\u200E aBcDeFgHiJk \u2069"), kId},
        {QStringLiteral("\u202BaBcDeFgHiJk\u202C"), kId},
        {QStringLiteral(""), {}},
        {QStringLiteral("   "), {}},
        {QStringLiteral("https://") + shortHost + "/" + kId, kId},
        {shortHost + "/" + kId, kId},
        {QStringLiteral("https://") + shortHost + "/" + kId + "x", {}},
        {QStringLiteral("https://") + shortHost + "/", {}},
        {QStringLiteral("https://example.com/watch?v=") + kId, {}},
        {QStringLiteral("https://example.com/embed/") + kId, {}},
    };
    for (const QString &h : longHosts()) {
        cases.push_back({QStringLiteral("https://") + h + "/watch?v=" + kId, kId});
        cases.push_back({QStringLiteral("http://") + h + "/watch?feature=share&t=12&v=" + kId, kId});
        cases.push_back({QStringLiteral("https://") + h + "/watch?list=x", {}});
        cases.push_back({QStringLiteral("https://") + h + "/watch?v=", {}});
        cases.push_back({QStringLiteral("https://") + h + "/?v=" + kId, kId});
        cases.push_back({h + "/watch?v=" + kId, kId});
        cases.push_back({QStringLiteral("ftp://") + h + "/watch?v=" + kId, {}});
        cases.push_back({QStringLiteral("https://") + h.toUpper() + "/watch?v=" + kId, kId});
        for (const char *kind : {"embed", "shorts", "v"}) {
            cases.push_back({QStringLiteral("https://") + h + "/" + kind + "/" + kId, kId});
            cases.push_back({QStringLiteral("https://") + h + "/" + kind, {}});
            cases.push_back({QStringLiteral("https://") + h + "/" + kind + "/short", {}});
        }
        cases.push_back({QStringLiteral("https://") + h + "/channel/" + kId, {}});
        // The host here is h with an x appended, behind a user part, so a match by prefix or by
        // searching the text for h would wrongly yield the id.
        cases.push_back({QStringLiteral("https://user@") + h + "x/watch?v=" + kId, {}});
    }
    for (const Case &c : cases)
        EXPECT_EQ(trailerVideoId(c.text), c.id) << c.text.toStdString();
    EXPECT_EQ(trailerVideoId(std::nullopt), std::nullopt);
    EXPECT_EQ(validTrailerId(QStringLiteral(" aBcDeFgHiJk ")), kId);
    // The host "a" is not a configured one, yet the id is returned: this step reads the query
    // alone, without the host check.
    EXPECT_EQ(trailerIdFromQuery(QUrl(QStringLiteral("https://a/watch?v=aBcDeFgHiJk"))), kId);
}

TEST(Trailer, CandidatesAreTheWatchAddressOnTheWebHost)
{
    EXPECT_EQ(trailerCandidates(kId),
              QStringList({QStringLiteral("https://") + trailerWatchHost() + "/watch?v=" + kId}));
    // The watch address reads back to the same id.
    EXPECT_EQ(trailerVideoId(trailerCandidates(kId).first()), kId);
}

UrlLauncher launcherWith(bool hasProgram)
{
    // The lookup answers for the name BROWSER alone, and the second function reports success for
    // whatever address it gets. The able and the unable launcher thus differ just in whether a
    // browser program is found.
    return UrlLauncher({[hasProgram](const char *name) {
                            return QString::fromLatin1(name) == QLatin1String("BROWSER") && hasProgram
                                       ? QStringLiteral("/bin/sh")
                                       : QString();
                        },
                        [](const QUrl &) { return true; }});
}

TEST(Trailer, TheDefaultLauncherAsksTheUrlLauncher)
{
    const QStringList candidates{QStringLiteral("ftp://host/x"), trailerCandidates(kId).first()};
    TrailerLauncher able(std::make_shared<UrlLauncher>(launcherWith(true)));
    EXPECT_EQ(test::runTask(able.firstOpenable(candidates)), candidates.at(1)) << "ftp is refused, the next is tried";
    TrailerLauncher unable(std::make_shared<UrlLauncher>(launcherWith(false)));
    EXPECT_EQ(test::runTask(unable.firstOpenable(candidates)), std::nullopt);
    // An empty list has no answer, even from the launcher that can open a web address.
    EXPECT_EQ(test::runTask(able.firstOpenable({})), std::nullopt);
}

} // namespace
