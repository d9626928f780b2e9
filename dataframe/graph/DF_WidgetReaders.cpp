// The data graph's sheets that read dashboard widgets, and their runs.
#include "dataframe/graph/DF_WidgetReaders.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>

#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_WidgetValues.h"
#include "formula/parse/FormulaParser.h"
#include "server/GGNode.h"

namespace ImplDF {

namespace {

std::string Folded(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only an argument that spells WIDGET somewhere is parsed.
bool MentionsWidget(const std::string& argument) { return Folded(argument).find("widget") != std::string::npos; }

// A literal text's kind in the parser's tree.
constexpr int kStringLiteral = 10;
constexpr int kCall = 2;

bool SheetReadsDashboard(const GlobalGraph& graph, int32_t index, const std::string& dashboard)
{
    for (const GGNode& step : graph.GetChildOpNodes(index))
        for (const std::string& argument : step.Args)
            if (ArgumentReadsDashboard(argument, dashboard))
                return true;
    return false;
}

// Whether the node at index lies below one of the marked nodes.
bool BelowMarked(const GlobalGraph& graph, int32_t index, const std::vector<char>& marked)
{
    const int32_t count = graph.NodeCount();
    int32_t at = graph.NodeAt(index) ? graph.NodeAt(index)->Parent : -1;
    // Bounded by the node count, so a damaged tree cannot loop.
    for (int32_t steps = 0; at >= 0 && at < count && steps <= count; ++steps) {
        if (marked[static_cast<size_t>(at)])
            return true;
        at = graph.NodeAt(at)->Parent;
    }
    return false;
}

// The cross-link sheets reading any of the dashboards, without those below
// another of them.
std::vector<std::string> ReaderSheets(const GlobalGraph& graph, const std::vector<std::string>& dashboards)
{
    const int32_t count = graph.NodeCount();
    std::vector<char> reads(static_cast<size_t>(std::max(count, 0)), 0);
    for (int32_t i = 0; i < count; ++i)
        if (graph.NodeAt(i)->Type == GGNode::CrossLink)
            reads[static_cast<size_t>(i)] = std::any_of(dashboards.begin(), dashboards.end(), [&](const std::string& d) {
                return SheetReadsDashboard(graph, i, d);
            });
    std::vector<std::string> sheets;
    for (int32_t i = 0; i < count; ++i)
        if (reads[static_cast<size_t>(i)] && !BelowMarked(graph, i, reads))
            sheets.push_back(graph.NodeAt(i)->Name);
    return sheets;
}

} // namespace

bool ArgumentReadsDashboard(const std::string& argument, const std::string& dashboard)
{
    if (!MentionsWidget(argument))
        return false;
    // The main thread's own parser: a parser holds a lock for each call.
    thread_local FormulaParser parser;
    const ParseD parsed = parser.Parse(!argument.empty() && argument[0] == '=' ? argument.substr(1) : argument);
    const std::string wanted = Folded(dashboard);
    for (size_t i = 0; i < parsed.tokens.size(); ++i) {
        if (parsed.kinds[i] != kCall || !IsWidgetCall(parsed.tokens[i]) || parsed.children[i].empty())
            continue;
        const size_t first = static_cast<size_t>(parsed.children[i][0]);
        if (first >= parsed.tokens.size() || parsed.kinds[first] != kStringLiteral)
            return true;
        if (Folded(LiteralText(parsed.tokens[first])) == wanted)
            return true;
    }
    return false;
}

std::vector<std::string> WidgetReaderSheets(const GlobalGraph& graph, const std::string& dashboard)
{
    return ReaderSheets(graph, {dashboard});
}

void WidgetReaderRuns::Moved(const std::string& dashboard)
{
    const std::string folded = Folded(dashboard);
    std::vector<std::string>& dashboards = m_state->dashboards;
    if (std::find(dashboards.begin(), dashboards.end(), folded) == dashboards.end())
        dashboards.push_back(folded);
}

std::vector<std::string> WidgetReaderRuns::DueSheets(const GlobalGraph& graph) const
{
    return ReaderSheets(graph, m_state->dashboards);
}

void WidgetReaderRuns::WaitForIdle(GlobalGraph& graph)
{
    // Every move until the graph is free is this one run.
    if (m_state->waiting)
        return;
    m_state->waiting = true;
    std::weak_ptr<State> state = m_state;
    graph.WhenIdle([this, state, &graph] {
        const std::shared_ptr<State> held = state.lock();
        if (!held)
            return;
        held->waiting = false;
        if (held->dashboards.empty())
            return;
        // Another run took the graph first (a waiting Run): after it, then.
        if (graph.Evaluating.load())
            WaitForIdle(graph);
        else
            RunDue(graph);
    });
}

bool WidgetReaderRuns::RunDue(GlobalGraph& graph)
{
    if (graph.Evaluating.load()) {
        if (!graph.RunningPipelines())
            return false;
        WaitForIdle(graph);
        return true;
    }
    const std::vector<std::string> sheets = DueSheets(graph);
    m_state->dashboards.clear();
    // By name: a run may rebuild the nodes of the sheets it writes.
    for (const std::string& sheet : sheets)
        graph.EvalNodeByName(sheet);
    return true;
}

} // namespace ImplDF
