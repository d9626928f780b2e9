// The data graph's sheets whose steps read a dashboard's widgets, and their
// runs again once a widget moves, as the worksheet cells that read it are
// computed again: the window's tables, and the cards and previews over them,
// then follow the widget as the published page's do.
#pragma once

#include <string>
#include <vector>

class GlobalGraph;

namespace ImplDF {

// Whether one step argument reads a widget of the dashboard: a WIDGET call
// whose first argument is a text naming it (whatever its case), or is no
// fixed text and so may name any dashboard. A leading "=" is allowed.
bool ArgumentReadsDashboard(const std::string& argument, const std::string& dashboard);

// The cross-link sheets whose own steps read a widget of the dashboard, in
// graph order, leaving out those below another of them: a sheet's run runs
// the cross-link sheets below it again.
std::vector<std::string> WidgetReaderSheets(const GlobalGraph& graph, const std::string& dashboard);

// The runs due after widgets moved (main thread). Moves in one frame, or
// while the graph is busy, give one run of each reader sheet.
class WidgetReaderRuns {
public:
    // Notes that a widget of the dashboard moved.
    void Moved(const std::string& dashboard);
    bool Due() const { return !m_dashboards.empty(); }
    // The reader sheets of every dashboard noted, once each, in graph order
    // and without those below another of them.
    std::vector<std::string> DueSheets(const GlobalGraph& graph) const;
    // Runs the due sheets and forgets the moves; false, with the moves kept,
    // while the graph evaluates a live sheet (a run now would end that
    // evaluation's hold on the graph).
    bool RunDue(GlobalGraph& graph);
    void Drop() { m_dashboards.clear(); }

private:
    // Folded to lower case: sheet names are found whatever their case.
    std::vector<std::string> m_dashboards;
};

} // namespace ImplDF
