// The playlist form, the welcome page and the add page in a real window: the
// form's keys (Down and Up between the login fields, the check's Cancel
// focused once the check runs, Back cancelling it), a login checked over
// HTTP against the fake provider on 127.0.0.1 that opens its first sync,
// the two layouts either side of 840, and the cards of the welcome page in
// one or two columns with and without a file picker, in English, French and
// Arabic.

#include "frame/device_profile.h"
#include "ui/focus/key_dispatcher.h"
#include "ui/playlists/playlist_form_services.h"
#include "ui/routes/app_router.h"

#include "support/fake_provider.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/temp_dir.h"
#include "support/test_http_server.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::KeyScript;
using test::UiHarness;
using test::UiProbe;
using test::waitUntil;

// Types ASCII text into the window's focused item, one key at a time.
void typeInto(QQuickWindow *window, const QString &text)
{
    // keyClick takes a char, and toLatin1 gives 0 for a character outside Latin-1, so text in
    // Arabic, for example, cannot be typed this way.
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}

// A running interface opened at one location, with the actions a test performs on it. Each action
// ends in settle(), so the check on the next line looks at the page after the action took effect.
// Tests that need the window itself reach it through `ui`.
struct Page {
    UiHarness ui;

    // The locale setting is stored with its quotation marks, so the language ar is written as the
    // four characters "ar". `canPickFiles` replaces the program's own answer on whether a file
    // picker exists, which makes the third way in, the file, appear or not regardless of the
    // machine the test runs on.
    Page(const QString &location, const char *language = "en", int width = 1280, int height = 860,
         bool canPickFiles = true, FormFactor formFactor = FormFactor::desktop)
        : ui({.formFactor = formFactor,
              .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(language)}},
              .location = location,
              .overrides = {filePickerAvailableProvider().overrideWithValue(std::make_shared<bool>(canPickFiles))}})
    {
        // The size is given to the window once it exists, and settle() follows, so that the first
        // check of a test finds the page laid out for the requested width and not for the one the
        // harness started with.
        ui.window()->resize(width, height);
        settle();
    }
    void settle() { ui.settleWatches(); }
    QString focus() const { return UiProbe(ui.window()).focusKey(); }
    void focusField(const char *key)
    {
        // Focus is set directly instead of by arrow keys, so a test can start from a known element
        // without depending on the key order. An ASSERT in a helper ends the helper alone: the
        // failure is recorded and the calling test goes on.
        UiProbe probe(ui.window());
        QQuickItem *item = probe.item(QString::fromLatin1(key));
        ASSERT_TRUE(item) << key << "\n" << test::dump(probe).toStdString();
        item->forceActiveFocus();
        settle();
    }
    void type(const char *key, const QString &text)
    {
        // Nothing is cleared first: the characters go into the field as it stands, so a second
        // type() on the same field adds to the text already there.
        focusField(key);
        typeInto(ui.window(), text);
        settle();
    }
    void keys(const char *script)
    {
        // A script may hold several keys separated by spaces, such as "Return Return". The page is
        // settled once after the whole script and not between its keys.
        KeyScript(ui.window()).send(QString::fromLatin1(script));
        settle();
    }
    QString shot(const QString &name) { return test::saveScreenshot(ui.window(), name); }
    // A mouse click in the middle of the shown item `key`.
    void click(const QString &key)
    {
        const UiProbe probe(ui.window());
        const auto *item = probe.find(key);
        ASSERT_TRUE(item && item->visible) << key.toStdString() << "\n" << test::dump(probe).toStdString();
        QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, item->rect.center().toPoint());
        settle();
    }
    // The file dialog's row that shows `name`; empty when none does.
    QString dialogRow(const QString &name) const
    {
        const UiProbe probe(ui.window());
        // Looks through rows 0 to 39, so an entry further down counts as not shown. The name is
        // read from the row's "-name" item, but the key returned is that of the row itself, which
        // click() can use directly.
        for (int i = 0; i < 40; ++i) {
            const QString row = QStringLiteral("file-dialog-row-%1").arg(i);
            const auto *item = probe.find(row + QStringLiteral("-name"));
            if (item && item->text == name)
                return row;
        }
        return {};
    }
};

using test::shown;

QString textOf(const UiProbe &probe, const char *key)
{
    // A missing item and an item without text both give an empty string. Where the difference
    // matters, check with shown() or find() as well.
    const auto *item = probe.find(QString::fromLatin1(key));
    return item && item->text ? *item->text : QString();
}

// Walks the login fields by keys alone, then holds a check open to look at its Cancel and to leave
// it with Escape.
TEST(PlaylistFormScreen, DownAndUpMoveBetweenTheLoginFieldsAndTheCheckCanBeCancelled)
{
    test::FakeProvider provider;
    // With a server that never answers, the check stays open until it is cancelled, so its state
    // can be examined and photographed without racing against a result.
    provider.setFault(QString(), test::FakeFault::neverRespond);
    // Pushed over the welcome page, as the application opens it.
    Page page(QStringLiteral("/welcome"));
    // Having a page underneath matters for the Escape further down: if that key were taken as "go
    // back", the location would change to /welcome, and the test would notice. The canPop check
    // confirms that this way back exists.
    page.ui.router().pushLocation(QStringLiteral("/playlists/add/xtream"));
    page.settle();
    ASSERT_TRUE(page.ui.router().canPop());

    page.type("playlists-server-field", provider.baseUrl());
    EXPECT_EQ(page.focus(), QStringLiteral("playlists-server-field-input"));
    page.keys("Down");
    EXPECT_EQ(page.focus(), QStringLiteral("playlists-username-field-input"));
    page.keys("Up");
    EXPECT_EQ(page.focus(), QStringLiteral("playlists-server-field-input"));
    page.keys("Down");
    // typeInto is used here and not page.type, which would set the focus itself: the text must go
    // to the field that Down has reached.
    typeInto(page.ui.window(), QStringLiteral("tester"));
    page.keys("Down");
    EXPECT_EQ(page.focus(), QStringLiteral("playlists-password-field-input"));
    typeInto(page.ui.window(), QStringLiteral("secret"));

    // The check runs against a server that never answers: its Cancel takes
    // the focus after the frame that shows it.
    page.focusField("playlists-check-save");
    page.keys("Return");
    // The focus moves some frames after the key, so it is awaited. Only then is the probe made
    // that must show the progress and no longer the save button.
    ASSERT_TRUE(waitUntil([&] { return page.focus() == QStringLiteral("playlists-cancel-check"); }))
        << page.focus().toStdString();
    UiProbe checking(page.ui.window());
    EXPECT_TRUE(shown(checking, "playlists-checking"));
    EXPECT_FALSE(shown(checking, "playlists-check-save"));
    const QString checkingShot = page.shot(QStringLiteral("playlist-form-checking-en"));

    // Back cancels the check and keeps the page, with no notice.
    page.keys("Escape");
    // The focus returning to the button that started the check marks the end of the cancelling.
    // The probe is taken after that, so the missing banner and the missing Cancel are judged on
    // the final state.
    ASSERT_TRUE(waitUntil([&] { return page.focus() == QStringLiteral("playlists-check-save"); }))
        << page.focus().toStdString();
    UiProbe after(page.ui.window());
    EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists/add/xtream"));
    EXPECT_FALSE(shown(after, "playlists-banner"));
    EXPECT_FALSE(shown(after, "playlists-cancel-check"));
    EXPECT_TRUE(after.allLints().isEmpty()) << after.allLints().join('\n').toStdString();
}

// The full way of a good login: typed into the form, checked against the provider over HTTP,
// saved, and followed by the page of its first sync. The provider has no fault set here, and
// accepts the same password that the failing cases below replace by "wrong".
TEST(PlaylistFormScreen, ALoginCheckedOverHttpIsSavedAndOpensItsFirstSync)
{
    test::FakeProvider provider;
    Page page(QStringLiteral("/playlists/add/xtream"));
    page.type("playlists-server-field", provider.baseUrl());
    page.type("playlists-username-field", QStringLiteral("tester"));
    page.type("playlists-password-field", QStringLiteral("secret"));
    page.focusField("playlists-check-save");
    page.keys("Return");
    // The location has the form /playlists/…/first-sync. The test does not fix the part in the
    // middle, so it waits for the end of the path and then checks its beginning.
    ASSERT_TRUE(waitUntil([&] { return page.ui.router().location().endsWith(QStringLiteral("/first-sync")); }))
        << page.ui.router().location().toStdString();
    EXPECT_TRUE(page.ui.router().location().startsWith(QStringLiteral("/playlists/")));
}

// After a failed check the notice, or the message of the field in error,
// comes into the visible part of the form, and the focus goes to it (the
// field for a refused login), even when the form was scrolled to its end.
TEST(PlaylistFormScreen, AFailedCheckBringsItsNoticeOrFieldIntoViewWithTheFocus)
{
    // `shownKey` names the item whose text tells the failure and `focusKey` the item that must end
    // up with the focus. They are separate because they can differ: a refused login is told in the
    // banner while the focus goes to the user name.
    struct Case {
        const char *name;
        bool html;
        QString server; // the fake provider's address when empty
        const char *password;
        const char *shownKey;
        const char *shownText;
        const char *focusKey;
    };
    // The cases cover three outcomes: a banner with the focus in a field, a banner that takes the
    // focus itself, and an address rejected with a message at its own field and no banner
    // expected. Where `server` is empty the loop puts in the provider's address.
    const Case cases[] = {
        {"wrong password",
         false,
         {},
         "wrong",
         "playlists-banner-title",
         "Login refused",
         "playlists-username-field-input"},
        {"HTML page",
         true,
         {},
         "secret",
         "playlists-banner-title",
         "This doesn't look like an Xtream server",
         "playlists-banner"},
        {"spaces in the server", false, QStringLiteral("http://127.0.0.1 :1"), "secret",
         "playlists-server-field-message", "Remove the spaces", "playlists-server-field-input"},
    };
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new provider for each case, so the HTML fault set for the second one cannot reach the
        // third.
        test::FakeProvider provider;
        if (c.html)
            provider.setFault(QString(), test::FakeFault::htmlPage);
        // At a height of 520 the form is taller than its visible part, which the scrolling below
        // depends on.
        Page page(QStringLiteral("/playlists/add/xtream"), "en", 1280, 520);
        page.type("playlists-server-field", c.server.isEmpty() ? provider.baseUrl() : c.server);
        page.type("playlists-username-field", QStringLiteral("tester"));
        page.type("playlists-password-field", QString::fromLatin1(c.password));
        auto *scroll = UiProbe(page.ui.window()).item(QStringLiteral("playlists-form-scroll"));
        ASSERT_TRUE(scroll);
        // The largest scroll position is the content's height less the visible height: content of
        // 900 in a view of 500 would end at 400. Requiring more than 200 makes sure that the form
        // is truly scrolled away from its top before the check fails.
        const qreal end = scroll->property("contentHeight").toReal() - scroll->height();
        ASSERT_GT(end, 200) << "the form scrolls in this window";
        scroll->setProperty("contentY", end);
        page.focusField("playlists-check-save");
        page.keys("Return");
        // The text is awaited first and the focus after it, since the two need not arrive in the
        // same frame. The settle() that follows lets the form come to rest before any position is
        // measured.
        ASSERT_TRUE(waitUntil([&] {
            return textOf(UiProbe(page.ui.window()), c.shownKey) == QLatin1String(c.shownText);
        })) << test::dump(UiProbe(page.ui.window())).toStdString();
        ASSERT_TRUE(waitUntil([&] { return page.focus() == QLatin1String(c.focusKey); })) << page.focus().toStdString();
        page.settle();
        UiProbe probe(page.ui.window());
        const QRectF view = probe.find(QStringLiteral("playlists-form-scroll"))->rect;
        // Both items must lie wholly inside the view at the same time. For the wrong password that
        // means the banner's title together with the user name field, so scrolling to the field
        // alone is not enough if it pushes the title out.
        for (const char *key : {c.shownKey, c.focusKey}) {
            const QRectF box = probe.find(QString::fromLatin1(key))->rect;
            EXPECT_TRUE(view.contains(box)) << key << " lies inside the visible part of the form";
        }
        // The number is taken before the picture is appended, so the three cases are saved as 1, 2
        // and 3.
        shots << page.shot(QStringLiteral("playlist-form-failed-%1-en").arg(shots.size() + 1));
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlist-form-failed-sheet"), 3).isEmpty());
}

// An M3U link whose server answers 404 (with an error page that even holds
// "#EXTM3U"): the check tells the server's answer, not that the file is no
// playlist, in every language, the notice's text inside its card.
TEST(PlaylistFormScreen, ALinkAnswered404IsToldAsTheServersAnswer)
{
    test::TestHttpServer server;
    // The body contains the marker that begins an M3U file, so a check that looked into the body
    // before the status could take the wrong turn; the 404 has to decide.
    server.route(QStringLiteral("/gone.m3u"),
                 test::TestResponse::html(404, "<html><body><p>#EXTM3U not here</p></body></html>"));
    const struct {
        const char *language;
        const char *title;
        const char *message;
    } languages[] = {
        {"en", "The server answered: not found (404)", "Check the address, then try again"},
        {"fr", "Le serveur a répondu : introuvable (404)", "Vérifiez l’adresse, puis réessayez"},
        {"ar", "ردّ الخادم: غير موجود (404)", "تحقّق من العنوان ثم حاول مرة أخرى"},
    };
    // Removes the invisible Unicode direction isolates U+2066 to U+2069, which a title may carry
    // around inserted parts. The expected titles are written without them, so a direct comparison
    // could fail on text that looks the same.
    const auto plain = [](QString t) {
        for (const char16_t mark : {u'\u2066', u'\u2067', u'\u2068', u'\u2069'})
            t.remove(QChar(mark));
        return t;
    };
    QStringList shots;
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        Page page(QStringLiteral("/playlists/add/m3u"), l.language);
        page.type("playlists-m3u-url-field-input", server.urlText(QStringLiteral("/gone.m3u")));
        page.focusField("playlists-check-save");
        page.keys("Return");
        // On failure the title found is printed, which tells a wrong message from a check that has
        // not finished: in the second case the text is empty.
        ASSERT_TRUE(waitUntil([&] {
            return plain(textOf(UiProbe(page.ui.window()), "playlists-banner-title")) == QString::fromUtf8(l.title);
        })) << textOf(UiProbe(page.ui.window()), "playlists-banner-title").toStdString();
        page.settle();
        const UiProbe probe(page.ui.window());
        EXPECT_EQ(textOf(probe, "playlists-banner-message"), QString::fromUtf8(l.message));
        const QRectF card = probe.find(QStringLiteral("playlists-banner"))->rect;
        for (const char *key : {"playlists-banner-title", "playlists-banner-message"}) {
            const QRectF text = probe.find(QString::fromLatin1(key))->rect;
            // A text squeezed to a narrow strip would still lie inside the card, so its width is
            // checked besides its position.
            EXPECT_GT(text.width(), 100) << key;
            EXPECT_TRUE(card.contains(text)) << key << " inside its card";
        }
        shots << page.shot(QStringLiteral("playlist-form-link-404-%1").arg(QLatin1String(l.language)));
        EXPECT_TRUE(page.ui.warnings().isEmpty()) << page.ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlist-form-link-404-sheet"), 3).isEmpty());
}

// The file form's "Choose file" opens the file dialog; cancelling it and
// opening it again leaves the program running and the form as it was.
TEST(PlaylistFormScreen, TheFileDialogOpensCancelsAndOpensAgain)
{
    Page page(QStringLiteral("/playlists/add/m3u?source=file"));
    // The dispatcher knows which popup is on top and gives null when there is none. The test uses
    // this to tell an open dialog from a closed one without relying on the dialog's own items.
    KeyDispatcher *keys = test::servicesOf(page.ui)->keys();
    ASSERT_TRUE(keys);
    // The second round repeats the first exactly, so anything the cancelled dialog left behind,
    // such as a popup still registered or a button that no longer reacts, shows up there.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_FALSE(keys->topmostPopupItem());
        const auto *choose = UiProbe(page.ui.window()).find(QStringLiteral("playlists-m3u-file-choose"));
        ASSERT_TRUE(choose && choose->visible) << test::dump(UiProbe(page.ui.window())).toStdString();
        QTest::mouseClick(page.ui.window(), Qt::LeftButton, Qt::NoModifier, choose->rect.center().toPoint());
        ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
        page.settle();
        if (round == 0)
            page.shot(QStringLiteral("playlist-form-file-dialog-en"));
        page.keys("Escape");
        ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
        page.settle();
        // The location is compared with its query, since that is what tells the file form from the
        // link form on the same path.
        EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists/add/m3u?source=file"));
        EXPECT_FALSE(shown(UiProbe(page.ui.window()), "playlists-banner")) << "a cancel is no failure";
    }
}

// The file form's "Choose file" opens the kit's file dialog in the home
// folder; by keys alone the arrows reach a folder both ways, Return goes
// into it and up again, and Return on a file fills the form with it. On a
// desktop and a television, in English and Arabic (French for its picture).
TEST(PlaylistFormScreen, AFilePickedByKeysInTheHomeFolderFillsTheForm)
{
    QStringList shots;
    // Six runs in all, two kinds of device by three languages. Each builds its own interface, so
    // no focus or open dialog is carried from one to the next.
    for (const FormFactor formFactor : {FormFactor::desktop, FormFactor::tv}) {
        for (const char *language : {"en", "ar", "fr"}) {
            SCOPED_TRACE(std::string(language) + (formFactor == FormFactor::tv ? " tv" : " desktop"));
            UiHarness ui(
                {.formFactor = formFactor,
                 .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(language)}},
                 .location = QStringLiteral("/playlists/add/m3u?source=file"),
                 .overrides = {filePickerAvailableProvider().overrideWithValue(std::make_shared<bool>(true))}});
            ui.window()->resize(1280, 720);
            ui.settleWatches();
            QQuickWindow *window = ui.window();
            const QString home = QDir::homePath();
            // mkpath also succeeds when the folder is there already, and opening with WriteOnly
            // empties an existing file, so the later runs can prepare the same file again. The
            // list is closed before the dialog opens, which puts its contents on disk.
            ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/lists")));
            QFile list(home + QStringLiteral("/lists/sport.m3u"));
            ASSERT_TRUE(list.open(QIODevice::WriteOnly));
            list.write("#EXTM3U\n#EXTINF:-1,One\nhttp://127.0.0.1:9/one.ts\n");
            list.close();
            KeyDispatcher *keys = test::servicesOf(ui)->keys();
            ASSERT_TRUE(keys);
            QQuickItem *choose = UiProbe(window).item(QStringLiteral("playlists-m3u-file-choose"));
            ASSERT_TRUE(choose);
            choose->forceActiveFocus();
            ui.settleWatches();
            KeyScript(window).send(QStringLiteral("Return"));
            ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
            // Row 0 leads to the parent folder, so the focus is expected on row 1, the first real
            // entry. Waiting for it matters: the count of Down presses below starts from there.
            ASSERT_TRUE(waitUntil([&] { return UiProbe(window).focusKey() == QStringLiteral("file-dialog-row-1"); }))
                << UiProbe(window).focusKey().toStdString();
            ui.settleWatches();
            UiProbe opened(window);
            EXPECT_TRUE(textOf(opened, "file-dialog-folder").contains(home));
            // The row number depends on what else the home folder holds, so rows 1 to 7 are
            // searched by name. The result must be greater than 1: this catches the -1 of a folder
            // not found, and also requires an entry before it, so that at least one Down is really
            // tested.
            int lists = -1;
            for (int i = 1; i < 8 && lists < 0; ++i)
                if (textOf(opened, QStringLiteral("file-dialog-row-%1-name").arg(i).toLatin1().constData()) ==
                    QStringLiteral("lists"))
                    lists = i;
            ASSERT_GT(lists, 1) << test::dump(opened).toStdString();
            // Four pictures come out of the six runs: French on the desktop and all three
            // languages on the television. The television ones get "-tv" at the end, as in
            // m3u-file-dialog-ar-tv, so French is not overwritten.
            if (std::string_view(language) == "fr" || formFactor == FormFactor::tv)
                shots << test::saveScreenshot(window, QStringLiteral("m3u-file-dialog-%1%2")
                                                          .arg(QLatin1String(language), formFactor == FormFactor::tv
                                                                                            ? QStringLiteral("-tv")
                                                                                            : QString()));
            // From row 1 it takes one press fewer than the row's number: for a folder on row 3,
            // two. The pair "Up Down" after it must lead back to the same row, which tests the
            // other direction.
            for (int i = 1; i < lists; ++i)
                KeyScript(window).send(QStringLiteral("Down"));
            const QString row = QStringLiteral("file-dialog-row-%1").arg(lists);
            EXPECT_EQ(UiProbe(window).focusKey(), row);
            KeyScript(window).send(QStringLiteral("Up Down"));
            EXPECT_EQ(UiProbe(window).focusKey(), row);
            KeyScript(window).send(QStringLiteral("Return"));
            // The new contents are recognised by their first entry, so nothing that the dialog
            // lists before sport.m3u may stand in this folder.
            ASSERT_TRUE(waitUntil(
                [&] { return textOf(UiProbe(window), "file-dialog-row-1-name") == QStringLiteral("sport.m3u"); }));
            ui.settleWatches();
            // Up goes from the file to row 0 and Return opens the parent. The focus must then be
            // on the folder just left, under the same row number as before, so that a single
            // Return enters it again.
            KeyScript(window).send(QStringLiteral("Up Return"));
            ASSERT_TRUE(waitUntil([&] { return UiProbe(window).focusKey() == row; })) << "back on the folder";
            KeyScript(window).send(QStringLiteral("Return"));
            ASSERT_TRUE(waitUntil(
                [&] { return textOf(UiProbe(window), "file-dialog-row-1-name") == QStringLiteral("sport.m3u"); }));
            // Contents and focus are awaited separately. A Return sent when the names have changed
            // but the focus has not yet reached row 1 would act on something other than the file.
            ASSERT_TRUE(waitUntil([&] { return UiProbe(window).focusKey() == QStringLiteral("file-dialog-row-1"); }));
            KeyScript(window).send(QStringLiteral("Return"));
            ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
            ASSERT_TRUE(waitUntil([&] {
                // The closed dialog alone does not prove that a file was taken, since a cancel
                // closes it too. The name shown in the form does; the test stops there and does
                // not start a check.
                return textOf(UiProbe(window), "playlists-m3u-file-name").contains(QStringLiteral("sport"));
            })) << test::dump(UiProbe(window)).toStdString();
            EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
        }
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("m3u-file-dialog-sheet"), 3).isEmpty());
}

// The same dialog by mouse: a click on a folder goes into it, a click on a
// file picks it.
TEST(PlaylistFormScreen, AFilePickedByMouseFillsTheForm)
{
    Page page(QStringLiteral("/playlists/add/m3u?source=file"));
    QQuickWindow *window = page.ui.window();
    const QString home = QDir::homePath();
    // The file needs nothing beyond its header, because the test ends when the form shows the name
    // and no check is run.
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/lists")));
    QFile list(home + QStringLiteral("/lists/news.m3u"));
    ASSERT_TRUE(list.open(QIODevice::WriteOnly));
    list.write("#EXTM3U\n");
    list.close();
    KeyDispatcher *keys = test::servicesOf(page.ui)->keys();
    ASSERT_TRUE(keys);
    page.click(QStringLiteral("playlists-m3u-file-choose"));
    ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
    page.settle();
    // The folder is found by its name, as its row depends on the other entries in the home folder.
    // The assert stops the test before an empty key would be clicked.
    const QString listsRow = page.dialogRow(QStringLiteral("lists"));
    ASSERT_FALSE(listsRow.isEmpty());
    page.click(listsRow);
    // The click on row 1 must wait until that row stands for the file: right after the folder is
    // clicked, the same key may still belong to an entry of the home folder.
    ASSERT_TRUE(
        waitUntil([&] { return textOf(UiProbe(window), "file-dialog-row-1-name") == QStringLiteral("news.m3u"); }));
    page.click(QStringLiteral("file-dialog-row-1"));
    ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
    ASSERT_TRUE(
        waitUntil([&] { return textOf(UiProbe(window), "playlists-m3u-file-name").contains(QStringLiteral("news")); }));
    EXPECT_TRUE(page.ui.warnings().isEmpty()) << page.ui.warnings().join('\n').toStdString();
}

// "Choose another" opens the dialog where the last one ended: in the
// folder of the file just chosen, and after a dialog left in another folder,
// in that one. (The first dialog of the program opens in the home folder.)
TEST(PlaylistFormScreen, ChooseAnotherOpensTheDialogWhereTheLastOneEnded)
{
    Page page(QStringLiteral("/playlists/add/m3u?source=file"));
    QQuickWindow *window = page.ui.window();
    const QString home = QDir::homePath();
    // Two levels below home, so that home, Downloads and lists can be told apart by the path the
    // dialog shows.
    const QString lists = home + QStringLiteral("/Downloads/lists");
    ASSERT_TRUE(QDir().mkpath(lists));
    // Each QFile is closed by its destructor at the end of its round, so both files are complete
    // before the first dialog opens.
    for (const char *name : {"a.m3u", "b.m3u"}) {
        QFile list(lists + u'/' + QLatin1String(name));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write("#EXTM3U\n");
    }
    KeyDispatcher *keys = test::servicesOf(page.ui)->keys();
    ASSERT_TRUE(keys);
    const auto click = [&](const QString &key) { page.click(key); };
    const auto rowNamed = [&](const QString &name) { return page.dialogRow(name); };
    // Waits for the popup and then settles, so that the folder and the rows can be read straight
    // after the call. It is used for each of the three dialogs of this test.
    const auto opened = [&] {
        EXPECT_TRUE(waitUntil([&] { return keys->topmostPopupItem() != nullptr; })) << "the dialog is shown";
        page.settle();
    };
    const auto folder = [&] { return textOf(UiProbe(window), "file-dialog-folder"); };

    click(QStringLiteral("playlists-m3u-file-choose"));
    opened();
    // Home is the beginning of the path of each folder below it, so finding it in the text is not
    // enough; the absence of Downloads shows that the dialog is not further down.
    EXPECT_TRUE(folder().contains(home) && !folder().contains(QStringLiteral("Downloads"))) << folder().toStdString();
    click(rowNamed(QStringLiteral("Downloads")));
    // Each click is followed by a wait for an entry known to be in the folder entered. Without it
    // the next rowNamed could search the old list and return an empty key.
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(QStringLiteral("lists")).isEmpty(); }));
    click(rowNamed(QStringLiteral("lists")));
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(QStringLiteral("a.m3u")).isEmpty(); }));
    click(rowNamed(QStringLiteral("a.m3u")));
    ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
    ASSERT_TRUE(waitUntil(
        [&] { return textOf(UiProbe(window), "playlists-m3u-file-name").contains(QStringLiteral("a.m3u")); }));

    // "Choose another": in the folder of a.m3u, b.m3u beside it.
    click(QStringLiteral("playlists-m3u-file-change"));
    opened();
    // This dialog opens two levels below home without a click on any folder, which can only come
    // from the file chosen before.
    EXPECT_TRUE(folder().contains(lists)) << folder().toStdString();
    ASSERT_FALSE(rowNamed(QStringLiteral("b.m3u")).isEmpty()) << test::dump(UiProbe(window)).toStdString();
    page.shot(QStringLiteral("m3u-file-dialog-choose-another-en"));
    // Up one folder, then closed without a file: the next one opens there.
    click(QStringLiteral("file-dialog-row-0")); // the parent folder

    ASSERT_TRUE(waitUntil([&] { return !rowNamed(QStringLiteral("lists")).isEmpty(); }));
    // Escape closes the dialog without a choice. The form keeps a.m3u, and so the "Choose another"
    // button clicked next is still there.
    page.keys("Escape");
    ASSERT_TRUE(waitUntil([&] { return keys->topmostPopupItem() == nullptr; })) << "the dialog closed";
    click(QStringLiteral("playlists-m3u-file-change"));
    opened();
    // The path of lists contains that of Downloads, so both conditions are needed: the first rules
    // out home, the second the folder of the chosen file.
    EXPECT_TRUE(folder().contains(home + QStringLiteral("/Downloads")) && !folder().contains(lists))
        << folder().toStdString();
    click(rowNamed(QStringLiteral("lists")));
    ASSERT_TRUE(waitUntil([&] { return !rowNamed(QStringLiteral("b.m3u")).isEmpty(); }));
    click(rowNamed(QStringLiteral("b.m3u")));
    ASSERT_TRUE(waitUntil(
        [&] { return textOf(UiProbe(window), "playlists-m3u-file-name").contains(QStringLiteral("b.m3u")); }));
    EXPECT_TRUE(page.ui.warnings().isEmpty()) << page.ui.warnings().join('\n').toStdString();
}

// A get.php link typed into the M3U form turns it into an Xtream login: the
// side panel then says so as the chip does, in every language.
TEST(PlaylistFormScreen, ALinkThatTurnsIntoALoginRetitlesTheForm)
{
    // The title of the wide layout is checked before and after the link is typed, so the test
    // would also fail if the form showed the login title from the start.
    const struct {
        const char *language;
        const char *m3uTitle;
        const char *xtreamTitle;
    } languages[] = {
        {"en", "Add an M3U playlist", "Add your Xtream login"},
        {"fr", "Ajouter une playlist M3U", "Ajoutez votre connexion Xtream"},
        {"ar", "أضف قائمة تشغيل M3U", "أضف بيانات دخول Xtream"},
    };
    QStringList shots;
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        Page page(QStringLiteral("/playlists/add/m3u"), l.language);
        ASSERT_EQ(textOf(UiProbe(page.ui.window()), "playlists-hero-title"), QString::fromUtf8(l.m3uTitle));
        // The link carries a user name and a password in its query, which is what makes a login
        // out of it. The Tab that follows takes the focus out of the field, and the new title is
        // awaited after that.
        page.type("playlists-m3u-url-field-input",
                  QStringLiteral("http://panel.example:8080/get.php?username=ann&password=pw&type=m3u"));
        page.keys("Tab");
        ASSERT_TRUE(waitUntil([&] {
            return textOf(UiProbe(page.ui.window()), "playlists-hero-title") == QString::fromUtf8(l.xtreamTitle);
        })) << textOf(UiProbe(page.ui.window()), "playlists-hero-title").toStdString();
        // The server field belongs to the login form, so its presence shows that the form itself
        // changed and not just its title.
        EXPECT_TRUE(shown(UiProbe(page.ui.window()), "playlists-server-field"));
        shots << page.shot(QStringLiteral("playlist-form-link-became-login-%1").arg(QLatin1String(l.language)));
        // The narrow layout's heading says the same.
        page.ui.window()->resize(600, 860);
        page.settle();
        EXPECT_EQ(textOf(UiProbe(page.ui.window()), "playlists-compact-title"), QString::fromUtf8(l.xtreamTitle));
        EXPECT_TRUE(page.ui.warnings().isEmpty()) << page.ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlist-form-link-became-login-sheet"), 3).isEmpty());
}

// "The server did not answer" is a popup over the form: it takes the focus
// on "Try again", the arrows never leave it, and Escape closes it with the
// focus back on the form.
TEST(PlaylistFormScreen, TheUnreachableDialogHoldsTheFocusAndTheArrows)
{
    QStringList shots;
    for (const char *language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        Page page(QStringLiteral("/playlists/add/xtream"), language);
        // Nothing listens on port 1 of the loopback: the connection is refused.
        page.type("playlists-server-field", QStringLiteral("http://127.0.0.1:1"));
        page.type("playlists-username-field", QStringLiteral("tester"));
        page.type("playlists-password-field", QStringLiteral("secret"));
        page.focusField("playlists-check-save");
        page.keys("Return");
        // The dialog's retry button receiving the focus tells both that the check has failed and
        // that the popup is ready for keys.
        ASSERT_TRUE(waitUntil([&] { return page.focus() == QStringLiteral("playlists-dialog-retry"); }))
            << page.focus().toStdString() << test::dump(UiProbe(page.ui.window())).toStdString();
        page.settle();
        shots << page.shot(QStringLiteral("playlist-form-unreachable-%1").arg(QLatin1String(language)));
        // Several presses in each direction push the focus against the dialog's edges, and each
        // script goes on from where the last one stopped. Any item of the dialog is accepted,
        // recognised by the common beginning of the keys, so the order of the buttons may change.
        for (const char *script : {"Up Up", "Left Left Left", "Right Right Right", "Down Down"}) {
            page.keys(script);
            EXPECT_TRUE(page.focus().startsWith(QStringLiteral("playlists-dialog-")))
                << script << " " << page.focus().toStdString();
        }
        page.keys("Escape");
        // One Escape must close the dialog and nothing more: the focus returns to the button that
        // started the check, and the location stays the same.
        ASSERT_TRUE(waitUntil([&] { return page.focus() == QStringLiteral("playlists-check-save"); }))
            << page.focus().toStdString();
        EXPECT_FALSE(shown(UiProbe(page.ui.window()), "playlists-dialog-retry"));
        EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists/add/xtream")) << "only the dialog closed";
        EXPECT_TRUE(page.ui.warnings().isEmpty()) << page.ui.warnings().join('\n').toStdString();
    }
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("playlist-form-unreachable-sheet"), 2).isEmpty());
}

// Opens the login form on both sides of the width where its layout changes and submits it empty,
// in each language.
TEST(PlaylistFormScreen, WideAndNarrowLayoutsShowTheMessagesOfTheFirstSubmit)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        // 839 is the last narrow width and 840 the first wide one; 1280 stands for an ordinary
        // desktop window. The same comparison with 840 gives the expectation for the side panel
        // and its opposite for the compact header.
        for (const int width : {839, 840, 1280}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(width));
            Page page(QStringLiteral("/playlists/add/xtream"), language, width);
            UiProbe before(page.ui.window());
            EXPECT_EQ(shown(before, "playlists-hero-card"), width >= 840) << test::dump(before).toStdString();
            EXPECT_EQ(shown(before, "playlists-compact-header"), width < 840);
            // An untouched form must not complain about empty fields; messages are expected from
            // the first submit on.
            EXPECT_FALSE(shown(before, "playlists-server-field-message"));
            // These controls must be there in both layouts, so the list is checked at all three
            // widths. The two checks after it name what must be hidden: the remove button of the
            // first guide row, and the certificate option while the advanced part is closed.
            for (const char *key :
                 {"playlists-mode-xtream", "playlists-mode-m3u-url", "playlists-mode-m3u-file",
                  "playlists-password-toggle", "playlists-ua-default", "playlists-ua-custom",
                  "playlists-advanced-toggle", "playlists-add-epg", "playlists-check-save", "playlists-cancel-footer"})
                EXPECT_TRUE(shown(before, key)) << key;
            EXPECT_FALSE(shown(before, "playlists-epg-remove-0"));
            EXPECT_FALSE(shown(before, "playlists-bad-cert"));

            page.focusField("playlists-check-save");
            // Submitting empty fields needs no server: the focus goes to the first field in error.
            // The user name has its message at the same time, so the fields are not reported one
            // after another.
            page.keys("Return");
            EXPECT_TRUE(waitUntil([&] { return page.focus() == QStringLiteral("playlists-server-field-input"); }))
                << page.focus().toStdString();
            UiProbe after(page.ui.window());
            EXPECT_TRUE(shown(after, "playlists-server-field-message"));
            if (QLatin1String(language) == QLatin1String("en")) {
                EXPECT_EQ(textOf(after, "playlists-username-field-message"), QStringLiteral("This field is required"));
            }

            // The hero stands at the start side; the links stay left to right.
            const auto *field = after.find(QStringLiteral("playlists-server-field"));
            ASSERT_TRUE(field);
            EXPECT_FALSE(field->mirrored);
            if (width >= 840) {
                const auto *hero = after.find(QStringLiteral("playlists-hero-card"));
                ASSERT_TRUE(hero);
                // Both sides are compared as truth values: the panel's centre lies in the right
                // half exactly when the language is Arabic. At 1280 the dividing line is 640.
                EXPECT_EQ(hero->rect.center().x() > width / 2.0, QLatin1String(language) == QLatin1String("ar"));
                EXPECT_NEAR(hero->rect.width(), 340, 1);
            }
            EXPECT_TRUE(after.allLints().isEmpty()) << after.allLints().join('\n').toStdString();
            // The picture at 839 is left out, so the sheet holds two widths for each of the three
            // languages, six in all.
            if (width != 839)
                shots << page.shot(QStringLiteral("playlist-form-%1-%2").arg(width).arg(QLatin1String(language)));
        }
    }
    test::saveContactSheet(shots, QStringLiteral("playlist-form-sheet"), 2);
}

// Covers the M3U form on a device that cannot pick files, even though the location asks for the
// file form, and then the contents of the advanced part.
TEST(PlaylistFormScreen, AFileFormWithoutAPickerOffersTheLinkAndTheAdvancedOptionsOpen)
{
    Page page(QStringLiteral("/playlists/add/m3u?source=file"), "en", 1280, 860, false);
    UiProbe probe(page.ui.window());
    EXPECT_TRUE(shown(probe, "playlists-no-picker")) << test::dump(probe).toStdString();
    // Without a picker the chip for the file is gone too, so the user is not led back to a way in
    // that cannot work. The action button of the notice is then used to get to the link field.
    EXPECT_FALSE(shown(probe, "playlists-mode-m3u-file"));
    EXPECT_TRUE(shown(probe, "playlists-encoding-auto"));
    page.focusField("playlists-no-picker-action");
    page.keys("Return");
    UiProbe link(page.ui.window());
    EXPECT_TRUE(shown(link, "playlists-m3u-url-field"));
    EXPECT_FALSE(shown(link, "playlists-no-picker"));

    page.focusField("playlists-advanced-toggle");
    page.keys("Return");
    UiProbe open(page.ui.window());
    EXPECT_TRUE(shown(open, "playlists-bad-cert"));
    EXPECT_TRUE(shown(open, "playlists-refresh-48"));
    // The choice of the live format must stay hidden in the M3U form even with the advanced part
    // open.
    EXPECT_FALSE(shown(open, "playlists-live-format-hls"));
    // The value is wrapped in U+2066 and U+2069, which keep the number and its unit in left to
    // right order within any surrounding text. They are part of the text, so the comparison
    // includes them.
    EXPECT_EQ(textOf(open, "playlists-correction-value"), QStringLiteral("\u20660.0 h\u2069"));
    page.shot(QStringLiteral("playlist-form-m3u-advanced-en"));
}

// The guide rows in the window: added at the end, each typed on its own,
// and a removed row's place taken by the rows after it, the focus staying
// where it was.
TEST(PlaylistFormScreen, GuideRowsAreAddedTypedAndRemovedInPlace)
{
    Page page(QStringLiteral("/playlists/add/m3u"));
    page.focusField("playlists-add-epg");
    // The form begins with one guide row, so two presses make three, numbered 0 to 2. The second
    // press works only because the focus stays on the add button while the rows grow.
    page.keys("Return Return");
    UiProbe three(page.ui.window());
    for (const char *key : {"playlists-epg-0", "playlists-epg-2", "playlists-epg-remove-0", "playlists-epg-remove-2"})
        EXPECT_TRUE(shown(three, key)) << key << test::dump(three).toStdString();
    EXPECT_EQ(page.focus(), QStringLiteral("playlists-add-epg"));

    // Row 0 stays empty and the other two get different links, so after a removal the texts show
    // which row went and which moved.
    page.type("playlists-epg-1", QStringLiteral("http://b.example/g.xml"));
    page.type("playlists-epg-2", QStringLiteral("http://c.example/g.xml"));
    UiProbe typed(page.ui.window());
    EXPECT_EQ(textOf(typed, "playlists-epg-0-input"), QString());
    EXPECT_EQ(textOf(typed, "playlists-epg-1-input"), QStringLiteral("http://b.example/g.xml"));

    // Removing row 1 turns (empty, b, c) into (empty, c): the third link moves up to number 1 and
    // number 2 disappears. The focus keeps its key, which now belongs to the button of the row
    // that moved up, so the user can go on removing.
    page.focusField("playlists-epg-remove-1");
    page.keys("Return");
    UiProbe two(page.ui.window());
    EXPECT_FALSE(shown(two, "playlists-epg-2"));
    EXPECT_EQ(textOf(two, "playlists-epg-0-input"), QString());
    EXPECT_EQ(textOf(two, "playlists-epg-1-input"), QStringLiteral("http://c.example/g.xml"));
    EXPECT_EQ(page.focus(), QStringLiteral("playlists-epg-remove-1"));

    // A link that is not http shows its message under its own row once the
    // form was submitted.
    page.type("playlists-epg-0", QStringLiteral("ftp://guide"));
    // Row 1 still holds an http link, so the submit must mark row 0 alone. A message tied to the
    // wrong row would show up in one of the two checks that follow.
    page.focusField("playlists-check-save");
    page.keys("Return");
    UiProbe submitted(page.ui.window());
    EXPECT_EQ(textOf(submitted, "playlists-epg-0-message"),
              QStringLiteral("Only http:// or https:// links are allowed"));
    EXPECT_FALSE(shown(submitted, "playlists-epg-1-message"));
    EXPECT_TRUE(page.ui.warnings().isEmpty()) << page.ui.warnings().join('\n').toStdString();
}

// A link to a playlist that is not in the list must lead to a page that explains this and offers
// one way out, and not to an empty form.
TEST(PlaylistFormScreen, TheEditPageOfAnUnknownPlaylistSaysItIsGoneWithTheFocusOnBack)
{
    Page page(QStringLiteral("/playlists"), "en", 1280, 800);
    // No playlist is created in this test, so the id 99 matches none. The page is pushed over
    // /playlists, which gives the button pressed at the end a page to return to.
    page.ui.router().pushLocation(QStringLiteral("/playlists/99/edit"));
    // The message is awaited because the page learns only after opening that there is nothing to
    // edit.
    ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(page.ui.window()), "playlists-form-missing"); }));
    page.settle();
    UiProbe probe(page.ui.window());
    EXPECT_EQ(textOf(probe, "playlists-form-missing-title"), QStringLiteral("This playlist no longer exists"));
    EXPECT_EQ(page.focus(), QStringLiteral("playlists-form-missing-action"));
    EXPECT_FALSE(shown(probe, "playlists-form"));
    page.keys("Return");
    EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists"));
}

// On a television each way in opened from the add page's cards gives its
// first actionable element the focus, not the form around it: the server
// field of a login, the link field, the file chooser. In English and Arabic.
TEST(PlaylistFormScreen, AWayInOpenedOnATelevisionFocusesItsFirstActionableElement)
{
    // Each entry joins a card of the add page, the location it must open and the element that must
    // then have the focus.
    const struct {
        const char *card;
        const char *location;
        const char *focus;
    } ways[] = {
        {"add-playlist-xtream", "/playlists/add/xtream", "playlists-server-field-input"},
        {"add-playlist-m3u-link", "/playlists/add/m3u", "playlists-m3u-url-field-input"},
        {"add-playlist-m3u-file", "/playlists/add/m3u?source=file", "playlists-m3u-file-choose"},
    };
    for (const char *language : {"en", "ar"}) {
        for (const auto &way : ways) {
            SCOPED_TRACE(std::string(language) + " " + way.location);
            Page page(QStringLiteral("/playlists"), language, 1280, 800, true, FormFactor::tv);
            page.ui.router().pushLocation(QStringLiteral("/playlists/add"));
            page.settle();
            // The page is entered through its card with Return, as with a remote control, because
            // the focus on arrival is what is tested. The location is asserted first, so that a
            // wrong page is not reported as a wrong focus.
            page.focusField(way.card);
            page.keys("Return");
            ASSERT_EQ(page.ui.router().location(), QString::fromLatin1(way.location));
            EXPECT_TRUE(waitUntil([&] { return page.focus() == QLatin1String(way.focus); }))
                << page.focus().toStdString();
        }
    }
}

// Resizing the welcome page keeps its cards and the focused one focused,
// also when the columns change (the card moves to its place in one column
// and back).
TEST(WelcomeScreen, AResizeKeepsTheFocusedCard)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        Page page(QStringLiteral("/welcome"), language, 1280, 900);
        ASSERT_EQ(page.focus(), QStringLiteral("add-playlist-xtream"));
        // The second card follows in reading order, to the right in English and to the left in
        // Arabic, so the key that reaches it depends on the language.
        page.keys(QLatin1String(language) == QLatin1String("ar") ? "Left" : "Right");
        ASSERT_EQ(page.focus(), QStringLiteral("add-playlist-m3u-link"));
        // A QPointer becomes null when its item is destroyed. It therefore reveals cards that were
        // rebuilt by the resize, which the key alone would not: a new card under the same key
        // could have been given the focus.
        QPointer<QQuickItem> card = UiProbe(page.ui.window()).item(QStringLiteral("add-playlist-m3u-link"));
        ASSERT_TRUE(card);
        // The order leads from two columns at 1280, 700 and 1100 to one at 500 and back to two, so
        // the focused card is moved in both directions.
        for (const int width : {700, 1100, 500, 1280}) {
            SCOPED_TRACE(width);
            page.ui.window()->resize(width, 900);
            page.settle();
            EXPECT_EQ(page.focus(), QStringLiteral("add-playlist-m3u-link"));
            EXPECT_TRUE(card && card->hasActiveFocus()) << "the same card keeps the focus";
            UiProbe probe(page.ui.window());
            const QRectF xtream = probe.find(QStringLiteral("add-playlist-xtream"))->rect;
            const QRectF link = probe.find(QStringLiteral("add-playlist-m3u-link"))->rect;
            if (width == 500)
                EXPECT_GT(link.top(), xtream.bottom()) << "one column: the card stands under the first";
            else
                EXPECT_LT(std::abs(link.center().y() - xtream.center().y()), 1.0) << "two columns: side by side";
        }
    }
}

// Checks the arrangement on both sides of the width where the columns change, with three cards and
// with four, and then the wide page with its side panel.
TEST(WelcomeScreen, CardsStandInOneColumnBelow600AndTwoFrom600)
{
    // The focused first card is drawn at 104 %.
    constexpr double kFocusGrowth = 14;
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        for (const bool picker : {false, true}) {
            // The width the cards have: the window less the column's padding.
            for (const int width : {599, 600}) {
                SCOPED_TRACE(std::string(language) + (picker ? " four" : " three") + " " + std::to_string(width));
                // The padding takes 32 of the window's width, so windows of 631 and 632 leave the
                // cards 599 and 600.
                Page page(QStringLiteral("/welcome"), language, width + 32, 900, picker);
                UiProbe probe(page.ui.window());
                const auto *xtream = probe.find(QStringLiteral("add-playlist-xtream"));
                const auto *link = probe.find(QStringLiteral("add-playlist-m3u-link"));
                const auto *phone = probe.find(QStringLiteral("add-playlist-phone"));
                ASSERT_TRUE(xtream && link && phone) << test::dump(probe).toStdString();
                EXPECT_EQ(shown(probe, "add-playlist-m3u-file"), picker);
                // At these widths the panel is the compact one, and it comes without its list of
                // features; the wide page after the loops must show the opposite.
                EXPECT_TRUE(shown(probe, "welcome-panel-compact"));
                EXPECT_FALSE(shown(probe, "welcome-panel"));
                EXPECT_FALSE(shown(probe, "welcome-panel-compact-feature-0"));
                EXPECT_EQ(page.focus(), QStringLiteral("add-playlist-xtream"));
                if (width < 600) {
                    // One column means the same left edge, up to the growth of the focused card,
                    // and a second card that starts below the end of the first.
                    EXPECT_NEAR(link->rect.x(), xtream->rect.x(), kFocusGrowth);
                    EXPECT_GT(link->rect.y(), xtream->rect.bottom());
                } else {
                    EXPECT_NEAR(link->rect.y(), xtream->rect.y(), kFocusGrowth);
                    EXPECT_NEAR(link->rect.width(), xtream->rect.width(), kFocusGrowth);
                    // Reading order: the second card at the end side.
                    EXPECT_EQ(link->rect.x() > xtream->rect.x(), QLatin1String(language) != QLatin1String("ar"));
                    if (!picker) {
                        // The phone card alone in its row, beside an empty cell.
                        EXPECT_NEAR(phone->rect.x(), xtream->rect.x(), kFocusGrowth);
                        EXPECT_NEAR(phone->rect.width(), xtream->rect.width(), kFocusGrowth);
                    }
                }
                EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
                shots << page.shot(QStringLiteral("welcome-%1-%2-%3")
                                       .arg(picker ? QStringLiteral("four") : QStringLiteral("three"))
                                       .arg(width)
                                       .arg(QLatin1String(language)));
            }
        }
        // This page is opened with the file picker available, which is the default of Page.
        Page wide(QStringLiteral("/welcome"), language, 1280, 800);
        UiProbe probe(wide.ui.window());
        EXPECT_TRUE(shown(probe, "welcome-panel"));
        EXPECT_TRUE(shown(probe, "welcome-panel-feature-2"));
        EXPECT_FALSE(shown(probe, "welcome-panel-compact"));
        shots << wide.shot(QStringLiteral("welcome-wide-%1").arg(QLatin1String(language)));
    }
    // Five pictures for each language, two sets of cards at two widths and the wide page, so the
    // sheet holds fifteen.
    test::saveContactSheet(shots, QStringLiteral("welcome-sheet"), 5);
}

// Follows the add page into the login form and back again with the keys alone.
TEST(AddPlaylistScreen, SelectOnTheFirstCardOpensTheXtreamFormAndBackReturns)
{
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        Page page(QStringLiteral("/playlists"), language, 1280, 800);
        // The add page is pushed over the list of playlists, so there is a page to go back to when
        // its header's back button is checked.
        page.ui.router().pushLocation(QStringLiteral("/playlists/add"));
        page.settle();
        UiProbe probe(page.ui.window());
        EXPECT_TRUE(shown(probe, "add-playlist-header-back")) << test::dump(probe).toStdString();
        // The test has not set any focus yet: the page itself must give it to its first card, so
        // that the Return below opens the login form at once.
        EXPECT_EQ(page.focus(), QStringLiteral("add-playlist-xtream"));
        const auto *options = probe.find(QStringLiteral("add-playlist-options"));
        ASSERT_TRUE(options);
        // The cards may take up to 760 of the 1280 available; the extra half pixel allows for
        // rounding in the layout.
        EXPECT_LE(options->rect.width(), 760.5);
        page.shot(QStringLiteral("add-playlist-%1").arg(QLatin1String(language)));

        page.keys("Return");
        EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists/add/xtream"));
        // Escape leaves the form for the add page, one step and not two, and the focus is back on
        // the card that opened the form.
        page.keys("Escape");
        EXPECT_EQ(page.ui.router().location(), QStringLiteral("/playlists/add"));
        EXPECT_EQ(page.focus(), QStringLiteral("add-playlist-xtream"));
    }
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

// Answers the file form's picker with a file that is no playlist.
class BrokenFilePicker final : public M3uFilePicker {
public:
    // Set by the test before the interface is built, to a file that it has written itself.
    QString path;
    QCoro::Task<std::optional<M3uUpload>> pick() override
    {
        // The file is returned at once, without a dialog. Its name ends like that of a real
        // playlist, so the refusal has to come from the contents.
        std::optional<M3uUpload> picked = M3uUpload{QStringLiteral("broken.m3u"), path, {}};
        co_return picked;
    }
};

// A file that is no playlist fails the check: its notice takes the focus,
// and the arrows go on from where it stands: Down to "Choose another" below
// it, Up to the mode chips above it, landing on the chosen one (so that OK
// there keeps the file form). In English and Arabic, on a desktop and a
// television.
TEST(PlaylistFormScreen, AfterAFailedFileCheckTheArrowsGoOnFromItsNotice)
{
    for (const char *language : {"en", "ar"}) {
        for (const FormFactor form : {FormFactor::desktop, FormFactor::tv}) {
            SCOPED_TRACE(std::string(language) + (form == FormFactor::tv ? " tv" : ""));
            auto picker = std::make_shared<BrokenFilePicker>();
            // The folder is declared before the interface and so is destroyed after it, which
            // keeps the file available for as long as the form may read it.
            test::TempDir dir;
            picker->path = dir.file(QStringLiteral("broken.m3u"));
            QFile file(picker->path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("not a playlist at all");
            // Closed before the form gets the path, so that the check reads the whole text and not
            // an empty file.
            file.close();
            // Two overrides work together: one makes the form offer the file at all, the other
            // answers its button with the prepared file instead of a dialog.
            UiHarness ui({.formFactor = form,
                          .settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(language)}},
                          .location = QStringLiteral("/playlists/add/m3u?source=file"),
                          .overrides = {filePickerAvailableProvider().overrideWithValue(std::make_shared<bool>(true)),
                                        m3uFilePickerProvider().overrideWithValue(picker)}});
            ui.window()->resize(1280, 720);
            ui.settleWatches();
            const auto focus = [&] { return UiProbe(ui.window()).focusKey(); };
            const auto press = [&](const char *key) {
                KeyScript(ui.window()).send(QString::fromLatin1(key));
                ui.settleWatches();
            };
            // Starts a check from its button and reports whether the notice then takes the focus.
            // Both arrow tests begin with it, so each starts from the notice, wherever the
            // previous key had left the focus.
            const auto checkFails = [&] {
                UiProbe(ui.window()).item(QStringLiteral("playlists-check-save"))->forceActiveFocus();
                press("Return");
                return waitUntil([&] { return focus() == QStringLiteral("playlists-banner"); });
            };
            UiProbe(ui.window()).item(QStringLiteral("playlists-m3u-file-choose"))->forceActiveFocus();
            press("Return");
            // The button for another file appears once the form has taken the picked one. The
            // check must not start earlier, or it would fail for want of a file and not because of
            // its contents.
            ASSERT_TRUE(waitUntil([&] { return shown(UiProbe(ui.window()), "playlists-m3u-file-change"); }));
            ASSERT_TRUE(checkFails()) << focus().toStdString();
            press("Down");
            EXPECT_EQ(focus(), QStringLiteral("playlists-m3u-file-change")) << "the button below the notice";
            // The check runs a second time because Down has moved the focus away; Up has to be
            // tried from the notice as well.
            ASSERT_TRUE(checkFails()) << focus().toStdString();
            press("Up");
            EXPECT_EQ(focus(), QStringLiteral("playlists-mode-m3u-file")) << "the chosen chip above the notice";
            // Landing on a different chip would make this Return switch the form. That the chosen
            // file's button is still shown proves that the form has not changed.
            press("Return");
            EXPECT_TRUE(shown(UiProbe(ui.window()), "playlists-m3u-file-change")) << "still the file form";
            EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
        }
    }
}

} // namespace
} // namespace torvel
