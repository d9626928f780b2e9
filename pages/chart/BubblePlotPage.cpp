/*
 * Gives the shared series editor what it needs for bubble charts: row names, chart defaults,
 * series proposals and the four page hooks. Opening hands over the hooks; the init hook creates
 * the page data, fills its series from the selection or the chart file, and builds the form from
 * them. Each frame and each message then wraps that data in a new set of editor hooks, so the data
 * has to stay at one address while the page is open. The exit hook acts on the exit action that
 * the last frame left in the data.
 */
#include "pages/chart/BubblePlotPage.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include "charts/records/SheetChart.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/ChartEditorParts.h"
#include "pages/frame/PageData.h"
#include "pages/frame/ThemeRows.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

// The order is shared with the field lists in CopySeriesInputToData and InitBubblePlotPPG, where
// text k of a section belongs to field k. Reordering the names here alone would store one row's
// link in another row's field.
template <>
const std::vector<std::string> PointSeriesPageData<BubblePlotData>::SeriesData::Options = {
    "Name", "Labels", "X Values", "Y Values", "Size Values"};

namespace {

const char* const kBubblePageName = "Edit Bubble Plot";
const char* const kBubbleFocusName = "BubblePlotPPG";

BubblePlotPPGData* BubbleDataOf(PropertyPage& page) { return TopPageData<BubblePlotPPGData>(page); }

// The count is the number of series made so far, so a count of 0 names the record "Series1".
// Labels are left as the record starts them, since a proposal takes only value columns.
BubblePlotData BubbleSeries(size_t count, std::string x, std::string y, std::string z)
{
    BubblePlotData record;
    record.Name = "Series" + std::to_string(count + 1);
    record.XValues = std::move(x);
    record.YValues = std::move(y);
    record.ZValues = std::move(z);
    return record;
}

} // namespace

BubblePlotPPGData::BubblePlotPPGData(const std::string& sheetName) : PointSeriesPageData(sheetName)
{
    Chart.Type = "BubblePlot";
    Chart.Legend.ChipSize = 5.0f;
    Format.GridlineX.PreferZero = false;
    Format.GridlineY.PreferZero = false;
    Format.GridlineX.MajorLine.Color = 0xD5D5D5;
    Format.GridlineY.MajorLine.Color = 0xD5D5D5;
    // The list calls back through the captured this, so the object must not move while sections
    // can be added.
    SeriesList.NewSectionFunc = [this](UILib::UIForm& form, SeriesData& series) { InitSeriesData(form, series); };
}

void BubblePlotPPGData::InitSeriesData(UILib::UIForm& form, SeriesData& series)
{
    AddSectionInputs(form, series, kBubbleFocusName);
}

bool BubblePlotPPGData::CopySeriesInputToData()
{
    const bool changed = CopySectionsToSeries([](const std::vector<std::string>& texts, BubblePlotData& s) {
        return CopyTextsToFields(texts, {&s.Name, &s.Labels, &s.XValues, &s.YValues, &s.ZValues});
    });
    // Set on every copy but not counted in the result, so this line alone never causes a rewrite
    // of the chart file.
    Format.GridlineY.Divisions = -1.0f;
    return changed;
}

std::vector<BubblePlotData> ProposeBubbleSeriesFromCells(const std::string& sheet, long c0, long r0, long c1, long r1)
{
    std::vector<BubblePlotData> series;
    if (c0 > c1)
        std::swap(c0, c1);
    if (r0 > r1)
        std::swap(r0, r1);
    if (r1 - r0 < 1)
        return series;
    // Only full groups count: with c0 = 1 and c1 = 7, series start at columns 1 and 4, and column
    // 7 is left because 7 + 2 is past c1.
    for (long column = c0; column + 2 <= c1; column += 3)
        series.push_back(BubbleSeries(series.size(), ChartEditorColumnLink(sheet, column, r0, r1),
                                      ChartEditorColumnLink(sheet, column + 1, r0, r1),
                                      ChartEditorColumnLink(sheet, column + 2, r0, r1)));
    return series;
}

std::vector<BubblePlotData> ProposeBubbleSeriesFromColumns(const DataSConfig& config,
                                                           const std::vector<std::array<long, 2>>& ranges)
{
    std::vector<long> columns;
    for (const std::array<long, 2>& range : ranges)
        for (long shown = std::min(range[0], range[1]); shown <= std::max(range[0], range[1]); ++shown)
            columns.push_back(shown);
    // Ranges may overlap, and unique drops only neighbouring duplicates, so the sort must come
    // first. Ranges {4, 2} and {3, 5} become 2, 3, 4, 5: one series from 2, 3 and 4, with 5 left
    // over.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::vector<BubblePlotData> series;
    // Adding to k instead of subtracting from the size keeps the unsigned test right for fewer
    // than two columns.
    for (size_t k = 0; k + 2 < columns.size(); k += 3) {
        auto link = [&](size_t at) {
            // Grouping follows the shown order; each position is turned into its stored column
            // only here. A first row of 0 asks for a link to the whole column.
            return ChartEditorColumnLink(config.Name, ChartEditorStoredColumn(config, columns[at]), 0, 0);
        };
        series.push_back(BubbleSeries(series.size(), link(k), link(k + 1), link(k + 2)));
    }
    return series;
}

void OpenBubblePlotPPG(std::string sheetName)
{
    OpenChartEditorPage(kBubblePageName, sheetName, &InitBubblePlotPPG, &DrawBubblePlotPPG, &UpdateBubblePlotPPG,
                        &ExitBubblePlotPPG);
}

void InitBubblePlotPPG(PropertyPage& page)
{
    auto* d = new BubblePlotPPGData(page.subject);
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";
    // An empty subject means a new chart. Without a usable selection Series stays empty, and the
    // form still gets one section to fill in.
    if (page.subject.empty()) {
        const ChartEditorSelection selection = CurrentChartEditorSelection();
        if (selection.kind == ChartEditorSelection::Cells)
            d->Series = ProposeBubbleSeriesFromCells(selection.sheet, selection.rect[0], selection.rect[1],
                                                     selection.rect[2], selection.rect[3]);
        else if (selection.kind == ChartEditorSelection::Columns && selection.config)
            d->Series = ProposeBubbleSeriesFromColumns(*selection.config, selection.columnRanges);
    } else {
        d->ChartPath = ChartEditorFilePath(page.subject);
        if (!d->ChartPath.empty())
            SheetChart().ReadChartFile(d->ChartPath, d->Chart, d->Series, d->Format);
    }
    // Comes after the series are filled, because the form copies their texts into its sections
    // once, while it is being built.
    BuildSeriesPageForm(page, *d, form, kBubbleFocusName,
                        [](const BubblePlotData& s) {
                            return std::array{&s.Name, &s.Labels, &s.XValues, &s.YValues, &s.ZValues};
                        });
}

namespace {

// The hooks hold references to the page and its data, so they are built for one call and not kept.
ChartEditorHooks BubbleHooks(PropertyPage& page, BubblePlotPPGData& d)
{
    return CanvasSeriesPageHooks(page, d, kBubbleFocusName);
}

} // namespace

void DrawBubblePlotPPG(PropertyPage& page, float, float)
{
    if (BubblePlotPPGData* d = BubbleDataOf(page))
        DrawChartEditor(page, BubbleHooks(page, *d));
}

int UpdateBubblePlotPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    BubblePlotPPGData* d = BubbleDataOf(page);
    if (!d)
        return arguments.empty() ? 0 : 1;
    return UpdateChartEditor(page, message, arguments, BubbleHooks(page, *d));
}

void ExitBubblePlotPPG(PropertyPage& page)
{
    // Four or more proposed series take this theme; three keep the chart's own.
    ExitCanvasSeriesPage<BubblePlotPPGData>(page, kBubbleFocusName, 3, {0x27D200, 0x3BFFD3, 0x0092FF, 0xF20082});
}

} // namespace Blocks
