// The data viewer's drawer in a headless frame: the visible row and column
// ranges, the colour rules' shading under the right rows, grey nulls, and
// the scroll bars' hold on the keyboard focus.
#include "charts/views/CDR_DataViewer.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/views/DataViewerFixture.h"
#include "data/values/ColumnTypes.h"
#include "interaction/layer/FocusManager.h"
#include "sheets/tiles/SConfig.h"
#include "ui/context/ColorThemes.h"

namespace charts_test {
namespace {

using tarvo::test::FradTestTable;

// How many vertices of each opaque 0xRRGGBB colour the window holds.
std::map<int, int> DrawnColourCounts()
{
    // Counting vertices, and not just noting colours, lets a test compare how many rows of equal
    // size were shaded.
    std::map<int, int> counts;
    for (const ImDrawVert& v : ImGui::GetWindowDrawList()->VtxBuffer) {
        const ImU32 c = v.col;
        // Only fully opaque vertices count, which leaves out the transparent rims that ImGui adds
        // to smooth edges.
        if ((c >> 24) != 0xFF)
            continue;
        ++counts[int(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF))];
    }
    return counts;
}

// Holds a viewer and its drawer over a data sheet. A test that needs data stores the sheet first,
// then calls Make, drawer->Init and Frame.
class DataViewerDrawer : public PaneViewTest {
protected:
    void Make()
    {
        config.Name = "Data";
        viewer = std::make_unique<CLO_DataViewer>(&config, -1);
        // The layout is loaded before the drawer is built on it. Without a stored sheet it stays
        // uninitialized, which is enough for the range test that sets its own geometry.
        viewer->Init();
        drawer = std::make_unique<CDR_DataViewer>(&config, viewer.get(), -1, x, y, w, h);
        drawer->ContentBB = ImRect(0, 0, w, h);
    }
    void Frame(const std::vector<tarvo::test::UiEvent>& events = {})
    {
        harness->Frame(events, [&] {
            // Calls DrawPane directly; the colours are taken inside the callback, while the pane's
            // window is still current.
            drawer->DrawPane();
            colours = DrawnColourCounts();
        });
        harness->EndFrame();
    }

    float x = 0.0f, y = 0.0f, w = 600.0f, h = 400.0f;
    Blocks::ChartSConfig config;
    std::unique_ptr<CLO_DataViewer> viewer;
    // Declared after the viewer and so destroyed before it, since it is built on a pointer to it.
    std::unique_ptr<CDR_DataViewer> drawer;
    std::map<int, int> colours;
};

TEST_F(DataViewerDrawer, TheVisibleRangesHoldEverySlotReachingIntoTheView)
{
    Make();
    viewer->RowHeight = 20.0;
    viewer->ColumnWidths = {100, 100, 100, 100};
    // One entry more than there are columns: the last is the right edge of the table.
    viewer->ColumnLefts = {0, 100, 200, 300, 400};
    struct RowCase {
        double offset, view;
        int64_t first, end;
    };
    // The end is exclusive and rounds up. At offset 30 the view covers 30 to 130, so 30 / 20 gives
    // first row 1 and 130 / 20 = 6.5 gives end 7.
    for (const RowCase c : {RowCase{30, 100, 1, 7}, RowCase{0, 100, 0, 5}, RowCase{40, 100, 2, 7}}) {
        drawer->ScrollOffsetY = c.offset;
        drawer->ViewHeight = c.view;
        drawer->GetStartEndRowI();
        EXPECT_EQ(drawer->FirstRow, c.first) << c.offset;
        EXPECT_EQ(drawer->EndRow, c.end) << c.offset;
    }
    struct ColumnCase {
        double offset, view;
        int64_t first, end;
    };
    // A column that ends exactly at the offset still counts: at 200 the first column is 1, whereas
    // a row ending at offset 40 is left out above. A view wider than the table stops at the column
    // count, 4.
    for (const ColumnCase c : {ColumnCase{150, 120, 1, 3}, ColumnCase{200, 120, 1, 4}, ColumnCase{0, 120, 0, 2},
                               ColumnCase{0, 1000, 0, 4}, ColumnCase{350, 30, 3, 4}}) {
        drawer->ScrollOffsetX = c.offset;
        drawer->ViewWidth = c.view;
        drawer->GetStartEndColI();
        EXPECT_EQ(drawer->FirstCol, c.first) << c.offset << " " << c.view;
        EXPECT_EQ(drawer->EndCol, c.end) << c.offset << " " << c.view;
    }
    // The width left for columns can be negative; the range must then be empty, not inverted.
    drawer->ViewWidth = -5;
    drawer->GetStartEndColI();
    EXPECT_EQ(drawer->EndCol, drawer->FirstCol) << "a pane smaller than the corner box shows no column";
}

TEST_F(DataViewerDrawer, ShadingFallsOnTheRuledRowsAndNullsAreGrey)
{
    FradTestTable table;
    table.Columns.push_back({"B", TypeInt, {"50", "150", "20", "300", "101"}, "", 0});
    table.Columns.push_back({"T", TypeText, {"a", std::nullopt, "c", "d", "e"}, "", 0});
    Blocks::DataSConfig* sheet = Store("Data", table);
    ASSERT_NE(sheet, nullptr);
    const std::vector<int> theme{0x112233, 0x445566, 0x778899, 0xAABBCC};
    sheet->ColFormat.resize(2);
    // The rules are set on the sheet before Make, because the viewer reads them while it loads.
    // The rule sits on the first column, where 150, 300 and 101 pass and 50 and 20 do not.
    sheet->ColFormat[0].Formula = "=A1>100";
    sheet->ColFormat[0].Theme = {theme.begin(), theme.end()};
    Make();
    ASSERT_TRUE(viewer->Initialized);
    drawer->Init();
    EXPECT_EQ(drawer->EndRow, 5);
    Frame();
    EXPECT_FALSE(drawer->OverflowY) << "five rows fit";
    EXPECT_FALSE(viewer->LayoutChanged) << "the drawer took the new layout";
    // Works out the two shades from the same theme to know which colours to look for; weight 1
    // stands for a row that passes, weight 0 for one that fails.
    const Blocks::ColorThemeBlender blender(theme, 0.1f);
    const int yes = blender.GetColorFromWeight(1.0f), no = blender.GetColorFromWeight(0.0f);
    ASSERT_NE(yes, no);
    // Without this, a frame with no shading at all would satisfy the ratio below as 0 = 0.
    ASSERT_GT(colours[no], 0);
    // Equal cells take equally many vertices, so the counts are as 3 to 2. With 4 vertices a cell
    // that is 12 * 2 = 8 * 3.
    EXPECT_EQ(colours[yes] * 2, colours[no] * 3) << "three rows over 100, two below";
    EXPECT_GT(colours[0xCCCCCC], 0) << "the null text is grey";

    // Without a theme of four colours nothing is shaded.
    viewer->Frad.ColFormat[0].Theme.resize(3);
    Frame();
    // count is used here because indexing the map would insert the missing colours.
    EXPECT_EQ(colours.count(yes) + colours.count(no), 0u);
}

TEST_F(DataViewerDrawer, ABarThatStopsBeingDrawnWhileHeldGivesTheFocusBack)
{
    FradTestTable table;
    std::vector<std::optional<std::string>> many;
    for (int i = 0; i < 200; ++i)
        many.emplace_back(std::to_string(i));
    table.Columns.push_back({"N", TypeInt, many, "", 0});
    ASSERT_NE(Store("Data", table), nullptr);
    Make();
    ASSERT_TRUE(viewer->Initialized);
    drawer->Init();
    Frame();
    ASSERT_TRUE(drawer->OverflowY) << "two hundred rows do not fit";
    Blocks::FocusManager& focus = *Blocks::FM();
    const std::string name = "Preview_Data";
    EXPECT_EQ(drawer->ScrollerFocusName(), name);

    // The thumb is held: the bar keeps the focus while the drag goes on.
    focus.SetFocus(65, name);
    drawer->ScrollerStateY = 2;
    drawer->ThumbHeldY = true;
    // The rows shrink to a few while the thumb is still held.
    viewer->Frad.NbRows = 3;
    // The flag makes the drawer take the changed row count in the next frame; three rows then fit
    // and the bar is no longer drawn.
    viewer->LayoutChanged = true;
    Frame();
    EXPECT_FALSE(drawer->OverflowY);
    EXPECT_EQ(drawer->ScrollerStateY, 0);
    // A bar that is not drawn cannot see the mouse button released, so the focus has to be given
    // back in the frame where it disappears.
    EXPECT_FALSE(focus.HasFocus(65, name)) << "no bar is held any more";
    // Puts back the row count the table was stored with before the fixture is torn down.
    viewer->Frad.NbRows = 200;
}

} // namespace
} // namespace charts_test
