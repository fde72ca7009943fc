// The user's own library on the real program, keys only: favorites kept
// across a restart, and a second playlist from an M3U file that takes the
// place of the first. Each road is watched through the trace lines and
// grabbed onto a contact sheet of its own (e2e-road-<n>-sheet.png).

#include "frame/support/qt_printers.h"
#include "host/e2e_road_kit.h"
#include "ui/kit/file_dialog_model.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>
#include <sqlite3.h>

// Named apart from the other road files, which share one unit with this
// one in a unity build.
namespace {
namespace library_roads {

using namespace torvel::test::e2e;

const QRegularExpression &movieDetailsLocation()
{
    static const QRegularExpression pattern(QStringLiteral("^ui: location /movies/detail[?]key="));
    return pattern;
}

// Into the movies grid until its first tile has the focus: Right from the
// category pane's first row, or Down and Left when the grid was still
// empty at the first press.
bool focusFirstMovie(App &app)
{
    const QString first = QStringLiteral("movies-tile-0");
    if (!app.waitForFocus(QStringLiteral("category-pane-row-all")))
        return false;
    pressKey(QStringLiteral("Right"));
    if (app.waitForFocus(first, 10000))
        return true;
    QString at = app.focus();
    for (int i = 0; i < 4 && !at.startsWith(QStringLiteral("movies-tile-")); ++i)
        at = moveFocusTo(app, QStringLiteral("Down"), {first}, 1);
    for (int i = 0; i < 6 && at.startsWith(QStringLiteral("movies-tile-")) && at != first; ++i)
        at = moveFocusTo(app, QStringLiteral("Left"), {first}, 1);
    return at == first;
}

// The Favorites page from the rail, its tab `kind` ("live", "movie")
// chosen, and Down onto the tab's first tile; gives the tile's key (empty
// when none took the focus).
QString firstFavoriteOfTab(App &app, const QString &kind)
{
    const QString tab = QStringLiteral("favorites-tab-") + kind;
    const auto onATab = [&] { return app.focus().startsWith(QStringLiteral("favorites-tab-")); };
    // Into the page: onto its tab row, or a tile below it.
    if (app.focus().startsWith(QStringLiteral("desktopDestination")))
        (void)moveFocusTo(app, app.intoPage(), {}, 1);
    for (int i = 0; i < 3 && !onATab(); ++i)
        (void)moveFocusTo(app, QStringLiteral("Up"), {}, 1);
    if (!onATab())
        return {};
    if (app.focus() != tab && moveFocusTo(app, app.focus() < tab ? app.intoPage() : app.towardRail(), {tab}, 3) != tab)
        return {};
    pressKey(QStringLiteral("Return"));
    // Below the tabs: the first favorite's tile ("favorite-<id>-tile"), or
    // the remove button over a poster's corner, beside which the tile lies.
    static const QRegularExpression tileKey(QStringLiteral("^favorite-([0-9]+)-(tile|card|remove)$"));
    const QString below = moveFocusTo(app, QStringLiteral("Down"), {}, 1);
    const auto m = tileKey.match(below);
    if (!m.hasMatch())
        return {};
    // A channel's tile, or a poster's card below its remove button.
    const QStringList tiles{QStringLiteral("favorite-%1-tile").arg(m.captured(1)),
                            QStringLiteral("favorite-%1-card").arg(m.captured(1))};
    if (m.captured(2) == u"remove")
        (void)moveFocusTo(app, QStringLiteral("Down"), tiles, 1);
    return tiles.contains(app.focus()) ? app.focus() : QString();
}

// The SQLite file of the program in `home`, opened read-only.
class ReadOnlyDatabase {
public:
    explicit ReadOnlyDatabase(const QString &home)
    {
        QDirIterator it(home, {QStringLiteral("torvel.sqlite")}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext())
            path_ = it.next();
        if (path_.isEmpty() ||
            sqlite3_open_v2(path_.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(db_);
            db_ = nullptr;
        }
    }
    ~ReadOnlyDatabase() { sqlite3_close_v2(db_); }
    ReadOnlyDatabase(const ReadOnlyDatabase &) = delete;
    ReadOnlyDatabase &operator=(const ReadOnlyDatabase &) = delete;

    bool isOpen() const { return db_ != nullptr; }
    const QString &path() const { return path_; }
    // The rows of a query as "a|b|c" texts, with one text bound to each "?".
    QStringList rows(const QString &sql, const QStringList &binds = {}) const
    {
        QStringList out;
        sqlite3_stmt *statement = nullptr;
        if (!db_ || sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << (db_ ? sqlite3_errmsg(db_) : "no file");
            return out;
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray text = binds[i].toUtf8();
            sqlite3_bind_text(statement, i + 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                columns << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            out << columns.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    QString path_;
    sqlite3 *db_ = nullptr;
};

// Road 5. Live TV: the first channel held (OK kept down past the long
// press) becomes a favorite without starting; Movies: a film's details
// page adds it with its favorite button. Both are on the Favorites page,
// and still there on a second start of the program in the same home, where
// each opens what was saved.
TEST(EndToEndRoads, AHeldChannelAndAFilmsFavoriteButtonFillTheFavoritesKeptAcrossARestart)
{
    RoadRun road(QStringLiteral("road-5"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    std::shared_ptr<Home> home = std::make_shared<Home>();
    {
        App app(home);
        road.addXtreamLoginFromWelcome(app);
        ASSERT_TRUE(app.waitForFocus(QStringLiteral("live-channel-x:1"))) << app.err().toStdString();
        const qsizetype mark = app.mark();
        // Held until the favorite is written, then let go.
        const auto favoriteChannels = [&] {
            return ReadOnlyDatabase(home->path())
                .rows(QStringLiteral("SELECT count(*) FROM favorites WHERE type = 'live'"))
                .value(0);
        };
        holdKeyUntil(app, QStringLiteral("Return"), [&] { return favoriteChannels() == u"1"; });
        EXPECT_EQ(favoriteChannels(), QStringLiteral("1")) << app.err().toStdString();
        grabs.take(QStringLiteral("channel-held"));
        EXPECT_TRUE(app.linesSince(mark, QStringLiteral("ui: location ")).isEmpty()) << "a hold does not start it";

        ASSERT_TRUE(openDestination(app, Destination::movies)) << app.err().toStdString();
        ASSERT_TRUE(focusFirstMovie(app)) << app.err().toStdString();
        qsizetype at = app.mark();
        pressKey(QStringLiteral("Return"));
        ASSERT_FALSE(app.waitForMatchAfter(at, movieDetailsLocation()).isEmpty()) << app.err().toStdString();
        // Opened by keys, the page gives its first action the focus itself.
        ASSERT_TRUE(app.waitForFocus(QStringLiteral("movie-details-play"), 10000)) << app.focus().toStdString();
        ASSERT_EQ(moveFocusTo(app, app.intoPage(), {QStringLiteral("movie-details-favorite")}, 3),
                  QStringLiteral("movie-details-favorite"));
        pressKey(QStringLiteral("Return"));
        grabs.take(QStringLiteral("film-added"));
        // The details page lies over the shell: Back to the movies first.
        ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Escape"), QStringLiteral("/movies")))
            << app.err().toStdString();

        ASSERT_TRUE(openDestination(app, Destination::favorites)) << app.err().toStdString();
        EXPECT_FALSE(firstFavoriteOfTab(app, QStringLiteral("live")).isEmpty()) << app.err().toStdString();
        grabs.take(QStringLiteral("favorite-channel"));
        EXPECT_FALSE(firstFavoriteOfTab(app, QStringLiteral("movie")).isEmpty()) << app.err().toStdString();
        grabs.take(QStringLiteral("favorite-film"));
        closeAndExpectACleanExit(app);
        EXPECT_TRUE(runWarnings(app.linesSince(0)).isEmpty())
            << runWarnings(app.linesSince(0)).join(QLatin1Char('\n')).toStdString();
        // The two rows the second start reads.
        EXPECT_EQ(
            ReadOnlyDatabase(home->path()).rows(QStringLiteral("SELECT playlist_id, type FROM favorites ORDER BY id")),
            (QStringList{QStringLiteral("1|live"), QStringLiteral("1|movie")}));
    }
    if (HasFatalFailure())
        return;

    App app(home);
    ASSERT_TRUE(road.meetWindow(app));
    ASSERT_FALSE(app.waitForMatch(QRegularExpression(QStringLiteral("^ui: focus ")), 60000).isEmpty())
        << app.err().toStdString();
    ASSERT_TRUE(openDestination(app, Destination::favorites)) << app.err().toStdString();
    ASSERT_FALSE(firstFavoriteOfTab(app, QStringLiteral("movie")).isEmpty()) << app.err().toStdString();
    grabs.take(QStringLiteral("restart-film"));
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    EXPECT_FALSE(app.waitForMatchAfter(mark, movieDetailsLocation()).isEmpty()) << app.err().toStdString();
    grabs.take(QStringLiteral("restart-film-details"));
    mark = app.mark();
    pressKey(QStringLiteral("Escape"));
    ASSERT_FALSE(app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /favorites"))).isEmpty())
        << app.err().toStdString();

    ASSERT_TRUE(openDestination(app, Destination::favorites)) << app.err().toStdString();
    ASSERT_FALSE(firstFavoriteOfTab(app, QStringLiteral("live")).isEmpty()) << app.err().toStdString();
    grabs.take(QStringLiteral("restart-channel"));
    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(
        app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /live[?].*play=1"))).isEmpty())
        << app.err().toStdString();
    EXPECT_TRUE(app.waitUntil([&] { return app.playerState() == u"playing"; }, 60000)) << app.err().toStdString();
    grabs.take(QStringLiteral("restart-channel-plays"));
    road.finish(app);
}

// What is left in the database of the playlist `id` (`uid`): its row, the
// rows of every table with a playlist_id column, and every text cell of any
// table that holds its uid.
QStringList leftOfPlaylist(const ReadOnlyDatabase &db, const QString &id, const QString &uid)
{
    QStringList out;
    for (const QString &row :
         db.rows(QStringLiteral("SELECT id, uid FROM playlists WHERE id = ? OR uid = ?"), {id, uid}))
        out << QStringLiteral("playlists: ") + row;
    const QStringList tables =
        db.rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'"));
    for (const QString &table : tables) {
        const QStringList columns = db.rows(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table});
        for (const QString &column : columns) {
            const QString name = column.section(QLatin1Char('|'), 0, 0);
            const QString quoted = QStringLiteral("\"%1\".\"%2\"").arg(table, name);
            const QString count =
                name == u"playlist_id"
                    ? db.rows(QStringLiteral("SELECT count(*) FROM \"%1\" WHERE %2 = ?").arg(table, quoted), {id})
                          .value(0)
                    : db.rows(
                            QStringLiteral("SELECT count(*) FROM \"%1\" WHERE typeof(%2) = 'text' AND instr(%2, ?) > 0")
                                .arg(table, quoted),
                            {uid})
                          .value(0);
            if (count != u"0")
                out << QStringLiteral("%1.%2: %3 rows").arg(table, name, count);
        }
    }
    return out;
}

// An M3U playlist of its own for the file dialog: three channels and a
// film, their streams on the provider's host under a login of their own.
QString writeM3uFile(const QString &folder, const QString &baseUrl)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/evening.m3u");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray text = "#EXTM3U\n";
    const char *const channels[] = {"Harbour News", "Valley Music", "Coast Sport"};
    int number = 1;
    for (const char *name : channels) {
        text += "#EXTINF:-1 tvg-id=\"evening" + QByteArray::number(number) + "\" group-title=\"Evening\"," + name +
                "\n" + baseUrl.toUtf8() + "/evening/" + QByteArray::number(number) + ".ts\n";
        ++number;
    }
    text += "#EXTINF:-1 group-title=\"Evening films\",Lantern Night (2021)\n" + baseUrl.toUtf8() +
            "/evening/films/lantern.mp4\n";
    return file.write(text) == text.size() ? path : QString();
}

// Return on an action row that asks first: the confirmation opens on
// Cancel, and the focus goes on to its confirm button.
bool openConfirmation(App &app)
{
    pressKey(QStringLiteral("Return"));
    if (!app.waitForFocus(QStringLiteral("manage-dialog-cancel")))
        return false;
    const QString confirm = QStringLiteral("manage-dialog-confirm");
    return moveFocusTo(app, app.intoPage(), {confirm}, 2) == confirm;
}

// The playlists page: its card `card` focused from wherever the focus is
// on the page (Down and Up through the header and the list), Return, and
// the sheet's row of `action` (e.g. "rename") focused.
bool openCardAction(App &app, const QString &card, const QString &action)
{
    QString at = app.focus();
    if (at != card) {
        at = moveFocusTo(app, QStringLiteral("Down"), {card}, 6);
        if (at != card)
            at = moveFocusTo(app, QStringLiteral("Up"), {card}, 8);
    }
    if (at != card)
        return false;
    const qsizetype seen = app.focusLines().size();
    pressKey(QStringLiteral("Return"));
    (void)app.waitForFocusAfter(seen);
    if (!app.waitUntil([&] { return app.focus().startsWith(QStringLiteral("playlist-action-")); }, 30000))
        return false;
    const QString row = QStringLiteral("playlist-action-") + action;
    return app.focus() == row || moveFocusTo(app, QStringLiteral("Down"), {row}, 8) == row;
}

// Road 6. A second playlist from an M3U file chosen in the program's own
// file dialog, made active, renamed; the first (the Xtream login) removed.
// After a clean exit the database holds nothing of the removed playlist
// and no file of the home holds its login.
TEST(EndToEndRoads, AnM3uFilePlaylistAddedMadeActiveAndRenamedWhileTheFirstGoesWithoutATrace)
{
    RoadRun road(QStringLiteral("road-6"));
    ASSERT_TRUE(road.ready());
    RootGrabs &grabs = road.grabs();
    App app;
    road.addXtreamLoginFromWelcome(app);
    // The first playlist's uid, while the program runs (a second reader of
    // its file).
    QString firstUid;
    {
        ReadOnlyDatabase running(app.home());
        firstUid = running.rows(QStringLiteral("SELECT uid FROM playlists WHERE id = 1")).value(0);
    }
    ASSERT_FALSE(firstUid.isEmpty());
    const QString m3u = writeM3uFile(app.home() + QStringLiteral("/Downloads"), road.provider().baseUrl());
    ASSERT_FALSE(m3u.isEmpty());

    // Playlists, "Add playlist", "M3U file".
    ASSERT_TRUE(openDestination(app, Destination::playlists)) << app.err().toStdString();
    const QString add = QStringLiteral("playlists-add");
    QString at = moveFocusTo(app, app.intoPage(), {add, QStringLiteral("playlist-card-1")}, 3);
    if (at != add)
        at = moveFocusTo(app, QStringLiteral("Up"), {add}, 4);
    ASSERT_EQ(at, add) << app.err().toStdString();
    grabs.take(QStringLiteral("playlists"));
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/playlists/add")))
        << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("add-playlist-xtream"))) << app.err().toStdString();
    const QString fileCard = QStringLiteral("add-playlist-m3u-file");
    // Below the Xtream login's card, before the phone's.
    at = moveFocusTo(app, QStringLiteral("Down"), {fileCard}, 1);
    ASSERT_EQ(at, fileCard) << app.err().toStdString();
    ASSERT_TRUE(pressUntilLocation(app, QStringLiteral("Return"), QStringLiteral("/playlists/add/m3u?source=file")))
        << app.err().toStdString();

    // The file dialog opens in the home folder on its first entry: Down to
    // "Downloads", Return into it, and Return on the file there.
    const QString choose = QStringLiteral("playlists-m3u-file-choose");
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {choose}, 8), choose) << app.err().toStdString();
    grabs.take(QStringLiteral("m3u-form"));
    const torvel::FolderListing home = torvel::listFolder(app.home(), {});
    const auto downloads = std::find_if(home.entries.begin(), home.entries.end(), [](const torvel::FileDialogEntry &e) {
        return e.name == QStringLiteral("Downloads");
    });
    ASSERT_NE(downloads, home.entries.end());
    // Row 0 is the parent folder.
    const QString downloadsRow = QStringLiteral("file-dialog-row-%1").arg(downloads - home.entries.begin() + 1);
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("file-dialog-row-1"))) << app.err().toStdString();
    grabs.take(QStringLiteral("file-dialog"));
    ASSERT_EQ(moveFocusTo(app, QStringLiteral("Down"), {downloadsRow}, 12), downloadsRow) << app.err().toStdString();
    qsizetype seen = app.focusLines().size();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(app.waitForFocusAfter(seen).isEmpty()) << app.err().toStdString();
    ASSERT_TRUE(app.waitForFocus(QStringLiteral("file-dialog-row-1"))) << app.err().toStdString();
    grabs.take(QStringLiteral("file-path"));
    seen = app.focusLines().size();
    pressKey(QStringLiteral("Return"));
    // The chosen file takes the place of "Choose file", and its "Choose
    // another" the focus.
    ASSERT_TRUE(app.waitUntil(
        [&] {
            const QStringList lines = app.focusLines();
            return lines.size() > seen && lines.last() == QStringLiteral("ui: focus playlists-m3u-file-change");
        },
        30000))
        << app.err().toStdString();
    grabs.take(QStringLiteral("file-chosen"));
    ASSERT_TRUE(focusCheckAndSave(app)) << app.err().toStdString();
    qsizetype mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(
        app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /playlists/2/first-sync$")), 60000)
            .isEmpty())
        << app.err().toStdString();
    grabs.take(QStringLiteral("second-first-sync"));
    // Synced, the page offers to switch to it: the current one kept, the
    // switch is made on the playlists page.
    ASSERT_FALSE(app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: focus first-sync-switch")), 120000)
                     .isEmpty())
        << app.err().toStdString();
    ASSERT_EQ(moveFocusTo(app, app.intoPage(), {QStringLiteral("first-sync-keep-current")}, 2),
              QStringLiteral("first-sync-keep-current"))
        << app.err().toStdString();
    mark = app.mark();
    pressKey(QStringLiteral("Return"));
    ASSERT_FALSE(
        app.waitForMatchAfter(mark, QRegularExpression(QStringLiteral("^ui: location /(playlists|live)$"))).isEmpty())
        << app.err().toStdString();

    // The second playlist made active.
    ASSERT_TRUE(openDestination(app, Destination::playlists)) << app.err().toStdString();
    (void)moveFocusTo(app, app.intoPage(), {}, 1);
    ASSERT_TRUE(openCardAction(app, QStringLiteral("playlist-card-2"), QStringLiteral("makeActive")))
        << app.err().toStdString();
    grabs.take(QStringLiteral("actions"));
    ASSERT_TRUE(openConfirmation(app)) << app.err().toStdString();
    grabs.take(QStringLiteral("switch"));
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitUntil([&] { return app.focus().startsWith(QStringLiteral("playlist-card-")); }, 30000))
        << app.err().toStdString();

    // Renamed.
    ASSERT_TRUE(openCardAction(app, QStringLiteral("playlist-card-2"), QStringLiteral("rename")))
        << app.err().toStdString();
    pressKey(QStringLiteral("Return"));
    // The dialog may pass the focus on before its field takes it.
    ASSERT_TRUE(
        app.waitUntil([&] { return app.focus().startsWith(QStringLiteral("manage-dialog-rename-field")); }, 30000))
        << app.err().toStdString();
    pressKey(QStringLiteral("ctrl+a"));
    typeText(QStringLiteral("Evening at home"));
    grabs.take(QStringLiteral("rename"));
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitUntil([&] { return app.focus().startsWith(QStringLiteral("playlist-card-")); }, 30000))
        << app.err().toStdString();

    // The first removed.
    ASSERT_TRUE(openCardAction(app, QStringLiteral("playlist-card-1"), QStringLiteral("remove")))
        << app.err().toStdString();
    ASSERT_TRUE(openConfirmation(app)) << app.err().toStdString();
    grabs.take(QStringLiteral("remove"));
    pressKey(QStringLiteral("Return"));
    ASSERT_TRUE(app.waitUntil([&] { return app.focus().startsWith(QStringLiteral("playlist-card-2")); }, 30000))
        << app.err().toStdString();
    grabs.take(QStringLiteral("one-left"));
    road.finish(app);

    // After the clean exit: the first playlist's rows, uid and login are gone.
    ReadOnlyDatabase db(app.home());
    ASSERT_TRUE(db.isOpen()) << db.path().toStdString();
    EXPECT_EQ(db.rows(QStringLiteral("SELECT id, name, kind, is_active FROM playlists")),
              QStringList{QStringLiteral("2|Evening at home|m3u_file|1")});
    EXPECT_FALSE(db.rows(QStringLiteral("SELECT count(*) FROM channels WHERE playlist_id = 2")).value(0) == u"0")
        << "the kept playlist has its channels";
    const QString &uid = firstUid;
    EXPECT_TRUE(leftOfPlaylist(db, QStringLiteral("1"), uid).isEmpty())
        << leftOfPlaylist(db, QStringLiteral("1"), uid).join(QLatin1Char('\n')).toStdString();
    const auto holding = [&](const QString &text) { return filesHolding(app.home(), text); };
    for (const QString &text : {road.login().password, road.login().username, uid})
        EXPECT_TRUE(holding(text).isEmpty()) << text.toStdString() << " in " << holding(text).join(u' ').toStdString();
}

} // namespace library_roads
} // namespace
