// The "Edit Scatter Plot" page: makes a scatter chart from the selection of
// the shown worksheet or data sheet (the first column gives every series'
// x values, each further column one series' y values), or edits the title,
// series links and animation style of an existing scatter chart, 2-D or
// 3-D, which is rewritten after every completed edit.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/PointSeriesPage.h"

namespace Blocks {

// "Name", "Labels", "X Values", "Y Values".
template <>
const std::vector<std::string> PointSeriesPageData<ScatterPlotData>::SeriesData::Options;

class ScatterPlotPPGData : public PointSeriesPageData<ScatterPlotData> {
public:
    explicit ScatterPlotPPGData(const std::string& sheetName);

    ScatterPlotFormat Format;
    // A "ScatterPlot3D" sheet is read and written with its 3-D format, so
    // its Z axis and Z gridline survive an edit; Format is unused then.
    bool ThreeD = false;
    ScatterPlot3DFormat Format3D;

    void InitSeriesData(UILib::UIForm& form, SeriesData& series);
    // Brings Series and the time values in line with the sections; true when
    // anything changed.
    bool CopySeriesInputToData();
    // The chart file into Chart, Series and the format of the sheet's kind;
    // writing it back with the sheet.
    void ReadChart();
    void WriteChart(const std::string& sheet);
};

// Series proposed from a worksheet cell rectangle (columns 0-based, rows as
// shown): the first column gives the x values of all, each further column
// one series' y values; a single row or a single column gives nothing.
std::vector<ScatterPlotData> ProposeScatterSeriesFromCells(const std::string& sheet, long c0, long r0, long c1,
                                                           long r1);
// The same from a data sheet's selected columns (shown positions, whole
// columns), taken in ascending order.
std::vector<ScatterPlotData> ProposeScatterSeriesFromColumns(const std::string& sheet,
                                                             const std::vector<std::array<long, 2>>& ranges);

void OpenScatterPlotPPG(std::string sheetName);
void InitScatterPlotPPG(PropertyPage& page);
void DrawScatterPlotPPG(PropertyPage& page, float width, float height);
int UpdateScatterPlotPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitScatterPlotPPG(PropertyPage& page);

} // namespace Blocks
