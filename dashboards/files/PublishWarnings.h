// The checks that run after every publish: links of the published
// dashboard's chart series to sheets that do not exist, and incomplete or malformed step code of the data
// graph's live and cross-linked dataframes. What they find is one numbered
// report shown in the "Dashboard Warnings" page.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class DashboardData;
class GGNode;
struct PublishSnapshot;

class PublishWarnings {
public:
    std::string WarningText;
    int32_t WarningNumber = 1;

    // Runs every check on the copy of the project and, when something was
    // found, completes the report and queues the opening of the page.
    void Run(const PublishSnapshot& project);
    // The checks in their fixed order; true when a warning was added.
    bool GetWarnings(const PublishSnapshot& project);
    // True when the tab list holds the name, one pair of surrounding quotes removed.
    bool DfSheetExists(const std::string& name) const;
    static bool DfSheetExists(const std::string& name, const std::vector<std::string>& tabs);

    void ProcessChart(const std::string& sheet);
    // A series text that links to a sheet ("=Sheet!A1:A9") warns when the
    // sheet does not exist; a literal series ("={1,3,2.95}") and a plain
    // text are data and pass.
    void ParseChartLink(const std::string& link, const std::string& sheet, const std::string& label);
    void ProcessLiveDF(const GGNode& node);
    void ProcessCrossLink(const GGNode& node);
    // Panes of the published dashboard whose data is not on the server.
    void ProcessWebPanes();
    // The sheet's step code as the project copy holds it from its editor, else
    // its file's; "" when that is missing, unreadable or empty.
    std::string GetFormulaStr(const std::string& sheet) const;

    // The one checker of the program.
    static PublishWarnings& Checker();

private:
    void Add(const std::string& entry);
    // The published dashboard's file read into model; false when the
    // published sheet is no dashboard or its file cannot be read.
    bool ReadDashboard(DashboardData& model) const;
    // The walk along a dataframe node's chain of operation nodes (at most
    // 1000 visited): the visit function sees every node, the first included.
    void WalkChain(const GGNode& start, const std::function<void(const GGNode&)>& visit) const;
    const PublishSnapshot* m_project = nullptr;
};

// Opens the "Dashboard Warnings" page showing the report; main thread. The
// composition root installs the page; a process without pages shows nothing.
using PublishWarningsPageOpener = void (*)(const std::string& pageName, const std::string& report);
void InstallPublishWarningsPage(PublishWarningsPageOpener opener);
void OpenPublishWarningsPage(const std::string& pageName, const std::string& report);
