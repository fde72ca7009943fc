// The legal pages in a real window: the document each location opens, the
// page's shape (Back first, the column at the start side), reading with the
// arrows section by section (a tall section scrolls before the focus moves
// on, each card revealed near the top), Up back to Back and the top, the
// instant jump under reduce motion, the wheel and a tap; screenshots in
// three languages and on a television.

#include "ui/help/help_rules.h"
#include "ui/help/help_texts.h"

#include "support/key_script.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::dump;
using test::inLanguage;
using test::KeyScript;
using test::UiHarness;
using test::UiHarnessOptions;
using test::UiProbe;

struct LegalView {
    QQuickItem *flick = nullptr;
    qreal offset() const { return flick->property("contentY").toReal(); }
    qreal height() const { return flick->height(); }
    qreal maxOffset() const { return std::max(0.0, flick->property("contentHeight").toReal() - flick->height()); }
};

LegalView legalViewOf(UiHarness &ui) { return {UiProbe(ui.window()).item(QStringLiteral("legal-scroll"))}; }

QQuickItem *legalPageOf(UiHarness &ui) { return UiProbe(ui.window()).item(QStringLiteral("legal-page")); }

bool legalScrolling(UiHarness &ui)
{
    QQuickItem *page = legalPageOf(ui);
    for (QObject *child : page ? page->children() : QObjectList{})
        if (child->inherits("torvel::LegalPage"))
            return child->property("scrolling").toBool();
    return false;
}

// The card's top in the visible area as laid out (its focus scaling aside).
qreal legalCardTop(const LegalView &view, QQuickItem *card)
{
    auto *content = view.flick->property("contentItem").value<QQuickItem *>();
    qreal y = 0;
    for (QQuickItem *i = card; i && i != content; i = i->parentItem())
        y += i->y();
    return y - view.offset();
}

int legalSectionCount(UiHarness &ui)
{
    int n = 0;
    UiProbe probe(ui.window());
    while (probe.find(QStringLiteral("legalSection%1").arg(n)))
        ++n;
    return n;
}

int focusedSection(UiHarness &ui)
{
    const QString key = UiProbe(ui.window()).focusKey();
    if (!key.startsWith(QStringLiteral("legalSection")))
        return -1;
    return key.mid(12).toInt();
}

QQuickItem *sectionItem(UiHarness &ui, int i)
{
    return UiProbe(ui.window()).item(QStringLiteral("legalSection%1").arg(i));
}

void waitForLegalScroll(UiHarness &ui)
{
    QTRY_VERIFY_WITH_TIMEOUT(!legalScrolling(ui), 10'000);
    ui.settle();
}

// A revealed card's top sits at a tenth of the view (at the top when it is
// at least as tall), unless the view is at an end of its range.
void expectRevealed(UiHarness &ui, int i)
{
    const LegalView view = legalViewOf(ui);
    QQuickItem *card = sectionItem(ui, i);
    ASSERT_TRUE(card);
    const qreal wanted = card->height() >= view.height() ? 0 : 0.1 * view.height();
    const qreal top = legalCardTop(view, card);
    if (std::abs(top - wanted) > 0.5) {
        EXPECT_TRUE(std::abs(view.offset()) < 0.5 || std::abs(view.offset() - view.maxOffset()) < 0.5)
            << "card " << i << " top " << top << " wanted " << wanted << " offset " << view.offset();
    }
}

void legalWheel(QQuickWindow *window, QPointF at, QPoint angle)
{
    static quint64 stamp = 5'000;
    QWheelEvent event(at, window->mapToGlobal(at), QPoint(), angle, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    stamp += 100;
    event.setTimestamp(stamp);
    QCoreApplication::sendEvent(window, &event);
    QCoreApplication::processEvents();
}

AppLanguage legalLanguageOf(const char *language)
{
    const QLatin1String code(language);
    return code == QLatin1String("fr")   ? AppLanguage::fr
           : code == QLatin1String("ar") ? AppLanguage::ar
                                         : AppLanguage::en;
}

UiHarnessOptions legalOptions(const char *language, const QString &location,
                              FormFactor formFactor = FormFactor::desktop)
{
    return inLanguage(language, {.formFactor = formFactor, .location = location});
}

TEST(LegalPage, TheLocationPicksTheDocumentAndThePageStartsAtBack)
{
    struct Case {
        const char *location;
        HelpText title;
        int sections;
    };
    const Case cases[] = {
        {"/about/legal/terms", HelpText::termsOfUse, 12},
        {"/about/legal/privacy", HelpText::privacyPolicy, 14},
        {"/about/legal/Terms", HelpText::privacyPolicy, 14},
        {"/about/legal/x", HelpText::privacyPolicy, 14},
    };
    for (const char *language : {"en", "fr", "ar"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.location);
            UiHarness ui(legalOptions(language, QString::fromLatin1(c.location)));
            ui.settle();
            UiProbe probe(ui.window());
            ASSERT_TRUE(probe.find(QStringLiteral("legal-title"))) << dump(probe).toStdString();
            const AppLocalizations &l10n = appLocalizationsFor(legalLanguageOf(language));
            EXPECT_EQ(
                probe.find(QStringLiteral("legal-title"))->text.value_or(QString()).contains(helpText(l10n, c.title)),
                true);
            EXPECT_EQ(legalSectionCount(ui), c.sections);
            EXPECT_EQ(probe.focusKey(), QStringLiteral("legal-back"));
            EXPECT_FALSE(probe.find(QStringLiteral("legal-date"))->text.value_or(QString()).isEmpty());
            // The column is at most 680 wide, at the start side.
            const QRectF column = probe.find(QStringLiteral("legal-column"))->rect;
            EXPECT_LE(column.width(), 680);
            const bool rtl = QLatin1String(language) == QLatin1String("ar");
            EXPECT_EQ(rtl, column.center().x() > ui.window()->width() / 2.0);
            const QRectF back = probe.find(QStringLiteral("legal-back"))->rect;
            EXPECT_EQ(rtl, back.center().x() > column.center().x());
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
    }
}

// Down walks the sections: a card in view passes the key on and the next
// one is revealed; a card taller than the view scrolls by at most 0.6 of it
// per press until its bottom is within 24 of the view's bottom, then the
// focus moves on. Up on the first card goes back to Back and the top.
TEST(LegalPage, ArrowsReadEachSectionThenMoveOn)
{
    for (const char *language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        // The desktop's fonts scaled up, so that sections outgrow a 400 high view.
        UiHarnessOptions options = legalOptions(language, QStringLiteral("/about/legal/privacy"));
        options.textScaleFactor = 1.6;
        // Arabic reads with reduce motion: each jump is final at once, so a
        // second scroll of the navigator's own would show.
        if (QLatin1String(language) == QLatin1String("ar"))
            options.settings[QStringLiteral("reduceMotion")] = QStringLiteral("true");
        UiHarness ui(options);
        ui.window()->resize(1280, 400);
        ui.settle();
        ui.settle();
        const LegalView view = legalViewOf(ui);
        ASSERT_TRUE(view.flick);
        const int count = legalSectionCount(ui);
        ASSERT_EQ(count, 14);
        KeyScript keys(ui.window());
        keys.send(QStringLiteral("Down"));
        waitForLegalScroll(ui);
        ASSERT_EQ(focusedSection(ui), 0);
        expectRevealed(ui, 0);

        int tallScrolls = 0;
        int presses = 0;
        while (focusedSection(ui) < count - 1 && presses++ < 200) {
            const int at = focusedSection(ui);
            QQuickItem *card = sectionItem(ui, at);
            const qreal before = view.offset();
            const qreal bottom = legalCardTop(view, card) + card->height();
            keys.send(QStringLiteral("Down"));
            waitForLegalScroll(ui);
            if (focusedSection(ui) == at) {
                // It scrolled within its card, never more than 0.6 of the view.
                EXPECT_GT(bottom, view.height() - 24);
                EXPECT_GT(view.offset(), before);
                EXPECT_LE(view.offset() - before, 0.6 * view.height() + 0.5);
                ++tallScrolls;
            } else {
                ASSERT_EQ(focusedSection(ui), at + 1);
                // It moved on only once the card's bottom was in view.
                EXPECT_LE(bottom, view.height() - 24 + 1) << "card " << at;
                expectRevealed(ui, at + 1);
            }
        }
        EXPECT_EQ(focusedSection(ui), count - 1);
        EXPECT_GT(tallScrolls, 0) << "some section is taller than the view";

        // Back up through the sections; on the first card, once its top
        // shows, Up goes to Back and the page's top.
        presses = 0;
        int last = focusedSection(ui);
        while (!UiProbe(ui.window()).focusKey().startsWith(QStringLiteral("legal-back")) && presses++ < 200) {
            last = focusedSection(ui);
            keys.send(QStringLiteral("Up"));
            waitForLegalScroll(ui);
        }
        EXPECT_EQ(last, 0);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("legal-back"));
        EXPECT_EQ(view.offset(), 0);
    }
}

// Presses during an animation add up from where it will end; with reduce
// motion every scroll is a jump, done when the key has been handled.
TEST(LegalPage, PressesAddUpAndReduceMotionJumps)
{
    UiHarnessOptions options = legalOptions("en", QStringLiteral("/about/legal/privacy"));
    options.textScaleFactor = 2.0;
    options.settings[QStringLiteral("reduceMotion")] = QStringLiteral("true");
    UiHarness ui(options);
    ui.window()->resize(1280, 400);
    ui.settle();
    ui.settle();
    const LegalView view = legalViewOf(ui);
    KeyScript keys(ui.window());
    // The first card that takes two presses to read through.
    int tall = -1;
    for (int i = 0; i < legalSectionCount(ui) && tall < 0; ++i)
        if (sectionItem(ui, i)->height() > 1.6 * view.height())
            tall = i;
    ASSERT_GE(tall, 0);
    QQuickItem *card = sectionItem(ui, tall);
    const auto expectedAfterDown = [&](qreal offset) {
        const qreal top = legalCardTop(view, card) - (offset - view.offset());
        const LegalScrollStep step =
            legalScrollStep(view.height(), offset, {}, top, card->height(), Qt::Key_Down, false, {0, view.maxOffset()});
        return step.kind == LegalScrollKind::scrollTo ? step.offset : offset;
    };
    card->forceActiveFocus();
    EXPECT_FALSE(legalScrolling(ui));
    EXPECT_NEAR(legalCardTop(view, card), 0, 0.5) << "a tall card is revealed at the top, at once";
    const qreal start = view.offset();
    const qreal once = expectedAfterDown(start);
    ASSERT_GT(once, start);
    keys.press(Qt::Key_Down);
    EXPECT_FALSE(legalScrolling(ui));
    EXPECT_NEAR(view.offset(), once, 0.5) << "the jump is done when the key has been handled";

    // With motion, two quick presses scroll as far as two steps of the rule.
    ui.writeSetting(QStringLiteral("reduceMotion"), QStringLiteral("false"));
    ui.settle();
    sectionItem(ui, tall > 0 ? tall - 1 : tall + 1)->forceActiveFocus();
    waitForLegalScroll(ui);
    card->forceActiveFocus();
    waitForLegalScroll(ui);
    const qreal from = view.offset();
    const qreal twice = expectedAfterDown(expectedAfterDown(from));
    keys.press(Qt::Key_Down);
    EXPECT_TRUE(legalScrolling(ui) || std::abs(view.offset() - expectedAfterDown(from)) < 0.5);
    keys.press(Qt::Key_Down);
    waitForLegalScroll(ui);
    EXPECT_EQ(focusedSection(ui), tall);
    EXPECT_NEAR(view.offset(), twice, 0.5);
}

// The wheel scrolls the page and a tap focuses the card under it.
TEST(LegalPage, TheWheelScrollsAndATapFocusesACard)
{
    UiHarness ui(legalOptions("en", QStringLiteral("/about/legal/terms")));
    ui.settle();
    const LegalView view = legalViewOf(ui);
    const QPointF middle(ui.window()->width() / 4.0, ui.window()->height() / 2.0);
    legalWheel(ui.window(), middle, QPoint(0, -120));
    QTRY_VERIFY_WITH_TIMEOUT(view.offset() > 0, 10'000);
    ui.settle();
    EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("legal-back")) << "the wheel moves no focus";

    UiProbe probe(ui.window());
    const test::ProbedItem *card = probe.find(QStringLiteral("legalSection2"));
    ASSERT_TRUE(card && card->visible);
    QTest::mouseClick(ui.window(), Qt::LeftButton, Qt::NoModifier, card->rect.center().toPoint());
    waitForLegalScroll(ui);
    EXPECT_EQ(focusedSection(ui), 2);
    expectRevealed(ui, 2);
}

// Screenshots: the top of each document and a tall section part-scrolled.
TEST(LegalPage, Screenshots)
{
    QStringList shots;
    struct Look {
        const char *language;
        FormFactor formFactor;
        const char *suffix;
    };
    const Look looks[] = {{"en", FormFactor::desktop, "en"},
                          {"fr", FormFactor::desktop, "fr"},
                          {"ar", FormFactor::desktop, "ar"},
                          {"en", FormFactor::tv, "en-tv"}};
    for (const Look &look : looks) {
        for (const char *doc : {"privacy", "terms"}) {
            SCOPED_TRACE(std::string(doc) + " " + look.suffix);
            UiHarness ui(legalOptions(look.language, QStringLiteral("/about/legal/%1").arg(QLatin1String(doc)),
                                      look.formFactor));
            ui.settle();
            shots << test::saveScreenshot(
                ui.window(), QStringLiteral("legal-%1-%2").arg(QLatin1String(doc), QLatin1String(look.suffix)));
        }
        for (const char *doc : {"privacy", "terms"}) {
            SCOPED_TRACE(std::string(doc) + " scrolled " + look.suffix);
            // The longest section with the desktop's fonts scaled up, in a
            // 400 high view, one press into it.
            UiHarnessOptions options =
                legalOptions(look.language, QStringLiteral("/about/legal/%1").arg(QLatin1String(doc)), look.formFactor);
            options.textScaleFactor = 1.6;
            UiHarness ui(options);
            ui.window()->resize(1280, 400);
            ui.settle();
            ui.settle();
            int tall = 0;
            for (int i = 0; i < legalSectionCount(ui); ++i)
                if (sectionItem(ui, i)->height() > sectionItem(ui, tall)->height())
                    tall = i;
            // The terms' sections are short: a lower window makes the
            // longest one outgrow the view.
            if (sectionItem(ui, tall)->height() <= legalViewOf(ui).height()) {
                ui.window()->resize(1280, int(sectionItem(ui, tall)->height() * 0.75));
                ui.settle();
                ui.settle();
            }
            ASSERT_GT(sectionItem(ui, tall)->height(), legalViewOf(ui).height());
            sectionItem(ui, tall)->forceActiveFocus();
            waitForLegalScroll(ui);
            KeyScript(ui.window()).send(QStringLiteral("Down"));
            waitForLegalScroll(ui);
            EXPECT_EQ(focusedSection(ui), tall);
            EXPECT_TRUE(UiProbe(ui.window()).allLints().isEmpty());
            shots << test::saveScreenshot(
                ui.window(),
                QStringLiteral("legal-%1-scrolled-%2").arg(QLatin1String(doc), QLatin1String(look.suffix)));
        }
    }
    test::saveContactSheet(shots, QStringLiteral("legal-sheet"), 4);
}

} // namespace
} // namespace torvel
