/*
 * Runs the page that starts a pie chart from the selection or edits the single series of an
 * existing one. Title, labels link and values link are typed into Texts, while Chart and Series
 * hold the committed state; CopySeriesInputToData carries texts over to them and ReadChart goes
 * the other way. Draw reacts to lost focus and style changes and passes both to CommitPie. That
 * writes nothing while page.subject is empty, so a new chart takes in its texts only on exit.
 */
#include "pages/chart/PieChartPage.h"

#include <functional>
#include <string>

#include "charts/pie/CLO_Pie.h"
#include "charts/records/SheetChart.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/frame/PageData.h"
#include "pages/frame/ThemeRows.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

namespace {

const char* const kPiePageName = "Edit Pie Chart";
const char* const kPieSender = "PieChartPPG";

std::function<bool()> PieValuesEnterHook(bool timeSeries)
{
    return timeSeries ? &EnterChartInputFocus_2DNum : &EnterChartInputFocus_1DNum;
}

// Answers 0 until MakeSection has set StyleChoice. Index 0 is "Reveal" and 1 is "Snapshots", so a
// result above 0 means time values are in use.
int PieStyle(const PieChartPPGData& d) { return d.Snapshot.StyleChoice ? d.Snapshot.StyleChoice->selected : 0; }

// Writes an edited chart and tells the panes, when the copy changed anything.
void CommitPie(PropertyPage& page, PieChartPPGData& d)
{
    // The order matters: the copy alters Chart and Series, so it runs only once the focused field
    // has let go and there is a sheet to write to. Its false result saves a needless write and
    // message.
    if (ChartPPGUpdateOK(page) && !page.subject.empty() && d.CopySeriesInputToData()) {
        SheetChart().UpdateChartSheet(page.subject, "Chart", d.Chart, d.Series, d.Format, false);
        SendSeriesEditorMessage("UpdateChart", {kPieSender, page.subject});
    }
}

} // namespace

PieChartPPGData::PieChartPPGData() : Chart("Pie", "")
{
    Chart.ColorTheme = {0x9BDCD7, 0x3AA07D, 0x62DF93, 0x0076BE};
    Chart.Gaps = {0.1f, 0.01f, 0.01f};
    Chart.TitlePos = {0.5f, 0.035f};
    Chart.Layout.RPadding = 10.0f;
    Chart.Layout.LPadding = 10.0f;
    Chart.Layout.TPadding = 35.0f;
    Chart.Layout.BPadding = 10.0f;
    // Starts from a default format, so the lines below need to set only what differs for a new
    // pie.
    Format = PieChartFormat();
    Format.LabelTypes = {1, 3, 0};
    Format.PrimarySep = 4;
    Format.SecondarySep = 1;
    Format.PrimaryFont = FontOptions();
    Format.PrimaryFont.Size = 20.0f;
    Format.PrimaryFont.Bold = true;
    Format.SecondaryFont = FontOptions();
    Format.SecondaryFont.Size = 20.0f;
    Format.LeaderLine = LineOptions{0x000000, 1.0f, 1.0f};
    Format.SpacingByAngle = 0.0f;
    Format.SpacingByLength = 0.0f;
    // The two lists run in parallel, one hide flag per style. PieStyle callers rely on "Reveal"
    // coming first.
    Snapshot.StyleNames = {"Reveal", "Snapshots"};
    Snapshot.HideTimeValues = {true, false};
}

// Compares before assigning, so the result tells whether the sheet needs writing. The early
// returns of true are fine because all the texts have been copied by then.
bool PieChartPPGData::CopySeriesInputToData()
{
    bool changed = false;
    // A pie has exactly one series; a new chart gets it here, and extra ones are dropped.
    if (Series.size() != 1) {
        Series.resize(1);
        changed = true;
    }
    PieChartData& series = Series[0];
    if (Chart.Title != Texts[0]) {
        // The first text serves as both chart title and series name; the title is the one
        // compared.
        series.Name = Texts[0];
        Chart.Title = series.Name;
        changed = true;
    }
    if (series.Labels != Texts[1]) {
        series.Labels = Texts[1];
        changed = true;
    }
    if (series.Values != Texts[2]) {
        series.Values = Texts[2];
        changed = true;
    }
    std::string& timeValues = Chart.Animation.TimeValues;
    // Reveal clears the chart's time values but leaves Snapshot.TimeValuesText alone. With "1,2,3"
    // typed, switching to Reveal empties the chart's copy, and switching back to Snapshots
    // restores "1,2,3" from the text.
    if (PieStyle(*this) <= 0) {
        if (!timeValues.empty()) {
            timeValues.clear();
            return true;
        }
    } else if (timeValues != Snapshot.TimeValuesText) {
        timeValues = Snapshot.TimeValuesText;
        return true;
    }
    return changed;
}

// Also useful without a path: it then brings the default chart into the shape the page expects.
// Init and the reread hook both depend on that.
void PieChartPPGData::ReadChart()
{
    if (!ChartPath.empty())
        SheetChart().ReadChartFile(ChartPath, Chart, Series, Format);
    // Forces three gaps: a file with only {0.1} ends up with {0.1, 0.01, 0.01}, and a longer list
    // is cut.
    Chart.Gaps.resize(3, 0.01f);
    if (Series.empty())
        Series.emplace_back();
    // Reads Series[0], so it has to follow the check that adds a missing series.
    Texts = {Chart.Title, Series[0].Labels, Series[0].Values};
}

// One column gives values only, two give labels and then values: c0 = 2 and c1 = 3 link labels to
// column 2 and values to column 3. A wider block, such as 2 to 4, leaves both links blank for the
// user to fill.
std::vector<std::string> PieTextsFromCells(const WorksheetSelection& cells)
{
    if (cells.c1 == cells.c0)
        return {"Series1", "", SheetRowsLink(cells.sheet, cells.c0, cells.r0, cells.r1)};
    if (cells.c1 == cells.c0 + 1)
        return {"Series1", SheetRowsLink(cells.sheet, cells.c0, cells.r0, cells.r1),
                SheetRowsLink(cells.sheet, cells.c1, cells.r0, cells.r1)};
    return {"Series1", "", ""};
}

std::vector<std::string> PieTextsFromColumns(const DataSheetSelection& columns)
{
    if (!columns.config || columns.ranges.empty())
        return {"Series1", "", ""};
    // Only the first range counts; further ranges are ignored.
    const std::array<long, 2>& range = columns.ranges[0];
    if (range[0] == range[1])
        return {"Series1", "", SheetColumnLink(columns.sheet, columns.StoredColumn(range[0]))};
    if (columns.config->ColNames.size() == 2)
        return {"Series1", SheetColumnLink(columns.sheet, columns.StoredColumn(range[0])),
                SheetColumnLink(columns.sheet, columns.StoredColumn(range[1]))};
    return {"Series1", "", ""};
}

void OpenPieChartPPG(std::string sheetName)
{
    OpenSeriesEditorPPG(kPiePageName, sheetName,
                        {&InitPieChartPPG, &DrawPieChartPPG, &UpdatePieChartPPG, &ExitPieChartPPG});
}

void InitPieChartPPG(PropertyPage& page)
{
    auto* d = new PieChartPPGData;
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";

    if (!page.subject.empty()) {
        SheetManager* sheets = SMGR();
        // A name that is no chart sheet edits a chart of defaults that goes nowhere.
        if (ChartSConfig* config = sheets ? sheets->GetHSheetP(page.subject) : nullptr)
            d->ChartPath = sheets->GetFullPath(config->Path);
        d->ReadChart();
    } else {
        WorksheetSelection cells;
        DataSheetSelection columns;
        // Worksheet cells are asked for first; data columns count only when there is no such
        // range.
        if (SelectedWorksheetRange(cells))
            d->Texts = PieTextsFromCells(cells);
        else if (SelectedDataColumns(columns))
            d->Texts = PieTextsFromColumns(columns);
    }

    UILib::UIFormHeader* header = UILib::AddHeader(*form, "Chart Data");
    header->format.fontIndex = GetGeneralFont("headerS");
    UILib::AddSpacer(*form, 9.0f);
    const size_t rows = d->RowLabels.size();
    for (size_t k = 0; k < rows; ++k) {
        // The input works on Texts[k] itself, so Texts needs an entry for every row label.
        UILib::UIFormLabeledTextInput* row = UILib::AddLabeledTextInput(*form, d->Texts[k], d->RowLabels[k]);
        row->heightText = "25";
        row->label.widthText = "100";
        row->label.marginRightText = "5";
        // The last row goes without a margin because a spacer of the same height follows it.
        if (k + 1 < rows)
            row->marginBottomText = "9";
        UILib::UIFormTextInput& input = row->inner;
        input.inputMode = UILib::UIFormTextInput::InputExternal;
        input.itemName = std::string(kPieSender) + "_" + page.subject + "_" + d->RowLabels[k];
        // The hook follows the row order: free text for the title, a text column for labels,
        // numbers for values. Values take a block of columns instead of one when the chart has a
        // time series.
        input.EnterFocus = k == 0   ? std::function<bool()>(&EnterChartInputFocus_Txt)
                           : k == 1 ? std::function<bool()>(&EnterChartInputFocus_1DTxt)
                                    : PieValuesEnterHook(d->Chart.Animation.HasTimeSeries);
        input.ExitFocus = &ExitChartInputFocus;
        input.fillWeight = 1.0f;
        input.format.fontIndex = GetCodeFont("");
        // Inputs and HadFocus grow together because SeriesInputFocusChange receives them as a
        // pair.
        d->Inputs.push_back(&input);
        d->HadFocus.push_back(false);
    }
    UILib::AddSpacer(*form, 9.0f);
    // Copied once the chart has been read, so the input starts with the stored time values.
    d->Snapshot.TimeValuesText = d->Chart.Animation.TimeValues;
    d->Snapshot.MakeSection(form, d->Chart.Animation.HasTimeSeries ? 1 : 0, "");
}

void DrawPieChartPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<PieChartPPGData>(page);
    if (!d)
        return;
    DrawSeriesEditorForm(page, kPieSender);

    if (d->Snapshot.CheckEvents(page)) {
        // The values input was hooked for the old style when it was built; the next focus has to
        // open the editor for the new one.
        if (d->Snapshot.StyleChanged && d->Inputs.size() > 2)
            d->Inputs[2]->EnterFocus = PieValuesEnterHook(PieStyle(*d) > 0);
        if (d->Snapshot.StyleChanged || d->Snapshot.TimeValuesChanged) {
            // Set before CommitPie, which passes Chart on as it stands at that moment.
            d->Chart.Animation.HasTimeSeries = PieStyle(*d) > 0;
            CommitPie(page, *d);
        }
    } else {
        bool lost = false;
        // A field that merely gained focus also gives an index of 0 or more, so lost is needed to
        // tell a finished edit.
        if (SeriesInputFocusChange(d->Inputs, d->HadFocus, lost) >= 0 && lost)
            CommitPie(page, *d);
    }

    // Comes after the commits, so an edit that ends in this frame is handled before the buttons
    // are.
    RunSeriesEditorButtons(page, d->ExitAction);
}

int UpdatePieChartPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    auto* d = TopPageData<PieChartPPGData>(page);
    if (!d)
        return 0;
    SeriesEditorMessages hooks;
    hooks.sender = kPieSender;
    hooks.shortAnswer = 1;
    hooks.reread = [d] { d->ReadChart(); };
    // Covers the title as well as the links, since Texts[0] is the title; edit changes the strings
    // in place.
    hooks.eachText = [d](const std::function<void(std::string&)>& edit) {
        for (std::string& text : d->Texts)
            edit(text);
        edit(d->Snapshot.TimeValuesText);
    };
    // CommitPie writes to page.subject, so later edits follow the sheet to its new name.
    hooks.renamed = [&page](const std::string& name) { page.subject = name; };
    return UpdateSeriesEditor(page, message, args, hooks);
}

void ExitPieChartPPG(PropertyPage& page)
{
    auto* d = TopPageData<PieChartPPGData>(page);
    if (d && d->ExitAction == 0) {
        SetCurrentTheme(d->Chart.ColorTheme, d->Chart.ColorHighlights, d->Chart.ColorSmooth, kPieSender);
        // A new chart was never copied by CommitPie, so its texts must reach Chart and Series
        // before the sheet is made.
        d->CopySeriesInputToData();
        ChartSConfig* config = SheetChart().MakeChartSheet("Chart", d->Chart, d->Series, d->Format, 0, true);
        AppCore::ChartSheet* pane = config ? AppCore::ChartSheet::GetChartSheetPtr(config, true) : nullptr;
        // Each step passes a null on: no sheet, no pane or a layout that is not a CLO_Pie simply
        // skips the fit.
        if (auto* pie = pane ? dynamic_cast<CLO_Pie*>(pane->Layout.get()) : nullptr)
            pie->AutoFit(true);
    } else if (d && d->ExitAction == 1 && !page.subject.empty()) {
        // For an existing sheet this only sends the message; CommitPie has already written the
        // committed edits.
        SendSeriesEditorMessage("UpdateChart", {kPieSender, page.subject});
    }
    DeleteFormAndData<PieChartPPGData>(page);
}

} // namespace Blocks
