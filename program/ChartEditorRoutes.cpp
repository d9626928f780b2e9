/*
 * Ties each stored chart type to the function that opens its editor page, through one static table
 * that the lookups here share. OpenChartEditor finds the row and returns its opener's answer, or
 * false for an unknown type, on which the data pop-ups fall back to making a bare chart sheet.
 * ChartEditorStandIns checks the same table against the types chart sheets can edit, so a new row
 * both opens the page and takes its type off that line.
 */
#include "program/ChartEditorRoutes.h"

#include <algorithm>
#include <iterator>

#include "panes/chrome/ChartSheet.h"
#include "pages/chart/BarChartPage.h"
#include "pages/chart/BubblePlotPage.h"
#include "pages/map/Geo2DPage.h"
#include "pages/chart/LinePlotPage.h"
#include "pages/chart/PieChartPage.h"
#include "pages/chart/ScatterPlotPage.h"
#include "pages/chart/VennEditorPage.h"
#include "pages/chart/WordCloudEditorPage.h"

namespace Tarvo {

// Built on the first call and kept for the life of the process, so pointers to its rows stay
// valid. The openers are plain function pointers, so their lambdas cannot capture anything.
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
        {"Geo2D", [](const std::string& sheet, bool) { return Blocks::OpenGeo2DPPG(sheet), true; }},
        {"LinePlot", [](const std::string& sheetName, bool) { Blocks::OpenLinePlotPPG(sheetName); return true; }},
        {"Pie", [](const std::string& sheetName, bool) { Blocks::OpenPieChartPPG(sheetName); return true; }},
        {"Venn", [](const std::string& sheet, bool) { return Blocks::OpenVennPPG(sheet), true; }},
        {"WordCloud", [](const std::string& sheet, bool) { return Blocks::OpenWordCloudPPG(sheet), true; }},
        {"ScatterPlot", [](const std::string& sheet, bool) { return Blocks::OpenScatterPlotPPG(sheet), true; }},
        {"ScatterPlot3D", [](const std::string& sheet, bool) { return Blocks::OpenScatterPlotPPG(sheet), true; }},
    };
    return routes;
}

// The match is exact, case included: "bar" finds nothing and gives null.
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
    for (const std::string& type : AppCore::ChartSheet::EditableChartTypes()) {
        if (FindChartEditorRoute(type))
            continue;
        // The separator goes before each name but the first, so two missing types read "X, Y".
        missing += missing.empty() ? "" : ", ";
        missing += type;
    }
    if (missing.empty())
        return {};
    return {"chart editor pages: no editor page opens for " + missing +
            " charts (a new-chart menu entry makes the chart sheet alone)"};
}

} // namespace Tarvo
