// Charts over a live sheet Big of the columns Region, Amount, A, B, C, X
// and Y (A, B and C 1 for a row in their set), and any after them, as the
// tests and the benchmark of charts over millions of rows publish them.
#pragma once

#include "WebTestSupport.h"

#include "data/records/ChartTypeRecords.h"
#include "dataserver/publish/DashboardDocument.h"

#include <string>
#include <utility>
#include <vector>

namespace dstest::web {

// Each under its name: a Venn of A, B and C, a stacked bar of the amounts
// by region, a scatter of X and Y, a line of the amounts, bubbles of X and
// Y sized by amount, a 3-D scatter of X, Y and the amount, a cloud of the
// regions weighted by amount.
inline std::vector<std::pair<std::string, ByteStream>> BigSheetCharts()
{
    std::vector<std::pair<std::string, ByteStream>> charts;
    VennData sets;
    sets.Values = {"=Big!C:C", "=Big!D:D", "=Big!E:E"};
    charts.emplace_back("Venn", ChartEntry("Venn", ChartBase("Venn", "Sets"), std::vector<VennData>{sets}, VennFormat()));
    BarChartData bar;
    bar.Values = "=Big!B:B";
    bar.Labels = "=Big!A:A";
    BarChartFormat stacked;
    stacked.StackedBar = true;
    charts.emplace_back("Bar", ChartEntry("Bar", ChartBase("Bar", "Amounts"), std::vector<BarChartData>{bar}, stacked));
    ScatterPlotData points;
    points.XValues = "=Big!F:F";
    points.YValues = "=Big!G:G";
    points.Marker.Shape = 1;
    points.Marker.Size = 6.0f;
    charts.emplace_back("Scatter", ChartEntry("ScatterPlot", ChartBase("ScatterPlot", "Points"),
                                              std::vector<ScatterPlotData>{points}, ScatterPlotFormat()));
    LinePlotData line;
    line.Values = "=Big!B:B";
    line.HasLine = true;
    line.Marker.Shape = 0;
    charts.emplace_back("Line", ChartEntry("LinePlot", ChartBase("LinePlot", "Amounts"), std::vector<LinePlotData>{line},
                                           LinePlotFormat()));
    BubblePlotData bubbles;
    bubbles.XValues = "=Big!F:F";
    bubbles.YValues = "=Big!G:G";
    bubbles.ZValues = "=Big!B:B";
    bubbles.Marker.Shape = 1;
    charts.emplace_back("Bubbles", ChartEntry("BubblePlot", ChartBase("BubblePlot", "Sized"),
                                              std::vector<BubblePlotData>{bubbles}, BubblePlotFormat()));
    ScatterPlotData solid = points;
    solid.ZValues = "=Big!B:B";
    charts.emplace_back("Solid", ChartEntry("ScatterPlot3D", ChartBase("ScatterPlot3D", "Solid"),
                                            std::vector<ScatterPlotData>{solid}, ScatterPlot3DFormat()));
    WordCloudData words;
    words.Words = "=Big!A:A";
    words.Freqs = "=Big!B:B";
    charts.emplace_back("Cloud", ChartEntry("WordCloud", ChartBase("WordCloud", "Words"),
                                            std::vector<WordCloudData>{words}, WordCloudFormat()));
    return charts;
}

// A dashboard of the charts over Big, each in a pane of its own, the
// sheet's rows read by the statement.
inline DataServer::DashboardDocument BigSheetDocument(std::vector<std::pair<std::string, ByteStream>> charts,
                                                      const std::string& statement = "SELECT * FROM \"Big\"")
{
    std::vector<ByteStream> nodes;
    nodes.push_back(GraphNode("Root", -1, 0, "", {}));
    AddLiveSheet(nodes, "Big", "main", statement);
    std::vector<ByteStream> panes = Streams(Pane("Dashboard", "800", "600", "x", -1));
    for (const auto& chart : charts)
        panes.push_back(Pane("Pane_" + chart.first, "*", "*", "", 0, "Bar", chart.first));
    const std::string bytes = DocumentBytes(std::move(panes), std::move(nodes), std::move(charts));
    DataServer::DashboardDocument document;
    std::string error;
    DataServer::ReadDashboardDocument(bytes, document, error);
    return document;
}

} // namespace dstest::web
