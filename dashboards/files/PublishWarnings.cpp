// The pre-publish checks and their report.
#include "dashboards/files/PublishWarnings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartSeries.h"
#include "data/records/ChartTypeRecords.h"
#include "charts/records/SheetChart.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "dashboards/panes/DashboardData.h"
#include "dashboards/files/IO_Dashboard.h"
#include "formula/parse/FormulaChecker.h"
#include "server/GGNode.h"
#include "sheets/project/SheetManager.h"

namespace {

// Stays null until InstallPublishWarningsPage sets it, so a process that installs no page can
// still run the checks.
PublishWarningsPageOpener g_pageOpener = nullptr;

// The series links a check tests, with their labels, per chart type.
template <class D>
using LinkList = std::vector<std::pair<std::string, const char*>>;

// Reads one chart file as series records of type D and format F, then passes the links that the
// given function picks from a record to ParseChartLink. The three type-dependent arguments must
// belong to the same chart type, as the branches of ProcessChart pair them.
template <class D, class F>
void CheckSeries(PublishWarnings& checker, const std::string& path, const std::string& sheet,
                 LinkList<D> (*links)(const D&))
{
    // The read fills details and format as well, but the check looks at the series alone. With no
    // series there is nothing to test and no warning.
    ChartBase details;
    std::vector<D> series;
    F format;
    Blocks::SheetChart().ReadChartFile<D, F>(path, details, series, format);
    for (const D& record : series)
        for (const auto& [link, label] : links(record))
            checker.ParseChartLink(link, sheet, label);
}

// The labels start with a space because the message puts them straight after an equals sign, as in
// "Chart: Sales = Labels contains invalid link".
LinkList<BarChartData> BarLinks(const BarChartData& d) { return {{d.Labels, " Labels"}, {d.Values, " Values"}}; }
LinkList<PieChartData> PieLinks(const PieChartData& d) { return {{d.Labels, " Labels"}, {d.Values, " Values"}}; }
LinkList<LinePlotData> LineLinks(const LinePlotData& d) { return {{d.Labels, " Labels"}, {d.Values, " Values"}}; }
LinkList<ScatterPlotData> ScatterLinks(const ScatterPlotData& d)
{
    return {{d.Labels, " Labels"}, {d.XValues, " XValues"}, {d.YValues, " YValues"}};
}
LinkList<BubblePlotData> BubbleLinks(const BubblePlotData& d)
{
    return {{d.Labels, " Labels"}, {d.XValues, " XValues"}, {d.YValues, " YValues"}, {d.ZValues, " ZValues"}};
}
LinkList<WordCloudData> WordLinks(const WordCloudData& d)
{
    return {{d.Words, " Words"}, {d.Freqs, " Freqs"}, {d.Sents, " Sents"}};
}

// Numbers the map records in the debug trace. ProcessChart sets it back to 0 before a Geo2D chart,
// so the numbers count within one chart.
int g_mapRecord = 0;
// A map record holds layers, so its number of links varies: two for a shape layer and three for a
// coordinate layer. One shape layer and two coordinate layers give 2 + 2 * 3 = 8 links.
LinkList<Geo2DData> MapLinks(const Geo2DData& d)
{
    DebugTrace("i: " + std::to_string(g_mapRecord++));
    LinkList<Geo2DData> out;
    for (const Geo2DShapeLayerData& layer : d.ShapeLayerData) {
        out.emplace_back(layer.Locations, " Locations");
        out.emplace_back(layer.ColorValues, " ColorValues");
    }
    for (const Geo2DCoordLayerData& layer : d.CoordLayerData) {
        out.emplace_back(layer.Lat, " Lat");
        out.emplace_back(layer.Lon, " Lon");
        out.emplace_back(layer.Radius, " Radius");
    }
    return out;
}

bool Balanced(const std::string& line) { return FormulaChecker::CheckParentheses(line); }

} // namespace

PublishWarnings& PublishWarnings::Checker()
{
    static PublishWarnings checker;
    return checker;
}

// The entry begins with ")", which the number put before it completes: the first becomes "1)
// Chart: ...". WarningNumber is thus the number of the next warning, one more than the count so
// far.
void PublishWarnings::Add(const std::string& entry)
{
    WarningText += std::to_string(WarningNumber) + entry;
    ++WarningNumber;
}

void PublishWarnings::Run(const PublishSnapshot& project)
{
    // The checker lives on between publishes, so text and number start afresh here. GetWarnings
    // does not reset them itself, and its result depends on the number having started at 1.
    WarningText.clear();
    WarningNumber = 1;
    if (!GetWarnings(project))
        return;
    WarningText = "Published Dashboard: " + project.Name + "\n\n" + "Warnings:\n" + std::string(55, '-') + "\n" +
                  WarningText;
    // The job gets its own copy of the report, since it may run after a later Run has cleared
    // WarningText. Without a thread pool no page opens and the report stays in WarningText.
    if (TPOOL)
        TPOOL->PushMainJob([report = WarningText] { OpenPublishWarningsPage("Dashboard Warnings", report); });
}

bool PublishWarnings::GetWarnings(const PublishSnapshot& project)
{
    // Borrowed for the length of this call and set back to null at the end, so the snapshot must
    // outlive the call. The Process methods and lookups below read the project through this
    // pointer.
    m_project = &project;
    for (const GGNode& node : project.GraphNodes) {
        if (node.Type == GGNode::Live)
            ProcessLiveDF(node);
        else if (node.Type == GGNode::CrossLink)
            ProcessCrossLink(node);
    }
    // Only the charts the dashboard's panes show are published, in tab order.
    std::set<std::string> shown;
    // Pane 0 is passed over, as in ProcessWebPanes. The set holds a sheet shown in several panes
    // once, so its chart is checked once. If the dashboard cannot be read the set stays empty and
    // no chart is checked.
    if (DashboardData model; ReadDashboard(model))
        for (size_t i = 1; i < model.Panes.size(); ++i)
            if (!model.Panes[i].Sheet.empty())
                shown.insert(model.Panes[i].Sheet);
    for (size_t i = 0; i < project.TabNames.size() && i < project.TabTypes.size(); ++i)
        if (project.TabTypes[i] == Blocks::SheetManager::ChartSheet && shown.count(project.TabNames[i]))
            ProcessChart(project.TabNames[i]);
    ProcessWebPanes();
    m_project = nullptr;
    // The number leaves 1 only through Add, so a value above 1 means that at least one warning was
    // written.
    return WarningNumber > 1;
}

bool PublishWarnings::DfSheetExists(const std::string& name) const
{
    // Outside a GetWarnings call there is no project, and the answer is false for any name.
    return m_project && DfSheetExists(name, m_project->TabNames);
}

bool PublishWarnings::DfSheetExists(const std::string& name, const std::vector<std::string>& tabs)
{
    const std::string bare = SLib::STR_RemoveQuotes(name);
    for (const std::string& tab : tabs)
        if (tab == bare)
            return true;
    return false;
}

// Picks the record type, format and link function by the chart's type text. A sheet without a
// chart record, a dashboard and a type not named below pass without a check.
void PublishWarnings::ProcessChart(const std::string& sheet)
{
    const PublishSnapshot::Chart* chart = m_project ? m_project->FindChart(sheet) : nullptr;
    if (!chart || chart->Config.Type == "Dashboard")
        return;
    const std::string& type = chart->Config.Type;
    const std::string& path = chart->FullPath;
    if (type == "Bar")
        CheckSeries<BarChartData, BarChartFormat>(*this, path, sheet, &BarLinks);
    else if (type == "Pie")
        CheckSeries<PieChartData, PieChartFormat>(*this, path, sheet, &PieLinks);
    else if (type == "LinePlot")
        CheckSeries<LinePlotData, LinePlotFormat>(*this, path, sheet, &LineLinks);
    else if (type == "ScatterPlot")
        CheckSeries<ScatterPlotData, ScatterPlotFormat>(*this, path, sheet, &ScatterLinks);
    else if (type == "BubblePlot")
        CheckSeries<BubblePlotData, BubblePlotFormat>(*this, path, sheet, &BubbleLinks);
    else if (type == "WordCloud")
        CheckSeries<WordCloudData, WordCloudFormat>(*this, path, sheet, &WordLinks);
    else if (type == "Geo2D") {
        g_mapRecord = 0;
        CheckSeries<Geo2DData, Geo2DFormat>(*this, path, sheet, &MapLinks);
    }
}

void PublishWarnings::ParseChartLink(const std::string& link, const std::string& sheet, const std::string& label)
{
    // Kind 2 is the one that goes on to the sheet lookup; other texts return here without a
    // warning.
    if (ChartSeries::TextKind(link) != 2)
        return;
    // Collects the sheet name: the characters before the first "!", without equals signs.
    // "=Sales!A1:A9" gives "Sales". Quotes stay in the name, since DfSheetExists removes them for
    // its comparison, and the warning shows the name as it was written in the link.
    std::string part;
    for (char c : link) {
        if (c == '!')
            break;
        if (c != '=')
            part += c;
    }
    if (DfSheetExists(part))
        return;
    Add(") Chart: " + sheet + " =" + label + " contains invalid link\n" + "   Linked sheet: " + part +
        " does not exist.\n\n");
}

std::string PublishWarnings::GetFormulaStr(const std::string& sheet) const
{
    if (!m_project)
        return {};
    // An entry in the project copy decides even when it is empty: the result is then "" and the
    // file is not consulted, so code cleared in the editor does not come back from an older file.
    if (const auto shown = m_project->StepCode.find(sheet); shown != m_project->StepCode.end())
        return shown->second.empty() || shown->second[0] == '\0' ? std::string() : shown->second;
    const std::filesystem::path path = m_project->DataFolder / (sheet + ".formula");
    std::error_code error;
    if (!std::filesystem::exists(path, error) || error)
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    // Read in binary mode, so the bytes arrive without line-end translation. A text whose first
    // byte is zero counts as empty, as it does for the editor's copy above.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.empty() || text[0] == '\0')
        return {};
    return text;
}

// Follows a single path: from a node it goes to the first child that is a valid index and an
// operation node, and ignores further branches. With children -1, 3 and 5, where 3 is a live node
// and 5 an operation, the next step is 5. The project must be set, since it is not tested here.
void PublishWarnings::WalkChain(const GGNode& start, const std::function<void(const GGNode&)>& visit) const
{
    const std::vector<GGNode>& nodes = m_project->GraphNodes;
    GGNode current = start;
    for (int visited = 1;; ++visited) {
        visit(current);
        int32_t next = -1;
        for (int32_t child : current.Children)
            if (child >= 0 && static_cast<size_t>(child) < nodes.size() &&
                nodes[static_cast<size_t>(child)].Type == GGNode::Operation) {
                next = child;
                break;
            }
        // The start node counts as the first visit, so at most 999 operation nodes follow it. This
        // bound ends the walk even if the graph's children form a loop.
        if (next < 0 || visited >= 1000)
            return;
        current = nodes[static_cast<size_t>(next)];
    }
}

void PublishWarnings::ProcessLiveDF(const GGNode& node)
{
    const std::vector<std::string> lines = SLib::STR_SplitLines(GetFormulaStr(node.Name));
    for (size_t i = 0; i < lines.size(); ++i)
        if (!Balanced(lines[i])) {
            Add(") Live Dataframe: " + node.Name + ", line " + std::to_string(i + 1) +
                " - invalid parentheses\n   Likely caused by accidental return.\n\n");
            return;
        }
    if (node.Children.empty()) {
        Add(") Live Dataframe: " + node.Name + " - missing CONNECT formula\n");
        return;
    }
    // Each comparison adds 1 or 0, so these count matching steps along the chain. The two results
    // are judged separately: a chain with neither operation gets two warnings. The step reported
    // as GETTABLE is the one whose Op is "SQL".
    int connects = 0, tables = 0;
    WalkChain(node, [&](const GGNode& step) {
        connects += step.Op == "CONNECT";
        tables += step.Op == "SQL";
    });
    if (connects == 0)
        Add(") Live Dataframe: " + node.Name + " - missing CONNECT formula\n\n");
    else if (connects > 1)
        Add(") Live Dataframe: " + node.Name + " - contains multiple CONNECT formulas\n\n");
    if (tables == 0)
        Add(") Live Dataframe: " + node.Name + " - missing GETTABLE formula\n\n");
}

// Unlike ProcessLiveDF, this reports all the unbalanced lines and still goes on to check the
// chain.
void PublishWarnings::ProcessCrossLink(const GGNode& node)
{
    const std::vector<std::string> lines = SLib::STR_SplitLines(GetFormulaStr(node.Name));
    for (size_t i = 0; i < lines.size(); ++i)
        if (!Balanced(lines[i]))
            Add(") Cross-Link: " + node.Name + ", line " + std::to_string(i + 1) +
                " - invalid parentheses\n   Likely caused by accidental return.\n\n");
    if (node.Children.empty()) {
        Add(") Cross-Link: " + node.Name + " - missing CROSSLINK formula\n");
        return;
    }
    int links = 0;
    std::string linked;
    WalkChain(node, [&](const GGNode& step) {
        if (step.Op != "CROSSLINK")
            return;
        ++links;
        // With several CROSSLINK steps the last one that has arguments names the sheet to look up.
        // If none has arguments the name stays empty.
        if (!step.Args.empty())
            linked = step.Args.front();
    });
    if (links == 0) {
        Add(") Cross-Link: " + node.Name + " - missing CROSSLINK formula\n\n");
        return;
    }
    // Does not return, so a chain with two CROSSLINK steps can also get the warning about its
    // linked sheet below.
    if (links > 1)
        Add(") Cross-Link: " + node.Name + " - contains multiple CROSSLINK formulas\n\n");
    if (!DfSheetExists(linked))
        Add(") Cross-Link: " + node.Name + " - contains invalid CROSSLINK formula\n   Linked sheet: " + linked +
            " does not exist.\n\n");
}

// A later call replaces the earlier opener, and null turns the page off again.
void InstallPublishWarningsPage(PublishWarningsPageOpener opener) { g_pageOpener = opener; }

void OpenPublishWarningsPage(const std::string& pageName, const std::string& report)
{
    if (g_pageOpener)
        g_pageOpener(pageName, report);
}

