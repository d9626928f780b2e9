/*
 * Runs the page that creates or edits a bubble chart. Opening it registers the callbacks;
 * initialisation fills the series from the selected cells or columns, or from an existing chart's
 * file, and puts their texts into form sections. While the page is open, drawing and updates go
 * through the shared chart editor with hooks that point into the page's data. On exit the page
 * either builds a new chart, asks for an update of the edited one or does neither, and then
 * deletes its data.
 */
#include "pages/BubblePlotPage.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "charts/SheetChart.h"
#include "interaction/ChartInput.h"
#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "pages/ChartEditorParts.h"
#include "pages/PageData.h"
#include "pages/ThemeRows.h"
#include "sheets/DataSConfig.h"
#include "sheets/SConfig.h"
#include "sheets/SheetManager.h"
#include "ui/core/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

// The order is a contract: the position of a label here is the index of its text in a section, of
// the field CopySeriesInputToData writes and of the text InitBubblePlotPPG fills.
const std::vector<std::string> BubblePlotPPGData::SeriesData::Options = {"Name", "Labels", "X Values", "Y Values",
                                                                         "Size Values"};

namespace {

const char* const kBubblePageName = "Edit Bubble Plot";
const char* const kBubbleFocusName = "BubblePlotPPG";

BubblePlotPPGData* BubbleDataOf(PropertyPage& page) { return TopPageData<BubblePlotPPGData>(page); }

// The name counts from one, so a count of 0 gives "Series1". Labels are not set here.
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

BubblePlotPPGData::BubblePlotPPGData(const std::string& sheetName) : SheetName(sheetName), Chart("", "")
{
    Chart.Type = "BubblePlot";
    Chart.Layout.HasChartBorder = true;
    Chart.Layout.ChartBorder.Color = 0xCDCDCD;
    Chart.Legend.ChipSize = 5.0f;
    Format.GridlineX.PreferZero = false;
    Format.GridlineY.PreferZero = false;
    Format.GridlineX.MajorLine.Color = 0xD5D5D5;
    Format.GridlineY.MajorLine.Color = 0xD5D5D5;
    // The callback captures this, so the object must stay at one address for as long as the list
    // can add sections. InitBubblePlotPPG allocates it on the heap and passes it around by
    // pointer.
    SeriesList.NewSectionFunc = [this](UILib::UIForm& form, SeriesData& series) { InitSeriesData(form, series); };
    Snapshot.StyleNames = {"Reveal", "Snapshots"};
    // These entries run parallel to StyleNames: the first style goes without time values, which
    // matches CopySeriesInputToData clearing them for choice 0.
    Snapshot.HideTimeValues = {true, false};
}

void BubblePlotPPGData::InitSeriesData(UILib::UIForm& form, SeriesData& series)
{
    if (SeriesData::Options.empty())
        return;
    // This is only a starting name; for series proposed or read from a file, InitBubblePlotPPG
    // overwrites it.
    series.Texts[0] = "Series" + std::to_string(SeriesList.Sections.size());
    for (size_t i = 0; i < SeriesData::Options.size(); ++i) {
        UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(form, series.Texts[i], SeriesData::Options[i]);
        item->paddingTopText = item->paddingRightText = item->paddingBottomText = "1";
        StyleChartEditorInput(*item, std::string(kBubbleFocusName) + "_" + SheetName + "_" + std::to_string(InputCounter));
        // The counter is part of the focus name, so inputs added later do not share a name with
        // earlier ones. It restarts at 0 before it could overflow.
        InputCounter = InputCounter == std::numeric_limits<uint64_t>::max() - 1 ? 0 : InputCounter + 1;
        UILib::UIFormTextInput& input = item->inner;
        // Only the name and the labels get their focus handler here. The three value fields, from
        // index 2 on, get theirs from SetValueInputHooks below, because it depends on whether the
        // chart has a time series.
        if (i == 0)
            input.EnterFocus = &EnterChartInputFocus_Txt;
        else if (i == 1)
            input.EnterFocus = &EnterChartInputFocus_1DTxt;
        series.Inputs[i] = &input;
        if (i + 1 < SeriesData::Options.size())
            UILib::AddSpacer(form, 9.0f);
    }
    SetValueInputHooks(series.Inputs, 2, Chart.Animation.HasTimeSeries);
}

// Brings the chart's records into line with what the form holds and returns whether anything
// differed, so that a caller can tell when a redraw is worthwhile.
bool BubblePlotPPGData::CopySeriesInputToData()
{
    bool changed = false;
    const size_t n = SeriesList.Sections.size();
    // The section list decides the count: records without a section are cut off, and new sections
    // get empty records to be filled below.
    if (Series.size() != n) {
        Series.resize(n);
        changed = true;
    }
    for (size_t i = 0; i < n; ++i) {
        BubblePlotData& s = Series[i];
        const std::vector<std::string>& t = SeriesList.Sections[i]->Texts;
        std::string* fields[] = {&s.Name, &s.Labels, &s.XValues, &s.YValues, &s.ZValues};
        for (size_t k = 0; k < t.size() && k < std::size(fields); ++k)
            if (*fields[k] != t[k]) {
                *fields[k] = t[k];
                changed = true;
            }
    }
    // Without a style control the last known style is used. Style 0 or less wants no time values,
    // so the stored ones are cleared while the text stays in TimeValuesText for a later switch
    // back.
    const int style = Snapshot.StyleChoice ? Snapshot.StyleChoice->selected : Snapshot.LastStyle;
    const std::string wanted = style <= 0 ? std::string() : Snapshot.TimeValuesText;
    if (Chart.Animation.TimeValues != wanted) {
        Chart.Animation.TimeValues = wanted;
        changed = true;
    }
    // This is set on every call and does not count as a change.
    Format.GridlineY.Divisions = -1.0f;
    return changed;
}

// Stops at the first section that reports a focus change; the sections after it are not asked
// until the next call.
bool BubblePlotPPGData::TrackSeriesFocus(bool& lost)
{
    for (auto& section : SeriesList.Sections)
        if (TakeInputFocusChange(section->Inputs, section->HadFocus, lost))
            return true;
    return false;
}

// Switches the value inputs of the existing sections, from index 2 on. Sections added later choose
// their hooks in InitSeriesData.
void BubblePlotPPGData::SetValuesHook(bool snapshots)
{
    for (auto& section : SeriesList.Sections)
        SetValueInputHooks(section->Inputs, 2, snapshots);
}

// Takes the columns of a cell block three at a time as X, Y and size. Columns 1 to 7 give two
// series, 1-2-3 and 4-5-6, and column 7 is left out. The corners may come in any order.
std::vector<BubblePlotData> ProposeBubbleSeriesFromCells(const std::string& sheet, long c0, long r0, long c1, long r1)
{
    std::vector<BubblePlotData> series;
    if (c0 > c1)
        std::swap(c0, c1);
    if (r0 > r1)
        std::swap(r0, r1);
    // A single row proposes nothing; at least two rows are needed.
    if (r1 - r0 < 1)
        return series;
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
    // Ranges may overlap or run backwards, so the columns are sorted and made unique before
    // grouping. Ranges 5-3 and 4-6 give 3, 4, 5, 6: one series from 3, 4, 5, with 6 left over.
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    std::vector<BubblePlotData> series;
    for (size_t k = 0; k + 2 < columns.size(); k += 3) {
        // The grouping works on the positions as shown; each is translated to its stored column
        // only when the link is made, so series follow the order on screen.
        auto link = [&](size_t at) {
            return ChartEditorColumnLink(config.Name, ChartEditorStoredColumn(config, columns[at]), 0, 0);
        };
        series.push_back(BubbleSeries(series.size(), link(k), link(k + 1), link(k + 2)));
    }
    return series;
}

void OpenBubblePlotPPG(std::string sheetName)
{
    PropertyPage* page = OpenChartEditorPage(kBubblePageName, sheetName);
    if (!page)
        return;
    page->InitFunction = &InitBubblePlotPPG;
    page->ExitFunction = &ExitBubblePlotPPG;
    page->DrawFunction = &DrawBubblePlotPPG;
    page->UpdateFunction = &UpdateBubblePlotPPG;
}

// An empty subject means a new chart, whose series are proposed from the current selection;
// otherwise the subject names the chart to edit.
void InitBubblePlotPPG(PropertyPage& page)
{
    auto* d = new BubblePlotPPGData(page.subject);
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";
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
    d->SeriesList.InitSectionList(form, "Chart Data", true, "");
    // One section is added up front so that the form has a blank one even without series. The loop
    // then adds a section only when another series follows, so three series end with exactly three
    // sections.
    d->SeriesList.AddSection();
    for (size_t i = 0; i < d->Series.size(); ++i) {
        // The inputs are bound to these strings: assign in place.
        std::vector<std::string>& texts = d->SeriesList.Sections[i]->Texts;
        const BubblePlotData& s = d->Series[i];
        texts[0] = s.Name;
        texts[1] = s.Labels;
        texts[2] = s.XValues;
        texts[3] = s.YValues;
        texts[4] = s.ZValues;
        if (i + 1 < d->Series.size())
            d->SeriesList.AddSection();
    }

    d->TitleInput = AddChartEditorTitle(*form, d->Chart.Title,
                                        std::string(kBubbleFocusName) + "_" + page.subject + "_" + "_Title");
    // Remembers the title as loaded, so the editor hooks have a value to compare later edits with.
    d->LastTitle = d->Chart.Title;
    d->Snapshot.TimeValuesText = d->Chart.Animation.TimeValues;
    d->Snapshot.MakeSection(form, d->Chart.Animation.HasTimeSeries ? 1 : 0, "9");
}

namespace {

// The hooks hold pointers into the page data, so they are built anew for each draw or update and
// must not outlive it.
ChartEditorHooks BubbleHooks(PropertyPage& page, BubblePlotPPGData& d)
{
    ChartEditorHooks hooks = SeriesEditorHooks(page, d, kBubbleFocusName, "Canvas", d.Chart, d.Series, d.Format, d.ChartPath,
                                               &BubblePlotPPGData::SeriesData::Texts);
    hooks.titleInput = d.TitleInput;
    hooks.titleFocus = &d.TitleHadFocus;
    hooks.lastTitle = &d.LastTitle;
    hooks.exitMode = &d.ExitAction;
    return hooks;
}

} // namespace

void DrawBubblePlotPPG(PropertyPage& page, float, float)
{
    if (BubblePlotPPGData* d = BubbleDataOf(page))
        DrawChartEditor(page, BubbleHooks(page, *d));
}

// Without page data, a message with arguments still returns 1 and one without returns 0.
int UpdateBubblePlotPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    BubblePlotPPGData* d = BubbleDataOf(page);
    if (!d)
        return arguments.empty() ? 0 : 1;
    return UpdateChartEditor(page, message, arguments, BubbleHooks(page, *d));
}

// ExitAction 0 builds a new chart from the page, and 1 sends an update for the chart being edited,
// provided it has a name. Other values do neither. The data is deleted last on every route,
// because both branches still read it.
void ExitBubblePlotPPG(PropertyPage& page)
{
    BubblePlotPPGData* d = BubbleDataOf(page);
    if (d && d->ExitAction == 0) {
        d->Chart.Legend.Show = true;
        // The proposal decides the theme; sections added on the page do not.
        if (d->Series.size() > 3)
            d->Chart.ColorTheme = {0x27D200, 0x3BFFD3, 0x0092FF, 0xF20082};
        SetCurrentTheme(d->Chart.ColorTheme, d->Chart.ColorHighlights, d->Chart.ColorSmooth, kBubbleFocusName);
        // Picks up text that was typed but not yet copied, so the new chart shows what the form
        // shows.
        d->CopySeriesInputToData();
        SheetChart().MakeChartSheet("Canvas", d->Chart, d->Series, d->Format, 0, true);
    } else if (d && d->ExitAction == 1 && !page.subject.empty()) {
        SendChartEditorMessage("UpdateChart", {kBubbleFocusName, page.subject});
    }
    DeleteFormAndData<BubblePlotPPGData>(page);
}

} // namespace Blocks
