// The "Edit Bubble Plot" page: makes a bubble chart from the selection of
// the shown worksheet or data sheet (each three columns one series of x, y
// and size values), or edits the series, title and animation style of an
// existing one, which is rewritten after every completed edit.
//
// The page's data carries these names; the editor's older description calls
// some of them otherwise:
//
//   here             older name
//   ChartPath        ChartFile
//   Chart            Details
//   LastTitle        TitleSent
//   ExitAction       ExitMode
//   InputCounter     ItemCounter (of the section list)
//   TitleInput       TrackedInput (of the section list)
//   TitleHadFocus    TrackedFocus (of the section list)
//   Texts / HadFocus Text / Focus (of a section)
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/records/ChartTypeRecords.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/PointSeriesPage.h"

namespace Blocks {

class DataSConfig;

// "Name", "Labels", "X Values", "Y Values", "Size Values".
template <>
const std::vector<std::string> PointSeriesPageData<BubblePlotData>::SeriesData::Options;

class BubblePlotPPGData : public PointSeriesPageData<BubblePlotData> {
public:
    explicit BubblePlotPPGData(const std::string& sheetName);

    BubblePlotFormat Format;

    void InitSeriesData(UILib::UIForm& form, SeriesData& series);
    // Brings Series and the time values in line with the sections; true when
    // anything changed.
    bool CopySeriesInputToData();
};

// Series proposed from a worksheet cell rectangle (columns 0-based, rows as
// shown): each three columns give x, y and size links; columns left over are
// ignored, and a single row gives nothing.
std::vector<BubblePlotData> ProposeBubbleSeriesFromCells(const std::string& sheet, long c0, long r0, long c1, long r1);
// The same from a data sheet's selected columns (shown positions) as whole
// columns, in ascending order.
std::vector<BubblePlotData> ProposeBubbleSeriesFromColumns(const DataSConfig& config,
                                                           const std::vector<std::array<long, 2>>& ranges);

void OpenBubblePlotPPG(std::string sheetName);
void InitBubblePlotPPG(PropertyPage& page);
void DrawBubblePlotPPG(PropertyPage& page, float width, float height);
int UpdateBubblePlotPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitBubblePlotPPG(PropertyPage& page);

} // namespace Blocks
