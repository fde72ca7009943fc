// The application root in a real window: language and direction, page
// stacks and focus, the television safe area, placeholder screens in the
// three languages.

#include "frame/l10n/l10n_bridge.h"
#include "frame/log.h"
#include "player/player_providers.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/screen_catalog.h"
#include "ui/kit/ui_services.h"
#include "ui/routes/app_router.h"

#include "frame/support/qt_printers.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::dump;
using test::KeyScript;
using test::servicesOf;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;
using test::waitUntil;

// The page item of the page on top, by its key.
QQuickItem *topPage(UiHarness &ui)
{
    // The page items carry the router's page id in their key, so the lookup follows whatever is on
    // top at the time of the call. The caller gets a plain pointer, null when no such item is
    // found, which is why the tests assert on it before comparing pages.
    return UiProbe(ui.window()).item(QStringLiteral("page-%1").arg(ui.router().topPageId()));
}

TEST(AppRoot, LanguageSettingMirrorsAtOnceAndKeepsLocationAndPages)
{
    // Declared before the harness, so the screen already counts as unbuilt when the root loads its
    // first location, and still does while the harness is torn down.
    const screens::ScopedUnbuiltScreen unbuilt(QStringLiteral("WhatsNewScreen"));
    UiHarness ui({.location = QStringLiteral("/about/whats-new")});
    ASSERT_TRUE(ui.window());
    EXPECT_EQ(ui.window()->title(), QStringLiteral("Torvel Player"));
    EXPECT_EQ(ui.window()->size(), QSize(1280, 720));
    // Kept as a raw pointer so that the check after the language change can compare identity. An
    // equal location alone would not tell a kept page from one built again.
    QQuickItem *before = topPage(ui);
    ASSERT_TRUE(before);
    {
        UiProbe probe(ui.window());
        EXPECT_FALSE(probe.find(QStringLiteral("app-root"))->mirrored);
        EXPECT_EQ(probe.find(QStringLiteral("placeholder-title"))->text, QStringLiteral("WhatsNewScreen"));
        EXPECT_EQ(probe.find(QStringLiteral("placeholder-back"))->text, QStringLiteral("Back"));
    }

    // The value carries its own quotes because a setting is written as JSON text: a string is "ar"
    // with quotes, while a boolean, as for reduceMotion further down, is a bare true.
    ui.writeSetting(QStringLiteral("locale"), QStringLiteral("\"ar\""));
    // A new probe is made after the change, and the earlier one is already out of scope, so no
    // reading from before the switch can be compared by mistake.
    UiProbe probe(ui.window());
    EXPECT_TRUE(probe.find(QStringLiteral("app-root"))->mirrored) << dump(probe).toStdString();
    EXPECT_TRUE(probe.find(QStringLiteral("placeholder-back"))->mirrored);
    EXPECT_EQ(probe.find(QStringLiteral("placeholder-back"))->text, QStringLiteral("رجوع"));
    EXPECT_EQ(ui.router().location(), QStringLiteral("/about/whats-new"));
    EXPECT_EQ(topPage(ui), before) << "the same page object, not a reloaded root";
    EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();

    // Going back to "system" hands the choice to the harness's default system locale, which reads
    // left to right, so the mirroring has to be undone as well as done.
    ui.writeSetting(QStringLiteral("locale"), QStringLiteral("\"system\""));
    EXPECT_FALSE(UiProbe(ui.window()).find(QStringLiteral("app-root"))->mirrored);
}

// With no locale setting written, the platform's locale name decides. Only its language part has
// to match: fr_CA gives French and ar_EG gives mirrored Arabic. German is not among the app's
// languages and falls back to the English "Back".
TEST(AppRoot, SystemLocaleFollowsThePlatformLanguage)
{
    struct Case {
        const char *platform;
        const char *back;
        bool mirrored;
    };
    const Case cases[] = {
        {"fr_CA.UTF-8", "Retour", false},
        {"de_DE.UTF-8", "Back", false},
        {"ar_EG.UTF-8", "رجوع", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.platform);
        // The system locale is a start option of the harness, so each case needs a harness of its
        // own.
        UiHarness ui({.systemLocale = QString::fromLatin1(c.platform), .location = QStringLiteral("/about")});
        UiProbe probe(ui.window());
        ASSERT_TRUE(probe.find(QStringLiteral("about-back-label")));
        // The expected label is decoded as UTF-8 because the Arabic one lies outside Latin-1. The
        // locale names are plain ASCII, so Latin-1 is enough for them.
        EXPECT_EQ(probe.find(QStringLiteral("about-back-label"))->text, QString::fromUtf8(c.back));
        EXPECT_EQ(probe.find(QStringLiteral("app-root"))->mirrored, c.mirrored);
    }
}

TEST(AppRoot, APushedPageKeepsThePageBeneathAndPopRestoresItsFocus)
{
    UiHarness ui({.location = QStringLiteral("/about/whats-new")});
    KeyScript keys(ui.window());
    QQuickItem *first = topPage(ui);
    ASSERT_TRUE(first);
    // The id is noted before the push, since topPageId() will then name the new page and the
    // covered one could no longer be looked up.
    const quint64 firstId = ui.router().topPageId();
    // The first page's back button has the focus.
    ASSERT_TRUE(waitUntil([&] { return UiProbe(ui.window()).focusKey() == QStringLiteral("whats-new-back"); }))
        << UiProbe(ui.window()).focusKey().toStdString();
    // Read only after the wait above. Taken earlier, it could be an item that held the focus for a
    // moment while the page was still coming up.
    QQuickItem *firstFocus = ui.window()->activeFocusItem();

    // A top-level screen that is not built shows the placeholder.
    const screens::ScopedUnbuiltScreen unbuilt(QStringLiteral("LicensesScreen"));
    ui.router().pushLocation(QStringLiteral("/about/licenses"));
    ui.settle();
    {
        UiProbe probe(ui.window());
        ASSERT_TRUE(probe.find(QStringLiteral("placeholder-title"))) << dump(probe).toStdString();
        EXPECT_EQ(probe.find(QStringLiteral("placeholder-title"))->text, QStringLiteral("LicensesScreen"))
            << dump(probe).toStdString();
        // The covered page is still found in the tree, only not visible. A page destroyed on push
        // would make find() return null here.
        EXPECT_FALSE(probe.find(QStringLiteral("page-%1").arg(firstId))->visible);
        EXPECT_FALSE(probe.find(QStringLiteral("router-shell"))->visible);
        EXPECT_EQ(probe.focusKey(), QStringLiteral("placeholder-back"));
        EXPECT_NE(ui.window()->activeFocusItem(), firstFocus);
    }

    // Return on the pushed page's back button pops it.
    keys.send(QStringLiteral("Return"));
    ui.settle();
    EXPECT_EQ(ui.router().location(), QStringLiteral("/about/whats-new"));
    EXPECT_EQ(topPage(ui), first) << "the first page object survived";
    // Compared by pointer, so a rebuilt button with the same key would not pass. The focus is
    // polled for, as it may return a little after the page does.
    EXPECT_TRUE(waitUntil([&] { return ui.window()->activeFocusItem() == firstFocus; })) << "its focus came back";
}

// The expected numbers show two rules. On each side the larger of the platform's padding and the
// television margin wins; they are not added. With 60 on the left, television gives x = 60, not
// 108, and a width of 1280 - 60 - 48 = 1172. The text scale, in contrast, is a product: the
// platform's 1.2 times 1.25 gives 1.5 on television, while desktop keeps 1.2.
TEST(AppRoot, TelevisionSafeAreaRaisesThePaddingAndDesktopAddsNone)
{
    struct Case {
        FormFactor formFactor;
        qreal platformText; // the platform's own text factor
        QRectF page;
        qreal textScale;
        // On television the bottom goes from 27 to 30 because the platform's value is now the
        // larger, while top and right stay at 27 and 48: 1152 by 663. Desktop has only the
        // platform's padding: 1200 by 690.
        QRectF pageAfter; // once the platform reports 80 on the left and 30 at the bottom
        // The bound applies to the finished scale, after the television factor: 1.25 comes down to
        // 1.0. A scale already below the bound, such as 0.9, is left alone and not raised to it.
        qreal atMostOne;  // a page's text clamped to [0, 1]
        qreal atMostOneAndAHalf;
    };
    const Case cases[] = {
        {FormFactor::tv, 1.0, QRectF(60, 27, 1280 - 60 - 48, 720 - 54), 1.25,
         QRectF(80, 27, 1280 - 80 - 48, 720 - 27 - 30), 1.0, 1.25},
        {FormFactor::desktop, 1.0, QRectF(60, 0, 1280 - 60, 720), 1.0, QRectF(80, 0, 1280 - 80, 720 - 30), 1.0, 1.0},
        {FormFactor::tv, 1.2, QRectF(60, 27, 1280 - 60 - 48, 720 - 54), 1.5,
         QRectF(80, 27, 1280 - 80 - 48, 720 - 27 - 30), 1.0, 1.5},
        {FormFactor::desktop, 1.2, QRectF(60, 0, 1280 - 60, 720), 1.2, QRectF(80, 0, 1280 - 80, 720 - 30), 1.0, 1.2},
        {FormFactor::desktop, 0.9, QRectF(60, 0, 1280 - 60, 720), 0.9, QRectF(80, 0, 1280 - 80, 720 - 30), 0.9, 0.9},
    };
    for (const auto &c : cases) {
        // The text factor is part of the trace because both form factors occur more than once.
        SCOPED_TRACE(enumText(c.formFactor).toStdString() + " " + std::to_string(c.platformText));
        // A page above the shell fills the safe area (a branch's page shares it with the rail).
        UiHarness ui({.formFactor = c.formFactor,
                      .viewPadding = QMarginsF(60, 0, 0, 0),
                      .textScaleFactor = c.platformText,
                      .location = QStringLiteral("/welcome")});
        // Taken once and used again after the padding changes, so the same page has to be resized
        // in place; a replaced page would have another key.
        const QString pageKey = QStringLiteral("page-%1").arg(ui.router().topPageId());
        {
            UiProbe probe(ui.window());
            const auto *page = probe.find(pageKey);
            ASSERT_TRUE(page) << dump(probe).toStdString();
            EXPECT_EQ(page->rect, c.page);
        }
        // Compared with a few units of rounding allowed, since a product such as 1.2 times 1.25
        // need not come out as exactly the literal 1.5.
        EXPECT_DOUBLE_EQ(servicesOf(ui)->textScale(), c.textScale);
        // Fetched from the harness's own engine, as a QML singleton exists once per engine. It is
        // asserted because the property reads below go through the pointer.
        auto *theme = ui.engine().singletonInstance<QObject *>(qmlTypeId("Torvel", 1, 0, "Theme"));
        ASSERT_TRUE(theme);
        EXPECT_DOUBLE_EQ(theme->property("textScale").toDouble(), c.textScale) << "the theme's text sizes follow it";
        // A page that bounds its text wraps the same desktop scale.
        EXPECT_DOUBLE_EQ(servicesOf(ui)->clampedTextScale(0, 1.0), c.atMostOne);
        EXPECT_DOUBLE_EQ(servicesOf(ui)->clampedTextScale(0, 1.5), c.atMostOneAndAHalf);
        double clamped = 0;
        // If the method's name or argument types do not match, the call leaves clamped at 0. No
        // case expects 0, so the next check fails instead of passing on a stale value.
        QMetaObject::invokeMethod(theme, "clampedScale", Q_RETURN_ARG(qreal, clamped), Q_ARG(qreal, 0),
                                  Q_ARG(qreal, 1.5));
        EXPECT_DOUBLE_EQ(clamped, c.atMostOneAndAHalf);

        // The platform's padding changes: the pages follow at once.
        ui.platform().setPadding(QMarginsF(80, 0, 0, 30));
        ui.settle();
        UiProbe probe(ui.window());
        EXPECT_EQ(probe.find(pageKey)->rect, c.pageAfter);
        // The same 30 holds for both form factors: on television it is above the margin of 27, on
        // desktop there is no margin to compete with it.
        EXPECT_DOUBLE_EQ(theme->property("safeBottom").toDouble(), 30);
    }
}

TEST(AppRoot, EveryRouteShowsItsScreenOrItsPlaceholderWithoutLintsOrWarnings)
{
    // One harness serves the whole list, so each location is entered from the state the one before
    // it left behind.
    UiHarness ui;
    const char *locations[] = {"/startup", "/welcome",           "/home",   "/about/licenses", "/player",
                               "/help",    "/about/legal/terms", "/nowhere"};
    for (const char *location : locations) {
        SCOPED_TRACE(location);
        ui.router().go(QString::fromLatin1(location));
        ui.settle();
        UiProbe probe(ui.window());
        // The branch is chosen by the screen the router resolved, not by the location. A screen
        // named in no branch falls through to the placeholder check at the end, so a screen that
        // gains a page of its own also needs a branch here.
        const QString screen = ui.router().current().screen;
        if (screen == u"PlayerScreen") {
            // The player page is a screen of its own: transparent over the
            // picture, with no placeholder.
            const auto *player = probe.find(QStringLiteral("player-screen"));
            ASSERT_TRUE(player) << dump(probe).toStdString();
            EXPECT_TRUE(player->visible);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            continue;
        }
        if (screen == u"InvalidLinkPage" || screen == u"WelcomeScreen" || screen == u"HomeScreen") {
            const auto *own = probe.find(screen == u"WelcomeScreen" ? QStringLiteral("welcome-screen")
                                         : screen == u"HomeScreen"  ? QStringLiteral("home-page")
                                                                    : QStringLiteral("invalid-link-title"));
            ASSERT_TRUE(own) << dump(probe).toStdString();
            EXPECT_TRUE(own->visible);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            continue;
        }
        if (screen == u"LicensesScreen" || screen == u"LegalPage" || screen == u"HelpScreen") {
            // Built pages of their own: no placeholder and no lint.
            const auto *title = probe.find(QStringLiteral("placeholder-title"));
            // Passes both when there is no placeholder title at all and when one exists but is
            // hidden, for instance on a covered page.
            EXPECT_FALSE(title && title->visible) << dump(probe).toStdString();
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            continue;
        }
        if (screen == u"StartupScreen") {
            // The start-up page stays on its first step (the harness's sources hold it there).
            const auto *startup = probe.find(QStringLiteral("startup-screen"));
            ASSERT_TRUE(startup) << dump(probe).toStdString();
            EXPECT_TRUE(startup->visible);
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            continue;
        }
        const auto *title = probe.find(QStringLiteral("placeholder-title"));
        ASSERT_TRUE(title) << dump(probe).toStdString();
        EXPECT_TRUE(title->visible);
        // The placeholder's title is the screen's own name, which proves that the placeholder
        // belongs to this location and is not left over from the previous one.
        EXPECT_EQ(title->text, screen);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
    }
}

TEST(AppRoot, ReduceMotionFollowsTheSettingAndThePlatformWithoutARestart)
{
    UiHarness ui({.location = QStringLiteral("/home")});
    UiServices *services = servicesOf(ui);
    ASSERT_TRUE(services);
    EXPECT_FALSE(services->reduceMotion());
    ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("true"));
    EXPECT_TRUE(services->reduceMotion());
    // The setting is put back to false first, so that the true expected below can come only from
    // the platform. Either source is enough to turn motion off.
    ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("false"));
    ui.platform().noAnimations = true;
    EXPECT_TRUE(services->reduceMotion()) << "the platform's own setting still turns motion off";
}

TEST(AppRoot, TraceLogsLocationsAndFocus)
{
    // Set before the harness is built, so that the first location is traced too.
    qputenv("TORVEL_UI_TRACE", "1");
    // Lives outside the inner block, so the lines can still be read after the harness is gone.
    ScopedLogCapture log;
    {
        UiHarness ui({.location = QStringLiteral("/home")});
        ui.router().pushLocation(QStringLiteral("/about"));
        ui.settle();
        EXPECT_FALSE(log.lines().contains(QStringLiteral("ui: player idle"))) << "the trace makes no player";
        // A player made after the last navigation (as a screen's preview
        // makes it) is followed from the next frame on.
        (void)ui.container().read(playerEngineProvider());
        // Asks for a frame explicitly: the new player is picked up with a frame, and making it
        // need not cause the window to redraw.
        ui.window()->update();
        ui.settle();
        // A snack bar is told as it comes up.
        ui.container().read(snackbarServiceProvider())->replace(QStringLiteral("Diagnostics copied"));
        ui.settle();
    }
    qunsetenv("TORVEL_UI_TRACE");
    const QStringList lines = log.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ui: location /home"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ui: location /about"))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("ui: focus about-licenses"))) << lines.join('\n').toStdString();
    // Compared as a whole list, not with contains(): the player's state must be told exactly once,
    // though more frames follow when the snack bar comes up.
    EXPECT_EQ(lines.filter(QStringLiteral("ui: player ")), QStringList{QStringLiteral("ui: player idle")})
        << lines.join('\n').toStdString();
    EXPECT_EQ(lines.filter(QStringLiteral("ui: snackbar ")),
              QStringList{QStringLiteral("ui: snackbar Diagnostics copied")})
        << lines.join('\n').toStdString();
}

// A key is told settled only once what it set off is over: Down reaches
// an item that passes the focus on to its first row a moment later, and
// the second move comes before the key's line. Inside a control that
// enters a secret no key is named.
TEST(AppRoot, TraceTellsAKeySettledAfterTheFocusItSetOffHasMoved)
{
    qputenv("TORVEL_UI_TRACE", "1");
    ScopedLogCapture log;
    {
        UiHarness ui({.location = QStringLiteral("/home")});
        // The test scene is hung under the application root, so its focus changes happen in the
        // same window that the trace watches.
        auto *root = UiProbe(ui.window()).item(QStringLiteral("app-root"));
        ASSERT_TRUE(root);
        QQmlComponent component(&ui.engine());
        // Three stops for the focus. "trace-start" sends Down to the list; the list passes the
        // focus to its row through Qt.callLater, so only once control is back in the event loop;
        // the row sends Down to the pad, which is marked traceHidden. The pad's digit takes Up and
        // does nothing, giving a key that moves no focus.
        component.setData(R"(
import QtQuick
FocusScope {
    width: 200; height: 200
    Item {
        id: start; objectName: "trace-start"; focus: true
        Keys.onDownPressed: list.forceActiveFocus()
    }
    FocusScope {
        id: list; objectName: "trace-list"
        onActiveFocusChanged: if (activeFocus) Qt.callLater(() => row.forceActiveFocus())
        Item { id: row; objectName: "trace-row"; Keys.onDownPressed: pad.forceActiveFocus() }
    }
    FocusScope {
        id: pad; objectName: "trace-pad"; property bool traceHidden: true
        Item { objectName: "trace-digit"; focus: true; Keys.onUpPressed: {} }
    }
}
)",
                          QUrl());
        // The test owns the created item. setParentItem() below sets only the visual parent, and
        // since the pointer is declared after the harness, the item goes before the window does.
        std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem *>(component.create(ui.engine().rootContext())));
        ASSERT_TRUE(item) << component.errorString().toStdString();
        item->setParentItem(root);
        item->setZ(1000);
        // Focusing the outer scope lands on "trace-start", the child that has focus: true.
        item->forceActiveFocus();
        ui.settle();
        ASSERT_EQ(ui.window()->activeFocusItem()->objectName(), QStringLiteral("trace-start"));
        const auto settledLines = [&] { return log.lines().filter(QStringLiteral("ui: key settled ")); };
        for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
            // Counted before the key is pressed, so the wait below is for this key's own line.
            // Without it the next key could go out while the list is still passing its focus on,
            // and the order checked at the end would be left to chance.
            const qsizetype before = settledLines().size();
            QTest::keyClick(ui.window(), key);
            ASSERT_TRUE(waitUntil([&] { return settledLines().size() > before; }))
                << log.lines().join('\n').toStdString();
        }
    }
    qunsetenv("TORVEL_UI_TRACE");
    QStringList lines = log.lines();
    // Drops the focus lines of the home page beneath, which are not part of this scene, but keeps
    // all the key lines.
    lines.removeIf([](const QString &line) {
        return !line.startsWith(QStringLiteral("ui: focus trace-")) && !line.startsWith(QStringLiteral("ui: key "));
    });
    // Both focus moves of the first Down come before its line. The second Down was pressed on the
    // row but ends inside the pad, so it is already told as hidden: where the focus is when the
    // key settles counts. The focus line names the pad, not the digit within it.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ui: focus trace-start"), QStringLiteral("ui: focus trace-list"),
                                  QStringLiteral("ui: focus trace-row"), QStringLiteral("ui: key settled Down"),
                                  QStringLiteral("ui: focus trace-pad"), QStringLiteral("ui: key settled hidden"),
                                  QStringLiteral("ui: key settled hidden")}))
        << log.lines().join('\n').toStdString();
}

TEST(AppRoot, PlaceholderScreenshotsInTheThreeLanguages)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        const screens::ScopedUnbuiltScreen unbuilt(QStringLiteral("WhatsNewScreen"));
        // The language is given as a start setting here, so each harness comes up in it instead of
        // switching later.
        UiHarness ui({.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(language)}}});
        for (const char *location : {"/about/whats-new", "/live", "/welcome"}) {
            ui.router().go(QString::fromLatin1(location));
            ui.settle();
            // The slashes become dashes, and the leading one separates the name from its prefix:
            // "/about/whats-new" in French gives "placeholder-about-whats-new-fr".
            const QString name =
                QStringLiteral("placeholder%1-%2")
                    .arg(QString::fromLatin1(location).replace('/', '-'), QString::fromLatin1(language));
            const QString path = test::saveScreenshot(ui.window(), name);
            EXPECT_FALSE(path.isEmpty()) << name.toStdString();
            shots << path;
            // Checked for each shot, as a font that lacks the Arabic letters would still yield a
            // saved picture.
            EXPECT_TRUE(UiProbe(ui.window()).missingGlyphs().isEmpty());
        }
    }
    // The sheet gets nine shots, grouped by language in the order of the loops: three locations in
    // English, then in French, then in Arabic.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("placeholders-sheet"), 3).isEmpty());
}

} // namespace
} // namespace torvel
