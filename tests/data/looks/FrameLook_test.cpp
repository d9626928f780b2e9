// A data-frame pane's table sizes at its zoom: the stored sizes are for the
// sheet's twelve-point text and are drawn at the pane's zoom, alike in the
// window's preview and on the published page.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "data/looks/FrameLook.h"

namespace {

// Twelve points at zoom 1 are 16 pixels, over the 17 the sizes are made for.
constexpr float kAtOne = 12.0f * 1.333333f / 17.0f;

TEST(FrameLook, StoredSizesAreDrawnAtThePanesZoom)
{
    const struct {
        const char* what;
        float stored, zoom;
    } cases[] = {{"zoom 1", 1.0f, 1.0f},          {"zoom a half", 0.5f, 0.5f},   {"zoom 2", 2.0f, 2.0f},
                 {"no zoom stored", 0.0f, 1.0f},  {"a negative one", -3.0f, 1.0f},
                 {"no number", std::numeric_limits<float>::quiet_NaN(), 1.0f},
                 {"an infinite one", std::numeric_limits<float>::infinity(), 1.0f}, {"a huge one", 1e9f, 100.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const float zoom = FrameLook::Zoom(c.stored);
        EXPECT_FLOAT_EQ(zoom, c.zoom);
        const float scale = FrameLook::Scale(zoom);
        EXPECT_FLOAT_EQ(scale, kAtOne * c.zoom);
        EXPECT_FLOAT_EQ(FrameLook::CellFontSize(zoom), 12.0f * 1.333333f * c.zoom);
        EXPECT_DOUBLE_EQ(FrameLook::RowHeight(20.0, false, scale), 20.0 * scale);
        EXPECT_DOUBLE_EQ(FrameLook::HeaderHeight(26.0f, scale), double(26.0f * scale));
    }
}

TEST(FrameLook, ColumnsPastTheStoredWidthsTakeTheDefaultOneAndAnImageColumnItsRow)
{
    const float scale = FrameLook::Scale(1.0f);
    const std::vector<double> widths = FrameLook::ColumnWidths({90.0, 40.0, 300.0}, 5, scale);
    const std::vector<double> expected{90.0 * scale, 40.0 * scale, 300.0 * scale, 150.0 * scale, 150.0 * scale};
    ASSERT_EQ(widths.size(), expected.size());
    for (size_t i = 0; i < widths.size(); ++i)
        EXPECT_DOUBLE_EQ(widths[i], expected[i]) << i;
    EXPECT_EQ(FrameLook::ColumnWidths({90.0, 40.0}, 1, scale).size(), 1u) << "a stored width of no column";
    EXPECT_TRUE(FrameLook::ColumnWidths({90.0}, 0, scale).empty());
    // The stored width of 150 is 141 pixels of the pane at zoom 1: what a
    // page that took the stored width as it stands drew 150 pixels wide.
    EXPECT_NEAR(FrameLook::ColumnWidths({}, 1, scale)[0], 141.18, 0.01);

    EXPECT_DOUBLE_EQ(FrameLook::RowHeight(20.0, true, scale), double(60.0f * scale)) << "room for an image";
    EXPECT_DOUBLE_EQ(FrameLook::RowHeight(90.0, true, scale), 90.0 * scale) << "a taller row keeps its height";
}

TEST(FrameLook, RowNumbersAreAsWideAsTheLastNumberTakes)
{
    const float scale = FrameLook::Scale(1.0f);
    const struct {
        int64_t rows;
        double width;
    } cases[] = {{0, 35}, {9, 35}, {9999, 35}, {10000, 42}, {999999, 49}, {1000000, 56}};
    for (const auto& c : cases)
        EXPECT_NEAR(FrameLook::RowLabelWidth(c.rows, true, 1.0f, scale), c.width * scale, 1e-5) << c.rows;
    EXPECT_DOUBLE_EQ(FrameLook::RowLabelWidth(1000000, false, 3.0f, scale), 1.5) << "no row numbers: half the border";
    EXPECT_FLOAT_EQ(FrameLook::TitleHeight(FrameLook::FontSize(16.0f, 1.0f)), 16.0f * 1.333333f + 10.0f);
}

} // namespace
