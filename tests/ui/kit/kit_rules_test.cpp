// The rules of the shared controls: initials and gradients of names, the
// removed-categories sentence, the poster and tile badges, the progress
// strip, the open hint, the shimmer and its clocks' ends, the level bars
// and the direction mark;
// the icons as data: the path reader against the QPainterPath calls each
// command stands for, its errors, and every icon of the table. The shared
// tile sizes and their fallbacks, the clock text of durations, the
// low-quality release tag and when the account-expired notice shows.

#include "ui/kit/account_expired_notice.h"
#include "ui/kit/icon_path.h"
#include "ui/kit/kit_icons.h"
#include "ui/kit/kit_items.h"
#include "ui/kit/kit_rules.h"
#include "ui/kit/tile_rules.h"
#include "ui/library/library_rules.h"

#include "frame/l10n/l10n.h"

#include <gtest/gtest.h>

#include <QSet>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace torvel {
namespace {

// U+2066 opens a left-to-right isolate and U+2069 closes it. Text between the two is laid out left
// to right and does not disturb the order of the text around it, which matters when the label
// stands in an Arabic line.
const QString kLri = QStringLiteral("\u2066");
const QString kPdi = QStringLiteral("\u2069");
// Builds the expected text of labels that carry isolates. The comparisons are exact, so a label
// that loses its marks fails although it looks the same in the failure output.
QString ltr(const char *text) { return kLri + QString::fromUtf8(text) + kPdi; }

TEST(KitRules, NameInitials)
{
    // Latin names give the upper-cased first characters of their first two words. Brackets are
    // skipped and a digit counts, so "(nova) direct" gives "ND" and "3 Quiet Rivers" gives "3Q".
    // Arabic names give a single letter and drop the leading article: the first of them starts
    // with U+0627 U+0644 and yields the third letter, U+0646. The article alone keeps its first
    // letter, since nothing else is left.
    const struct {
        const char *name;
        const char *initials;
    } cases[] = {
        {"Harbor Lights HD", "HL"},
        {"(nova) direct", "ND"},
        {"3 Quiet Rivers", "3Q"},
        {"  ...  ", ""},
        {"", ""},
        {"   ", ""},
        {"solo", "S"},
        {"\u0627\u0644\u0646\u062C\u0645\u0629 \u0627\u0644\u0632\u0631\u0642\u0627\u0621", "\u0646"},
        {"\u0627\u0644", "\u0627"},
        {"\u0642\u0646\u0627\u0629 \u0645\u0633\u0627\u0621", "\u0642"},
        {"\u00e9cole ouverte", "\u00c9O"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(nameInitials(QString::fromUtf8(c.name)), QString::fromUtf8(c.initials)) << c.name;
}

TEST(KitRules, NameGradientDependsOnlyOnTheName)
{
    const ColorScheme &scheme = lightScheme();
    EXPECT_EQ(nameGradient(u"Harbor Lights", scheme), nameGradient(u"Harbor Lights", scheme));
    const GradientValue g = nameGradient(u"A", scheme);
    // "A" hashes to 65: coral-family index 1 (pink) then 2 (violet).
    EXPECT_EQ(g.stops.at(0).color, over(scheme.surfaceContainerLowest, brand::pink, 0.18));
    EXPECT_EQ(g.stops.at(1).color, over(scheme.surfaceContainerLowest, brand::violet, 0.38));
    EXPECT_EQ(g.start, QPointF(0, 0));
    EXPECT_EQ(g.end, QPointF(1, 1));
    // The hash keeps 31 bits: a long name does not overflow into other picks.
    const QString longName(500, QChar(u'z'));
    EXPECT_EQ(nameGradient(longName, scheme), nameGradient(longName, scheme));
}

TEST(KitRules, RemovedCategoriesSentenceInTheThreeLanguages)
{
    // One name more than the sentence lists: six are spelled out and the seventh is only counted,
    // as "and 1 more".
    const QStringList seven{QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Cosmo"),
                            QStringLiteral("Delta"), QStringLiteral("Ember"), QStringLiteral("Fjord"),
                            QStringLiteral("Gamma")};
    const QString six = QStringLiteral("Alpha, Bravo, Cosmo, Delta, Ember, Fjord");
    // Arabic has rows for 0, 1 and 2 as well as 6 and 7, because its grammar has separate forms
    // for none, one, two and a few. The row for 2 also changes the pronoun at the end of the verb,
    // so a number put into one common sentence would not do.
    const struct {
        AppLanguage language;
        int count;
        QString text;
    } cases[] = {
        {AppLanguage::en, 1, QStringLiteral("1 category is no longer offered by your provider: Alpha")},
        {AppLanguage::en, 6, QStringLiteral("6 categories are no longer offered by your provider: ") + six},
        {AppLanguage::en, 7,
         QStringLiteral("7 categories are no longer offered by your provider: ") + six + QStringLiteral(" and 1 more")},
        {AppLanguage::fr, 1, QStringLiteral("1 catégorie n'est plus proposée par votre fournisseur : Alpha")},
        {AppLanguage::fr, 6, QStringLiteral("6 catégories ne sont plus proposées par votre fournisseur : ") + six},
        {AppLanguage::fr, 7,
         QStringLiteral("7 catégories ne sont plus proposées par votre fournisseur : ") + six +
             QStringLiteral(" et 1 autres")},
        {AppLanguage::ar, 0, QStringLiteral("لم تُحذف أي فئة")},
        {AppLanguage::ar, 1, QStringLiteral("فئة واحدة لم يعد مزوّد الخدمة يقدّمها: Alpha")},
        {AppLanguage::ar, 2, QStringLiteral("فئتان لم يعد مزوّد الخدمة يقدّمهما: Alpha, Bravo")},
        {AppLanguage::ar, 6, QStringLiteral("6 فئات لم يعد مزوّد الخدمة يقدّمها: ") + six},
        {AppLanguage::ar, 7, QStringLiteral("7 فئات لم يعد مزوّد الخدمة يقدّمها: ") + six + QStringLiteral(" و1 غيرها")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << languageCode(c.language).toStdString() << " " << c.count);
        // The first names of the list are taken, as many as the row counts: 0 gives an empty list,
        // 6 just fills the sentence and 7 leaves one name over.
        const QString text = removedCategoriesNoticeText(appLocalizationsFor(c.language), seven.mid(0, c.count));
        // Counts may arrive wrapped in isolates; compare without them.
        QString bare = text;
        // U+2068 is the isolate that takes its direction from its first strong letter. All three
        // marks go, because the expected sentences hold none; the failure output still prints the
        // text with its marks.
        bare.remove(kLri).remove(kPdi).remove(QChar(0x2068));
        EXPECT_EQ(bare, c.text) << text.toStdString();
    }
}

TEST(KitRules, PosterBadgesAndSubtitles)
{
    // NaN compares false with every number, so a test such as "rating <= 0" alone would let it
    // through to the badge.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ratings are capped at 10 and rounded to one decimal, so 12.3 shows 10.0 and 7.46 shows 7.5.
    // Zero, negative and NaN ratings have no badge. Infinity has none either: it is dropped before
    // the cap could turn it into 10.0.
    const struct {
        double rating;
        std::optional<QString> text;
    } ratings[] = {
        {12.3, ltr("10.0")}, {7.46, ltr("7.5")},  {0.05, ltr("0.1")},       {0, std::nullopt},
        {-2, std::nullopt},  {nan, std::nullopt}, {INFINITY, std::nullopt},
    };
    for (const auto &c : ratings)
        EXPECT_EQ(ratingBadgeText(c.rating), c.text) << c.rating;

    // The subtitle is trimmed first, and a blank one gives no text at all rather than an empty
    // label. A lone year gets the isolates, while a range of years and a word are passed on
    // without them.
    const struct {
        const char *subtitle;
        std::optional<QString> text;
    } subtitles[] = {
        {" 2019 ", ltr("2019")},
        {"2019", ltr("2019")},
        {"2019\u20132021", QString::fromUtf8("2019\u20132021")},
        {"Drama", QStringLiteral("Drama")},
        {"   ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &c : subtitles)
        EXPECT_EQ(posterSubtitleText(QString::fromUtf8(c.subtitle)), c.text) << c.subtitle;

    // A width of 160 leaves 144, which is 16 less. With the flag set the limit is 70, so two
    // badges of that width take 140 of the 144. A tile of 10 is narrower than the 16 taken off,
    // and the result stops at 0 instead of going negative.
    EXPECT_DOUBLE_EQ(posterBadgeMaxWidth(160, false), 144);
    EXPECT_DOUBLE_EQ(posterBadgeMaxWidth(160, true), 70);
    EXPECT_DOUBLE_EQ(posterBadgeMaxWidth(10, true), 0);
    EXPECT_DOUBLE_EQ(posterBadgeMaxWidth(10, false), 0);

    // The ring's room around a row of tiles: 2 % of the height, rounded up,
    // and 8.
    EXPECT_DOUBLE_EQ(tileRowRingRoom(200), 12);
    // 2 % of 210 is 4.2, rounded up to 5, and 8 more make 13. At 200 the share is exactly 4, so
    // nothing is rounded.
    EXPECT_DOUBLE_EQ(tileRowRingRoom(210), 13);
    EXPECT_DOUBLE_EQ(tileRowRingRoom(0), 8);
}

TEST(KitRules, ChannelNumberBadge)
{
    // The number is grouped by thousands and wrapped in isolates. Zero and negative numbers mean
    // no badge, not a badge with that number.
    EXPECT_EQ(channelNumberText(12345), ltr("12,345"));
    EXPECT_EQ(channelNumberText(7), ltr("7"));
    EXPECT_EQ(channelNumberText(0), std::nullopt);
    EXPECT_EQ(channelNumberText(-4), std::nullopt);
    // The badge gets half of what is left after 8, kept between 0 and 96: (100 - 8) / 2 = 46 and
    // (180 - 8) / 2 = 86. At 200 the half is exactly 96, and 400 stays at that cap.
    const struct {
        qreal width;
        qreal badge;
    } widths[] = {{100, 46}, {400, 96}, {8, 0}, {0, 0}, {200, 96}, {180, 86}};
    for (const auto &c : widths)
        EXPECT_DOUBLE_EQ(numberBadgeMaxWidth(c.width), c.badge) << c.width;
}

TEST(KitRules, ProgressStripAndInlineWidths)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // No value, zero, a negative value and NaN all give no fraction, so a caller can tell "draw no
    // strip" from a strip of some length. Values above 1 are cut to a full strip.
    EXPECT_EQ(progressFraction(std::nullopt), std::nullopt);
    EXPECT_EQ(progressFraction(0.0), std::nullopt);
    EXPECT_EQ(progressFraction(-0.3), std::nullopt);
    EXPECT_EQ(progressFraction(nan), std::nullopt);
    EXPECT_EQ(progressFraction(1.7), 1.0);
    EXPECT_EQ(progressFraction(0.25), 0.25);

    // The shares of 200 are 60 % for the leading part, 40 % with the flag set, and 30 % for the
    // trailing part. An endless width must stay endless, so that a layout without a bound does not
    // get a false limit.
    EXPECT_DOUBLE_EQ(inlineLeadingMaxWidth(200, false), 120);
    EXPECT_DOUBLE_EQ(inlineLeadingMaxWidth(200, true), 80);
    EXPECT_DOUBLE_EQ(inlineTrailingMaxWidth(200), 60);
    EXPECT_TRUE(std::isinf(inlineLeadingMaxWidth(qInf(), true)));
}

TEST(KitRules, OpenHintItemsByMode)
{
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    using Items = std::vector<HintItemText>;
    // The fields of an item are its id, key cap, icon name and label. Mouse and touch items carry
    // an icon and leave the key cap empty; remote items do the reverse.
    EXPECT_EQ(openHintItems(en, {.mode = HintMode::mouse, .showOptions = true, .showBack = true}),
              (Items{{u"open"_qs, {}, u"mouse"_qs, u"Click to open"_qs},
                     {u"options"_qs, {}, u"clickBurst"_qs, u"Right-click for options"_qs}}))
        << "no back item outside remote mode";
    EXPECT_EQ(openHintItems(en, {.mode = HintMode::touch, .showOptions = true}),
              (Items{{u"open"_qs, {}, u"pointingHand"_qs, u"Tap to open"_qs},
                     {u"options"_qs, {}, u"raisedHand"_qs, u"Long-press for options"_qs}}));
    // The given label replaces only that of the open item; the options and back items keep their
    // own. The items come in the fixed order open, options, back.
    EXPECT_EQ(
        openHintItems(en, {.mode = HintMode::remote, .openLabel = u"Play"_qs, .showOptions = true, .showBack = true}),
        (Items{{u"open"_qs, u"OK"_qs, {}, u"Play"_qs},
               {u"options"_qs, u"Hold OK"_qs, {}, u"Options"_qs},
               {u"back"_qs, u"Back"_qs, {}, u"Back"_qs}}));
    // Without the flags only the open item remains, with the default label of its mode.
    EXPECT_EQ(openHintItems(en, {.mode = HintMode::remote}), (Items{{u"open"_qs, u"OK"_qs, {}, u"Open"_qs}}));
    EXPECT_EQ(openHintItems(en, {.mode = HintMode::mouse, .openLabel = u"Play"_qs}).front().label, u"Play"_qs)
        << "a given label replaces the default of every mode";
    const AppLocalizations &ar = appLocalizationsFor(AppLanguage::ar);
    // The key cap is translated too, not only the label.
    EXPECT_EQ(openHintItems(ar, {.mode = HintMode::remote}).front().keyCap, QStringLiteral("موافق"));
    // A touch hint on the desktop form factor turns into the mouse hint.
    EXPECT_EQ(effectiveHintMode(HintMode::touch, FormFactor::desktop), HintMode::mouse);
}

TEST(KitRules, ShimmerRunsFromTheStartEdge)
{
    const ColorScheme &scheme = lightScheme();
    // At the start of the period the band sits before the start edge.
    const GradientValue ltrStart = shimmerGradient(0, false, scheme);
    EXPECT_DOUBLE_EQ(ltrStart.start.x(), -1);
    EXPECT_DOUBLE_EQ(ltrStart.end.x(), 0);
    const GradientValue ltrMiddle = shimmerGradient(0.5, false, scheme);
    EXPECT_DOUBLE_EQ(ltrMiddle.start.x(), 0);
    EXPECT_DOUBLE_EQ(ltrMiddle.end.x(), 1);
    const GradientValue rtlStart = shimmerGradient(0, true, scheme);
    EXPECT_DOUBLE_EQ(rtlStart.start.x(), 2);
    EXPECT_DOUBLE_EQ(rtlStart.end.x(), 1);
    // The middle stop has the colour of the lowest surface and the first stop that of the high
    // one, so the band stands out against its own ends.
    EXPECT_EQ(ltrStart.stops.at(1).color, scheme.surfaceContainerLowest);
    EXPECT_EQ(ltrStart.stops.at(0).color, scheme.surfaceContainerHigh);
}

// Qt orphans the child items in ~QQuickItem, after ~SkeletonClock: an inner
// clock hears its parent change while the outer one is no SkeletonClock any
// more, and must not read it as one (the sanitizer build's type check fails
// the test where it does). It then runs on its own. (The outer clock is
// read through its property: the test's own copy of the inline accessor is
// not checked, and the linker may pick it for the library too.)
TEST(KitRules, AnInnerSkeletonClockOutlivesItsOuterOne)
{
    const auto outerOf = [](const SkeletonClock &clock) { return clock.property("outer").value<SkeletonClock *>(); };
    // The outer clock is on the heap so that it can be destroyed while the inner one still lives;
    // two locals would end in the opposite order.
    auto outer = std::make_unique<SkeletonClock>();
    SkeletonClock inner;
    // This sets only the visual parent, not the QObject owner. Destroying the outer clock
    // therefore orphans the inner one instead of deleting it.
    inner.setParentItem(outer.get());
    ASSERT_EQ(outerOf(inner), outer.get());
    // While an outer clock is found, the inner one has no animation of its own. After the reset
    // this must turn round, or the inner shimmer would stand still.
    EXPECT_FALSE(inner.ownsAnimation());
    outer.reset();
    EXPECT_EQ(inner.parentItem(), nullptr);
    EXPECT_EQ(outerOf(inner), nullptr);
    EXPECT_TRUE(inner.ownsAnimation());
}

TEST(KitRules, LevelBarsStayBetweenTheirBounds)
{
    // Steps 0 to 100 cover a whole period with both of its ends, for five bars. The slack of 1e-9
    // allows for rounding where the sine reaches its peak or its trough.
    for (int j = 0; j < 5; ++j) {
        for (int step = 0; step <= 100; ++step) {
            const qreal h = levelBarHeight(j, step / 100.0);
            EXPECT_GE(h, 11.2 - 1e-9);
            EXPECT_LE(h, 32 + 1e-9);
        }
    }
    // sin(2π · 0.25) = 1: the first bar is full at a quarter period.
    EXPECT_NEAR(levelBarHeight(0, 0.25), 32, 1e-9);
    // At three quarters of the period the sine is -1. The middle between the bounds is 21.6 and
    // the swing 10.4, so the bar falls to 21.6 - 10.4 = 11.2.
    EXPECT_NEAR(levelBarHeight(0, 0.75), 11.2, 1e-9);
}

TEST(KitRules, DirectionMarkOnlyWhereQtWouldChooseOtherwise)
{
    // Invisible marks that count as a strong letter of their direction. Put in front of a text,
    // one of them decides the direction wherever that is taken from the first strong letter.
    const QString rlm = QStringLiteral("\u200F");
    const QString lrm = QStringLiteral("\u200E");
    const QString arabic = QStringLiteral("قناة");
    const QString mixed = QStringLiteral("News قناة");
    // A mark is added only when the text mixes both scripts and its first strong letter goes
    // against the ambient direction. "News" before an Arabic word needs one in a right-to-left
    // setting and none in a left-to-right one. Text in a single script, digits alone and empty
    // text stay as they are.
    const struct {
        Qt::LayoutDirection ambient;
        QString text;
        QString shown;
    } cases[] = {
        {Qt::LeftToRight, u"Harbor"_qs, u"Harbor"_qs},
        {Qt::RightToLeft, arabic, arabic},
        {Qt::LeftToRight, arabic, arabic},
        {Qt::RightToLeft, mixed, rlm + mixed},
        {Qt::LeftToRight, mixed, mixed},
        {Qt::RightToLeft, u"2019"_qs, u"2019"_qs},
        {Qt::LeftToRight, u"قناة News"_qs, lrm + u"قناة News"_qs},
        {Qt::RightToLeft, {}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(directedText(c.ambient, c.text), c.shown) << c.text.toStdString() << " " << int(c.ambient);
    // A direction given outright (a name read by its first strong letter)
    // wins over the language's choice for mixed text.
    EXPECT_EQ(textInDirection(Qt::LeftToRight, mixed), mixed);
    EXPECT_EQ(textInDirection(Qt::RightToLeft, mixed), rlm + mixed);
    // Here directedText and textInDirection differ: purely Arabic text gets the mark when left to
    // right is asked for outright, while directedText leaves it alone. Empty text gets no mark
    // from either, so it stays empty.
    EXPECT_EQ(textInDirection(Qt::LeftToRight, arabic), lrm + arabic);
    EXPECT_EQ(textInDirection(Qt::RightToLeft, QString()), QString());
}

// The elements of a path, exactly, with its fill rule.
std::string iconPathElements(const QPainterPath &path)
{
    // "M 3 6 L 9 6.5" becomes "odd-even 0:3,6 1:9,6.5", where the number before the colon is the
    // element's type. Seventeen significant digits tell any two different doubles apart, so equal
    // strings mean equal coordinates without a tolerance.
    std::string text = path.fillRule() == Qt::OddEvenFill ? "odd-even" : "winding";
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        text += " " + std::to_string(int(e.type)) + ":" + QString::number(e.x, 'g', 17).toStdString() + "," +
                QString::number(e.y, 'g', 17).toStdString();
    }
    return text;
}

// A text that cannot be read is recorded as a failure and gives empty paths, so the calling test
// goes on to its other rows. ADD_FAILURE is used because the fatal assertions need a function that
// returns void.
IconPaths readIconText(const char *text)
{
    const auto result = readIconPath(QString::fromUtf8(text));
    if (const auto *error = std::get_if<IconPathError>(&result)) {
        ADD_FAILURE() << text << ": " << error->message.toStdString() << " at " << error->position;
        return {};
    }
    return std::get<IconPaths>(result);
}

TEST(IconPath, EachCommandIsTheCallOfThePathWithItsNumbers)
{
    // Each row pairs a text with the calls it must amount to, the numbers in the order of the
    // call's arguments. For E the first two are the centre, not a corner. N moves to the start of
    // an arc without drawing a line there. The last two rows check loose spaces, the exponent form
    // (1e1 is 10) and numbers that need all their digits.
    const struct {
        const char *text;
        std::function<void(QPainterPath &)> draw;
    } cases[] = {
        {"M 3 6 L 9 6.5", [](QPainterPath &p) { p.moveTo(3, 6), p.lineTo(9, 6.5); }},
        {"M 2 12 Q 12 3 22 12", [](QPainterPath &p) { p.moveTo(2, 12), p.quadTo(12, 3, 22, 12); }},
        {"M 12 21 C 4 15 1.5 11 3 7 Z",
         [](QPainterPath &p) { p.moveTo(12, 21), p.cubicTo(4, 15, 1.5, 11, 3, 7), p.closeSubpath(); }},
        {"M 7 18 A 2 10 8 8 270 -180", [](QPainterPath &p) { p.moveTo(7, 18), p.arcTo(2, 10, 8, 8, 270, -180); }},
        {"N 4 4 16 16 45 A 4 4 16 16 45 290",
         [](QPainterPath &p) { p.arcMoveTo(4, 4, 16, 16, 45), p.arcTo(4, 4, 16, 16, 45, 290); }},
        {"E 10.5 10.5 6 6", [](QPainterPath &p) { p.addEllipse(QPointF(10.5, 10.5), 6, 6); }},
        {"R 16 5.5 3 13", [](QPainterPath &p) { p.addRect(16, 5.5, 3, 13); }},
        {"U 3 5 18 14 2 2.5", [](QPainterPath &p) { p.addRoundedRect(3, 5, 18, 14, 2, 2.5); }},
        {"  M 1 2   L -3.25 1e1 ", [](QPainterPath &p) { p.moveTo(1, 2), p.lineTo(-3.25, 10); }},
        {"M 12.000000000000016 2.5 L 14.468698059628391 9.102128623625223",
         [](QPainterPath &p) { p.moveTo(12.000000000000016, 2.5), p.lineTo(14.468698059628391, 9.102128623625223); }},
    };
    for (const auto &c : cases) {
        QPainterPath expected;
        c.draw(expected);
        const IconPaths paths = readIconText(c.text);
        EXPECT_EQ(iconPathElements(paths.stroke), iconPathElements(expected)) << c.text;
        // Without an F everything belongs to the stroke, so the fill must stay empty.
        EXPECT_TRUE(paths.fill.isEmpty()) << c.text;
    }
}

TEST(IconPath, WhatFollowsFIsFilledAndDCutsOutOfTheShapeBefore)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(12, 12), 9, 9);
    QPainterPath dot;
    dot.addEllipse(QPointF(12, 16.5), 1.3, 1.3);
    // F switches the target for the rest of the text: the ring before it is stroked, the dot after
    // it filled.
    const IconPaths both = readIconText("E 12 12 9 9 F E 12 16.5 1.3 1.3");
    EXPECT_EQ(iconPathElements(both.stroke), iconPathElements(ring));
    EXPECT_EQ(iconPathElements(both.fill), iconPathElements(dot));

    const IconPaths fillOnly = readIconText("F E 12 16.5 1.3 1.3");
    EXPECT_TRUE(fillOnly.stroke.isEmpty());
    EXPECT_EQ(iconPathElements(fillOnly.fill), iconPathElements(dot));

    QPainterPath outer;
    outer.addEllipse(QPointF(12, 12), 8.5, 8.5);
    QPainterPath bite;
    bite.addEllipse(QPointF(17, 8), 7, 7);
    QPainterPath second;
    second.addRect(0, 0, 4, 4);
    EXPECT_EQ(iconPathElements(readIconText("E 12 12 8.5 8.5 D E 17 8 7 7").stroke),
              iconPathElements(outer.subtracted(bite)));
    // Cuts work from left to right, each on the result of the one before. Since the elements are
    // compared exactly, the reader has to subtract in this same order; joining both cutters first
    // could give other elements for the same outline.
    EXPECT_EQ(iconPathElements(readIconText("E 12 12 8.5 8.5 D E 17 8 7 7 D R 0 0 4 4").stroke),
              iconPathElements(outer.subtracted(bite).subtracted(second)));
    // F also ends the cut: the dot after it goes to the fill and is not taken out of the stroked
    // shape.
    const IconPaths cutThenFill = readIconText("E 12 12 8.5 8.5 D E 17 8 7 7 F E 12 16.5 1.3 1.3");
    EXPECT_EQ(iconPathElements(cutThenFill.stroke), iconPathElements(outer.subtracted(bite)));
    EXPECT_EQ(iconPathElements(cutThenFill.fill), iconPathElements(dot));
}

TEST(IconPath, AWrongTextSaysWhereAndWhat)
{
    // Positions count characters from 0. In "M 3 6 X 1 2" the X is at 6; when numbers run out, the
    // position is the end of the text, as the 9 of "M 3 6 L 9" shows. A command does not repeat
    // without its letter, so a third number after M is an error. The words "inf" and "nan" have
    // their own rows because Qt's number parsing accepts both.
    const struct {
        const char *text;
        qsizetype position;
        const char *message;
    } cases[] = {
        {"M 3 6 X 1 2", 6, "a command letter expected"},
        {"M 3 6 7", 6, "a command letter expected"},
        {"ML 3 6", 0, "a command letter expected"},
        {"M 3 6 L 9", 9, "2 numbers after \"L\" expected"},
        {"M 3 six", 4, "a number expected"},
        {"M 3 inf", 4, "a number expected"},
        {"M 3 nan", 4, "a number expected"},
        {"M 3 6 F E 1 1 1 1 F E 2 2 1 1", 18, "a second \"F\""},
        {"D E 17 8 7 7", 0, "nothing drawn to cut from"},
        {"F D E 17 8 7 7", 2, "nothing drawn to cut from"},
    };
    for (const auto &c : cases) {
        const auto result = readIconPath(QString::fromUtf8(c.text));
        const auto *error = std::get_if<IconPathError>(&result);
        // This one is fatal, because the next lines read through the pointer.
        ASSERT_NE(error, nullptr) << c.text;
        EXPECT_EQ(error->position, c.position) << c.text;
        EXPECT_EQ(error->message.toStdString(), c.message) << c.text;
    }
    // An empty text is no error: it reads as paths with nothing in them.
    const auto empty = readIconPath(u"");
    ASSERT_TRUE(std::holds_alternative<IconPaths>(empty));
    EXPECT_TRUE(std::get<IconPaths>(empty).stroke.isEmpty());
}

TEST(KitIcons, EveryIconOfTheTableReadsAndDrawsSomething)
{
    const QStringList names = kitIconNames();
    // The size of the table is fixed here, so adding or removing an icon means changing this
    // number too.
    EXPECT_EQ(names.size(), 180);
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << "a name twice";
    for (const QString &name : names) {
        // The text is read here directly because a failed read gives a message and a position,
        // which the null pointer of kitIconShape could not tell.
        const auto result = readIconPath(kitIconPathText(name));
        if (const auto *error = std::get_if<IconPathError>(&result))
            ADD_FAILURE() << name.toStdString() << ": " << error->message.toStdString() << " at " << error->position;
        const KitIconShape *shape = kitIconShape(name);
        ASSERT_NE(shape, nullptr) << name.toStdString();
        EXPECT_FALSE(shape->stroke.isEmpty() && shape->fill.isEmpty()) << name.toStdString();
        // The bounds may reach one unit past the square on each side, from -1 to 25. They are
        // those of the bare path, without the width of the pen. Empty paths are let through first,
        // since many icons may have only a stroke or only a fill and a null rectangle is contained
        // in nothing.
        for (const QPainterPath *path : {&shape->stroke, &shape->fill})
            EXPECT_TRUE(path->isEmpty() || QRectF(0, 0, 24, 24).adjusted(-1, -1, 1, 1).contains(path->boundingRect()))
                << name.toStdString() << " leaves its 24-unit square";
        EXPECT_TRUE(KitIcon::isKnown(name)) << name.toStdString();
    }
    EXPECT_EQ(kitIconShape(u"noSuchIcon"), nullptr);
    EXPECT_FALSE(KitIcon::isKnown(QStringLiteral("noSuchIcon")));
    EXPECT_TRUE(kitIconPathText(u"noSuchIcon").isEmpty());

    // Arrows that point along the reading direction are mirrored, while the cross and the star are
    // not. A name listed here must be in the table, since an unknown one gives a null shape.
    const std::pair<const char16_t *, bool> mirroring[] = {
        {u"forward", true}, {u"back", true}, {u"chevron", true}, {u"close", false}, {u"star", false}};
    for (const auto &[name, mirrored] : mirroring)
        EXPECT_EQ(kitIconShape(name)->mirrored, mirrored) << QString::fromUtf16(name).toStdString();
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

// Widths and scales that are no usable numbers. NaN fails every comparison and infinity passes
// every lower bound, so the two take different ways through a range check.
constexpr qreal kNoNumber = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal kEndless = std::numeric_limits<qreal>::infinity();

TEST(TileRules, ColumnsWidthsAndVisibleCounts)
{
    // Favorites: channels at most 4 of 280, posters at most 8 of 140.
    const struct {
        // Unusable widths give one column, and so does an endless one, although the cap of 4 or 8
        // might seem natural there. At 1000, plain division would fit seven posters of 140 (7.1),
        // yet 6 are expected: part of the width does not go to the tiles.
        qreal width;
        int channels;
        int posters;
    } grids[] = {
        {1000, 3, 6}, {300, 1, 1}, {0, 1, 1}, {-40, 1, 1}, {kNoNumber, 1, 1}, {kEndless, 1, 1}, {4000, 4, 8},
    };
    for (const auto &g : grids) {
        SCOPED_TRACE(g.width);
        EXPECT_EQ(gridColumnsFor(4, g.width, 280), g.channels);
        EXPECT_EQ(gridColumnsFor(8, g.width, 140), g.posters);
    }

    // The tile gets what is left after 48 and a gap of 16 for each step between tiles, divided by
    // the count. For 3.5 tiles the gaps are 2.5 × 16 = 40, for 6 they are 5 × 16 = 80. A width of
    // 60 with 3 tiles would leave 60 - 48 - 32 = -20, so it falls back to 120 like the unusable
    // inputs.
    const struct {
        qreal width;
        qreal count;
        qreal tile;
    } widths[] = {
        {1280, 3.5, (1280 - 48 - 40) / 3.5}, // about 340.6
        {1000, 6, (1000 - 48 - 80) / 6.0},
        {0, 3, 120},
        {kNoNumber, 3, 120},
        {kEndless, 3, 120},
        {1000, 0, 120},
        {1000, kNoNumber, 120},
        {60, 3, 120}, // nothing left for a tile
    };
    for (const auto &w : widths) {
        SCOPED_TRACE(testing::Message() << w.width << " / " << w.count);
        EXPECT_DOUBLE_EQ(tileWidthForColumns(w.width, w.count), w.tile);
    }
    // Checks the plain number as well, 1192 / 3.5, since the rows above repeat the formula.
    EXPECT_NEAR(tileWidthForColumns(1280, 3.5), 340.571, 1e-3);

    // Home rows: posters 176 (phone 3.2, tv 5), channels 300 (1.6, 4).
    const struct {
        FormFactor form;
        qreal width;
        qreal posters;
        qreal channels;
    } rows[] = {
        {FormFactor::desktop, 1280, 6.2, 3.2},
        {FormFactor::desktop, 400, 3.2, 1.6},
        {FormFactor::desktop, kNoNumber, 3.2, 1.6},
        {FormFactor::desktop, 0, 3.2, 1.6},
        {FormFactor::tv, 1280, 5, 4},
        {FormFactor::phone, 1280, 3.2, 1.6},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(testing::Message() << toString(r.form).toStdString() << " " << r.width);
        EXPECT_NEAR(visibleTileCount(r.form, r.width, 176, 3.2, 5), r.posters, 1e-9);
        EXPECT_NEAR(visibleTileCount(r.form, r.width, 300, 1.6, 4), r.channels, 1e-9);
    }
}

TEST(TileRules, HeightsGrowByTheScaledLinesOnly)
{
    // A style without values counts as size 14 with a line height of 1.4, which makes 19.6.
    // Negative sizes and zero heights fall back to the same numbers, and a NaN text scale counts
    // as 1.
    const LineStyle unset;
    const LineStyle caption{12.0, 1.3};
    const LineStyle title{16.0, std::nullopt};
    EXPECT_DOUBLE_EQ(scaledLineHeight(unset, 1), 14 * 1.4);
    EXPECT_DOUBLE_EQ(scaledLineHeight(title, 1.5), 16 * 1.5 * 1.4);
    EXPECT_DOUBLE_EQ(scaledLineHeight(caption, kNoNumber), 12 * 1.3);
    EXPECT_DOUBLE_EQ(scaledLineHeight(LineStyle{-3.0, 0.0}, 1), 14 * 1.4);

    const qreal line = 14 * 1.4;
    // With unset styles and width 320, the continue row is 180 of 16:9 artwork + 24 + two lines of
    // 19.6 = 243.2. The strip's two lines and 32 make only 71.2, so its minimum of 72 holds; at
    // scale 1.5 they make 90.8 and pass it. A poster is one and a half times as high as wide, 480
    // here. A NaN width counts as 120, which gives 67.5 and 180.
    const struct {
        const char *name;
        qreal textScale;
        qreal tileWidth;
        qreal cont;
        qreal strip;
        qreal poster;
    } cases[] = {
        {"unset styles", 1, 320, 320 * 9 / 16.0 + 24 + 2 * line, 72, 480 + 2 * line + 22 + line + 4},
        {"text scale 1.5", 1.5, 320, 320 * 9 / 16.0 + 24 + 2 * 1.5 * line, 1.5 * line * 2 + 32,
         480 + 3 * 1.5 * line + 26},
        {"unusable width", 1, kNoNumber, 120 * 9 / 16.0 + 24 + 2 * line, 72, 180 + 3 * line + 26},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(continueRowHeight(unset, c.textScale, unset, c.tileWidth), c.cont, 1e-9);
        EXPECT_NEAR(searchStripBaseHeight(unset, c.textScale, unset), c.strip, 1e-9);
        EXPECT_NEAR(searchPosterStripHeight(unset, c.textScale, unset, c.tileWidth), c.poster, 1e-9);
    }
    // The artwork does not grow with the text: only the lines do.
    EXPECT_NEAR(continueRowHeight(unset, 1.5, unset, 320) - continueRowHeight(unset, 1, unset, 320), line, 1e-9);
    // Two different styles show which line counts how often: the title's 22.4 twice and the
    // caption's 15.6 once. Half of that sum of 60.4 is the growth of 30.2.
    EXPECT_NEAR(searchPosterStripHeight(caption, 1.5, title, 200) - searchPosterStripHeight(caption, 1, title, 200),
                0.5 * (2 * scaledLineHeight(title, 1) + scaledLineHeight(caption, 1)), 1e-9);
}

TEST(FormatClock, MinutesBelowAnHourHoursFromOne)
{
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    // Parts of a second are cut off, not rounded, so 59.999 seconds show 0:59. Negative durations
    // show 0:00. Minutes get a leading zero only once hours stand before them, as 59:59 and then
    // 1:00:00 show.
    const struct {
        std::chrono::microseconds duration;
        const char *text;
    } cases[] = {
        {seconds(65), "1:05"},      {seconds(3723), "1:02:03"},         {seconds(-1), "0:00"},
        {seconds(0), "0:00"},       {milliseconds(59'999), "0:59"},     {seconds(3599), "59:59"},
        {seconds(3600), "1:00:00"}, {seconds(36'000 + 61), "10:01:01"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatClock(c.duration), QString::fromLatin1(c.text)) << c.text;
}

} // namespace
} // namespace torvel

namespace torvel {
namespace {

TEST(LibraryRules, LowQualityTagIsAWholePieceOfTheTitle)
{
    // The case is ignored, but the tag must not be part of a longer word: "Scamp" holds "cam" and
    // "Cats" holds "ts", and neither counts. An underscore separates words here, unlike in the
    // usual regex word class. An accented letter does not, so the last title is one word and no TS
    // tag.
    const struct {
        const char *title;
        bool low;
    } cases[] = {
        {"Film.2024.HDCAM.x264", true},
        {"HD-TS", true},
        {"CAMRip", true},
        {"Scamp", false},
        {"Cats", false},
        {"The Night (2019) [TS]", true},
        {"Telesync edition", true},
        {"Show SD", true},
        {"Sdarkness", false},
        {"Écran_cam_2020", true},
        {"", false},
        {"Ts\u00e9", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(hasLowQualityTag(QString::fromUtf8(c.title)), c.low) << c.title;
}

// Sets only the fields these tests need. The blocked flag is separate from the account, so a row
// can combine a refused login with any account.
Playlist xtreamWith(std::optional<AccountInfo> account, bool blocked = false)
{
    Playlist p;
    p.id = 7;
    p.kind = PlaylistKind::xtream;
    p.account = std::move(account);
    p.authBlocked = blocked;
    return p;
}

AccountInfo account(std::optional<QString> status, std::optional<qint64> expiresAtMicros)
{
    AccountInfo a;
    a.status = std::move(status);
    // Without a time the expiry date stays unset, which is a case of its own and not the same as a
    // date at zero.
    if (expiresAtMicros)
        a.expDate = utcFromMicros(*expiresAtMicros);
    return a;
}

TEST(LibraryRules, AccountExpiredShownChecksKindLoginAndExpiry)
{
    // A fixed time in microseconds instead of the clock, so that the rows can sit exactly on the
    // limit and one microsecond to either side.
    const qint64 now = 1'765'000'000'000'000LL;
    // The date lies one day ahead, so only the status can make this account expired. Its spaces
    // and capitals check that the status is trimmed and compared without case.
    const AccountInfo expiredInFuture = account(QStringLiteral(" EXPIRED "), now + 86'400'000'000LL);
    // Has the same expired account and differs only in its kind, so the kind alone must hide the
    // notice.
    Playlist m3u = xtreamWith(expiredInFuture);
    m3u.kind = PlaylistKind::m3uUrl;
    // The limit is inclusive: an account that expires exactly now has expired, one a microsecond
    // later has not. A passed date is enough without a status, and a banned account with a date
    // ahead does not count as expired. A blocked login hides the notice even when the account has
    // expired.
    const struct {
        const char *name;
        std::optional<Playlist> playlist;
        bool shown;
    } cases[] = {
        {"no playlist", std::nullopt, false},
        {"an M3U playlist whatever its account", m3u, false},
        {"Xtream without account", xtreamWith(std::nullopt), false},
        {"status expired with a future date", xtreamWith(expiredInFuture), true},
        {"active, expiring exactly now", xtreamWith(account(QStringLiteral("Active"), now)), true},
        {"active, expiring a microsecond later", xtreamWith(account(QStringLiteral("Active"), now + 1)), false},
        {"active without a date", xtreamWith(account(QStringLiteral("Active"), std::nullopt)), false},
        {"no status, date passed", xtreamWith(account(std::nullopt, now - 1)), true},
        {"blocked login with an expired account", xtreamWith(expiredInFuture, true), false},
        {"banned, date ahead", xtreamWith(account(QStringLiteral("Banned"), now + 1)), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(accountExpiredShown(c.playlist, utcFromMicros(now)), c.shown) << c.name;
    // The account rule alone: the blocked login's account has expired.
    EXPECT_TRUE(isAccountExpired(expiredInFuture, utcFromMicros(now)));
    EXPECT_FALSE(isAccountExpired(std::nullopt, utcFromMicros(now)));
}

} // namespace
} // namespace torvel
