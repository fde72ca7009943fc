// The shell's tables and rules: destinations and profile entries in their
// order with their locations, the layout thresholds, the Search shortcut and
// the hand-over directions.

#include "frame/l10n/app_localizations.h"
#include "ui/routes/route_table.h"
#include "ui/shell/shell_rules.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

// A destination's index in the list is also its shell branch number, so the order of the table is
// part of its meaning: Search stands at index 4 and its location must resolve to branch 4.
TEST(ShellRules, DestinationsFollowTheBranchesAndProfileEntriesTheirLocations)
{
    const auto &destinations = shellDestinations();
    // The loop below uses one index for both lists and for labels, so a size mismatch has to end
    // the test here instead of reading past an end. A new destination also needs its label added,
    // at the same position.
    ASSERT_EQ(destinations.size(), shellBranchLocations().size());
    const AppLocalizations &en = appLocalizationsFor(AppLanguage::en);
    const char *labels[] = {"Home", "Live TV", "Movies", "Series", "Search", "Favorites", "Playlists", "Settings"};
    for (size_t i = 0; i < destinations.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(QString::fromLatin1(destinations[i].location), shellBranchLocations()[i]);
        EXPECT_EQ(resolveLocation(QString::fromLatin1(destinations[i].location)).branch, int(i));
        EXPECT_EQ(shellText(en, destinations[i].label), QString::fromLatin1(labels[i]));
    }
    struct Entry {
        const char *en, *fr, *ar, *location;
    };
    const Entry entries[] = {
        {"Account", "Compte", "الحساب", "/account"},
        {"Help", "Aide", "المساعدة", "/help"},
        {"About", "À propos", "حول التطبيق", "/about"},
        {"Category order", "Ordre des catégories", "ترتيب الفئات", "/categories"},
    };
    for (size_t i = 0; i < std::size(entries); ++i) {
        const ShellEntry &e = profileMenuEntries()[i];
        EXPECT_EQ(QString::fromLatin1(e.location), QString::fromLatin1(entries[i].location));
        // The expected texts hold accented and Arabic letters as UTF-8 bytes, which fromLatin1
        // would turn into wrong characters; the locations are plain ASCII.
        EXPECT_EQ(shellText(en, e.label), QString::fromUtf8(entries[i].en));
        EXPECT_EQ(shellText(appLocalizationsFor(AppLanguage::fr), e.label), QString::fromUtf8(entries[i].fr));
        EXPECT_EQ(shellText(appLocalizationsFor(AppLanguage::ar), e.label), QString::fromUtf8(entries[i].ar));
        // Matching strings alone would still pass for a location that the route table does not
        // know.
        EXPECT_NE(resolveLocation(QString::fromLatin1(e.location)).id, RouteId::invalidLink);
    }
}

TEST(ShellRules, LayoutThresholds)
{
    EXPECT_FALSE(desktopRailExtended(1099));
    // Widths can be fractional, so 1099.5 must not round up to the threshold; 1100 itself already
    // extends the rail.
    EXPECT_FALSE(desktopRailExtended(1099.5));
    EXPECT_TRUE(desktopRailExtended(1100));
    EXPECT_TRUE(desktopRailExtended(1920));

    struct Extent {
        qreal available, item;
    };
    // Between the limits the item follows (available - 8) / 8: 424 gives 52, 400 gives 49 and 296
    // gives 36. Outside them it is held: 1000 would give 124 but stays at 52, and 200 would give
    // 24 but stays at 36.
    for (const Extent c : {Extent{1000, 52}, Extent{424, 52}, Extent{400, 49}, Extent{296, 36}, Extent{200, 36}}) {
        SCOPED_TRACE(c.available);
        EXPECT_DOUBLE_EQ(tvRailItemExtent(c.available), c.item);
    }

    // Branches 0 to 3 keep their own slot, while 4 to 7 share slot 4. The -1 case below needs the
    // lower bound checked too, as -1 is also less than 4.
    for (int branch = 0; branch < 8; ++branch)
        EXPECT_EQ(phoneNavSelection(branch), branch < 4 ? branch : 4) << branch;
    EXPECT_EQ(phoneNavSelection(-1), 4) << "a page above the shell";
}

TEST(ShellRules, SearchShortcut)
{
    const auto ctrl = Qt::ControlModifier, meta = Qt::MetaModifier, alt = Qt::AltModifier, shift = Qt::ShiftModifier,
               keypad = Qt::KeypadModifier;
    struct Case {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *text;
        KeyPhase phase;
        bool shortcut;
    };
    // The F shortcut has to go by key, because with Ctrl held the text may be a control character
    // or empty. The slash has to go by text, because some layouts produce it from another key,
    // here Shift+7. Alt rules out both forms, Ctrl and Meta rule out the slash, and a repeat or
    // release never counts, so holding the key triggers the shortcut once.
    const Case cases[] = {
        {"Ctrl+F", Qt::Key_F, ctrl, "\x06", KeyPhase::down, true},
        {"Meta+F", Qt::Key_F, meta, "f", KeyPhase::down, true},
        {"Ctrl+Shift+F", Qt::Key_F, ctrl | shift, "F", KeyPhase::down, true},
        {"slash", Qt::Key_Slash, {}, "/", KeyPhase::down, true},
        {"numpad divide", Qt::Key_Slash, keypad, "/", KeyPhase::down, true},
        {"Shift-produced slash", Qt::Key_7, shift, "/", KeyPhase::down, true},
        {"Ctrl+Alt+F", Qt::Key_F, ctrl | alt, "", KeyPhase::down, false},
        {"Meta+Alt+F", Qt::Key_F, meta | alt, "", KeyPhase::down, false},
        {"plain F", Qt::Key_F, {}, "f", KeyPhase::down, false},
        {"Ctrl+slash", Qt::Key_Slash, ctrl, "/", KeyPhase::down, false},
        {"Alt+slash", Qt::Key_Slash, alt, "/", KeyPhase::down, false},
        {"Meta+slash", Qt::Key_Slash, meta, "/", KeyPhase::down, false},
        {"slash repeat", Qt::Key_Slash, {}, "/", KeyPhase::repeat, false},
        {"slash release", Qt::Key_Slash, {}, "/", KeyPhase::up, false},
        {"Ctrl+F repeat", Qt::Key_F, ctrl, "", KeyPhase::repeat, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KeyInput input{.key = c.key,
                       .physical = 1,
                       .phase = c.phase,
                       .modifiers = c.modifiers,
                       .text = QString::fromLatin1(c.text)};
        EXPECT_EQ(isSearchShortcut(input), c.shortcut);
    }
}

TEST(ShellRules, HandOverDirectionsMirror)
{
    // Passing true swaps both answers, so the two functions stay opposite to each other for either
    // value.
    EXPECT_EQ(towardContent(false), NavDirection::right);
    EXPECT_EQ(towardRail(false), NavDirection::left);
    EXPECT_EQ(towardContent(true), NavDirection::left);
    EXPECT_EQ(towardRail(true), NavDirection::right);
}

} // namespace
} // namespace torvel
