// The search controller on hand-moved timers with a held search function
// (each call waits until the test answers it): the debounce, submit, clear,
// stale answers and failures, a function given during the debounce, and
// disposal. Then the page's rules as tables: content, progress, the grid's
// section, the chosen type's reset, the chips, "See all" and the sizes.

#include "ui/search/search_rules.h"
#include "ui/search/search_screen.h"
#include "ui/search/search_state.h"

#include "frame/async/async_completer.h"
#include "ui/kit/category_pane.h"
#include "ui/support/manual_key_timers.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <stdexcept>

namespace torvel {
namespace {

// Builds an answer whose three sections come in a fixed order, live, movie, series, so the tests
// can take the live one by index 0. A section's total is given apart from its item count, since it
// may know of more results than it holds: (31, 30) makes a live total of 31 with thirty items.
// Series stays empty in every answer built here.
SearchResults searchStateResults(qint64 liveTotal, int liveItems, qint64 movieTotal = 0, int movieItems = 0)
{
    auto section = [](Section s, qint64 total, int items) {
        SearchSectionResults r{.section = s, .total = total, .items = {}};
        // Ids and keys count from 1 within each section, so a live item and a movie item of one
        // answer can both have the id 1 and the key x:1.
        for (int i = 0; i < items; ++i)
            r.items.push_back({.section = s, .id = i + 1, .key = QStringLiteral("x:%1").arg(i + 1)});
        return r;
    };
    return {section(Section::live, liveTotal, liveItems), section(Section::movie, movieTotal, movieItems),
            section(Section::series, 0, 0)};
}

// A search function whose calls wait for the test.
struct HeldSearches {
    // One invocation of the search function. The list of calls and the waiting coroutine share it,
    // so its completer stays alive until both have let go.
    struct Call {
        QString query;
        CompleterPtr answer = makeCompleter();
    };
    std::vector<std::shared_ptr<Call>> calls;
    // How each call is to end: with results, or with the text of a failure. The address works as a
    // key because calls keeps every Call alive. The entry must be there before the completer
    // completes, as the waiter looks it up with at(), which throws on a missing key.
    std::map<const Call *, std::variant<SearchResults, QString>> answers;

    // Calls left waiting end, so that no search is left suspended.
    ~HeldSearches()
    {
        // Calls that were answered are passed over. The rest get empty results first and are
        // completed afterwards, the same order as in answer().
        for (const auto &call : calls) {
            if (!call->answer->isDone()) {
                answers[call.get()] = SearchResults{};
                call->answer->complete();
            }
        }
        // The waiters resume from the event loop and then read answers through a plain pointer to
        // this object, so they get these turns while the members still exist.
        for (int n = 0; n < 5; ++n)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    SearchFunction function()
    {
        // The lambda is not a coroutine itself: it records the call as soon as it is invoked,
        // which lets the tests check calls right after setQuery(). It captures this, so the object
        // must outlive whoever keeps the function.
        return [this](QString query) -> QCoro::Task<SearchResults> {
            auto call = std::make_shared<Call>();
            call->query = query;
            calls.push_back(call);
            return wait(call, this);
        };
    }
    static QCoro::Task<SearchResults> wait(std::shared_ptr<Call> call, HeldSearches *self)
    {
        co_await awaitCompleter(call->answer);
        const auto &answer = self->answers.at(call.get());
        // A failure reaches the controller as an exception thrown out of the task, with the text
        // the test gave.
        if (const QString *failure = std::get_if<QString>(&answer))
            throw std::runtime_error(failure->toStdString());
        co_return std::get<SearchResults>(answer);
    }
    // The index counts the calls in the order they were made, from 0. Calls may be answered in
    // another order, which is how a late answer is staged.
    void answer(size_t i, std::variant<SearchResults, QString> value)
    {
        answers[calls.at(i).get()] = std::move(value);
        calls.at(i)->answer->complete();
        // The waiter resumes from the event loop.
        for (int n = 0; n < 5; ++n)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
};

class SearchStateTest : public ::testing::Test {
protected:
    test::ManualKeyTimers timers;
    HeldSearches held;
    // Declared after the timers and the held searches it uses. Members are destroyed in reverse
    // order, so the state goes first and the held searches then end whatever still waits.
    SearchState state{timers.factory()};
    int notices = 0;
    void SetUp() override
    {
        QObject::connect(&state, &SearchState::statusChanged, [this] { ++notices; });
    }
};

// The letters come at 0, 100, 200 and 300, and the loop ends at 400. Another 149 makes 249 since
// the last letter, still too early; 1 more completes the 250 of the debounce.
TEST_F(SearchStateTest, QuickLettersMakeOneSearchAfterTheLastAndShowSearchingFromTheFirst)
{
    state.setSearchFunction(held.function());
    for (const char *text : {"n", "ne", "new", "news"}) {
        state.setQueryDebounced(QString::fromLatin1(text));
        EXPECT_EQ(state.status().kind, SearchStatus::searching) << text;
        timers.advance(100);
    }
    // Measured from the first letter the 250 would be over by now, so the missing call shows that
    // each later letter started the wait again.
    EXPECT_TRUE(held.calls.empty());
    timers.advance(149);
    EXPECT_TRUE(held.calls.empty());
    timers.advance(1);
    ASSERT_EQ(held.calls.size(), 1u);
    EXPECT_EQ(held.calls[0]->query, u"news");
    held.answer(0, searchStateResults(3, 3));
    EXPECT_EQ(state.status().kind, SearchStatus::loaded);
    EXPECT_EQ(state.status().results->at(0).total, 3);
}

TEST_F(SearchStateTest, SubmitSearchesAtOnceAndCancelsTheDebounce)
{
    state.setSearchFunction(held.function());
    state.setQueryDebounced(QStringLiteral("new"));
    // The spaces around the text are trimmed before the search function sees it.
    state.setQuery(QStringLiteral("  news "));
    ASSERT_EQ(held.calls.size(), 1u);
    EXPECT_EQ(held.calls[0]->query, u"news");
    EXPECT_FALSE(state.debouncing());
    // Four times the debounce: a timer left running by the earlier letters would fire here and
    // make a second call.
    timers.advance(1000);
    EXPECT_EQ(held.calls.size(), 1u);
}

TEST_F(SearchStateTest, ClearingGoesIdleAtOnceAndDropsTheRunningSearch)
{
    state.setSearchFunction(held.function());
    state.setQuery(QStringLiteral("news"));
    ASSERT_EQ(held.calls.size(), 1u);
    // Blank text counts as cleared, so even the debounced entry acts without waiting: the timers
    // are not advanced before the check.
    state.setQueryDebounced(QStringLiteral("   "));
    EXPECT_EQ(state.status().kind, SearchStatus::idle);
    held.answer(0, searchStateResults(3, 3));
    EXPECT_EQ(state.status().kind, SearchStatus::idle);
    // The late answer is not kept aside either, so a following search would not show it as earlier
    // results.
    EXPECT_FALSE(state.lastResults());
}

TEST_F(SearchStateTest, AnOlderAnswerOrFailureNeverReplacesANewerOne)
{
    state.setSearchFunction(held.function());
    struct Case {
        const char *name;
        std::variant<SearchResults, QString> older;
        std::variant<SearchResults, QString> newer;
        SearchStatus::Kind expected;
    };
    const std::vector<Case> cases = {
        {"old result after the new one", searchStateResults(1, 1), searchStateResults(2, 2), SearchStatus::loaded},
        {"old result, the new one failing", searchStateResults(1, 1), QStringLiteral("disk"), SearchStatus::failed},
        {"old failure after new results", QStringLiteral("disk"), searchStateResults(2, 2), SearchStatus::loaded},
    };
    for (const Case &c : cases) {
        // One state serves all the cases and the calls pile up, so each case finds its own two
        // from this offset.
        const size_t first = held.calls.size();
        state.setQuery(QStringLiteral("ne"));
        state.setQuery(QStringLiteral("news"));
        ASSERT_EQ(held.calls.size(), first + 2) << c.name;
        // The newer call is answered first. The totals tell the two apart: 2 belongs to the newer
        // query and 1 to the older.
        held.answer(first + 1, c.newer);
        held.answer(first, c.older);
        EXPECT_EQ(state.status().kind, c.expected) << c.name;
        if (c.expected == SearchStatus::loaded) {
            EXPECT_EQ(state.status().results->at(0).total, 2) << c.name;
        }
    }
}

TEST_F(SearchStateTest, SearchesWaitForAFunctionAndOneGivenDuringTheDebounceStartsNothing)
{
    state.setQuery(QStringLiteral("news"));
    EXPECT_EQ(state.status().kind, SearchStatus::searching);
    // The submitted query has been waiting for a function, so giving one starts its search at
    // once, with no timer involved.
    state.setSearchFunction(held.function());
    ASSERT_EQ(held.calls.size(), 1u);

    state.setQueryDebounced(QStringLiteral("newsy"));
    // The debounce still owns the new query. Starting here would search for it now and again when
    // the 250 runs out.
    state.setSearchFunction(held.function());
    EXPECT_EQ(held.calls.size(), 1u);
    timers.advance(250);
    ASSERT_EQ(held.calls.size(), 2u);
    EXPECT_EQ(held.calls[1]->query, u"newsy");
}

TEST_F(SearchStateTest, SearchingKeepsTheLastResultsAndAFailureKeepsThemStored)
{
    state.setSearchFunction(held.function());
    state.setQuery(QStringLiteral("news"));
    held.answer(0, searchStateResults(5, 5));
    state.setQueryDebounced(QStringLiteral("newsr"));
    ASSERT_EQ(state.status().kind, SearchStatus::searching);
    EXPECT_EQ(state.status().results, searchStateResults(5, 5));
    timers.advance(250);
    held.answer(1, QStringLiteral("disk"));
    EXPECT_EQ(state.status().kind, SearchStatus::failed);
    // Repeats the failed query at once. The status goes back to searching over the results of the
    // last success, which the failure did not erase.
    state.retry();
    EXPECT_EQ(state.status().results, searchStateResults(5, 5));
    EXPECT_EQ(held.calls.back()->query, u"newsr");
}

TEST_F(SearchStateTest, NothingLandsAfterDispose)
{
    state.setSearchFunction(held.function());
    state.setQuery(QStringLiteral("news"));
    state.setQueryDebounced(QStringLiteral("newsy"));
    // Two things are pending at this point, a running search and a debounce. After dispose()
    // neither the answer nor the timer may change the status, notify or start a call.
    const int before = notices;
    state.dispose();
    held.answer(0, searchStateResults(1, 1));
    timers.advance(1000);
    EXPECT_EQ(held.calls.size(), 1u);
    EXPECT_EQ(notices, before);
    EXPECT_EQ(state.status().kind, SearchStatus::searching);
}

// ---- rules ---------------------------------------------------------------------

TEST(SearchRules, ContentAndProgressFollowTheStatus)
{
    // Empty means sections without items here; the three sections themselves are present.
    const SearchResults none = searchStateResults(0, 0);
    const SearchResults some = searchStateResults(3, 3);
    struct Case {
        const char *name;
        SearchStatus status;
        SearchContent content;
        bool progress;
    };
    // Empty braces stand for no results known yet. Progress shows only while searching with
    // earlier results known, even if those are empty, whereas the content needs items: searching
    // over empty results gives the placeholder together with progress.
    const std::vector<Case> cases = {
        {"idle", {SearchStatus::idle, {}}, SearchContent::idle, false},
        {"searching first", {SearchStatus::searching, {}}, SearchContent::placeholder, false},
        {"searching over empty", {SearchStatus::searching, none}, SearchContent::placeholder, true},
        {"searching over results", {SearchStatus::searching, some}, SearchContent::results, true},
        {"loaded empty", {SearchStatus::loaded, none}, SearchContent::noResults, false},
        {"loaded", {SearchStatus::loaded, some}, SearchContent::results, false},
        {"failed", {SearchStatus::failed, {}}, SearchContent::failed, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(searchContentFor(c.status), c.content) << c.name;
        EXPECT_EQ(searchProgressShown(c.status), c.progress) << c.name;
    }
}

TEST(SearchRules, GridSectionAndChosenTypeReset)
{
    const SearchResults onlyMovies = searchStateResults(0, 0, 4, 4);
    // The route's section decides before any results are known. Without one, the chosen type
    // counts only if its section has items, so live with none falls back to no single section.
    EXPECT_EQ(searchGridSection(Section::series, std::nullopt, nullptr), Section::series);
    EXPECT_EQ(searchGridSection(std::nullopt, Section::movie, &onlyMovies), Section::movie);
    EXPECT_EQ(searchGridSection(std::nullopt, Section::live, &onlyMovies), std::nullopt);
    EXPECT_EQ(searchGridSection(std::nullopt, std::nullopt, &onlyMovies), std::nullopt);
    EXPECT_EQ(searchChosenAfter(Section::movie, onlyMovies), Section::movie);
    EXPECT_EQ(searchChosenAfter(Section::live, onlyMovies), std::nullopt);
    // An answer with no sections at all resets the choice just as an empty section does.
    EXPECT_EQ(searchChosenAfter(Section::series, SearchResults{}), std::nullopt);
}

TEST(SearchRules, Chips)
{
    using C = SearchChip;
    const SearchStatus onlyMovies{SearchStatus::loaded, searchStateResults(0, 0, 4, 4)};
    // The count on the first chip is the sum over the sections, here 0 + 4 + 0. The sections keep
    // their chips when they have nothing, but their last flag is off.
    EXPECT_EQ(searchChipsFor(onlyMovies, std::nullopt, std::nullopt),
              (std::vector<C>{{C::allTypes, Section::live, 4, true, true},
                              {C::oneSection, Section::live, 0, false, false},
                              {C::oneSection, Section::movie, 4, false, true},
                              {C::oneSection, Section::series, 0, false, false}}));
    EXPECT_EQ(searchChipsFor(onlyMovies, std::nullopt, Section::movie)[2].selected, true);
    EXPECT_EQ(searchChipsFor(onlyMovies, std::nullopt, Section::movie)[0].selected, false);
    // No results with items, or none known: no row.
    EXPECT_TRUE(searchChipsFor({SearchStatus::loaded, searchStateResults(0, 0)}, std::nullopt, std::nullopt).empty());
    EXPECT_TRUE(searchChipsFor({SearchStatus::searching, {}}, std::nullopt, std::nullopt).empty());
    // A route section: its chip (a count once known) and Search everywhere.
    EXPECT_EQ(searchChipsFor({SearchStatus::searching, {}}, Section::movie, std::nullopt),
              (std::vector<C>{{C::oneSection, Section::movie, std::nullopt, true, false},
                              {C::everywhere, Section::live, std::nullopt, false, true}}));
    // A known total of 0 is shown as 0, unlike the missing count while nothing is known.
    EXPECT_EQ(searchChipsFor(onlyMovies, Section::live, std::nullopt)[0].count, 0);
}

TEST(SearchRules, SeeAllAndCounts)
{
    struct Case {
        qint64 total;
        int shown;
        bool more;
        const char *count;
    };
    // There is more when the total exceeds what is shown: 31 of 30 yes, 30 of 30 no. Counts are
    // written out up to 999, and from 1000 on they read 999+.
    for (const Case &c : std::vector<Case>{{31, 30, true, "31"},
                                           {30, 30, false, "30"},
                                           {999, 30, true, "999"},
                                           {1000, 30, true, "999+"},
                                           {1200, 30, true, "999+"}}) {
        const SearchSectionResults s = searchStateResults(c.total, c.shown)[0];
        EXPECT_EQ(searchStripHasMore(s), c.more) << c.total;
        EXPECT_EQ(formatResultCount(c.total), QString::fromUtf8(c.count)) << c.total;
    }
}

TEST(SearchRules, Sizes)
{
    struct Tiles {
        FormFactor f;
        qreal width;
        Section s;
        qreal visible;
    };
    // On a television and a phone the section alone decides in these rows; on a desktop the width
    // matters too. A width that is not a number gives the narrow value, 3.2 for movies.
    for (const Tiles &c : std::vector<Tiles>{{FormFactor::tv, 1800, Section::movie, 5},
                                             {FormFactor::tv, 1800, Section::live, 3},
                                             {FormFactor::phone, 400, Section::series, 3.2},
                                             {FormFactor::phone, 400, Section::live, 1.6},
                                             {FormFactor::desktop, 1000, Section::movie, 5.2},
                                             {FormFactor::desktop, 400, Section::movie, 3.2},
                                             {FormFactor::desktop, 1000, Section::live, 3.2},
                                             {FormFactor::desktop, 300, Section::live, 1.6},
                                             {FormFactor::desktop, qQNaN(), Section::movie, 3.2}})
        EXPECT_DOUBLE_EQ(searchVisibleTiles(c.f, c.width, c.s), c.visible) << c.width;
    struct Columns {
        FormFactor f;
        qreal width;
        Section s;
        int columns;
    };
    // The desktop count grows with the width, for live from 2 at 200 to 4 at 2000, and narrow
    // widths still get 2 columns.
    for (const Columns &c : std::vector<Columns>{{FormFactor::tv, 1800, Section::live, 3},
                                                 {FormFactor::tv, 1800, Section::movie, 5},
                                                 {FormFactor::desktop, 1000, Section::live, 3},
                                                 {FormFactor::desktop, 2000, Section::live, 4},
                                                 {FormFactor::desktop, 200, Section::live, 2},
                                                 {FormFactor::desktop, 1000, Section::movie, 8},
                                                 {FormFactor::desktop, 500, Section::movie, 4},
                                                 {FormFactor::phone, 150, Section::movie, 2}})
        EXPECT_EQ(searchGridColumns(c.f, c.width, c.s), c.columns) << c.width;
}

TEST(SearchRules, WhereAResultLeads)
{
    struct Case {
        Section section;
        const char *key;
        std::optional<std::pair<bool, QString>> expected;
    };
    // The key is percent-encoded, so a colon becomes %3A and a bar %7C. Live results carry play=1
    // and a false flag, the detail pages a true one. A key without a known prefix, or an empty
    // one, leads nowhere.
    const std::vector<Case> cases = {
        {Section::live, "x:12", std::pair{false, QStringLiteral("/live?key=x%3A12&play=1")}},
        {Section::movie, "x:m4", std::pair{true, QStringLiteral("/movies/detail?key=x%3Am4")}},
        {Section::series, "g:show|group", std::pair{true, QStringLiteral("/series/detail?key=g%3Ashow%7Cgroup")}},
        {Section::movie, "nonsense", std::nullopt},
        {Section::live, "", std::nullopt},
    };
    for (const Case &c : cases) {
        const SearchResultItem item{.section = c.section, .id = 1, .key = QString::fromLatin1(c.key)};
        EXPECT_EQ(SearchResultsPage::resultLocation(item), c.expected) << c.key;
    }
}

} // namespace
} // namespace torvel
