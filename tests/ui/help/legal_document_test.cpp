// The legal documents as built into the program: every language holds the
// same sections in the same order, none is empty, no placeholder is left
// whether the maker's details are set or not, and the sections that list
// items use bullets in every language. Then how a body reads (paragraphs,
// lines, bullets) and how an arrow scrolls a focused section.

#include "ui/help/help_rules.h"
#include "ui/help/help_texts.h"
#include "ui/help/legal/legal_document.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// Checks the legal documents from their built text down to the scrolling that reads them.
// legalDocument gives the sections for a language with the maker's details filled in, and
// parseLegalBody splits a section's body into paragraphs and lines, which the document tests also
// use to find bullets. The heading lists fix the section order that other checks rely on when they
// index sections by number. The scroll functions take plain numbers, so no window is needed.
const AppLanguage kLegalLanguages[] = {AppLanguage::en, AppLanguage::fr, AppLanguage::ar};

// The bullet table below counts from zero in this list: 2 is the stored data and 9 is Permissions.
// Inserting a heading shifts both.
const QStringList kPrivacyHeadings = {
    "About this policy",
    "The short version",
    "What the app stores on your device",
    "Passwords and your parental PIN",
    "Connections the app makes",
    "Update check",
    "Local network features",
    "Backups",
    "Diagnostics",
    "Permissions",
    "Children",
    "Deleting your data and your rights",
    "Changes to this policy",
    "Contact",
};
// The maker test reads sections 0, 9 and 11 of this list by number, so a new section may move
// them.
const QStringList kTermsHeadings = {
    "Agreement",
    "A player only",
    "Your playlists and your responsibility",
    "Third-party services",
    "Open-source software",
    "Updates and availability",
    "No warranty",
    "Limitation of liability",
    "Ending use",
    "Governing law",
    "Changes to these terms",
    "Contact",
};

QStringList headingsOf(const LegalDocumentText &text)
{
    QStringList headings;
    for (const LegalTextSection &section : text.sections)
        headings << section.heading;
    return headings;
}

// Asks the parser instead of searching for the sign, since a bullet sign in the middle of a line
// is plain text.
bool hasBullet(const LegalTextSection &section)
{
    for (const LegalParagraph &paragraph : parseLegalBody(section.body))
        for (const LegalBodyLine &line : paragraph)
            if (line.bullet)
                return true;
    return false;
}

TEST(LegalDocuments, EveryLanguageHasTheSectionsInOrderFilledAndBulleted)
{
    struct Doc {
        LegalDoc doc;
        const QStringList &headings;
        std::vector<int> bulleted;
    };
    const Doc docs[] = {{LegalDoc::privacy, kPrivacyHeadings, {2, 9}}, {LegalDoc::terms, kTermsHeadings, {}}};
    const LegalMakerSettings unset;
    const LegalMakerSettings set{QStringLiteral("Acme Studio"), QStringLiteral("Portugal"),
                                 QStringLiteral("https://acme.example")};
    for (const Doc &d : docs) {
        for (AppLanguage language : kLegalLanguages) {
            SCOPED_TRACE(QStringLiteral("%1.%2").arg(enumText(d.doc), languageCode(language)).toStdString());
            const LegalDocumentText withSet = legalDocument(d.doc, language, set);
            const LegalDocumentText withUnset = legalDocument(d.doc, language, unset);
            ASSERT_EQ(withSet.sections.size(), size_t(d.headings.size()));
            ASSERT_EQ(withUnset.sections.size(), size_t(d.headings.size()));
            // The expected headings are in English. For the other languages, the number of
            // sections and the places of the bullets are compared instead.
            if (language == AppLanguage::en) {
                EXPECT_EQ(headingsOf(withSet), d.headings);
            }
            EXPECT_FALSE(withSet.dateLine.isEmpty());
            // Only the day and the year are looked for, as the month's name changes with the
            // language.
            EXPECT_TRUE(withSet.dateLine.contains(QStringLiteral("17")) &&
                        withSet.dateLine.contains(QStringLiteral("2026")))
                << withSet.dateLine.toStdString();
            for (const LegalDocumentText &text : {withSet, withUnset}) {
                for (size_t i = 0; i < text.sections.size(); ++i) {
                    const LegalTextSection &section = text.sections[i];
                    SCOPED_TRACE(section.heading.toStdString());
                    EXPECT_FALSE(section.heading.trimmed().isEmpty());
                    EXPECT_FALSE(parseLegalBody(section.body).empty());
                    for (const QString &part : {section.heading, section.body, text.dateLine}) {
                        EXPECT_FALSE(part.contains(u'{') || part.contains(u'}')) << part.toStdString();
                        // A line whose number sign has no space after it is kept in the body by
                        // the parser, so a mistyped heading is caught here.
                        EXPECT_FALSE(part.contains(u'#')) << part.toStdString();
                    }
                    // It works both ways: a listed section needs a bullet, and an unlisted one
                    // must have none.
                    const bool bulleted = std::find(d.bulleted.begin(), d.bulleted.end(), int(i)) != d.bulleted.end();
                    EXPECT_EQ(hasBullet(section), bulleted);
                }
            }
        }
    }
}

TEST(LegalDocuments, TheMakerIsNamedWhenSetAndANeutralPhraseStandsInOtherwise)
{
    const LegalMakerSettings set{QStringLiteral("Acme Studio"), QStringLiteral("Portugal"),
                                 QStringLiteral("https://acme.example")};
    for (AppLanguage language : kLegalLanguages) {
        SCOPED_TRACE(languageCode(language).toStdString());
        const AppLocalizations &l10n = appLocalizationsFor(language);
        const LegalDocumentText terms = legalDocument(LegalDoc::terms, language, set);
        const LegalDocumentText neutral = legalDocument(LegalDoc::terms, language, {});
        // The agreement names the publisher, the governing law its country,
        // the contact its site (an address, kept left to right).
        EXPECT_TRUE(terms.sections[0].body.contains(isolateFirstStrong(set.name)));
        EXPECT_TRUE(terms.sections[9].body.contains(isolateFirstStrong(set.country)));
        EXPECT_TRUE(terms.sections[11].body.contains(isolateLtr(set.site)));
        EXPECT_TRUE(neutral.sections[0].body.contains(helpText(l10n, HelpText::legalNeutralMaker)));
        EXPECT_TRUE(neutral.sections[9].body.contains(helpText(l10n, HelpText::legalNeutralCountry)));
        EXPECT_TRUE(neutral.sections[11].body.contains(helpText(l10n, HelpText::legalNeutralSite)));
        // The neutral text is built after the named one, so a name kept from the earlier call
        // would show.
        EXPECT_FALSE(neutral.sections[0].body.contains(QStringLiteral("Acme")));
    }
    // A value that looks like a placeholder is written as it is, never filled.
    const LegalDocumentText odd = legalDocument(LegalDoc::terms, AppLanguage::en,
                                                {QStringLiteral("{makerSite}"), {}, QStringLiteral("x.example")});
    // The site is set too, so a second replacement pass over the finished text would put it in
    // place of the name and fail here.
    EXPECT_TRUE(odd.sections[0].body.contains(isolateFirstStrong(QStringLiteral("{makerSite}"))));
}

TEST(LegalDocuments, TheTextFormatGivesTheDateLineAndTrimmedSections)
{
    const LegalDocumentText text =
        parseLegalDocumentText(u"\nUpdated today\r\n\n# First\r\n\nOne\n\nTwo\n\n\n# Second \nThree\n#not a heading\n");
    EXPECT_EQ(text.dateLine, QStringLiteral("Updated today"));
    ASSERT_EQ(text.sections.size(), 2u);
    EXPECT_EQ(text.sections[0], (LegalTextSection{QStringLiteral("First"), QStringLiteral("One\n\nTwo")}));
    // A heading needs a space after its number sign, so the last line stays in the body and no
    // third section begins.
    EXPECT_EQ(text.sections[1], (LegalTextSection{QStringLiteral("Second"), QStringLiteral("Three\n#not a heading")}));
}

TEST(LegalBody, ParagraphsLinesAndBullets)
{
    using P = std::vector<LegalParagraph>;
    const LegalBodyLine a{false, QStringLiteral("a")};
    const LegalBodyLine b{false, QStringLiteral("b")};
    struct Case {
        const char16_t *body;
        P paragraphs;
    };
    // One line break starts a new line in the same paragraph, and a run of blank lines, however
    // long, starts one new paragraph. A bullet is the sign at the start of a line with a space
    // after it, both cut from the text. Blank lines at the ends leave no empty paragraphs.
    const Case cases[] = {
        {u"a\n\nb", P{{a}, {b}}},
        {u"a\nb", P{{a, b}}},
        {u"• x", P{{{true, QStringLiteral("x")}}}},
        {u"x • y", P{{{false, QStringLiteral("x • y")}}}},
        {u"•x", P{{{false, QStringLiteral("•x")}}}},
        {u"Intro:\n• one\n• two",
         P{{{false, QStringLiteral("Intro:")}, {true, QStringLiteral("one")}, {true, QStringLiteral("two")}}}},
        {u"a\n\n\nb", P{{a}, {b}}},
        {u"a\n\n\n\n\nb", P{{a}, {b}}},
        {u"\n\na\n\n", P{{a}}},
        {u"", P{}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.body).toStdString());
        EXPECT_EQ(parseLegalBody(c.body), c.paragraphs);
    }
}

TEST(LegalScroll, ArrowsScrollLongSectionsThenPass)
{
    // A 400 high view over offsets 0..2000.
    const LegalScrollRange range{0, 2000};
    // One press moves at most 0.6 * 400 = 240, and a section is read to its end once its bottom is
    // at 400 - 24 = 376.
    const qreal v = 400;
    using K = LegalScrollKind;
    struct Case {
        const char *name;
        qreal offset;
        // Where a running animation will end; empty when the view is at rest.
        std::optional<qreal> target;
        // The top is measured in the view at the current offset, even when a target is given.
        qreal top, height;
        int key;
        bool first;
        LegalScrollStep step;
    };
    // In the first tall row the bottom is at 1040, 664 below 376, so the step is the full 240 and
    // 100 becomes 340. At 580 only 184 remain, which gives 764, and then the key passes. Going up,
    // a top at -60 needs 84 to reach 24, so 200 becomes 116. In the animated row the top is first
    // moved to its place at 340, -10 - 190 = -200.
    const Case cases[] = {
        {"a short section passes down", 100, {}, 40, 200, Qt::Key_Down, false, {K::pass, 0}},
        {"a short section passes up", 100, {}, 40, 200, Qt::Key_Up, false, {K::pass, 0}},
        {"a tall section scrolls by 0.6 V", 100, {}, 40, 1000, Qt::Key_Down, false, {K::scrollTo, 340}},
        {"and again", 340, {}, -200, 1000, Qt::Key_Down, false, {K::scrollTo, 580}},
        {"the last step brings its bottom 24 inside", 580, {}, -440, 1000, Qt::Key_Down, false, {K::scrollTo, 764}},
        {"then it passes", 764, {}, -624, 1000, Qt::Key_Down, false, {K::pass, 0}},
        {"up scrolls back by 0.6 V", 764, {}, -624, 1000, Qt::Key_Up, false, {K::scrollTo, 524}},
        {"up stops with its top at 24", 200, {}, -60, 1000, Qt::Key_Up, false, {K::scrollTo, 116}},
        {"up on the first card in view", 0, {}, 40, 200, Qt::Key_Up, true, {K::focusUpThenTop, 0}},
        {"down on the first card passes", 0, {}, 40, 200, Qt::Key_Down, true, {K::pass, 0}},
        {"up on the first card scrolls before", 300, {}, -100, 1000, Qt::Key_Up, true, {K::scrollTo, 176}},
        {"a step under a pixel passes", 0, {}, 0, 376.5, Qt::Key_Down, false, {K::pass, 0}},
        {"a step of a pixel scrolls", 0, {}, 0, 377, Qt::Key_Down, false, {K::scrollTo, 1}},
        {"the end of the range clamps", 1900, {}, 0, 1000, Qt::Key_Down, false, {K::scrollTo, 2000}},
        {"at the end of the range it passes", 2000, {}, 0, 1000, Qt::Key_Down, false, {K::pass, 0}},
        {"the start of the range clamps", 10, {}, -100, 1000, Qt::Key_Up, false, {K::scrollTo, 0}},
        {"a press while animating continues from the target",
         150,
         340,
         -10,
         1000,
         Qt::Key_Down,
         false,
         {K::scrollTo, 580}},
        {"other keys pass", 100, {}, 40, 1000, Qt::Key_Left, false, {K::pass, 0}},
        {"other keys pass on the first card", 0, {}, 40, 1000, Qt::Key_Right, true, {K::pass, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The range cuts the result, so 1900 + 240 stops at 2000. A step of less than a pixel
        // becomes a pass, otherwise the key would be used up with nothing seen to move.
        const LegalScrollStep step = legalScrollStep(v, c.offset, c.target, c.top, c.height, c.key, c.first, range);
        EXPECT_EQ(step.kind, c.step.kind);
        EXPECT_NEAR(step.offset, c.step.offset, 1e-9);
    }
}

TEST(LegalScroll, ARevealedCardSitsAtATenthOrAtTheTopWhenTall)
{
    const LegalScrollRange range{0, 1000};
    // The arguments are view height, offset, card top in the view, card height and range. Adding
    // the offset makes the top absolute, and a tenth of the view is left above it.
    EXPECT_DOUBLE_EQ(legalRevealOffset(400, 100, 300, 200, range), 360); // 100 + 300 - 40
    EXPECT_DOUBLE_EQ(legalRevealOffset(400, 100, -50, 399, range), 10);  // up to a tenth
    // At 399 the margin still applies; from the full 400 it is dropped to show more of the card.
    EXPECT_DOUBLE_EQ(legalRevealOffset(400, 100, 300, 400, range), 400); // as tall as the view: the top
    EXPECT_DOUBLE_EQ(legalRevealOffset(400, 100, 20, 200, range), 80);
    EXPECT_DOUBLE_EQ(legalRevealOffset(400, 0, 10, 200, range), 0);       // clamped at the start
    EXPECT_DOUBLE_EQ(legalRevealOffset(400, 950, 300, 200, range), 1000); // and at the end
}

} // namespace
} // namespace torvel
