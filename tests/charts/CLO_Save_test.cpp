// The save path of a chart layout: deferred saves only mark the layout, and a
// failed write leaves it marked.
#include "charts/CLO_Base.h"

#include <gtest/gtest.h>

namespace {

struct SavingLayout : CLO_Base {
    SavingLayout() : CLO_Base(nullptr, 0)
    {
        ChartFile = "/nonexistent/c.chart";
        SheetName = "Bar1";
        Initialized = true;
    }
    bool WriteToChartFile() override
    {
        ++writes;
        return writeWorks;
    }
    int writes = 0;
    bool writeWorks = true;
};

TEST(ChartSave, DeferredSavesMarkAndFailedWritesStayMarked)
{
    SavingLayout layout;
    layout.SaveChart(false);
    EXPECT_TRUE(layout.Modified);
    EXPECT_EQ(layout.writes, 0);

    layout.writeWorks = false;
    layout.SaveChart(true);
    EXPECT_EQ(layout.writes, 1);
    EXPECT_TRUE(layout.Modified) << "the next quiet frame tries again";

    layout.writeWorks = true;
    layout.SaveChart(true);
    EXPECT_EQ(layout.writes, 2);
    EXPECT_FALSE(layout.Modified);

    SavingLayout fresh;
    fresh.Initialized = false;
    fresh.SaveChart(true);
    EXPECT_EQ(fresh.writes, 0);
}

} // namespace
