// The diagnostics report: its text over a database made through the real
// stores (compared with a stored copy), the value helpers' edge cases, the
// redaction rules, the report's own words, and what each failing read
// turns into.

#include "ui/help/diagnostics_report.h"

#include "data/catalog_dao.h"
#include "data/catalog_database.h"
#include "data/database_error.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "data/sections_dao.h"
#include "frame/package_info.h"
#include "frame/provider_container.h"
#include "frame/state_error.h"
#include "sources/playlists_dao.h"

#include "frame/support/qt_printers.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

namespace torvel {
namespace diagnostics_report_test {
namespace {

using test::runTask;

UtcMicros utcAt(qint64 seconds, qint64 micros = 0) { return *utcFromStoredMicros(seconds * kMicrosPerSecond + micros); }

// 2025-03-01T18:22:05Z
constexpr qint64 kGenerated = 1740853325;

DeviceProfile fixtureProfile()
{
    DeviceProfile p = DeviceProfile::make(DevicePlatform::linux_, false, false, 8LL * 1073741824LL, false, 0,
                                          QStringLiteral("ThinkPad X1\u2122"), QStringLiteral("LENOVO"), 1920, 1080,
                                          3840, 2160, false);
    p.systemId = QStringLiteral("debian");
    p.systemVersion = QStringLiteral("12");
    p.systemName = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
    return p;
}

// Inputs over fixed values; every database read answers from the lists.
DiagnosticsInputs fixedInputs(QList<Playlist> playlists)
{
    DiagnosticsInputs in;
    in.appVersion = QStringLiteral("2.3.1+45");
    in.now = utcAt(kGenerated, 123456);
    in.profile = fixtureProfile();
    in.formFactor = FormFactor::desktop;
    in.fallbackInUse = [] { return false; };
    auto list = std::make_shared<QList<Playlist>>(std::move(playlists));
    in.playlistAt = [list](int index) -> QCoro::Task<std::optional<Playlist>> {
        std::optional<Playlist> p;
        if (index < list->size())
            p = list->at(index);
        co_return p;
    };
    in.readSectionState = [](qint64 id, Section section) -> QCoro::Task<SectionState> {
        SectionState s;
        s.playlistId = id;
        s.section = section;
        co_return s;
    };
    in.visibleCategories = [](qint64, Section) -> QCoro::Task<std::vector<CategoryRow>> { co_return {}; };
    in.databaseSizeBytes = []() -> QCoro::Task<qint64> { co_return 5 * 1048576 + 7; };
    in.guideSources = []() -> QCoro::Task<std::vector<EpgSourceState>> { co_return {}; };
    in.lastSyncJob = [](qint64) { return std::optional<DiagnosticsSyncJob>(); };
    in.locale = [] { return QStringLiteral("fr"); };
    in.decoder = [] { return QStringLiteral("auto"); };
    in.reduceMotion = [] { return true; };
    return in;
}

Playlist namedPlaylist(qint64 id, const QString &name, PlaylistKind kind = PlaylistKind::m3uUrl)
{
    Playlist p;
    p.id = id;
    p.uid = QStringLiteral("uid-%1").arg(id);
    p.name = name;
    p.kind = kind;
    return p;
}

QString readTextFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// ---------------------------------------------------------------------------
// The text over a real database

struct ReportDatabase : ::testing::Test {
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("report.sqlite")));
    qint64 xtream = 0;
    qint64 m3u = 0;

    void SetUp() override
    {
        PlaylistsDao playlists(*db);
        Playlist a;
        a.uid = QStringLiteral("uid-xtream");
        a.kind = PlaylistKind::xtream;
        a.name = QStringLiteral("Provider One");
        a.baseUrl = QStringLiteral("http://tv.provider-one.example:8080");
        a.username = QStringLiteral("margaux.d");
        a.epgUrls = {QStringLiteral("http://guide.provider-one.example/xmltv.php?username=margaux.d")};
        a.isActive = true;
        xtream = runTask(playlists.insertPlaylist(a));
        runTask(playlists.markAuthBlocked(xtream));
        Playlist b;
        b.uid = QStringLiteral("uid-m3u");
        b.kind = PlaylistKind::m3uUrl;
        b.name = QStringLiteral("Sports Live");
        b.m3uUrl = QStringLiteral("http://lists.example/get.m3u?token=Z9fK2qL7");
        b.headerEpgUrls = {QStringLiteral("http://lists.example/epg.xml"), QStringLiteral("http://10.0.0.7/e.xml")};
        b.userAgent = QStringLiteral("MyAgent/2.0");
        m3u = runTask(playlists.insertPlaylist(b));
        runTask(playlists.setLastEpgSync(xtream, utcAt(kGenerated - 3600)));

        // The Xtream playlist's live section: three categories (one hidden)
        // and two channels, synced an hour ago.
        SectionsDao sections(*db);
        CatalogDao catalog(*db);
        const qint64 gen = runTask(sections.beginGeneration(xtream, Section::live));
        QList<Category> categories;
        for (const char *ext : {"1", "2", "3"})
            categories << Category({.section = Section::live, .extId = ext, .name = QStringLiteral("Cat %1").arg(ext)});
        const CategoryIds ids = runTask(catalog.writeCategories(xtream, Section::live, gen, categories));
        QList<Channel> channels;
        for (const char *key : {"x:11", "x:12"})
            channels << Channel({.key = parseItemKey(QString::fromLatin1(key)),
                                 .name = QStringLiteral("Channel"),
                                 .url = QStringLiteral("http://127.0.0.1:9/live/1.ts"),
                                 .categoryExtIds = {QStringLiteral("1")}});
        runTask(catalog.writeChannels(xtream, gen, ids, {}, channels));
        runTask(sections.flipSection(xtream, Section::live, gen, utcAt(kGenerated - 3600, 999)));
        runTask(catalog.setCategoryHidden(ids.value(QStringLiteral("2")), true));

        // Two guide sources, one with a guide.
        EpgDao guide(*db);
        const qint64 first = runTask(guide.ensureSource(a.epgUrls.front()));
        const qint64 epgGen = runTask(guide.beginEpgGeneration(first));
        runTask(guide.flipEpgGeneration(first, epgGen, std::nullopt, utcAt(kGenerated - 7200), std::nullopt));
        runTask(guide.ensureSource(b.headerEpgUrls.front()));
    }

    DiagnosticsInputs inputs()
    {
        DiagnosticsInputs in = fixedInputs({});
        useDatabaseReads(in, db);
        // A fixed size: the file's own varies with the page cache.
        in.databaseSizeBytes = []() -> QCoro::Task<qint64> { co_return 3 * 1048576 - 1; };
        in.lastSyncJob = [id = xtream](qint64 playlistId) -> std::optional<DiagnosticsSyncJob> {
            if (playlistId != id)
                return std::nullopt;
            return DiagnosticsSyncJob{SyncPhase::failed, QStringLiteral("authBlocked")};
        };
        in.homeFolder = QStringLiteral("/home/odile");
        in.loginName = QStringLiteral("odile");
        in.logLines = {QStringLiteral("[sync] login refused by tv.provider-one.example for margaux.d"),
                       QStringLiteral("[guide] GET http://guide.provider-one.example/xmltv.php?username=*** failed")};
        return in;
    }
};

TEST_F(ReportDatabase, TextMatchesTheStoredCopy)
{
    const QString text = runTask(diagnosticsText(inputs()));
    const QString golden = readTextFile(QStringLiteral(TORVEL_TESTS_DIR "/ui/help/data/diagnostics_report.txt"));
    EXPECT_EQ(text, golden) << text.toStdString();
    for (const char *secret :
         {"margaux", "provider-one", "Provider One", "Z9fK2qL7", "MyAgent", "Sports Live", "odile", "lists.example"})
        EXPECT_FALSE(text.contains(QString::fromLatin1(secret), Qt::CaseInsensitive)) << secret;
}

TEST_F(ReportDatabase, TheRecordHoldsTheCountsAndKindsAsRead)
{
    const DiagnosticsReport r = runTask(collectDiagnostics(inputs()));
    ASSERT_EQ(r.playlists.size(), 2u);
    const DiagnosticsPlaylist &a = r.playlists[0];
    EXPECT_EQ(a.kind, PlaylistKind::xtream);
    EXPECT_TRUE(a.active);
    EXPECT_TRUE(a.loginRefused);
    EXPECT_EQ(a.sections[0], (DiagnosticsSection{Section::live, true, 2, 3, 1, utcAt(kGenerated - 3600, 999)}));
    const DiagnosticsPlaylist &b = r.playlists[1];
    EXPECT_EQ(b.sections[1], (DiagnosticsSection{Section::movie, true, 0, 0, 0, std::nullopt}));
    EXPECT_EQ(b.epgLinksFromPlaylist, 2);
    EXPECT_EQ(r.guideSources, (DiagnosticsGuideSources{2, 1, utcAt(kGenerated - 7200), std::nullopt}));
    EXPECT_FALSE(r.databaseError);
}

// ---------------------------------------------------------------------------
// Value helpers

QString lineStartingWith(const QString &text, const QString &start)
{
    for (const QString &line : text.split(u'\n'))
        if (line.startsWith(start))
            return line;
    return QStringLiteral("<missing>");
}

TEST(DiagnosticsText, ValueHelpersEdgeCases)
{
    struct Case {
        const char *name;
        std::function<void(DiagnosticsReport &)> change;
        QString start;
        QString expected;
    };
    const Case cases[] = {
        {"memory 8 GiB", [](DiagnosticsReport &r) { r.memoryBytes = 8LL << 30; }, "Memory: ", "Memory: 8,192 MB"},
        {"memory 0", [](DiagnosticsReport &r) { r.memoryBytes = 0; }, "Memory: ", "Memory: unknown"},
        {"trademark dropped",
         [](DiagnosticsReport &r) {
             r.manufacturer = QStringLiteral("Acme");
             r.model = QStringLiteral("Box\u2122 9");
         },
         "Device: ", "Device: Acme Box 9"},
        {"empty device", [](DiagnosticsReport &r) { r.manufacturer = r.model = QString(); },
         "Device: ", "Device: unknown"},
        {"49 characters cut to 48",
         [](DiagnosticsReport &r) {
             r.manufacturer = QString(24, u'a');
             r.model = QString(24, u'b');
         },
         "Device: ", QStringLiteral("Device: ") + QString(24, u'a') + u' ' + QString(23, u'b')},
        {"microseconds dropped", [](DiagnosticsReport &r) { r.generatedAt = utcAt(kGenerated, 123456); },
         "Generated: ", "Generated: 2025-03-01T18:22:05Z"},
        {"display sizes",
         [](DiagnosticsReport &r) {
             r.displayWidth = 1920;
             r.displayHeight = 1080;
             r.maxDisplayWidth = 0;
         },
         "Display: ", "Display: 1,920x1,080 (max unknown)"},
        {"android with API",
         [](DiagnosticsReport &r) {
             r.platform = DevicePlatform::android;
             r.androidSdk = 30;
         },
         "Platform: ", "Platform: Android (API 30)"},
        {"linux with os-release",
         [](DiagnosticsReport &r) {
             r.systemId = QStringLiteral("debian");
             r.systemVersion = QStringLiteral("12");
         },
         "Platform: ", "Platform: Linux (debian 12)"},
        {"linux without os-release", [](DiagnosticsReport &) {}, "Platform: ", "Platform: Linux"},
        {"database size rounds down", [](DiagnosticsReport &r) { r.databaseSizeBytes = 2 * 1048576 - 1; },
         "- Database size: ", "- Database size: 1 MB"},
        {"database size unknown", [](DiagnosticsReport &) {}, "- Database size: ", "- Database size: unknown"},
        {"guide sources failed", [](DiagnosticsReport &r) { r.guideSources.error = QStringLiteral("DatabaseError"); },
         "- Guide sources: ", "- Guide sources: unavailable (DatabaseError)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        DiagnosticsReport r;
        r.generatedAt = utcAt(kGenerated);
        c.change(r);
        EXPECT_EQ(lineStartingWith(r.toText(), c.start), c.expected);
    }
}

TEST(DiagnosticsText, WithoutPlaylistsOnlyTheLogFollows)
{
    DiagnosticsReport r;
    r.generatedAt = utcAt(kGenerated);
    const QString text = r.toText();
    EXPECT_TRUE(text.endsWith(QStringLiteral("- Playlists: 0\n\nRecent log\n  (none)\n"))) << text.toStdString();
    r.logLines = {QStringLiteral("first\nsecond"), QString(200, u'x')};
    EXPECT_TRUE(r.toText().endsWith(QStringLiteral("Recent log\n  first second\n  ") + QString(160, u'x') + u'\n'));
}

// A private string that a log line's cut at 160 characters would split is
// masked whole before the line is cut: no piece of it is left.
TEST(DiagnosticsText, ALogLineIsMaskedBeforeItIsCut)
{
    const QString secret = QStringLiteral("Quillfeather");
    for (const int start : {149, 153, 158}) {
        SCOPED_TRACE(start);
        DiagnosticsInputs in = fixedInputs({namedPlaylist(1, secret)});
        in.logLines = {QString(start, u'-') + secret + QStringLiteral(" failed")};
        const QString text = runTask(diagnosticsText(std::move(in)));
        const QString line = lineStartingWith(text, QStringLiteral("  ---"));
        ASSERT_FALSE(line.isEmpty()) << text.toStdString();
        EXPECT_TRUE(line.startsWith(QStringLiteral("  ") + QString(start, u'-') + QStringLiteral("**")))
            << line.toStdString();
        for (qsizetype n = 2; n <= secret.size(); ++n)
            EXPECT_FALSE(line.contains(secret.left(n), Qt::CaseInsensitive)) << secret.left(n).toStdString();
        EXPECT_LE(line.size(), 2 + 160) << "still cut";
    }
}

TEST(DiagnosticsText, PlaylistBlockWithSyncJobAndLinks)
{
    DiagnosticsReport r;
    DiagnosticsPlaylist p;
    p.number = 2;
    p.kind = PlaylistKind::m3uUrl;
    p.sections = {{Section::live, true, 1204, 37, 4, utcAt(kGenerated)}, {Section::movie, false}, {Section::series}};
    p.lastSyncJob = DiagnosticsSyncJob{SyncPhase::failed, QStringLiteral("network: http://x.example/ ?")};
    p.epgLinksAdded = 1;
    p.epgLinksFromPlaylist = 3;
    r.playlists.push_back(p);
    const QString text = r.toText();
    EXPECT_TRUE(text.contains(QStringLiteral("\n\nPlaylist 2 (m3u_url)\n  Login: ok\n"
                                             "  Live: 1,204 items, 37 categories (4 hidden), last sync "
                                             "2025-03-01T18:22:05Z\n  Movies: unavailable\n  Series: unavailable\n"
                                             "  EPG last sync: never\n  Last sync job: failed (network httpx.example)\n"
                                             "  EPG links: 1 added, 3 from the playlist\n")))
        << text.toStdString();
}

// ---------------------------------------------------------------------------
// Redaction

TEST(DiagnosticsRedaction, CandidatesAddressesAndHostNames)
{
    struct Case {
        const char *name;
        QStringList privateStrings;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"three characters never", {QStringLiteral("Abc")}, "Abc abc", "Abc abc"},
        {"report words kept",
         {QStringLiteral("Live"), QStringLiteral("Live Movies")},
         "Live: 3 items (Live Movies)",
         "Live: 3 items (Live Movies)"},
        {"other words masked", {QStringLiteral("Sports Live")}, "x Sports Live y", "x *** y"},
        {"any letter case", {QStringLiteral("Admin")}, "admin ADMIN Admin", "*** *** ***"},
        {"longest first", {QStringLiteral("pass"), QStringLiteral("password123")}, "password123 pass", "*** ***"},
        {"version kept", {}, "App version: 2.3.1+45", "App version: 2.3.1+45"},
        {"pre-release masked", {}, "App version: 2.3.1-beta+45", "App version: ***+45"},
        {"addresses", {}, "see http://h.example/a?b=c and www.example.org now", "see *** and *** now"},
        {"ip kept", {}, "from 10.0.0.7", "from 10.0.0.7"},
        {"user agent of report words",
         {QStringLiteral("obfuscated fallback")},
         "obfuscated fallback (not encryption)",
         "obfuscated fallback (not encryption)"},
        {"user agent masked", {QStringLiteral("MyAgent/2.0")}, "ua MyAgent/2.0 and myagent/2.0", "ua *** and ***"},
        {"percent-encoded", {QStringLiteral("p/ss@w0rd:Zq")}, "x p%2Fss%40w0rd%3AZq", "x ***"},
        {"log redactor last", {}, "password=abc", "password=***"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(redactDiagnostics(c.text, c.privateStrings), c.expected);
    }
}

TEST(DiagnosticsRedaction, AnAddressAddsItselfItsHostUserInformationAndQueryValues)
{
    Playlist p = namedPlaylist(1, QStringLiteral("Mine"), PlaylistKind::xtream);
    p.username = QStringLiteral("Admin");
    p.baseUrl = QStringLiteral("http://bob:s3cret@panel.example:8080/?key=v4lue&x=%zz");
    p.m3uFilePath = QStringLiteral("/home/odile/lists/my list.m3u");
    p.epgUrls = {QStringLiteral("http://g.example/x.xml?token=t0k3n")};
    p.headerEpgUrls = {QStringLiteral("http://h.example/e.xml")};
    p.userAgent = QStringLiteral("MyAgent/2.0");
    EXPECT_EQ(privateStringsOf(p),
              (QStringList{QStringLiteral("Mine"), QStringLiteral("Admin"),
                           QStringLiteral("http://bob:s3cret@panel.example:8080/?key=v4lue&x=%zz"),
                           QStringLiteral("panel.example"), QStringLiteral("bob"), QStringLiteral("s3cret"),
                           QStringLiteral("/home/odile/lists/my list.m3u"), QStringLiteral("my list.m3u"),
                           QStringLiteral("http://g.example/x.xml?token=t0k3n"), QStringLiteral("g.example"),
                           QStringLiteral("t0k3n"), QStringLiteral("http://h.example/e.xml"),
                           QStringLiteral("h.example"), QStringLiteral("MyAgent/2.0")}));
    Playlist q = namedPlaylist(2, QStringLiteral("Q"));
    q.m3uUrl = QStringLiteral("http://u:p4ss@host.example/list?one=1111&two=second");
    EXPECT_EQ(privateStringsOf(q),
              (QStringList{QStringLiteral("Q"), QStringLiteral("http://u:p4ss@host.example/list?one=1111&two=second"),
                           QStringLiteral("host.example"), QStringLiteral("u"), QStringLiteral("p4ss"),
                           QStringLiteral("1111"), QStringLiteral("second")}));
}

TEST(DiagnosticsRedaction, ReportWordsAreThePartsWordsPlusTheAddedLines)
{
    const QStringList base{
        "active",   "android",  "api",    "app",         "by",         "catalog",    "categories", "checks",
        "database", "decoder",  "device", "diagnostics", "display",    "encryption", "epg",        "factor",
        "fallback", "file",     "form",   "generated",   "hidden",     "items",      "language",   "last",
        "live",     "login",    "low",    "m",           "max",        "mb",         "memory",     "motion",
        "movies",   "never",    "no",     "not",         "obfuscated", "off",        "ok",         "other",
        "paused",   "platform", "player", "playlist",    "playlists",  "provider",   "ram",        "reduce",
        "refused",  "secure",   "series", "setting",     "storage",    "sync",       "t",          "the",
        "torvel",   "tv",       "u",      "unavailable", "unknown",    "url",        "version",    "windows",
        "xtream",   "z"};
    ASSERT_EQ(base.size(), 66);
    const QStringList added{"a",   "added", "fetched", "from",  "guide", "job",     "links", "linux",
                            "log", "none",  "recent",  "since", "size",  "sources", "start", "with"};
    QSet<QString> expected(base.begin(), base.end());
    for (const QString &w : added)
        expected.insert(w);
    EXPECT_EQ(reportWords(), expected);
}

// ---------------------------------------------------------------------------
// Failures

TEST(DiagnosticsFailures, ListingFailsAfterOnePlaylist)
{
    DiagnosticsInputs in = fixedInputs({});
    in.playlistAt = [](int index) -> QCoro::Task<std::optional<Playlist>> {
        if (index > 0)
            throw DatabaseError(DatabaseErrorKind::sql, QStringLiteral("disk I/O error at /home/odile/x.sqlite"));
        co_return namedPlaylist(7, QStringLiteral("Kept Playlist"));
    };
    const DiagnosticsReport r = runTask(collectDiagnostics(in));
    EXPECT_EQ(r.databaseError, QStringLiteral("DatabaseError"));
    ASSERT_EQ(r.playlists.size(), 1u);
    EXPECT_TRUE(r.privateStrings.contains(QStringLiteral("Kept Playlist")));
    const QString text = runTask(diagnosticsText(in));
    EXPECT_TRUE(text.contains(QStringLiteral("- Catalog database: unavailable (DatabaseError)\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("- Playlists: 1\n")));
    EXPECT_FALSE(text.contains(QStringLiteral("odile")));
}

TEST(DiagnosticsFailures, ASectionReadFailsAndTheNextIsRead)
{
    DiagnosticsInputs in = fixedInputs({namedPlaylist(3, QStringLiteral("P"))});
    in.readSectionState = [](qint64 id, Section section) -> QCoro::Task<SectionState> {
        if (section == Section::movie)
            throw DatabaseError(DatabaseErrorKind::sql, QStringLiteral("locked"));
        SectionState s;
        s.playlistId = id;
        s.section = section;
        s.items = 5;
        co_return s;
    };
    in.visibleCategories = [](qint64, Section section) -> QCoro::Task<std::vector<CategoryRow>> {
        if (section == Section::series)
            throw StateError("closed");
        co_return std::vector<CategoryRow>(2);
    };
    const DiagnosticsReport r = runTask(collectDiagnostics(in));
    ASSERT_EQ(r.playlists.size(), 1u);
    const auto &s = r.playlists[0].sections;
    EXPECT_EQ(s[0], (DiagnosticsSection{Section::live, true, 5, 2, 0, std::nullopt}));
    EXPECT_EQ(s[1], (DiagnosticsSection{Section::movie, false}));
    EXPECT_EQ(s[2], (DiagnosticsSection{Section::series, false}));
    EXPECT_FALSE(r.databaseError);
}

TEST(DiagnosticsFailures, SettingsCredentialsAndOtherReadsFallBackToTheirDefaults)
{
    DiagnosticsInputs in = fixedInputs({});
    in.locale = []() -> QString { throw StateError("x"); };
    in.decoder = []() -> QString { throw StateError("x"); };
    in.reduceMotion = []() -> bool { throw StateError("x"); };
    in.fallbackInUse = []() -> bool { throw StateError("no store"); };
    in.databaseSizeBytes = []() -> QCoro::Task<qint64> {
        throw DatabaseError(DatabaseErrorKind::closed, QStringLiteral("closed"));
        co_return 0;
    };
    in.guideSources = []() -> QCoro::Task<std::vector<EpgSourceState>> {
        throw DatabaseError(DatabaseErrorKind::closed, QStringLiteral("closed"));
        co_return {};
    };
    const QString text = runTask(diagnosticsText(in));
    EXPECT_EQ(lineStartingWith(text, "Language setting: "), QStringLiteral("Language setting: unknown"));
    EXPECT_EQ(lineStartingWith(text, "Decoder: "), QStringLiteral("Decoder: unknown"));
    EXPECT_EQ(lineStartingWith(text, "Reduce motion: "), QStringLiteral("Reduce motion: off"));
    EXPECT_EQ(lineStartingWith(text, "- Login storage: "), QStringLiteral("- Login storage: unknown"));
    EXPECT_EQ(lineStartingWith(text, "- Database size: "), QStringLiteral("- Database size: unknown"));
    EXPECT_EQ(lineStartingWith(text, "- Guide sources: "),
              QStringLiteral("- Guide sources: unavailable (DatabaseError)"));
    EXPECT_EQ(lineStartingWith(text, "- Catalog database: "), QStringLiteral("- Catalog database: ok"));
}

TEST(DiagnosticsFailures, ARenderingThatThrowsGivesTheTwoLineText)
{
    DiagnosticsInputs in = fixedInputs({});
    in.render = [](const DiagnosticsReport &) -> QString { throw StateError("at http://x.example/"); };
    EXPECT_EQ(runTask(diagnosticsText(in)), QStringLiteral("Torvel Player diagnostics\nunavailable (StateError)\n"));
    EXPECT_EQ(failureTypeName(std::make_exception_ptr(42)), QStringLiteral("UnknownError"));
    EXPECT_EQ(failureTypeName(std::make_exception_ptr(std::runtime_error("x"))), QStringLiteral("runtime_error"));
}

// ---------------------------------------------------------------------------
// The text job

struct TextJobFixture : ::testing::Test {
    std::shared_ptr<PackageInfoFeed> package = std::make_shared<PackageInfoFeed>();
    ProviderContainer container{{packageInfoProvider().overrideWithValue(package)}};
};

TEST_F(TextJobFixture, WaitsForTheVersionThenGivesTheRedactedText)
{
    DiagnosticsTextJob job(container, [](QString version) {
        DiagnosticsInputs in = fixedInputs({namedPlaylist(1, QStringLiteral("Secret Name"))});
        in.appVersion = version;
        in.logLines = {QStringLiteral("sync of Secret Name failed")};
        return in;
    });
    EXPECT_EQ(job.state(), DiagnosticsTextJob::State::loading);
    QCoreApplication::processEvents();
    EXPECT_EQ(job.state(), DiagnosticsTextJob::State::loading) << "no version yet";
    package->settle(PackageInfo{QStringLiteral("2.3.1"), QStringLiteral("45")});
    ASSERT_TRUE(test::waitUntil([&] { return job.state() != DiagnosticsTextJob::State::loading; }));
    ASSERT_EQ(job.state(), DiagnosticsTextJob::State::ready);
    EXPECT_TRUE(job.text().contains(QStringLiteral("App version: 2.3.1+45\n")));
    EXPECT_TRUE(job.text().contains(QStringLiteral("  sync of *** failed\n")));
    EXPECT_FALSE(job.text().contains(QStringLiteral("Secret")));
}

TEST_F(TextJobFixture, AContainerEntryThatThrowsFailsTheJob)
{
    package->settle(std::nullopt);
    DiagnosticsTextJob job(container, [](QString) -> DiagnosticsInputs { throw StateError("no database here"); });
    ASSERT_TRUE(test::waitUntil([&] { return job.state() != DiagnosticsTextJob::State::loading; }));
    EXPECT_EQ(job.state(), DiagnosticsTextJob::State::failed);
    EXPECT_EQ(job.failure(), QStringLiteral("StateError"));
    EXPECT_TRUE(job.text().isEmpty());
}

TEST_F(TextJobFixture, TheProviderGivesAFreshJobOnceInvalidated)
{
    package->settle(std::nullopt);
    ProviderContainer broken{
        {packageInfoProvider().overrideWithValue(package),
         catalogDatabaseProvider().overrideWith(
             [](ProviderRef &) -> std::shared_ptr<CatalogDatabase> { throw StateError("no database here"); })}};
    const std::shared_ptr<DiagnosticsTextJob> first = broken.read(diagnosticsTextProvider());
    ASSERT_TRUE(test::waitUntil([&] { return first->state() != DiagnosticsTextJob::State::loading; }));
    EXPECT_EQ(first->state(), DiagnosticsTextJob::State::failed);
    EXPECT_EQ(first->failure(), QStringLiteral("StateError"));
    EXPECT_EQ(broken.read(diagnosticsTextProvider()), first);
    broken.invalidate(diagnosticsTextProvider());
    EXPECT_NE(broken.read(diagnosticsTextProvider()), first);
}

} // namespace
} // namespace diagnostics_report_test
} // namespace torvel
