// The focus weight table, pinned row by row: a changed weight, polls or pane
// flag silently changes who wins focus all over the program.
#include <gtest/gtest.h>

#include <set>

#include "interaction/layer/FocusManager.h"
#include "interaction/layer/FocusTypes.h"

namespace {

using Blocks::FocusTypeRow;

// type, weight, polls, pane, in the table's own order.
const FocusTypeRow kPinned[] = {
    {0, 0, 0, 1},      {1, 10, 0, 1},    {2, 10, 0, 1},    {3, 10, 0, 1},    {4, 10, 0, 1},   {8, 10, 1, 1},
    {9, 10, 1, 1},     {10, 10, 1, 1},   {12, 10, 1, 1},   {11, 10, 1, 1},   {13, 10, 1, 1},  {14, 10, 1, 1},
    {15, 10, 1, 0},    {16, 10, 1, 1},   {17, 10, 1, 0},   {18, 10, 1, 0},   {5, 10, 0, 0},   {7, 10, 1, 0},
    {21, 90, 0, 0},    {22, 90, 0, 0},   {34, 90, 0, 0},   {28, 90, 0, 0},   {23, 90, 0, 0},  {24, 90, 0, 0},
    {25, 90, 0, 0},    {26, 90, 1, 0},   {27, 90, 0, 0},   {29, 90, 1, 0},   {71, 90, 1, 0},  {30, 90, 0, 0},
    {31, 90, 1, 0},    {32, 90, 0, 0},   {35, 90, 1, 0},   {36, 90, 1, 0},   {37, 90, 0, 0},  {38, 90, 1, 0},
    {39, 90, 0, 0},    {40, 90, 1, 0},   {41, 90, 1, 0},   {42, 90, 1, 0},   {43, 90, 1, 0},  {44, 90, 0, 0},
    {33, 85, 1, 0},    {47, 90, 0, 0},   {48, 80, 0, 0},   {49, 80, 0, 0},   {50, 80, 0, 0},  {51, 80, 0, 0},
    {52, 80, 0, 0},    {53, 80, 0, 0},   {54, 80, 0, 0},   {74, 80, 0, 0},   {75, 80, 0, 0},  {57, 85, 0, 0},
    {58, 85, 0, 0},    {59, 85, 0, 0},   {60, 85, 0, 0},   {61, 85, 0, 0},   {62, 85, 0, 0},  {63, 85, 0, 0},
    {64, 85, 0, 0},    {65, 85, 0, 0},   {66, 85, 0, 0},   {67, 85, 1, 0},   {70, 90, 1, 0},  {76, 90, 1, 0},
    {77, 90, 0, 0},    {900, 99, 0, 0},  {1000, 100, 0, 0}, {1001, 100, 0, 0},
};

TEST(FocusTypeTable, EveryRowIsPinned)
{
    const auto& table = Blocks::FocusTypeTable();
    // The sizes must match before the loop, which indexes both tables with the same counter; hence
    // an assert that ends the test.
    ASSERT_EQ(std::size(kPinned), table.size());
    std::set<int> types;
    // Rows are compared by position, so moving a row fails here as well as changing one. A new row
    // must be added to the pinned list at the same place.
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i) + ", type " + std::to_string(kPinned[i].type));
        EXPECT_EQ(table[i].type, kPinned[i].type);
        EXPECT_EQ(table[i].weight, kPinned[i].weight);
        EXPECT_EQ(table[i].polls, kPinned[i].polls);
        EXPECT_EQ(table[i].pane, kPinned[i].pane);
        types.insert(table[i].type);
    }
    EXPECT_EQ(types.size(), table.size()) << "a type appears twice";
}

TEST(FocusTypeTable, TheManagerReadsTheTableAndUnknownTypesHaveNoRow)
{
    Blocks::FocusManager fm;
    for (const FocusTypeRow& row : kPinned) {
        // The manager's answer holds weight, polls and pane in that order: type 12 gives 10, 1, 1.
        const std::array<int, 3> expected{row.weight, row.polls, row.pane};
        EXPECT_EQ(fm.GetFocusMap(row.type), expected) << "type " << row.type;
    }
    // Numbers in the gaps between rows, below zero, and past or between the high types.
    for (int missing : {6, 19, 20, 45, 46, 55, 56, 68, 69, 72, 73, -1, 78, 899, 2000}) {
        // A weight of -1 lies below the 0 of having no focus, so a type without a row loses even
        // then. Polls is -1 too, while the pane flag is 0.
        const std::array<int, 3> none{-1, -1, 0};
        EXPECT_EQ(fm.GetFocusMap(missing), none) << "type " << missing;
    }
}

TEST(FocusTypeTable, RangesOfInputCursorAndDragTypes)
{
    // The cases sit on both sides of the range edges. Input types are 7 to 18 plus 70 and 71,
    // cursor types 47 to 54, and drag types 57 to 67. The ranges do not follow the weights: 74
    // weighs 80 like the cursor types but is not one of them, and 71 weighs 90 yet counts as
    // input.
    struct Case {
        int type;
        bool input, cursor, drag;
    } cases[] = {
        {6, false, false, false}, {7, true, false, false},  {18, true, false, false}, {19, false, false, false},
        {70, true, false, false}, {71, true, false, false}, {72, false, false, false}, {46, false, false, false},
        {47, false, true, false}, {54, false, true, false}, {55, false, false, false}, {56, false, false, false},
        {57, false, false, true}, {67, false, false, true}, {68, false, false, false}, {74, false, false, false},
    };
    // All three questions are put to each type, so a range that grows into another one fails too.
    for (const Case& c : cases) {
        EXPECT_EQ(Blocks::IsInputFocusType(c.type), c.input) << c.type;
        EXPECT_EQ(Blocks::IsCursorFocusType(c.type), c.cursor) << c.type;
        EXPECT_EQ(Blocks::IsDragFocusType(c.type), c.drag) << c.type;
    }
}

} // namespace
