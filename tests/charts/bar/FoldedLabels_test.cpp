// A folded bar chart names the same bars in the window and on the published
// page: the window's drawer of a pane and the server's model of the same
// pane keep the same category labels, at every size of table and pane.
#include "charts/bar/CDR_Bar.h"
#include "charts/base/CDR_Fixture.h"
#include "dataserver/publish/WebCharts.h"
#include "dataserver/serve/BigSheetCharts.h"
#include "dataserver/store/SqliteStore.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "support/ProgramFonts.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace charts_test {
namespace {

// A raw bar of every row of Big, as the page's and the window's charts of
// it read it: row k's bar (k * 37) % 97 high, named by its number from 1.
std::vector<double> Heights(int64_t rows)
{
    std::vector<double> values(static_cast<size_t>(rows));
    for (int64_t k = 0; k < rows; ++k)
        values[static_cast<size_t>(k)] = double((k * 37) % 97);
    return values;
}

BarChartData RawBar()
{
    BarChartData bar;
    bar.Values = "=Big!A:A";
    bar.Labels = "=Big!B:B";
    return bar;
}

std::vector<std::string> Names(size_t rows)
{
    std::vector<std::string> names(rows);
    for (size_t k = 0; k < rows; ++k)
        names[k] = std::to_string(k + 1);
    return names;
}

// The table Big of those rows, in a store of its own.
void WriteBig(DataServer::SqliteStore& store, const std::vector<double>& values)
{
    std::vector<std::vector<std::string>> rows;
    rows.reserve(values.size());
    for (size_t k = 0; k < values.size(); ++k)
        rows.push_back({std::to_string(static_cast<int>(values[k])), std::to_string(k + 1)});
    std::string error;
    ASSERT_TRUE(store.WriteTable("main", "Big", MiniFrad::GenMiniFrad("T", {TypeBigFloat, TypeText}, rows, {"Amount", "Row"}),
                                 true, error))
        << error;
}

// The labels the page is sent for the chart over Big in a pane of that size.
std::vector<std::string> PageLabels(DataServer::SqliteStore& store, bool horizontal, float width, float height)
{
    BarChartFormat format;
    format.HorizontalBar = horizontal;
    std::vector<std::pair<std::string, ByteStream>> charts;
    charts.emplace_back("C", dstest::web::ChartEntry("Bar", ChartBase("Bar", "Amounts"),
                                                     std::vector<BarChartData>{RawBar()}, format));
    const DataServer::DashboardDocument document = dstest::web::BigSheetDocument(std::move(charts));
    DataServer::LiveSheets live(store, document, "tarvo", "main", DataServer::QueryLimits());
    const std::string model = DataServer::ChartPaneJson(document, "C", live, {width, height});
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    std::vector<std::string> labels;
    if (parser.parse(model).get(root) != simdjson::SUCCESS) {
        ADD_FAILURE() << model.substr(0, 400);
        return labels;
    }
    simdjson::dom::element folded;
    EXPECT_EQ(root["folded"].get(folded), simdjson::SUCCESS) << "the page's bars are folded";
    for (std::string_view text : root["x"]["categories"].get_array())
        labels.emplace_back(text);
    return labels;
}

class FoldedLabels : public DrawerTest {
protected:
    // The window measures its labels with the program's own fonts.
    void SetUp() override
    {
        DrawerTest::SetUp();
        tarvo::test::UseProgramFonts();
    }
    // The labels the window's drawer of the chart draws in a pane of that
    // size, drawn at that zoom (as a dashboard zoomed in or out draws it).
    std::vector<std::string> WindowLabels(const std::vector<double>& values, bool horizontal, float width, float height,
                                          float zoom)
    {
        CLO_Bar bar(nullptr, 0);
        bar.Data = {RawBar()};
        bar.Details = ChartBase("Bar", "Amounts");
        bar.Format.HorizontalBar = horizontal;
        bar.Series.resize(1);
        bar.Series[0].Values = values;
        bar.Series[0].Labels = Names(values.size());
        bar.MaxSeriesLength = static_cast<int>(values.size());
        bar.GlobalMin[1] = *std::min_element(values.begin(), values.end());
        bar.GlobalMax[1] = *std::max_element(values.begin(), values.end());
        bar.UpdateAxes();
        w = width;
        h = height;
        CDR_Bar bars(nullptr, &bar, 0, x, y, w, h);
        bars.Zoom = zoom;
        bars.ContentBB = ImRect(0, 0, width, height);
        bars.UpdateChartArea();
        harness->Frame({}, [&] { bars.Draw2DChart(); });
        harness->EndFrame();
        return bars.CategoryTexts;
    }
};

std::string Joined(const std::vector<std::string>& texts)
{
    std::string out;
    for (const std::string& t : texts)
        out += (out.empty() ? "" : " ") + t;
    return out;
}

// The sizes the two were seen to differ at (a million rows in 533x300, ten
// thousand in 266x300, each a third of its dashboard's width), and tables
// and panes around them, both ways, the window's drawn at its dashboard's
// zoom too, and panes of a third of a dashboard's width, which the window
// lays out at their exact share (the page model given the same room).
TEST_F(FoldedLabels, TheWindowAndThePageNameTheSameBars)
{
    const struct {
        int64_t rows;
        float width, height, zoom;
    } cases[] = {
        {1000000, 533, 300, 1.0f}, {300000, 533, 300, 1.5f}, {300000, 1200, 500, 0.8f},
        {300000, 266, 300, 0.75f}, {10000, 266, 300, 1.0f},  {10000, 266, 300, 1.25f},
        {10000, 533, 300, 1.0f},   {2500, 400, 300, 2.0f},   {60000, 800, 450, 1.0f},
        // A third of a dashboard 1600 and 800 wide, as the window lays it out.
        {60000, 1600.0f / 3, 300, 1.0f}, {10000, 800.0f / 3, 300, 1.0f},
    };
    DataServer::SqliteStore store;
    std::string error;
    ASSERT_TRUE(store.Open(tarvo::test::ScratchDir("folded-labels"), error)) << error;
    ASSERT_TRUE(store.AddGroup("main", error)) << error;
    int64_t written = -1;
    std::vector<double> values;
    for (const auto& c : cases) {
        if (c.rows != written) {
            values = Heights(c.rows);
            ASSERT_NO_FATAL_FAILURE(WriteBig(store, values));
            written = c.rows;
        }
        for (const bool horizontal : {false, true}) {
            SCOPED_TRACE(std::to_string(c.rows) + " rows in " + std::to_string(int(c.width)) + "x" +
                         std::to_string(int(c.height)) + " at " + std::to_string(c.zoom) +
                         (horizontal ? " up the left" : " along the bottom"));
            const std::vector<std::string> window = WindowLabels(values, horizontal, c.width, c.height, c.zoom);
            const std::vector<std::string> page = PageLabels(store, horizontal, c.width, c.height);
            EXPECT_GE(window.size(), 3u) << Joined(window);
            EXPECT_EQ(Joined(window), Joined(page));
        }
    }
}

} // namespace
} // namespace charts_test
