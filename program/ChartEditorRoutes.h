#pragma once
// Which editor page edits which kind of chart. The data pop-ups' new-chart
// menu opens a kind's page with an empty sheet name (the page makes the chart
// sheet), and a chart sheet's "OpenEditChart" opens the page of its stored
// type for that sheet.
#include <string>
#include <vector>

namespace Tarvo {

struct ChartEditorRoute {
    const char* type; // the stored chart type: "Bar", "LinePlot", "Geo2D", ...
    // Opens the page; horizontal is the new-chart menu's horizontal bar entry.
    bool (*open)(const std::string& sheetName, bool horizontal);
};

// One row per chart type whose editor page exists.
const std::vector<ChartEditorRoute>& ChartEditorRoutes();
const ChartEditorRoute* FindChartEditorRoute(const std::string& type);

// Opens the editor page of a stored chart type; false when that type has none.
bool OpenChartEditor(const std::string& type, const std::string& sheetName, bool horizontal);

// The chart types the new-chart menu and chart sheets offer that no editor
// page answers yet, as one stand-in line (none when every type has its page).
std::vector<std::string> ChartEditorStandIns();

} // namespace Tarvo
