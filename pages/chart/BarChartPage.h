// The "Edit Bar Chart" page: makes a new bar chart from the selection of the
// shown worksheet or data sheet, or edits the series, title and animation
// style of an existing one. Each series is one section of a section list
// (name, labels link, values link). An existing chart is rewritten after
// every completed edit; a new one is written by "Create".
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/SectionList.h"

namespace UILib {
class UIForm;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

class DataSConfig;

class BarChartPPGData {
public:
    // One bar series as the page edits it.
    using SeriesData = LinkedSeriesSection;

    BarChartPPGData(const std::string& sheetName, bool horizontal);
    BarChartPPGData(const BarChartPPGData&) = delete;
    BarChartPPGData& operator=(const BarChartPPGData&) = delete;

    std::string SheetName;
    std::string ChartFile;
    ChartBase Details;
    std::vector<BarChartData> Series;
    BarChartFormat Format;
    SectionListUI<SeriesData> SeriesList;
    std::string TitleSent;
    ChartSnapshotSection Snapshot;
    // The X-axis label format that was in force while a labels link was used.
    std::map<std::string, std::string> LabelFormats;
    // -1 nothing on exit, 0 make the chart sheet, 1 cancelled.
    int ExitMode = -1;
    // The title input and its focus as last seen.
    UILib::UIFormTextInput* TitleInput = nullptr;
    bool TitleFocus = false;
    // Makes the focus names of the inputs unique within the page.
    uint64_t ItemCounter = 0;

    // Builds one section's three inputs (the list's new-section function).
    void InitSeriesData(UILib::UIForm& form, SeriesData& data);
    // Brings Series, the X-axis label format and the time values in line with
    // the sections; true when anything changed.
    bool CopySeriesInputToData();
    // Takes at most one focus change of the series inputs: true when one was
    // seen, with lost telling whether the input lost its focus.
    bool TrackSeriesFocus(bool& lost);
    // The Values inputs' focus hook: two-dimensional links for snapshots.
    void SetValuesHook(bool snapshots);
};

// Series proposed from a worksheet cell rectangle (columns 0-based, rows as
// shown): with more than one column the first holds the labels. Nothing for
// a single cell.
std::vector<BarChartData> ProposeBarSeriesFromCells(const std::string& sheet, long c0, long r0, long c1, long r1);

// Series proposed from a data sheet's selected column ranges (shown
// positions): a first column of type TEXT or DATETIME gives the labels. The
// legend is shown; labels from such a column on a sheet of more than 15 rows
// are turned.
std::vector<BarChartData> ProposeBarSeriesFromColumns(const DataSConfig& config,
                                                      const std::vector<std::array<long, 2>>& ranges,
                                                      ChartBase& details, BarChartFormat& format);

// The selection of the worksheet or data sheet shown in the active pane slot
// as series (none for other sheets or no selection).
std::vector<BarChartData> ProposeBarSeriesFromSelection(ChartBase& details, BarChartFormat& format);

void OpenBarChartPPG(std::string sheetName, bool horizontal);
void InitBarChartPPG(PropertyPage& page);
void DrawBarChartPPG(PropertyPage& page, float width, float height);
int UpdateBarChartPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitBarChartPPG(PropertyPage& page);

} // namespace Blocks
