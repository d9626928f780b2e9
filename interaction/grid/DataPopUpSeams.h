// What the data pop-ups (the new-chart and get-data menus and the
// delete-columns question) reach above this folder: the chart editor pages,
// the server connection page and the data sheet's column deletion job. This
// is the one list of their stand-ins:
//   StandInDataPopUpLinks  the chart editor pages are not built: a chart
//                          entry makes the new chart sheet of its type (its
//                          pane draws through the chart pair factory) and
//                          opens no page; the server connection page does not
//                          open; with no data sheet pane installed, a
//                          confirmed deletion hands the busy focus back and
//                          deletes nothing.
#pragma once

#include <string>
#include <vector>

namespace AppCore {
class TUI_PaneBase;
}

namespace Blocks {

// The chart types of the new-chart menu, with the chart sheet's category and
// type texts that select their classes.
enum class NewChartKind { Scatter, Line, Bar, Pie, Venn, Map, Bubble, WordCloud };
const char* NewChartCategory(NewChartKind kind);
const char* NewChartType(NewChartKind kind);

class DataPopUpLinks {
public:
    virtual ~DataPopUpLinks() = default;
    // Opens or raises the editor page of a chart type; an empty sheet name
    // makes the page create a new chart sheet of that type. horizontal: the
    // bar chart's horizontal bars.
    virtual void OpenChartPage(NewChartKind kind, const std::string& sheetName, bool horizontal) = 0;
    // The server connection page ("" and -1: a new connection).
    virtual void OpenConnectServerPage(const std::string& name, int index) = 0;
    // Starts the deletion job of stored columns on a data sheet pane; the
    // job hands the busy focus (35) back when it ends.
    virtual void DeleteColumns(AppCore::TUI_PaneBase* dataSheet, std::vector<long> storedColumns) = 0;
};

class StandInDataPopUpLinks : public DataPopUpLinks {
public:
    void OpenChartPage(NewChartKind kind, const std::string& sheetName, bool horizontal) override;
    void OpenConnectServerPage(const std::string& name, int index) override;
    void DeleteColumns(AppCore::TUI_PaneBase* dataSheet, std::vector<long> storedColumns) override;
};

// The installed links (the stand-in until one is installed; null restores it).
DataPopUpLinks& DataPopUps();
void InstallDataPopUps(DataPopUpLinks* links);
bool DataPopUpsAreStandIn();

} // namespace Blocks
