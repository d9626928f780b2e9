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
#include <cstdint>
#include <string>
#include <vector>

#include "charts/records/ChartBase.h"
#include "charts/records/ChartTypeRecords.h"
#include "interaction/PropertyPage.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/SectionList.h"

namespace UILib {
class UIForm;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

class DataSConfig;

class BubblePlotPPGData {
public:
    struct SeriesData {
        // "Name", "Labels", "X Values", "Y Values", "Size Values".
        static const std::vector<std::string> Options;
        std::vector<std::string> Texts = std::vector<std::string>(Options.size());
        std::vector<UILib::UIFormTextInput*> Inputs = std::vector<UILib::UIFormTextInput*>(Options.size(), nullptr);
        std::vector<bool> HadFocus = std::vector<bool>(Options.size(), false);
    };

    explicit BubblePlotPPGData(const std::string& sheetName);
    BubblePlotPPGData(const BubblePlotPPGData&) = delete;
    BubblePlotPPGData& operator=(const BubblePlotPPGData&) = delete;

    std::string SheetName;
    std::string ChartPath;
    ChartBase Chart;
    std::vector<BubblePlotData> Series;
    BubblePlotFormat Format;
    SectionListUI<SeriesData> SeriesList;
    uint64_t InputCounter = 0;
    UILib::UIFormTextInput* TitleInput = nullptr;
    bool TitleHadFocus = false;
    std::string LastTitle;
    ChartSnapshotSection Snapshot;
    // -1 nothing on exit, 0 make the chart sheet, 1 tell the panes to reload.
    int ExitAction = -1;

    void InitSeriesData(UILib::UIForm& form, SeriesData& series);
    // Brings Series and the time values in line with the sections; true when
    // anything changed.
    bool CopySeriesInputToData();
    // At most one focus change of the series inputs: true when one was seen,
    // with lost telling whether the input lost its focus.
    bool TrackSeriesFocus(bool& lost);
    // The value inputs' focus hook: two-dimensional links for snapshots.
    void SetValuesHook(bool snapshots);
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
