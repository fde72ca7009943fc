// The live channel list model over the controller's visible list.

#include "ui/live/live_channel_model.h"

#include "frame/l10n/l10n.h"
#include "ui/support/live_fakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace torvel {
namespace {

using test::liveChannels;
using test::liveHistory;
using test::settle;
using R = LiveChannelModel::Role;

// The rig supplies the controller and the streams that the tests push into. make() must run before
// model() or at(), because both go through the controller.
struct LiveChannelModelTest : ::testing::Test, test::LiveRig {
    LiveChannelModel *model() { return c->channelModel(); }
    QVariant at(int row, int role) { return model()->data(model()->index(row), role); }
};

TEST_F(LiveChannelModelTest, FollowsTheVisibleListAndKeepsRecentRowsStill)
{
    make();
    settle();
    EXPECT_EQ(model()->status(), WatchListModelBase::Loading); // nothing built yet
    load(liveChannels(30));
    settle();
    EXPECT_EQ(model()->status(), WatchListModelBase::Ready);
    ASSERT_EQ(model()->count(), 30);
    EXPECT_EQ(at(2, R::KeyRole).toString(), "x:2");
    EXPECT_EQ(at(2, R::NameRole).toString(), "Channel 2");
    // Rows and keys count from 0 here and the channel numbers from 1, so row 2 is x:2 with number
    // 3.
    EXPECT_EQ(at(2, R::NumberRole).toLongLong(), 3);
    EXPECT_EQ(at(2, R::NumberTextRole).toString(), isolateLtr(u"3"));
    EXPECT_EQ(at(2, R::PlaylistIdRole).toInt(), 7);
    EXPECT_FALSE(at(2, R::NowTitleRole).isValid());

    c->setCategory(CategorySelector::recent());
    data->recent.last().push(liveHistory({4, 2}));
    settle();
    ASSERT_EQ(model()->count(), 2);
    // The spies start after the switch to Recent, so they see only the next push.
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserts(model(), &QAbstractItemModel::rowsInserted);
    // The rows already shown keep their places and new ones go to the end: 4, 2 becomes 4, 2, 9
    // and not 2, 9, 4. That takes one insert and no reset.
    data->recent.last().push(liveHistory({2, 9, 4})); // 2 played again, 9 new
    settle();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserts.count(), 1);
    EXPECT_EQ(at(0, R::KeyRole).toString(), "x:4");
    EXPECT_EQ(at(2, R::KeyRole).toString(), "x:9");
}

TEST_F(LiveChannelModelTest, NowNextRolesChangeForTheWindowRowsOnly)
{
    make();
    model();
    load(liveChannels(1000));
    c->focusChannel(c->channels()[500]);
    settle();
    // The window is the 200 rows from 400 to 599, with the focused row 500 in it.
    ASSERT_EQ(c->windowStart(), 400);
    ASSERT_EQ(model()->count(), 1000);
    QSignalSpy changes(model(), &QAbstractItemModel::dataChanged);

    const UtcTime start = now - std::chrono::minutes(10);
    const Programme on({.startUtc = start, .stopUtc = start + std::chrono::hours(1), .title = "News"});
    window->windows.last().push({{"x:450", NowNext{on, std::nullopt}}});
    settle();
    // A single signal covers the whole window, though only x:450 has a programme. Rows outside
    // keep quiet, and the signal names only the roles that the window feeds.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 400);
    EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), 599);
    EXPECT_EQ(changes[0][2].value<QList<int>>(), LiveChannelModel::windowRoles());
    EXPECT_EQ(at(450, R::NowTitleRole).toString(), "News");
    // The model gives the stop time in milliseconds since the epoch.
    EXPECT_EQ(at(450, R::NowStopRole).toLongLong(),
              std::chrono::duration_cast<std::chrono::milliseconds>(on->stopUtc.time_since_epoch()).count());
    // Row 451 is in the window but has no entry, so its role gives an invalid value.
    EXPECT_FALSE(at(451, R::NowTitleRole).isValid());

    // Favorites mark every row again, for their own roles.
    changes.clear();
    data->favorites.last().push({"x:3"});
    settle();
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes[0][1].value<QModelIndex>().row(), 999);
    EXPECT_EQ(changes[0][2].value<QList<int>>(), (QList<int>{R::FavoriteRole, R::LockedRole}));
    EXPECT_TRUE(at(3, R::FavoriteRole).toBool());
    EXPECT_FALSE(at(4, R::FavoriteRole).toBool());
}

} // namespace
} // namespace torvel
