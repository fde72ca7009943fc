// The library kit in a real window: the count chips of a tab row (selected,
// disabled, compact, "999+"), the options sheet at the bottom (its first row
// focused, Enter answers it, Escape answers none), the snackbar that
// replaces and the one whose action waits for the user (key timers moved by
// hand), the still skeleton grids under reduce motion; and the expired-
// account banner over a seeded database file, in its two forms on both
// sides of 560, in the live screen, and its button's replacing navigation.
// Screenshots in English, French and Arabic.

#include "ui/kit/account_expired_notice.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/kit_items.h"
#include "ui/kit/theme_rules.h"
#include "ui/kit/ui_services.h"

#include "data/database_providers.h"
#include "sources/playlists_dao.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/kit/skeleton_clocks.h"
#include "ui/routes/app_router.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

// A namespace of its own: the window tests compile in batches.
namespace torvel::library_kit_test {
namespace {

using test::inLanguage;
using test::KeyScript;
using test::must;
using test::ProbedItem;
using test::UiHarness;
using test::UiProbe;

// One row per language. The tests pass most of these texts to the samples and dialogs themselves,
// while title and action are what the banner must render on its own. The strings are UTF-8, so the
// translated ones go through QString::fromUtf8, and mirrored decides which side each left or right
// check measures from.
struct KitLanguage {
    const char *code;
    bool mirrored;
    const char *live;
    const char *movies;
    const char *series;
    const char *sheetHeading;
    const char *details;
    const char *remove;
    const char *removed;
    const char *undo;
    // The banner's texts.
    const char *title;
    const char *action;
};
// The rows are filled by position, so the order must follow the fields of KitLanguage. A row that
// stops short still compiles and leaves null pointers at its end. The tests loop over the whole
// array, so a new row is covered without other changes.
const KitLanguage kKitLanguages[] = {
    {"en", false, "Live TV", "Movies", "Series", "Harbor Lights", "Details", "Remove from favorites",
     "Removed from favorites", "Undo", "This account has expired", "Pick another playlist"},
    {"fr", false, "TV en direct", "Films", "Séries", "Harbor Lights", "Détails", "Retirer des favoris",
     "Retiré des favoris", "Annuler", "Ce compte a expiré", "Choisir une autre playlist"},
    {"ar", true, "البث المباشر", "الأفلام", "المسلسلات", "أضواء المرفأ", "التفاصيل", "إزالة من المفضلة",
     "أُزيل من المفضلة", "تراجع", "انتهت صلاحية هذا الحساب", "اختيار قائمة تشغيل أخرى"},
};

// Takes out only the two direction marks U+200E and U+200F. The isolates U+2066 and U+2069 stay
// in, so the count texts are compared with them written out. The text comes by value because
// remove() changes it in place.
QString plain(QString text) { return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}]"))); }

// An item without a text gives an empty string, so a comparison with a real text fails with a
// readable difference instead of reading an empty optional.
QString textOf(const UiProbe &probe, const char *key)
{
    const ProbedItem &item = must(probe, key);
    return item.text ? plain(*item.text) : QString();
}

// The point comes from the rectangle as it was probed, so let the window settle and probe it
// before the click; a layout that moves afterwards would send the click elsewhere.
void clickCentre(QQuickWindow *window, const ProbedItem &item)
{
    QTest::mouseClick(window, Qt::LeftButton, {}, item.rect.center().toPoint());
}

// The sample page of the kit with the chips' labels of the language.
QPointer<QQuickItem> mountKitSample(UiHarness &ui, const KitLanguage &language)
{
    // The path is glued together at compile time, so TORVEL_TESTS_DIR has to be a string literal.
    // The QPointer returned turns null once the page item is destroyed, which is why callers
    // assert it before use.
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/LibraryKitSample.qml"),
                                {{QStringLiteral("liveLabel"), QString::fromUtf8(language.live)},
                                 {QStringLiteral("moviesLabel"), QString::fromUtf8(language.movies)},
                                 {QStringLiteral("seriesLabel"), QString::fromUtf8(language.series)}});
}

// A chip's accessible name carries its count as the badge shows it, in a
// left-to-right isolate: after an Arabic label "999+" keeps its order (a
// bare "999+" there reads "+999"); without a count the name is the label.
TEST(LibraryKit, ChipNamesKeepTheCountLeftToRightInEveryLanguage)
{
    for (const KitLanguage &language : kKitLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        auto sample = mountKitSample(ui, language);
        ASSERT_TRUE(sample);
        ui.settle();
        const UiProbe probe(ui.window());
        // Accessible.name is an attached property, so a plain property() call would not find it.
        // QQmlProperty needs the chip's own QML context to resolve the name Accessible. A missing
        // chip gives an empty string, which matches none of the expected names.
        const auto nameOf = [&](const char *key) {
            QQuickItem *chip = probe.item(QString::fromLatin1(key));
            return chip ? QQmlProperty(chip, QStringLiteral("Accessible.name"), qmlContext(chip)).read().toString()
                        : QString();
        };
        const struct {
            const char *key;
            QString name;
        } cases[] = {
            {"chip-live", QString::fromUtf8(language.live) + QStringLiteral(" \u206612\u2069")},
            {"chip-movies", QString::fromUtf8(language.movies) + QStringLiteral(" \u2066999+\u2069")},
            {"chip-series", QString::fromUtf8(language.series)},
        };
        for (const auto &c : cases)
            EXPECT_EQ(nameOf(c.key), c.name) << c.key;
        // The badge and the name say the same count.
        EXPECT_TRUE(nameOf("chip-movies").endsWith(must(probe, "chip-movies-count-text").text.value_or(QString())));
    }
}

TEST(LibraryKit, ChipsSheetSnackbarAndSkeletonsInEveryLanguage)
{
    QStringList shots;
    for (const KitLanguage &language : kKitLanguages) {
        SCOPED_TRACE(language.code);
        // Declared before the service and the harness, and so destroyed after both, because the
        // service gets its timers from this object's factory.
        test::ManualKeyTimers timers;
        // The override makes the harness use this very instance, so the test can call show() and
        // replace() directly and watch the result in the window, with time moving only through
        // timers.advance().
        auto snackbar = std::make_shared<SnackbarService>(timers.factory());
        UiHarness ui(inLanguage(language.code, {.overrides = {snackbarServiceProvider().overrideWithValue(snackbar)}}));
        KeyScript keys(ui.window());
        auto sample = mountKitSample(ui, language);
        ASSERT_TRUE(sample);
        ui.settle();

        // The chips.
        {
            // The probe and the references taken from it stay inside this block; the keys sent
            // afterwards change the focus, and later checks probe the window again.
            UiProbe probe(ui.window());
            const ProbedItem &live = must(probe, "chip-live");
            const ProbedItem &movies = must(probe, "chip-movies");
            const ProbedItem &series = must(probe, "chip-series");
            const ProbedItem &compact = must(probe, "chip-compact");
            EXPECT_TRUE(live.activeFocus) << "the chip asked for the first focus has it";
            EXPECT_EQ(textOf(probe, "chip-live-label"), QString::fromUtf8(language.live));
            // The raw text is compared here, not the one from textOf(), so that the isolates
            // around the number are part of the check.
            EXPECT_EQ(must(probe, "chip-live-count-text").text, QStringLiteral("\u206612\u2069"));
            EXPECT_EQ(must(probe, "chip-movies-count-text").text, QStringLiteral("\u2066999+\u2069"));
            EXPECT_FALSE(test::shown(probe, "chip-series-count")) << "no count, no badge";
            EXPECT_TRUE(test::shown(probe, "chip-live-icon"));
            EXPECT_FALSE(test::shown(probe, "chip-compact-icon")) << "a compact chip has no icon";
            // The minimum height of 48 holds for the compact chip and the disabled one as well.
            for (const ProbedItem *chip : {&live, &movies, &series, &compact})
                EXPECT_GE(chip->rect.height(), 48);
            auto *seriesItem = probe.item(QStringLiteral("chip-series"));
            EXPECT_FALSE(seriesItem->isEnabled()) << "without an action";
            EXPECT_NEAR(seriesItem->opacity(), 0.38, 0.005);
            const ProbedItem &compactLabel = must(probe, "chip-compact-label");
            // The gap is measured from the edge where reading starts. With a chip from 100 to 200,
            // a label starting at 112 gives 112 - 100 = 12 in English; in Arabic a label ending at
            // 188 gives 200 - 188 = 12.
            const qreal startGap = language.mirrored ? compact.rect.right() - compactLabel.rect.right()
                                                     : compactLabel.rect.left() - compact.rect.left();
            EXPECT_NEAR(startGap, 12, 1);
            const ProbedItem &liveIcon = must(probe, "chip-live-icon");
            // The same measure for a full chip, up to its icon this time, since the icon comes
            // before the label; the expected gap is 16 instead of the compact chip's 12.
            const qreal liveGap =
                language.mirrored ? live.rect.right() - liveIcon.rect.right() : liveIcon.rect.left() - live.rect.left();
            EXPECT_NEAR(liveGap, 16, 1);
            // The row follows the writing direction.
            EXPECT_EQ(live.rect.center().x() < movies.rect.center().x(), !language.mirrored);
            EXPECT_EQ(live.mirrored, language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("library-kit-chips-%1").arg(language.code));
        }
        // No key moves the focus first: the live chip already has it, so Return must activate that
        // one.
        keys.send(QStringLiteral("Return"));
        EXPECT_EQ(sample->property("last").toString(), QStringLiteral("live"));
        // In English and French the focus moves from live to movies before Return. In Arabic live
        // is already the rightmost chip, so Right has nowhere to go and Return activates live a
        // second time.
        keys.send(QStringLiteral("Right Return"));
        EXPECT_EQ(sample->property("last").toString(),
                  language.mirrored ? QStringLiteral("live") : QStringLiteral("movies"))
            << "Right goes towards the end of the row: the left in Arabic";
        // In Arabic "last" reads live after both activations, so only this count proves that the
        // second Return arrived.
        EXPECT_EQ(sample->property("activations").toInt(), 2);

        // The options sheet.
        std::optional<std::optional<int>> answer;
        // The answer has two levels: the outer optional is empty while the sheet is open, the
        // inner one is empty when it was dismissed, and otherwise holds the row's index. A QCoro
        // task starts running when it is called, so ask() opens the sheet at once. The coroutine
        // reads its captures through the lambda object, so ask must live until the answer is in.
        auto ask = [&]() -> QCoro::Task<void> {
            OptionsSheet sheet{QString::fromUtf8(language.sheetHeading),
                               {{QStringLiteral("info"), QString::fromUtf8(language.details), false},
                                {QStringLiteral("delete"), QString::fromUtf8(language.remove), true}}};
            auto shown = openOptionsSheet(ui.container(), std::move(sheet));
            answer = co_await shown;
        };
        // Each script opens a new sheet and ends it another way: Return takes row 0, Escape takes
        // none, and Down Return takes row 1.
        for (const char *script : {"Return", "Escape", "Down Return"}) {
            SCOPED_TRACE(script);
            // Without the reset, the answer of the previous script would end the wait after the
            // keys at once, before the new sheet has answered.
            answer.reset();
            auto asked = ask();
            // Being visible is not enough: keys sent before the first row has the focus would go
            // to another item. Each poll builds a new probe to see the current state.
            ASSERT_TRUE(test::waitUntil([&] {
                UiProbe probe(ui.window());
                const ProbedItem *row = probe.find(QStringLiteral("options-sheet-row-0"));
                return row && row->visible && row->activeFocus;
            }));
            // A Qt Quick popup is a QObject but not a QQuickItem, so it is looked up by object
            // name among the children of the root objects; the first match is kept.
            QObject *popup = nullptr;
            for (QObject *root : ui.engine().rootObjects())
                if (!popup)
                    popup = root->findChild<QObject *>(QStringLiteral("options-sheet-frame-popup"));
            ASSERT_TRUE(popup);
            // Waits for full opacity, so that neither the measurements nor the screenshot catch
            // the sheet halfway through its opening.
            ASSERT_TRUE(test::waitUntil([&] { return popup->property("opacity").toReal() == 1.0; }));
            ui.settle();
            // The geometry is the same for each script, so it is measured and photographed once.
            // The std::string makes this a comparison of contents; two const char pointers would
            // be compared as addresses.
            if (std::string(script) == "Return") {
                UiProbe probe(ui.window());
                const ProbedItem &sheet = must(probe, "options-sheet");
                const QRectF window(QPointF(0, 0), QSizeF(ui.window()->size()));
                // The y axis points down, so a top edge beyond the window's centre means the whole
                // sheet lies in the lower half.
                EXPECT_GT(sheet.rect.top(), window.center().y()) << "at the bottom";
                EXPECT_NEAR(sheet.rect.center().x(), window.center().x(), 1);
                EXPECT_EQ(textOf(probe, "options-sheet-title"), QString::fromUtf8(language.sheetHeading));
                EXPECT_EQ(textOf(probe, "options-sheet-row-1-label"), QString::fromUtf8(language.remove));
                EXPECT_EQ(must(probe, "options-sheet-row-1-label").mirrored, language.mirrored);
                shots << test::saveScreenshot(ui.window(), QStringLiteral("options-sheet-%1").arg(language.code));
            }
            keys.send(QString::fromLatin1(script));
            // Only the outer optional is awaited. After Escape it holds an empty inner one, which
            // is a valid answer and must not be taken for a sheet that is still open.
            ASSERT_TRUE(test::waitUntil([&] { return answer.has_value(); }));
            const std::optional<int> expected = std::string(script) == "Return"   ? std::optional<int>(0)
                                                : std::string(script) == "Escape" ? std::nullopt
                                                                                  : std::optional<int>(1);
            EXPECT_EQ(*answer, expected);
            ui.settle();
            // The old sheet has to be gone before the next script runs, otherwise the wait for a
            // focused first row could be met by the sheet that is closing.
            EXPECT_FALSE(test::dialogOpen(ui));
            EXPECT_FALSE(test::shown(UiProbe(ui.window()), "options-sheet-row-0"));
        }

        // A destructive confirmation fills its confirming button in the
        // danger colours; "Cancel" still takes the focus first.
        {
            std::optional<bool> confirmed;
            // The same pattern as the sheet: confirmed stays empty while the dialog is open, so a
            // refusal, which is false, can be told from no answer yet.
            auto confirm = [&]() -> QCoro::Task<void> {
                auto shown =
                    showConfirmDialog(ui.container(), DialogRequest{.title = QString::fromUtf8(language.remove),
                                                                    .confirmLabel = QString::fromUtf8(language.remove),
                                                                    .look = {.danger = true}});
                confirmed = co_await shown;
            };
            auto asked = confirm();
            ASSERT_TRUE(test::dialogShown(ui));
            UiProbe probe(ui.window());
            // The fill colour is a property of the QML object, so the check needs the item itself
            // and not its probed copy.
            QQuickItem *button = probe.item(QStringLiteral("confirm-dialog-confirm"));
            ASSERT_TRUE(button);
            EXPECT_EQ(button->property("fill").value<QColor>(), lightScheme().error);
            EXPECT_TRUE(must(probe, "confirm-dialog-cancel").activeFocus);
            // Escape has to count as a refusal, so that leaving a destructive question never
            // confirms it.
            keys.send(QStringLiteral("Escape"));
            ASSERT_TRUE(test::waitUntil([&] { return confirmed.has_value(); }));
            EXPECT_FALSE(*confirmed);
        }

        // The snackbar: a replacement shows alone; an action keeps it up.
        snackbar->show(QStringLiteral("queued"));
        // Three messages arrive before the window settles: one queued by show() and two by
        // replace(). Only the last may be seen, and the check after the timer has run out shows
        // that "queued" was dropped too and not just put off.
        snackbar->replace(QStringLiteral("first"));
        snackbar->replace(QString::fromUtf8(language.removed));
        ui.settle();
        EXPECT_EQ(textOf(UiProbe(ui.window()), "snackbar-message"), QString::fromUtf8(language.removed));
        EXPECT_FALSE(test::shown(UiProbe(ui.window()), "snackbar-action"));
        // Advancing by exactly kShowMs must be enough to take the message down.
        timers.advance(SnackbarService::kShowMs);
        ui.settle();
        EXPECT_FALSE(test::shown(UiProbe(ui.window()), "snackbar")) << "nothing queued comes back";

        int undone = 0;
        snackbar->replace(QString::fromUtf8(language.removed),
                          SnackbarAction{QString::fromUtf8(language.undo), [&] { ++undone; }});
        ui.settle();
        // One millisecond more than the time that took down the message without an action, so a
        // bar still standing here is kept by its action and not by a timer yet to fire.
        timers.advance(SnackbarService::kShowMs + 1);
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_TRUE(test::shown(probe, "snackbar")) << "an action waits for the user";
            EXPECT_EQ(textOf(probe, "snackbar-action-label"), QString::fromUtf8(language.undo));
            EXPECT_TRUE(test::shown(probe, "snackbar-dismiss"));
            EXPECT_FALSE(must(probe, "snackbar-action").activeFocus) << "never focused by itself";
            const ProbedItem &bar = must(probe, "snackbar");
            EXPECT_TRUE(bar.rect.contains(must(probe, "snackbar-action").rect));
            EXPECT_TRUE(bar.rect.contains(must(probe, "snackbar-message").rect));
            // The action stands at the end of the bar. Its centre is left of the message's only in
            // a mirrored layout, so the comparison must equal mirrored.
            EXPECT_EQ(must(probe, "snackbar-action").rect.center().x() <
                          must(probe, "snackbar-message").rect.center().x(),
                      language.mirrored);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(), QStringLiteral("snackbar-action-%1").arg(language.code));
            clickCentre(ui.window(), must(probe, "snackbar-action"));
        }
        ui.settle();
        // The one click must run the action exactly once, and it closes the bar as well.
        EXPECT_EQ(undone, 1);
        EXPECT_FALSE(test::shown(UiProbe(ui.window()), "snackbar"));

        // The skeleton grids: one shimmer each, none under reduce motion.
        {
            UiProbe probe(ui.window());
            for (const char *key : {"sample-posters", "sample-channels"}) {
                // The cast gives null when the item is missing or is not a SkeletonClock, and the
                // assertion then stops the test before the pointer is used.
                auto *grid = qobject_cast<SkeletonClock *>(probe.item(QString::fromLatin1(key)));
                ASSERT_TRUE(grid) << key;
                EXPECT_TRUE(grid->ownsAnimation()) << key;
                // The grid runs the one animation and the clocks nested in it must not run their
                // own. The list cannot contain the grid itself, as the line above requires the
                // opposite of it.
                for (SkeletonClock *inner : test::skeletonClocksUnder(grid))
                    EXPECT_FALSE(inner->ownsAnimation()) << key;
            }
            // Cells are numbered from 0, so a cell 5 without a cell 6 means that the channel grid
            // ends after six cells. The absent cell is looked up with find(), which can return
            // null.
            EXPECT_TRUE(test::shown(probe, "sample-posters-cell-4"));
            EXPECT_TRUE(test::shown(probe, "sample-channels-cell-5"));
            EXPECT_FALSE(probe.find(QStringLiteral("sample-channels-cell-6")));
        }
        // The setting changes while the grids are on screen, so the clocks already mounted have to
        // react to it; nothing is mounted again.
        ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
        ui.settle();
        for (SkeletonClock *clock : test::skeletonClocksUnder(sample))
            EXPECT_FALSE(clock->animated());
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // Each language adds three shots, for the chips, the sheet and the snackbar, so the list holds
    // them language by language. A failed ASSERT leaves the test earlier and no contact sheet is
    // saved.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("library-kit-sheet"), 3).isEmpty());
}

// ---- the expired-account banner ---------------------------------------------

constexpr qint64 kNowMicros = 1'765'000'000'000'000LL;
// A day in microseconds: 86,400 seconds times 1,000,000. It is added to or taken from kNowMicros,
// which the harness gets as its clock, so the cases don't depend on the real date.
constexpr qint64 kDayMicros = 86'400'000'000LL;

// A null status or an empty expiry leaves that field at its default, so a test can let the status
// or the date decide alone.
AccountInfo accountOf(const char *status, std::optional<qint64> expires)
{
    AccountInfo account;
    if (status)
        account.status = QString::fromUtf8(status);
    if (expires)
        account.expDate = utcFromMicros(*expires);
    return account;
}

// Only the fields that fit the kind are filled: the server and user name for Xtream, the list's
// URL for any other kind. The URLs point to the local machine, so the test relies on no outside
// server.
Playlist playlistOf(const char *uid, PlaylistKind kind, std::optional<AccountInfo> account, bool blocked = false)
{
    Playlist p;
    p.uid = QString::fromLatin1(uid);
    p.kind = kind;
    p.name = QStringLiteral("Playlist ") + p.uid;
    if (kind == PlaylistKind::xtream) {
        p.baseUrl = QStringLiteral("http://127.0.0.1:9/");
        p.username = QStringLiteral("viewer");
    } else {
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/list.m3u");
    }
    p.account = std::move(account);
    p.authBlocked = blocked;
    return p;
}

// Writes through the DAO into the same database that the harness reads. Activating is a second
// step, so a playlist added with active false leaves the current one in place. The returned row id
// is what the later DAO calls need.
qint64 addPlaylist(UiHarness &ui, Playlist playlist, bool active)
{
    PlaylistsDao dao(*ui.container().read(catalogDatabaseProvider()));
    const qint64 id = test::runTask(dao.insertPlaylist(std::move(playlist)));
    if (active)
        test::runTask(dao.setActivePlaylist(id));
    return id;
}

QPointer<QQuickItem> mountNotice(UiHarness &ui, bool compact, qreal innerWidth)
{
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/ExpiryNoticeSample.qml"),
                                {{QStringLiteral("compact"), compact}, {QStringLiteral("innerWidth"), innerWidth}});
}

// Settles before it probes, so each poll of a waitUntil around it lets pending updates reach the
// window first.
bool bannerShown(UiHarness &ui)
{
    ui.settle();
    return test::shown(UiProbe(ui.window()), "expiryBanner");
}

TEST(AccountExpiredNotice, ShownOnlyForAnExpiredXtreamAccountOfTheActivePlaylist)
{
    // Each case isolates one rule. The status is matched without regard to case or outer spaces
    // and wins over a future date; an expiry equal to the clock already counts as expired. The M3U
    // and blocked entries carry an expired status and a past date, so only their kind or the block
    // keeps the banner away.
    const struct {
        const char *name;
        Playlist playlist;
        bool shown;
    } cases[] = {
        {"an M3U playlist never",
         playlistOf("m3u", PlaylistKind::m3uUrl, accountOf("Expired", kNowMicros - kDayMicros)), false},
        {"Xtream without account", playlistOf("none", PlaylistKind::xtream, std::nullopt), false},
        {"status \" EXPIRED \" with a future date",
         playlistOf("status", PlaylistKind::xtream, accountOf(" EXPIRED ", kNowMicros + kDayMicros)), true},
        {"\"Active\" expiring exactly now", playlistOf("now", PlaylistKind::xtream, accountOf("Active", kNowMicros)),
         true},
        {"\"Active\" expiring tomorrow",
         playlistOf("later", PlaylistKind::xtream, accountOf("Active", kNowMicros + kDayMicros)), false},
        {"a blocked login",
         playlistOf("blocked", PlaylistKind::xtream, accountOf("Expired", kNowMicros - kDayMicros), true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui({.now = utcFromMicros(kNowMicros)});
        addPlaylist(ui, c.playlist, true);
        auto sample = mountNotice(ui, false, 800);
        ASSERT_TRUE(sample);
        ASSERT_TRUE(test::waitUntil([&] { return bannerShown(ui) == c.shown; }));
        // This is the notice around the banner. It exists even while the banner is hidden, so its
        // height can be read in both cases.
        auto *notice = sample->findChild<QQuickItem *>(QStringLiteral("sample-notice"));
        ASSERT_TRUE(notice);
        if (!c.shown) {
            EXPECT_DOUBLE_EQ(notice->implicitHeight(), 0) << "no room at all";
        }
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }

    // Switching the active playlist hides it without a reload; a refresh
    // that stores a valid account does too, and an expired one brings it back.
    UiHarness ui({.now = utcFromMicros(kNowMicros)});
    // One microsecond before the clock, the smallest step into the past, with the status "Active",
    // so the date alone makes it expired.
    const qint64 expired =
        addPlaylist(ui, playlistOf("old", PlaylistKind::xtream, accountOf("Active", kNowMicros - 1)), true);
    const qint64 valid =
        addPlaylist(ui, playlistOf("new", PlaylistKind::xtream, accountOf("Active", kNowMicros + kDayMicros)), false);
    auto sample = mountNotice(ui, true, 800);
    ASSERT_TRUE(sample);
    ASSERT_TRUE(test::waitUntil([&] { return bannerShown(ui); }));
    // Remembers the object itself. The comparison at the end fails if the notice was destroyed and
    // built again during the changes, even if the new one looks the same.
    QPointer<QQuickItem> notice = sample->findChild<QQuickItem *>(QStringLiteral("sample-notice"));
    PlaylistsDao dao(*ui.container().read(catalogDatabaseProvider()));
    test::runTask(dao.setActivePlaylist(valid));
    ASSERT_TRUE(test::waitUntil([&] { return !bannerShown(ui); }));
    test::runTask(dao.setActivePlaylist(expired));
    ASSERT_TRUE(test::waitUntil([&] { return bannerShown(ui); }));
    // The expired playlist stays the active one and only its stored account changes, so this
    // covers the refresh and not another switch.
    test::runTask(dao.updateAccount(expired, accountOf("Active", kNowMicros + kDayMicros), std::nullopt));
    ASSERT_TRUE(test::waitUntil([&] { return !bannerShown(ui); }));
    // The login is blocked while the account is still valid, and only then is the expired status
    // stored, so at no point is there an expired account without a block that would bring the
    // banner up.
    test::runTask(dao.markAuthBlocked(expired));
    test::runTask(dao.updateAccount(expired, accountOf("Expired", std::nullopt), std::nullopt));
    ui.settle();
    EXPECT_FALSE(bannerShown(ui)) << "a refused login is reported elsewhere";
    EXPECT_EQ(notice.data(), sample->findChild<QQuickItem *>(QStringLiteral("sample-notice"))) << "not reloaded";
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

TEST(AccountExpiredNotice, BothFormsOnBothSidesOf560AndTheButtonReplacesTheLocation)
{
    QStringList shots;
    for (const KitLanguage &language : kKitLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code, {.now = utcFromMicros(kNowMicros)}));
        addPlaylist(ui, playlistOf("x", PlaylistKind::xtream, accountOf("Expired", std::nullopt)), true);
        for (const bool compact : {false, true}) {
            // The two widths lie just below and exactly on the limit: 559 must still stack the
            // button under the texts, 560 must already put it beside them.
            for (const qreal inner : {559.0, 560.0}) {
                SCOPED_TRACE(testing::Message() << (compact ? "compact " : "full ") << inner);
                auto sample = mountNotice(ui, compact, inner);
                ASSERT_TRUE(sample);
                ASSERT_TRUE(test::waitUntil([&] { return bannerShown(ui); }));
                UiProbe probe(ui.window());
                const ProbedItem &frame = must(probe, "expiryBanner");
                const ProbedItem &icon = must(probe, "expiryBanner-icon");
                const ProbedItem &title = must(probe, "expiryBanner-title");
                const ProbedItem &message = must(probe, "expiryBanner-message");
                const ProbedItem &button = must(probe, "expiryBannerAction");
                // The inner width leaves out the padding of 16 on each side, so 559 gives a frame
                // of 591 and 560 one of 592.
                EXPECT_NEAR(frame.rect.width(), inner + 32, 0.5);
                EXPECT_EQ(textOf(probe, "expiryBanner-title"), QString::fromUtf8(language.title));
                EXPECT_EQ(textOf(probe, "expiryBannerAction-label"), QString::fromUtf8(language.action));
                EXPECT_FALSE(button.activeFocus) << "no initial focus";
                const qreal padding = compact ? 8 : 16;
                // The top gap is taken from whichever of icon and title starts higher, as either
                // may be the taller one in the row.
                EXPECT_NEAR(std::min(icon.rect.top(), title.rect.top()) - frame.rect.top(), padding, 12);
                // The start side: the left, the right in Arabic.
                const qreal iconStart =
                    language.mirrored ? frame.rect.right() - icon.rect.right() : icon.rect.left() - frame.rect.left();
                EXPECT_NEAR(iconStart, 16, 0.5);
                EXPECT_EQ(frame.mirrored, language.mirrored);
                if (inner >= 560) {
                    // One row: the button at the end, beside the texts.
                    EXPECT_LT(button.rect.top(), message.rect.bottom());
                    // The end side is the opposite of the icon's: the right edge, or the left one
                    // in Arabic.
                    const qreal buttonEnd = language.mirrored ? button.rect.left() - frame.rect.left()
                                                              : frame.rect.right() - button.rect.right();
                    EXPECT_NEAR(buttonEnd, 16, 0.5);
                } else {
                    // The button under the texts, at the start side.
                    EXPECT_GE(button.rect.top(), std::max(icon.rect.bottom(), message.rect.bottom()) + 11.5);
                    const qreal buttonStart = language.mirrored ? frame.rect.right() - button.rect.right()
                                                                : button.rect.left() - frame.rect.left();
                    EXPECT_NEAR(buttonStart, 16, 0.5);
                }
                EXPECT_TRUE(frame.rect.contains(button.rect));
                EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
                shots << test::saveScreenshot(ui.window(), QStringLiteral("expiry-banner-%1-%2-%3")
                                                               .arg(compact ? "compact" : "full")
                                                               .arg(int(inner))
                                                               .arg(language.code));
                // The page must go before the next form is mounted, otherwise the next probe would
                // find two banners under the same key. The screenshot has been taken by then.
                delete sample.data();
            }
        }

        // The button replaces the location: Back does not come back.
        ui.router().pushLocation(QStringLiteral("/about"));
        ui.settle();
        // The location under the banner, kept to check after Escape that it has left the history.
        const QString covered = ui.router().location();
        auto sample = mountNotice(ui, false, 800);
        ASSERT_TRUE(test::waitUntil([&] { return bannerShown(ui); }));
        clickCentre(ui.window(), must(UiProbe(ui.window()), "expiryBannerAction"));
        ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/playlists"); }));
        // Escape acts as Back here. Had the button pushed /playlists on top of /about, this would
        // lead back to the covered location; after a replacement it leads elsewhere.
        KeyScript(ui.window()).send(QStringLiteral("Escape"));
        ui.settle();
        EXPECT_NE(ui.router().location(), covered);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("expiry-banner-sheet"), 4).isEmpty());
}

TEST(AccountExpiredNotice, TheLiveScreenPlacesTheCompactFormAboveItsBodies)
{
    QStringList shots;
    for (const KitLanguage &language : kKitLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(
            inLanguage(language.code, {.now = utcFromMicros(kNowMicros), .location = QStringLiteral("/live")}));
        // The live screen is already open when the playlist is stored, so the banner has to come
        // up from the database change.
        addPlaylist(ui, playlistOf("x", PlaylistKind::xtream, accountOf("Expired", std::nullopt)), true);
        ASSERT_TRUE(test::waitUntil([&] { return bannerShown(ui); }));
        ASSERT_TRUE(test::waitUntil([&] { return test::shown(UiProbe(ui.window()), "live-body"); }));
        ui.settle();
        UiProbe probe(ui.window());
        const ProbedItem &frame = must(probe, "expiryBanner");
        const ProbedItem &body = must(probe, "live-body");
        EXPECT_LE(frame.rect.bottom(), body.rect.top() + 0.5) << "above the bodies";
        // Laid out once the page had its width: one row, the button at the end
        // and no wider than half the row.
        const ProbedItem &title = must(probe, "expiryBanner-title");
        const ProbedItem &button = must(probe, "expiryBannerAction");
        EXPECT_GT(title.rect.width(), 200);
        // The 32 is the padding on both sides: in a frame 1032 wide the row has 1000, and the
        // button may take up to 500, plus half a pixel for rounding.
        EXPECT_LE(button.rect.width(), (frame.rect.width() - 32) / 2 + 0.5);
        EXPECT_LT(button.rect.top(), title.rect.bottom());
        EXPECT_EQ(button.rect.center().x() < title.rect.center().x(), language.mirrored);
        EXPECT_TRUE(test::shown(probe, "expiryBannerAction"));
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QStringLiteral("live-expired-%1").arg(language.code));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // One shot per language here, so the 3 passed along matches the three languages of the table.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("live-expired-sheet"), 3).isEmpty());
}

} // namespace
} // namespace torvel::library_kit_test
