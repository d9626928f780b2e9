// The pre-publish check of what will not reach the web: panes whose data the
// server does not hold, so the published dashboard could not show it.
#include "dashboards/files/PublishWarnings.h"

#include <set>
#include <string>
#include <utility>

#include "dashboards/panes/DashboardData.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/values/ByteStream.h"
#include "server/GGNode.h"
#include "sheets/project/SheetManager.h"

namespace {

// A live or cross-linked sheet: its rows come from the server.
bool OnServer(const PublishSnapshot& project, const std::string& sheet)
{
    // Both name and type must match: a node of another type with the same name does not count, and
    // the search goes on past it.
    for (const GGNode& node : project.GraphNodes)
        if (node.Name == sheet && (node.Type == GGNode::Live || node.Type == GGNode::CrossLink))
            return true;
    return false;
}

} // namespace

// Finds the dashboard through the snapshot's own Sheet and reads it from disk. GetWarnings and
// ProcessWebPanes call it separately, so the file is read twice in one run.
bool PublishWarnings::ReadDashboard(DashboardData& model) const
{
    const PublishSnapshot::Chart* dashboard = m_project ? m_project->FindChart(m_project->Sheet) : nullptr;
    if (!dashboard || dashboard->Config.Type != "Dashboard")
        return false;
    ByteStream file(true);
    // Parsing starts only after the read has succeeded.
    return file.Read(dashboard->FullPath) && model.FromByteStream(file);
}

void PublishWarnings::ProcessWebPanes()
{
    if (!m_project)
        return;
    const PublishSnapshot& project = *m_project;
    DashboardData model;
    if (!ReadDashboard(model))
        return;
    // Common start of the messages below; with the number from Add a line begins like "3)
    // Dashboard: Main, pane ".
    const std::string where = ") Dashboard: " + project.Sheet + ", pane ";
    for (size_t i = 1; i < model.Panes.size(); ++i) {
        const DPaneBase& pane = model.Panes[i];
        if (pane.Sheet.empty())
            continue;
        if (pane.Type == "DataFrame") {
            // A name that FindData does not know gives no warning here.
            if (project.FindData(pane.Sheet) && !OnServer(project, pane.Sheet))
                Add(where + pane.Name + " - data sheet " + pane.Sheet +
                    " is not on the server\n   Its rows will not show on the web.\n\n");
            continue;
        }
        const PublishSnapshot::Chart* chart = project.FindChart(pane.Sheet);
        if (!chart || chart->Config.Type == "Dashboard")
            continue;
        // Made anew for each pane, so a sheet is named once per pane but again for another pane
        // that reads it.
        std::set<std::string> named;
        for (const Blocks::Coordinate& source : chart->AllSources()) {
            const int type = project.TabType(source.sheet);
            // A worksheet is named once, for its whole columns or rows; its
            // cells travel with the document.
            const bool wholeWorksheet = type == Blocks::SheetManager::WorkSheet && (source.row0 < 0 || source.col0 < 0);
            // The insert must come last. A cell range is skipped before its sheet enters the set,
            // so if a chart reads A1:A9 and then a whole column of the same worksheet, the column
            // is still reported.
            if (source.sheet.empty() || (type == Blocks::SheetManager::WorkSheet && !wholeWorksheet) ||
                !named.insert(source.sheet).second)
                continue;
            if (wholeWorksheet)
                Add(where + pane.Name + " - chart " + pane.Sheet + " reads whole columns or rows of worksheet " +
                    source.sheet + "\n   Only cells and ranges of cells reach the web; the chart will not show them.\n\n");
            else if (project.FindData(source.sheet) && !OnServer(project, source.sheet))
                Add(where + pane.Name + " - chart " + pane.Sheet + " reads data sheet " + source.sheet +
                    ", which is not on the server\n   The chart will not show it on the web.\n\n");
        }
    }
}
