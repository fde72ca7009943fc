// The category pane inside a test page in a real window over the harness's
// database file: rows, counts and texts, arrows out of the pane towards the
// item list (to the left in Arabic), selection, the hide dialog by a held
// key and by a right-click, the filter, the empty, hidden and error states,
// and screenshots of each in English, French and Arabic.

#include "ui/focus/key_machines.h"
#include "ui/kit/category_pane_model.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_services.h"

#include "data/database_providers.h"
#include "data/repo_unavailable.h"
#include "support/key_script.h"
#include "support/run_task.h"
#include "support/screenshot.h"
#include "support/ui_harness.h"
#include "support/ui_probe.h"
#include "ui/support/manual_key_timers.h"
#include "ui/support/sample_mount.h"
#include "ui/support/window_checks.h"

#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::dialogOpen;
using test::dialogShown;
using test::inLanguage;
using test::KeyScript;
using test::UiHarness;
using test::UiProbe;

// A source whose watches fail at once.
class FailingSource : public CategoryPaneSource {
public:
    // Hands over the coroutine below, so the call itself returns normally and the failure arrives
    // when the pane asks the stream for its first value.
    QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64, Section) override { return failing(); }
    QCoro::AsyncGenerator<std::vector<FavoriteEntry>> watchFavorites(qint64, Section) override { return noFavorites(); }
    QCoro::Task<void> setHidden(Category, bool) override { co_return; }

private:
    // The co_yield after the throw is never reached, but it is what makes this function a
    // coroutine. Without it the exception would leave watchCategories() directly instead of coming
    // through the stream.
    static QCoro::AsyncGenerator<std::vector<Category>> failing()
    {
        throw RepoUnavailable(RepoErrorKind::network);
        co_yield std::vector<Category>{};
    }
    // Delivers one empty list and ends, so the favorites side has no failure of its own and the
    // pane's error can be traced to the categories.
    static QCoro::AsyncGenerator<std::vector<FavoriteEntry>> noFavorites() { co_yield std::vector<FavoriteEntry>{}; }
};

// One row per language: what the pane must show, as UTF-8, and which way it is laid out. A new
// language needs each text here, since the tests loop over the whole table.
struct PaneLanguage {
    const char *code;
    bool mirrored;
    const char *heading;
    const char *all;
    // The text for exactly two hidden categories, the number seed() stores for playlist 41. Arabic
    // has a dual form for it, so another number of hidden rows would need another text.
    const char *hiddenCount;
    const char *noCategories;
    const char *hideLabel;
};
const PaneLanguage kPaneLanguages[] = {
    {"en", false, "Categories", "All", "2 hidden categories", "No categories yet", "Hide this category"},
    {"fr", false, "Catégories", "Tout", "2 catégories masquées", "Aucune catégorie pour l\u2019instant",
     "Masquer cette catégorie"},
    {"ar", true, "الفئات", "الكل", "فئتان مخفيتان", "لا توجد فئات بعد", "إخفاء هذه الفئة"},
};

// Fills playlist 41 for the main run and leaves 42 with a section but no categories. In 41,
// categories 1 to 4 are visible, 5 and 6 hidden, and 7 was last seen in generation 1 while the
// current one is 2. The visible counts add up to 40 + 1000 + 1234 + 12 = 2286. The ids, counts and
// order are repeated as numbers in the tests below, so change them together.
void seed(UiHarness &ui)
{
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    for (const char *sql : {
             "INSERT INTO playlists (id, uid, kind) VALUES (41, 'p41', 'xtream'), (42, 'p42', 'xtream')",
             "INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (41, 'live', 2, 2), "
             "(42, 'live', 1, 1)",
             "INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "first_seen_gen, last_seen_gen, item_count) VALUES "
             "(1, 41, 'live', 'a', 'News', 0, 0, 0, 1, 2, 40), "
             "(2, 41, 'live', 'b', 'Café Culture', 1, 1, 0, 2, 2, 1000), "
             "(3, 41, 'live', 'c', 'الأخبار العربية', 2, 2, 0, 2, 2, 1234), "
             "(4, 41, 'live', 'd', 'Sport', 3, 3, 0, 2, 2, 12), "
             "(5, 41, 'live', 'e', 'Shopping', 4, 4, 1, 2, 2, 3), "
             "(6, 41, 'live', 'f', 'Weather', 5, 5, 1, 2, 2, 5), "
             "(7, 41, 'live', 'g', 'Old', 6, 6, 0, 1, 1, 9)",
             "INSERT INTO favorites (playlist_id, type, item_key, name, added_at) VALUES (41, 'live', 'l:1', 'One', 1)",
         })
        test::runTask(db->execute(QString::fromUtf8(sql)));
}

// Reads the flag from the database and not from the model, so a pane that only changed its own
// state would be noticed. The category must exist, as the first result row is taken without a
// check.
bool storedHidden(UiHarness &ui, qint64 id)
{
    std::shared_ptr<CatalogDatabase> db = ui.container().read(catalogDatabaseProvider());
    return test::runTask(db->execute(QStringLiteral("SELECT hidden FROM categories WHERE id = ?"), {id}))
               .rows.at(0)
               .at(0)
               .toInt() != 0;
}

// A missing item records a failure and gives an empty string, so the test goes on. An item that
// has no text gives an empty string too, without a failure.
QString textOf(const UiProbe &probe, const QString &key)
{
    const test::ProbedItem *item = probe.find(key);
    EXPECT_TRUE(item) << key.toStdString();
    return item && item->text ? *item->text : QString();
}

// False for an item that is not in the window as well as for one that is there but not shown.
// Where the difference matters, the tests look at find() itself.
bool visible(const UiProbe &probe, const QString &key)
{
    const test::ProbedItem *item = probe.find(key);
    return item && item->visible;
}

// Letters typed one by one.
void type(QQuickWindow *window, const char *letters)
{
    // Sends one key click per char, which suits plain ASCII letters. An accented letter is several
    // bytes in UTF-8 and would be split.
    for (const char *c = letters; *c; ++c)
        QTest::keyClick(window, *c);
}

// Walks one pane through its states in a fixed order, once per language with a new harness each
// time. Each step starts from what the one before left behind (focus, selection, hidden rows, the
// switch), so a step can't be moved or dropped without adjusting the row numbers and counts after
// it.
TEST(CategorySidePane, RowsKeysDialogAndStatesInEveryLanguage)
{
    // Lives outside the loop because the contact sheet at the end takes the shots of all languages
    // together.
    QStringList shots;
    for (const PaneLanguage &language : kPaneLanguages) {
        SCOPED_TRACE(language.code);
        // The hold is timed on key timers the test moves by hand.
        test::ManualKeyTimers timers;
        // The key layer gets its timers from `timers`, so a long press needs no real waiting.
        // `timers` is declared before the harness and therefore outlives it and the factory handed
        // to it here.
        UiHarness ui(inLanguage(language.code, {.overrides = {keyLayerTimersProvider().overrideWithValue(
                                                    std::make_shared<KeyTimerFactory>(timers.factory()))}}));
        // Seeded before the page is mounted, so that the pane's first load already finds the rows.
        seed(ui);
        KeyScript keys(ui.window());
        auto sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/CategoryPaneSample.qml"),
                                           {{QStringLiteral("autofocus"), true}, {QStringLiteral("playlistId"), 41}});
        ASSERT_TRUE(sample);
        // Found by its object name inside the mounted page. The test reads the model directly for
        // state and counts, and the window for what is drawn.
        auto *model = sample->findChild<CategoryPaneModel *>(QStringLiteral("category-pane-model"));
        ASSERT_TRUE(model);
        ASSERT_TRUE(test::waitUntil([&] { return model->status() == CategoryPaneModel::Status::Ready; }));
        // Being ready is not enough, because the row model can trail the status. Seven rows: All,
        // the recent row, the favorites and categories 1 to 4.
        ASSERT_TRUE(test::waitUntil([&] { return model->rows()->count() == 7; }));
        ui.settle();

        // Loaded: the fixed rows, the current generation's visible categories, counts capped at 999+.
        {
            UiProbe probe(ui.window());
            EXPECT_EQ(probe.focusKey(), QStringLiteral("category-pane-row-all")) << "the list takes the focus";
            EXPECT_EQ(textOf(probe, "category-pane-heading"), QString::fromUtf8(language.heading));
            EXPECT_EQ(textOf(probe, "category-pane-row-all-label"), QString::fromUtf8(language.all));
            // The total of 2286 is capped. The two invisible characters around it are a
            // left-to-right isolate and its end, which keep the plus sign behind the digits in
            // Arabic text.
            EXPECT_EQ(textOf(probe, "category-pane-row-all-count-text"), QStringLiteral("\u2066999+\u2069"));
            EXPECT_EQ(textOf(probe, "category-pane-row-favorites-count-text"), QStringLiteral("\u20661\u2069"));
            EXPECT_EQ(textOf(probe, "category-pane-row-1-count-text"), QStringLiteral("\u206640\u2069"));
            EXPECT_TRUE(visible(probe, "category-pane-row-all-strip")) << "All is selected";
            EXPECT_FALSE(visible(probe, "category-pane-row-1-strip"));
            EXPECT_EQ(probe.find(QStringLiteral("category-pane-row-5")), nullptr) << "hidden ones are left out";
            EXPECT_EQ(probe.find(QStringLiteral("category-pane-row-7")), nullptr) << "an older generation's";
            // Categories 5 and 6. Number 7 belongs to an older generation and is not counted as
            // hidden.
            EXPECT_EQ(textOf(probe, "category-pane-show-hidden-count"), QString::fromUtf8(language.hiddenCount));
            const QRectF pane = probe.find(QStringLiteral("category-pane"))->rect;
            const QRectF content = probe.find(QStringLiteral("pane-sample-content"))->rect;
            // Compares two booleans: the pane lies to the right of the content exactly when the
            // language is mirrored.
            EXPECT_EQ(pane.center().x() > content.center().x(), language.mirrored) << "the pane sits at the start";
            // Unscaled heights: the focused row grows to 104 %.
            const qreal all = probe.item(QStringLiteral("category-pane-row-all"))->height();
            EXPECT_GE(all, 48);
            // Row 3 has an Arabic name in each of the languages, so a height that followed the
            // text of the row would show up here.
            for (const char *row : {"category-pane-row-favorites", "category-pane-row-3"})
                EXPECT_EQ(probe.item(QString::fromLatin1(row))->height(), all) << row << ": every row as tall as All";
            EXPECT_TRUE(probe.allLints().isEmpty()) << probe.allLints().join('\n').toStdString();
        }
        // The list item itself stays valid after the temporary probe is gone, and is used again
        // further down to place the focus.
        QQuickItem *list = UiProbe(ui.window()).item(QStringLiteral("category-pane-list"));
        ASSERT_TRUE(list);
        // Called by name because the function belongs to the QML item, whose untyped arguments are
        // passed as QVariant. Index 3 is category 1, after the three fixed rows. The result of the
        // call is not looked at, so the focus check below is what proves it worked.
        QMetaObject::invokeMethod(list, "focusListItem", Q_ARG(QVariant, 3));
        ui.settle();
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("category-pane-row-1"));
        shots << test::saveScreenshot(ui.window(), QStringLiteral("category-pane-loaded-%1").arg(language.code));

        // Arrows: down the rows, then out towards the item list and back.
        const QString out = language.mirrored ? QStringLiteral("Left") : QStringLiteral("Right");
        // In Arabic the pane is on the right, so its item list lies to the left and the way back
        // is to the right.
        const QString in = language.mirrored ? QStringLiteral("Right") : QStringLiteral("Left");
        keys.send(QStringLiteral("Down"));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("category-pane-row-2"));
        keys.send(out);
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("pane-sample-content"));
        keys.send(in);
        // Only the return to the pane is checked, not the row. That is why the focus is then put
        // on index 4, category 2, by hand.
        EXPECT_TRUE(UiProbe(ui.window()).focusKey().startsWith(QStringLiteral("category-pane-")))
            << "back into the pane";
        QMetaObject::invokeMethod(list, "focusListItem", Q_ARG(QVariant, 4));
        ui.settle();
        // Fatal, because the Return and the long press that follow act on whichever row has the
        // focus.
        ASSERT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("category-pane-row-2"));

        // Activating selects: the strip moves to the row.
        keys.send(QStringLiteral("Return"));
        ui.settle();
        {
            UiProbe probe(ui.window());
            // The sample page shows the selection in its wire form, which for a category is its
            // bare id.
            EXPECT_EQ(textOf(probe, "pane-sample-current"), QStringLiteral("2"));
            EXPECT_TRUE(visible(probe, "category-pane-row-2-strip"));
            EXPECT_FALSE(visible(probe, "category-pane-row-all-strip"));
        }

        // A 500 ms hold opens the hide dialog on Cancel; Escape changes nothing.
        QTest::keyPress(ui.window(), Qt::Key_Select);
        // Moves the manual clock by the full long-press time between press and release. With the
        // release first, the same key would count as a short press and select the row.
        timers.advance(kLongPressMs);
        QTest::keyRelease(ui.window(), Qt::Key_Select);
        ASSERT_TRUE(dialogShown(ui));
        {
            UiProbe probe(ui.window());
            // With the focus on Cancel, a stray Return closes the dialog without hiding anything.
            EXPECT_EQ(probe.focusKey(), QStringLiteral("categoryPaneHideCancel"));
            EXPECT_TRUE(visible(probe, "categoryPaneHideDialog"));
            EXPECT_EQ(textOf(probe, "categoryPaneHideDialog-title"), QStringLiteral("Café Culture"));
            EXPECT_EQ(textOf(probe, "categoryPaneHideConfirm-label"), QString::fromUtf8(language.hideLabel));
            shots << test::saveScreenshot(ui.window(), QStringLiteral("category-pane-dialog-%1").arg(language.code));
        }
        keys.send(QStringLiteral("Escape"));
        ui.settle();
        EXPECT_FALSE(dialogOpen(ui));
        // Both the stored flag and the focus are checked, since closing the dialog must also bring
        // the user back to the row it was opened from.
        EXPECT_FALSE(storedHidden(ui, 2));
        EXPECT_EQ(UiProbe(ui.window()).focusKey(), QStringLiteral("category-pane-row-2"));

        // A right-click opens it too; confirming hides the category.
        const QPoint sport = UiProbe(ui.window()).find(QStringLiteral("category-pane-row-4"))->rect.center().toPoint();
        // The focus is still on category 2, so the title \"Sport\" below shows that the click
        // works on the row under the pointer and not on the focused one.
        QTest::mouseClick(ui.window(), Qt::RightButton, Qt::NoModifier, sport);
        ASSERT_TRUE(dialogShown(ui));
        EXPECT_EQ(textOf(UiProbe(ui.window()), "categoryPaneHideDialog-title"), QStringLiteral("Sport"));
        // Two keys: one step from Cancel to the confirm button, which comes after it in reading
        // direction, then Return.
        keys.send(language.mirrored ? QStringLiteral("Left Return") : QStringLiteral("Right Return"));
        // The write and the pane's refresh both take time. First the database must hold the flag,
        // then the model must have heard of it: categories 5, 6 and now 4 make three.
        ASSERT_TRUE(test::waitUntil([&] { return storedHidden(ui, 4); }));
        ASSERT_TRUE(test::waitUntil([&] { return model->hiddenCount() == 3; }));
        ui.settle();
        // The row leaves the list in place: its delegate may wait for reuse,
        // released (no row of the list) and not drawn.
        {
            const QQuickItem *gone = UiProbe(ui.window()).item(QStringLiteral("category-pane-row-4"));
            EXPECT_TRUE(!gone || !gone->isVisible() || gone->property("index").toInt() < 0);
        }
        EXPECT_EQ(model->rows()->count(), 6);
        // The entries are the model's own list, so this holds whatever delegates the view still
        // keeps for reuse.
        for (const CategoryPaneEntry &e : model->entries())
            EXPECT_NE(e.selector.wire(), QStringLiteral("4"));

        // Hidden shown: listed at 55 %.
        QQuickItem *toggle = UiProbe(ui.window()).item(QStringLiteral("category-pane-show-hidden"));
        ASSERT_TRUE(toggle);
        toggle->forceActiveFocus();
        keys.send(QStringLiteral("Return"));
        // Three fixed rows and categories 1 to 6. Category 7 stays out, as the switch brings back
        // hidden rows and not those of an older generation.
        ASSERT_TRUE(test::waitUntil([&] { return model->rows()->count() == 9; }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            QQuickItem *hidden = probe.item(QStringLiteral("category-pane-row-5"));
            ASSERT_TRUE(hidden);
            EXPECT_DOUBLE_EQ(hidden->opacity(), 0.55);
            EXPECT_DOUBLE_EQ(probe.item(QStringLiteral("category-pane-row-1"))->opacity(), 1.0);
            EXPECT_TRUE(probe.item(QStringLiteral("category-pane-show-hidden-switch"))->property("checked").toBool());
        }
        // Index 6 is category 4, hidden a moment ago, so the screenshot has the focus on a hidden
        // row.
        QMetaObject::invokeMethod(list, "focusListItem", Q_ARG(QVariant, 6));
        ui.settle();
        shots << test::saveScreenshot(ui.window(), QStringLiteral("category-pane-hidden-%1").arg(language.code));

        // The filter: without accents it finds the accented name; the clear button empties it.
        QQuickItem *field = UiProbe(ui.window()).item(QStringLiteral("category-pane-filter-text-input"));
        ASSERT_TRUE(field);
        field->forceActiveFocus();
        // The keys go to the window, not to the model, so they reach the filter only through the
        // focused field.
        type(ui.window(), "cafe");
        ui.settle();
        EXPECT_EQ(model->filterText(), QStringLiteral("cafe"));
        // The three fixed rows stay and \"Café Culture\" is the one match. The hidden rows are
        // still switched on, but none of their names match.
        ASSERT_TRUE(test::waitUntil([&] { return model->rows()->count() == 4; }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_TRUE(visible(probe, "category-pane-row-2"));
            EXPECT_EQ(probe.find(QStringLiteral("category-pane-row-1")), nullptr);
            EXPECT_TRUE(visible(probe, "category-pane-filter-clear"));
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("category-pane-filtered-%1").arg(language.code));
        // Added to what is already in the field, which makes \"cafezz\" and matches no name.
        type(ui.window(), "zz");
        ui.settle();
        EXPECT_TRUE(visible(UiProbe(ui.window()), "category-pane-empty"));
        UiProbe(ui.window()).item(QStringLiteral("category-pane-filter-clear"))->forceActiveFocus();
        keys.send(QStringLiteral("Return"));
        ui.settle();
        // Model and input field each have a text of their own, so both are checked after the clear
        // button.
        EXPECT_EQ(model->filterText(), QString());
        EXPECT_EQ(textOf(UiProbe(ui.window()), "category-pane-filter-text-input"), QString());

        // Another playlist without categories: the filter and the switch reset, the panel shows.
        sample->setProperty("playlistId", 42);
        ASSERT_TRUE(test::waitUntil([&] { return model->status() == CategoryPaneModel::Status::Ready; }));
        // All and the recent row. The favorite belongs to playlist 41, so the favorites row is
        // gone as well, and a count of two can't be left over from the old playlist.
        ASSERT_TRUE(test::waitUntil([&] { return model->rows()->count() == 2; }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_FALSE(model->showHidden());
            EXPECT_TRUE(visible(probe, "category-pane-empty"));
            // With nothing hidden in this playlist there is nothing to switch on, so the row with
            // the switch is not shown.
            EXPECT_FALSE(visible(probe, "category-pane-show-hidden"));
            const QRectF rows = probe.find(QStringLiteral("category-pane-list"))->rect;
            const QRectF panel = probe.find(QStringLiteral("category-pane-empty"))->rect;
            // One third against two thirds means the panel is twice as high as the list. The
            // tolerance of two leaves room for rounding.
            EXPECT_NEAR(panel.height(), 2 * rows.height(), 2) << "rows one third, the panel two thirds";
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("category-pane-empty-%1").arg(language.code));

        // A failing source: the compact error state; Retry subscribes again.
        model->setServices({.source = std::make_shared<FailingSource>()});
        // Setting the new source replaced the running subscription. The first value asked of the
        // failing stream throws, and that takes the pane to its error state.
        ASSERT_TRUE(test::waitUntil([&] { return model->status() == CategoryPaneModel::Status::Error; }));
        ui.settle();
        {
            UiProbe probe(ui.window());
            EXPECT_TRUE(visible(probe, "category-pane-error"));
            EXPECT_FALSE(visible(probe, "category-pane-content"));
        }
        shots << test::saveScreenshot(ui.window(), QStringLiteral("category-pane-error-%1").arg(language.code));
        // Read just before the key press, so the difference of one belongs to Retry alone. The
        // status is no use as proof, because the source fails again on each new subscription.
        const int before = model->subscriptions();
        QQuickItem *retry = UiProbe(ui.window()).item(QStringLiteral("category-pane-error-action"));
        ASSERT_TRUE(retry);
        retry->forceActiveFocus();
        keys.send(QStringLiteral("Return"));
        EXPECT_EQ(model->subscriptions(), before + 1);
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
    // Six shots per language, eighteen in all.
    EXPECT_FALSE(test::saveContactSheet(shots, QStringLiteral("category-pane-sheet"), 6).isEmpty());
}

// A capped count reads "999+" in every language, the plus sign after the
// digits: in the drawn badge the last quarter (the sign) holds less ink
// than the first (a digit).
TEST(CategorySidePane, ACappedCountReadsWithItsSignAfterTheDigitsInEveryLanguage)
{
    // The text of the badge has the plus sign last even when it is drawn first, so comparing
    // strings can't settle the order. This test measures the pixels instead.
    for (const PaneLanguage &language : kPaneLanguages) {
        SCOPED_TRACE(language.code);
        UiHarness ui(inLanguage(language.code));
        seed(ui);
        auto sample = test::mountInTopPage(ui, QStringLiteral(TORVEL_TESTS_DIR "/ui/kit/CategoryPaneSample.qml"),
                                           {{QStringLiteral("playlistId"), 41}});
        ASSERT_TRUE(sample);
        // The page may be mounted before its data is there. Grabbing a frame too early would leave
        // no badge to measure.
        ASSERT_TRUE(test::waitUntil([&] { return visible(UiProbe(ui.window()), "category-pane-row-2-count-text"); }));
        ui.settle();
        // One frame serves both rows, so the positions probed below must belong to the same
        // settled layout.
        const QImage frame = ui.window()->grabWindow();
        // The rows with 1000 and 1234 items, which both read \"999+\".
        for (const char *row : {"category-pane-row-2", "category-pane-row-3"}) {
            const UiProbe probe(ui.window());
            const QRectF text = probe.find(QString::fromLatin1(row) + "-count-text")->rect;
            const QRectF badge = probe.find(QString::fromLatin1(row) + "-count")->rect;
            // A point just inside the left edge of the badge at half its height, beside the text,
            // gives the background colour that the ink is measured against.
            const QColor fill = test::pixelAt(frame, {badge.left() + 3, badge.center().y()});
            // Adds up how far each pixel is from the background over a slice of the text's width.
            // For a text 40 wide, (0, 0.25) takes the first 10 columns and (0.75, 1) the last 10,
            // over the full height.
            const auto ink = [&](qreal from, qreal to) {
                int sum = 0;
                for (qreal y = text.top(); y < text.bottom(); y += 1)
                    for (qreal x = text.left() + from * text.width(); x < text.left() + to * text.width(); x += 1)
                        sum += test::colorDistance(test::pixelAt(frame, {x, y}), fill);
                return sum;
            };
            // A digit covers more than a plus sign. Drawn as \"+999\" the sign would be in the
            // first quarter and the comparison would turn round. The factor asks for a clear
            // difference instead of one made by smoothed edges.
            EXPECT_GT(ink(0, 0.25), ink(0.75, 1) * 1.2) << row << ": \"999+\", not \"+999\"";
        }
        EXPECT_TRUE(ui.warnings().isEmpty()) << ui.warnings().join('\n').toStdString();
    }
}

} // namespace
} // namespace torvel
