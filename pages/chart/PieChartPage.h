// The "Edit Pie Chart" page: makes a pie chart from the selected cells or
// columns, or edits the title, labels link and values link of a pie chart
// sheet live, with the animation style and its time values.
#pragma once

#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/chart/SeriesEditorCommon.h"

namespace UILib {
class UIFormTextInput;
}

namespace Blocks {

class PieChartPPGData {
public:
    PieChartPPGData();

    std::string ChartPath;
    ChartBase Chart;
    std::vector<PieChartData> Series;
    PieChartFormat Format;
    std::vector<std::string> RowLabels = {"Chart Title", "Labels", "Values"};
    std::vector<std::string> Texts = {"Series1", "", ""};
    std::vector<UILib::UIFormTextInput*> Inputs;
    std::vector<bool> HadFocus;
    ChartSnapshotSection Snapshot;
    int ExitAction = -1;

    // Exactly one series; the title text names it and the chart, the links
    // go into it, the time values into the chart. True when anything changed.
    bool CopySeriesInputToData();
    // Reads ChartPath, makes the gaps three long and the series at least
    // one, and shows the title and the first series' links in Texts.
    void ReadChart();
};

// The title, labels and values texts a new pie starts with: from a worksheet
// rectangle one or two columns wide, or from data-sheet columns (one column,
// or a range in a dataframe of exactly two columns).
std::vector<std::string> PieTextsFromCells(const WorksheetSelection& cells);
std::vector<std::string> PieTextsFromColumns(const DataSheetSelection& columns);

void OpenPieChartPPG(std::string sheetName);
void InitPieChartPPG(PropertyPage& page);
void DrawPieChartPPG(PropertyPage& page, float, float);
int UpdatePieChartPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitPieChartPPG(PropertyPage& page);

} // namespace Blocks
