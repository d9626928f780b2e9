// What the dataframe pipelines need of the subsystems above them (the data
// sheet pane and its output panel, the chart panes, the data graph and the
// dashboard widgets): one narrow interface those subsystems fill in, and the
// stand-in used until they do. Every call runs on the main thread: the
// pipeline posts it as a main-thread job, never calls it from a worker.
// This is the one list of the pipelines' stand-ins:
//   StandInPipelineLinks for AppCore::DataSheet (its stored-table reader),
//                        AppCore::ChartSheet (linked table data),
//                        and WidgetValueHelper (dashboard widget values):
//                        does nothing and knows no widget. Its output
//                        calls do nothing either: the program's links
//                        override them with the data sheet's output pane.
//                        Its data graph calls are real: they reach the
//                        process's GlobalGraph once one is set.
#pragma once

#include <cstdint>
#include <string>

namespace ImplDF {

class PipelineLinks {
public:
    virtual ~PipelineLinks() = default;
    // The data sheet pane's output panel: the run starts, a piece of its log.
    virtual void ClearOutputMessage(const std::string& sheet) = 0;
    virtual void AppendOutputMessage(const std::string& sheet, const std::string& text) = 0;
    // The sheet's pane closes its stored-table reader; every chart releases
    // its linked table data.
    virtual void CloseSheetTable(const std::string& sheet) = 0;
    virtual void UnlinkCharts() = 0;
    // The data graph: the node of the sheet counts as evaluated (or not);
    // a node's evaluation is started.
    virtual void SetEvalDirtyByName(const std::string& sheet, bool dirty) = 0;
    virtual void EvalNodeByName(const std::string& sheet) = 0;
    // The sheet's stored table was replaced (a run's result, a server's
    // reply) and its record describes the new one: everything that reads it
    // is brought up to date now, whether or not a pane shows it or the
    // sheet. The panes' reconnect that follows is told so (its option
    // "Announced") and does not announce it again. Nothing by default.
    virtual void TableReplaced(const std::string& sheet) { (void)sheet; }
    // The value of the dashboard widget the two texts name. Called from the
    // pipeline's worker threads while per-row formulas run, so a real side
    // must answer from a snapshot or under its own lock.
    virtual bool WidgetValue(const std::string& first, const std::string& second, long& outInt, double& outReal,
                             std::string& outText, int& outKind) = 0;
};

class StandInPipelineLinks : public PipelineLinks {
public:
    void ClearOutputMessage(const std::string&) override {}
    void AppendOutputMessage(const std::string&, const std::string&) override {}
    void CloseSheetTable(const std::string&) override {}
    void UnlinkCharts() override {}
    void SetEvalDirtyByName(const std::string& sheet, bool dirty) override;
    void EvalNodeByName(const std::string& sheet) override;
    bool WidgetValue(const std::string&, const std::string&, long&, double&, std::string&, int&) override
    {
        return false;
    }
};

// The installed links (the stand-in until the composition root installs
// others; null restores the stand-in).
PipelineLinks& Links();
void InstallPipelineLinks(PipelineLinks* links);
bool PipelineLinksAreStandIn();

} // namespace ImplDF
