// The settings controls in a real window: a section of a choice tile, a
// switch row and chips, a one-row stepper section and a section of link
// rows, driven by keys, the item tree read back (focus, texts, geometry,
// mirroring), and the choice picker opened from the tile; screenshots in
// English, French and Arabic.

#include "frame/l10n/app_localizations.h"
#include "ui/settings/settings_kit.h"
#include "ui/settings/settings_labels.h"
#include "ui/settings/settings_texts.h"

#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::dialogOpen;
using test::dialogShown;
using test::inLanguage;
using test::KeyScript;
using test::must;
using test::shown;
using test::UiHarness;
using test::UiProbe;

struct ControlsLanguage {
    const char *code;
    AppLanguage language;
    // The expected writing direction. It decides which side counts as the end edge and which arrow
    // key leads there.
    bool mirrored;
    FormFactor formFactor = FormFactor::desktop;
    const char *shot = nullptr; // the screenshot's suffix when not the code
};
const ControlsLanguage kControlsLanguages[] = {
    {"en", AppLanguage::en, false}, {"fr", AppLanguage::fr, false}, {"ar", AppLanguage::ar, true}};
// The same, and the television's look in English.
const ControlsLanguage kControlsLooks[] = {{"en", AppLanguage::en, false},
                                           {"fr", AppLanguage::fr, false},
                                           {"ar", AppLanguage::ar, true},
                                           {"en", AppLanguage::en, false, FormFactor::tv, "en-tv"}};

// Wraps an option so that it fits in a list property of the sample. The value is what a pick hands
// over; the label and subtitle are only shown.
QVariant choiceOf(const QVariant &value, const QString &label, const QString &subtitle = {})
{
    return QVariant::fromValue(SettingsChoiceOption{value, label, subtitle});
}

// The sample's options and texts in one language, and its other properties.
QVariantMap controlsSample(AppLanguage language, QVariantMap more = {})
{
    const AppLocalizations &l10n = appLocalizationsFor(language);
    // Looks texts up in the language passed in, so the expected strings do not depend on the one
    // the window runs in.
    const auto t = [&](SettingsText id) { return settingsText(l10n, id); };
    // The order fixes the indexes the picker tests use: 0 is the default with an empty value, then
    // 1 is en, 2 is ar and 3 is fr. Only option 0 has a subtitle.
    QVariantList languages{choiceOf(QString(), t(SettingsText::streamDefault), t(SettingsText::audioLanguageSubtitle))};
    for (const char *code : {"en", "ar", "fr"})
        languages.push_back(choiceOf(QString::fromLatin1(code), languageDisplayName(QString::fromLatin1(code))));
    // The chips are numbered in this order, so chip 2 stands for "large". The key test further
    // down repeats the list and must change with it.
    const QVariantList sizes{choiceOf(QStringLiteral("small"), t(SettingsText::sizeSmall)),
                             choiceOf(QStringLiteral("medium"), t(SettingsText::sizeMedium)),
                             choiceOf(QStringLiteral("large"), t(SettingsText::sizeLarge)),
                             choiceOf(QStringLiteral("xlarge"), t(SettingsText::sizeExtraLarge))};
    // Real texts of the app, looked up by these keys in the sample. The step's label is made once,
    // for 10 seconds, and is not worked out again here when a button is pressed.
    const QVariantMap texts{
        {QStringLiteral("section"), t(SettingsText::subtitlesSection)},
        {QStringLiteral("language"), t(SettingsText::audioLanguage)},
        {QStringLiteral("languageSubtitle"), t(SettingsText::audioLanguageSubtitle)},
        {QStringLiteral("subs"), t(SettingsText::subsDefaultOn)},
        {QStringLiteral("subsSubtitle"), t(SettingsText::subsDefaultOnSubtitle)},
        {QStringLiteral("size"), t(SettingsText::subtitleSize)},
        {QStringLiteral("playback"), t(SettingsText::playbackSection)},
        {QStringLiteral("step"), t(SettingsText::seekStep)},
        {QStringLiteral("stepSubtitle"), t(SettingsText::seekStepSubtitle)},
        {QStringLiteral("stepValue"), seekStepLabel(l10n, 10)},
        {QStringLiteral("links"), t(SettingsText::helpSection)},
        {QStringLiteral("help"), t(SettingsText::helpRow)},
        {QStringLiteral("helpSubtitle"), t(SettingsText::helpSummary)},
        {QStringLiteral("playlistSubtitle"), t(SettingsText::backupSummary)},
        {QStringLiteral("active"), t(SettingsText::streamDefault)},
        {QStringLiteral("disabled"), t(SettingsText::parentalRow)},
        {QStringLiteral("storage"), t(SettingsText::storageRow)},
        {QStringLiteral("storageSubtitle"), t(SettingsText::storageFallback)},
    };
    QVariantMap properties{{QStringLiteral("languageOptions"), languages},
                           {QStringLiteral("sizeOptions"), sizes},
                           {QStringLiteral("texts"), texts}};
    // Inserted last, and inserting replaces an equal key, so a test can override an option list or
    // the texts as well as add properties.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        properties.insert(it.key(), it.value());
    return properties;
}

// The guarded pointer becomes null if the item is destroyed, for example with its page. Tests
// assert on it before using it.
QPointer<QQuickItem> mountControls(UiHarness &ui, AppLanguage language, const QVariantMap &more = {})
{
    return test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/settings/SettingsControlsSample.qml"),
                                controlsSample(language, more));
}

// The sample's own log of what its controls handed over, oldest first, as entries such as
// "language:fr", "subs:true" or "size:large". It is not cleared between steps, so checks compare
// the whole list or its last entry.
QStringList controlsCalls(const QPointer<QQuickItem> &sample) { return sample->property("calls").toStringList(); }

// Takes a new probe each time, so that it reports the focus of this moment and not that of an
// earlier look.
QString controlsFocus(UiHarness &ui) { return UiProbe(ui.window()).focusKey(); }

// The controls in each language: the pill before the chevron at the end
// edge, dividers only between rows, the link rows and chevrons following
// the writing direction, the disabled link and the value row never focused.
TEST(SettingsControls, LayOutAndMirrorInEveryLanguage)
{
    // Collects one picture per language and the television's, to be put on one sheet at the end.
    QStringList shots;
    for (const ControlsLanguage &language : kControlsLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        auto sample = mountControls(ui, language.language);
        ASSERT_TRUE(sample);
        ui.settle();
        ui.settle();
        UiProbe probe(ui.window());
        // No language is passed to the sample, and its empty value matches the default option, so
        // the pill carries that option's label.
        EXPECT_EQ(must(probe, "sample-language-pill-label").text,
                  settingsText(appLocalizationsFor(language.language), SettingsText::streamDefault));
        // There are two pills, one in the row and one under the subtitle, and the width decides
        // which is shown. Here it is the one in the row.
        EXPECT_TRUE(shown(probe, "sample-language-pill"));
        EXPECT_FALSE(shown(probe, "sample-language-pill-under"));
        const QRectF tile = must(probe, "sample-language").rect;
        const QRectF pill = must(probe, "sample-language-pill").rect;
        const QRectF chevron = must(probe, "sample-language-chevron").rect;
        const QRectF title = must(probe, "sample-language-title").rect;
        EXPECT_NEAR(pill.center().y(), chevron.center().y(), 1) << "the pill stands in the row, before the chevron";
        // The end edge is the left one when mirrored. For a tile reaching from 100 to 500, the
        // chevron must end at 484 in English and start at 116 in Arabic, with the pill between it
        // and the start of the title.
        if (language.mirrored) {
            EXPECT_LT(chevron.left(), pill.left());
            EXPECT_NEAR(chevron.left(), tile.left() + 16, 1);
            EXPECT_GT(title.right(), pill.right());
        } else {
            EXPECT_GT(chevron.left(), pill.left());
            EXPECT_NEAR(chevron.right(), tile.right() - 16, 1);
            EXPECT_LT(title.left(), pill.left());
        }
        // Geometry alone would not show whether an item knows its direction, so the flag is read
        // as well, on a tile and on a link row.
        EXPECT_EQ(must(probe, "sample-language").mirrored, language.mirrored);
        EXPECT_EQ(must(probe, "sample-link-help").mirrored, language.mirrored);

        // Dividers between the three rows only; none in the one-row section.
        EXPECT_FALSE(shown(probe, "sample-subtitles-divider-0"));
        // A divider has the number of the row it stands above. Three rows, 0 to 2, therefore show
        // dividers 1 and 2, and neither 0 nor 3.
        EXPECT_TRUE(shown(probe, "sample-subtitles-divider-1"));
        EXPECT_TRUE(shown(probe, "sample-subtitles-divider-2"));
        EXPECT_FALSE(shown(probe, "sample-subtitles-divider-3"));
        EXPECT_FALSE(shown(probe, "sample-single-divider-0"));
        // Divider 1 sits on the top edge of the second row, the switch.
        EXPECT_NEAR(must(probe, "sample-subtitles-divider-1").rect.top(), must(probe, "sample-subs").rect.top(), 1);

        // The value at the end edge; the typed right-to-left name at the
        // start edge of the layout.
        const QRectF valueRow = must(probe, "sample-value").rect;
        const QRectF value = must(probe, "sample-value-value").rect;
        // A value may take at most half of its row, 200 units of a row 400 wide, which leaves the
        // rest to the title.
        EXPECT_LE(value.width(), valueRow.width() / 2);
        if (language.mirrored)
            EXPECT_NEAR(value.left(), valueRow.left() + 16, 1);
        else
            EXPECT_NEAR(value.right(), valueRow.right() - 16, 1);
        // The Arabic name must stay at the end of the text in the left-to-right languages too.
        EXPECT_TRUE(must(probe, "sample-link-playlist-title").text->endsWith(QStringLiteral("قائمتي")));
        EXPECT_TRUE(shown(probe, "sample-link-playlist-pill"));

        EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        shots << test::saveScreenshot(ui.window(), QStringLiteral("settings-controls-%1").arg(language.code));

        // Arrows reach every focusable control, never the disabled link or
        // the value row.
        KeyScript keys(ui.window());
        // Holds the focus after each key. The checks ask only whether a control was visited, not
        // in which order.
        QStringList seen;
        // Points towards the end edge, so the same walk crosses the chips in both writing
        // directions.
        const QString across = language.mirrored ? QStringLiteral("Left") : QStringLiteral("Right");
        // The walk has fourteen keys: six down, three across, two up and three down again.
        QStringList script;
        for (int i = 0; i < 6; ++i)
            script << QStringLiteral("Down");
        for (int i = 0; i < 3; ++i)
            script << across;
        script << QStringLiteral("Up") << QStringLiteral("Up");
        for (int i = 0; i < 3; ++i)
            script << QStringLiteral("Down");
        for (const QString &key : script) {
            keys.send(key);
            // The focus is read only after the window has settled, as each entry has to belong to
            // the key just sent.
            ui.settle();
            seen << controlsFocus(ui);
        }
        EXPECT_TRUE(seen.contains(QStringLiteral("sample-language"))) << seen.join(' ').toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("sample-subs"))) << seen.join(' ').toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("sample-size-chip-0"))) << seen.join(' ').toStdString();
        EXPECT_TRUE(seen.contains(QStringLiteral("sample-link-help"))) << seen.join(' ').toStdString();
        // The absences count only because the walk came past: the link rows are known to be
        // reached from the help row above.
        EXPECT_FALSE(seen.contains(QStringLiteral("sample-link-disabled"))) << seen.join(' ').toStdString();
        EXPECT_FALSE(seen.contains(QStringLiteral("sample-value"))) << seen.join(' ').toStdString();
        EXPECT_FALSE(seen.contains(QStringLiteral("sample-step"))) << "the stepper row itself takes no focus";
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // The television's look of the same controls, the first row focused.
    UiHarness tv(inLanguage("en", {.formFactor = FormFactor::tv}));
    auto sample = mountControls(tv, AppLanguage::en);
    ASSERT_TRUE(sample);
    tv.settle();
    KeyScript keys(tv.window());
    keys.send(QStringLiteral("Down"));
    tv.settle();
    // Any focused item will do; the walk through the controls is not repeated for the television.
    EXPECT_FALSE(controlsFocus(tv).isEmpty());
    EXPECT_TRUE(UiProbe(tv.window()).allLints().isEmpty()) << UiProbe(tv.window()).allLints().join('\n').toStdString();
    shots << test::saveScreenshot(tv.window(), QStringLiteral("settings-controls-en-tv"));
    EXPECT_TRUE(tv.warnings().isEmpty()) << tv.warnings().join('\n').toStdString();
    // An empty result would mean that no sheet was saved.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("settings-controls-sheet"), 3).isEmpty());
}

// At a content width of 383 the pill goes under the subtitle with the
// chevron alone at the end, and the stepper goes under its title, at the
// end edge; at 384 both stand in the row. No matching option: no pill.
TEST(SettingsControls, RowsChangeTheirLayoutAt384Units)
{
    // The width here is that of the content, inside a padding of 16 units on each side. The sample
    // is given the full width, so 383 becomes 415 and 384 becomes 416.
    struct Case {
        qreal contentWidth;
        const char *language;
        bool narrow;
        bool hasPill;
    };
    // The empty value matches the default option and "xx" matches none, so each side of the limit
    // is tried with and without a pill.
    const Case cases[] = {
        {383, "", true, true}, {384, "", false, true}, {383, "xx", true, false}, {384, "xx", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.contentWidth << " '" << c.language << "'");
        UiHarness ui(inLanguage("en"));
        auto sample = mountControls(ui, AppLanguage::en,
                                    {{QStringLiteral("sectionWidth"), c.contentWidth + 32},
                                     {QStringLiteral("language"), QString::fromLatin1(c.language)}});
        ASSERT_TRUE(sample);
        ui.settle();
        ui.settle();
        UiProbe probe(ui.window());
        // Makes sure the requested width really arrived. The tolerance of 0.5 still tells 415 from
        // 416, the two widths this test is about.
        ASSERT_NEAR(must(probe, "sample-language").rect.width(), c.contentWidth + 32, 0.5);
        // At most one of the two pills is shown, and neither of them when no option matches.
        EXPECT_EQ(shown(probe, "sample-language-pill"), c.hasPill && !c.narrow);
        EXPECT_EQ(shown(probe, "sample-language-pill-under"), c.hasPill && c.narrow);
        // The separate chevron appears only with a pill under the subtitle. At 383 with "xx" there
        // is no pill to move, so the usual chevron stays although the row is narrow.
        EXPECT_EQ(shown(probe, "sample-language-chevron-alone"), c.hasPill && c.narrow);
        EXPECT_EQ(shown(probe, "sample-language-chevron"), !(c.hasPill && c.narrow));
        // The position is compared only in the case that shows this pill. One unit of slack allows
        // for rounding.
        if (c.hasPill && c.narrow) {
            EXPECT_GT(must(probe, "sample-language-pill-under").rect.top(),
                      must(probe, "sample-language-subtitle").rect.bottom() - 1);
        }
        const QRectF minus = must(probe, "sample-step-minus").rect;
        const QRectF stepTitle = must(probe, "sample-step-title").rect;
        // The stepper goes by the width alone, so it is stacked at 383 even where the tile has no
        // pill.
        if (c.narrow) {
            EXPECT_GT(minus.top(), must(probe, "sample-step-subtitle").rect.bottom() - 1) << "stacked under the title";
            // The end edge again lies 16 units inside: in a row 415 wide, the plus button ends 399
            // units from the row's left side.
            EXPECT_NEAR(must(probe, "sample-step-plus").rect.right(), must(probe, "sample-step").rect.right() - 16,
                        1.5);
        } else {
            // In the wide layout the buttons are centred on the whole row, title and subtitle
            // together.
            EXPECT_NEAR(minus.center().y(), must(probe, "sample-step").rect.center().y(), 1.5);
            EXPECT_GT(minus.left(), stepTitle.left());
        }
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// A stepper's initial focus: minus when it is enabled, else plus, else
// none; a chip group's is its first chip, not the selected one.
TEST(SettingsControls, StepperAndChipsTakeTheInitialFocusByTheirRules)
{
    struct Case {
        const char *name;
        QVariantMap properties;
        const char *focus; // empty: none of the sample's controls
    };
    // The chips case selects "large", which is chip 2, and still expects chip 0; this tells the
    // first chip from the selected one.
    const Case cases[] = {
        {"both enabled", {{QStringLiteral("autofocusStepper"), true}}, "sample-step-minus"},
        {"only plus",
         {{QStringLiteral("autofocusStepper"), true}, {QStringLiteral("canDecrement"), false}},
         "sample-step-plus"},
        {"both disabled",
         {{QStringLiteral("autofocusStepper"), true},
          {QStringLiteral("canDecrement"), false},
          {QStringLiteral("canIncrement"), false}},
         ""},
        {"no autofocus", {}, ""},
        {"chips",
         {{QStringLiteral("autofocusChips"), true}, {QStringLiteral("size"), QStringLiteral("large")}},
         "sample-size-chip-0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        UiHarness ui(inLanguage("en"));
        auto sample = mountControls(ui, AppLanguage::en, c.properties);
        ASSERT_TRUE(sample);
        ui.settle();
        ui.settle();
        const QString focus = controlsFocus(ui);
        // With no control expected, the focus may rest on something else in the window; it only
        // must not be on a control of the sample.
        if (*c.focus)
            EXPECT_EQ(focus, QString::fromLatin1(c.focus));
        else
            EXPECT_FALSE(focus.startsWith(QStringLiteral("sample-"))) << focus.toStdString();
        // A disabled button does nothing when clicked at.
        if (!c.properties.value(QStringLiteral("canDecrement"), true).toBool()) {
            // A case that does not name the property counts as enabled and skips this. Where minus
            // is disabled, Return goes to whatever has the focus, and no step down may be
            // recorded.
            KeyScript keys(ui.window());
            keys.send(QStringLiteral("Return"));
            ui.settle();
            EXPECT_FALSE(controlsCalls(sample).contains(QStringLiteral("step:-")));
        }
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

// The choice tile opens the picker on its current option: checked,
// focused and announced as checked; picking hands the value over (also the
// current one), Escape hands over nothing, and the focus comes back to the
// tile. With no option matching, nothing is checked or focused. The switch
// row and the chips hand their values over too.
TEST(SettingsControls, KeysPickChoicesFlipSwitchesAndPressChips)
{
    QStringList shots;
    // The fourth look is English again, on the television, which is why its pictures need a suffix
    // of their own.
    for (const ControlsLanguage &language : kControlsLooks) {
        SCOPED_TRACE(language.shot ? language.shot : language.code);
        UiHarness ui(inLanguage(language.code, {.formFactor = language.formFactor}));
        // The tile has the focus from the start and stands on "ar", option 2 of the list, so every
        // index below follows from that.
        auto sample = mountControls(
            ui, language.language,
            {{QStringLiteral("autofocusTile"), true}, {QStringLiteral("language"), QStringLiteral("ar")}});
        ASSERT_TRUE(sample);
        ui.settle();
        ui.settle();
        // Stops here if the focus is elsewhere, because all the keys that follow start from the
        // tile.
        ASSERT_EQ(controlsFocus(ui), QStringLiteral("sample-language"));
        KeyScript keys(ui.window());
        keys.send(QStringLiteral("Return"));
        ui.settle();
        ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
        {
            // This probe is used only while the dialog is up; later checks take new ones.
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("choice-dialog-option-2")) << test::dump(probe).toStdString();
            // The dialog has no title of its own to set: it carries the title of the tile that
            // opened it.
            EXPECT_EQ(must(probe, "choice-dialog-title").text,
                      settingsText(appLocalizationsFor(language.language), SettingsText::audioLanguage));
            // A language is named in its own script whatever the window's language, so this text
            // is the same in all four looks.
            EXPECT_EQ(must(probe, "choice-dialog-option-2-label").text, QStringLiteral("العربية"));
            EXPECT_EQ(must(probe, "choice-dialog-option-0-subtitle").text,
                      settingsText(appLocalizationsFor(language.language), SettingsText::audioLanguageSubtitle));
            EXPECT_TRUE(shown(probe, "choice-dialog-option-0-subtitle"));
            // An option without a subtitle must not show an empty line for it.
            EXPECT_FALSE(shown(probe, "choice-dialog-option-2-subtitle"));
            EXPECT_TRUE(probe.item(QStringLiteral("choice-dialog-option-2"))->property("checked").toBool());
            EXPECT_FALSE(probe.item(QStringLiteral("choice-dialog-option-1"))->property("checked").toBool());
            // The dialog is at most 420 units wide, with half a unit for rounding.
            EXPECT_LE(must(probe, "choice-dialog").rect.width(), 420.5);
            EXPECT_EQ(must(probe, "choice-dialog-option-2").mirrored, language.mirrored);
            const QRectF option = must(probe, "choice-dialog-option-2").rect;
            const QRectF check = must(probe, "choice-dialog-option-2-check").rect;
            // One comparison serves both directions: the circle lies right of the option's middle
            // exactly when the layout is mirrored, and left of it otherwise.
            EXPECT_EQ(check.center().x() > option.center().x(), language.mirrored) << "the circle at the start edge";
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
            shots << test::saveScreenshot(ui.window(),
                                          QStringLiteral("settings-choice-dialog-%1")
                                              .arg(QLatin1String(language.shot ? language.shot : language.code)));
        }
        // The option under it, then Return: its value, the dialog closed,
        // the focus back on the tile.
        keys.send(QStringLiteral("Down Return"));
        EXPECT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
        ui.settle();
        // One step down from option 2 is option 3, so the value handed over is "fr".
        EXPECT_EQ(controlsCalls(sample), QStringList{QStringLiteral("language:fr")});
        EXPECT_EQ(controlsFocus(ui), QStringLiteral("sample-language"));

        // The current option again: handed over again. Escape: nothing.
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
        // The dialog opens on "ar" again although "fr" was picked, as the sample notes the pick
        // without moving its own value. Return alone therefore picks the current option.
        keys.send(QStringLiteral("Return"));
        EXPECT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
        ui.settle();
        keys.send(QStringLiteral("Return"));
        ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
        keys.send(QStringLiteral("Escape"));
        EXPECT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
        ui.settle();
        // Three openings leave two entries: the current option is reported like any other, and
        // Escape adds nothing.
        EXPECT_EQ(controlsCalls(sample), (QStringList{QStringLiteral("language:fr"), QStringLiteral("language:ar")}));
        EXPECT_EQ(controlsFocus(ui), QStringLiteral("sample-language"));

        // The switch row: Down, Return flips it; the chips: the selected
        // one hands its value over again.
        keys.send(QStringLiteral("Down Return"));
        ui.settle();
        // The switch starts off, so the first flip reports true. Unlike the language, this value
        // does change in the sample, and so the second flip reports false.
        EXPECT_EQ(controlsCalls(sample).last(), QStringLiteral("subs:true"));
        EXPECT_TRUE(UiProbe(ui.window()).item(QStringLiteral("sample-subs-switch"))->property("checked").toBool());
        keys.send(QStringLiteral("Return"));
        ui.settle();
        EXPECT_EQ(controlsCalls(sample).last(), QStringLiteral("subs:false"));
        keys.send(QStringLiteral("Down"));
        ui.settle();
        // Which chip the focus lands on is left open; only the name's beginning is checked.
        ASSERT_TRUE(controlsFocus(ui).startsWith(QStringLiteral("sample-size-chip-")))
            << controlsFocus(ui).toStdString();
        keys.send(language.mirrored ? QStringLiteral("Left") : QStringLiteral("Right"));
        ui.settle();
        // The chip is read back instead of assumed, and the expected value is worked out from it.
        const QString chip = controlsFocus(ui);
        keys.send(QStringLiteral("Return"));
        ui.settle();
        // The part after the last dash is the index: "sample-size-chip-2" gives 2, for which
        // "size:large" must be recorded.
        const int chipIndex = chip.section('-', -1).toInt();
        const char *sizes[] = {"small", "medium", "large", "xlarge"};
        EXPECT_EQ(controlsCalls(sample).last(), QStringLiteral("size:") + QLatin1String(sizes[chipIndex]));
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // The sheet holds the open dialog in all four looks.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("settings-choice-dialog-sheet"), 3).isEmpty());
}

TEST(SettingsControls, APickerWithNoMatchingOptionChecksAndFocusesNothing)
{
    UiHarness ui(inLanguage("en"));
    // "xx" is none of the values in the list, which are the empty one, "en", "ar" and "fr".
    auto sample =
        mountControls(ui, AppLanguage::en,
                      {{QStringLiteral("autofocusTile"), true}, {QStringLiteral("language"), QStringLiteral("xx")}});
    ASSERT_TRUE(sample);
    ui.settle();
    ui.settle();
    ASSERT_EQ(controlsFocus(ui), QStringLiteral("sample-language"));
    KeyScript keys(ui.window());
    keys.send(QStringLiteral("Return"));
    ASSERT_TRUE(test::waitUntil([&] { return dialogShown(ui); }));
    UiProbe probe(ui.window());
    // The focus may be elsewhere in the dialog; an option must not have it, since Return would
    // then pick something the user never chose.
    EXPECT_FALSE(probe.focusKey().startsWith(QStringLiteral("choice-dialog-option-")))
        << probe.focusKey().toStdString();
    // Four options: the default and the three languages.
    for (int i = 0; i < 4; ++i) {
        QQuickItem *option = probe.item(QStringLiteral("choice-dialog-option-%1").arg(i));
        ASSERT_TRUE(option);
        EXPECT_FALSE(option->property("checked").toBool()) << i;
    }
    // The first arrow focuses an option; the keys stay in the dialog.
    keys.send(QStringLiteral("Down"));
    ui.settle();
    // Any option will do, as there is no current one to start from.
    EXPECT_TRUE(controlsFocus(ui).startsWith(QStringLiteral("choice-dialog-option-")))
        << controlsFocus(ui).toStdString();
    keys.send(QStringLiteral("Escape"));
    EXPECT_TRUE(test::waitUntil([&] { return !dialogOpen(ui); }));
    ui.settle();
    // Focusing an option is not picking it: after the arrow and Escape nothing has been handed
    // over.
    EXPECT_TRUE(controlsCalls(sample).isEmpty());
    EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
}

} // namespace
} // namespace torvel
