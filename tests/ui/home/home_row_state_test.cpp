// The row's state without a window: what activation and a hold of each item
// of the television's list ask for, and the page buttons and moves that a
// row without an attached list does not have.

#include "ui/home/home_row.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

// A namespace of its own: the tests compile in batches.
namespace torvel::home_row_state_test {
namespace {

TEST(HomeRowState, ActivationOpensATileOrRunsSeeAllAndAHoldRunsOnlyAMenuThatExists)
{
    HomeRowState state;
    state.setTv(true);
    state.setItemCount(3);
    EXPECT_EQ(state.listCount(), 4) << "the tiles and See all";
    QSignalSpy opened(&state, &HomeRowState::openRequested);
    QSignalSpy menus(&state, &HomeRowState::menuRequested);
    QSignalSpy seeAll(&state, &HomeRowState::seeAllRequested);

    state.activate(0);
    state.activate(2);
    state.activate(3);
    state.activate(4);  // past See all: nothing
    state.activate(-1); // nothing
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).at(0).toInt(), 0);
    EXPECT_EQ(opened.at(1).at(0).toInt(), 2);
    EXPECT_EQ(seeAll.size(), 1);

    state.longPress(1);
    EXPECT_EQ(menus.size(), 0) << "a row without a menu";
    state.setHasMenu(true);
    state.longPress(1);
    state.longPress(3); // See all has no menu
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus.at(0).at(0).toInt(), 1);
    EXPECT_EQ(opened.size(), 2) << "a hold never opens";
    EXPECT_TRUE(state.isSeeAll(3));
    EXPECT_FALSE(state.isSeeAll(2));
}

TEST(HomeRowState, WithoutAnAttachedListThePageButtonsAreOffAndPagingDoesNothing)
{
    HomeRowState state;
    state.setItemCount(20);
    state.setTileWidth(176);
    state.setRowWidth(1280);
    EXPECT_DOUBLE_EQ(state.itemExtent(), 192);
    EXPECT_DOUBLE_EQ(state.seeAllMaxWidth(), 240);
    EXPECT_TRUE(state.pageButtonsShown());
    EXPECT_FALSE(state.canPagePrevious());
    EXPECT_FALSE(state.canPageNext());
    state.page(1);
    state.page(-1);
    EXPECT_FALSE(state.scrolling());
    EXPECT_DOUBLE_EQ(state.offset(), 0);
    state.setRowWidth(719);
    EXPECT_FALSE(state.pageButtonsShown());
    EXPECT_DOUBLE_EQ(state.seeAllMaxWidth(), 240);
    state.setRowWidth(400);
    EXPECT_DOUBLE_EQ(state.seeAllMaxWidth(), 180);
}

} // namespace
} // namespace torvel::home_row_state_test
