// The category pane's state over a real database file with two generations
// of a catalog (its reader worker, favorites and settings store), the real
// parental controller with a fake PIN prompt and a fake dialog service: the
// rows, counts, filter, hidden categories and locks; the subscription's
// replacement and failures; the open and hide actions.

#include "ui/kit/category_pane_actions.h"
#include "ui/kit/category_pane_model.h"

#include "data/catalog_reads.h"
#include "data/repo_unavailable.h"
#include "data/settings_dao.h"
#include "data/user_reads.h"
#include "frame/credential_crypto.h"
#include "frame/log.h"
#include "frame/settings/setting_descriptors.h"
#include "frame/settings/settings_store.h"
#include "parental/parental_controller.h"

#include "data/support/db_support.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

#include <QSignalSpy>
#include <QTest>

#include <deque>

#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::runTask;
using test::waitUntil;

// Answers each request with `answer` (none: dismissed, as Escape does) and
// keeps what it was asked.
class AnsweringDialogs : public DialogService {
public:
    DialogAnswer answer;
    // Kept in the order they were asked, including the dismissed ones, so a test can check both
    // the number of dialogs and their looks.
    std::vector<DialogRequest> requests;
    // Finishes without waiting, so a dialog is answered as soon as it is asked for. Set `answer`
    // before starting the action.
    QCoro::Task<DialogAnswer> request(DialogRequest request) override
    {
        requests.push_back(std::move(request));
        const DialogAnswer a = answer;
        co_return a;
    }
};

// A source whose every subscription is fed by the test.
class FedSource : public CategoryPaneSource {
public:
    // The test's end of one subscription, shared by its two streams. Queue values or set `fail`
    // first, then call poke(): without it a waiting stream never looks again.
    struct Feed {
        std::deque<std::vector<Category>> categories;
        // Numbers of favorites, not the favorites themselves. Each number becomes a list of that
        // many blank entries.
        std::deque<qint64> favorites;
        // Looked at by the categories stream only, and before its queue, so values still queued
        // when it is set are not delivered.
        bool fail = false;
        // Values handed to the pane; it takes each one before the feed goes on.
        int handed = 0;
        CompleterPtr wake = makeCompleter();
        // Wakes both streams. The new completer is put in place before the old one completes, so a
        // stream that resumes at once and finds nothing waits on a fresh one and not on the one
        // just used up. The local copy keeps the old one alive meanwhile.
        void poke()
        {
            auto w = wake;
            wake = makeCompleter();
            w->complete();
        }
    };
    std::vector<std::shared_ptr<Feed>> feeds; // one per watchCategories call
    bool failWrites = false;
    // Counts attempts, so a write that fails is included.
    int writes = 0;

    // Not a coroutine itself: the feed is in `feeds` as soon as the pane has made the call, even
    // before the stream is asked for a value.
    QCoro::AsyncGenerator<std::vector<Category>> watchCategories(qint64, Section) override
    {
        auto feed = std::make_shared<Feed>();
        feeds.push_back(feed);
        return categoriesOf(feed);
    }
    // Joins the feed of the latest watchCategories() call, so the pane must ask for the categories
    // first. Otherwise the two streams of a subscription would not share a feed.
    QCoro::AsyncGenerator<std::vector<FavoriteEntry>> watchFavorites(qint64, Section) override
    {
        return favoritesOf(feeds.back());
    }
    QCoro::Task<void> setHidden(Category, bool) override
    {
        ++writes;
        // The message carries made-up credentials in a URL, which lets the log test check that
        // they are redacted.
        if (failWrites)
            throw std::runtime_error("write refused by http://panel.example/api?username=ann&password=hunter2");
        co_return;
    }

private:
    // Static and given the pointer by value, so the stream owns a share of its feed and depends on
    // nothing else. The share is released when the stream is destroyed, which a test below uses to
    // tell that a subscription is gone.
    static QCoro::AsyncGenerator<std::vector<Category>> categoriesOf(std::shared_ptr<Feed> feed)
    {
        for (;;) {
            // Checked again after each wake-up, because poke() wakes both streams even when only
            // the other one has something to deliver.
            while (feed->categories.empty() && !feed->fail)
                co_await awaitCompleter(feed->wake);
            if (feed->fail)
                throw RepoUnavailable(RepoErrorKind::network);
            auto next = std::move(feed->categories.front());
            feed->categories.pop_front();
            // Raised before the value is yielded, so it counts what has left the queue. Both
            // streams add to the same number.
            ++feed->handed;
            co_yield std::move(next);
        }
    }
    // Has no failure path, so a subscription here fails through its categories.
    static QCoro::AsyncGenerator<std::vector<FavoriteEntry>> favoritesOf(std::shared_ptr<Feed> feed)
    {
        for (;;) {
            while (feed->favorites.empty())
                co_await awaitCompleter(feed->wake);
            const qint64 n = feed->favorites.front();
            feed->favorites.pop_front();
            ++feed->handed;
            co_yield std::vector<FavoriteEntry>(size_t(n));
        }
    }
};

// A category of playlist 1 that never touches the database. The external id is simply the id as
// text.
Category category(qint64 id, QString name, qint64 items, bool hidden = false, Section section = Section::live)
{
    Category::Data d;
    d.id = id;
    d.playlistId = 1;
    d.section = section;
    d.extId = QString::number(id);
    d.name = std::move(name);
    d.itemCount = items;
    d.hidden = hidden;
    return Category(d);
}

// Each test gets its own database file, repositories and controller. The members build on one
// another in the order they are declared, so a new one must come after those it uses. Tests
// usually set a PIN or change rows first, then call open(), then act on rows by their wire form.
class CategoryPane : public ::testing::Test {
protected:
    // Declared first and so destroyed last, when the database inside it has been closed.
    test::TempDir dir;
    std::shared_ptr<CatalogDatabase> db = CatalogDatabase::open(dir.file(QStringLiteral("torvel.sqlite")));
    // Reads go through this second handle while `db` does the writing. A change therefore reaches
    // the pane through the reader's watches, some time after the write has returned.
    std::shared_ptr<CatalogDatabase> reader = openCatalogReader(*db);
    std::shared_ptr<SettingsStore> store = std::make_shared<SettingsStore>(std::make_shared<SettingsDao>(*db));
    std::shared_ptr<CatalogRepository> catalog = std::make_shared<CatalogRepository>(*reader);
    // The clock is fixed, so the time stored with a favorite does not depend on when the test
    // runs.
    std::shared_ptr<FavoritesRepository> favorites =
        std::make_shared<FavoritesRepository>(*db, *reader, [] { return utcFromMicros(1'765'000'000'000'000LL); });
    std::shared_ptr<StoreCategoryPaneSource> source =
        std::make_shared<StoreCategoryPaneSource>(catalog, favorites, db, store);
    std::shared_ptr<AnsweringDialogs> dialogs = std::make_shared<AnsweringDialogs>();
    // Dialogs the pane asks for end up in `dialogs`. The pane gets only a pointer to this
    // container, which has to outlive it.
    ProviderContainer container{{dialogServiceProvider().overrideWithValue(dialogs)}};
    // The fake prompt types this PIN, or cancels when it is empty.
    QString typedPin;
    // Raised for each prompt, including cancelled ones and those given a wrong PIN.
    int prompts = 0;
    std::shared_ptr<ParentalController> parental;
    std::unique_ptr<CategoryPaneModel> pane;

    void SetUp() override
    {
        // The settings are loaded before the controller and the pane start to use the store.
        runTask(store->load());
        exec("INSERT INTO playlists (id, uid, kind) VALUES (1, 'p1', 'xtream'), (2, 'p2', 'xtream')");
        // Playlist 2 has both sections at generation 1 but no categories, which makes an empty
        // section different from one that has never been loaded.
        exec("INSERT INTO playlist_sections (playlist_id, section, cur_gen, max_gen) VALUES (1, 'live', 2, 2), "
             "(1, 'movie', 2, 2), (2, 'live', 1, 1), (2, 'movie', 1, 1)");
        // Generation 2 is current: "Old news" was seen in generation 1 only.
        exec("INSERT INTO categories (id, playlist_id, section, ext_id, name, provider_order, user_order, hidden, "
             "is_adult, first_seen_gen, last_seen_gen, item_count) VALUES "
             "(1, 1, 'live', 'news', 'News', 0, 0, 0, 0, 1, 2, 40), "
             "(2, 1, 'live', 'cafe', 'Café Culture', 1, 1, 0, 0, 2, 2, 1000), "
             "(3, 1, 'live', 'old', 'Old news', 2, 2, 0, 0, 1, 1, 7), "
             "(4, 1, 'live', 'xxx', 'Late night', 3, 3, 0, 1, 1, 2, 120), "
             "(5, 1, 'live', 'h1', 'Shopping', 4, 4, 1, 0, 2, 2, 3), "
             "(6, 1, 'live', 'h2', 'Religion', 5, 5, 1, 0, 2, 2, 4), "
             "(7, 1, 'live', 'h3', 'Weather', 6, 6, 1, 0, 2, 2, 5), "
             "(8, 1, 'movie', 'drama', 'Drama', 0, 0, 0, 0, 1, 2, 999), "
             "(9, 1, 'movie', 'docs', 'Documentaries', 1, 1, 1, 0, 1, 2, 12)");
        // The prompt refers to `parental` through the fixture. That works because it runs only
        // later, when the assignment is complete.
        parental = std::make_shared<ParentalController>(
            *store, *db, std::make_shared<const PinHasher>(1000, secureRandomBytes),
            [this](PinPurpose purpose, std::optional<qint64> categoryId) -> QCoro::Task<bool> {
                ++prompts;
                // An empty PIN ends here as a cancelled prompt, and the controller never sees an
                // attempt.
                if (typedPin.isEmpty())
                    co_return false;
                // The typed PIN is checked by the real controller, so a right one also unlocks the
                // category there. Only the typing is faked.
                const PinCheckResult r = co_await parental->verifyPinQueued(typedPin, categoryId, purpose);
                co_return std::holds_alternative<PinAccepted>(r);
            },
            []() -> QCoro::Task<bool> { co_return false; });
        // Waited for so that no test sets a PIN or works out locks on a controller that is still
        // loading.
        ASSERT_TRUE(waitUntil([&] { return parental->isLoaded(); }));
    }
    void TearDown() override
    {
        // The pane shares the controller, so it goes first. Both are gone before the store and
        // database they work on.
        pane.reset();
        parental.reset();
    }

    // Writes past the pane and its source. What the pane shows follows later, so wait for the
    // expected state after calling it.
    void exec(const QString &sql, SqlArgs args = {}) { runTask(db->execute(sql, std::move(args))); }

    // A pane over the store, subscribed and with its first data.
    void open(qint64 playlistId, Section section, AppLanguage language = AppLanguage::en)
    {
        // May be called again in the same test, which replaces the previous pane and its filter,
        // switch and subscription count. Signal spies on the old pane must not be used afterwards.
        pane = std::make_unique<CategoryPaneModel>();
        pane->setLanguage(language);
        pane->setServices({.source = source, .parental = parental, .container = &container});
        pane->setPlaylistId(playlistId);
        pane->setSection(section);
        // The properties set so far do not subscribe yet. This call starts the one subscription
        // for the final playlist and section.
        pane->componentComplete();
        // Waits for the end of loading and not for success, so a failed load is reported by the
        // next line at once instead of by a timeout.
        ASSERT_TRUE(waitUntil([&] { return pane->status() != CategoryPaneModel::Status::Loading; }));
        ASSERT_EQ(pane->status(), CategoryPaneModel::Status::Ready);
        settleRows();
    }
    // Waits until the row model shows what the pane computed.
    void settleRows()
    {
        // Compares only the numbers of rows. After a change that keeps the number the same it
        // returns at once, so look at entries() in that case.
        ASSERT_TRUE(waitUntil([&] { return pane->rows()->count() == int(pane->entries().size()); }));
    }
    // One string per row with its raw count, such as \"Late night=120 [lock]\" or \"Shopping=3
    // [hidden]\". A count of zero is left out, so an empty All is plain \"All\".
    QStringList labels() const
    {
        QStringList out;
        for (const CategoryPaneEntry &e : pane->entries())
            out << e.label + (e.count > 0 ? "=" + QString::number(e.count) : QString()) + (e.locked ? " [lock]" : "") +
                       (e.category && (*e.category)->hidden ? " [hidden]" : "");
        return out;
    }
    // The wire form is \"all\" or \"recent\" for those fixed rows and the id for a category. Gives
    // -1 for a row that is not listed.
    int rowOf(const QString &wire) const
    {
        for (size_t i = 0; i < pane->entries().size(); ++i)
            if (pane->entries()[i].selector.wire() == wire)
                return int(i);
        return -1;
    }
    // Runs a row's action to its end.
    void act(bool longPress, const QString &wire)
    {
        // Connected before the action starts, since with these fakes it may finish within the
        // call. The signal also comes when nothing was chosen or written, so waiting for it works
        // for cancelled actions too.
        QSignalSpy settled(pane.get(), &CategoryPaneModel::actionSettled);
        const int row = rowOf(wire);
        ASSERT_GE(row, 0) << wire.toStdString();
        longPress ? pane->longPress(row) : pane->activate(row);
        ASSERT_TRUE(waitUntil([&] { return settled.count() > 0; }));
    }
    bool storedHidden(qint64 id)
    {
        return runTask(db->execute("SELECT hidden FROM categories WHERE id = ?", {id})).rows.at(0).at(0).toInt() != 0;
    }
    // The point up to which guide data counts as stale, kept in the settings. The hide test
    // compares it before and after.
    qint64 staleAfterMs() const { return store->read(settings::epgStaleAfterMs); }
};

TEST(CategoryPaneRules, ResultCountsAndBadgeText)
{
    // 999 is the last count written in full and 1000 the first one capped.
    const struct {
        qint64 n;
        const char *text;
    } cases[] = {{0, "0"}, {7, "7"}, {999, "999"}, {1000, "999+"}, {123456, "999+"}};
    for (const auto &c : cases) {
        EXPECT_EQ(formatResultCount(c.n), QString::fromLatin1(c.text)) << c.n;
        // The badge has the same text between a left-to-right isolate and its end, so it reads the
        // same inside Arabic.
        EXPECT_EQ(categoryCountText(c.n), QString(QChar(0x2066)) + QLatin1String(c.text) + QChar(0x2069));
    }
}

TEST_F(CategoryPane, ASectionWithoutCategoriesOrFavoritesShowsTheFixedRowsAndItsPanel)
{
    // Both sections are tried because the second fixed row has a different label in each.
    for (const auto &[section, recent] :
         {std::pair{Section::live, "Recently watched"}, std::pair{Section::movie, "Recently added"}}) {
        open(2, section);
        EXPECT_EQ(labels(), (QStringList{"All", QString::fromLatin1(recent)}));
        EXPECT_EQ(pane->emptyText(), QStringLiteral("noCategories"));
        EXPECT_EQ(pane->hiddenCount(), 0);
        EXPECT_EQ(pane->entries()[0].icon, QStringLiteral("apps"));
        EXPECT_EQ(pane->entries()[1].icon, QStringLiteral("history"));
    }
    // A filter finds nothing in it either, and the panel stays the first one.
    pane->setFilterText(QStringLiteral("news"));
    // The pane is now the movie one from the last round. Having no categories at all takes
    // precedence over a filter without a match.
    EXPECT_EQ(pane->emptyText(), QStringLiteral("noCategories"));
}

TEST_F(CategoryPane, CurrentCategoriesInOrderAllLeavesOutHiddenAndLockedAndCountsCap)
{
    // Set before the pane opens. Without a PIN, \"Late night\" would not be locked and its 120
    // items would count towards All.
    runTask(parental->setPin(QStringLiteral("1234"))); // adult categories lock themselves
    open(1, Section::live);
    // "Old news" belongs to the older generation; the hidden three are left out.
    EXPECT_EQ(labels(),
              (QStringList{"All=1040", "Recently watched", "News=40", "Café Culture=1000", "Late night=120 [lock]"}));
    // The entries keep the raw 1000 and the row model hands out the capped text. It is compared
    // with the function here and with the literal text next, so a mistake in the function can't
    // hide itself.
    EXPECT_EQ(pane->rows()->data(pane->rows()->index(rowOf("2")), CategoryPaneModel::CountTextRole).toString(),
              categoryCountText(1000));
    EXPECT_EQ(pane->rows()->data(pane->rows()->index(rowOf("2")), CategoryPaneModel::CountTextRole).toString(),
              QStringLiteral("\u2066999+\u2069"));
    EXPECT_EQ(pane->entries()[2].icon, QStringLiteral("folder"));
    EXPECT_EQ(pane->emptyText(), QStringLiteral("none"));

    // The PIN opens the locked category; it still counts out of All and keeps its mark.
    typedPin = QStringLiteral("1234");
    // The pane does not select by itself: it asks through this signal, and its owner answers with
    // setSelectedWire(), as the test does below.
    QSignalSpy chosen(pane.get(), &CategoryPaneModel::selectRequested);
    act(false, QStringLiteral("4"));
    EXPECT_EQ(prompts, 1);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toString(), QStringLiteral("4"));
    pane->setSelectedWire(QStringLiteral("4"));
    // 40 + 1000 as before. Unlocking lets the user in, but the category still counts as locked for
    // the total and the mark.
    EXPECT_EQ(labels().first(), QStringLiteral("All=1040"));
    EXPECT_TRUE(pane->entries()[size_t(rowOf("4"))].locked);
    EXPECT_TRUE(pane->entries()[size_t(rowOf("4"))].selected);
    EXPECT_FALSE(pane->entries()[0].selected);

    // Turning parental control off takes the marks away at once.
    runTask(parental->turnOff());
    // 1040 plus the 120 of \"Late night\". Checked without waiting, so the pane has to react
    // before turnOff() is done.
    EXPECT_EQ(labels().first(), QStringLiteral("All=1160"));
    EXPECT_FALSE(pane->entries()[size_t(rowOf("4"))].locked);
}

TEST_F(CategoryPane, TheFirstFavoriteBringsTheFavoritesRowWithoutReopening)
{
    // \"Documentaries\" is hidden, so All is the 999 of \"Drama\" alone.
    open(1, Section::movie);
    EXPECT_EQ(labels(), (QStringList{"All=999", "Recently added", "Drama=999"}));
    const int subscriptions = pane->subscriptions();
    runTask(favorites->add(std::nullopt, QStringLiteral("m:1"), QStringLiteral("Heat"), 1, Section::movie));
    // The favorites row goes in third, before the first category, and moves \"Drama\" down to
    // index 3.
    ASSERT_TRUE(waitUntil([&] { return pane->entries().size() == 4; }));
    settleRows();
    EXPECT_EQ(labels(), (QStringList{"All=999", "Recently added", "My favorites=1", "Drama=999"}));
    EXPECT_EQ(pane->entries()[2].icon, QStringLiteral("heart"));
    EXPECT_EQ(pane->subscriptions(), subscriptions);
    // A live favorite is another section's.
    runTask(favorites->add(std::nullopt, QStringLiteral("l:9"), QStringLiteral("One"), 1, Section::live));
    // A change that must not happen needs a moment by which it would have happened. Once the
    // reader's watches have settled, the live favorite has had its chance to be counted.
    ASSERT_TRUE(waitUntil([&] { return reader->watchesSettled(); }));
    EXPECT_EQ(pane->entries()[2].count, 1);
}

TEST_F(CategoryPane, HiddenCategoriesAreCountedInEveryLanguageAndListedWhenShown)
{
    const struct {
        AppLanguage language;
        const char *three;
        const char *one;
    } cases[] = {
        {AppLanguage::en, "3 hidden categories", "1 hidden category"},
        {AppLanguage::fr, "3 catégories masquées", "1 catégorie masquée"},
        {AppLanguage::ar, "3 فئات مخفية", "فئة مخفية واحدة"},
    };
    // Each round opens a new pane in its language, so the text is right from the start and not
    // only after a change of language.
    for (const auto &c : cases) {
        SCOPED_TRACE(languageCode(c.language).toStdString());
        open(1, Section::live, c.language);
        EXPECT_EQ(pane->hiddenCount(), 3);
        EXPECT_EQ(pane->hiddenCountText(), QString::fromUtf8(c.three));
        EXPECT_EQ(rowOf("5"), -1);
        EXPECT_FALSE(pane->showHiddenInForce());
    }
    // The pane left over from the Arabic round goes on in English without being opened again.
    pane->setLanguage(AppLanguage::en);
    pane->toggleShowHidden();
    settleRows();
    EXPECT_TRUE(pane->showHiddenInForce());
    // The first five rows are All, the recent row and the three visible categories. The hidden
    // ones follow in the stored order.
    EXPECT_EQ(labels().mid(5), (QStringList{"Shopping=3 [hidden]", "Religion=4 [hidden]", "Weather=5 [hidden]"}));
    EXPECT_EQ(pane->entries()[size_t(rowOf("5"))].icon, QStringLiteral("eyeOff"));
    // Hidden items never count towards All.
    EXPECT_EQ(labels().first(), QStringLiteral("All=1160"));

    // Two shown again: one left, in the singular.
    exec("UPDATE categories SET hidden = 0 WHERE id IN (5, 6)");
    // Only \"Weather\" is still hidden. The pane learns of the direct write through its watch,
    // hence the wait.
    ASSERT_TRUE(waitUntil([&] { return pane->hiddenCount() == 1; }));
    for (const auto &c : cases) {
        pane->setLanguage(c.language);
        EXPECT_EQ(pane->hiddenCountText(), QString::fromUtf8(c.one));
    }
    // The switch is in force only while something is hidden.
    exec("UPDATE categories SET hidden = 0 WHERE id = 7");
    ASSERT_TRUE(waitUntil([&] { return pane->hiddenCount() == 0; }));
    // The user's choice is kept when the last hidden category is shown again, and it just has no
    // effect while nothing is hidden.
    EXPECT_TRUE(pane->showHidden());
    EXPECT_FALSE(pane->showHiddenInForce());
}

TEST_F(CategoryPane, TheFilterFoldsBothSidesAndSaysWhenNothingMatches)
{
    open(1, Section::live);
    // Outer spaces, case and accents make no difference on either side, so \"  CAFÉ cul \" finds
    // \"Café Culture\". A filter of spaces only counts as no filter.
    const struct {
        const char *filter;
        QStringList categories;
        const char *empty;
    } cases[] = {
        {"cafe", {"Café Culture"}, "none"},
        {"  CAFÉ cul ", {"Café Culture"}, "none"},
        {"e", {"News", "Café Culture", "Late night"}, "none"},
        {"weather", {}, "noMatch"}, // hidden and not shown
        {"zzz", {}, "noMatch"},
        {"   ", {"News", "Café Culture", "Late night"}, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.filter);
        pane->setFilterText(QString::fromUtf8(c.filter));
        QStringList names;
        for (const CategoryPaneEntry &e : pane->entries())
            if (e.category)
                names << e.label;
        // Fixed rows carry no category and are left out of the names. The entries are up to date
        // straight after setFilterText(), so no wait is needed.
        EXPECT_EQ(names, c.categories);
        EXPECT_EQ(pane->emptyText(), QString::fromLatin1(c.empty));
        EXPECT_EQ(pane->entries()[0].label, QStringLiteral("All")); // fixed rows stay
    }
    pane->setShowHidden(true);
    pane->setFilterText(QStringLiteral("weather"));
    // All, the recent row and \"Weather\". The same filter found nothing above, when hidden rows
    // were not shown.
    ASSERT_EQ(pane->entries().size(), 3u);
    EXPECT_EQ(pane->entries()[2].label, QStringLiteral("Weather"));
}

TEST_F(CategoryPane, ChangingPlaylistOrSectionClearsTheFilterAndTheSwitch)
{
    open(1, Section::live);
    // The second change builds on the first: playlist 2 is already open when the section turns to
    // movies. Wrapped in std::function because two lambdas have two different types.
    for (auto change : {std::function<void()>([&] { pane->setPlaylistId(2); }),
                        std::function<void()>([&] { pane->setSection(Section::movie); })}) {
        pane->setFilterText(QStringLiteral("news"));
        pane->setShowHidden(true);
        const int before = pane->subscriptions();
        // Filter, switch, status and subscription count are checked right after the call, so the
        // reset must happen within the setter and not with the first new data.
        change();
        EXPECT_EQ(pane->filterText(), QString());
        EXPECT_FALSE(pane->showHidden());
        EXPECT_EQ(pane->subscriptions(), before + 1);
        EXPECT_EQ(pane->status(), CategoryPaneModel::Status::Loading);
        ASSERT_TRUE(waitUntil([&] { return pane->status() == CategoryPaneModel::Status::Ready; }));
    }
    settleRows();
    EXPECT_EQ(labels(), (QStringList{"All", "Recently added"}));
}

TEST(CategoryPaneSubscription, LateEventsOfAReplacedSubscriptionAndFailuresChangeNothing)
{
    auto fed = std::make_shared<FedSource>();
    CategoryPaneModel pane;
    pane.setServices({.source = fed});
    pane.setPlaylistId(1);
    pane.componentComplete();
    // The source is asked during componentComplete(), and once only, although the services and the
    // playlist were set separately before.
    ASSERT_EQ(fed->feeds.size(), 1u);
    // With this pointer and the one in `feeds` the test holds two shares of the feed. Any more
    // belong to living streams, which is what the use count is checked for below.
    auto first = fed->feeds[0];

    // Nothing until both watches have delivered.
    first->categories.push_back({category(1, "News", 3)});
    first->poke();
    ASSERT_TRUE(waitUntil([&] { return first->handed == 1; }));
    // The categories alone are not shown, since the favorites row and its count would still be
    // unknown.
    EXPECT_EQ(pane.status(), CategoryPaneModel::Status::Loading);
    // Zero favorites is a delivered value too. It completes the first data but adds no favorites
    // row, which leaves All, the recent row and \"News\".
    first->favorites.push_back(0);
    first->poke();
    ASSERT_TRUE(waitUntil([&] { return pane.status() == CategoryPaneModel::Status::Ready; }));
    ASSERT_TRUE(waitUntil([&] { return pane.rows()->count() == 3; }));
    QSignalSpy content(&pane, &CategoryPaneModel::contentChanged);
    // An equal value delivers nothing.
    first->categories.push_back({category(1, "News", 3)});
    first->poke();
    // Two category lists and one favorites value. The third has been taken by now, so a missing
    // signal means it was ignored and not that it is still on its way.
    ASSERT_TRUE(waitUntil([&] { return first->handed == 3; }));
    EXPECT_EQ(content.count(), 0);

    // Replaced: the first one's late values and failure are dropped.
    pane.setPlaylistId(2);
    ASSERT_EQ(fed->feeds.size(), 2u);
    first->categories.push_back({category(1, "Late", 3)});
    first->favorites.push_back(5);
    first->poke();
    // Set after the late values have been announced, so the old subscription gets the chance both
    // to deliver and to fail.
    first->fail = true;
    first->poke();
    // Once the first subscription's streams are gone (they took what came,
    // or were dropped), nothing more can reach the pane from them.
    ASSERT_TRUE(waitUntil([&] { return first.use_count() == 2; }));
    // Still loading, because the second feed has delivered nothing. Ready would mean that the late
    // values got through, Error that the late failure did.
    EXPECT_EQ(pane.status(), CategoryPaneModel::Status::Loading);
    EXPECT_FALSE(pane.data().has_value());

    // The second one fails: the error state; Retry subscribes again.
    fed->feeds[1]->fail = true;
    fed->feeds[1]->poke();
    ASSERT_TRUE(waitUntil([&] { return pane.status() == CategoryPaneModel::Status::Error; }));
    pane.retry();
    ASSERT_EQ(fed->feeds.size(), 3u);
    EXPECT_EQ(pane.status(), CategoryPaneModel::Status::Loading);
    // Both values are queued before a single poke, which wakes both streams.
    fed->feeds[2]->categories.push_back({category(2, "Sport", 1)});
    fed->feeds[2]->favorites.push_back(2);
    fed->feeds[2]->poke();
    ASSERT_TRUE(waitUntil([&] { return pane.status() == CategoryPaneModel::Status::Ready; }));
    // All, the recent row, the favorites and \"Sport\".
    EXPECT_EQ(pane.entries().size(), 4u);
    EXPECT_EQ(pane.entries()[2].count, 2);
    // The first one, the one for playlist 2 and the retry. Neither late values nor the failure
    // subscribed by themselves.
    EXPECT_EQ(pane.subscriptions(), 3);
}

TEST_F(CategoryPane, OpeningAsksThePinOnlyForLockedCategoriesNotYetUnlocked)
{
    runTask(parental->setPin(QStringLiteral("1234")));
    open(1, Section::live);
    QSignalSpy chosen(pane.get(), &CategoryPaneModel::selectRequested);
    // Fixed rows and open categories never ask.
    for (const char *wire : {"all", "recent", "1"}) {
        act(false, QString::fromLatin1(wire));
        // Taken out of the spy, so it is empty again when the locked category is tried.
        EXPECT_EQ(chosen.takeFirst().at(0).toString(), QString::fromLatin1(wire));
    }
    EXPECT_EQ(prompts, 0);
    // A cancelled PIN, then a wrong one: no selection.
    for (const char *pin : {"", "9999"}) {
        typedPin = QString::fromLatin1(pin);
        // act() waits until the action has settled, so an empty spy here means a refusal and not a
        // selection still to come.
        act(false, QStringLiteral("4"));
        EXPECT_EQ(chosen.count(), 0) << pin;
    }
    EXPECT_EQ(prompts, 2);
    // The right PIN selects; afterwards no prompt in this run.
    typedPin = QStringLiteral("1234");
    act(false, QStringLiteral("4"));
    act(false, QStringLiteral("4"));
    // Two openings but one more prompt: the first unlocks the category and the second goes
    // straight through.
    EXPECT_EQ(prompts, 3);
    ASSERT_EQ(chosen.count(), 2);
    EXPECT_EQ(chosen.at(1).at(0).toString(), QStringLiteral("4"));
    // Leaving the application locks it again.
    parental->relockTemporaryUnlocks();
    // The prompt would now be cancelled, so the fourth one with no third selection shows that the
    // lock is back.
    typedPin.clear();
    act(false, QStringLiteral("4"));
    EXPECT_EQ(prompts, 4);
    EXPECT_EQ(chosen.count(), 2);
}

TEST_F(CategoryPane, AClosedPaneSelectsNothingAfterItsPrompt)
{
    runTask(parental->setPin(QStringLiteral("1234")));
    open(1, Section::live);
    bool selected = false;
    // A copy of the category, read again at the end without going through the pane.
    const Category locked = pane->entries()[size_t(rowOf("4"))].category.value();
    std::shared_ptr<bool> shown = std::make_shared<bool>(true);
    // The right PIN, so that the closed pane is the one reason left for not selecting.
    typedPin = QStringLiteral("1234");
    // The action is called directly, without the pane's activate(), so the test can decide when
    // the pane counts as closed. The flag is shared with the callback and is read when that asks.
    auto task = openCategoryWithPin(pane->entries()[size_t(rowOf("4"))], parental,
                                    {.shown = [shown] { return *shown; }, .select = [&](auto) { selected = true; }});
    *shown = false; // gone while the prompt is open
    runTask(std::move(task));
    EXPECT_EQ(prompts, 1);
    EXPECT_FALSE(selected);
    EXPECT_EQ(locked->name, QStringLiteral("Late night"));
}

TEST_F(CategoryPane, TheHideDialogWritesOnlyOnYesAndShowingALiveCategoryMarksTheGuideStale)
{
    open(1, Section::live);
    // Category 5 is hidden and must be listed before its row can be pressed.
    pane->setShowHidden(true);
    settleRows();
    const qint64 staleBefore = staleAfterMs();

    // Escape (a dismissal) and Cancel change nothing.
    for (DialogAnswer answer : {DialogAnswer(), DialogAnswer(QVariant(false))}) {
        // A dismissal has no value and Cancel has the value false. Both must count as no.
        dialogs->answer = answer;
        act(true, QStringLiteral("1"));
        act(true, QStringLiteral("5"));
    }
    EXPECT_FALSE(storedHidden(1));
    EXPECT_TRUE(storedHidden(5));
    // Two rounds with two rows each. The first request is about hiding \"News\", the second about
    // showing \"Shopping\" again.
    ASSERT_EQ(dialogs->requests.size(), 4u);
    // Refers into the vector, which can move its elements when it grows, so it is used only before
    // the next action.
    const DialogRequest &hide = dialogs->requests[0];
    EXPECT_EQ(hide.look.key, QStringLiteral("categoryPaneHideDialog"));
    EXPECT_EQ(hide.look.cancelKey, QStringLiteral("categoryPaneHideCancel"));
    EXPECT_EQ(hide.look.confirmKey, QStringLiteral("categoryPaneHideConfirm"));
    EXPECT_EQ(hide.title, QStringLiteral("News"));
    EXPECT_EQ(hide.confirmLabel, QStringLiteral("Hide this category"));
    EXPECT_EQ(hide.look.leadingIcon, QStringLiteral("eyeOff"));
    EXPECT_EQ(hide.look.titleLines, 2);
    EXPECT_EQ(dialogs->requests[1].confirmLabel, QStringLiteral("Show this category again"));
    EXPECT_EQ(dialogs->requests[1].look.leadingIcon, QStringLiteral("eye"));

    // Fixed rows have no dialog.
    act(true, QStringLiteral("all"));
    EXPECT_EQ(dialogs->requests.size(), 4u);

    // Hiding a live category leaves the guide alone; showing one again marks it stale.
    dialogs->answer = QVariant(true);
    act(true, QStringLiteral("1"));
    EXPECT_TRUE(storedHidden(1));
    EXPECT_EQ(staleAfterMs(), staleBefore);
    // The pane must have seen the first write before the next row is pressed. Categories 1, 5, 6
    // and 7 are hidden now.
    ASSERT_TRUE(waitUntil([&] { return pane->hiddenCount() == 4; }));
    act(true, QStringLiteral("5"));
    EXPECT_FALSE(storedHidden(5));
    EXPECT_GT(staleAfterMs(), staleBefore);
    ASSERT_TRUE(waitUntil([&] { return pane->hiddenCount() == 3; }));

    // A movie category shown again does not.
    runTask(store->write(settings::epgStaleAfterMs, qint64(0)));
    // The value was set back to zero just before, so any mark made from here on would show.
    open(1, Section::movie);
    pane->setShowHidden(true);
    settleRows();
    act(true, QStringLiteral("9"));
    EXPECT_FALSE(storedHidden(9));
    EXPECT_EQ(staleAfterMs(), 0);
}

TEST(CategoryPaneActions, AFailedWriteIsLoggedAndChangesNothing)
{
    auto fed = std::make_shared<FedSource>();
    fed->failWrites = true;
    auto dialogs = std::make_shared<AnsweringDialogs>();
    dialogs->answer = QVariant(true);
    ProviderContainer container{{dialogServiceProvider().overrideWithValue(dialogs)}};
    // Built by hand, without a pane or database, from a category that is not hidden, so confirming
    // tries to hide it.
    CategoryPaneEntry entry{
        .selector = CategorySelector::category(3), .label = "News", .category = category(3, "News", 1)};
    // Starts right before the action, so the single line expected below comes from it.
    ScopedLogCapture log;
    runTask(confirmToggleInPane(entry, container, fed, appLocalizationsFor(AppLanguage::en), [] { return true; }));
    // The attempt was made, and runTask() returned normally: the failure ends in the log and does
    // not reach the caller.
    EXPECT_EQ(fed->writes, 1);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(
        log.lines()[0].startsWith(QStringLiteral("category pane: the hidden flag of category 3 was not written")))
        << log.lines()[0].toStdString();
    EXPECT_FALSE(log.lines()[0].contains(QStringLiteral("hunter2"))) << "the line is redacted";

    // A pane gone while its dialog was open writes nothing; nor without a source.
    runTask(confirmToggleInPane(entry, container, fed, appLocalizationsFor(AppLanguage::en), [] { return false; }));
    runTask(confirmToggleInPane(entry, container, nullptr, appLocalizationsFor(AppLanguage::en), [] { return true; }));
    // Still the one attempt from above, although the dialog's answer was yes.
    EXPECT_EQ(fed->writes, 1);
    // Three calls but two dialogs. The pane that is gone is noticed only after the answer, while a
    // missing source ends the action before anything is asked.
    EXPECT_EQ(dialogs->requests.size(), 2u);
}

} // namespace
} // namespace torvel
