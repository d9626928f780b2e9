// A combo over a live column and the dashboard around it: the dashboard's
// notice of a recalculation has the list read again.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "sheets/tiles/SConfig.h"
#include "tests/dashboards/panes/WidgetTestFixture.h"

// The widget tests' own names first.
namespace widgettest {

// A recalculation notice that names the sheet a list reads (its table was
// replaced) has the list read again, the pick kept; one of another sheet
// leaves it as it is. The dashboard's file is not read for it.
TEST(WidgetCombo, AListOfALiveColumnIsReadAgainWhenItsSheetIsWritten)
{
    WidgetEnvironment environment;
    const auto upload = [&](std::vector<std::optional<std::string>> cities) { environment.UploadCities(std::move(cities)); };
    upload({"Oslo", "Bergen"});
    Blocks::ChartSConfig config;
    config.Name = "Dash";
    CLO_Dashboard dash(&config, 0);
    dash.PaneNodes.push_back(WidgetPane(Settings("Combo - Auto Filter", {}, "Orders!A:A"), "Region_1"));
    WidgetCombo& combo = WidgetOf<WidgetCombo>(dash.PaneNodes.back());
    ASSERT_EQ(combo.Items, (std::vector<std::string>{"Bergen", "Oslo", "All"}));
    const WidgetObj* widget = &combo;
    combo.Selected = 1; // Oslo

    upload({"Oslo", "Alta", "Narvik"});
    dash.BroadcastEvalUpdate({Blocks::Coordinate("Other", -1, -1, -1, -1)});
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Bergen", "Oslo", "All"})) << "another sheet's notice";
    dash.BroadcastEvalUpdate({Blocks::Coordinate("Orders", -1, -1, -1, -1)});
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Alta", "Narvik", "Oslo", "All"}));
    EXPECT_EQ(combo.Selected, 2) << "Oslo, where it stands now";
    EXPECT_EQ(CardOf(dash.PaneNodes.back()).Widget.get(), widget) << "the widget itself stays";
}

} // namespace widgettest
