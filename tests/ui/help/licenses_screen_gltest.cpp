// The licences page in the real window: the list walked with the keys and
// Qt's text beside it from 840 wide, the text alone below and Back to the
// list with its row focused, the texts left to right in Arabic, a text that
// cannot be read shown as the error with Retry, the television's first
// focus; screenshots in English, French, Arabic and on a television.

#include "ui/help/library_notices.h"
#include "ui/help/licenses_page.h"

#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/window_checks.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>

#include <atomic>

#include <gtest/gtest.h>

namespace torvel {
namespace licenses_screen_test {
namespace {

using test::KeyScript;
using test::shown;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

// Drives the licences page in a harness window with key presses and reads the result back by item
// key: which panes show, what they say and where the focus is. A test starts at /home with its
// language, form factor and overrides, then openLicenses sets the width and pushes the page. Texts
// load asynchronously, so after Return the tests wait for the first paragraph or the error before
// they check anything. The width decides the flow: at 1280 list and text stand side by side, at
// 839 one replaces the other.
UiHarnessOptions licensesAt(const char *language, FormFactor formFactor = FormFactor::desktop,
                            std::vector<ProviderOverride> overrides = {})
{
    UiHarnessOptions options;
    options.location = QStringLiteral("/home");
    // The language is stored with quotes around it: for en the value is "en", four characters
    // long.
    options.settings = {{QStringLiteral("locale"), QStringLiteral("\"%1\"").arg(QLatin1String(language))}};
    options.formFactor = formFactor;
    options.overrides = std::move(overrides);
    return options;
}

// Returns once the first row shows, so callers can send keys straight away. It is void because
// ASSERT_TRUE returns from the function it stands in.
void openLicenses(UiHarness &ui, int width)
{
    // Resized before the push, so that the page opens at the width under test.
    ui.window()->resize(width, 720);
    ui.router().pushLocation(QStringLiteral("/about/licenses"));
    ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "licenses-entry-0"); }));
    ui.settle();
}

// Strips the invisible direction marks and isolates, U+200E, U+200F and U+2066 to U+2069, which
// would make texts that look alike compare unequal.
QString licensesPlain(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("[\\x{200E}\\x{200F}\\x{2066}-\\x{2069}]")));
}

// Empty when the item is missing or has no text, so a comparison with an expected text fails with
// a message instead of dereferencing null.
QString licensesTextOf(UiHarness &ui, const char *key)
{
    const UiProbe probe(ui.window());
    const test::ProbedItem *item = probe.find(QString::fromLatin1(key));
    return item && item->text ? licensesPlain(*item->text) : QString();
}

// Presses Down until a row of the list has the focus (the first arrow of a
// page that nothing has focused focuses its first control).
void focusFirstEntry(UiHarness &ui)
{
    KeyScript keys(ui.window());
    // The focus is read before a press, so a row that already has it gets none. The limit of four
    // lets a focus that never arrives end in the assertion below instead of an endless loop.
    for (int i = 0; i < 4 && UiProbe(ui.window()).focusKey() != "licenses-entry-0"; ++i) {
        keys.send("Down");
        ui.settle();
    }
    ASSERT_EQ(UiProbe(ui.window()).focusKey(), "licenses-entry-0");
}

// Reads the text directly, without the page, as the expected value for its first paragraph. The
// front entry is Qt, the row that the tests open first.
QString firstQtParagraph()
{
    registerLibraryNotices();
    return readNoticeText(libraryNotices().front()).paragraphs.front();
}

// Takes a new probe on every call, so it can be polled by waitUntil while the text is loading.
bool paragraphShown(UiHarness &ui)
{
    const UiProbe probe(ui.window());
    return shown(probe, "licenses-paragraph-0-text");
}

TEST(LicensesScreen, SideBySideTheKeysWalkTheListAndSelectShowsQtsText)
{
    struct Case {
        const char *language;
        const char *title;
    };
    const Case cases[] = {{"en", "Open-source licences"}, {"fr", nullptr}, {"ar", nullptr}};
    QStringList shots;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.language);
        UiHarness ui(licensesAt(c.language));
        openLicenses(ui, 1280);
        UiProbe probe(ui.window());
        EXPECT_TRUE(shown(probe, "licenses-list-pane"));
        EXPECT_TRUE(shown(probe, "licenses-text-pane"));
        EXPECT_TRUE(shown(probe, "licenses-choose"));
        EXPECT_EQ(licensesTextOf(ui, "licenses-app-name"), "Torvel Player");
        EXPECT_TRUE(licensesTextOf(ui, "licenses-licence-line").contains("GPL-3.0-or-later"));
        EXPECT_EQ(licensesTextOf(ui, "licenses-entry-0-names"), "Qt");
        EXPECT_DOUBLE_EQ(must(probe, "licenses-list-pane").rect.width(), kLicensesListWidth);
        // The list at the start side.
        const bool arabic = QLatin1String(c.language) == QLatin1String("ar");
        // One comparison covers both directions: in English and French the list lies left of the
        // text and both sides are false, in Arabic it lies right of it and both are true.
        EXPECT_EQ(must(probe, "licenses-list-pane").rect.x() > must(probe, "licenses-text-pane").rect.x(), arabic);
        shots << test::saveScreenshot(ui.window(), QStringLiteral("licenses-list-1280-%1").arg(c.language));

        focusFirstEntry(ui);
        KeyScript keys(ui.window());
        keys.send("Down Down");
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), "licenses-entry-2");
        // Two rows back up from row 2 to row 0, so that Return opens Qt.
        keys.send("Up Up Return");
        ASSERT_TRUE(test::waitUntil([&] { return paragraphShown(ui); }));
        ui.settle();
        // Probed again, since the first probe was made before the text was there.
        probe = UiProbe(ui.window());
        EXPECT_TRUE(shown(probe, "licenses-list-pane"));
        EXPECT_EQ(licensesTextOf(ui, "licenses-text-title"), "Qt");
        EXPECT_EQ(licensesTextOf(ui, "licenses-paragraph-0-text"), firstQtParagraph());
        EXPECT_EQ(probe.focusKey(), "licenses-entry-0") << "the list keeps the focus beside the text";
        // The English texts read left to right at the pane's left edge.
        const QRectF pane = must(probe, "licenses-text-pane").rect;
        const QRectF paragraph = must(probe, "licenses-paragraph-0-text").rect;
        EXPECT_FALSE(must(probe, "licenses-paragraph-0-text").mirrored);
        EXPECT_LT(paragraph.x() - pane.x(), 40);
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QStringLiteral("licenses-qt-1280-%1").arg(c.language));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    test::saveContactSheet(shots, QStringLiteral("licenses-1280-sheet"), 2);
}

TEST(LicensesScreen, NarrowTheTextReplacesTheListAndBackReturnsToTheRow)
{
    QStringList shots;
    for (const char *language : {"en", "fr", "ar"}) {
        SCOPED_TRACE(language);
        UiHarness ui(licensesAt(language));
        // One pixel below the 840 from which the panes stand side by side.
        openLicenses(ui, 839);
        UiProbe probe(ui.window());
        EXPECT_TRUE(shown(probe, "licenses-list-pane"));
        EXPECT_FALSE(shown(probe, "licenses-text-pane"));
        shots << test::saveScreenshot(ui.window(), QStringLiteral("licenses-list-839-%1").arg(language));

        focusFirstEntry(ui);
        KeyScript keys(ui.window());
        keys.send("Return");
        ASSERT_TRUE(test::waitUntil([&] { return paragraphShown(ui); }));
        // The row that had the focus is gone with the list, so the focus has to move into the
        // text. It is awaited separately, as it may arrive after the paragraph shows.
        ASSERT_TRUE(test::waitUntil([&] { return UiProbe(ui.window()).focusKey() == "licenses-paragraph-0"; }));
        ui.settle();
        probe = UiProbe(ui.window());
        EXPECT_FALSE(shown(probe, "licenses-list-pane"));
        EXPECT_EQ(licensesTextOf(ui, "licenses-paragraph-0-text"), firstQtParagraph());
        EXPECT_FALSE(must(probe, "licenses-paragraph-0-text").mirrored);
        // Within the text, Down goes from paragraph to paragraph.
        keys.send("Down");
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), "licenses-paragraph-1");
        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QStringLiteral("licenses-qt-839-%1").arg(language));

        keys.send("Escape");
        ui.settle();
        ASSERT_TRUE(test::waitUntil([&] { return UiProbe(ui.window()).focusKey() == "licenses-entry-0"; }));
        probe = UiProbe(ui.window());
        EXPECT_TRUE(shown(probe, "licenses-list-pane"));
        EXPECT_FALSE(shown(probe, "licenses-text-pane"));
        // Escape closed the text only: the page itself is still the current location.
        EXPECT_EQ(ui.router().location(), "/about/licenses");

        // A later row is focused again too.
        keys.send("Down Down Down Down Return");
        ASSERT_TRUE(test::waitUntil([&] { return paragraphShown(ui); }));
        EXPECT_EQ(licensesTextOf(ui, "licenses-text-title"), "mpv");
        keys.send("Escape");
        ASSERT_TRUE(test::waitUntil([&] { return UiProbe(ui.window()).focusKey() == "licenses-entry-4"; }));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    test::saveContactSheet(shots, QStringLiteral("licenses-839-sheet"), 2);
}

TEST(LicensesScreen, AnUnreadableTextShowsTheErrorAndRetryShowsIt)
{
    // Owned by both the test and the source's lambda, so the count can still be read at the end;
    // atomic, so that it holds on whichever thread the source is called.
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto source = std::make_shared<NoticeTextSource>(NoticeTextSource{[calls](LibraryNotice entry) {
        // fetch_add returns the count before adding: the first call sees 0 and gets a path that
        // does not exist, the second sees 1 and loads the real files. The entry is the lambda's
        // own copy, so the registered list keeps its paths.
        if (calls->fetch_add(1) == 0)
            entry.files = {QStringLiteral(":/Torvel/notices/missing.copyright")};
        return loadNoticeText(std::move(entry));
    }});
    UiHarness ui(licensesAt("en", FormFactor::desktop, {noticeTextSourceProvider().overrideWithValue(source)}));
    openLicenses(ui, 1280);
    focusFirstEntry(ui);
    KeyScript keys(ui.window());
    keys.send("Return");
    ASSERT_TRUE(test::waitUntil([&] { return shown(UiProbe(ui.window()), "licenses-error"); }));
    ui.settle();
    EXPECT_FALSE(paragraphShown(ui));
    EXPECT_EQ(licensesTextOf(ui, "licenses-error-message"), "The licence texts of this library could not be read.");
    test::saveScreenshot(ui.window(), QStringLiteral("licenses-error-1280-en"));
    // Return goes to whatever has the focus, so the test waits until that lies within the error
    // before pressing it.
    ASSERT_TRUE(test::waitUntil([&] { return UiProbe(ui.window()).focusKey().startsWith("licenses-error"); }));
    keys.send("Return");
    ASSERT_TRUE(test::waitUntil([&] { return paragraphShown(ui); }));
    EXPECT_FALSE(shown(UiProbe(ui.window()), "licenses-error"));
    EXPECT_EQ(licensesTextOf(ui, "licenses-paragraph-0-text"), firstQtParagraph());
    // One failed load and one by Retry; a page that loaded again by itself would raise the count.
    EXPECT_EQ(calls->load(), 2);
}

TEST(LicensesScreen, TheTelevisionFocusesTheFirstRow)
{
    UiHarness ui(licensesAt("en", FormFactor::tv));
    openLicenses(ui, 1280);
    // No key has been sent yet: here the page has to focus the row by itself, where the desktop
    // tests press Down first.
    ASSERT_TRUE(test::waitUntil([&] { return UiProbe(ui.window()).focusKey() == "licenses-entry-0"; }));
    test::saveScreenshot(ui.window(), QStringLiteral("licenses-list-1280-en-tv"));
    KeyScript keys(ui.window());
    keys.send("Return");
    ASSERT_TRUE(test::waitUntil([&] { return paragraphShown(ui); }));
    ui.settle();
    test::saveScreenshot(ui.window(), QStringLiteral("licenses-qt-1280-en-tv"));
    // Narrowed with the text open: the list must go and leave the text for the last picture.
    ui.window()->resize(839, 720);
    ASSERT_TRUE(test::waitUntil([&] { return !shown(UiProbe(ui.window()), "licenses-list-pane"); }));
    ui.settle();
    test::saveScreenshot(ui.window(), QStringLiteral("licenses-qt-839-en-tv"));
}

} // namespace
} // namespace licenses_screen_test
} // namespace torvel
