/*
 * Checks the parts that stand between the router and a screen: the list models of page stacks, the
 * table from screen names to QML sources, the text scale and page padding, and the scope that ends
 * a screen's asynchronous work. The stack tests change an AppRouter and then read the models built
 * on it, so page ids show which rows survived a change. The catalog test resolves locations to
 * screen names and looks those names up in both directions. The scope test sets up timers, a
 * connection and a resource, destroys their scope, and then lets time pass to see that nothing
 * more happens.
 */
#include "frame/async/screen_scope.h"
#include "ui/kit/route_stack_model.h"
#include "ui/kit/screen_catalog.h"
#include "ui/kit/ui_services.h"

#include "support/run_task.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <limits>

namespace torvel {
namespace {

using test::waitUntil;

// Gives the page ids in row order, so that one comparison covers the number of pages, their order
// and their identity.
std::vector<quint64> ids(const RouteStackModel &m)
{
    std::vector<quint64> out;
    for (const auto &p : m.pages())
        out.push_back(p.id);
    return out;
}

TEST(RouteStackModel, FollowsPushPopAndReplaceByPageIdWithoutResets)
{
    AppRouter router;
    router.go(QStringLiteral("/home"));
    // Both models watch the same router: -1 selects the stack above the shell, 0 the branch that
    // /home opens.
    RouteStackModel root(&router, -1);
    RouteStackModel home(&router, 0);
    // The spies watch only the branch model, so a page pushed onto the root stack must leave their
    // counts alone.
    QSignalSpy resets(&home, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&home, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&home, &QAbstractItemModel::rowsRemoved);
    ASSERT_EQ(home.count(), 1);
    const quint64 homeId = home.pages()[0].id;

    router.pushLocation(QStringLiteral("/home/continue"));
    EXPECT_EQ(home.count(), 2);
    EXPECT_EQ(home.pages()[0].id, homeId);
    // One push has to arrive as one insertion. A view can then keep the delegates of the rows that
    // were already there.
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(home.data(home.index(1), RouteStackModel::LocationRole).toString(), QStringLiteral("/home/continue"));
    EXPECT_EQ(home.data(home.index(1), RouteStackModel::ScreenRole).toString(),
              QStringLiteral("ContinueWatchingScreen"));
    // The source is compared with the catalog's answer, and two lines on with the placeholder,
    // since an unbuilt screen would pass the first check alone.
    EXPECT_EQ(home.data(home.index(1), RouteStackModel::SourceRole).toUrl(),
              screens::sourceFor(QStringLiteral("ContinueWatchingScreen")));
    EXPECT_NE(home.data(home.index(1), RouteStackModel::SourceRole).toUrl(), screens::placeholderSource());

    // A page over the shell goes to the root stack; the branch keeps its rows.
    router.pushLocation(QStringLiteral("/movies/detail?key=x:1"));
    EXPECT_EQ(root.count(), 1);
    EXPECT_EQ(home.count(), 2);
    // The first pop takes the root page and the second takes /home/continue, so the branch reports
    // one removal for two pops.
    router.pop();
    EXPECT_EQ(root.count(), 0);
    router.pop();
    EXPECT_EQ(ids(home), std::vector<quint64>{homeId});
    EXPECT_EQ(removed.count(), 1);

    // Replacing the branch gives new pages: old rows go, new ones come.
    router.go(QStringLiteral("/home"));
    EXPECT_EQ(home.count(), 1);
    // The location is the same as at the start but the id differs: a page is identified by its
    // visit, not by its path.
    EXPECT_NE(home.pages()[0].id, homeId);
    // Checked last, so it covers the pushes, the pops and the replacement together.
    EXPECT_EQ(resets.count(), 0);
}

TEST(RouteStackModel, ACoveredPlayerPageIsRemovedAloneAndBackAsksTheTopPageFirst)
{
    AppRouter router;
    router.go(QStringLiteral("/live"));
    RouteStackModel root(&router, -1);
    router.pushLocation(QStringLiteral("/player"));
    // The id is read while the player is still on top, because topPageId answers for the details
    // page after the next push.
    const quint64 player = router.topPageId();
    router.pushLocation(QStringLiteral("/movies/detail?key=x:2"));
    const quint64 details = router.topPageId();
    ASSERT_EQ(root.count(), 2);
    EXPECT_FALSE(router.removeCoveredPage(details)) << "the top page is not covered";
    // An id that no page has is refused with false, just like the top page.
    EXPECT_FALSE(router.removeCoveredPage(999999));
    EXPECT_TRUE(router.removeCoveredPage(player));
    // Only the covered row goes. The details page keeps its id and the router's location does not
    // move.
    EXPECT_EQ(ids(root), std::vector<quint64>{details});
    EXPECT_EQ(router.location(), QStringLiteral("/movies/detail?key=x:2"));

    std::vector<quint64> asked;
    bool refuse = true;
    // The handler captures by reference, so changing refuse below alters its answer without
    // installing it again. Returning true means the page has dealt with back itself.
    router.setBackHandler([&](quint64 id) {
        asked.push_back(id);
        return refuse;
    });
    // True says that the back request was used up, not that a page was popped: here the handler
    // refused and the location stays.
    EXPECT_TRUE(router.maybePop());
    EXPECT_EQ(router.location(), QStringLiteral("/movies/detail?key=x:2")) << "the page kept it";
    refuse = false;
    EXPECT_TRUE(router.maybePop());
    EXPECT_EQ(router.location(), QStringLiteral("/live"));
    EXPECT_FALSE(router.maybePop()) << "nothing beneath the branch's first page";
    // The third request counts as well: the handler is asked before the router finds that nothing
    // is left to pop.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[0], details);
}

TEST(ScreenCatalog, EveryRouteOfTheTableNamesAKnownScreen)
{
    // One location per route of the table, required parameters given.
    const char *locations[] = {
        "/startup",
        "/welcome",
        "/movies/detail?key=x:1",
        "/series/detail?key=x:1",
        "/playlists/add",
        "/playlists/add/xtream",
        "/playlists/add/m3u",
        "/playlists/3/edit",
        "/playlists/3/first-sync",
        "/account",
        "/account/check",
        "/parental/unlock",
        "/categories",
        "/help",
        "/help/device",
        "/pairing",
        "/backup/lan",
        "/about",
        "/about/licenses",
        "/about/whats-new",
        "/about/legal/terms",
        "/player",
        "/update",
        "/home",
        "/home/continue",
        "/live",
        "/live/guide",
        "/live/guide/channel?key=x:1",
        "/movies",
        "/series",
        "/search",
        "/favorites",
        "/playlists",
        "/settings",
        "/settings/general",
        "/settings/playback",
        "/settings/epg",
        "/settings/epg/mapping",
        "/settings/storage",
        "/settings/parental",
        "/settings/backup",
        "/parental/setup?ticket=1",
        "/no/such/page",
    };
    // Gathers each screen reached, for the reverse check below: a catalog name missing from this
    // list has no route among the locations above.
    QStringList seen;
    for (const char *location : locations) {
        SCOPED_TRACE(location);
        const RouteMatch m = resolveLocation(QString::fromLatin1(location));
        EXPECT_TRUE(screens::fileOf(m.screen).has_value()) << m.screen.toStdString();
        const QUrl source = screens::sourceFor(m.screen);
        // Compares two booleans, so it fails both for a built screen that gets the placeholder and
        // for an unbuilt one that gets a real source.
        EXPECT_EQ(source == screens::placeholderSource(), !screens::isBuilt(m.screen));
        seen << m.screen;
    }
    // The catalog lists no screen that no route shows.
    for (const QString &name : screens::names())
        EXPECT_TRUE(seen.contains(name)) << name.toStdString();
    EXPECT_FALSE(screens::fileOf(QStringLiteral("NoSuchScreen")));
}

TEST(TextScaleAndPadding, TelevisionEnlargesAndClampsThroughTheBaseAndRaisesThePadding)
{
    const qreal inf = std::numeric_limits<qreal>::infinity();
    struct Case {
        FormFactor formFactor;
        qreal base, minimum, maximum, expected;
    };
    const Case cases[] = {
        {FormFactor::tv, 1.0, 0, inf, 1.25},     // no clamp: 1.25 × base
        {FormFactor::tv, 1.0, 0, 1.0, 1.0},      // base clamped to 0.8
        {FormFactor::tv, 1.0, 1.5, 1.5, 1.5},    // equal bounds fix it
        {FormFactor::tv, 0.5, 1.0, 2.0, 1.0},    // base raised to 0.8
        {FormFactor::desktop, 1.0, 0, inf, 1.0}, // desktop: no larger text
        {FormFactor::desktop, 1.4, 0, 1.2, 1.2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << enumText(c.formFactor).toStdString() << " " << c.base << " " << c.minimum
                                        << ".." << c.maximum);
        // The bounds apply to the final scale, although the clamp acts on the base. On television
        // a maximum of 1.0 limits the base to 1.0 / 1.25 = 0.8, and 1.25 × 0.8 gives 1.0 again.
        EXPECT_DOUBLE_EQ(clampedTextScale(c.formFactor, c.base, c.minimum, c.maximum), c.expected);
    }
    // Television has least margins of 48 at the sides and 27 above and below, and each side takes
    // the larger of that and its inset: left max(60, 48) = 60, right max(0, 48) = 48. Desktop
    // passes the insets through.
    EXPECT_EQ(pagePadding(FormFactor::tv, QMarginsF(60, 0, 0, 0)), QMarginsF(60, 27, 48, 27));
    EXPECT_EQ(pagePadding(FormFactor::tv, QMarginsF(0, 40, 50, 0)), QMarginsF(48, 40, 50, 27));
    EXPECT_EQ(pagePadding(FormFactor::desktop, QMarginsF(60, 0, 0, 0)), QMarginsF(60, 0, 0, 0));
}

TEST(ScreenScope, LateResultsTimersAndSubscriptionsEndWithTheScreen)
{
    // Held by pointer so that the test can destroy the scope midway and go on watching what it
    // owned.
    auto scope = std::make_unique<ScreenScope>();
    const auto first = scope->start();
    const auto second = scope->start();
    EXPECT_FALSE(scope->isCurrent(first)) << "a newer request makes the older one stale";
    EXPECT_TRUE(scope->isCurrent(second));
    const auto other = scope->start(2);
    // Advancing a slot makes its outstanding request stale without starting a new one.
    scope->advance(2);
    EXPECT_FALSE(scope->isCurrent(other, 2));
    EXPECT_TRUE(scope->isCurrent(second)) << "slots are independent";

    QObject sender;
    int heard = 0;
    int ticks = 0;
    int fired = 0;
    scope->own(QObject::connect(&sender, &QObject::objectNameChanged, [&] { ++heard; }));
    auto resource = std::make_shared<int>(1);
    // The scope shares ownership of the integer, so a use count of 1 at the end shows that it has
    // let go.
    scope->own(std::static_pointer_cast<void>(resource));
    scope->every(std::chrono::milliseconds(1), [&] { ++ticks; });
    scope->singleShot(std::chrono::milliseconds(50), [&] { ++fired; });
    ASSERT_TRUE(waitUntil([&] { return ticks >= 2; }));
    // The token is taken before the scope ends and is asked afterwards, so it must not depend on
    // the scope's own lifetime.
    const auto token = scope->token();
    EXPECT_TRUE(token.alive());

    scope.reset();
    sender.setObjectName(QStringLiteral("x"));
    // Read after the scope is gone: ticks up to that moment are allowed, later ones are not.
    const int ticksAtEnd = ticks;
    // The condition is never met, so this simply lets 80 ms pass, longer than the 50 ms of the
    // single shot.
    waitUntil([] { return false; }, std::chrono::milliseconds(80));
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(ticks, ticksAtEnd);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(token.alive());
    EXPECT_EQ(resource.use_count(), 1);

    // A timer's own action may end the scope.
    ScreenScope self;
    self.singleShot(std::chrono::milliseconds(0), [&] { self.dispose(); });
    EXPECT_TRUE(waitUntil([&] { return self.disposed(); }));
    // A disposed scope still hands out a request number, but that number is not current, so a late
    // start cannot have its result applied.
    EXPECT_FALSE(self.isCurrent(self.start()));
}

} // namespace
} // namespace torvel
