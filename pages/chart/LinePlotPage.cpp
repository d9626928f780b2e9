/*
 * Runs the page that starts a line chart from the current selection or edits an existing chart
 * sheet. The page callbacks share one LinePlotPPGData, which Init pushes on the page's data stack
 * and the others fetch from its top. Typed text stays in the section list until an edit is
 * committed; Draw then copies it into the series and writes the sheet only if the copy reports a
 * difference. An empty page.subject marks a new chart: Draw writes no sheet for it, and Exit makes
 * one when ExitAction is 0.
 */
#include "pages/chart/LinePlotPage.h"

#include <limits>
#include <utility>

#include "charts/records/SheetChart.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/chart/ChartEditorParts.h"
#include "pages/frame/PageData.h"
#include "pages/frame/ThemeRows.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

namespace {

const char* const kLinePageName = "Edit Line Plot";
// First argument of the messages sent from here, and the start of the inputs' itemName handles.
const char* const kLineSender = "LinePlotPPG";
// Position of "Snapshots" in the StyleNames list that InitLinePlotPPG fills; the two have to
// change together.
constexpr int kLineSnapshotsStyle = 2;

// The values input edits one numeric column, or a block of them for snapshots.
std::function<bool()> LineValuesEnterHook(bool timeSeries)
{
    return timeSeries ? &EnterChartInputFocus_2DNum : &EnterChartInputFocus_1DNum;
}

// A labelled chart input row: 25 high, a 100-wide label, the code font.
UILib::UIFormLabeledTextInput* AddLineInputRow(UILib::UIForm& form, std::string& text, const std::string& label,
                                               const std::string& handle, std::function<bool()> enter)
{
    // The title row passes Chart.Title itself by reference, so typing changes the chart directly
    // and DrawLinePlotPPG needs LastTitle to notice an edit.
    UILib::UIFormLabeledTextInput* row = UILib::AddLabeledTextInput(form, text, label);
    row->heightText = UILib::UIFormSizeText(25.0f);
    row->label.widthText = UILib::UIFormSizeText(100.0f);
    row->label.marginRightText = "5";
    UILib::UIFormTextInput& input = row->inner;
    input.fillWeight = 1.0f;
    input.format.fontIndex = GetCodeFont("");
    input.inputMode = UILib::UIFormTextInput::InputExternal;
    input.itemName = handle;
    input.EnterFocus = std::move(enter);
    input.ExitFocus = &ExitChartInputFocus;
    return row;
}

// Overwrites chart, series and format in place. Without a path the defaults from the constructor
// stay.
void ReadLineChart(LinePlotPPGData& d)
{
    if (!d.ChartPath.empty())
        SheetChart().ReadChartFile(d.ChartPath, d.Chart, d.Series, d.Format);
}

} // namespace

LinePlotPPGData::LinePlotPPGData(std::string sheetName) : SheetName(std::move(sheetName)), Chart("", "")
{
    Chart.Type = "LinePlot";
    Chart.ColorTheme = {0xEF1A30, 0x517FFF, 0x0073FF, 0x0196AA};
    // Room for the title above the plot, as the dashboard's own new line
    // charts have it: with less, it is drawn over the top grid line.
    Chart.Layout.TPadding = 35.0f;
    Chart.Layout.HasChartBorder = true;
    Chart.Layout.ChartBorder.Color = 0xCDCDCD;
    Format.GridlineX.MajorLine.Color = 0xD5D5D5;
    Format.GridlineY.MajorLine.Color = 0xD5D5D5;
    // The callback holds this, so the object must keep its address; the deleted copy operations
    // protect that.
    SeriesList.NewSectionFunc = [this](UILib::UIForm& form, SeriesData& data) { InitSeriesData(form, data); };
}

void LinePlotPPGData::InitSeriesData(UILib::UIForm& form, SeriesData& data)
{
    // The handle prefix is "LinePlotPPG_Sales_" for a sheet called Sales. Passing the current
    // HasTimeSeries lets a section added after a style change follow the new style.
    AddSeriesSectionInputs(form, SeriesData::Options, SeriesList.Sections.size(), data.Texts, data.Inputs,
                           std::string(kLineSender) + "_" + SheetName + "_", InputCounter,
                           Chart.Animation.HasTimeSeries);
}

bool LinePlotPPGData::CopySeriesInputToData()
{
    const bool changed =
        CopyLinkedSeries(SeriesList.Sections, Series, LabelFormats, Format.AxisX.LabelFormat, Snapshot, Chart);
    // Set on every copy and not counted in the result, so it is also set when the call returns
    // false.
    Format.GridlineY.Divisions = -1.0f;
    return changed;
}

std::vector<LinePlotData> LineSeriesFromCells(const WorksheetSelection& cells)
{
    return SeriesFromCells<LinePlotData>(cells.sheet, cells.c0, cells.r0, cells.c1, cells.r1);
}

std::vector<LinePlotData> LineSeriesFromColumns(const DataSheetSelection& columns)
{
    std::vector<LinePlotData> out;
    if (!columns.config || columns.ranges.empty())
        return out;
    const DataSConfig& config = *columns.config;
    // Column types: 20 DATETIME, 6 TEXT.
    std::string labels;
    // Only the first selected column can supply labels. If its stored index is negative or past
    // ColTypes, or its type is another one, labels stays empty and the column becomes a series
    // like the rest.
    const long labelColumn = columns.StoredColumn(columns.ranges[0][0]);
    if (labelColumn >= 0 && size_t(labelColumn) < config.ColTypes.size()) {
        const int type = config.ColTypes[size_t(labelColumn)];
        if (type == 20 || type == 6)
            labels = SheetColumnLink(columns.sheet, labelColumn);
    }
    for (size_t r = 0; r < columns.ranges.size(); ++r)
        for (long p = columns.ranges[r][0]; p <= columns.ranges[r][1]; ++p) {
            // With one range 0 to 2 and a date column first, position 0 is skipped here and
            // positions 1 and 2 become two series.
            if (r == 0 && p == columns.ranges[0][0] && !labels.empty())
                continue;
            const long k = columns.StoredColumn(p);
            LinePlotData series;
            series.Name = k >= 0 && size_t(k) < config.ColNames.size() ? config.ColNames[size_t(k)] : std::string();
            series.Values = SheetColumnLink(columns.sheet, k);
            // out is empty only for the first series, so that one alone carries the labels link.
            series.Labels = out.empty() ? labels : std::string();
            out.push_back(std::move(series));
        }
    return out;
}

void OpenLinePlotPPG(std::string sheetName)
{
    OpenSeriesEditorPPG(kLinePageName, sheetName,
                        {&InitLinePlotPPG, &DrawLinePlotPPG, &UpdateLinePlotPPG, &ExitLinePlotPPG});
}

void InitLinePlotPPG(PropertyPage& page)
{
    auto* d = new LinePlotPPGData(page.subject);
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";

    if (!page.subject.empty()) {
        SheetManager* sheets = SMGR();
        // Without a manager or a chart sheet of that name, ChartPath and Series stay empty and the
        // page opens on defaults.
        if (ChartSConfig* config = sheets ? sheets->GetHSheetP(page.subject) : nullptr) {
            d->ChartPath = sheets->GetFullPath(config->Path);
            ReadLineChart(*d);
        }
    } else {
        WorksheetSelection cells;
        DataSheetSelection columns;
        // A worksheet range wins over selected data columns; with neither, Series stays empty.
        if (SelectedWorksheetRange(cells))
            d->Series = LineSeriesFromCells(cells);
        else if (SelectedDataColumns(columns))
            d->Series = LineSeriesFromColumns(columns);
        for (size_t i = 0; i < d->Series.size(); ++i) {
            // Shapes cycle through 1, 2, 3: series 0 gets 1, series 2 gets 3 and series 3 gets 1
            // again. Charts read from a file keep their own markers.
            d->Series[i].Marker.Shape = int(i % 3) + 1;
            d->Series[i].Line.Size = 1.5f;
        }
    }

    d->SeriesList.InitSectionList(form, "Chart Data", true, "");
    // Added whatever Series holds, so an empty chart still has inputs to type in. The loop
    // therefore adds sections from i = 1 on: two more for three series.
    d->SeriesList.AddSection();
    for (size_t i = 0; i < d->Series.size(); ++i) {
        if (i > 0)
            d->SeriesList.AddSection();
        std::vector<std::string>& texts = d->SeriesList.Sections[i]->Texts;
        texts[0] = d->Series[i].Name;
        texts[1] = d->Series[i].Labels;
        texts[2] = d->Series[i].Values;
    }

    UILib::UIForm* titleForm = UILib::InsertForm(*form, int(form->items.size()) - 1, 0);
    titleForm->paddingRightText = titleForm->paddingTopText = "1";
    UILib::UIFormLabeledTextInput* title =
        AddLineInputRow(*titleForm, d->Chart.Title, "Chart Title",
                        std::string(kLineSender) + "_" + page.subject + "_" + "_Title", &EnterChartInputFocus_Txt);
    UILib::AddSpacer(*titleForm, 9.0f);
    d->TitleInput = &title->inner;
    // Taken after the file is read, so that opening the page does not count as a title edit.
    d->LastTitle = d->Chart.Title;

    ChartSnapshotSection& snapshot = d->Snapshot;
    snapshot.StyleNames = {"Reveal", "Dynamic Reveal", "Snapshots"};
    snapshot.HideTimeValues = {true, true, false};
    snapshot.TimeValuesText = d->Chart.Animation.TimeValues;
    const AnimateOptions& animation = d->Chart.Animation;
    // A stored style name wins; without one, the time-series flag selects Snapshots. An unknown
    // name gives -1, which MakeSection shows as the first style.
    const int style = !animation.Style.empty() ? snapshot.GetOptionIndex(animation.Style)
                      : animation.HasTimeSeries ? kLineSnapshotsStyle
                                                : 0;
    snapshot.MakeSection(form, style, "9");
    // Read back after MakeSection, so the chart names the style on display even if its own name
    // was empty or unknown.
    d->Chart.Animation.Style = snapshot.GetCurrentOption();
}

void DrawLinePlotPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<LinePlotPPGData>(page);
    if (!d)
        return;
    DrawSeriesEditorForm(page, kLineSender);

    bool changed = false;
    // While the snapshot rows report an event, the focus records below are left alone, so a focus
    // change in the same frame is still found in the next one.
    if (d->Snapshot.CheckEvents(page)) {
        if (d->Snapshot.StyleChanged || d->Snapshot.TimeValuesChanged) {
            const int style = d->Snapshot.StyleChoice ? d->Snapshot.StyleChoice->selected : 0;
            // Existing inputs received their hook when they were made, so a new style has to be
            // put into each of them.
            if (d->Snapshot.StyleChanged)
                for (auto& section : d->SeriesList.Sections)
                    if (UILib::UIFormTextInput* values = section->Inputs[2])
                        values->EnterFocus = LineValuesEnterHook(style == kLineSnapshotsStyle);
            d->Chart.Animation.HasTimeSeries = style == kLineSnapshotsStyle;
            d->Chart.Animation.Style = d->Snapshot.GetCurrentOption();
            changed = true;
        }
    } else {
        bool found = false;
        for (auto& section : d->SeriesList.Sections) {
            bool lost = false;
            if (SeriesInputFocusChange(section->Inputs, section->HadFocus, lost) >= 0) {
                // Gaining focus is no edit; only losing it commits. The break leaves other
                // sections for the next frame, as when focus moves from one section to another.
                changed = lost;
                found = true;
                break;
            }
        }
        const bool titleFocus = d->TitleInput && d->TitleInput->GetFocus();
        if (found) {
        } else if (titleFocus != d->TitleHadFocus) {
            // The title travels in its own message and leaves changed false, so a title edit alone
            // does not rewrite the sheet here.
            if (!titleFocus && d->Chart.Title != d->LastTitle) {
                d->LastTitle = d->Chart.Title;
                SendSeriesEditorMessage("UpdateTitle", {kLineSender, page.subject, d->Chart.Title});
            }
            d->TitleHadFocus = titleFocus;
        } else {
            d->SeriesList.CheckEvents(page, changed);
        }
    }

    RunSeriesEditorButtons(page, d->ExitAction);

    // After the buttons: an edit committed in the frame that closes the page is still written.
    if (changed && !page.subject.empty() && ChartPPGUpdateOK(page) && d->CopySeriesInputToData()) {
        // The copy comes last in the condition because it alters Series: a new chart or a field
        // that keeps its focus stops the test first. The message follows the write, so the new
        // data is in place when it goes out.
        SheetChart().UpdateChartSheet(page.subject, "Canvas", d->Chart, d->Series, d->Format, false);
        SendSeriesEditorMessage("UpdateChart", {kLineSender, page.subject});
    }
}

int UpdateLinePlotPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    auto* d = TopPageData<LinePlotPPGData>(page);
    if (!d)
        return 0;
    SeriesEditorMessages hooks;
    hooks.sender = kLineSender;
    hooks.shortAnswer = 0;
    hooks.reread = [d] { ReadLineChart(*d); };
    // Passes the texts by reference, so edit changes what the inputs hold. The chart title is not
    // among them.
    hooks.eachText = [d](const std::function<void(std::string&)>& edit) {
        for (auto& section : d->SeriesList.Sections)
            for (std::string& text : section->Texts)
                edit(text);
        edit(d->Snapshot.TimeValuesText);
    };
    hooks.renamed = [d, &page](const std::string& name) {
        // Both names must move: new sections build handles from SheetName, while Draw writes to
        // page.subject.
        d->SheetName = name;
        page.subject = name;
    };
    return UpdateSeriesEditor(page, message, args, hooks);
}

void ExitLinePlotPPG(PropertyPage& page)
{
    auto* d = TopPageData<LinePlotPPGData>(page);
    if (d && d->ExitAction == 0) {
        d->Chart.Legend.Show = true;
        if (d->Series.size() > 3)
            d->Chart.ColorTheme = {0x111111, 0x00FF76, 0x00B4FF, 0xF20082};
        SetCurrentTheme(d->Chart.ColorTheme, d->Chart.ColorHighlights, d->Chart.ColorSmooth, kLineSender);
        // Draw never copies for a page without a subject, so this is where a new chart first takes
        // in the typed texts. The result does not matter, as the sheet is made either way.
        d->CopySeriesInputToData();
        SheetChart().MakeChartSheet("Canvas", d->Chart, d->Series, d->Format, 0, true);
    } else if (d && d->ExitAction == 1 && !page.subject.empty()) {
        // Only announces the chart; committed edits were already written by Draw.
        SendSeriesEditorMessage("UpdateChart", {kLineSender, page.subject});
    }
    // Stands outside the branches so that it runs for every ExitAction, including the initial -1.
    DeleteFormAndData<LinePlotPPGData>(page);
}

} // namespace Blocks
