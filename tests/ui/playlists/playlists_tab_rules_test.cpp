// The playlists tab's rules by tables: the server a card shows (never a
// login, path or query), the percentage of a running sync, the sync line's
// layout either side of 480, the chips of a refused login and an expired
// account, the line's texts; and the list of rows, whose ticks change only
// their row while new and gone playlists are inserted and removed in place.

#include "ui/playlists/playlists_page.h"
#include "ui/playlists/playlists_tab_rules.h"

#include "frame/l10n/app_localizations.h"
#include "sync/sync_scheduler.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace torvel {
namespace {

using namespace std::chrono_literals;

// One fixed instant, counted in microseconds, that is passed to the card builder instead of the
// clock. Ages such as "2 h ago" and the edge of an expiry date therefore come out the same on each
// run.
const UtcMicros kNow = utcFromMicros(1'765'000'000'000'000LL);

// Puts the address into the one field that belongs to the kind and leaves the other two unset. For
// a file playlist the address is thus a file path, even when its text looks like a link. The id 4
// is the one the sync progress values below carry.
Playlist cardPlaylist(PlaylistKind kind, std::optional<QString> address)
{
    Playlist p;
    p.id = 4;
    p.kind = kind;
    p.name = QStringLiteral("Harbor");
    if (kind == PlaylistKind::xtream)
        p.baseUrl = address;
    else if (kind == PlaylistKind::m3uUrl)
        p.m3uUrl = address;
    else
        p.m3uFilePath = address;
    return p;
}

// An address that cannot be read as a server gives no label at all rather than a part of the raw
// text, since the raw text may hold a login.
TEST(PlaylistsTabRules, TheHostLabelIsTheHostAndAnExplicitPortOnly)
{
    // Spaces around an address are trimmed, but one inside the host spoils it. The brackets of an
    // IPv6 host stay, and port 80 stays when it was written out, though it is the default of http.
    // Port 99999 is above 65535 and gives nothing, as does a file address, which names no host.
    // The last row has a good link in the path of a file playlist: the kind decides first, so
    // there is still no label.
    const struct {
        PlaylistKind kind;
        std::optional<QString> address;
        std::optional<QString> label;
    } rows[] = {
        {PlaylistKind::xtream, QStringLiteral("http://[::1]:8080"), QStringLiteral("[::1]:8080")},
        {PlaylistKind::xtream, QStringLiteral("  http://panel.example.com  "), QStringLiteral("panel.example.com")},
        {PlaylistKind::xtream, QStringLiteral("http://panel.example.com:80/"), QStringLiteral("panel.example.com:80")},
        {PlaylistKind::m3uUrl, QStringLiteral("http://u:p@h:81/get.php?username=u&password=p"), QStringLiteral("h:81")},
        {PlaylistKind::m3uUrl, QStringLiteral("https://lists.example/tv.m3u?token=abc"),
         QStringLiteral("lists.example")},
        {PlaylistKind::xtream, QStringLiteral("http://exa mple.com"), std::nullopt},
        {PlaylistKind::xtream, QStringLiteral("http://h:99999"), std::nullopt},
        {PlaylistKind::xtream, QStringLiteral("not an address"), std::nullopt},
        {PlaylistKind::xtream, QStringLiteral("file:///home/u/tv.m3u"), std::nullopt},
        {PlaylistKind::xtream, std::nullopt, std::nullopt},
        {PlaylistKind::m3uFile, QStringLiteral("http://h:81/tv.m3u"), std::nullopt},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.address.value_or(QStringLiteral("(none)")).toStdString());
        EXPECT_EQ(playlistHostLabel(cardPlaylist(r.kind, r.address)), r.label);
    }
}

// No percentage means that the progress has no usable size yet, which differs from a known 0 %.
// Zero, negative, NaN and infinite fractions all count as unknown.
TEST(PlaylistsTabRules, APercentageNeedsAFinitePositiveFraction)
{
    // The value is rounded to the nearest whole and held at 100: 0.004 is 0.4 % and gives 0, 0.005
    // is 0.5 % and gives 1, 0.996 is 99.6 % and gives 100, and 1.7 is cut to 100. A tiny positive
    // fraction is therefore a real 0, not a missing value.
    const struct {
        std::optional<double> fraction;
        std::optional<int> percent;
    } rows[] = {
        {std::nullopt, std::nullopt},
        {0.0, std::nullopt},
        {-0.5, std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {std::numeric_limits<double>::infinity(), std::nullopt},
        {0.004, 0},
        {0.005, 1},
        {0.42, 42},
        {0.996, 100},
        {1.7, 100},
    };
    for (const auto &r : rows) {
        // The -99 only labels the row without a fraction in a failure message; it is not passed to
        // the function under test.
        SCOPED_TRACE(r.fraction ? *r.fraction : -99);
        EXPECT_EQ(syncPercentOf(r.fraction), r.percent);
    }
}

// The width matters only when a sync runs and its percentage is known, as there is no bar to place
// otherwise.
TEST(PlaylistsTabRules, TheBarStaysInTheRowFrom480)
{
    // 480 itself already counts as wide, and 479 is the last stacked width. A sync without a
    // percentage, or a percentage without a sync, stays plain even at 1000.
    const struct {
        bool syncing, percent;
        qreal width;
        SyncLineLayout layout;
    } rows[] = {
        {true, true, 479, SyncLineLayout::stacked}, {true, true, 480, SyncLineLayout::wide},
        {true, false, 1000, SyncLineLayout::plain}, {false, true, 1000, SyncLineLayout::plain},
        {false, false, 100, SyncLineLayout::plain},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.width);
        EXPECT_EQ(syncLineLayoutFor(r.syncing, r.percent, r.width), r.layout);
    }
    // The page header has a limit of its own, 600 and not 480, and it is inclusive too.
    EXPECT_FALSE(PlaylistsPage::headerSideBySide(599));
    EXPECT_TRUE(PlaylistsPage::headerSideBySide(600));
}

// A card has room for one problem chip, so the order of the checks decides which one shows when
// both apply.
TEST(PlaylistsTabRules, ALoginRefusedComesBeforeAnExpiredAccount)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    // Fills only the two fields that the expiry check looks at. Either may be absent, and an
    // absent date alone does not make an account expired.
    const auto account = [](std::optional<QString> status, std::optional<UtcMicros> expires) {
        AccountInfo a;
        a.status = std::move(status);
        a.expDate = expires;
        return std::optional<AccountInfo>(a);
    };
    // The status text is matched without regard to case or outer spaces, and it wins over a date
    // still ahead: " EXPIRED " with a day left is expired. The date counts from its very instant:
    // equal to now is expired, one second later is not. In the last two rows the refused login
    // shows with or without account details, and hides the expiry.
    const struct {
        const char *what;
        std::optional<AccountInfo> account;
        bool blocked;
        const char *chip;
        const char *icon;
    } rows[] = {
        {"expired status, future date", account(QStringLiteral(" EXPIRED "), kNow + 24h), false, "Account expired",
         "eventBusy"},
        {"active, dated now", account(QStringLiteral("Active"), kNow), false, "Account expired", "eventBusy"},
        {"active, dated later", account(QStringLiteral("Active"), kNow + 1s), false, "", ""},
        {"active, no date", account(QStringLiteral("Active"), std::nullopt), false, "", ""},
        {"no account", std::nullopt, false, "", ""},
        {"blocked and expired", account(QStringLiteral("Expired"), kNow - 24h), true, "Login refused", "lock"},
        {"blocked, no account", std::nullopt, true, "Login refused", "lock"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        Playlist p = cardPlaylist(PlaylistKind::xtream, QStringLiteral("http://h:81"));
        p.account = r.account;
        p.authBlocked = r.blocked;
        const PlaylistCardView card = playlistCardFor({.playlist = p}, kNow, en);
        // A null QString equals an empty one in this comparison, so the empty texts in the table
        // match a card without a chip however the field was left.
        EXPECT_EQ(card.problemLabel, QString::fromUtf8(r.chip));
        EXPECT_EQ(card.problemIcon, QString::fromUtf8(r.icon));
    }
}

// Only the running phase takes over the line. In the other phases listed here, queued and done,
// the line is still built from the live section's generation and time.
TEST(PlaylistsTabRules, TheSyncLineTellsTheLiveSectionUntilASyncRuns)
{
    // The first value is the generation of the live section, the second the time of its last
    // update, which may be unknown.
    const auto live = [](qint64 gen, std::optional<UtcMicros> at) {
        return std::optional<LiveSectionFacts>(LiveSectionFacts{gen, at});
    };
    const auto progress = [](SyncPhase phase, std::optional<double> fraction) {
        return std::optional<SyncProgress>(SyncProgress{.playlistId = 4, .phase = phase, .fraction = fraction});
    };
    // "Updated" needs both a generation above 0 and a time; with either missing the line says that
    // nothing was downloaded. Ages are rounded down: 150 minutes are 2.5 hours and read "2 h ago".
    // A fraction of -1 on the card means no bar, so the queued row drops its 0.5 and the done row
    // its 1.0. A running 0.004 reads 0 % while the bar keeps 0.004, and 1.7 is held at 1. The
    // marks U+2066 and U+2069 isolate the percentage, keeping its order inside right-to-left text.
    const struct {
        const char *what;
        std::optional<SyncProgress> progress;
        std::optional<LiveSectionFacts> live;
        const char *line;
        const char *percent;
        double fraction;
    } rows[] = {
        {"nothing known", std::nullopt, std::nullopt, "Not downloaded yet", "", -1},
        {"queued first sync", progress(SyncPhase::queued, 0.5), live(0, std::nullopt), "Not downloaded yet", "", -1},
        {"generation 0 with a time", std::nullopt, live(0, kNow - 1h), "Not downloaded yet", "", -1},
        {"current without a time", std::nullopt, live(3, std::nullopt), "Not downloaded yet", "", -1},
        {"just flipped", progress(SyncPhase::done, 1.0), live(1, kNow - 20s), "Updated just now", "", -1},
        {"hours ago", std::nullopt, live(2, kNow - 150min), "Updated 2 h ago", "", -1},
        {"running, no fraction", progress(SyncPhase::running, std::nullopt), live(2, kNow - 1h), "Syncing…", "", -1},
        {"running, tiny fraction", progress(SyncPhase::running, 0.004), std::nullopt, "Syncing…", "\u20660%\u2069",
         0.004},
        {"running past the end", progress(SyncPhase::running, 1.7), std::nullopt, "Syncing…", "\u2066100%\u2069", 1},
    };
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const PlaylistCardView card = playlistCardFor(
            {.playlist = cardPlaylist(PlaylistKind::m3uFile, std::nullopt), .progress = r.progress, .live = r.live},
            kNow, en);
        EXPECT_EQ(card.lineText, QString::fromUtf8(r.line));
        EXPECT_EQ(card.percentText, QString::fromUtf8(r.percent));
        EXPECT_DOUBLE_EQ(card.fraction, r.fraction);
        EXPECT_EQ(card.host, QString()) << "a file playlist has no server";
    }
}

// After a failed sync, until one succeeds, the card says under its line why
// the last refresh failed: the server's answer when it gave an error
// status, else the kind of the failure; a running sync is its own news.
TEST(PlaylistsTabRules, AFailedRefreshIsToldUnderTheLineUntilASyncRuns)
{
    // A null kind leaves the error unset, which is the case of a failure that names no reason. The
    // status is set only for answers that carried an HTTP code.
    const auto failed = [](const char *kind, std::optional<int> status = std::nullopt) {
        return SyncProgress{.playlistId = 4,
                            .phase = SyncPhase::failed,
                            .error = kind ? std::optional<QString>(QString::fromLatin1(kind)) : std::nullopt,
                            .httpStatus = status};
    };
    // The code stands between isolate marks, so that the digits and the bracket after them keep
    // their places in the Arabic sentence as well.
    const QString code404 = QStringLiteral("\u2066404\u2069");
    // For the kind "httpStatus" the code picks the words: 404, 503 and 403 each have their own,
    // followed by the number. The other kinds show no number, and several share one text: a closed
    // port and a time-out are both an unreachable server, a damaged file and a web page are both
    // not a playlist, and a rejected and a blocked login are both refused. Without a kind the
    // general text is used.
    const struct {
        const char *what;
        AppLanguage language;
        SyncProgress failure;
        QString text;
    } rows[] = {
        {"404", AppLanguage::en, failed("httpStatus", 404),
         QStringLiteral("Last refresh failed: not found (") + code404 + u')'},
        {"404 fr", AppLanguage::fr, failed("httpStatus", 404),
         QStringLiteral("Échec de la dernière actualisation : introuvable (") + code404 + u')'},
        {"404 ar", AppLanguage::ar, failed("httpStatus", 404),
         QStringLiteral("فشل آخر تحديث: غير موجود (") + code404 + u')'},
        {"503", AppLanguage::en, failed("httpStatus", 503),
         QStringLiteral("Last refresh failed: unavailable (\u2066503\u2069)")},
        {"403", AppLanguage::en, failed("httpStatus", 403),
         QStringLiteral("Last refresh failed: access refused (\u2066403\u2069)")},
        {"closed port", AppLanguage::en, failed("network"), QStringLiteral("Last refresh failed: server unreachable")},
        {"closed port ar", AppLanguage::ar, failed("network"), QStringLiteral("فشل آخر تحديث: تعذّر الوصول إلى الخادم")},
        {"time-out", AppLanguage::en, failed("timeout"), QStringLiteral("Last refresh failed: server unreachable")},
        {"file gone", AppLanguage::en, failed("fileMissing"), QStringLiteral("Last refresh failed: file not found")},
        {"damaged file", AppLanguage::en, failed("m3uRejected"), QStringLiteral("Last refresh failed: not a playlist")},
        {"damaged file ar", AppLanguage::ar, failed("m3uRejected"), QStringLiteral("فشل آخر تحديث: ليست قائمة تشغيل")},
        {"web page", AppLanguage::en, failed("htmlPage"), QStringLiteral("Last refresh failed: not a playlist")},
        {"refused", AppLanguage::en, failed("authRejected"), QStringLiteral("Last refresh failed: login refused")},
        {"blocked", AppLanguage::en, failed("authBlocked"), QStringLiteral("Last refresh failed: login refused")},
        {"no space", AppLanguage::en, failed("noSpace"),
         QStringLiteral("Last refresh failed: not enough space on this device")},
        {"no kind", AppLanguage::en, failed(nullptr), QStringLiteral("Last refresh failed: something went wrong")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.what);
        const AppLocalizations &l10n = appLocalizationsFor(r.language);
        // The failure is given twice, as the latest progress and as the remembered failure. The
        // variants below replace only the progress, so they show what the phase alone changes.
        const PlaylistCardInputs kept{.playlist =
                                          cardPlaylist(PlaylistKind::m3uUrl, QStringLiteral("http://a.example/x")),
                                      .progress = r.failure,
                                      .live = LiveSectionFacts{2, kNow - 5min},
                                      .failure = r.failure};
        const PlaylistCardView card = playlistCardFor(kept, kNow, l10n);
        EXPECT_EQ(card.failureText, r.text);
        // The expected line comes from a card with the same live section but neither progress nor
        // failure. A failed refresh must not take away the age of the channels that are still
        // there.
        EXPECT_EQ(card.lineText, playlistCardFor({.playlist = kept.playlist, .live = kept.live}, kNow, l10n).lineText)
            << "what is kept is still told";
        // A new sync queued still tells the failure; a running one does not.
        PlaylistCardInputs queued = kept;
        // The remembered failure stays in the inputs here, so the text has to come from it and no
        // longer from the progress.
        queued.progress = SyncProgress{.playlistId = 4, .phase = SyncPhase::queued};
        EXPECT_EQ(playlistCardFor(queued, kNow, l10n).failureText, r.text);
        PlaylistCardInputs running = kept;
        // The failure is still in the inputs, yet the text is empty: the running phase hides it
        // without clearing it.
        running.progress = SyncProgress{.playlistId = 4, .phase = SyncPhase::running};
        EXPECT_EQ(playlistCardFor(running, kNow, l10n).failureText, QString());
    }
    // A card that never had a failure leaves the text empty, so no line is told under it.
    EXPECT_EQ(playlistCardFor({.playlist = cardPlaylist(PlaylistKind::m3uFile, std::nullopt)}, kNow,
                              appLocalizationsFor(AppLanguage::en))
                  .failureText,
              QString());
}

// The feed keeps the last failure through the jobs after it until one ends
// done; a cancelled job does not clear it.
TEST(SyncProgressFeedFailure, TheLastFailureStaysUntilASyncSucceeds)
{
    // The feed belongs to playlist 4, the id that each progress value published below carries.
    SyncProgressFeed feed(4);
    EXPECT_EQ(feed.lastFailure(), std::nullopt);
    const SyncProgress failed{.playlistId = 4, .phase = SyncPhase::failed, .error = QStringLiteral("network")};
    feed.publish(failed);
    // The phases are published one after another into the same feed, so the failure has to outlast
    // all three in a row. The whole value is compared, not just its kind, so none of its fields
    // may be replaced by those of the later jobs.
    for (const SyncPhase phase : {SyncPhase::queued, SyncPhase::running, SyncPhase::cancelled}) {
        feed.publish({.playlistId = 4, .phase = phase});
        EXPECT_EQ(feed.lastFailure(), failed) << enumText(phase).toStdString();
    }
    // A newer failure replaces the older one completely. This one has a status and no kind, so a
    // merge of the two would show up as a leftover "network".
    const SyncProgress again{.playlistId = 4, .phase = SyncPhase::failed, .httpStatus = 404};
    feed.publish(again);
    EXPECT_EQ(feed.lastFailure(), again);
    feed.publish({.playlistId = 4, .phase = SyncPhase::done, .fraction = 1.0});
    EXPECT_EQ(feed.lastFailure(), std::nullopt);
}

// The key is built from the playlist's id and not its name, so renaming a playlist keeps the key
// of its card.
TEST(PlaylistsTabRules, ACardNamesItsKindItsServerAndItsKey)
{
    // "Xtream" stays the same in Arabic, while the words for a link and a file follow the
    // language. The icon depends on the kind alone.
    const struct {
        AppLanguage language;
        PlaylistKind kind;
        const char *label;
        const char *icon;
    } rows[] = {
        {AppLanguage::en, PlaylistKind::xtream, "Xtream", "server"},
        {AppLanguage::ar, PlaylistKind::xtream, "Xtream", "server"},
        {AppLanguage::en, PlaylistKind::m3uUrl, "M3U link", "link"},
        {AppLanguage::fr, PlaylistKind::m3uFile, "Fichier M3U", "file"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.label);
        EXPECT_EQ(playlistKindLabel(r.kind, appLocalizationsFor(r.language)), QString::fromUtf8(r.label));
        EXPECT_EQ(playlistKindIcon(r.kind), QString::fromUtf8(r.icon));
    }
    Playlist p = cardPlaylist(PlaylistKind::xtream, QStringLiteral("http://[::1]:8080/"));
    p.id = 1234;
    p.name = QStringLiteral("القمر");
    const PlaylistCardView card =
        playlistCardFor({.playlist = p, .active = true}, kNow, appLocalizationsFor(AppLanguage::en));
    EXPECT_EQ(card.key, QStringLiteral("playlist-card-1234"));
    // The host stands between isolate marks, so the colons, brackets and port of an address are
    // not reordered by right-to-left text around it.
    EXPECT_EQ(card.host, QStringLiteral("\u2066[::1]:8080\u2069"));
    EXPECT_TRUE(card.nameRightToLeft);
    // The name is found to be right-to-left from its own letters although the card is in English.
    // It is then led by the mark U+200F, which gives the text that direction.
    EXPECT_EQ(card.nameText, QStringLiteral("\u200Fالقمر"));
    EXPECT_TRUE(card.active);
    EXPECT_EQ(card.activeLabel, QStringLiteral("Active"));
}

// --- the list of rows ---------------------------------------------------------

PlaylistCardView rowOf(qint64 id, const char *line = "Not downloaded yet")
{
    // Sets only the key, the id and the line. Two rows made with the same arguments are therefore
    // equal, and a changed line is the only way in which rows of one id differ.
    PlaylistCardView v;
    v.key = playlistCardKey(id);
    v.playlistId = id;
    v.lineText = QString::fromUtf8(line);
    return v;
}

// Counts the signals of a model from the moment it is built. Build it after the first fill, or
// that fill is counted as well. The last spy listens to the model's own signal for a moved focus,
// not to Qt's signal for moved rows.
struct ModelSpies {
    QSignalSpy reset, inserted, removed, changed, moved;
    explicit ModelSpies(PlaylistCardsModel &m)
        : reset(&m, &QAbstractItemModel::modelReset), inserted(&m, &QAbstractItemModel::rowsInserted),
          removed(&m, &QAbstractItemModel::rowsRemoved), changed(&m, &QAbstractItemModel::dataChanged),
          moved(&m, &WatchListModelBase::focusRowMoved)
    {}
};

// The keys in their present order, to check where rows ended up and not only how many signals
// came.
std::vector<QString> keysOf(const PlaylistCardsModel &m)
{
    std::vector<QString> out;
    for (const auto &r : m.rows())
        out.push_back(r.key);
    return out;
}

// Views keep their scroll position and delegates only while rows are patched; a reset would
// rebuild them all. Rows are matched by key, and the rest of a row is compared to find a change.
TEST(PlaylistCardsModel, ATickChangesOnlyItsRowAndNewRowsGoInPlace)
{
    PlaylistCardsModel model;
    model.setRows({rowOf(1), rowOf(2), rowOf(3)});
    ModelSpies spies(model);

    // A progress tick of the second card: that row alone.
    model.setRows({rowOf(1), rowOf(2, "Syncing…"), rowOf(3)});
    // This has to be an ASSERT: the next lines index the first signal and would read past the end
    // if there were none.
    ASSERT_EQ(spies.changed.count(), 1);
    // The first and last index of the signal are both row 1, so the range holds no neighbour.
    EXPECT_EQ(spies.changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(spies.changed[0][1].toModelIndex().row(), 1);

    // A notice above the third card and a new playlist at the end: inserts.
    PlaylistCardView notice = playlistNoticeRowFor(3, {QStringLiteral("News")}, 7);
    model.setRows({rowOf(1), rowOf(2, "Syncing…"), notice, rowOf(3), rowOf(9)});
    ASSERT_EQ(spies.inserted.count(), 2);
    // Argument 1 of the signal is the first inserted row. The notice goes in at 2, and the new
    // playlist at 4, a position that already counts the notice above it.
    EXPECT_EQ(spies.inserted[0][1].toInt(), 2);
    EXPECT_EQ(spies.inserted[1][1].toInt(), 4);
    EXPECT_EQ(keysOf(model),
              (std::vector<QString>{playlistCardKey(1), playlistCardKey(2), QStringLiteral("playlists-notice-3"),
                                    playlistCardKey(3), playlistCardKey(9)}));

    // The notice dismissed and the first playlist removed: removals.
    model.setRows({rowOf(2, "Syncing…"), rowOf(3), rowOf(9)});
    // The two removed rows are not neighbours, so they come as two signals and not as one range.
    ASSERT_EQ(spies.removed.count(), 2);
    // The spies have watched since the first fill, so this covers all three updates: none of them
    // fell back to a reset.
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.status(), WatchListModelBase::Ready);
}

// Known rows in another order cannot be told by inserts and removals in place, so the model resets
// and then looks up the focused card by its key.
TEST(PlaylistCardsModel, ANewOrderResetsAndFindsTheFocusedCardAgain)
{
    PlaylistCardsModel model;
    model.setRows({rowOf(1), rowOf(2), rowOf(3)});
    // Row 2 is the card of playlist 3, which the new order puts at the top. The focus has to
    // follow the card to row 0 and not stay on the number 2.
    model.setFocusedRow(2);
    ModelSpies spies(model);
    model.setRows({rowOf(3), rowOf(1), rowOf(2)});
    EXPECT_EQ(spies.reset.count(), 1);
    ASSERT_EQ(spies.moved.count(), 1);
    EXPECT_EQ(spies.moved[0][0].toInt(), 0);
    EXPECT_EQ(model.focusedRow(), 0);

    // An empty list is a status of its own, so the page can tell it from a list with rows.
    model.setRows({});
    EXPECT_EQ(model.status(), WatchListModelBase::Empty);
}

} // namespace
} // namespace torvel
