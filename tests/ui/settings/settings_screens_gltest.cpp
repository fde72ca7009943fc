// The General settings screen in the real window over a real settings file:
// the stored values shown, the television's first focus, the language
// picked by keys switching the whole window at once (same page, mirrored,
// Arabic texts), the device's language followed, and a pick of the current
// start screen written again; screenshots in English, French, Arabic and on
// a television.

#include "data/catalog_database.h"
#include "data/database_providers.h"
#include "data/epg_dao.h"
#include "data/table_updates.h"
#include "frame/settings/settings_store.h"
#include "player/subtitle_look.h"
#include "sources/playlists_dao.h"
#include "ui/focus/list_position_memory.h"
#include "ui/player/subtitle_view.h"
#include "ui/settings/settings_texts.h"
#include "ui/settings/storage_usage.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/routes/app_router.h"
#include "ui/support/focus_walk.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QCoroSignal>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::dialogOpen;
using test::dialogShown;
using test::KeyScript;
using test::must;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// The harness on a settings page with these stored settings.
UiHarnessOptions settingsPageAt(const char *location, std::map<QString, QString> settings,
                                FormFactor formFactor = FormFactor::desktop,
                                QString systemLocale = QStringLiteral("en_US.UTF-8"))
{
    UiHarnessOptions options;
    options.location = QString::fromLatin1(location);
    // The values are the stored text of each setting, so a string carries its own quotes: "\"fr\""
    // for a language, but a bare 30 or false for a number or a switch. The tests compare
    // cachedText with the same form.
    options.settings = std::move(settings);
    options.formFactor = formFactor;
    options.systemLocale = std::move(systemLocale);
    return options;
}

// The system locale matters when no language is stored, because the window then follows the
// device. The American default gives the English texts that most callers expect; the case of a
// French device passes its own.
UiHarnessOptions generalAt(std::map<QString, QString> settings, FormFactor formFactor = FormFactor::desktop,
                           QString systemLocale = QStringLiteral("en_US.UTF-8"))
{
    return settingsPageAt("/settings/general", std::move(settings), formFactor, std::move(systemLocale));
}

// Opens the focused choice tile's picker (on `focused`) and dismisses it
// with Escape: nothing is written.
void escapePickerWritesNothing(UiHarness &ui, KeyScript &keys, const QSignalSpy &writes, const char *focused)
{
    keys.send(QStringLiteral("Return"));
    // A failed ASSERT leaves this helper but not the test that called it, so the caller goes on
    // with its next keys after the failure is recorded.
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QString::fromLatin1(focused));
    keys.send(QStringLiteral("Escape"));
    EXPECT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
    ui.settle();
    // The spy counts from the moment the caller made it, so this helper must run before the test's
    // first intended write. The settle before it gives a late write the time to show up.
    EXPECT_EQ(writes.count(), 0);
}

// An item without a text reads as an empty string, so a comparison fails with a readable
// difference and no empty optional is opened.
QString generalText(const test::UiProbe &probe, const char *key) { return must(probe, key).text.value_or(QString()); }

// Settings chosen on the rail by keys, left for Home and chosen again (a
// desktop and a television, both mirrorings): each time the arrow towards
// the page reaches "General", never the back arrow; the page is reached and
// left both ways.
TEST(SettingsHome, EachVisitFromTheRailHandsTheFocusToGeneral)
{
    for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "ar"}) {
            SCOPED_TRACE(std::string(language) + (form == FormFactor::tv ? " tv" : " desktop"));
            // The memory of list positions is a single instance that outlives each harness. The
            // rail's entry is put back to 0 before the window is built; otherwise a round would
            // start from the place where the round before it left the rail.
            ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 0);
            UiHarness ui(settingsPageAt(
                "/home", {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}}, form));
            // The rail's items are named by form factor and index: 7 opens the settings and 0 goes
            // home. The prefix alone is also used below to ask whether the focus is still
            // somewhere on the rail.
            const QString rail = QLatin1String(form == FormFactor::tv ? "tvDestination" : "desktopDestination");
            // In Arabic the rail stands on the right, so the page lies to its left and the arrow
            // turns round.
            const QString toPage = QLatin1String(QLatin1String(language) == QLatin1String("ar") ? "Left" : "Right");
            // The second visit finds the state that the first one left behind, a case that a
            // single visit cannot show: a focus remembered on the page must not replace "General".
            for (int visit = 1; visit <= 2; ++visit) {
                SCOPED_TRACE(visit);
                ASSERT_TRUE(test::openByKeys(ui, rail + u'7'));
                ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "settings-row-general"); }));
                ui.settleWatches();
                // The page may already have taken the focus when it opened. The arrow is sent only
                // while the rail still has it, since one more arrow from "General" would move on
                // into the page and fail the check for the wrong reason.
                if (UiProbe(ui.window()).focusKey().startsWith(rail))
                    KeyScript(ui.window()).send(toPage);
                EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-row-general"));
                // The walk moves the focus about, so it comes after the check of the first
                // landing. It shows the other half of the rule: the back arrow is not where a
                // visit starts, yet it can be reached by keys.
                if (visit == 2) {
                    const test::FocusWalkResult walk = test::walkFocus(ui, {.page = test::topScreen(ui)});
                    EXPECT_TRUE(walk.faults.isEmpty()) << walk.faults.join('\n').toStdString();
                    EXPECT_TRUE(walk.reached.contains(QStringLiteral("settings-home-bar-back")));
                }
                // Going home closes the round by keys as well, and the wait for the location makes
                // sure that the next visit really starts from another page.
                ASSERT_TRUE(test::openByKeys(ui, rail + u'0'));
                ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == u"/home"; }));
                ui.settleWatches();
            }
        }
    }
}

// Each case builds a harness of its own, so stored values, form factor and device language do not
// leak from one case into the next. A case without a shot name is checked in full but not
// pictured: the five cases leave four pictures on the sheet.
TEST(GeneralSettings, ShowsTheStoredValuesInEveryLanguage)
{
    struct Case {
        const char *name;
        std::map<QString, QString> settings;
        FormFactor formFactor;
        const char *systemLocale;
        const char *title;
        const char *languagePill;
        const char *startPill;
        const char *shot;
    };
    const Case cases[] = {
        // A stored language outside the four reads as the device's.
        {"a stored de",
         {{QStringLiteral("locale"), QStringLiteral("\"de\"")},
          {QStringLiteral("startScreen"), QStringLiteral("\"live\"")}},
         FormFactor::desktop,
         "en_US.UTF-8",
         "General",
         "Device language",
         "Live TV",
         "settings-general-en"},
        {"French",
         {{QStringLiteral("locale"), QStringLiteral("\"fr\"")}},
         FormFactor::desktop,
         "en_US.UTF-8",
         "Général",
         "Français",
         "Accueil",
         "settings-general-fr"},
        {"Arabic",
         {{QStringLiteral("locale"), QStringLiteral("\"ar\"")}},
         FormFactor::desktop,
         "en_US.UTF-8",
         "عام",
         "العربية",
         "الرئيسية",
         "settings-general-ar"},
        // The device language of a French platform gives French.
        {"the device's French",
         {},
         FormFactor::desktop,
         "fr_FR.UTF-8",
         "Général",
         "Langue de l’appareil",
         "Accueil",
         nullptr},
        {"television",
         {},
         FormFactor::tv,
         "en_US.UTF-8",
         "General",
         "Device language",
         "Home",
         "settings-general-en-tv"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui(generalAt(c.settings, c.formFactor, QString::fromLatin1(c.systemLocale)));
        ui.settle();
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_EQ(generalText(probe, "settings-general-bar-title"), QString::fromUtf8(c.title));
        EXPECT_EQ(generalText(probe, "settings-app-language-pill-label"), QString::fromUtf8(c.languagePill));
        EXPECT_EQ(generalText(probe, "settings-start-screen-pill-label"), QString::fromUtf8(c.startPill));
        EXPECT_TRUE(shown(probe, "settings-clock24h-switch"));
        EXPECT_TRUE(probe.item(QStringLiteral("settings-clock24h-switch"))->property("checked").toBool())
            << "the 24-hour clock is on by default";
        EXPECT_FALSE(probe.item(QStringLiteral("settings-reduce-motion-switch"))->property("checked").toBool());
        // Only a television gives the language tile the page's first focus
        // (the rail has the window's until Right).
        for (const char *row :
             {"settings-app-language", "settings-start-screen", "settings-clock24h", "settings-reduce-motion"}) {
            // Two kinds of focus are told apart here. focusKey names the item that receives the
            // window's keys, and that is none of the four rows yet. An item's focus property marks
            // the choice inside its own focus scope, so it can be true for the language tile while
            // the rail still holds the keys.
            EXPECT_NE(probe.focusKey(), QString::fromLatin1(row));
            const bool first = c.formFactor == FormFactor::tv && QLatin1String(row) == "settings-app-language";
            EXPECT_EQ(probe.item(QString::fromLatin1(row))->property("focus").toBool(), first) << row;
        }
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        if (c.shot)
            shots << test::saveScreenshot(ui.window(), QString::fromLatin1(c.shot));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("settings-general-sheet"), 2).isEmpty());
}

// "العربية" picked by keys: the same page, mirrored at once, in Arabic, the
// focus back on the tile.
TEST(GeneralSettings, PickingArabicMirrorsTheWindowOnTheSamePage)
{
    UiHarness ui(generalAt({}, FormFactor::tv));
    ui.settle();
    ui.settle();
    // The page's id and location are noted before the change, and the tile's pointer a little
    // later. If all three are the same afterwards, the page was translated and mirrored in place;
    // a page built anew could show the same texts but would fail these comparisons.
    const auto pageId = ui.router().topPageId();
    const QString location = ui.router().location();
    KeyScript keys(ui.window());
    // The television starts with the focus on the rail; this arrow enters the page, which hands
    // the keys to its language tile.
    keys.send(QStringLiteral("Right"));
    ui.settle();
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-app-language"));
    // Kept for a comparison of addresses and not read through later, because a page built anew
    // would have deleted the item behind it.
    QQuickItem *tileBefore = UiProbe(ui.window()).item(QStringLiteral("settings-app-language"));
    keys.send(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    {
        UiProbe probe(ui.window());
        EXPECT_EQ(probe.focusKey(), QStringLiteral("choice-dialog-option-0")) << "Device language is current";
        EXPECT_EQ(generalText(probe, "choice-dialog-option-2-label"), QStringLiteral("العربية"));
    }
    // The picker opened on index 0, the current choice, so two Downs go over 1 to 2, the option
    // whose Arabic label was just checked, and Return takes it.
    keys.send(QStringLiteral("Down Down Return"));
    EXPECT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
    // The closing of the dialog does not prove that the value is stored, so the test also waits
    // for the store to hold the new text before it looks at the mirrored page.
    EXPECT_TRUE(test::waitUntil(
        [&] { return ui.settings().cachedText(QStringLiteral("locale")) == QStringLiteral("\"ar\""); }));
    ui.settle();
    ui.settle();
    UiProbe probe(ui.window());
    EXPECT_EQ(ui.router().topPageId(), pageId);
    EXPECT_EQ(ui.router().location(), location);
    EXPECT_EQ(probe.item(QStringLiteral("settings-app-language")), tileBefore) << "the same page objects";
    EXPECT_EQ(generalText(probe, "settings-general-bar-title"), QStringLiteral("عام"));
    EXPECT_EQ(generalText(probe, "settings-app-language-pill-label"), QStringLiteral("العربية"));
    EXPECT_TRUE(must(probe, "settings-app-language").mirrored);
    // The middle of the rail lies beyond half the window's width only when the shell around the
    // page has turned as well, not just the page.
    EXPECT_GT(must(probe, "tvRail").rect.center().x(), ui.window()->width() / 2.0) << "the rail on the right";
    EXPECT_EQ(probe.focusKey(), QStringLiteral("settings-app-language"));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// On the desktop too, a language picked by keys leaves the focus on the
// language tile of the same page, whichever way the window turns; the next
// Down goes on from there.
TEST(GeneralSettings, AfterALanguageChangeTheFocusStaysOnTheLanguageTile)
{
    UiHarness ui(generalAt({}));
    ui.settle();
    KeyScript keys(ui.window());
    // A desktop page starts without a focused row, so Down is pressed until the tile has the keys.
    // The limit of four keeps a broken focus chain from looping without end; the ASSERT after the
    // loop then reports where the focus stopped.
    for (int i = 0; i < 4 && UiProbe(ui.window()).focusKey() != QStringLiteral("settings-app-language"); ++i)
        keys.send(QStringLiteral("Down"));
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-app-language"));
    struct Pick {
        const char *keys;
        bool mirrored;
    };
    // Arabic (third choice), then French (fourth).
    for (const Pick &p : {Pick{"Down Down Return", true}, Pick{"Up Down Down Down Return", false}}) {
        const char *pick = p.keys;
        SCOPED_TRACE(pick);
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
        ui.settlePopups();
        keys.send(QString::fromLatin1(pick));
        EXPECT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
        ui.settlePopups();
        ui.settle();
        ui.settle();
        // The direction is read from the tile itself, so the check fails if the texts changed but
        // the layout did not follow.
        EXPECT_EQ(must(UiProbe(ui.window()), "settings-app-language").mirrored, p.mirrored);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-app-language"));
    }
    EXPECT_EQ(ui.settings().cachedText(QStringLiteral("locale")), QStringLiteral("\"fr\""));
    // A focus that only looks right would fail here: the key must really arrive at the tile and
    // move on to its neighbour in the layout that has just been turned back.
    keys.send(QStringLiteral("Down"));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-start-screen"));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The current start screen picked again is written again; Escape writes
// nothing.
TEST(GeneralSettings, PickingTheCurrentStartScreenWritesItAgain)
{
    UiHarness ui(generalAt({{QStringLiteral("startScreen"), QStringLiteral("\"movies\"")}}, FormFactor::tv));
    ui.settle();
    ui.settle();
    // Made after the page has settled, so the counts below hold the changes from here on. The same
    // spy serves the whole test, which is why the second write is awaited as a count of 2 and not
    // of 1.
    QSignalSpy writes(&ui.settings(), &SettingsStore::changed);
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Right Down"));
    ui.settle();
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-start-screen"));
    // The stored "movies" is option 2 of the picker, so the picker must open on it and not at the
    // top. Nothing is written up to here, as the helper requires.
    escapePickerWritesNothing(ui, keys, writes, "choice-dialog-option-2");
    keys.send(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    // Return is pressed without moving, so it takes the option that is already current. The value
    // stays the same, and yet one change must be reported, which a shortcut for equal values would
    // swallow.
    keys.send(QStringLiteral("Return"));
    EXPECT_TRUE(test::waitUntil([&] { return writes.count() == 1; }));
    // The first index picks the signal and the second its argument: the first argument of the
    // first change is the key of the setting.
    EXPECT_EQ(writes.at(0).at(0).toString(), QStringLiteral("startScreen"));
    EXPECT_EQ(ui.settings().cachedText(QStringLiteral("startScreen")), QStringLiteral("\"movies\""));
    // The switch below flips the 24-hour clock off.
    ui.settle();
    // The focus is back on the start screen tile, so one Down reaches the clock's row and Return
    // flips its switch. Nothing was stored for the clock, so it goes from its default, on, to a
    // stored false.
    keys.send(QStringLiteral("Down Return"));
    EXPECT_TRUE(test::waitUntil([&] { return writes.count() == 2; }));
    ui.settle();
    EXPECT_EQ(ui.settings().cachedText(QStringLiteral("clock24h")), QStringLiteral("false"));
    EXPECT_FALSE(UiProbe(ui.window()).item(QStringLiteral("settings-clock24h-switch"))->property("checked").toBool());
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-clock24h"))
        << "the focus stays on the row: " << UiProbe(ui.window()).focusKey().toStdString();
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// A write the database refuses (here the file turned read-only, as a full
// disk or a locked file would) shows one "Could not save the change." and
// leaves the shown value, the store and the file as they were.
TEST(GeneralSettings, AWriteTheDatabaseRefusesShowsOneNoticeAndChangesNothing)
{
    struct Case {
        const char *language;
        const char *notice;
    };
    // The notice is compared in three languages because it is text of its own, shown outside the
    // settings rows; Arabic also covers the page with its rail on the other side.
    const Case cases[] = {{"en", "Could not save the change."},
                          {"fr", "Impossible d’enregistrer la modification."},
                          {"ar", "تعذّر حفظ التغيير."}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        UiHarness ui(generalAt({{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(c.language))}},
                               FormFactor::tv));
        ui.settle();
        ui.settle();
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        // query_only makes SQLite refuse changes on the connection while reads go on working. It
        // has to come after the harness is up, since the harness still needs to store the
        // language, and it has to be finished before Return tries to write.
        auto readOnly = db->execute(QStringLiteral("PRAGMA query_only = 1"));
        test::runTask(std::move(readOnly));
        QSignalSpy writes(&ui.settings(), &SettingsStore::changed);
        KeyScript keys(ui.window());
        // The first arrow enters the page, to the left in Arabic, and lands on the language tile;
        // two Downs pass the start screen and reach the clock, the third row.
        keys.send(QLatin1String(c.language) == "ar" ? QStringLiteral("Left Down Down")
                                                    : QStringLiteral("Right Down Down"));
        ui.settle();
        ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-clock24h"));
        keys.send(QStringLiteral("Return"));
        // The notice is the sign that the refused write is over. The checks below say that nothing
        // happened, so without this wait they could pass simply because the write had not been
        // tried yet.
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "snackbar"); }));
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_EQ(must(probe, "snackbar-message").text.value_or(QString()), QString::fromUtf8(c.notice));
        EXPECT_EQ(writes.count(), 0);
        // The key was not stored before the attempt, so the cache must still have no entry for it.
        // An entry of false would mean that the value was kept in memory before the database had
        // accepted it.
        EXPECT_FALSE(ui.settings().cachedText(QStringLiteral("clock24h")).has_value()) << "nothing cached";
        EXPECT_TRUE(probe.item(QStringLiteral("settings-clock24h-switch"))->property("checked").toBool())
            << "the switch shows the stored value";
        EXPECT_EQ(probe.focusKey(), QStringLiteral("settings-clock24h"));
        test::saveScreenshot(ui.window(), QStringLiteral("settings-save-failed-%1").arg(QLatin1String(c.language)));
        // The last check goes past the store and its cache to the table itself. Reading is still
        // allowed in this mode, and a count of 0 shows that no row for the clock was left behind.
        auto rows = db->execute(QStringLiteral("SELECT count(*) FROM settings WHERE key = 'clock24h'"));
        EXPECT_EQ(test::runTask(std::move(rows)).rows.at(0).at(0).toInt(), 0);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

UiHarnessOptions playbackAt(std::map<QString, QString> settings, const char *language = "en",
                            FormFactor formFactor = FormFactor::desktop)
{
    // The language argument wins: a locale that the caller had put into the map is replaced. The
    // map is a copy, so the caller's own is left as it was.
    settings[QStringLiteral("locale")] = QStringLiteral("\"%1\"").arg(QLatin1String(language));
    return settingsPageAt("/settings/playback", std::move(settings), formFactor);
}

// The stored values of the playback settings in each language: "Stream
// default" for the empty language, no pill for a code outside the twelve,
// each seek step in its isolate.
TEST(PlaybackSettings, ShowsTheStoredValuesInEveryLanguage)
{
    // The last two members have defaults, so a row may stop after the decoder. A null decoder
    // skips the check of that pill, as in the Arabic row. A null shot names the picture after the
    // language; English appears twice, so the television needs a name of its own or both would be
    // saved under the same one.
    struct Case {
        const char *language;
        const char *streamDefault;
        const char *seekStep;
        const char *decoder;
        FormFactor formFactor = FormFactor::desktop;
        const char *shot = nullptr;
    };
    const Case cases[] = {{"en", "Stream default", "\u206630\u2069 s", "Software"},
                          {"fr", "Par défaut du flux", "\u206630\u2069 s", "Logiciel"},
                          {"ar", "افتراضي البث", "\u206630\u2069 ث", nullptr},
                          {"en", "Stream default", "\u206630\u2069 s", "Software", FormFactor::tv, "en-tv"}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        // One stored value for each kind of display: no audio language at all, which must read as
        // the stream's default, a subtitle code without a name, a number written without quotes
        // and a decoder mode as a quoted string.
        UiHarness ui(playbackAt({{QStringLiteral("subLang"), QStringLiteral("\"xx\"")},
                                 {QStringLiteral("seekStepSec"), QStringLiteral("30")},
                                 {QStringLiteral("decoderMode"), QStringLiteral("\"software\"")}},
                                c.language, c.formFactor));
        ui.settle();
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_FALSE(generalText(probe, "settings-playback-bar-title").isEmpty());
        EXPECT_EQ(generalText(probe, "settings-playback-bar-title"),
                  generalText(probe, "settings-section-playback-heading-title"))
            << "the page and its third section are both called Playback";
        EXPECT_EQ(generalText(probe, "settings-audio-language-pill-label"), QString::fromUtf8(c.streamDefault));
        EXPECT_FALSE(shown(probe, "settings-subtitle-language-pill")) << "a code outside the twelve has no pill";
        // The row loses its value but not its chevron, so it still looks like a row that opens a
        // picker and the unknown code can be replaced.
        EXPECT_TRUE(shown(probe, "settings-subtitle-language-chevron"));
        EXPECT_EQ(generalText(probe, "settings-seek-step-pill-label"), QString::fromUtf8(c.seekStep));
        if (c.decoder) {
            EXPECT_EQ(generalText(probe, "settings-decoder-mode-pill-label"), QString::fromUtf8(c.decoder));
        }
        EXPECT_TRUE(probe.item(QStringLiteral("settings-autoplay-next-switch"))->property("checked").toBool());
        EXPECT_TRUE(shown(probe, "settings-subtitle-size-chip-3"));
        EXPECT_EQ(must(probe, "settings-audio-language").mirrored, QLatin1String(c.language) == "ar");
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(
            ui.window(), QStringLiteral("settings-playback-%1").arg(QLatin1String(c.shot ? c.shot : c.language)));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("settings-playback-sheet"), 3).isEmpty());
}

// The decoder's picker offers the two choices of a desktop, each with its
// subtitle; Escape writes nothing, a pick writes once and the tile shows
// it when the watch delivers.
TEST(PlaybackSettings, TheDecoderPickerOffersTwoChoicesAndEscapeWritesNothing)
{
    UiHarness ui(playbackAt({}, "en", FormFactor::tv));
    ui.settle();
    ui.settle();
    QSignalSpy writes(&ui.settings(), &SettingsStore::changed);
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Right"));
    ui.settle();
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-decoder-mode"));
    // With nothing stored the default decoder is current, so the picker opens on option 0.
    escapePickerWritesNothing(ui, keys, writes, "choice-dialog-option-0");
    keys.send(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    {
        UiProbe probe(ui.window());
        EXPECT_EQ(probe.focusKey(), QStringLiteral("choice-dialog-option-0"));
        EXPECT_EQ(generalText(probe, "choice-dialog-option-0-label"), QStringLiteral("Default"));
        EXPECT_EQ(generalText(probe, "choice-dialog-option-0-subtitle"),
                  QStringLiteral("Balanced picture and battery."));
        EXPECT_EQ(generalText(probe, "choice-dialog-option-1-label"), QStringLiteral("Software"));
        EXPECT_EQ(generalText(probe, "choice-dialog-option-1-subtitle"),
                  QStringLiteral("Most compatible when the picture glitches."));
        // Option 2 would be the third choice; its absence is checked by looking up the index after
        // the last one.
        EXPECT_EQ(probe.item(QStringLiteral("choice-dialog-option-2")), nullptr) << "two choices only";
    }
    keys.send(QStringLiteral("Down Return"));
    EXPECT_TRUE(test::waitUntil([&] { return writes.count() == 1; }));
    ui.settle();
    EXPECT_EQ(ui.settings().cachedText(QStringLiteral("decoderMode")), QStringLiteral("\"software\""));
    // The pill follows the stored value, not the key press, so it is read after the change was
    // counted and the window has settled.
    EXPECT_EQ(generalText(UiProbe(ui.window()), "settings-decoder-mode-pill-label"), QStringLiteral("Software"));
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-decoder-mode"));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// Stores `count` guide sources in the harness's database in one transaction.
void seedGuideSources(UiHarness &ui, int count)
{
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    // The transaction hands back the lambda's result, so comparing it with count shows that the
    // whole loop ran. A count of 0 adds nothing and still returns 0, which lets the test of the
    // summaries call this for its case without sources.
    auto seeded = db->transaction([count](SqlConnection &c) {
        for (int i = 0; i < count; ++i)
            EpgDao::ensureSource(c, QStringLiteral("http://127.0.0.1/guide-%1.xml").arg(i));
        return count;
    });
    EXPECT_EQ(test::runTask(std::move(seeded)), count);
}

// The home kept in its branch counts the guide sources again when they
// change: a removal that prunes one, then a new one.
TEST(SettingsHome, TheGuideSourceCountFollowsTheSources)
{
    UiHarness ui(settingsPageAt("/home", {}, FormFactor::desktop));
    seedGuideSources(ui, 2);
    // Two sources are stored before the page is opened, so the first number comes from its first
    // reading; the changes after that must arrive while the page stays open.
    ui.router().go(QStringLiteral("/settings"));
    ui.settle();
    // A new probe is built at each call, so waiting on this reads the text as it is at that moment
    // and not as it was when the lambda was made.
    const auto guideLine = [&] { return generalText(UiProbe(ui.window()), "settings-row-tv-guide-subtitle"); };
    ASSERT_TRUE(test::waitUntil([&] { return guideLine() == QStringLiteral("\u20662\u2069 guide sources"); }))
        << guideLine().toStdString();
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    // The address is the one that the seeding gave to index 0, so exactly one source goes and
    // guide-1 stays. The count of 1 also switches the label from the plural to the singular.
    test::runTask(db->execute(QStringLiteral("DELETE FROM epg_sources WHERE url = 'http://127.0.0.1/guide-0.xml'")));
    EXPECT_TRUE(test::waitUntil([&] { return guideLine() == QStringLiteral("\u20661\u2069 guide source"); }))
        << guideLine().toStdString();
    // guide-1 is still stored, so asking for guide-0 to guide-2 adds two sources and keeps the one
    // that is there: the label must say 3, not 4.
    seedGuideSources(ui, 3);
    EXPECT_TRUE(test::waitUntil([&] { return guideLine() == QStringLiteral("\u20663\u2069 guide sources"); }))
        << guideLine().toStdString();
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The home's summaries: the language and start screen, the decoder, the
// guide sources in each language's plural (with the number's isolate), the
// storage's fallback; the one and two columns around 840; the television's
// first focus on "General" and Back from it landing there again.
TEST(SettingsHome, SummariesColumnsAndTheWayBack)
{
    // The rows pair 839 with 840 to catch the change of columns. A null guide text skips the
    // comparison of that summary as a whole, but the check for the isolate further down still
    // covers the row.
    struct Case {
        const char *name;
        const char *language;
        int guideSources;
        int windowWidth;
        FormFactor formFactor;
        const char *general;
        const char *guide;
        const char *shot;
    };
    const Case cases[] = {
        {"none, 839", "system", 0, 839, FormFactor::desktop, "Device language · Starts on Live TV", "No guide sources",
         "settings-home-839-en"},
        {"one, 840", "system", 1, 840, FormFactor::desktop, "Device language · Starts on Live TV",
         "\u20661\u2069 guide source", "settings-home-840-en"},
        {"French, 839", "fr", 1, 839, FormFactor::desktop, "Français · Démarre sur TV en direct", nullptr,
         "settings-home-839-fr"},
        {"Arabic, 839", "ar", 1, 839, FormFactor::desktop, "العربية · يبدأ على البث المباشر", nullptr,
         "settings-home-839-ar"},
        {"French", "fr", 1234, 1280, FormFactor::desktop, "Français · Démarre sur TV en direct",
         "\u20661,234\u2069 sources de guide", "settings-home-840-fr"},
        {"Arabic", "ar", 1234, 1280, FormFactor::desktop, "العربية · يبدأ على البث المباشر",
         "\u20661,234\u2069 مصدرًا للدليل", "settings-home-840-ar"},
        {"television", "system", 2, 1280, FormFactor::tv, "Device language · Starts on Live TV",
         "\u20662\u2069 guide sources", "settings-home-840-en-tv"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui(
            settingsPageAt("/home",
                           {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(c.language))},
                            {QStringLiteral("startScreen"), QStringLiteral("\"live\"")}},
                           c.formFactor));
        // The sources and the width are set before the page is opened, so its first layout already
        // has the final number of columns and its first count finds all the sources.
        seedGuideSources(ui, c.guideSources);
        ui.window()->resize(c.windowWidth, 720);
        ui.router().go(QStringLiteral("/settings"));
        ui.settle();
        ASSERT_TRUE(test::waitUntil([&] {
            const test::ProbedItem *row = UiProbe(ui.window()).find(QStringLiteral("settings-row-tv-guide-subtitle"));
            return row && row->visible;
        }));
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_EQ(generalText(probe, "settings-row-general-subtitle"), QString::fromUtf8(c.general));
        // The system language is English in this harness, so the decoder's name must end in the
        // English word there. In French and Arabic the same ending would mean that the name was
        // left untranslated.
        EXPECT_EQ(generalText(probe, "settings-row-playback-subtitle").endsWith(QStringLiteral("Default")),
                  QLatin1String(c.language) == "system");
        if (c.guide) {
            EXPECT_EQ(generalText(probe, "settings-row-tv-guide-subtitle"), QString::fromUtf8(c.guide));
        }
        // The text for no sources contains no digit and so needs no isolate; from one source on
        // there must be one. This also covers the rows whose full text is not compared.
        EXPECT_EQ(generalText(probe, "settings-row-tv-guide-subtitle").contains(QStringLiteral("\u2066")),
                  c.guideSources > 0)
            << "the number in its isolate";
        const QRectF preferences = must(probe, "settings-section-preferences").rect;
        const QRectF help = must(probe, "settings-section-help").rect;
        // The page's own width decides, but the window's can stand in for it in these cases: at
        // 1280 a desktop rail of 264 still leaves 1016, well above 840.
        const bool two = c.windowWidth >= 840;
        // In one column the help section starts below the end of the preferences. When the two
        // share a stretch of height they stand next to each other, which is what this comparison
        // of top and bottom finds.
        EXPECT_EQ(help.top() < preferences.bottom(), two) << "help stands beside the preferences";
        if (two) {
            // The second column follows the reading direction: to the right of the preferences,
            // and to their left in Arabic. Privacy starts below the preferences in either case.
            EXPECT_EQ(help.left() > preferences.left(), QLatin1String(c.language) != "ar");
            EXPECT_GT(must(probe, "settings-section-privacy").rect.top(), preferences.bottom());
        }
        // Only a television gives "General" the page's first focus.
        EXPECT_EQ(probe.item(QStringLiteral("settings-row-general"))->property("focus").toBool(),
                  c.formFactor == FormFactor::tv);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QString::fromLatin1(c.shot));
        if (c.formFactor == FormFactor::tv) {
            KeyScript keys(ui.window());
            keys.send(QStringLiteral("Right"));
            ui.settle();
            ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-row-general"));
            keys.send(QStringLiteral("Return"));
            EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/settings/general"); }));
            ui.settle();
            ui.settle();
            // Read before the way back for the failure message alone: when the location does not
            // change, it tells which item had the keys as Back was pressed.
            const QString onGeneral = UiProbe(ui.window()).focusKey();
            // The remote's Back.
            keys.send(QStringLiteral("Back"));
            EXPECT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/settings"); }))
                << "focus was on " << onGeneral.toStdString() << ", now at " << ui.router().location().toStdString();
            ui.settle();
            ui.settle();
            // The page's first focus and the row it was left from are the same here; that other
            // rows get the focus back as well is shown by the test that opens pages by keys.
            EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-row-general"));
        }
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("settings-home-sheet"), 2).isEmpty());
}

// Until the guide sources are counted the "TV guide" row has no summary;
// the others have theirs.
TEST(SettingsHome, GuideSourcesNotYetCountedLeaveTheRowWithoutASummary)
{
    // Nobody renames this object, so its signal does not come and whoever awaits it stays
    // suspended. It is declared before the harness and therefore destroyed after it, so the
    // waiting coroutines do not outlive their sender while the window is still there.
    QObject never;
    auto pending = std::make_shared<GuideSourcesQuery>([&never]() -> QCoro::Task<std::vector<EpgSourceState>> {
        // Waits for a signal that never comes while the page is shown.
        co_await qCoro(&never, &QObject::objectNameChanged);
        co_return std::vector<EpgSourceState>{};
    });
    UiHarnessOptions options = settingsPageAt("/settings", {});
    // The page gets the hanging query in place of the real one. "Not yet counted" thus becomes a
    // lasting state that can be looked at, instead of a short moment that depends on how fast the
    // database answers.
    options.overrides.push_back(guideSourcesProvider().overrideWithValue(pending));
    // The storage is not measured yet either: its row keeps its fixed text.
    options.overrides.push_back(storageUsageReaderProvider().overrideWithValue(
        std::make_shared<StorageUsageReader>(StorageFolders{[&never]() -> QCoro::Task<QString> {
                                                                co_await qCoro(&never, &QObject::objectNameChanged);
                                                                co_return QString();
                                                            },
                                                            [] { return QStringLiteral("/nowhere"); }})));
    UiHarness ui(std::move(options));
    ui.settle();
    ui.settle();
    UiProbe probe(ui.window());
    // The row itself must be there while its summary is missing. Showing the text for no sources
    // at this point would state a count of 0 that nobody has made.
    EXPECT_TRUE(shown(probe, "settings-row-tv-guide-title"));
    EXPECT_FALSE(shown(probe, "settings-row-tv-guide-subtitle"));
    // Storage differs from the guide while it waits: its row falls back to a fixed text. The
    // playback row depends on neither of the two queries and has its real summary at once.
    EXPECT_EQ(generalText(probe, "settings-row-storage-subtitle"), QStringLiteral("Space, caches and history"));
    EXPECT_EQ(generalText(probe, "settings-row-playback-subtitle"), QStringLiteral("Decoder: Default"));
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// The preview's look, read from the painter's model.
SubtitleViewModel *previewLook(UiHarness &ui)
{
    // Returns null when the preview is not on the page and also when its model is of another type,
    // so callers must check it. The pointer is only borrowed from the item and is good as long as
    // the page lives.
    QQuickItem *text = UiProbe(ui.window()).item(QStringLiteral("subtitle-preview-text"));
    return text ? qobject_cast<SubtitleViewModel *>(text->property("model").value<QObject *>()) : nullptr;
}

// From a screen 988 wide the preview stands beside the sections, below it
// is the subtitles section's last row; it follows the size and background
// settings at once with the screen's look shrunk to its box, keeps that
// look at a text scale of 1.5, and the sample is never mirrored.
TEST(PlaybackSettings, ThePreviewBesideOrInsideAndItsLook)
{
    struct Case {
        const char *name;
        int screenWidth;
        qreal textScale;
        const char *language;
        bool beside;
    };
    // A desktop window from 1100 wide has a 264-wide rail.
    const Case cases[] = {{"987", 987, 1.0, "en", false},           {"987 in French", 987, 1.0, "fr", false},
                          {"987 in Arabic", 987, 1.0, "ar", false}, {"988", 988, 1.0, "en", true},
                          {"988 in French", 988, 1.0, "fr", true},  {"988 at 150 %", 988, 1.5, "en", true},
                          {"988 in Arabic", 988, 1.0, "ar", true}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UiHarnessOptions options = playbackAt({}, c.language);
        options.textScaleFactor = c.textScale;
        UiHarness ui(std::move(options));
        // The page gets what the rail leaves over. 987 and 264 make 1251, 988 and 264 make 1252;
        // both are above 1100, so the rail has its full width and the page ends up exactly on
        // either side of the threshold. The ASSERT on the page's width below confirms this sum
        // first.
        ui.window()->resize(c.screenWidth + 264, 720);
        ui.settle();
        ui.settle();
        UiProbe probe(ui.window());
        ASSERT_NEAR(must(probe, "settings-playback").rect.width(), c.screenWidth, 0.5);
        const QRectF preview = must(probe, "subtitle-preview").rect;
        const QRectF subtitles = must(probe, "settings-section-subtitles").rect;
        EXPECT_EQ(shown(probe, "settings-playback-panel"), c.beside);
        if (c.beside) {
            // At the end side means to the right of the sections, but to their left in Arabic, so
            // the same comparison must turn out false there.
            EXPECT_EQ(preview.left() > subtitles.right(), QLatin1String(c.language) != "ar")
                << "the panel at the end side";
            // The panel is at most 380 wide; the extra half unit allows for rounding in the
            // layout.
            EXPECT_LT(must(probe, "settings-playback-panel").rect.width(), 380.5);
        } else {
            EXPECT_TRUE(subtitles.contains(preview)) << "the last row of the subtitles section";
        }
        // The box keeps the shape of a 16 to 9 picture in both places: a width of 320 would give a
        // height of 180.
        EXPECT_NEAR(preview.height(), preview.width() * 9 / 16, 0.5);
        SubtitleViewModel *look = previewLook(ui);
        ASSERT_NE(look, nullptr);
        // Works out the look independently of the page: the style is taken for the landscape size
        // of the whole window and scaled into a box of the preview's width. The system's text
        // scale is no part of this sum, so the case at 150 % expects the same font size as the one
        // at 100 %.
        const auto expected = [&](SubBackground background, SubSize size) {
            return scaledSubtitleStyle(background, screenLandscapeSize(QSizeF(ui.window()->size()), 1), size,
                                       QSizeF(preview.width(), preview.width() * 9 / 16));
        };
        // The screen's look shrunk to the box, whatever the system's text size.
        EXPECT_NEAR(look->fontSize(), expected(SubBackground::translucent, SubSize::medium).fontSize, 0.01);
        // The sample is a sentence in the interface language, chosen by the case and not by a
        // stored subtitle language.
        EXPECT_EQ(probe.item(QStringLiteral("subtitle-preview-text"))->property("text").toString(),
                  QLatin1String(c.language) == "ar"   ? QStringLiteral("مرحبًا بك في Torvel Player.")
                  : QLatin1String(c.language) == "fr" ? QStringLiteral("Bienvenue dans Torvel Player.")
                                                      : QStringLiteral("Welcome to Torvel Player."));
        EXPECT_FALSE(must(probe, "subtitle-preview-text").mirrored) << "the sample is not mirrored";
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        // The picture's name holds just the width and the language. The case at 150 % would get
        // the name of the plain English one at 988, so it is checked but not pictured.
        if (c.textScale == 1.0)
            shots << test::saveScreenshot(
                ui.window(),
                QStringLiteral("settings-playback-%1-%2").arg(c.screenWidth).arg(QLatin1String(c.language)));
        if (!c.beside) {
            // One column: the preview is the subtitles' last row, further down.
            QQuickItem *scroll = probe.item(QStringLiteral("settings-playback-scroll"));
            ASSERT_NE(scroll, nullptr);
            // The preview's top is measured in the window, so adding it to the scroll position and
            // taking off 120 leaves the box 120 below the window's top. A top of 700 at position 0
            // scrolls to 580, and 700 less 580 is 120. The check below then asks that the whole
            // box fits into the window.
            scroll->setProperty("contentY", scroll->property("contentY").toReal() + preview.top() - 120);
            ui.settle();
            const QRectF shownPreview = must(UiProbe(ui.window()), "subtitle-preview").rect;
            EXPECT_TRUE(QRectF(QPointF(0, 0), QSizeF(ui.window()->size())).contains(shownPreview))
                << shownPreview.x() << "," << shownPreview.y() << " " << shownPreview.width() << "x"
                << shownPreview.height() << " contentY " << scroll->property("contentY").toReal() << " of "
                << scroll->property("contentHeight").toReal() << " in " << scroll->height();
            shots << test::saveScreenshot(
                ui.window(),
                QStringLiteral("settings-playback-%1-%2-preview").arg(c.screenWidth).arg(QLatin1String(c.language)));
        }

        // Size and background change the look as soon as the watches deliver.
        ui.writeSetting(QStringLiteral("subSize"), QStringLiteral("\"xlarge\""));
        ui.writeSetting(QStringLiteral("subBackground"), QStringLiteral("\"none\""));
        ui.settle();
        // The model fetched before the two writes is read again, so the page has to update the one
        // it has. A page that swapped in a new model would leave this one with the old font size.
        EXPECT_NEAR(look->fontSize(), expected(SubBackground::none, SubSize::xlarge).fontSize, 0.01);
        // Without a background the text has to stand out from the picture by itself: the box is
        // fully transparent and two shadows are drawn instead.
        EXPECT_EQ(look->shadowCount(), 2);
        EXPECT_EQ(look->background().alpha(), 0);
        EXPECT_TRUE(UiProbe(ui.window()).item(QStringLiteral("settings-subtitle-size-chip-3")));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("settings-playback-columns-sheet"), 3).isEmpty());
}

// The frame normally takes its width from the page around it. The sample leaves the width open,
// and the frame must then fall back to 380 and still work out its height from that: 380 times 9 by
// 16 is 213.75.
TEST(PlaybackSettings, APreviewWithoutAWidthIs380Wide)
{
    UiHarness ui(test::inLanguage("en"));
    auto sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/settings/PreviewFrameSample.qml"), {});
    ASSERT_TRUE(sample);
    ui.settle();
    QQuickItem *frame = UiProbe(ui.window()).item(QStringLiteral("preview-frame-unbounded"));
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(frame->property("boxWidth").toReal(), 380, 0.01);
    EXPECT_NEAR(frame->height(), 380 * 9.0 / 16, 0.01);
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

// On a desktop nothing is focused at first; the arrow from the rail enters
// the page at its first row ("General", not Back above it) and walks on
// into the rows and up to Back.
TEST(SettingsHome, TheArrowFromTheDesktopRailEntersThePage)
{
    for (const char *language : {"system", "ar"}) {
        SCOPED_TRACE(language);
        const bool rtl = QLatin1String(language) == QLatin1String("ar");
        UiHarness ui(settingsPageAt(
            "/settings", {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}}));
        ui.window()->resize(1280, 720);
        ui.settle();
        KeyScript keys(ui.window());
        // A desktop window gives the focus to nobody at first, so the rail's settings item gets it
        // directly, with the reason that a Tab key would give. The keys under test start from
        // there.
        UiProbe(ui.window()).item(QStringLiteral("desktopDestination7"))->forceActiveFocus(Qt::TabFocusReason);
        ui.settle();
        keys.send(rtl ? QStringLiteral("Left") : QStringLiteral("Right"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-row-general"));
        // Back stands above the first row and is one Up away, and Down returns to the same row, so
        // entering below it cuts nothing off.
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-home-bar-back"));
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-row-general"));
        // The arrow that entered the page goes on in the same direction to the second column. No
        // playlist is stored in this harness, so the first row there is the offer to add one.
        keys.send(rtl ? QStringLiteral("Left") : QStringLiteral("Right"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-playlist-add-first"))
            << "across to the other column";
    }
}

// Opened by keys, on a desktop as on a television and in both writing
// directions, the settings pages focus their first row: the home chosen on
// the rail holds "General", so the arrow from the rail lands there and not
// on Back; Return there opens General on "App language", Down goes to the
// next row; the TV guide opens on its first source and the storage on
// "Clear images"; Back comes back to the row it was opened from.
TEST(SettingsHome, PagesOpenedByKeysFocusTheirFirstRow)
{
    for (const test::KeysCase &c : test::kKeysCases) {
        SCOPED_TRACE(c.trace());
        const bool tv = c.tv();
        const char *language = c.language;
        const QString toContent = c.toContent();
        ListPositionMemory::instance().remember(QStringLiteral("shellRail"), 0);
        UiHarness ui(settingsPageAt("/home",
                                    {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}},
                                    c.formFactor));
        // The guide page can only open on its first source if there is one, so a single source is
        // stored before the keys start.
        seedGuideSources(ui, 1);
        ui.window()->resize(1280, 720);
        ui.settle();
        KeyScript keys(ui.window());
        const auto focus = [&] { return UiProbe(ui.window()).focusKey(); };
        // Each script is followed by settling, so the focus read after it is the one the page ends
        // up with and not one in passing.
        const auto press = [&](const QString &script) {
            keys.send(script);
            ui.settle();
            ui.settle();
        };
        const auto reach = [&](const QString &location) {
            return test::waitUntil([&] { return ui.router().location() == location; });
        };
        // The television puts the focus on the rail's first item by itself; the desktop needs it
        // placed there. The ASSERT after this makes both start from index 0.
        if (!tv)
            UiProbe(ui.window()).item(QStringLiteral("desktopDestination0"))->forceActiveFocus(Qt::TabFocusReason);
        ui.settle();
        ASSERT_EQ(focus(), QString::fromLatin1(tv ? "tvDestination0" : "desktopDestination0"));
        // The rail is walked one item per key: seven Downs from index 0 end on 7, the settings.
        press(QStringLiteral("Down Down Down Down Down Down Down"));
        ASSERT_EQ(focus(), QString::fromLatin1(tv ? "tvDestination7" : "desktopDestination7"));
        press(QStringLiteral("Return"));
        ASSERT_TRUE(reach(QStringLiteral("/settings")));
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "settings-row-general"); }));
        press(toContent);
        EXPECT_EQ(focus(), QStringLiteral("settings-row-general")) << "not Back";

        press(QStringLiteral("Return"));
        ASSERT_TRUE(reach(QStringLiteral("/settings/general")));
        ui.settle();
        EXPECT_EQ(focus(), QStringLiteral("settings-app-language"));
        press(QStringLiteral("Down"));
        EXPECT_EQ(focus(), QStringLiteral("settings-start-screen"));
        test::saveScreenshot(
            ui.window(),
            QStringLiteral("settings-general-by-keys-%1-%2").arg(QLatin1String(language)).arg(tv ? "tv" : "desktop"));
        press(QStringLiteral("Back"));
        ASSERT_TRUE(reach(QStringLiteral("/settings")));
        EXPECT_EQ(focus(), QStringLiteral("settings-row-general"));

        // Back has put the focus on "General" again, so two Downs pass the playback row and land
        // on the TV guide.
        press(QStringLiteral("Down Down"));
        ASSERT_EQ(focus(), QStringLiteral("settings-row-tv-guide"));
        press(QStringLiteral("Return"));
        ASSERT_TRUE(reach(QStringLiteral("/settings/epg")));
        // The middle of the key belongs to the particular source, so just its beginning and end
        // are compared. The minus button is the first of the row's stepper, which takes the focus
        // when it is enabled. The page has to load its sources first, hence the wait.
        EXPECT_TRUE(test::waitUntil([&] {
            return focus().startsWith(QStringLiteral("settings-epg-source-")) &&
                   focus().endsWith(QStringLiteral("-minus"));
        })) << focus().toStdString();
        press(QStringLiteral("Back"));
        ASSERT_TRUE(reach(QStringLiteral("/settings")));
        EXPECT_EQ(focus(), QStringLiteral("settings-row-tv-guide"));

        // Starts from the TV guide row that Back has just restored; were the focus reset to
        // "General", this Down would land on playback and the ASSERT would stop the case here.
        press(QStringLiteral("Down"));
        ASSERT_EQ(focus(), QStringLiteral("settings-row-storage"));
        press(QStringLiteral("Return"));
        ASSERT_TRUE(reach(QStringLiteral("/settings/storage")));
        ui.settle();
        EXPECT_EQ(focus(), QStringLiteral("storage-clear-images"));
        test::saveScreenshot(
            ui.window(),
            QStringLiteral("settings-storage-by-keys-%1-%2").arg(QLatin1String(language)).arg(tv ? "tv" : "desktop"));
    }
}

// Up and Down walk the rows of one column, in both mirrorings, and never
// jump to the other column on the way, also once the focus came back from
// a page opened from the column.
TEST(SettingsHome, UpAndDownStayInTheirColumn)
{
    // The complete first column from top to bottom. Rows of the second column, such as the one
    // that offers to add a playlist, are left out on purpose of the comparison: one of them on the
    // way makes the walked list differ.
    const QStringList column{"settings-row-general",       "settings-row-playback", "settings-row-tv-guide",
                             "settings-row-storage",       "settings-row-parental", "settings-row-backup",
                             "settings-row-category-order"};
    for (const char *language : {"system", "ar"}) {
        SCOPED_TRACE(language);
        UiHarness ui(settingsPageAt(
            "/settings", {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}}));
        ui.window()->resize(1280, 720);
        ui.settle();
        KeyScript keys(ui.window());
        UiProbe(ui.window()).item(column.front())->forceActiveFocus(Qt::TabFocusReason);
        ui.settle();
        // The walk is collected and compared as a whole, so a failure shows the entire path and
        // not just the first wrong step. It starts with the row that has the focus already, which
        // is why the loop begins at 1.
        QStringList down{UiProbe(ui.window()).focusKey()};
        for (qsizetype i = 1; i < column.size(); ++i) {
            keys.send(QStringLiteral("Down"));
            down << UiProbe(ui.window()).focusKey();
        }
        EXPECT_EQ(down, column);
        QStringList up{UiProbe(ui.window()).focusKey()};
        for (qsizetype i = 1; i < column.size(); ++i) {
            keys.send(QStringLiteral("Up"));
            // Going up meets the rows from last to first. Putting each in front turns the list
            // round, so it can be compared with the same column as the way down.
            up.prepend(UiProbe(ui.window()).focusKey());
        }
        EXPECT_EQ(up, column);

        // "Backup" opened and left again: Up goes to the row above it.
        for (int i = 0; i < 5; ++i)
            keys.send(QStringLiteral("Down"));
        // The way up ended on index 0, so five Downs reach index 5 of the column.
        ASSERT_EQ(UiProbe(ui.window()).focusKey(), "settings-row-backup");
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/settings/backup"); }));
        ui.settle();
        keys.send(QStringLiteral("Escape"));
        ASSERT_TRUE(test::waitUntil([&] { return ui.router().location() == QStringLiteral("/settings"); }));
        // The location can change before the focus has come back to the row, so the focus is
        // awaited separately; an Up sent too early would start from somewhere else.
        ASSERT_TRUE(test::waitUntil([&] { return UiProbe(ui.window()).focusKey() == "settings-row-backup"; }))
            << UiProbe(ui.window()).focusKey().toStdString();
        // From index 5 to index 4 of the same column. This is the step where a focus restored from
        // outside could lose track of its column.
        keys.send(QStringLiteral("Up"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), "settings-row-parental");
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// An Xtream playlist gets a server and a user name, both other kinds get a list address made from
// the uid. The addresses stay on the local machine. The sort value need not be unique; the test
// gives the same one twice to see how ties are ordered.
Playlist optionsPlaylist(const char *uid, const char *name, PlaylistKind kind, qint64 sort)
{
    Playlist p;
    p.uid = QString::fromLatin1(uid);
    p.name = QString::fromUtf8(name);
    p.kind = kind;
    p.sort = sort;
    if (kind == PlaylistKind::xtream) {
        p.baseUrl = QStringLiteral("http://127.0.0.1:9/");
        p.username = QStringLiteral("viewer");
    } else {
        p.m3uUrl = QStringLiteral("http://127.0.0.1:9/%1.m3u").arg(p.uid);
    }
    return p;
}

// The playlist options' section lists every playlist from the home's watch
// in the playlists tab's order ("Active" on one, a name in its own
// direction) and opens its edit page; with none it offers the add page; a
// failed watch shows the error whose Retry (focused first on a television)
// watches again. Its place in the columns is kept.
TEST(SettingsHome, PlaylistOptionsListEveryPlaylistAndRetryAFailedWatch)
{
    struct Case {
        const char *language;
        FormFactor formFactor;
        const char *addFirst;
        const char *active;
    };
    const Case cases[] = {{"en", FormFactor::desktop, "Add your first playlist", "Active"},
                          {"fr", FormFactor::desktop, "Ajoutez votre première playlist", "Active"},
                          {"ar", FormFactor::desktop, "أضف قائمة التشغيل الأولى", "نشطة"},
                          {"en", FormFactor::tv, "Add your first playlist", "Active"}};
    QStringList shots;
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.language) + (c.formFactor == FormFactor::tv ? "-tv" : "");
        SCOPED_TRACE(name.toStdString());
        UiHarness ui(settingsPageAt(
            "/home", {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(c.language))}},
            c.formFactor));
        ui.window()->resize(1280, 900);
        ui.router().go(QStringLiteral("/settings"));
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "settings-playlist-add-first"); }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(must(probe, "settings-playlist-add-first-title").text, QString::fromUtf8(c.addFirst));
            // The window is wide enough for two columns, so this compares two sections of the same
            // one by height.
            EXPECT_GT(must(probe, "settings-section-help").rect.top(),
                      must(probe, "settings-section-playlist-options").rect.bottom())
                << "the options open the second column, above Help";
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("settings-playlist-options-none-%1").arg(name));

        PlaylistsDao dao(*ui.container().read(catalogDatabaseProvider()));
        // The names are stored in an order that tells the rules apart. القمر comes second but has
        // sort 1 and must lead; Zénith and Harbor share sort 2, and Zénith was stored first and
        // has the lower id. Sorting by name would put Harbor before it.
        const qint64 zenith =
            test::runTask(dao.insertPlaylist(optionsPlaylist("z", "Zénith", PlaylistKind::m3uUrl, 2)));
        const qint64 moon = test::runTask(dao.insertPlaylist(optionsPlaylist("m", "القمر", PlaylistKind::m3uFile, 1)));
        const qint64 harbor =
            test::runTask(dao.insertPlaylist(optionsPlaylist("h", "Harbor", PlaylistKind::xtream, 2)));
        // The playlist made active is the one expected last, so the test also shows that being
        // active does not move a row to the top.
        test::runTask(dao.setActivePlaylist(harbor));
        // The database hands out the ids, so the rows' keys are made from the returned values and
        // not written down as fixed numbers.
        const auto key = [](qint64 id) { return "settings-playlist-" + std::to_string(id); };
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), key(harbor).c_str()); }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_FALSE(shown(probe, "settings-playlist-add-first"));
            const qreal moonTop = must(probe, key(moon).c_str()).rect.top();
            const qreal zenithTop = must(probe, key(zenith).c_str()).rect.top();
            const qreal harborTop = must(probe, key(harbor).c_str()).rect.top();
            EXPECT_LT(moonTop, zenithTop) << "by sort";
            EXPECT_LT(zenithTop, harborTop) << "equal sort by id";
            EXPECT_EQ(must(probe, (key(harbor) + "-subtitle").c_str()).text,
                      QString::fromUtf8(c.language == std::string("fr")   ? "Connexion Xtream"
                                        : c.language == std::string("ar") ? "تسجيل دخول Xtream"
                                                                          : "Xtream login"));
            EXPECT_EQ(must(probe, "settings-playlist-active-label").text, QString::fromUtf8(c.active));
            const QRectF pill = must(probe, "settings-playlist-active").rect;
            EXPECT_TRUE(must(probe, key(harbor).c_str()).rect.contains(pill)) << "only the active one carries it";
            EXPECT_TRUE(shown(probe, (key(harbor) + "-status").c_str()));
            EXPECT_FALSE(shown(probe, (key(moon) + "-status").c_str()));
            EXPECT_FALSE(shown(probe, (key(zenith) + "-status").c_str()));
            // The Arabic name stands at the start edge of a right-to-left
            // line, also in English.
            EXPECT_TRUE(must(probe, (key(moon) + "-title").c_str()).text->startsWith(QChar(0x200F)))
                << must(probe, (key(moon) + "-title").c_str()).text->toStdString();
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("settings-playlist-options-%1").arg(name));

        // A failed watch: the error, its Retry first on a television.
        std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
        // With the table under another name the watch's next reading fails, while the three
        // playlists stay stored. Renaming it back later brings them all back without storing them
        // again.
        test::runTask(db->execute(QStringLiteral("ALTER TABLE playlists RENAME TO playlists_gone")));
        // Tells the watch that its table has changed, which makes it read again now and run into
        // the missing table.
        db->notifyTableUpdates({TableUpdate{TableId::playlists}});
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "settings-playlists-error"); }));
        ui.settle();
        EXPECT_FALSE(shown(UiProbe(ui.window()), key(harbor).c_str()));
        if (c.formFactor == FormFactor::tv) {
            // The rail holds the focus; the page hands it to Retry.
            KeyScript keys(ui.window());
            // The one television case is in English, so the page lies to the right of the rail and
            // no mirrored arrow is needed.
            keys.send(QStringLiteral("Right"));
            EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("settings-playlists-error-action"));
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("settings-playlist-options-failed-%1").arg(name));
        // The table has to be back before Retry is used, or the new reading would fail like the
        // last one. No change is announced this time, so it is left to Retry to bring the rows
        // back.
        test::runTask(db->execute(QStringLiteral("ALTER TABLE playlists_gone RENAME TO playlists")));
        if (c.formFactor == FormFactor::tv) {
            KeyScript keys(ui.window());
            keys.send(QStringLiteral("Return"));
        } else {
            // Without a focused button the desktop uses the pointer, on the middle of the button
            // as it is laid out now.
            QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                              must(UiProbe(ui.window()), "settings-playlists-error-action").rect.center().toPoint());
        }
        ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), key(harbor).c_str()); }))
            << "error shown " << shown(UiProbe(ui.window()), "settings-playlists-error") << " loading "
            << shown(UiProbe(ui.window()), "settings-playlists-loading") << " add "
            << shown(UiProbe(ui.window()), "settings-playlist-add-first") << ui.warnings().join(QChar(10)).toStdString()
            << " at " << ui.router().location().toStdString();
        ui.settle();

        // A row opens its playlist's edit page.
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier,
                          must(UiProbe(ui.window()), key(zenith).c_str()).rect.center().toPoint());
        // The route carries the id of the playlist that was clicked, so opening the wrong one of
        // the three rows is noticed as well.
        EXPECT_TRUE(test::waitUntil([&] {
            return ui.router().location() == QStringLiteral("/playlists/%1/edit").arg(zenith);
        })) << ui.router().location().toStdString();
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // Each of the four cases adds three pictures, without playlists, with three and after the
    // failure, so the sheet is made from twelve.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("settings-playlist-options-sheet"), 3).isEmpty());
}

} // namespace
} // namespace torvel
