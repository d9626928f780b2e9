#include "program/ChartEditorRoutes.h"

#include <algorithm>
#include <iterator>

#include "pages/BarChartPage.h"
#include "pages/BubblePlotPage.h"
#include "pages/LinePlotPage.h"
#include "pages/PieChartPage.h"
#include "pages/VennEditorPage.h"
#include "pages/WordCloudEditorPage.h"

namespace Tarvo {

namespace {

// Every chart type that has an editor page of its own (canvases and
// dashboards have none).
const char* const kEditableChartTypes[] = {"Bar",       "LinePlot",   "Pie",         "Venn",         "Geo2D",
                                           "WordCloud", "BubblePlot", "ScatterPlot", "ScatterPlot3D"};

} // namespace

const std::vector<ChartEditorRoute>& ChartEditorRoutes()
{
    // Add a row when a chart type's editor page lands.
    static const std::vector<ChartEditorRoute> routes = {
        {"Bar", [](const std::string& sheetName, bool horizontal) {
             Blocks::OpenBarChartPPG(sheetName, horizontal);
             return true;
         }},
        {"BubblePlot", [](const std::string& sheetName, bool) {
             Blocks::OpenBubblePlotPPG(sheetName);
             return true;
         }},
        {"LinePlot", [](const std::string& sheetName, bool) { Blocks::OpenLinePlotPPG(sheetName); return true; }},
        {"Pie", [](const std::string& sheetName, bool) { Blocks::OpenPieChartPPG(sheetName); return true; }},
        {"Venn", [](const std::string& sheet, bool) { return Blocks::OpenVennPPG(sheet), true; }},
        {"WordCloud", [](const std::string& sheet, bool) { return Blocks::OpenWordCloudPPG(sheet), true; }},
    };
    return routes;
}

const ChartEditorRoute* FindChartEditorRoute(const std::string& type)
{
    const std::vector<ChartEditorRoute>& routes = ChartEditorRoutes();
    auto found = std::find_if(routes.begin(), routes.end(),
                              [&](const ChartEditorRoute& route) { return type == route.type; });
    return found == routes.end() ? nullptr : &*found;
}

bool OpenChartEditor(const std::string& type, const std::string& sheetName, bool horizontal)
{
    const ChartEditorRoute* route = FindChartEditorRoute(type);
    return route && route->open && route->open(sheetName, horizontal);
}

std::vector<std::string> ChartEditorStandIns()
{
    std::string missing;
    for (const char* type : kEditableChartTypes) {
        if (FindChartEditorRoute(type))
            continue;
        missing += missing.empty() ? "" : ", ";
        missing += type;
    }
    if (missing.empty())
        return {};
    return {"chart editor pages: no editor page opens for " + missing +
            " charts (a new-chart menu entry makes the chart sheet alone)"};
}

} // namespace Tarvo
