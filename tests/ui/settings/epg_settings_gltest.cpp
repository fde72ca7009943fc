// The TV guide settings page, the guide-channel mapping screen and the
// guide-channel picker in the real window over a real database: the source
// shifts clamped and stepped from the stored value, "Playlist options", the
// mapping screen's bodies, groups, pills and filter, the picker's
// suggestions, search, selection, single write, failed write and automatic
// match, the resync owed when the mapping screen goes, the television's
// first focus, and no login of a guide address in any text; screenshots in
// English, French, Arabic and on a television.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "frame/credential_crypto.h"
#include "frame/settings/settings_store.h"
#include "parental/parental_providers.h"
#include "sources/playlists_dao.h"
#include "sync/sync_providers.h"
#include "sync/sync_scheduler.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/sync_progress_feed.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/guide_channel_picker.h"
#include "ui/routes/app_router.h"
#include "ui/settings/pin_prompt.h"
#include "ui/support/focus_walk.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace epg_settings_test {
namespace {

using test::KeyScript;
using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The login a guide address carries; no text of the three views shows it.
const char *const kSecretUser = "bobuser";
// Neither word occurs elsewhere in the seeded data, so finding one in the window's text means that
// it came from an address.
const char *const kSecretPassword = "s3cretpw";

// The login stands in the address twice, before the host and again in the query, so a view that
// strips only one of the two still fails the check. The host, guide.example, is the part the page
// may show.
QString guideUrlWithLogin()
{
    return QStringLiteral("http://%1:%2@guide.example/xmltv.php?username=%1&password=%2")
        .arg(QLatin1String(kSecretUser), QLatin1String(kSecretPassword));
}
// Without a scheme or a host there is nothing harmless to show as a title, so the page has to fall
// back to its words for an invalid address.
QString hostlessUrlWithLogin()
{
    return QStringLiteral("xmltv.php?username=%1&password=%2")
        .arg(QLatin1String(kSecretUser), QLatin1String(kSecretPassword));
}

// Counts every scheduler pass; does nothing else.
class CountingScheduler : public SyncScheduler {
public:
    int passes = 0;
    QCoro::Task<void> start(SyncSchedulerOptions) override { co_return; }
    // The count goes up as soon as the method is called, since a QCoro task runs at once until its
    // first suspension. Tests can therefore compare passes without awaiting anything.
    QCoro::Task<void> runDueSyncs() override
    {
        ++passes;
        co_return;
    }
    // The completer is handed back already complete, so a caller that awaits a catalog sync goes
    // on at once.
    CompleterPtr requestCatalogSync(qint64) override
    {
        auto done = makeCompleter();
        done->complete();
        return done;
    }
    // As the real one: a feed for each playlist.
    std::shared_ptr<SyncProgressFeed> watchProgress(qint64 playlistId) override { return feeds.of(playlistId); }
    test::ProgressFeeds feeds;
    void dispose() override {}
};

// Options for a window that starts on the home page in the given language. Without a scheduler the
// provider is left as it is; with one, the test keeps its own pointer and reads the passes from
// it.
UiHarnessOptions epgAt(const char *language, FormFactor formFactor = FormFactor::desktop,
                       std::shared_ptr<CountingScheduler> scheduler = nullptr)
{
    UiHarnessOptions options;
    options.location = QStringLiteral("/home");
    // The settings store holds JSON, so the language goes in with its quotes: "en" and not en.
    options.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}};
    options.formFactor = formFactor;
    if (scheduler)
        options.overrides.push_back(syncSchedulerProvider().overrideWithValue(scheduler));
    return options;
}

std::shared_ptr<CatalogDatabase> dbOf(UiHarness &ui) { return ui.container().read(catalogDatabaseProvider()); }

void sql(UiHarness &ui, const QString &statement, SqlArgs args = {})
{
    test::runTask(dbOf(ui)->execute(statement, std::move(args)));
}

// COUNT(*) gives one row even when it counts nothing, so -1 can only mean that the statement
// returned no row, and it cannot be mistaken for a count of 0.
qint64 countOf(UiHarness &ui, const QString &statement, SqlArgs args = {})
{
    const SqlResult r = test::runTask(dbOf(ui)->execute(statement, std::move(args)));
    return r.rows.empty() ? -1 : r.rows.front().at(0).toInt();
}

// Guide sources by address and shift; their ids in order.
QList<qint64> seedSources(UiHarness &ui, const std::vector<std::pair<QString, qint64>> &sources)
{
    QList<qint64> ids;
    for (const auto &[url, shift] : sources) {
        auto db = dbOf(ui);
        // The shift is written with plain SQL in the same transaction that makes the source. That
        // way a test can store a value beyond the page's limits, such as 2000. Address and shift
        // are copied into the lambda, as the database runs it.
        const qint64 id = test::runTask(db->transaction([url = url, shift = shift](SqlConnection &c) {
            const qint64 id = EpgDao::ensureSource(c, url);
            c.execute(QStringLiteral("UPDATE epg_sources SET shift_min = ? WHERE id = ?"), {shift, id});
            return id;
        }));
        ids << id;
    }
    // The ids follow the order of the list passed in, so ids[0] is the first address given.
    return ids;
}

// An active playlist naming these guide addresses; its id.
qint64 seedPlaylist(UiHarness &ui, const QStringList &guideUrls)
{
    auto db = dbOf(ui);
    PlaylistsDao playlists(*db);
    Playlist p;
    p.uid = QStringLiteral("uid-epg");
    p.name = QStringLiteral("Home list");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
    // Address strings have to equal those given to seedSources() for the playlist and the source
    // to meet.
    p.epgUrls = guideUrls;
    const qint64 id = test::runTask(playlists.insertPlaylist(p));
    test::runTask(playlists.setActivePlaylist(id));
    // Channels and their category links are seeded with generation 1, so the live section's
    // current generation is set to the same number.
    sql(ui,
        QStringLiteral("UPDATE playlist_sections SET cur_gen = 1, max_gen = 1 WHERE playlist_id = ? AND section = "
                       "'live'"),
        {id});
    // The one category the seeded channels go into. seedChannels() links to the id 50 by number,
    // so the playlist has to be seeded before its channels.
    sql(ui,
        QStringLiteral("INSERT INTO categories (id, playlist_id, section, ext_id, hidden) VALUES (50, ?, 'live', "
                       "'news', 0)"),
        {id});
    return id;
}

// Live channels (key, name, tvg-id) of the playlist, visible in one category.
void seedChannels(UiHarness &ui, qint64 playlist, const std::vector<std::array<QString, 3>> &channels)
{
    // Channel ids run from 101 and positions from 1, in the order of the list. Starting above 100
    // keeps them apart from the category id, and a test adding its own channel must pick an id
    // outside the run.
    int n = 0;
    for (const auto &[key, name, tvgId] : channels) {
        ++n;
        // An empty tvg-id is stored as NULL, the form for a channel whose playlist names no guide
        // id.
        sql(ui,
            QStringLiteral("INSERT INTO channels (id, playlist_id, key, url, gen, name, epg_xml_id) VALUES (?, ?, ?, "
                           "'http://127.0.0.1:9/s', 1, ?, ?)"),
            {qint64(100 + n), playlist, key, name, tvgId.isEmpty() ? SqlValue() : SqlValue(tvgId)});
        sql(ui,
            QStringLiteral(
                "INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (?, 50, 1, ?)"),
            {qint64(100 + n), qint64(n)});
    }
}

// The names column holds a JSON array, so "BBC One" is stored as ["BBC One"] and a channel without
// a name as []. The name goes in as it stands and so must hold no quote or backslash.
void seedGuideChannels(UiHarness &ui, qint64 source, const std::vector<std::pair<QString, QString>> &channels)
{
    for (const auto &[xmlId, name] : channels)
        sql(ui,
            QStringLiteral("INSERT INTO epg_channels (source_id, xml_id, display_names, icon) VALUES (?, ?, ?, NULL)"),
            {source, xmlId, name.isEmpty() ? QStringLiteral("[]") : QStringLiteral("[\"%1\"]").arg(name)});
}

// Writes one link directly, past the matching. A manual link has rule 0 and manual 1, an automatic
// one rule 1 and manual 0. One channel may have a link for each source, as Canal does.
void link(UiHarness &ui, qint64 playlist, const QString &key, qint64 source, const QString &xmlId, bool manual)
{
    sql(ui,
        QStringLiteral("INSERT INTO epg_map (playlist_id, channel_key, source_id, xml_id, rule, manual) VALUES (?, ?, "
                       "?, ?, ?, ?)"),
        {playlist, key, source, xmlId, manual ? qint64(0) : qint64(1), manual ? qint64(1) : qint64(0)});
}

// A missing item and an item without text both give an empty string, so a check for emptiness
// alone does not prove that the item is there.
QString textOf(const UiProbe &probe, const QString &key)
{
    const test::ProbedItem *item = probe.find(key);
    return item && item->text ? *item->text : QString();
}

// Takes a new probe of the window at every call, so it can be polled inside waitUntil(). An item
// that does not exist counts as not visible.
bool visibleKey(UiHarness &ui, const QString &key)
{
    const test::ProbedItem *item = UiProbe(ui.window()).find(key);
    return item && item->visible;
}

// Clicks the centre of the item through the window, so something lying over it would take the
// click, as it would for a user. The assertion on a missing item ends only this helper; the
// calling test runs on, marked as failed.
void clickKey(UiHarness &ui, const QString &key)
{
    const test::ProbedItem *item = UiProbe(ui.window()).find(key);
    ASSERT_TRUE(item) << key.toStdString();
    QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item->rect.center().toPoint());
}

// Puts the page on top of the settings instead of going to it directly, so that a later pop() has
// a screen to return to. Leaving this way is what the tests of the owed sync pass rely on.
void open(UiHarness &ui, const char *location)
{
    ui.router().go(QStringLiteral("/settings"));
    ui.settle();
    ui.router().pushLocation(QString::fromLatin1(location));
    ui.settle();
}

// No text of the window holds the seeded login.
void expectNoLogin(const UiProbe &probe)
{
    // Looks at the whole text dump of the probe and not at chosen items, so a login in a subtitle
    // or a label nobody thought of is found as well.
    const QString texts = test::dump(probe);
    EXPECT_FALSE(texts.contains(QLatin1String(kSecretUser)));
    EXPECT_FALSE(texts.contains(QLatin1String(kSecretPassword)));
}

// Wraps the text in the Unicode left-to-right isolate and its closing mark, as the pages do with
// numbers and hosts inside translated text. The marks also delimit the number: an isolated 4 is
// not found in an isolated 14.
QString isolated(const char *text)
{
    return QStringLiteral("\u2066") + QString::fromUtf8(text) + QStringLiteral("\u2069");
}

// ---- the TV guide settings page ----

// A stored 2000 reads +1,440 with plus disabled; each press adds its step to
// the stored shift (1440, then 1410, then a shift written behind the page
// is the base); -1440 disables minus; a hostless address reads "Invalid
// address"; the units in each language.
TEST(GuideSettings, ShiftsStepFromTheStoredValueWithinTheLimits)
{
    struct Case {
        const char *language;
        const char *plusOneFortyForty;
        const char *invalid;
        const char *padding;
        const char *hours;
        const char *shot;
    };
    // The languages differ in the unit and in the words for an invalid address. The digits and the
    // grouping comma are expected to be the same in all three, Arabic included.
    const Case cases[] = {
        {"en", " min", "Invalid address", " min", " h", "epg-settings-en"},
        {"fr", " min", "Adresse non valide", " min", " h", "epg-settings-fr"},
        {"ar", " د", "عنوان غير صالح", " د", " س", "epg-settings-ar"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        UiHarness ui(epgAt(c.language));
        // The first source lies beyond the upper limit and the second exactly on the lower one, so
        // each has one of its two buttons disabled.
        const QList<qint64> ids = seedSources(ui, {{guideUrlWithLogin(), 2000}, {hostlessUrlWithLogin(), -1440}});
        open(ui, "/settings/epg");
        const QString first = QStringLiteral("settings-epg-source-%1").arg(ids[0]);
        const QString second = QStringLiteral("settings-epg-source-%1").arg(ids[1]);
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, first); }));
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_EQ(textOf(probe, first + "-value"), isolated("+1,440") + QString::fromUtf8(c.plusOneFortyForty));
        EXPECT_EQ(textOf(probe, first + "-title"), isolated("guide.example"));
        EXPECT_FALSE(probe.item(first + "-plus")->isEnabled());
        EXPECT_TRUE(probe.item(first + "-minus")->isEnabled());
        // A translated text may carry right-to-left or left-to-right marks. They are invisible and
        // are removed before the words are compared.
        EXPECT_EQ(textOf(probe, second + "-title").remove(QChar(0x200F)).remove(QChar(0x200E)),
                  QString::fromUtf8(c.invalid));
        EXPECT_EQ(textOf(probe, second + "-value"), isolated("-1,440") + QString::fromUtf8(c.plusOneFortyForty));
        EXPECT_FALSE(probe.item(second + "-minus")->isEnabled());
        EXPECT_TRUE(shown(probe, "settings-epg-mapping"));
        EXPECT_TRUE(shown(probe, "settings-catchup-end-pad"));
        // Only the language was seeded among the settings, so these two pills show the values that
        // hold when nothing is stored: no padding, and a refresh every 12 hours.
        EXPECT_EQ(textOf(probe, "settings-catchup-end-pad-pill-label"), isolated("0") + QString::fromUtf8(c.padding));
        EXPECT_EQ(textOf(probe, "settings-epg-refresh-hours-pill-label"), isolated("12") + QString::fromUtf8(c.hours));
        expectNoLogin(probe);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QString::fromLatin1(c.shot));

        EpgDao dao(*dbOf(ui));
        // Reads the row from the database at each call, past anything the page remembers. The
        // source must exist, as the result is dereferenced unchecked.
        const auto storedShift = [&](qint64 id) { return test::runTask(dao.sourceState(id))->shiftMin; };
        // The step of 30 is taken from the stored 2000, giving 1970, and the result is clamped to
        // 1440. The label read +1,440 before and reads the same after, so only the database can
        // show that the press was carried out.
        clickKey(ui, first + "-minus");
        ASSERT_TRUE(test::waitUntil([&] { return storedShift(ids[0]) == 1440; }));
        ui.settle();
        EXPECT_EQ(textOf(UiProbe(ui.window()), first + "-value"),
                  isolated("+1,440") + QString::fromUtf8(c.plusOneFortyForty));
        clickKey(ui, first + "-minus");
        ASSERT_TRUE(test::waitUntil([&] { return storedShift(ids[0]) == 1410; }));
        // The label follows the write with a delay, so it is waited for on its own after the
        // stored value has arrived.
        ASSERT_TRUE(test::waitUntil([&] {
            return textOf(UiProbe(ui.window()), first + "-value") ==
                   isolated("+1,410") + QString::fromUtf8(c.plusOneFortyForty);
        }));
        // Written behind the page: the next press starts from it.
        test::runTask(dao.setShiftMin(ids[0], 600));
        ui.settle();
        // From the stored 600 the press gives 630. Had the page stepped from the 1,410 it last
        // showed, the result would be 1440.
        clickKey(ui, first + "-plus");
        ASSERT_TRUE(test::waitUntil([&] { return storedShift(ids[0]) == 630; }));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    test::saveContactSheet(shots, QStringLiteral("epg-settings-sheet"));
}

TEST(GuideSettings, TheTelevisionFocusesTheFirstSourcesEnabledButton)
{
    UiHarness ui(epgAt("en", FormFactor::tv));
    // At the lower limit minus is disabled, which forces the focus to the other button of the
    // stepper.
    const QList<qint64> ids = seedSources(ui, {{QStringLiteral("http://127.0.0.1/guide.xml"), -1440}});
    open(ui, "/settings/epg");
    const QString row = QStringLiteral("settings-epg-source-%1").arg(ids[0]);
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, row); }));
    ui.settle();
    ui.settle();
    // The rail has the window's first focus; the page keeps its own.
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Right"));
    ui.settle();
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), row + "-plus") << "minus is disabled at -1440";
    test::saveScreenshot(ui.window(), QStringLiteral("epg-settings-en-tv"));
}

// Down walks every control of the page from its header, the sources'
// steppers at the rows' end included, and Up walks them back, in both
// mirrorings.
TEST(GuideSettings, DownAndUpReachEveryControlInBothMirrorings)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        UiHarness ui(epgAt(language));
        // Both shifts are 0, away from either limit, so every stepper has both buttons enabled and
        // the walk meets the minus of each row.
        const QList<qint64> ids = seedSources(
            ui, {{QStringLiteral("http://127.0.0.1/guide.xml"), 0}, {QStringLiteral("http://127.0.0.1/two.xml"), 0}});
        open(ui, "/settings/epg");
        const QString first = QStringLiteral("settings-epg-source-%1").arg(ids[0]);
        const QString second = QStringLiteral("settings-epg-source-%1").arg(ids[1]);
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, first); }));
        ui.settle();
        // The first Down goes to the first source, where the page opens by
        // keys; Back lies above it.
        const QStringList order{first + "-minus",
                                second + "-minus",
                                "settings-epg-mapping",
                                "settings-epg-override-all",
                                "settings-catchup-end-pad",
                                "settings-catchup-correct-epochs",
                                "settings-epg-refresh-hours"};
        KeyScript keys(ui.window());
        QStringList down;
        for (qsizetype i = 0; i < order.size(); ++i) {
            keys.send(QStringLiteral("Down"));
            down << UiProbe(ui.window()).focusKey();
        }
        EXPECT_EQ(down, order);
        // The way back starts on the control where Down ended, so the loop sends one key fewer.
        // Prepending puts the keys in page order, and the same list serves for both directions.
        QStringList up{UiProbe(ui.window()).focusKey()};
        for (qsizetype i = 1; i < order.size(); ++i) {
            keys.send(QStringLiteral("Up"));
            up.prepend(UiProbe(ui.window()).focusKey());
        }
        EXPECT_EQ(up, order);
        // One more Up than there are controls in the list leaves the first source for the page's
        // bar.
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-epg-bar-back"));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// Opened by keys from the settings (on a desktop and a television, in both
// mirrorings), the page focuses the first source's stepper (its minus;
// plus where minus is disabled), not the section with no ring; Down goes
// from stepper to stepper (to the button under the one it leaves), never
// past one; and every item of the page is reached and left both ways.
TEST(GuideSettings, OpenedByKeysTheFirstStepperHasTheFocusAndEveryItemIsReachedBothWays)
{
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "fr", "ar"}) {
            SCOPED_TRACE(std::string(language) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            UiHarness ui(epgAt(language, formFactor));
            // The first source sits at -1440 and the second at 0, so the first offers only plus
            // while the second offers both.
            const QList<qint64> ids = seedSources(ui, {{QStringLiteral("http://127.0.0.1/guide.xml"), -1440},
                                                       {QStringLiteral("http://127.0.0.1/two.xml"), 0}});
            const QString first = QStringLiteral("settings-epg-source-%1").arg(ids[0]);
            const QString second = QStringLiteral("settings-epg-source-%1").arg(ids[1]);
            ui.router().go(QStringLiteral("/settings"));
            ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "settings-row-tv-guide"); }));
            ASSERT_TRUE(test::openByKeys(ui, QStringLiteral("settings-row-tv-guide")));
            ASSERT_TRUE(test::waitUntil([&] { return UiProbe(ui.window()).focusKey() == first + "-plus"; }))
                << UiProbe(ui.window()).focusKey().toStdString() << ": minus is disabled at -1440";
            test::saveScreenshot(ui.window(),
                                 QStringLiteral("epg-settings-opened-%1%2")
                                     .arg(QLatin1String(language), formFactor == FormFactor::tv ? "-tv" : ""));
            KeyScript keys(ui.window());
            keys.send(QStringLiteral("Down"));
            // Both buttons of the second stepper are enabled, so landing on plus shows that the
            // focus went straight down and did not fall back to the row's first button.
            EXPECT_EQ(UiProbe(ui.window()).focusKey(), second + "-plus") << "the next stepper, not past it";
            keys.send(QStringLiteral("Up"));
            ASSERT_EQ(UiProbe(ui.window()).focusKey(), first + "-plus");
            // The walk is told to keep to the top screen, the guide page that the keys have just
            // opened.
            const test::FocusWalkResult walk = test::walkFocus(ui, {.page = test::topScreen(ui)});
            EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
            // A walk that reached next to nothing could also end without a fault, so some controls
            // from the top to the bottom of the page are asked for by name.
            for (const QString &key :
                 {QStringLiteral("settings-epg-bar-back"), second + "-plus", QStringLiteral("settings-epg-mapping"),
                  QStringLiteral("settings-epg-refresh-hours")})
                EXPECT_TRUE(walk.reached.contains(key)) << key.toStdString();
        }
    }
}

// No source: the empty state's "Playlist options" opens the active
// playlist's edit form, or the add page without one.
TEST(GuideSettings, PlaylistOptionsOpensTheActivePlaylistOrTheAddPage)
{
    for (const bool withPlaylist : {false, true}) {
        SCOPED_TRACE(withPlaylist ? "active playlist" : "no playlist");
        UiHarness ui(epgAt("en"));
        // The playlist is seeded with no guide addresses, so in both rounds the page has no source
        // and shows its empty state. The 0 is never used as an id: without a playlist the add page
        // is expected.
        const qint64 playlist = withPlaylist ? seedPlaylist(ui, {}) : 0;
        open(ui, "/settings/epg");
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "settings-epg-sources-empty-action"); }));
        ui.settle();
        EXPECT_EQ(textOf(UiProbe(ui.window()), "settings-epg-sources-empty-title"), "No guide sources yet");
        clickKey(ui, "settings-epg-sources-empty-action");
        const QString expected =
            withPlaylist ? QStringLiteral("/playlists/%1/edit").arg(playlist) : QStringLiteral("/playlists/add");
        EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == expected; }))
            << ui.router().location().toStdString();
    }
}

// A list that cannot be read: the compact error, whose Retry reads it
// again; a shift that cannot be written: the snackbar, the stored value kept.
TEST(GuideSettings, AFailedReadRetriesAndAFailedShiftShowsTheSnackbar)
{
    // Shared by the test and the overridden query, so that clearing it later makes the next read
    // succeed without building another window.
    auto failing = std::make_shared<bool>(true);
    UiHarnessOptions options = epgAt("en");
    options.overrides.push_back(guideSourcesProvider().overrideWith([failing](ProviderRef &ref) {
        std::shared_ptr<CatalogDatabase> db = ref.read(catalogDatabaseProvider());
        return std::make_shared<GuideSourcesQuery>([failing, db]() -> QCoro::Task<std::vector<EpgSourceState>> {
            // Thrown inside the coroutine, so the failure arrives when the page awaits the task,
            // the way a failed database read would.
            if (*failing)
                throw std::runtime_error("disk gone");
            EpgDao dao(*db);
            auto list = co_await dao.listSources();
            co_return list;
        });
    }));
    UiHarness ui(options);
    const QList<qint64> ids = seedSources(ui, {{QStringLiteral("http://127.0.0.1/guide.xml"), 0}});
    open(ui, "/settings/epg");
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "settings-epg-sources-error-action"); }));
    // The failure belongs to the list of sources alone; the settings beneath it do not depend on
    // that read.
    EXPECT_TRUE(shown(UiProbe(ui.window()), "settings-catchup-end-pad")) << "the rest of the page stays usable";
    *failing = false;
    clickKey(ui, "settings-epg-sources-error-action");
    const QString row = QStringLiteral("settings-epg-source-%1").arg(ids[0]);
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, row); }));
    ui.settle();

    // From here every update of a source is refused, and ABORT undoes the statement. The trigger
    // has to come after the seeding, because seedSources() updates the same table.
    sql(ui, QStringLiteral("CREATE TRIGGER test_refuse_shift BEFORE UPDATE ON epg_sources BEGIN SELECT RAISE(ABORT, "
                           "'refused'); END"));
    clickKey(ui, row + "-plus");
    ASSERT_TRUE(test::waitUntil([&] { return test::servicesOf(ui)->snackbar()->isVisible(); }));
    EXPECT_EQ(test::servicesOf(ui)->snackbar()->message(), "Could not save the change.");
    EpgDao dao(*dbOf(ui));
    // Both places are checked, the row and the label: a page that had already drawn +30 must come
    // back to the stored 0.
    EXPECT_EQ(test::runTask(dao.sourceState(ids[0]))->shiftMin, 0);
    EXPECT_EQ(textOf(UiProbe(ui.window()), row + "-value"), isolated("0") + " min");
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// ---- the mapping screen and the picker ----

// A playlist with two guide sources (one address with a login) and live
// channels: Alpha (unmatched), BBC One (automatic), Canal (a manual row on
// the second source and an automatic one on the first), Al Jazeera in
// Arabic (automatic), Zulu (a manual link that no rule would make).
struct MappingSeed {
    // Ids of the seeded rows, which the tests need to build picker keys such as
    // epg-picker-1-alpha.tv and to count links.
    qint64 playlist = 0;
    qint64 first = 0;
    qint64 second = 0;
};

// The two switches leave parts out for the empty bodies. Without the guide the sources exist but
// hold no channels; without channels the playlist is there with neither channels nor links.
MappingSeed seedMapping(UiHarness &ui, bool withGuide = true, bool withChannels = true)
{
    MappingSeed seed;
    const QString other = QStringLiteral("http://127.0.0.1:9/other.xml");
    const QList<qint64> ids = seedSources(ui, {{guideUrlWithLogin(), 0}, {other, 0}});
    seed.first = ids[0];
    seed.second = ids[1];
    // The playlist names the very addresses of the two sources, in the same order.
    seed.playlist = seedPlaylist(ui, {guideUrlWithLogin(), other});
    if (withGuide) {
        std::vector<std::pair<QString, QString>> guide{{QStringLiteral("bbc.one"), QStringLiteral("BBC One")},
                                                       {QStringLiteral("bbc.two"), QStringLiteral("BBC Two")},
                                                       {QStringLiteral("canal.fr"), QStringLiteral("Canal+")},
                                                       {QStringLiteral("aljazeera"), QStringLiteral("الجزيرة")},
                                                       {QStringLiteral("alpha.tv"), QStringLiteral("Alpha TV")},
                                                       {QStringLiteral("noname.id"), QString()}};
        // Fifty channels that all match "sport", more than the 40 the picker lists, so its limit
        // can be seen. Their ids are padded and their names are not: sport.07 is called "Sport 7".
        for (int i = 0; i < 50; ++i)
            guide.emplace_back(QStringLiteral("sport.%1").arg(i, 2, 10, QChar('0')), QStringLiteral("Sport %1").arg(i));
        seedGuideChannels(ui, seed.first, guide);
        seedGuideChannels(ui, seed.second, {{QStringLiteral("canal.hd"), QStringLiteral("Canal HD")}});
    }
    if (withChannels) {
        // Only BBC One has a tvg-id. Alpha gets no link below, which makes it the one unmatched
        // channel of the five.
        seedChannels(ui, seed.playlist,
                     {{QStringLiteral("x:alpha"), QStringLiteral("Alpha"), QString()},
                      {QStringLiteral("x:bbc"), QStringLiteral("BBC One"), QStringLiteral("bbc.one")},
                      {QStringLiteral("x:canal"), QStringLiteral("Canal"), QString()},
                      {QStringLiteral("x:jaz"), QStringLiteral("الجزيرة"), QString()},
                      {QStringLiteral("x:zulu"), QStringLiteral("Zulu"), QString()}});
        link(ui, seed.playlist, QStringLiteral("x:bbc"), seed.first, QStringLiteral("bbc.one"), false);
        link(ui, seed.playlist, QStringLiteral("x:canal"), seed.first, QStringLiteral("canal.fr"), false);
        // Canal now has two links, one on each source. The manual one is expected to be the link
        // its row describes, so the two guide channels have different names, Canal HD and Canal+.
        link(ui, seed.playlist, QStringLiteral("x:canal"), seed.second, QStringLiteral("canal.hd"), true);
        link(ui, seed.playlist, QStringLiteral("x:jaz"), seed.first, QStringLiteral("aljazeera"), false);
        // The names Zulu and BBC Two have nothing in common, so once this link is given up the
        // automatic match cannot bring one back.
        link(ui, seed.playlist, QStringLiteral("x:zulu"), seed.first, QStringLiteral("bbc.two"), true);
    }
    return seed;
}

// Counts the channel's links over all sources, so the seeded Canal would give 2 and Alpha 0.
qint64 mapRows(UiHarness &ui, const MappingSeed &seed, const char *key)
{
    return countOf(ui, QStringLiteral("SELECT COUNT(*) FROM epg_map WHERE playlist_id = ? AND channel_key = ?"),
                   {seed.playlist, QString::fromLatin1(key)});
}

QStringList rowOrder(const UiProbe &probe)
{
    // The order is read from where the rows stand in the window, not from the model, so it is the
    // order a user sees. Rows scrolled out of view or not created are left out.
    std::vector<std::pair<qreal, QString>> rows;
    for (const auto &[key, item] : probe.items()) {
        // A row's key has exactly three dashes, as in epg-mapping-channel-x:alpha, while its
        // parts, such as the pill's label, have more. The prefix is 20 characters long, so mid(20)
        // leaves the channel's key. This holds as long as no seeded key has a dash.
        if (item.visible && key.startsWith(QStringLiteral("epg-mapping-channel-")) && key.count('-') == 3)
            rows.emplace_back(item.rect.top(), key.mid(20));
    }
    // Pairs compare by the top edge first, so the rows come out from top to bottom.
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const auto &r : rows)
        out << r.second;
    return out;
}

// The Cancel button is there with suggestions, with search results and with no candidates at all,
// so it stands for the dialog being open.
bool pickerOpen(UiHarness &ui) { return visibleKey(ui, "epg-picker-cancel"); }

TEST(EpgMapping, BodiesWithoutAPlaylistAGuideOrChannels)
{
    struct Case {
        const char *name;
        const char *language;
        bool playlist;
        bool guide;
        bool channels;
        const char *body;
        const char *title;
        const char *shot;
    };
    // The bodies come in the order of what is missing: a playlist, then a guide for it, then live
    // channels. The no-playlist body also goes through the languages and the television; the other
    // two are checked in English only and take no screenshot.
    const Case cases[] = {
        {"no playlist", "en", false, false, false, "epg-mapping-no-playlist", "No playlist yet",
         "epg-mapping-empty-en"},
        {"no playlist, French", "fr", false, false, false, "epg-mapping-no-playlist", "Aucune playlist pour l’instant",
         "epg-mapping-empty-fr"},
        {"no playlist, Arabic", "ar", false, false, false, "epg-mapping-no-playlist", "لا توجد قائمة تشغيل بعد",
         "epg-mapping-empty-ar"},
        {"no playlist, television", "en", false, false, false, "epg-mapping-no-playlist", "No playlist yet",
         "epg-mapping-empty-en-tv"},
        {"no guide loaded", "en", true, false, true, "epg-mapping-no-guide", "No TV guide loaded yet", nullptr},
        {"no live channels", "en", true, true, false, "epg-mapping-no-channels", "This playlist has no live channels",
         nullptr},
    };
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The form factor is taken from the end of the screenshot's name, so a new television case
        // needs a name ending in -tv. A case without a screenshot runs as a desktop.
        UiHarness ui(epgAt(c.language, QString::fromLatin1(c.shot ? c.shot : "").endsWith("-tv")
                                           ? FormFactor::tv
                                           : FormFactor::desktop));
        if (c.playlist)
            seedMapping(ui, c.guide, c.channels);
        open(ui, "/settings/epg/mapping");
        const QString body = QString::fromLatin1(c.body);
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, body); }))
            << test::dump(UiProbe(ui.window())).toStdString();
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_EQ(textOf(probe, body + "-title").remove(QChar(0x200F)).remove(QChar(0x200E)),
                  QString::fromUtf8(c.title));
        // With no channel listed there is nothing to filter, so the field is absent in each of
        // these bodies.
        EXPECT_FALSE(shown(probe, "epg-mapping-filter"));
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        if (c.shot)
            shots << test::saveScreenshot(ui.window(), QString::fromLatin1(c.shot));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    test::saveContactSheet(shots, QStringLiteral("epg-mapping-empty-sheet"));
}

// Unmatched first, then matched in the snapshot's order; the pills; the
// summary; a filter that matches nothing; the television's first row.
TEST(EpgMapping, GroupsPillsSummaryAndFilter)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *notMatched;
        const char *picked;
        const char *shot;
    };
    const Case cases[] = {
        {"en", FormFactor::desktop, "Not matched", "Picked by you", "epg-mapping-en"},
        {"fr", FormFactor::desktop, "Non associée", "Choisie par vous", "epg-mapping-fr"},
        {"ar", FormFactor::desktop, "غير مطابقة", "اخترتها أنت", "epg-mapping-ar"},
        {"en", FormFactor::tv, "Not matched", "Picked by you", "epg-mapping-en-tv"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shot);
        UiHarness ui(epgAt(c.language, c.formFactor));
        seedMapping(ui);
        open(ui, "/settings/epg/mapping");
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "epg-mapping-channel-x:alpha"); }));
        ui.settle();
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_EQ(rowOrder(probe), (QStringList{"x:alpha", "x:bbc", "x:canal", "x:zulu", "x:jaz"}))
            << "unmatched first, then by name (Arabic letters sort after Latin ones)";
        // Reads from the probe taken above, so all the pills come from the same moment.
        const auto pill = [&](const char *key) {
            return textOf(probe, QStringLiteral("epg-mapping-channel-%1-pill-label").arg(QLatin1String(key)));
        };
        EXPECT_EQ(pill("x:alpha"), QString::fromUtf8(c.notMatched));
        EXPECT_EQ(pill("x:canal"), QString::fromUtf8(c.picked));
        // Canal has an automatic link as well, to Canal+. Its row must describe the manual one.
        EXPECT_TRUE(textOf(probe, "epg-mapping-channel-x:canal-subtitle").contains("Canal HD"))
            << "the manual row's guide channel";
        // Of the five channels one is unmatched and four are matched. The unmatched count opens
        // the sentence in every language, so its place tells the two numbers apart.
        EXPECT_TRUE(textOf(probe, "epg-mapping-summary").startsWith(isolated("1")));
        EXPECT_TRUE(textOf(probe, "epg-mapping-summary").contains(isolated("4")));
        if (c.formFactor == FormFactor::tv) {
            // From the rail, which has the window's first focus, into the page's own.
            KeyScript(ui.window()).send(QStringLiteral("Right"));
            ui.settle();
            EXPECT_EQ(UiProbe(ui.window()).focusKey(), "epg-mapping-channel-x:alpha");
        } else {
            // The click handling on a desktop leaves the rows unfocused, so no ring is drawn
            // before a key is pressed.
            EXPECT_FALSE(UiProbe(ui.window()).focusKey().startsWith(QStringLiteral("epg-mapping-channel-")))
                << "with a mouse nothing is focused first";
        }
        expectNoLogin(probe);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QString::fromLatin1(c.shot));

        // A filter that matches nothing.
        QQuickItem *filter = probe.item(QStringLiteral("epg-mapping-filter"));
        ASSERT_TRUE(filter);
        // Setting the text from outside does not count as typing. The field's edited signal is
        // therefore sent by hand on the next line, with the same text, and it sets the filter
        // going.
        filter->setProperty("text", QStringLiteral("zzz"));
        QMetaObject::invokeMethod(filter, "edited", Q_ARG(QString, QStringLiteral("zzz")));
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "epg-mapping-nothing"); }));
        ui.settle();
        UiProbe filtered(ui.window());
        EXPECT_TRUE(rowOrder(filtered).isEmpty());
        EXPECT_TRUE(textOf(filtered, "epg-mapping-summary").startsWith(isolated("0")));
        // The isolate marks around the number keep this from counting a 0 inside a larger number
        // such as 10.
        EXPECT_EQ(textOf(filtered, "epg-mapping-summary").count(isolated("0")), 2) << "both counts 0";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    test::saveContactSheet(shots, QStringLiteral("epg-mapping-sheet"));
}

// The picker from a mapping row: at most 5 suggestions, then search
// results (at most 40), spaces alone give the suggestions back; the current
// link checked; each row names its source; a double Return writes once;
// the row moves to the matched group and keeps the focus; leaving after
// three saves runs one pass, with the guide marked stale.
TEST(GuidePicker, SuggestionsSearchAndOneWritePerPick)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *suggestions;
        const char *results;
    };
    const Case cases[] = {
        {"en", FormFactor::desktop, "Suggestions", "Search results"},
        {"fr", FormFactor::desktop, "Suggestions", "Résultats de la recherche"},
        {"ar", FormFactor::desktop, "اقتراحات", "نتائج البحث"},
        {"en", FormFactor::tv, "Suggestions", "Search results"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        const QString suffix = QString::fromLatin1(c.language) + (c.formFactor == FormFactor::tv ? "-tv" : "");
        SCOPED_TRACE(suffix.toStdString());
        // A new scheduler for each case, so its passes start from 0.
        auto scheduler = std::make_shared<CountingScheduler>();
        UiHarness ui(epgAt(c.language, c.formFactor, scheduler));
        const MappingSeed seed = seedMapping(ui);
        sql(ui, QStringLiteral("CREATE TABLE test_map_writes (n INTEGER)"));
        // Counts every insert into the link table, even one that replaces a row, which a count of
        // the links could not show. It is made after the seeding, so the seeded links are not
        // counted.
        sql(ui, QStringLiteral("CREATE TRIGGER test_count_map_writes AFTER INSERT ON epg_map BEGIN INSERT INTO "
                               "test_map_writes VALUES (1); END"));
        open(ui, "/settings/epg/mapping");
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "epg-mapping-channel-x:bbc"); }));
        ui.settle();

        // The automatic link of BBC One is checked.
        clickKey(ui, "epg-mapping-channel-x:bbc");
        ASSERT_TRUE(
            test::waitUntil([&] { return visibleKey(ui, "epg-picker-" + QString::number(seed.first) + "-bbc.one"); }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            // The check mark is told by the icon's name, as a probe's text does not include it.
            QQuickItem *icon = probe.item("epg-picker-" + QString::number(seed.first) + "-bbc.one-icon");
            ASSERT_TRUE(icon);
            EXPECT_EQ(icon->property("name").toString(), "checkCircle");
            EXPECT_FALSE(shown(probe, "epg-picker-use-auto")) << "an automatic link offers no automatic match";
            EXPECT_TRUE(textOf(probe, "epg-picker-" + QString::number(seed.first) + "-bbc.one-subtitle")
                            .endsWith(QStringLiteral("bbc.one · guide.example")))
                << "two sources: each row names its source";
        }
        clickKey(ui, "epg-picker-cancel");
        ASSERT_TRUE(test::waitUntil([&] { return !pickerOpen(ui); }));
        ui.settle();

        // Alpha, unmatched: suggestions, then a search.
        clickKey(ui, "epg-mapping-channel-x:alpha");
        ASSERT_TRUE(test::waitUntil([&] { return pickerOpen(ui) && visibleKey(ui, "epg-picker-list"); }));
        ui.settlePopups();
        UiProbe probe(ui.window());
        EXPECT_EQ(textOf(probe, "epg-picker-list-label").remove(QChar(0x200F)).remove(QChar(0x200E)),
                  QString::fromUtf8(c.suggestions));
        QQuickItem *list = probe.item(QStringLiteral("epg-picker-list"));
        ASSERT_TRUE(list);
        // Asks the list's model and not the visible rows, since a long list has only some of its
        // rows on screen.
        const auto rowCount = [&] { return list->property("model").toList().size(); };
        // The upper bound is the picker's limit for suggestions. The lower one matters as well, or
        // an empty list would pass.
        EXPECT_LE(rowCount(), 5);
        EXPECT_GE(rowCount(), 1);
        const QString alphaTv = "epg-picker-" + QString::number(seed.first) + "-alpha.tv";
        if (c.formFactor == FormFactor::tv) {
            EXPECT_EQ(probe.focusKey(), alphaTv) << "the first suggestion takes the focus";
        }
        expectNoLogin(probe);
        shots << test::saveScreenshot(ui.window(), "epg-picker-suggestions-" + suffix);

        QQuickItem *search = probe.item(QStringLiteral("epg-picker-search"));
        ASSERT_TRUE(search);
        QMetaObject::invokeMethod(search, "edited", Q_ARG(QString, QStringLiteral("sport")));
        // Fifty guide channels match, so exactly 40 shows the limit at work. Waiting for the
        // number also waits for the search, which does not answer at once.
        ASSERT_TRUE(test::waitUntil([&] { return rowCount() == 40; })) << rowCount();
        ui.settle();
        EXPECT_EQ(textOf(UiProbe(ui.window()), "epg-picker-list-label").remove(QChar(0x200F)).remove(QChar(0x200E)),
                  QString::fromUtf8(c.results));
        shots << test::saveScreenshot(ui.window(), "epg-picker-search-" + suffix);
        // Spaces alone are no query, so the picker goes back to the suggestions. The list
        // shrinking from 40 to 5 at most is the sign that it has.
        QMetaObject::invokeMethod(search, "edited", Q_ARG(QString, QStringLiteral("   ")));
        ASSERT_TRUE(test::waitUntil([&] { return rowCount() <= 5; }));
        EXPECT_EQ(textOf(UiProbe(ui.window()), "epg-picker-list-label").remove(QChar(0x200F)).remove(QChar(0x200E)),
                  QString::fromUtf8(c.suggestions));
        QMetaObject::invokeMethod(search, "edited", Q_ARG(QString, QStringLiteral("alpha")));
        ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, alphaTv); }));
        ui.settle();

        // A double Return on the candidate writes once.
        QQuickItem *cell = UiProbe(ui.window()).item(alphaTv);
        ASSERT_TRUE(cell);
        // The candidate is given the focus directly, so that the Return keys go to it and not to
        // the search field.
        cell->forceActiveFocus();
        ui.settle();
        KeyScript keys(ui.window());
        // Both presses are sent before anything is waited for. A picker that did not ignore the
        // second while the first is being saved would insert twice.
        keys.send(QStringLiteral("Return Return"));
        ASSERT_TRUE(test::waitUntil([&] { return !pickerOpen(ui); }));
        EXPECT_EQ(countOf(ui, QStringLiteral("SELECT COUNT(*) FROM test_map_writes")), 1) << "one write";
        EXPECT_EQ(mapRows(ui, seed, "x:alpha"), 1);
        // The picked channel joins the matched group (the first by name there).
        ASSERT_TRUE(test::waitUntil(
            [&] { return textOf(UiProbe(ui.window()), "epg-mapping-summary").startsWith(isolated("0")); }));
        // This is the same order as before the pick: Alpha stood first as the unmatched channel
        // and now stands first by name among the matched ones. The order cannot show the move, so
        // the summary's 0 above is waited for.
        EXPECT_EQ(rowOrder(UiProbe(ui.window())), (QStringList{"x:alpha", "x:bbc", "x:canal", "x:zulu", "x:jaz"}));
        // Without this check, a missing pill would satisfy the comparison below, as its empty text
        // differs from any other.
        EXPECT_EQ(textOf(UiProbe(ui.window()), "epg-mapping-channel-x:alpha-pill-label").isEmpty(), false);
        EXPECT_NE(textOf(UiProbe(ui.window()), "epg-mapping-channel-x:alpha-pill-label"),
                  textOf(UiProbe(ui.window()), "epg-mapping-channel-x:bbc-pill-label"))
            << "picked by the user, not automatic";
        ui.settle();
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), "epg-mapping-channel-x:alpha") << "back on the channel's row";

        // Two more saves, then leaving: one pass.
        for (const char *key : {"x:bbc", "x:jaz"}) {
            clickKey(ui, QStringLiteral("epg-mapping-channel-") + key);
            const QString target = "epg-picker-" + QString::number(seed.first) + "-sport.00";
            ASSERT_TRUE(test::waitUntil([&] { return pickerOpen(ui); }));
            QQuickItem *field = UiProbe(ui.window()).item(QStringLiteral("epg-picker-search"));
            ASSERT_TRUE(field);
            // Searches by the guide id. The channel's name is "Sport 0", so the search has to look
            // at ids as well as at names.
            QMetaObject::invokeMethod(field, "edited", Q_ARG(QString, QStringLiteral("sport.00")));
            ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, target); }));
            ui.settle();
            clickKey(ui, target);
            ASSERT_TRUE(test::waitUntil([&] { return !pickerOpen(ui); }));
            ui.settle();
        }
        // Three saves have been made by now. The pass they owe is put off until the screen goes,
        // so that several picks cost one pass.
        EXPECT_EQ(scheduler->passes, 0) << "nothing while the screen stays";
        ui.router().pop();
        ASSERT_TRUE(test::waitUntil([&] { return scheduler->passes > 0; }));
        ui.settle();
        // The wait above ends at the first pass. The window is then settled before comparing, to
        // let a second one show up.
        EXPECT_EQ(scheduler->passes, 1);
        // The saves must also leave the guide marked as stale in the settings, so that a stored
        // time of the last refresh does not hold the guide back from being matched again.
        EXPECT_GT(countOf(ui, QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'epg.staleAfterMs'")), 0);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    test::saveContactSheet(shots, QStringLiteral("epg-picker-sheet"));
}

// With a mouse or keys on a desktop the picker opens on its search field;
// Down reaches the first suggestion, Up comes back.
TEST(GuidePicker, OnADesktopTheSearchTakesTheFirstFocusAndDownReachesTheCandidates)
{
    UiHarness ui(epgAt("en"));
    const MappingSeed seed = seedMapping(ui);
    open(ui, "/settings/epg/mapping");
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "epg-mapping-channel-x:alpha"); }));
    ui.settle();
    clickKey(ui, "epg-mapping-channel-x:alpha");
    const QString first = "epg-picker-" + QString::number(seed.first) + "-alpha.tv";
    // The suggestions arrive after the dialog, so the first of them is waited for: Down needs a
    // row to go to.
    ASSERT_TRUE(test::waitUntil([&] { return pickerOpen(ui) && visibleKey(ui, first); }));
    ui.settlePopups();
    // The focus is on the input inside the field, not on the field's own item, hence the longer
    // key.
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("epg-picker-search-input"));
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Down"));
    ui.settle();
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), first) << "the first suggestion";
    keys.send(QStringLiteral("Up"));
    ui.settle();
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("epg-picker-search-input"));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// With parental control on, a channel of a locked category is not listed on
// the mapping screen, and the guide channel linked to it (which carries its
// name) is not offered by the picker, neither suggested nor found; once the
// PIN opens the category both come back.
TEST(GuidePicker, ALockedCategoryKeepsItsChannelsOutUntilThePinOpensIt)
{
    UiHarnessOptions options = epgAt("en");
    // Cheap hashes: the lowest iteration count the stored form admits.
    options.overrides.push_back(
        pinHasherProvider().overrideWithValue(std::make_shared<PinHasher>(1000, secureRandomBytes)));
    // Puts the PIN prompt into the test's window, where the keypad can be found and typed on
    // further down.
    options.overrides.push_back(pinPromptOnTheRouter());
    UiHarness ui(std::move(options));
    const MappingSeed seed = seedMapping(ui);
    // A second category beside number 50. The lock below names it by its ext id, late, and not by
    // the number 60, so the two texts must agree.
    sql(ui,
        QStringLiteral("INSERT INTO categories (id, playlist_id, section, ext_id, name, hidden, first_seen_gen, "
                       "last_seen_gen) VALUES (60, ?, 'live', 'late', 'Late night', 0, 1, 1)"),
        {seed.playlist});
    sql(ui,
        QStringLiteral("INSERT INTO channels (id, playlist_id, key, url, gen, name) VALUES (160, ?, 'x:owl', "
                       "'http://127.0.0.1:9/s', 1, 'Owlhouse')"),
        {seed.playlist});
    // Listed in an open category as well: one locked category is enough.
    sql(ui, QStringLiteral("INSERT INTO channel_categories (channel_id, category_id, gen, position) VALUES (160, 50, "
                           "1, 9), (160, 60, 1, 1)"));
    // The guide channel's name contains that of the hidden channel. Offering it in the picker
    // would give the name away, so it has to disappear together with the channel.
    seedGuideChannels(ui, seed.first, {{QStringLiteral("owl.tv"), QStringLiteral("Owlhouse TV")}});
    link(ui, seed.playlist, QStringLiteral("x:owl"), seed.first, QStringLiteral("owl.tv"), false);
    sql(ui,
        QStringLiteral("INSERT INTO parental_locks (playlist_id, section, category_ext_id, name) VALUES (?, 'live', "
                       "'late', 'Late night')"),
        {seed.playlist});
    std::shared_ptr<ParentalController> parental = ui.container().read(parentalControllerProvider());
    // The locks are read in the background. Until that is done, the answers of the controller say
    // nothing about the seeded lock.
    ASSERT_TRUE(test::waitUntil([&] { return parental->isLoaded(); }));
    test::runTask(parental->setPin(QStringLiteral("1234")));
    const LockableCategory late{seed.playlist, Section::live, 60, QStringLiteral("late"), QStringLiteral("Late night"),
                                false};
    // Makes sure of the starting point: if the lock did not hold, the checks for the missing
    // channel would be testing something else.
    ASSERT_TRUE(parental->isCategoryLocked(late));

    const QString owlRow = QStringLiteral("epg-mapping-channel-x:owl");
    const QString owlGuide = "epg-picker-" + QString::number(seed.first) + "-owl.tv";
    // The picker of Alpha: its suggestions, then the search for "owl".
    const auto searchOwl = [&](bool offered) {
        clickKey(ui, "epg-mapping-channel-x:alpha");
        ASSERT_TRUE(test::waitUntil([&] { return pickerOpen(ui) && visibleKey(ui, "epg-picker-list-label"); }));
        ui.settlePopups();
        QQuickItem *search = UiProbe(ui.window()).item(QStringLiteral("epg-picker-search"));
        ASSERT_TRUE(search);
        // Checked only while the category is locked. Once it is open, Owlhouse is still no likely
        // match for Alpha and need not be suggested; only the search must find it.
        if (!offered) {
            EXPECT_FALSE(test::dump(UiProbe(ui.window())).contains(QStringLiteral("Owlhouse")))
                << "not among the suggestions";
        }
        GuideChannelPickerModel *model = ui.container().read(guideChannelPickerHostProvider())->current();
        ASSERT_TRUE(model);
        // A row that must not appear cannot be waited for. The number of searches applied is noted
        // first, and the wait below ends once it has grown and the list is ready, so a missing row
        // then means that it was not found and not that the search was still running.
        const int applied = model->searchesApplied();
        QMetaObject::invokeMethod(search, "edited", Q_ARG(QString, QStringLiteral("owl")));
        ASSERT_TRUE(test::waitUntil([&] { return model->searchesApplied() > applied && model->listReady(); }));
        ui.settle();
        EXPECT_EQ(visibleKey(ui, owlGuide), offered);
        // Looks at the whole window, the mapping screen behind the dialog included, so the name
        // may not show up in either place.
        EXPECT_EQ(test::dump(UiProbe(ui.window())).contains(QStringLiteral("Owlhouse")), offered);
        clickKey(ui, "epg-picker-cancel");
        ASSERT_TRUE(test::waitUntil([&] { return !pickerOpen(ui); }));
        ui.settle();
    };

    open(ui, "/settings/epg/mapping");
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "epg-mapping-channel-x:alpha"); }));
    ui.settle();
    {
        UiProbe probe(ui.window());
        EXPECT_EQ(rowOrder(probe), (QStringList{"x:alpha", "x:bbc", "x:canal", "x:zulu", "x:jaz"}));
        EXPECT_FALSE(probe.find(owlRow)) << "the locked category's channel is not listed";
        EXPECT_FALSE(test::dump(probe).contains(QStringLiteral("Owlhouse")));
        // The four linked channels are counted. Five would mean that the locked channel, which has
        // a link too, had been counted with them and so betrayed.
        EXPECT_TRUE(textOf(probe, "epg-mapping-summary").contains(isolated("4")) &&
                    !textOf(probe, "epg-mapping-summary").contains(isolated("5")))
            << "nor counted";
    }
    searchOwl(false);

    // The PIN opens the category (as opening it on Live TV does).
    bool opened = false;
    // Everything comes in as a parameter, so the coroutine's frame holds its own copies of the
    // controller and the category. The result goes out through a pointer to a local of the test,
    // which stays valid until the test ends.
    auto ask = [](std::shared_ptr<ParentalController> parental, LockableCategory category,
                  bool *opened) -> QCoro::Task<void> { *opened = co_await parental->ensureCategoryUnlocked(category); };
    // The task ends only after the PIN is typed, so it is started and kept here while the test
    // goes on to press the keys. Running it to its end at this point would wait for input that
    // never comes.
    QCoro::Task<void> asking = ask(parental, late, &opened);
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "pin-keypad-5"); }));
    ui.settle();
    KeyScript(ui.window()).send(QStringLiteral("1 2 3 4"));
    ASSERT_TRUE(test::waitUntil([&] { return opened; }));
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, owlRow); }))
        << test::dump(UiProbe(ui.window())).toStdString();
    ui.settle();
    // The mapping screen was open all along and takes the channel in without being reopened. By
    // name, Owlhouse goes between Canal and Zulu.
    EXPECT_EQ(rowOrder(UiProbe(ui.window())), (QStringList{"x:alpha", "x:bbc", "x:canal", "x:owl", "x:zulu", "x:jaz"}));
    searchOwl(true);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// A failing write: the snackbar, the dialog open, epg_map as it was; then
// the automatic match for a channel no rule matches leaves no rows and the
// screen shows "Not matched"; leaving without a save runs no pass.
TEST(GuidePicker, AFailedWriteKeepsTheDialogAndAutomaticCanLeaveNoLink)
{
    auto scheduler = std::make_shared<CountingScheduler>();
    UiHarness ui(epgAt("en", FormFactor::desktop, scheduler));
    const MappingSeed seed = seedMapping(ui);
    open(ui, "/settings/epg/mapping");
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "epg-mapping-channel-x:zulu"); }));
    ui.settle();

    // The refusal comes after the row was inserted, and ABORT undoes the statement. The old link
    // must therefore survive even if the save had already put the new one in its place.
    sql(ui,
        QStringLiteral("CREATE TRIGGER test_refuse_map AFTER INSERT ON epg_map BEGIN SELECT RAISE(ABORT, 'refused'); "
                       "END"));
    clickKey(ui, "epg-mapping-channel-x:zulu");
    const QString bbcTwo = "epg-picker-" + QString::number(seed.first) + "-bbc.two";
    // The automatic match is offered because Zulu's link is manual. The wait for the button also
    // makes sure that the dialog knows the current link.
    ASSERT_TRUE(test::waitUntil([&] { return pickerOpen(ui) && visibleKey(ui, "epg-picker-use-auto"); }));
    QMetaObject::invokeMethod(UiProbe(ui.window()).item(QStringLiteral("epg-picker-search")), "edited",
                              Q_ARG(QString, QStringLiteral("bbc")));
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, bbcTwo); }));
    ui.settle();
    // Another guide channel than the linked bbc.two, so the pick is a real change and has
    // something to write.
    const QString oneBefore = "epg-picker-" + QString::number(seed.first) + "-bbc.one";
    clickKey(ui, oneBefore);
    ASSERT_TRUE(test::waitUntil([&] { return test::servicesOf(ui)->snackbar()->isVisible(); }));
    EXPECT_EQ(test::servicesOf(ui)->snackbar()->message(), "Could not save the change.");
    ui.settle();
    EXPECT_TRUE(pickerOpen(ui)) << "the dialog stays";
    EXPECT_EQ(mapRows(ui, seed, "x:zulu"), 1);
    // One row alone could be a new link. The query names the old guide channel and the manual
    // flag, so it is the seeded link that is still there.
    EXPECT_EQ(countOf(ui, QStringLiteral("SELECT COUNT(*) FROM epg_map WHERE channel_key = 'x:zulu' AND manual = 1 AND "
                                         "xml_id = 'bbc.two'")),
              1)
        << "epg_map as it was";

    // The automatic match: no rule matches Zulu, so no row is left.
    sql(ui, QStringLiteral("DROP TRIGGER test_refuse_map"));
    // The trigger is gone by now, as it would also refuse a link that the automatic match wanted
    // to insert. The dialog is the same one that stayed open after the failure, so it must still
    // be usable.
    clickKey(ui, "epg-picker-use-auto");
    ASSERT_TRUE(test::waitUntil([&] { return !pickerOpen(ui); }));
    EXPECT_EQ(mapRows(ui, seed, "x:zulu"), 0);
    ASSERT_TRUE(test::waitUntil(
        [&] { return textOf(UiProbe(ui.window()), "epg-mapping-channel-x:zulu-pill-label") == "Not matched"; }));
    ui.router().pop();
    ui.settle();
    // Giving up the manual link counts as a save although it left no row behind, so leaving the
    // screen owes a pass.
    EXPECT_EQ(scheduler->passes, 1) << "one save: one pass";
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

TEST(GuidePicker, LeavingWithoutASaveRunsNoPassAndTheTelevisionFocusesCancelWithoutCandidates)
{
    auto scheduler = std::make_shared<CountingScheduler>();
    UiHarness ui(epgAt("en", FormFactor::tv, scheduler));
    seedMapping(ui);
    // A channel whose name is like no guide channel.
    sql(ui, QStringLiteral("UPDATE channels SET name = 'Qqqqqqqqqqqq', epg_name_key = '' WHERE key = 'x:alpha'"));
    open(ui, "/settings/epg/mapping");
    ASSERT_TRUE(test::waitUntil([&] { return visibleKey(ui, "epg-mapping-channel-x:alpha"); }));
    ui.settle();
    clickKey(ui, "epg-mapping-channel-x:alpha");
    // The channel was renamed so that no guide channel resembles it. The dialog then has no
    // suggestions and shows its message instead of a list.
    ASSERT_TRUE(test::waitUntil([&] { return pickerOpen(ui) && visibleKey(ui, "epg-picker-nothing"); }));
    ui.settlePopups();
    ui.settle();
    // With no candidate to focus, a remote control would have nowhere to start. Cancel takes the
    // focus, and Return can close the dialog at once.
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), "epg-picker-cancel");
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return !pickerOpen(ui); }));
    ui.router().pop();
    ui.settle();
    ui.settle();
    // A pass that must not happen cannot be waited for, so the window is settled twice before the
    // count is read.
    EXPECT_EQ(scheduler->passes, 0);
}

} // namespace
} // namespace epg_settings_test
} // namespace torvel
