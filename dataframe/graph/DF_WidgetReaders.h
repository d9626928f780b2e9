// The data graph's sheets whose steps read a dashboard's widgets, and their
// runs again once a widget moves, as the worksheet cells that read it are
// computed again: the window's tables, and the cards and previews over them,
// then follow the widget as the published page's do.
#pragma once

#include <memory>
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
// while the graph is busy, give one run of each reader sheet. A run reads
// the widgets' values once, as it starts; moves during the graph's own runs
// give one more run once they end, with the values of then.
class WidgetReaderRuns {
public:
    // Notes that a widget of the dashboard moved.
    void Moved(const std::string& dashboard);
    bool Due() const { return !m_state->dashboards.empty(); }
    // The reader sheets of every dashboard noted, once each, in graph order
    // and without those below another of them.
    std::vector<std::string> DueSheets(const GlobalGraph& graph) const;
    // Runs the due sheets and forgets the moves. While the graph's
    // pipelines run, the moves are kept for one run started as they end
    // (true: nothing more to ask). False, with the moves kept, while the
    // graph evaluates a live sheet (a run now would end that evaluation's
    // hold on the graph): the caller asks again.
    bool RunDue(GlobalGraph& graph);
    void Drop() { m_state->dashboards.clear(); }
    // A run waits for the graph's running pipelines to end.
    bool Waiting() const { return m_state->waiting; }

private:
    void WaitForIdle(GlobalGraph& graph);

    struct State {
        // Folded to lower case: sheet names are found whatever their case.
        std::vector<std::string> dashboards;
        bool waiting = false;
    };
    // Shared with the run waiting for the graph, which goes with these runs.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace ImplDF
