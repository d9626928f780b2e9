/*
 * Runs the page that makes or edits a scatter chart. Init puts a ScatterPlotPPGData on the page's
 * data stack and fills its Series, from the current selection when page.subject is empty and from
 * the chart file otherwise; Draw and Update then find that same object through ScatterDataOf.
 * ThreeD has to be settled before the file is read, because reading, writing and the gridline
 * reset all choose between Format and Format3D by it. Draw and Update pass the shared chart editor
 * code a new set of hooks on each call, through which it rereads and writes the chart.
 */
#include "pages/chart/ScatterPlotPage.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "charts/records/SheetChart.h"
#include "interaction/editors/ChartInput.h"
#include "pages/chart/ChartEditorParts.h"
#include "pages/frame/PageData.h"
#include "pages/frame/ThemeRows.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

// The length of this list sizes a section's Texts, Inputs and HadFocus, and its order binds them
// to the record's fields. A change here must be made in CopySeriesInputToData and in the field
// list of InitScatterPlotPPG as well.
template <>
const std::vector<std::string> PointSeriesPageData<ScatterPlotData>::SeriesData::Options = {"Name", "Labels", "X Values",
                                                                                          "Y Values"};

namespace {

const char* const kScatterPageName = "Edit Scatter Plot";
const char* const kScatterFocusName = "ScatterPlotPPG";
const char* const kScatter3DType = "ScatterPlot3D";

ScatterPlotPPGData* ScatterDataOf(PropertyPage& page) { return TopPageData<ScatterPlotPPGData>(page); }

// count is the number of series made so far, so the first, with count 0, is named "Series1".
// Labels stays empty, since a proposal has no column for them.
ScatterPlotData ScatterSeries(size_t count, const std::string& x, std::string y)
{
    ScatterPlotData record;
    record.Name = "Series" + std::to_string(count + 1);
    record.XValues = x;
    record.YValues = std::move(y);
    return record;
}

// Whether the chart sheet of that name is a 3-D scatter chart.
bool IsScatter3DSheet(const std::string& sheetName)
{
    SheetManager* sheets = SMGR();
    // An empty name, a missing manager and a sheet without configuration all count as 2-D.
    ChartSConfig* config = sheets && !sheetName.empty() ? sheets->GetHSheetP(sheetName) : nullptr;
    return config && config->Type == kScatter3DType;
}

} // namespace

ScatterPlotPPGData::ScatterPlotPPGData(const std::string& sheetName) : PointSeriesPageData(sheetName)
{
    Chart.Type = "ScatterPlot";
    Format.GridlineX.PreferZero = false;
    Format.GridlineY.PreferZero = false;
    // The function keeps a pointer to this object, which stays valid because the base class
    // forbids copying.
    SeriesList.NewSectionFunc = [this](UILib::UIForm& form, SeriesData& series) { InitSeriesData(form, series); };
}

void ScatterPlotPPGData::InitSeriesData(UILib::UIForm& form, SeriesData& series)
{
    AddSectionInputs(form, series, kScatterFocusName);
}

bool ScatterPlotPPGData::CopySeriesInputToData()
{
    const bool changed = CopySectionsToSeries([](const std::vector<std::string>& texts, ScatterPlotData& s) {
        // Fields are matched by position: texts[2], the "X Values" input, goes to XValues.
        return CopyTextsToFields(texts, {&s.Name, &s.Labels, &s.XValues, &s.YValues});
    });
    (ThreeD ? Format3D.GridlineY : Format.GridlineY).Divisions = -1.0f;
    // The Divisions reset above happens on every call and is not counted in the result, so a call
    // that returns false has still written it.
    return changed;
}

void ScatterPlotPPGData::ReadChart()
{
    // Init leaves the path empty for a new chart, so a reread there keeps the proposed series.
    if (ChartPath.empty())
        return;
    if (ThreeD)
        SheetChart().ReadChartFile(ChartPath, Chart, Series, Format3D);
    else
        SheetChart().ReadChartFile(ChartPath, Chart, Series, Format);
}

void ScatterPlotPPGData::WriteChart(const std::string& sheet)
{
    if (ThreeD) {
        // The sheet keeps its kind even when its file was missing or named another.
        Chart.Type = kScatter3DType;
        SheetChart().UpdateChartSheet(sheet, "Canvas", Chart, Series, Format3D, false);
    } else {
        SheetChart().UpdateChartSheet(sheet, "Canvas", Chart, Series, Format, false);
    }
}

// Corners may come in either order. Columns 3 to 1 with rows 9 to 2 become columns 1 to 3 and rows
// 2 to 9: column 1 gives the x link, column 2 is "Series1" and column 3 is "Series2".
std::vector<ScatterPlotData> ProposeScatterSeriesFromCells(const std::string& sheet, long c0, long r0, long c1,
                                                           long r1)
{
    std::vector<ScatterPlotData> series;
    if (c0 > c1)
        std::swap(c0, c1);
    if (r0 > r1)
        std::swap(r0, r1);
    // One row makes a single point, which is not taken as a series.
    if (r1 - r0 < 1)
        return series;
    const std::string x = ChartEditorColumnLink(sheet, c0, r0, r1);
    // With a single column c0 + 1 is already past c1, so the loop adds nothing and the result is
    // empty.
    for (long column = c0 + 1; column <= c1; ++column)
        series.push_back(ScatterSeries(series.size(), x, ChartEditorColumnLink(sheet, column, r0, r1)));
    return series;
}

std::vector<ScatterPlotData> ProposeScatterSeriesFromColumns(const std::string& sheet,
                                                             const std::vector<std::array<long, 2>>& ranges)
{
    // The links name shown positions: the chart reads a data sheet's columns
    // through its column order.
    std::vector<long> columns;
    // Ranges may run backwards, overlap or hold negative positions, which are dropped. {3, 1} and
    // {2, 4} collect 1, 2, 3, 2, 3, 4; sorted and without repeats that is 1 to 4, so column 1
    // gives x and three series follow.
    for (const std::array<long, 2>& range : ranges)
        for (long shown = std::min(range[0], range[1]); shown <= std::max(range[0], range[1]); ++shown)
            if (shown >= 0)
                columns.push_back(shown);
    std::sort(columns.begin(), columns.end());
    // std::unique drops equal neighbours only, so the sort has to come first.
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::vector<ScatterPlotData> series;
    if (columns.empty())
        return series;
    // Rows 0 and 0 ask for the whole column. A single selected column gives x but no series.
    const std::string x = ChartEditorColumnLink(sheet, columns[0], 0, 0);
    for (size_t k = 1; k < columns.size(); ++k)
        series.push_back(ScatterSeries(series.size(), x, ChartEditorColumnLink(sheet, columns[k], 0, 0)));
    return series;
}

void OpenScatterPlotPPG(std::string sheetName)
{
    OpenChartEditorPage(kScatterPageName, sheetName, &InitScatterPlotPPG, &DrawScatterPlotPPG, &UpdateScatterPlotPPG,
                        &ExitScatterPlotPPG);
}

void InitScatterPlotPPG(PropertyPage& page)
{
    auto* d = new ScatterPlotPPGData(page.subject);
    // The later calls reach the data through this stack, so it is pushed before anything else is
    // built.
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";
    // A selection that is neither cells nor columns leaves Series empty, and the form is built
    // from that.
    if (page.subject.empty()) {
        const ChartEditorSelection selection = CurrentChartEditorSelection();
        if (selection.kind == ChartEditorSelection::Cells)
            d->Series = ProposeScatterSeriesFromCells(selection.sheet, selection.rect[0], selection.rect[1],
                                                      selection.rect[2], selection.rect[3]);
        else if (selection.kind == ChartEditorSelection::Columns)
            d->Series = ProposeScatterSeriesFromColumns(selection.sheet, selection.columnRanges);
    } else {
        // The kind comes from the sheet's configuration and not from the file, and is needed
        // first: ReadChart picks the format record by it.
        d->ThreeD = IsScatter3DSheet(page.subject);
        if (d->ThreeD)
            d->Chart.Type = kScatter3DType;
        d->ChartPath = ChartEditorFilePath(page.subject);
        d->ReadChart();
    }
    // Done after the read, so that an existing chart's own colours are the ones set.
    SetCurrentTheme(d->Chart.ColorTheme, d->Chart.ColorHighlights, d->Chart.ColorSmooth, kScatterFocusName);

    BuildSeriesPageForm(page, *d, form, kScatterFocusName,
                        [](const ScatterPlotData& s) {
                            // Pointers in the order of Options, the same order
                            // CopySeriesInputToData writes back in.
                            return std::array{&s.Name, &s.Labels, &s.XValues, &s.YValues};
                        });
}

namespace {

// The two functions set here hold references to page and d, so the hooks must not outlive either.
// They are built for one call and then dropped.
ChartEditorHooks ScatterHooks(PropertyPage& page, ScatterPlotPPGData& d)
{
    ChartEditorHooks hooks = CanvasSeriesPageHooks(page, d, kScatterFocusName);
    hooks.write = [&page, &d] { d.WriteChart(page.subject); };
    hooks.reread = [&d] { d.ReadChart(); };
    return hooks;
}

} // namespace

void DrawScatterPlotPPG(PropertyPage& page, float, float)
{
    if (ScatterPlotPPGData* d = ScatterDataOf(page))
        DrawChartEditor(page, ScatterHooks(page, *d));
}

int UpdateScatterPlotPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    ScatterPlotPPGData* d = ScatterDataOf(page);
    // Without page data there is nothing to update: a message with arguments is answered 1, one
    // without is answered 0.
    if (!d)
        return arguments.empty() ? 0 : 1;
    return UpdateChartEditor(page, message, arguments, ScatterHooks(page, *d));
}

void ExitScatterPlotPPG(PropertyPage& page)
{
    ExitCanvasSeriesPage<ScatterPlotPPGData>(page, kScatterFocusName, 2, {0x111111, 0x00FF76, 0x00B4FF, 0xF20082});
}

} // namespace Blocks
