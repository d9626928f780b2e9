// What WIDGET reads of an open dashboard: the first pane of the name, the
// type code of each value kind, no value for panes that are no widget, and
// answers kept for the life of one reader.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetSlider.h"
#include "dashboards/canvas/WidgetValueHelper.h"
#include "sheets/tiles/SConfig.h"

namespace {

// Tests here push panes straight into one open dashboard named "Dash" and ask a WidgetValueHelper
// for them by dashboard and widget name. The reader finds dashboards only through its FindConfig
// lookup, which the fixture supplies. One reader serves a test's Read calls, so an answer it has
// kept carries over to the next call, and a test that needs a widget's current value has to make a
// second reader.
class WidgetValues : public ::testing::Test {
protected:
    WidgetValues()
    {
        config.Name = "Dash";
        config.Category = "Canvas";
        config.Type = "Dashboard";
        chart.Name = "Bars";
        chart.Category = "Chart";
        chart.Type = "Bar";
        dash = std::make_unique<CLO_Dashboard>(&config, 0);
        dash->Init();
        // "Bars" resolves to a chart's config and unknown names to null, so a request can miss
        // because the name is no dashboard or because nothing has the name.
        reader.FindConfig = [this](const std::string& name) -> Blocks::ChartSConfig* {
            return name == "Dash" ? &config : name == "Bars" ? &chart : nullptr;
        };
    }
    // The returned reference is to an element inside PaneNodes, so take what is needed from it
    // before adding another pane.
    DPaneNode& AddWidget(const std::string& name, const std::string& type, std::vector<std::vector<std::string>> grid)
    {
        WidgetData data;
        data.SheetName = "Dash";
        data.Type = type;
        data.Grid = std::move(grid);
        DPaneNode pane(name, "*", "*", "", 0);
        ASSERT_WIDGET(pane.SetType("Widget"));
        pane.Stream = data.ToByteStream();
        // The card builds its widget from Stream, so the settings must be stored before this call.
        pane.SyncCard();
        dash->PaneNodes.push_back(std::move(pane));
        return dash->PaneNodes.back();
    }
    // ASSERT_TRUE expands to a plain return, which does not compile in a function that returns a
    // value, hence this void wrapper. A failure leaves only the wrapper; AddWidget carries on.
    static void ASSERT_WIDGET(bool set) { ASSERT_TRUE(set); }

    struct Answer {
        bool found = false;
        long whole = 0;
        double real = 0;
        std::string text;
        int type = 0;
    };
    Answer Read(const std::string& dashboard, const std::string& widget)
    {
        Answer a;
        a.found = reader.GetWidgetValue(dashboard, widget, a.whole, a.real, a.text, a.type);
        return a;
    }

    // Declared before dash, which holds its address, so it is destroyed after the layout.
    Blocks::ChartSConfig config;
    Blocks::ChartSConfig chart;
    std::unique_ptr<CLO_Dashboard> dash;
    WidgetValueHelper reader;
};

TEST_F(WidgetValues, EachKindGivesItsTypeCode)
{
    AddWidget("Level", "Slider - Integer", {{"0"}, {"7.9"}});
    AddWidget("Ratio", "Slider", {{"0"}, {"0.25"}});
    AddWidget("Region", "Combo - Set Filters", {{"North"}, {"South"}});
    AddWidget("When", "Date Range", {});
    DPaneNode calc("Total", "*", "*", "", 0);
    calc.Equation = "=2*21";
    ASSERT_TRUE(calc.SetType("Calc"));
    dash->PaneNodes.push_back(calc);

    // A null text is not compared; whole is checked only for type 20 and real only for type 21.
    struct Case {
        const char* dashboard;
        const char* widget;
        bool found;
        int type;
        long whole;
        double real;
        const char* text;
    };
    const Case cases[] = {
        {"Dash", "Level", true, 20, 7, 0, "7"},
        {"Dash", "Ratio", true, 21, 0, 0.25, nullptr},
        {"Dash", "Region", true, 22, 0, 0, "North"}, // the first item before a draw
        {"Dash", "When", false, 0, 0, 0, nullptr},
        {"Dash", "Total", false, 0, 0, 0, nullptr},
        {"Dash", "Nobody", false, 0, 0, 0, nullptr},
        {"Bars", "Level", false, 0, 0, 0, nullptr},
        {"Missing", "Level", false, 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        const Answer a = Read(c.dashboard, c.widget);
        EXPECT_EQ(a.found, c.found) << c.dashboard << "/" << c.widget;
        if (!c.found)
            continue;
        EXPECT_EQ(a.type, c.type) << c.widget;
        if (c.type == 20)
            EXPECT_EQ(a.whole, c.whole);
        if (c.type == 21)
            EXPECT_DOUBLE_EQ(a.real, c.real);
        if (c.text)
            EXPECT_EQ(a.text, c.text) << c.widget;
    }
    // Key names the latest request even though it found nothing, so a case appended to the table
    // changes this expected value.
    EXPECT_EQ(reader.Key, "Missing/Level");
}

TEST_F(WidgetValues, TheFirstPaneOfTheNameAnswersAndAnswersAreKept)
{
    const std::shared_ptr<DPaneCard> first = AddWidget("Level", "Slider - Integer", {{"0"}, {"5"}}).Card;
    AddWidget("Level", "Slider - Integer", {{"0"}, {"9"}});
    auto& slider = dynamic_cast<WidgetSlider&>(*dynamic_cast<WidgetCard&>(*first).Widget);
    EXPECT_EQ(Read("Dash", "Level").whole, 5);
    // Moves the slider in memory only; neither the pane's Stream nor a file changes.
    slider.Values[0] = 30;
    EXPECT_EQ(Read("Dash", "Level").whole, 5) << "one reader keeps its first answer";
    // Shares the lookup but none of the kept answers.
    WidgetValueHelper fresh;
    fresh.FindConfig = reader.FindConfig;
    long whole = 0;
    double real = 0;
    std::string text;
    int type = 0;
    ASSERT_TRUE(fresh.GetWidgetValue("Dash", "Level", whole, real, text, type));
    EXPECT_EQ(whole, 30) << "a new reader sees the moved slider";

    // A failed request is not kept: the widget answers once it is there.
    EXPECT_FALSE(Read("Dash", "Later").found);
    // Even with an empty grid a slider gives a value.
    AddWidget("Later", "Slider", {});
    EXPECT_TRUE(Read("Dash", "Later").found);
}

TEST_F(WidgetValues, AClosedDashboardWithoutAFileHasOnlyItsRoot)
{
    // Only the layout goes. The config stays, so FindConfig still resolves "Dash" and the miss
    // comes later than it does for an unknown name.
    dash.reset();
    EXPECT_FALSE(Read("Dash", "Dashboard").found);
    EXPECT_TRUE(CLO_Dashboard::OpenLayouts().empty()) << "the temporary layout is gone";
}

} // namespace
