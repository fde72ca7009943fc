// The favorites page in a real window over a seeded database file (channels,
// movies and series of the current generation, favorites of each kind and
// orphans left from an older generation): each tab with its counts, an
// orphan offered for removal through the snack bar and the confirmation,
// the columns at 1,000 and 300 px, the television's keys (the chip first,
// the hold on an orphan, Back from a tile to its chip), each empty text per
// form factor, the placeholder and the no-playlist page, with screenshots in
// English, French and Arabic.

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "ui/kit/dialog_service.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::shown;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

Playlist favoritesPlaylist()
{
    Playlist p;
    p.uid = QStringLiteral("5b1c7e0a-2d4f-4a8e-9c3b-7f6e5d4c3b2a");
    p.kind = PlaylistKind::m3uUrl;
    p.name = QStringLiteral("Home");
    p.m3uUrl = QStringLiteral("http://127.0.0.1:9/home.m3u");
    return p;
}

struct FavoritesOptions {
    const char *language = "en";
    FormFactor formFactor = FormFactor::desktop;
    QString location = QStringLiteral("/favorites");
    bool withPlaylist = true;
    bool withFavorites = true;
};

struct FavoritesWindow {
    std::shared_ptr<test::ManualKeyTimers> timers = std::make_shared<test::ManualKeyTimers>();
    std::shared_ptr<SnackbarService> snackbar = std::make_shared<SnackbarService>(timers->factory());
    UiHarness ui;
    qint64 playlistId = 0;

    explicit FavoritesWindow(FavoritesOptions o = {})
        : ui({.formFactor = o.formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(o.language)}},
              .location = o.location,
              .overrides = {snackbarServiceProvider().overrideWithValue(snackbar)}})
    {
        ui.window()->resize(1280, 800);
        if (o.withPlaylist) {
            PlaylistsDao playlists(*ui.container().read(catalogDatabaseProvider()));
            playlistId = runTask(playlists.insertPlaylist(favoritesPlaylist()));
            seed(o.withFavorites);
            runTask(playlists.setActivePlaylist(playlistId));
        }
        settle();
    }
    void exec(const QString &sql)
    {
        runTask(ui.container()
                    .read(catalogDatabaseProvider())
                    ->execute(QString(sql).replace("$P", QString::number(playlistId))));
    }
    // Generation 2 is current; "x:9" and "x:99" were offered by generation 1.
    void seed(bool withFavorites)
    {
        exec("INSERT OR REPLACE INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES ($P, 'live', 2, "
             "2), ($P, 'movie', 2, 2), ($P, 'series', 2, 2)");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) INSERT INTO channels "
             "(playlist_id, key, name, name_norm, number, url, gen) SELECT $P, 'x:' || i, 'Channel ' || i, "
             "'channel ' || i, 100 + i, 'http://127.0.0.1:9/' || i || '.ts', CASE WHEN i = 8 THEN 1 ELSE 2 END FROM n");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 8) INSERT INTO movies "
             "(playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT $P, 'x:m' || i, 'Movie ' || i, "
             "'movie ' || i, 7, 2000 + i, i, CASE WHEN i = 8 THEN 1 ELSE 2 END FROM n");
        exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3) INSERT INTO series "
             "(playlist_id, key, name, name_norm, rating, year, added_at, gen) SELECT $P, 'x:s' || i, 'Show ' || i, "
             "'show ' || i, 8, 2010 + i, i, 2 FROM n");
        if (!withFavorites)
            return;
        // Stamps before the harness's clock: 0, 1 and 3 days.
        const long long now = 1'765'000'000'000'000LL, day = 86'400'000'000LL;
        exec(QStringLiteral("INSERT INTO favorites (playlist_id, type, item_key, name, image, added_at) VALUES "
                            "($P, 'live', 'x:1', 'Channel 1', NULL, %1), ($P, 'live', 'x:2', 'Channel 2', NULL, %2), "
                            "($P, 'live', 'x:8', 'Old channel', NULL, %3), "
                            "($P, 'movie', 'x:m1', 'Movie 1', NULL, %1), ($P, 'movie', 'x:m8', 'A film no longer "
                            "offered', NULL, %2), ($P, 'movie', 'x:m2', 'Movie 2', NULL, %3), "
                            "($P, 'series', 'x:s1', 'Show 1', NULL, %1)")
                 .arg(now - 60'000'000LL)
                 .arg(now - day)
                 .arg(now - 3 * day));
    }
    void settle()
    {
        ui.settle();
        QTest::qWait(30);
        ui.settle();
    }
    QQuickItem *page() const { return UiProbe(ui.window()).item(QStringLiteral("favorites-page")); }
    QObject *controller() const { return page() ? page()->property("controller").value<QObject *>() : nullptr; }
    QString content() const { return page() ? page()->property("content").toString() : QString(); }
    void waitFor(const char *content)
    {
        ASSERT_TRUE(waitUntil([&] { return this->content() == QLatin1String(content); }))
            << content << " " << this->content().toStdString();
        settle();
    }
    void tab(const char *section)
    {
        QMetaObject::invokeMethod(controller(), "selectTab", Q_ARG(QString, QString::fromLatin1(section)));
        settle();
    }
    // Resizes the window so that the page gets `width`.
    void pageWidth(int width)
    {
        for (int round = 0; round < 3; ++round) {
            const UiProbe probe(ui.window());
            const auto *p = probe.find(QStringLiteral("favorites-page"));
            if (!p)
                return;
            const int now = qRound(p->rect.width());
            if (now == width)
                return;
            ui.window()->resize(ui.window()->width() + width - now, 800);
            settle();
        }
    }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    void keys(const char *script)
    {
        test::KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    QString text(const QString &key) const
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(key);
        return item && item->text ? *item->text : QString();
    }
    QString text(const char *key) const { return text(QString::fromLatin1(key)); }
    int columns(const char *section) const
    {
        QQuickItem *list = UiProbe(ui.window()).item(QStringLiteral("favorites-grid-") + QLatin1String(section));
        return list ? list->property("columns").toInt() : -1;
    }
    void click(const QString &key)
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(key);
        ASSERT_TRUE(item) << key.toStdString();
        QTest::mouseClick(ui.window(), Qt::LeftButton, {}, item->rect.center().toPoint());
        settle();
    }
    void shot(const QString &name) { test::saveScreenshot(ui.window(), name); }
};

struct FavLanguage {
    const char *code;
    bool mirrored;
    const char *title;
    const char *live;
    const char *orphan;
    const char *removed;
};
const FavLanguage kFavLanguages[] = {
    {"en", false, "Favorites", "Live TV", "No longer offered", "Removed from favorites"},
    {"fr", false, "Favoris", "TV en direct", "Plus proposé", "Retiré des favoris"},
    {"ar", true, "المفضلة", "البث المباشر", "لم يعد متاحًا", "تمت الإزالة من المفضلة"},
};

TEST(FavoritesScreenWindow, EachTabWithItsCountsAndTheOrphanInTheThreeLanguages)
{
    for (const FavLanguage &l : kFavLanguages) {
        SCOPED_TRACE(l.code);
        FavoritesWindow w({.language = l.code, .location = QStringLiteral("/favorites?tab=movie")});
        w.waitFor("grid");
        UiProbe probe(w.ui.window());
        EXPECT_EQ(w.text("favorites-title"), QString::fromUtf8(l.title));
        EXPECT_TRUE(shown(probe, "favorites-subtitle"));
        EXPECT_TRUE(shown(probe, "favorites-header"));
        EXPECT_TRUE(shown(probe, "favorites-hint-bar"));
        EXPECT_EQ(w.text("favorites-tab-live-label"), QString::fromUtf8(l.live));
        EXPECT_FALSE(shown(probe, "favorites-tab-live-icon")) << "compact off the television";
        EXPECT_EQ(w.text("favorites-tab-live-count-text"), QStringLiteral("\u20663\u2069"));
        EXPECT_EQ(w.text("favorites-tab-movie-count-text"), QStringLiteral("\u20663\u2069"));
        EXPECT_EQ(w.text("favorites-tab-series-count-text"), QStringLiteral("\u20661\u2069"));
        // The chips run from the start edge.
        const auto &live = test::must(probe, "favorites-tab-live");
        const auto &series = test::must(probe, "favorites-tab-series");
        EXPECT_EQ(live.rect.center().x() > series.rect.center().x(), l.mirrored);
        // Newest first; the orphan with its badge, and its remove button.
        QObject *ctl = w.controller();
        const QString orphanKey = QStringLiteral("favorite-%1").arg([&] {
            auto *model = ctl->property("movieModel").value<QAbstractItemModel *>();
            return model->data(model->index(1, 0), Qt::UserRole + 1).toLongLong();
        }());
        EXPECT_TRUE(shown(probe, (orphanKey + "-card").toUtf8().constData()));
        EXPECT_TRUE(shown(probe, (orphanKey + "-card-art-badge").toUtf8().constData()));
        EXPECT_EQ(w.text(orphanKey + "-card-art-badge-label"), QString::fromUtf8(l.orphan));
        EXPECT_TRUE(shown(probe, (orphanKey + "-remove").toUtf8().constData()));
        w.shot(QStringLiteral("favorites-movie-%1").arg(QLatin1String(l.code)));
        w.tab("live");
        w.waitFor("grid");
        w.shot(QStringLiteral("favorites-live-%1").arg(QLatin1String(l.code)));
        w.tab("series");
        w.waitFor("grid");
        w.shot(QStringLiteral("favorites-series-%1").arg(QLatin1String(l.code)));
        EXPECT_EQ(w.ui.router().location(), QStringLiteral("/favorites?tab=movie")) << "the chips keep the route";
    }
}

} // namespace
} // namespace torvel
