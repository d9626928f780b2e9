// Worksheet cursors and selections cached by sheet name.
#include "sheets/tiles/SheetCacheManager.h"

#include <gtest/gtest.h>

using Blocks::SheetCacheManager;
using Blocks::SheetStateCacheWS;

namespace {

// A pane's selection state: the cached fields and one the cache leaves alone.
struct PaneState : SheetStateCacheWS {
    double scroll = 0.5;
};

PaneState Selection(int64_t col, int64_t row)
{
    PaneState state;
    state.ActiveCell = {col, row};
    state.SelectedRects = {{col, row, col + 2, row + 3}};
    state.SelectedCols = {{4, 2}};
    state.SelectedRows = {{7, 7}, {9, 1}};
    return state;
}

TEST(SheetCache, UnknownNameLeavesTheStateAlone)
{
    SheetCacheManager cache;
    PaneState state = Selection(3, 4);
    cache.ReadCache("never", state);
    EXPECT_EQ(static_cast<const SheetStateCacheWS&>(state), static_cast<const SheetStateCacheWS&>(Selection(3, 4)));
}

TEST(SheetCache, SecondSaveReplacesTheFirst)
{
    SheetCacheManager cache;
    cache.SaveToCache("Sales", Selection(1, 1));
    PaneState later = Selection(5, 6);
    later.SelectedRows.clear();
    cache.SaveToCache("Sales", later);
    PaneState read;
    read.scroll = 0.9;
    cache.ReadCache("Sales", read);
    EXPECT_EQ(static_cast<const SheetStateCacheWS&>(read), static_cast<const SheetStateCacheWS&>(later));
    EXPECT_EQ(read.scroll, 0.9) << "only the selection is cached";
    EXPECT_EQ(cache.Size(), 1u);
}

TEST(SheetCache, EmptySelectionClearsTheReader)
{
    SheetCacheManager cache;
    cache.SaveToCache("Empty", PaneState{});
    PaneState read = Selection(2, 2);
    cache.ReadCache("Empty", read);
    EXPECT_EQ(read.ActiveCell, (std::pair<int64_t, int64_t>{-1, -1}));
    EXPECT_TRUE(read.SelectedRects.empty() && read.SelectedCols.empty() && read.SelectedRows.empty());
}

TEST(SheetCache, NamesAreCaseSensitive)
{
    SheetCacheManager cache;
    cache.SaveToCache("Sales", Selection(1, 1));
    cache.SaveToCache("sales", Selection(2, 2));
    PaneState read;
    cache.ReadCache("Sales", read);
    EXPECT_EQ(read.ActiveCell, (std::pair<int64_t, int64_t>{1, 1}));
    cache.ReadCache("sales", read);
    EXPECT_EQ(read.ActiveCell, (std::pair<int64_t, int64_t>{2, 2}));
    EXPECT_EQ(cache.Size(), 2u);
}

} // namespace
