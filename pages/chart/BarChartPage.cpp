/*
 * Runs the editor for creating or changing a bar chart. Opening registers the callbacks; Init then
 * fills the page's data from the current selection when the subject is empty, or from the chart's
 * file otherwise, and copies each series into a section of text inputs. Draw and Update hand the
 * work to the shared chart editor through hooks that point into that data. Exit acts on ExitMode:
 * it makes a new chart sheet, sends an update message for an existing chart, or just discards the
 * edits, and in each case frees the form and data.
 */
#include "pages/chart/BarChartPage.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

#include "charts/records/SheetChart.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/ChartEditorParts.h"
#include "pages/chart/SeriesEditorCommon.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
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

namespace {

const char* const kBarPageName = "Edit Bar Chart";
// Prefixes the names of the inputs and also identifies this editor in theme calls and in the
// UpdateChart message.
const char* const kBarFocusName = "BarChartPPG";
// Values compared with DataSConfig::ColTypes; a first column of either type supplies labels
// instead of bars.
constexpr int kBarTextColumn = 6;
constexpr int kBarDateTimeColumn = 20;

BarChartPPGData* BarDataOf(PropertyPage& page) { return TopPageData<BarChartPPGData>(page); }

} // namespace

// Sets the defaults of a new chart. For an existing one, InitBarChartPPG reads the file into the
// same records afterwards.
BarChartPPGData::BarChartPPGData(const std::string& sheetName, bool horizontal)
    : SheetName(sheetName), Details("", "")
{
    Details.Type = "Bar";
    Details.ColorTheme = {0x0370C2, 0x013661, 0xA8C3DF, 0xA6A6A6};
    Details.Layout.RPadding = 10.0f;
    Details.Layout.LPadding = 10.0f;
    Details.Layout.TPadding = 25.0f;
    Details.Layout.BPadding = 10.0f;
    Format.HorizontalBar = horizontal;
    // The callback captures this, so the object must stay at its address while sections can still
    // be added; InitBarChartPPG allocates it once and the page stack holds the pointer.
    SeriesList.NewSectionFunc = [this](UILib::UIForm& form, SeriesData& data) { InitSeriesData(form, data); };
    // The two lists run in parallel: "Reveal" hides the time values and "Snapshots" shows them.
    Snapshot.StyleNames = {"Reveal", "Snapshots"};
    Snapshot.HideTimeValues = {true, false};
}

// Called for each new section. It reads HasTimeSeries at that moment, so the chart's details must
// be loaded before the first section is added.
void BarChartPPGData::InitSeriesData(UILib::UIForm& form, SeriesData& data)
{
    AddSeriesSectionInputs(form, SeriesData::Options, SeriesList.Sections.size(), data.Texts, data.Inputs,
                           std::string(kBarFocusName) + "_" + SheetName + "_", ItemCounter,
                           Details.Animation.HasTimeSeries);
}

bool BarChartPPGData::CopySeriesInputToData()
{
    const bool changed =
        CopyLinkedSeries(SeriesList.Sections, Series, LabelFormats, Format.AxisX.LabelFormat, Snapshot, Details);
    // Set on each call, even when no input changed, so a division count read from a file does not
    // survive the copy.
    Format.GridlineY.Divisions = -1;
    return changed;
}

bool BarChartPPGData::TrackSeriesFocus(bool& lost) { return TakeSectionsFocusChange(SeriesList.Sections, lost); }

// The 2 matches the position of the values text in a section, as filled in InitBarChartPPG.
void BarChartPPGData::SetValuesHook(bool snapshots) { SetSectionsValueHooks(SeriesList.Sections, 2, snapshots); }

std::vector<BarChartData> ProposeBarSeriesFromCells(const std::string& sheet, long c0, long r0, long c1, long r1)
{
    return SeriesFromCells<BarChartData>(sheet, c0, r0, c1, r1);
}

// Turns each selected column into a series, except that a leading text or date column becomes the
// labels. With columns 0 to 2 selected, stored in shown order and 0 holding text, the result is
// two series, from columns 1 and 2, the first of which carries the labels. A lone label column
// gives no series.
std::vector<BarChartData> ProposeBarSeriesFromColumns(const DataSConfig& config,
                                                      const std::vector<std::array<long, 2>>& ranges,
                                                      ChartBase& details, BarChartFormat& format)
{
    std::vector<BarChartData> series;
    if (ranges.empty())
        return series;
    // Gives -1 for a column outside the type list, which matches neither label type.
    auto typeOf = [&](long column) {
        return column >= 0 && size_t(column) < config.ColTypes.size() ? config.ColTypes[size_t(column)] : -1;
    };
    // Only the first range is considered for labels, and its ends may come in either order.
    const long first = ChartEditorStoredColumn(config, std::min(ranges[0][0], ranges[0][1]));
    const bool labelled = typeOf(first) == kBarTextColumn || typeOf(first) == kBarDateTimeColumn;
    const std::string labels = labelled ? ChartEditorColumnLink(config.Name, first, 0, 0) : std::string();
    // Starts true when there are no labels, so that no column is left out below. Otherwise the
    // label column is passed over once, and an overlapping range that meets it again charts it.
    bool skipped = !labelled;
    for (const std::array<long, 2>& range : ranges)
        for (long shown = std::min(range[0], range[1]); shown <= std::max(range[0], range[1]); ++shown) {
            // Ranges count columns as shown, while names, types and links go by stored column. A
            // negative result is skipped.
            const long column = ChartEditorStoredColumn(config, shown);
            if (column < 0)
                continue;
            if (!skipped && column == first) {
                skipped = true;
                continue;
            }
            BarChartData record;
            record.Name = size_t(column) < config.ColNames.size() ? config.ColNames[size_t(column)] : std::string();
            record.Values = ChartEditorColumnLink(config.Name, column, 0, 0);
            // Only the first series carries the label link; later ones leave it empty.
            record.Labels = series.empty() ? labels : std::string();
            series.push_back(std::move(record));
        }
    details.Legend.Show = true;
    // Slants the labels when there are many of them: 15 rows stay level, 16 are rotated.
    if (labelled && config.NbRows > 15)
        format.AxisX.LabelRotation = -0.35f;
    return series;
}

// Only a column selection can alter details and format; a cell selection leaves both as they were.
// Any other kind, or columns without a config, gives an empty list.
std::vector<BarChartData> ProposeBarSeriesFromSelection(ChartBase& details, BarChartFormat& format)
{
    const ChartEditorSelection selection = CurrentChartEditorSelection();
    if (selection.kind == ChartEditorSelection::Cells)
        return ProposeBarSeriesFromCells(selection.sheet, selection.rect[0], selection.rect[1], selection.rect[2],
                                         selection.rect[3]);
    if (selection.kind == ChartEditorSelection::Columns && selection.config)
        return ProposeBarSeriesFromColumns(*selection.config, selection.columnRanges, details, format);
    return {};
}

void OpenBarChartPPG(std::string sheetName, bool horizontal)
{
    PropertyPage* page = OpenChartEditorPage(kBarPageName, sheetName);
    if (!page)
        return;
    // The Init callback receives nothing but the page, so the orientation travels in subjectIndex
    // and is read back there as 1 for horizontal.
    page->subjectIndex = horizontal ? 1 : 0;
    page->InitFunction = &InitBarChartPPG;
    page->ExitFunction = &ExitBarChartPPG;
    page->DrawFunction = &DrawBarChartPPG;
    page->UpdateFunction = &UpdateBarChartPPG;
}

void InitBarChartPPG(PropertyPage& page)
{
    auto* d = new BarChartPPGData(page.subject, page.subjectIndex == 1);
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "20";
    // An empty subject means a new chart. For a named one without a file path nothing is read, and
    // the defaults stay.
    if (page.subject.empty()) {
        d->Series = ProposeBarSeriesFromSelection(d->Details, d->Format);
    } else {
        d->ChartFile = ChartEditorFilePath(page.subject);
        if (!d->ChartFile.empty())
            SheetChart().ReadChartFile(d->ChartFile, d->Details, d->Series, d->Format);
    }
    d->SeriesList.InitSectionList(form, "Chart Data", true, "");
    // One section exists even without series, so the user has inputs to fill. The loop adds
    // another only while more series follow: three series give three sections, none gives a single
    // blank one.
    d->SeriesList.AddSection();
    for (size_t i = 0; i < d->Series.size(); ++i) {
        // The inputs are bound to these strings: assign in place.
        std::vector<std::string>& text = d->SeriesList.Sections[i]->Texts;
        text[0] = d->Series[i].Name;
        text[1] = d->Series[i].Labels;
        text[2] = d->Series[i].Values;
        if (i + 1 < d->Series.size())
            d->SeriesList.AddSection();
    }
    d->TitleInput =
        AddChartEditorTitle(*form, d->Details.Title, std::string(kBarFocusName) + "_" + page.subject + "_" + "_Title");
    // Starts out equal to the title shown, so the unedited title does not count as a change still
    // to be sent.
    d->TitleSent = d->Details.Title;
    d->Snapshot.TimeValuesText = d->Details.Animation.TimeValues;
    d->Snapshot.MakeSection(form, d->Details.Animation.HasTimeSeries ? 1 : 0, "9");
}

namespace {

// Built afresh for each draw and update. The hooks hold pointers into d, so they are valid only
// while the page's data exists, and what the shared editor writes through them, such as the exit
// mode, lands in d.
ChartEditorHooks BarHooks(PropertyPage& page, BarChartPPGData& d)
{
    ChartEditorHooks hooks = MakeSeriesEditorHooks(page, d, kBarFocusName, "Chart", d.Details, d.Series, d.Format,
                                                   d.ChartFile, &BarChartPPGData::SeriesData::Texts);
    hooks.titleInput = d.TitleInput;
    hooks.titleFocus = &d.TitleFocus;
    hooks.lastTitle = &d.TitleSent;
    hooks.exitMode = &d.ExitMode;
    return hooks;
}

} // namespace

void DrawBarChartPPG(PropertyPage& page, float, float)
{
    if (BarChartPPGData* d = BarDataOf(page))
        DrawChartEditor(page, BarHooks(page, *d));
}

int UpdateBarChartPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    BarChartPPGData* d = BarDataOf(page);
    // Without data the result depends only on whether arguments came: 0 for none, 1 otherwise.
    if (!d)
        return arguments.empty() ? 0 : 1;
    return UpdateChartEditor(page, message, arguments, BarHooks(page, *d));
}

void ExitBarChartPPG(PropertyPage& page)
{
    BarChartPPGData* d = BarDataOf(page);
    // Mode 0 creates a new chart sheet from the page, mode 1 tells an existing chart to update,
    // and other modes go straight to the cleanup.
    if (d && d->ExitMode == 0) {
        d->Details.Legend.Show = true;
        // The proposal decides the theme; sections added on the page do not.
        if (d->Series.size() > 2)
            d->Details.ColorTheme = {0x27D200, 0x3BFFD3, 0x0092FF, 0xF20082};
        SetCurrentTheme(d->Details.ColorTheme, d->Details.ColorHighlights, d->Details.ColorSmooth, kBarFocusName);
        // Comes after the theme choice, which counts the proposed series, and before the sheet is
        // made, so that text still only in the inputs reaches the new chart.
        d->CopySeriesInputToData();
        SheetChart().MakeChartSheet("Chart", d->Details, d->Series, d->Format, 0, true);
    } else if (d && d->ExitMode == 1 && !page.subject.empty()) {
        SendChartEditorMessage("UpdateChart", {kBarFocusName, page.subject});
    }
    DeleteFormAndData<BarChartPPGData>(page);
}

} // namespace Blocks
