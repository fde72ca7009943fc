// The settings home's playlist options rows: one link per playlist in the
// list's order with the kind's icon and label, the name's own direction and
// "Active" on the active one; one link to the add page without playlists;
// nothing but the state while loading or failed; a rename changes its row
// in place so the focus stays on it.

#include "ui/playlists/playlist_options_rows.h"

#include "frame/l10n/app_localizations.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Sets just the fields these tests read and leaves the rest of Playlist at its defaults. The name
// goes through fromUtf8, so the Arabic and accented literals arrive as real letters, which the
// direction check needs.
Playlist optionOf(qint64 id, const char *name, PlaylistKind kind, bool active = false)
{
    Playlist p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    p.kind = kind;
    p.isActive = active;
    return p;
}

TEST(PlaylistOptionRows, OneLinkPerPlaylistOrOneToAddTheFirst)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    // The ids 7, 3, 5 follow no order and the active playlist stands in the middle. Rows sorted by
    // id or name, or with the active one moved to the top, would therefore fail the comparison
    // below.
    const auto rows = playlistOptionRows({optionOf(7, "القمر", PlaylistKind::m3uFile),
                                          optionOf(3, "Harbor", PlaylistKind::xtream, true),
                                          optionOf(5, "Zénith", PlaylistKind::m3uUrl)},
                                         en);
    struct Expected {
        const char *key, *icon, *subtitle, *location;
        Qt::LayoutDirection direction;
        bool active;
    };
    // The direction follows the name and not the interface: under the same English texts the
    // Arabic name gives RightToLeft and the two Latin names LeftToRight.
    const Expected expected[] = {{"7", "file", "M3U file", "/playlists/7/edit", Qt::RightToLeft, false},
                                 {"3", "cloud", "Xtream login", "/playlists/3/edit", Qt::LeftToRight, true},
                                 {"5", "link", "M3U link", "/playlists/5/edit", Qt::LeftToRight, false}};
    // An ASSERT, because the loop runs to rows.size() and would index past `expected` if there
    // were more rows than that.
    ASSERT_EQ(rows.size(), std::size(expected));
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].key, QLatin1String(expected[i].key));
        EXPECT_EQ(rows[i].icon, QLatin1String(expected[i].icon));
        EXPECT_EQ(rows[i].subtitle, QLatin1String(expected[i].subtitle));
        EXPECT_EQ(rows[i].location, QLatin1String(expected[i].location));
        EXPECT_EQ(rows[i].titleDirection, expected[i].direction);
        EXPECT_EQ(rows[i].active, expected[i].active);
        EXPECT_EQ(rows[i].accent, QColor(0x8B, 0x5C, 0xFF));
    }

    // The wording differs by language, so the loop asks only that title and subtitle are not
    // empty; the English title is compared in full after it.
    for (AppLanguage language : {AppLanguage::en, AppLanguage::fr, AppLanguage::ar}) {
        const auto none = playlistOptionRows({}, appLocalizationsFor(language));
        ASSERT_EQ(none.size(), 1u);
        EXPECT_EQ(none[0].location, QStringLiteral("/playlists/add"));
        EXPECT_EQ(none[0].icon, QStringLiteral("playlistAdd"));
        EXPECT_EQ(none[0].accent, QColor(0x19, 0xC7, 0x9A));
        EXPECT_FALSE(none[0].titleDirection.has_value()) << "our own text follows the interface";
        EXPECT_FALSE(none[0].title.isEmpty());
        EXPECT_FALSE(none[0].subtitle.isEmpty());
    }
    EXPECT_EQ(playlistOptionRows({}, en)[0].title, QStringLiteral("Add your first playlist"));
}

TEST(PlaylistOptionRows, TheModelShowsRowsOnlyWhenReadyAndRenamesInPlace)
{
    PlaylistOptionsRows model;
    model.setLanguage(appLocalizationsFor(AppLanguage::en));
    EXPECT_TRUE(model.loading());
    EXPECT_EQ(model.rowCount(), 0);

    // Both spies start after setLanguage, so their counts hold nothing but what the setPlaylists
    // calls emit.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    QList<Playlist> list{optionOf(1, "Harbor", PlaylistKind::xtream, true),
                         optionOf(2, "Zénith", PlaylistKind::m3uUrl)};
    model.setPlaylists(PlaylistOptionsRows::State::ready, list);
    EXPECT_TRUE(model.ready());
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(resets.count(), 1);

    // Ids and order stay the same and one name changes, so a single dataChanged for row 1 is
    // expected. A reset would make a view build its rows anew and lose the focus.
    list[1].name = QStringLiteral("Zenith Plus");
    model.setPlaylists(PlaylistOptionsRows::State::ready, list);
    EXPECT_EQ(resets.count(), 1) << "the same playlists change in place";
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toModelIndex().row(), 1);
    EXPECT_EQ(model.data(model.index(1), PlaylistOptionsRows::titleRole).toString(), QStringLiteral("Zenith Plus"));

    // Counts add up over the test: still 1 here means this call emitted nothing.
    model.setPlaylists(PlaylistOptionsRows::State::ready, list);
    EXPECT_EQ(changes.count(), 1) << "an equal list changes nothing";

    // The two playlists are passed along with the failed state, which shows that the state decides
    // over the list.
    model.setPlaylists(PlaylistOptionsRows::State::failed, list);
    EXPECT_TRUE(model.failed());
    EXPECT_EQ(model.rowCount(), 0) << "a failed watch shows the error, not the old rows";
    int retries = 0;
    model.setRetry([&] { ++retries; });
    model.retry();
    EXPECT_EQ(retries, 1);
}

} // namespace
} // namespace torvel
