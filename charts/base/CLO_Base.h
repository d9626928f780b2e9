// The base of every chart layout: binds the layout to its chart sheet, keeps
// the chart record and the display state the drawers read, the sheet
// references the chart has read, and the save path of a chart.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "data/records/ChartBase.h"
#include "data/records/ChartScales.h"
#include "data/records/TextList.h"
#include "data/values/IO_Datetimes.h"
#include "data/frames/IO_Frad.h"
#include "formula/parse/Coordinate.h"
#include "formula/parse/ParseD.h"
#include "data/values/FormatCode.h"

namespace Blocks {
class ChartSConfig;
class DataSConfig;
} // namespace Blocks
struct DashPaneSync;
namespace ChartSeries {
struct LinkRead;
}

class CLO_Base {
public:
    CLO_Base(Blocks::ChartSConfig* config, int paneId);
    virtual ~CLO_Base();
    CLO_Base(const CLO_Base&) = delete;
    CLO_Base& operator=(const CLO_Base&) = delete;

    // Frame settings of the dashboard pane that shows the chart: padding as a
    // share of the smaller pane side, and content filling the pane.
    struct DPaneData {
        float Pad = 0.0f;
        bool PaneStretch = true;
        bool PaneChanged = true;
        // Takes the pane's padding and the dashboard's stretch choice;
        // PaneChanged is set when either differs.
        void Sync(const DashPaneSync& pane);
    };

    // Back to an empty, unread chart before a complete rebuild; derived
    // layouts reset their own state and call this one.
    virtual void Reset();
    // Reads the chart file and data; the base only marks the layout loaded and up to date.
    virtual void Init();
    virtual void FullUpdate() {}
    virtual bool UpdateTimeSeriesIndex(long index, float blend) { return false; }
    virtual void UpdateLegend(bool, bool) {}
    // Messages a canvas passes on; false when not handled.
    virtual bool LinkedUpdate(const std::vector<std::string>& args) { return false; }
    virtual CLO_Base* GetSelf() { return this; }
    // Lets go of the dataframe files the layout reads.
    virtual void Unlink();
    virtual void Relink() {}
    // The overlay and its texts; a layout that has not read its chart keeps them.
    virtual void ToggleOverlay()
    {
        if (Initialized)
            Overlay = !Overlay;
    }
    virtual void ToggleOverlayText()
    {
        if (Initialized)
            OverlayText = !OverlayText;
    }
    virtual void SetOverlay(bool on)
    {
        if (Initialized)
            Overlay = on;
    }
    virtual void SetOverlayText(bool on)
    {
        if (Initialized)
            OverlayText = on;
    }
    virtual void RenameSheetRefs(const std::string& oldName, const std::string& newName) {}
    virtual void DeleteSheetRefs(const std::string& name) {}
    // Takes the frame settings of the dashboard pane showing the chart; with
    // full, a pane whose content was replaced reads the chart again. The
    // pane's request is cleared in every case.
    virtual void SyncDashPane(DashPaneSync& pane, bool full);
    // Writes the chart file; false when the write failed.
    virtual bool WriteToChartFile() { return true; }

    // With now false on a shown layout only records a deferred save. A chart
    // whose file did not read keeps that file until the user changes it.
    void SaveChart(bool now);
    // Records how reading the chart file went: a file that is there but does
    // not read is kept as it is on disk (KeepUnreadFile) and StatusText says so.
    void NoteChartFileRead(bool read);
    void UpdateTitle(const std::string& title);
    // Some source reference overlaps some changed coordinate; never for an empty list.
    bool HasCoordOverlap(const std::vector<Blocks::Coordinate>& changed) const;
    // The sheet in the source references is renamed, or its references dropped.
    void RenameBase(const std::string& oldName, const std::string& newName);
    void DeleteBase(const std::string& name);

    // ---- Series shared between the layouts of one chart ----

    // The chart sheet's layout and those of the dashboard panes showing the
    // chart read the same links into the same lists. A layout of the same
    // kind and chart that read these links and has seen every change of
    // their cells since lends what it read (see TakeReading); null when
    // there is none, and then the layout reads the links itself.
    const CLO_Base* SeriesLender(const std::vector<std::string>& links) const;
    // Takes what the lender's reading gave besides the series: the sources,
    // the extremes, the longest series and the link error.
    void TakeReading(const CLO_Base& lender);
    // Keeps the links just read and what reading them gave, for the other
    // layouts of the chart to take.
    void KeepReading(std::vector<std::string> links);

    // ---- Axis ranges, ticks and labels (axes 'x', 'y', 'z') ----

    // No axis list grows past this many ticks, whatever units the user set.
    static constexpr size_t MaxAxisTicks = kMostAxisTicks;

    void ResetGlobalMinMax();
    // NaN values and axes other than 'x', 'y' and 'z' change nothing.
    void UpdateGlobalMinMax(double value, char axis);
    void UpdateGlobalMinMax(double low, double high, char axis);
    // Range, units, ticks and labels of an axis from the values read and the
    // user's grid choices; the automatic results are written back into grid.
    void UpdateAxisGrid(char axis, GridOptions& grid, const std::string& labelFormat,
                        const TextList& categoryLabels);
    // Only the labels of the axis' current major ticks.
    void UpdateAxisLabelFormat(char axis, GridOptions& grid, const std::string& labelFormat,
                               const TextList& categoryLabels);
    // The interval from one day serial to another in months ('M'), years ('Y')
    // or days (any other unit); partial months and years count by their own length.
    double GetRangeInBaseUnits(char unit, double from, double to);
    // Places a date linearly in months or years between from and to.
    void AdjustVal(double& value, char unit, double from, double to, double span);
    std::string GetFormattedValue(const double& value, const std::string& format);
    // Copies the legacy axis bounds of the chart details into the given grids.
    static void DEPRC_AxisBounds(const ChartBase& details, GridOptions* x, GridOptions* y, GridOptions* z);
    static std::vector<float> GetSeriesPerc(const std::vector<double>& values);
    static std::vector<float> GetSeriesPerc(const std::vector<double>& values, double total);

    // ---- Series texts: constant arrays ={...}, links =Sheet!A1:B2, plain text ----

    // 1 for a constant array, 2 for a link, 0 for plain text.
    static int GetType(const std::string& text);
    // The number in a cell's value text: the whole text must be the number
    // (a leading '.' reads as "0."); anything else gives the null NaN.
    static double CellNumber(const std::string& valueText);
    // The values of a constant array, each widening the range of axis 'x',
    // 'y' or 'z'; at most ValueCap of them when ValueCap is not negative.
    std::vector<double> ConstantArrayValues(const std::string& text, char axis);
    // The items of a constant array, quotes dropped; ={} gives one empty item.
    static std::vector<std::string> ConstantArrayLabels(const std::string& text);
    // Keeps the parse of a link; the same link is parsed once.
    void SetCurrentParse(const std::string& link);
    // References to a renamed sheet follow it; those to a deleted sheet become
    // "#REF!". True when the link changed; texts that are no links never do.
    static bool ApplyRenameSheetRef(std::string& text, const std::string& oldName, const std::string& newName);
    static bool ApplyDeleteSheetRef(std::string& text, const std::string& name);
    // References into `sheet` follow its rows (axis 1) or columns (axis 0)
    // inserted or deleted: indices renumbered through oldToNew, those wholly
    // in the deleted spans lost as "#REF!". True when the link changed.
    static bool ApplyLinesMovedRef(std::string& text, const std::string& sheet, int axis,
                                   const std::vector<int64_t>& oldToNew,
                                   const std::vector<std::pair<int64_t, int64_t>>& deleted);
    // The value texts a link points at, into LinkLabels: the first column of
    // a tall range, else the first row; maxCount below 0 reads all.
    void GetSheetLinkValues(const std::string& link, int maxCount);
    // GetSheetLinkValues, with the texts handed over (LinkLabels is left empty).
    std::vector<std::string> GetSheetLinkStrings(const std::string& link, int maxCount);
    // The numbers a link points at, into LinkValues (and a label per value
    // into LinkLabels); gives the smallest and largest number read.
    std::pair<double, double> GetSheetLinkDoubles(const std::string& link, int maxCount, bool withLabels);
    // The cell string of the first cell a link points at in a worksheet.
    std::string GetSheetLinkTopLeftCell(const std::string& link);
    // A link shows the value of its first cell; other texts show themselves.
    std::string GetSeriesName(const std::string& text);
    // The number format code of the first cell or dataframe column a link points at.
    std::string GetSeriesFormat(const std::string& text);
    // The value kind of the first cell or dataframe column a link points at:
    // 1 number, 2 date, 0 text, -1 unknown.
    int GetSeriesType(const std::string& text);
    // The numbers a link points at as rows of columns, into GridValues and
    // (withLabels) GridLabels; at most maxColumns columns when it is not negative.
    std::pair<double, double> GetSheetLinkDoublesGrid(const std::string& link, int maxColumns,
                                                      bool withLabels = true);
    // The numbers of a series text as rows (one row for a constant array);
    // the texts of the numbers are made only when labels asks for them.
    std::vector<std::vector<double>> GetSeriesGrid(const std::string& series, char axis,
                                                   std::vector<std::vector<std::string>>* labels);
    // Every number a link points at, with their smallest and largest.
    std::vector<double> GetSheetLinkDoubleValues(const std::string& link, double& min, double& max);
    // Connects the dataframe reader to a data sheet (ActiveFrad then points at
    // it); UnsetFradPtr closes it again.
    void SetFradPtr(const std::string& sheetName);
    void UnsetFradPtr();
    // The numbers of a series text; axis 'x', 'y' or 'z' widens that axis.
    std::vector<double> GetSeriesValues(const std::string& series, char axis, std::vector<std::string>* labels);
    // The label texts of a series, cut or filled to count when count is not negative.
    std::vector<std::string> GetSeriesLabels(const std::string& text, int count);
    // GetSeriesLabels as one list, the texts a table gives packed as they are read.
    TextList GetSeriesLabelList(const std::string& text, int count);
    // How many rows of a data sheet column's cells are copied at a time
    // while its texts are read.
    static inline uint64_t TextSliceRows = 65536;
    // The sources of the chart on a chart sheet, from the layout of its pane
    // (made when the sheet has none yet); none for any other sheet.
    static std::vector<Blocks::Coordinate> GetSources(const std::string& chartSheetName);
    // Sources hold each sheet reference once; single cells compare by corner.
    void AddSourceCoord(const Blocks::Coordinate& reference);
    void RemoveSourceCoord(const Blocks::Coordinate& reference);

    // ---- Time steps of an animated chart, and trend lines ----

    // Time values, labels and format from the animation's time-values text,
    // and the step of the current frame; read without the value cap.
    void GetTSFromDetails();
    // With time steps taken from the series grids, raises the step count to
    // at least count and numbers the steps; gives the blend fraction.
    float AdjustTSCount(long count);
    // Step index and blend of the current animation frame over the steps.
    void UpdateTSIndexAndBlend();
    // The text of a time step; empty outside the steps.
    std::string GetTSValueString(long index, bool blankUnlabeled);
    std::string GetCurrentTSValueString() { return GetTSValueString(static_cast<long>(TSIndex), false); }
    // Least-squares line y = c0 + c1 x; with useNulls a pair holding NaN still
    // counts as a point (at 0, 0).
    static void SolveLinear(const std::vector<double>& x, const std::vector<double>& y,
                            std::vector<double>& coefficients, double& rSquared, bool useNulls);
    // The null NaN when fewer than two coefficients are given.
    static double PredictLinear(const std::vector<double>& coefficients, double x);
    static double InverseLinear(const std::vector<double>& coefficients, double y);

    Blocks::ChartSConfig* Config = nullptr;
    std::string ChartFile;
    std::string SheetName;
    int32_t PaneID = -1;
    std::string PaneName;
    std::string ClassName = "CLO_Base";
    ChartBase Details;
    bool Overlay = false;
    bool OverlayText = false;
    // The layout options were edited; the drawer lays the chart out again.
    bool LayoutChanged = false;
    // 1 while the plot is drawn by the GPU chart renderer.
    int32_t VUIDraw = 0;
    std::vector<int32_t> LegendColors;
    std::vector<std::string> LegendLabels;
    bool LegendChanged = true;
    std::string TitleText;
    // Most values (or grid columns) one series reading takes; -1 for no limit.
    int32_t ValueCap = -1;
    std::vector<double> TSValues;
    std::vector<std::string> TSLabels;
    std::string TSFormat;
    // The time steps come from the series grids (the chart has no time values).
    bool TSFromSeries = false;
    bool TitleChanged = true;
    int64_t TSCount = 0;
    int64_t TSIndex = 0;
    float TSBlend = 0.0f;
    // Build-up animation position, 0 to 1 (complete).
    float AnimProgress = 1.0f;
    // The chart can be animated without time values (set by the layouts that
    // can); Reset keeps it.
    bool Animatable = false;
    DPaneData PaneData;
    bool Initialized = false;
    bool Modified = false;
    // The deferred save holds a user's edit, so it becomes an undo step.
    bool UserModified = false;
    bool EvalUpdate = true;
    std::string UpdateMessage = "UpdateChart";
    std::vector<Blocks::Coordinate> Sources;
    ParseD CurrentParse;
    std::string CurrentParseText;
    // A dataframe link could not be read.
    bool LinkError = false;
    // Why the file on disk was not read and is kept; empty when it was read.
    std::string StatusText;
    // Why the data the links gave cannot be drawn as the user means it (set by
    // the layout's Init, drawn in the chart area); empty when it can.
    std::string DataNotice;
    // Saves leave the file alone until the user changes the chart.
    bool KeepUnreadFile = false;
    std::vector<double> LinkValues;
    std::vector<std::string> LinkLabels;
    IO_Frad Frad;
    // Frad while it is connected for a reading, else null.
    IO_Frad* ActiveFrad = nullptr;
    std::vector<std::vector<double>> GridValues;
    std::vector<std::vector<std::string>> GridLabels;

    // The date codes the number format page offers, month-first and
    // day-first, with the sample text it shows for each (same index).
    static const std::vector<std::string> DTFormatsUS;
    static const std::vector<std::string> DateCodesUS;
    static const std::vector<std::string> DTFormatsUK;
    static const std::vector<std::string> DateCodesUK;

    std::array<double, 3> GlobalMin{DBL_MAX, DBL_MAX, DBL_MAX};
    std::array<double, 3> GlobalMax{-DBL_MAX, -DBL_MAX, -DBL_MAX};
    int32_t MaxSeriesLength = 0;
    std::array<std::vector<double>, 3> MajorTicks;
    std::array<std::vector<double>, 3> MinorTicks;
    std::array<std::vector<std::string>, 3> TickLabels;
    // The widest label of each axis, which the drawer measures.
    std::array<std::string, 3> LabelSamples;
    FormatCode NumFormat;
    IO_Datetimes::DateTimeSpec DateSpec;
    std::string DateSpecCode;
    IO_Datetimes::DateTime ScratchTime;

private:
    // The links the series were read from, and the reading's sources,
    // extremes, longest series and link error as they were just after it.
    struct LinkReading {
        std::vector<std::string> Links;
        std::vector<Blocks::Coordinate> Sources;
        std::array<double, 3> GlobalMin{DBL_MAX, DBL_MAX, DBL_MAX};
        std::array<double, 3> GlobalMax{-DBL_MAX, -DBL_MAX, -DBL_MAX};
        int32_t MaxSeriesLength = 0;
        bool LinkError = false;
    };
    LinkReading Reading;
    // Every fetched row of a single cell or rectangular worksheet reference.
    static std::vector<std::vector<std::string>> WorksheetRows(const Blocks::Coordinate& reference, int kind);
    // The project's sheets as the shared series reader reaches them.
    class ProjectSheets;
    // A link's values and labels into LinkValues and LinkLabels, its references into the sources.
    void TakeLinkRead(ChartSeries::LinkRead& read);
    // Connects the reader to the data sheet of a reference and finds the
    // stored column and view row of its first cell; false (LinkError set) when
    // the sheet has no configuration.
    bool FrameTopLeft(const Blocks::Coordinate& reference, Blocks::DataSConfig*& config, int64_t& row,
                      int64_t& column);
    void DateAxisTicks(GridOptions& grid, double lo, double hi, int divisions, std::vector<double>& majors,
                       std::vector<double>& minors);
    std::string TickLabel(double value, const std::string& labelFormat);
    void UpdateLabelSample(int axisIndex);
};
