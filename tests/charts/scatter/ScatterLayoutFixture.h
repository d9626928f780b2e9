// A worksheet "Sheet1" holding, in rows 1 to 12, the row number in column A
// and twice it in column B, a Dear ImGui context with the default font, and
// a scatter layout (2-D or 3-D) that reads a chart file written in a scratch
// folder.
#pragma once

#include "charts/base/ChartWorksheetFixture.h"
#include "charts/base/FontContextFixture.h"
#include "charts/records/SheetChart.h"
#include "sheets/tiles/SConfig.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace charts_test {

template <class Layout, class Format>
class ScatterLayoutTest : public ChartWorksheetTest {
protected:
    ScatterLayoutTest(std::string name, std::string type) : chartName(std::move(name)), chartType(std::move(type)) {}

    void SetUp() override
    {
        ChartWorksheetTest::SetUp();
        fonts.emplace();
        for (int row = 0; row < 12; ++row) {
            Tiles().SetCell("Sheet1", 0, row, std::to_string(row + 1));
            Tiles().SetCell("Sheet1", 1, row, std::to_string(2 * (row + 1)));
        }
        config.Name = chartName;
        config.Category = "Canvas";
        config.Type = chartType;
    }
    void TearDown() override
    {
        layout.reset();
        fonts.reset();
        ChartWorksheetTest::TearDown();
    }
    Layout& Load(const ChartBase& details, const std::vector<ScatterPlotData>& records, const Format& format = {})
    {
        const std::string path = (tarvo::test::ScratchDir(chartName) / "s.chart").string();
        EXPECT_TRUE(Blocks::SheetChart().WriteChartFile(path, details, records, format));
        layout = std::make_unique<Layout>(&config, 0);
        layout->ChartFile = path;
        tarvo::test::StdoutCapture quiet;
        layout->Init();
        return *layout;
    }

    const std::string chartName;
    const std::string chartType;
    std::optional<FontContext> fonts;
    Blocks::ChartSConfig config;
    std::unique_ptr<Layout> layout;
};

} // namespace charts_test
