// The categories screen's rules without a window: the actions offered for a
// category (position, hidden flag, lock state, form factor) and the one
// focused first, the dialogs' answers through the dialog service, the order
// kept while a move is held, and the row model reporting a one-row move as a
// move.

#include "ui/settings/category_actions.h"
#include "ui/settings/category_list_model.h"

#include "frame/l10n/app_localizations.h"
#include "sources/playlist.h"
#include "ui/kit/dialog_service.h"

#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;

// Fixes the language, so the literal texts compared below don't depend on the machine's locale.
const AppLocalizations &english() { return appLocalizationsFor(AppLanguage::en); }

// Collects keys in list order, so comparing the result with a QStringList checks the order of the
// actions as well as their presence. With `enabledOnly` false, the disabled rows are kept too.
QStringList offeredKeys(const std::vector<CategoryActionItem> &items, bool enabledOnly)
{
    QStringList out;
    for (const CategoryActionItem &item : items)
        if (!enabledOnly || item.enabled)
            out << item.key;
    return out;
}

// Each row of the table is one kind of category. An action that can't be used now is still listed
// but disabled, so `shown` holds every move action even where `enabled` has none of them. In these
// cases only `tv` adds "moveMode", and the hidden flag and lock state choose which hide and lock
// keys appear.
TEST(CategoryActions, TheOfferedActionsAndTheFirstFocusFollowTheCategory)
{
    using S = CategoryLockState;
    const struct Case {
        const char *what;
        // Fields left out of an initializer keep their defaults. The second case names neither
        // move flag and still expects no enabled move, so it relies on both defaulting to false.
        CategoryActionsInput input;
        QStringList shown;
        QStringList enabled;
        const char *focused;
    } cases[] = {
        {"the only category of its section",
         {.hidden = false, .lockState = S::none, .tv = true, .canMoveUp = false, .canMoveDown = false},
         {"moveMode", "up", "down", "top", "bottom", "hide", "lock"},
         {"hide", "lock"},
         "hide"},
        {"the only category, hidden, on a desktop",
         {.hidden = true, .lockState = S::none, .tv = false},
         {"up", "down", "top", "bottom", "show", "lock"},
         {"show", "lock"},
         "show"},
        {"the first of several on a television",
         {.lockState = S::locked, .tv = true, .canMoveUp = false, .canMoveDown = true},
         {"moveMode", "up", "down", "top", "bottom", "hide", "unlock"},
         {"moveMode", "down", "bottom", "hide", "unlock"},
         "moveMode"},
        {"the first of several on a desktop",
         {.lockState = S::none, .tv = false, .canMoveUp = false, .canMoveDown = true},
         {"up", "down", "top", "bottom", "hide", "lock"},
         {"down", "bottom", "hide", "lock"},
         "down"},
        {"an adult category locked automatically",
         {.lockState = S::autoAdult, .tv = false, .canMoveUp = true, .canMoveDown = true},
         {"up", "down", "top", "bottom", "hide", "parentalSettings"},
         {"up", "down", "top", "bottom", "hide", "parentalSettings"},
         "up"},
        {"a paused lock, last of several",
         {.hidden = true, .lockState = S::lockedInactive, .tv = false, .canMoveUp = true, .canMoveDown = false},
         {"up", "down", "top", "bottom", "show", "unlock"},
         {"up", "top", "show", "unlock"},
         "up"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<CategoryActionItem> items = categoryActionItems(english(), c.input);
        EXPECT_EQ(offeredKeys(items, false), c.shown);
        EXPECT_EQ(offeredKeys(items, true), c.enabled);
        // The index counts disabled rows as well. For the first of several on a desktop, "up" is
        // disabled at 0, so the result is 1, "down"; for the only category on a television it is
        // 5, "hide".
        const int first = firstEnabledActionIndex(items);
        // Has to stop the test here: a negative index cast to `size_t` would read far outside
        // `items`.
        ASSERT_GE(first, 0);
        EXPECT_EQ(items[size_t(first)].key, QString::fromLatin1(c.focused));
        const CategoryActionsView view = categoryActionsView(english(), c.input);
        EXPECT_EQ(view.initialIndex, first);
        // Both sides are booleans, so this checks two directions at once: a paused lock must have
        // a note, and every other lock state must have none.
        EXPECT_EQ(view.note.isEmpty(), c.input.lockState != S::lockedInactive);
        // The same two-way check for rows: "parentalSettings" must carry a detail text and any
        // other key must not.
        for (const CategoryActionItem &item : items)
            EXPECT_EQ(item.detail.isEmpty(), item.key != "parentalSettings") << item.key.toStdString();
    }
}

TEST(CategoryActions, LabelsPositionAndNotesReadAsWritten)
{
    // Position and count go in as already formatted text, grouping commas included, and must come
    // out unchanged in the view.
    const CategoryActionsInput input{.name = "News",
                                     .position = "1,204",
                                     .count = "2,000",
                                     .lockState = CategoryLockState::lockedInactive,
                                     .tv = true,
                                     .canMoveUp = true,
                                     .canMoveDown = true};
    const CategoryActionsView view = categoryActionsView(english(), input);
    // U+2066 and U+2069 are the Unicode left-to-right isolate and its terminator. They keep each
    // number in one piece when the sentence around it runs right to left, so they are part of the
    // expected text although they can't be seen.
    EXPECT_EQ(view.positionLine, QStringLiteral("Position \u20661,204\u2069 of \u20662,000\u2069"));
    EXPECT_EQ(view.note, "This lock applies again when parental control is turned on.");
    QStringList labels;
    // The view holds its rows as QVariants, so each must be unwrapped to its item type before its
    // label can be read.
    for (const QVariant &v : view.items)
        labels << v.value<CategoryActionItem>().label;
    EXPECT_EQ(labels, (QStringList{"Move with the arrows", "Move up", "Move down", "Move to the top",
                                   "Move to the bottom", "Hide this category", "Remove the lock"}));
    EXPECT_EQ(toString(CategoryAction::moveMode), "CategoryAction.moveMode");
    EXPECT_EQ(toString(CategoryAction::parentalSettings), "CategoryAction.parentalSettings");
}

// Answers each request with `answer` (none: dismissed) and keeps what it was asked.
class ScriptedCategoryDialogs : public DialogService {
public:
    DialogAnswer answer;
    std::vector<DialogRequest> requests;
    // There is no `co_await` here, so the task finishes without waiting for anything. `answer` is
    // copied, not consumed: a later request gets the same one until the test sets another.
    QCoro::Task<DialogAnswer> request(DialogRequest request) override
    {
        requests.push_back(std::move(request));
        const DialogAnswer a = answer;
        co_return a;
    }
};

TEST(CategoryActions, TheDialogsAnswerTheirValuesAndADismissalAnswersNone)
{
    // The test keeps its own pointer to the double, so it can change `answer` and read `requests`
    // after the container has been given it.
    auto dialogs = std::make_shared<ScriptedCategoryDialogs>();
    ProviderContainer container{{dialogServiceProvider().overrideWithValue(dialogs)}};
    const CategoryActionsView actions = categoryActionsView(
        english(), {.name = "News", .position = "1", .count = "3", .canMoveUp = false, .canMoveDown = true});
    // An answer counts only if it is a number naming an action that is enabled in this view. A
    // dismissal, the disabled "up" and a key sent as a string all come back as no choice.
    const struct {
        DialogAnswer answer;
        std::optional<CategoryAction> chosen;
    } cases[] = {
        {std::nullopt, std::nullopt},
        {QVariant(int(CategoryAction::down)), CategoryAction::down},
        {QVariant(int(CategoryAction::up)), std::nullopt}, // disabled for the first row
        {QVariant(QStringLiteral("hide")), std::nullopt},
    };
    for (const auto &c : cases) {
        dialogs->answer = c.answer;
        EXPECT_EQ(runTask(askCategoryAction(container, actions)), c.chosen);
    }
    // Four cases, four requests: even the refused answers were asked for first. It also guards
    // `front()`, which is undefined on an empty vector.
    ASSERT_EQ(dialogs->requests.size(), 4u);
    EXPECT_EQ(dialogs->requests.front().kind, DialogKind::categoryActions);

    QList<Playlist> playlists;
    // The ids differ from the row indexes, so mixing up the two would fail the checks below.
    for (const auto &[id, name] : std::vector<std::pair<qint64, QString>>{{4, "Home"}, {9, "Work"}, {12, "Cabin"}}) {
        Playlist p;
        p.id = id;
        p.name = name;
        playlists << p;
    }
    // The last argument is the id of the current playlist. 9 belongs to "Work", the second entry,
    // hence initial index 1 and the selected mark on row 1 alone.
    const PlaylistChooserView chooser = playlistChooserView(english(), playlists, 9);
    EXPECT_EQ(chooser.title, "Choose a playlist");
    EXPECT_EQ(chooser.initialIndex, 1);
    EXPECT_TRUE(chooser.rows[1].value<PlaylistChoiceRow>().selected);
    EXPECT_FALSE(chooser.rows[0].value<PlaylistChoiceRow>().selected);
    dialogs->answer = std::nullopt;
    EXPECT_EQ(runTask(askPlaylistChoice(container, chooser)), std::nullopt);
    dialogs->answer = QVariant(12.0); // a number as QML hands it over
    EXPECT_EQ(runTask(askPlaylistChoice(container, chooser)), std::optional<qint64>(12));
    dialogs->answer = QVariant(5);
    EXPECT_EQ(runTask(askPlaylistChoice(container, chooser)), std::nullopt) << "not one of the rows";
    EXPECT_EQ(dialogs->requests.back().kind, DialogKind::playlistChooser);
}

TEST(CategoryOrder, OneMovedRowIsFoundAndAHeldOrderKeepsItsPlaces)
{
    // `move` is the row's index before and its index after. In {1, 2, 3, 4} to {1, 3, 4, 2}, id 2
    // goes from 1 to 3. Swapping neighbours could be read as either row moving; the expected
    // reading is the upper one going down, (0, 1). Two separate swaps, a different length or a
    // replaced id give no move.
    const struct {
        QList<qint64> shown;
        QList<qint64> next;
        std::optional<std::pair<int, int>> move;
    } moves[] = {
        {{1, 2, 3, 4}, {2, 1, 3, 4}, std::pair(0, 1)}, {{1, 2, 3, 4}, {1, 3, 4, 2}, std::pair(1, 3)},
        {{1, 2, 3, 4}, {4, 1, 2, 3}, std::pair(3, 0)}, {{1, 2, 3, 4}, {1, 2, 3, 4}, std::nullopt},
        {{1, 2, 3, 4}, {2, 1, 4, 3}, std::nullopt},    {{1, 2, 3}, {1, 2, 3, 4}, std::nullopt},
        {{1, 2, 3, 4}, {1, 5, 3, 4}, std::nullopt},
    };
    for (const auto &m : moves)
        EXPECT_EQ(singleCategoryMove(m.shown, m.next), m.move) << m.next.size();

    // Ids still stored keep their shown order, even against the stored one, and new ids follow
    // them. With nothing shown the stored order is taken as it is, and with nothing stored the
    // result is empty.
    const struct {
        QList<qint64> shown;
        QList<qint64> stored;
        QList<qint64> kept;
    } holds[] = {
        {{3, 1, 2}, {1, 2, 3}, {3, 1, 2}},
        // A new generation: 2 went away, 7 and 5 came (stored order), after the shown ones.
        {{3, 1, 2}, {1, 7, 3, 5}, {3, 1, 7, 5}},
        {{}, {4, 5}, {4, 5}},
        {{4, 5}, {}, {}},
    };
    for (const auto &h : holds)
        EXPECT_EQ(keepShownCategoryOrder(h.shown, h.stored), h.kept);
}

// Everything in an entry derives from its id, so two lists with the same ids have equal rows, and
// a data change can come only from a field the test sets itself.
std::vector<CategoryListEntry> entriesOf(const QList<qint64> &ids)
{
    std::vector<CategoryListEntry> out;
    for (qint64 id : ids)
        out.push_back({.id = id, .extId = QString::number(id), .name = QStringLiteral("C%1").arg(id)});
    return out;
}

TEST(CategoryOrder, TheRowModelReportsAOneRowMoveAsAMove)
{
    CategoryListModel model;
    model.setRows(entriesOf({1, 2, 3, 4, 5}));
    // The spies are attached after the first fill, so its signals aren't counted. Their counts add
    // up over the whole test.
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRows(entriesOf({1, 3, 4, 2, 5}));
    ASSERT_EQ(moved.size(), 1);
    EXPECT_EQ(moved.at(0).at(1).toInt(), 1);
    EXPECT_EQ(moved.at(0).at(2).toInt(), 1);
    // Qt's destination is the row the moved one is placed before, in the old numbering. Id 2 ends
    // at index 3, but moving down it is reported as 4, before id 5.
    EXPECT_EQ(moved.at(0).at(4).toInt(), 4) << "the destination counts the row before the move";
    EXPECT_EQ(model.ids(), (QList<qint64>{1, 3, 4, 2, 5}));
    EXPECT_EQ(reset.size(), 0);
    model.setRows(entriesOf({2, 1, 3, 4, 5})); // 2 up to the top
    EXPECT_EQ(moved.size(), 2);
    EXPECT_EQ(model.ids(), (QList<qint64>{2, 1, 3, 4, 5}));
    // Same order, one row hidden: only that row changes.
    std::vector<CategoryListEntry> hidden = entriesOf({2, 1, 3, 4, 5});
    // Index 3 is id 4 in this order.
    hidden[3].hidden = true;
    model.setRows(hidden);
    // The spy has been listening since before both moves, so a total of one also shows that
    // neither move reported changed data.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 3);
    EXPECT_EQ(changed.at(0).at(1).toModelIndex().row(), 3);
    // 3 goes, 7 and 8 come, the others keep their order: no reset.
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    model.setRows(entriesOf({2, 7, 1, 4, 5, 8}));
    EXPECT_EQ(model.ids(), (QList<qint64>{2, 7, 1, 4, 5, 8}));
    EXPECT_EQ(removed.size(), 1);
    // 7 lands at row 1 and 8 at the end; they aren't adjacent, so they arrive as two insertions.
    EXPECT_EQ(inserted.size(), 2);
    EXPECT_EQ(reset.size(), 0);
    // The surviving ids 4 and 5 swap their order while other rows come and go, which is neither a
    // single move nor plain removals and insertions, so a reset is expected.
    model.setRows(entriesOf({5, 4, 3}));
    EXPECT_EQ(reset.size(), 1);
    EXPECT_EQ(model.count(), 3);
    // Only the two one-row moves count; the reset neither adds to the counter nor clears it.
    EXPECT_EQ(model.moves(), 2);
}

} // namespace
} // namespace torvel
