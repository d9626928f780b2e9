// The "Edit Line Plot" page: makes a line chart from the selected cells or
// columns, or edits the data of a line chart sheet live (title, one section
// per series with its name, labels link and values link, and the animation
// style with its time values).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/SectionList.h"
#include "pages/chart/SeriesEditorCommon.h"

namespace UILib {
class UIForm;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

class LinePlotPPGData {
public:
    // One section of the "Chart Data" list.
    using SeriesData = LinkedSeriesSection;

    explicit LinePlotPPGData(std::string sheetName);
    LinePlotPPGData(const LinePlotPPGData&) = delete;
    LinePlotPPGData& operator=(const LinePlotPPGData&) = delete;

    std::string SheetName;
    std::string ChartPath;
    ChartBase Chart;
    std::vector<LinePlotData> Series;
    LinePlotFormat Format;
    SectionListUI<SeriesData> SeriesList;
    uint64_t InputCounter = 0;
    UILib::UIFormTextInput* TitleInput = nullptr;
    bool TitleHadFocus = false;
    std::string LastTitle;
    ChartSnapshotSection Snapshot;
    std::map<std::string, std::string> LabelFormats;
    int ExitAction = -1;

    // Fills a new section's form: "Series" + count as its name and the three labelled inputs.
    void InitSeriesData(UILib::UIForm& form, SeriesData& data);
    // Brings Series and the chart's time values in line with the sections;
    // true when anything changed.
    bool CopySeriesInputToData();
};

// The series a new line chart starts with: from a worksheet rectangle (the
// first column holds the labels when there are several), or from selected
// data-sheet columns (a leading date or text column gives the labels).
std::vector<LinePlotData> LineSeriesFromCells(const WorksheetSelection& cells);
std::vector<LinePlotData> LineSeriesFromColumns(const DataSheetSelection& columns);

void OpenLinePlotPPG(std::string sheetName);
void InitLinePlotPPG(PropertyPage& page);
void DrawLinePlotPPG(PropertyPage& page, float, float);
int UpdateLinePlotPPG(PropertyPage& page, std::string message, std::vector<std::string> args);
void ExitLinePlotPPG(PropertyPage& page);

} // namespace Blocks
