// The parts the series editor pages of the bar and bubble charts share: the
// opening of one page per chart sheet, the code-font inputs edited through
// the chart input, the Create/Done and Cancel buttons, the sheet messages
// that rewrite the series links, and the series proposals from a selection.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "data/records/ChartBase.h"
#include "charts/records/SheetChart.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/PageData.h"
#include "pages/frame/ThemeRows.h"
#include "interaction/layer/PropertyPage.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

class DataSConfig;

// Raises the open page of that name whose subject is sheetName and answers
// null, or adds a new one (pinned, at (100, 150), 375 x 405, no smaller than
// 170 x 65) with the subject and, for a sheet, the title suffix ": " + name.
PropertyPage* OpenChartEditorPage(const std::string& name, const std::string& sheetName);
// The same, giving a new page its init, draw, message and exit hooks.
void OpenChartEditorPage(const std::string& name, const std::string& sheetName, PropertyPage::PageHook init,
                         PropertyPage::DrawHook draw, PropertyPage::MessageHook update, PropertyPage::PageHook exit);

// A labelled input of an editor: code font, edited through the chart input,
// 25 high with a 100-wide label; the exit hook is the chart input's.
void StyleChartEditorInput(UILib::UIFormLabeledTextInput& item, const std::string& focusName);

// Lays the form out above the button row and draws it under the title bar,
// with the focus guards of the chart editors; holds focus type 7 under
// focusName while the form has the keyboard.
void DrawChartEditorForm(PropertyPage& page, const std::string& focusName);

// One section's inputs against their focus as last seen: the first that
// changed is taken (true), with lost telling whether it lost its focus.
bool TakeInputFocusChange(const std::vector<UILib::UIFormTextInput*>& inputs, std::vector<bool>& seen, bool& lost);
// The focus hook of the value inputs from index first on: two-dimensional
// number links for snapshots, one-dimensional ones otherwise.
void SetValueInputHooks(const std::vector<UILib::UIFormTextInput*>& inputs, size_t first, bool snapshots);

// The inputs of a new series section: its name "Series" + sectionCount, and
// one labelled input per option bound to texts, named focusPrefix + the
// counter (which skips its largest value); the first two (name and labels)
// take text, the others number links, two-dimensional for snapshots.
void AddSeriesSectionInputs(UILib::UIForm& form, const std::vector<std::string>& options, size_t sectionCount,
                            std::vector<std::string>& texts, std::vector<UILib::UIFormTextInput*>& inputs,
                            const std::string& focusPrefix, uint64_t& counter, bool snapshots);
// Copies texts into the fields of the same order; true when any differed.
bool CopyTextsToFields(const std::vector<std::string>& texts, std::initializer_list<std::string*> fields);
// The chart's time values from the animation style section: none for
// "Reveal" (style 0), else its text; true when they changed.
bool CopySnapshotTimeValues(const ChartSnapshotSection& snapshot, ChartBase& chart);
// As many series (records with Name, Labels and Values) as sections (each
// a LinkedSeriesSection), each with its section's texts, and the chart's
// time values from the animation style section. A series whose labels link
// changes leaves the X-axis label format in force with the old link and
// takes the one last used with the new link (none for a link not seen
// before). True when anything changed.
template <class Record, class Sections>
bool CopyLinkedSeries(const Sections& sections, std::vector<Record>& series,
                      std::map<std::string, std::string>& labelFormats, std::string& labelFormat,
                      const ChartSnapshotSection& snapshot, ChartBase& chart)
{
    bool changed = false;
    if (series.size() != sections.size()) {
        series.resize(sections.size());
        changed = true;
    }
    for (size_t i = 0; i < sections.size(); ++i) {
        Record& s = series[i];
        const std::vector<std::string>& t = sections[i]->Texts;
        if (s.Labels != t[1]) {
            labelFormats[s.Labels] = labelFormat;
            const auto known = labelFormats.find(t[1]);
            labelFormat = known == labelFormats.end() ? std::string() : known->second;
        }
        changed |= CopyTextsToFields(t, {&s.Name, &s.Labels, &s.Values});
    }
    changed |= CopySnapshotTimeValues(snapshot, chart);
    return changed;
}

// The bottom buttons of an editor page.
enum class ChartEditorButton { None, Confirm, Cancel };
// Draws "Create" (a new chart) or "Done", and "Cancel"; which was pressed.
ChartEditorButton DrawChartEditorButtons(PropertyPage& page);
// Closes the page and its sub-pages.
void CloseChartEditorPage(PropertyPage& page);
// Sends an application message to the panes.
void SendChartEditorMessage(const std::string& message, std::vector<std::string> arguments);

// The link texts of a page's sections for the sheet messages.
using ChartEditorTexts = std::function<void(const std::function<void(std::string&)>&)>;
// "DeleteSheet" / "RenameSheet" of an editor page: its own sheet closes the
// page or renames its subject (sheetName too); another sheet's references in
// the texts are rewritten. A message shorter than it needs is ignored. 1.
int ChartEditorSheetMessage(PropertyPage& page, const std::string& message, const std::vector<std::string>& arguments,
                            std::string& sheetName, const ChartEditorTexts& texts);

// What the shared frame and message steps of an editor page need of it.
struct ChartEditorHooks {
    std::string focusName; // also the sender of its messages
    ChartBase* chart = nullptr;
    ChartSnapshotSection* snapshot = nullptr;
    UILib::UIFormTextInput* titleInput = nullptr;
    bool* titleFocus = nullptr;  // the title input's focus as last seen
    std::string* lastTitle = nullptr; // the title last sent to the panes
    int* exitMode = nullptr;     // -1 nothing, 0 make the chart, 1 cancelled
    std::string* sheetName = nullptr;
    // One focus change of the series inputs (true), lost telling which way.
    std::function<bool(bool& lost)> trackSeries;
    std::function<void(bool snapshots)> setValueHooks;
    // The section list's own events.
    std::function<void(PropertyPage&, bool& changed)> listEvents;
    // The sections into the chart; true when that changed it.
    std::function<bool()> copy;
    // Rewrites the chart sheet's file; reads it again.
    std::function<void()> write;
    std::function<void()> reread;
    ChartEditorTexts texts;
};

// The hooks of a series editor whose data d has SeriesList, Snapshot,
// SheetName, SetValuesHook, TrackSeriesFocus and CopySeriesInputToData; the
// chart's records and file path are given, as is each section's texts.
template <class Data, class D, class F, class Section>
ChartEditorHooks MakeSeriesEditorHooks(PropertyPage& page, Data& d, const char* focusName, const char* category,
                                       ChartBase& chart, std::vector<D>& series, F& format, std::string& path,
                                       std::vector<std::string> Section::*texts)
{
    ChartEditorHooks hooks;
    hooks.focusName = focusName;
    hooks.chart = &chart;
    hooks.snapshot = &d.Snapshot;
    hooks.sheetName = &d.SheetName;
    hooks.trackSeries = [&d](bool& lost) { return d.TrackSeriesFocus(lost); };
    hooks.setValueHooks = [&d](bool snapshots) { d.SetValuesHook(snapshots); };
    hooks.listEvents = [&d](PropertyPage& p, bool& changed) { d.SeriesList.CheckEvents(p, changed); };
    hooks.copy = [&d] { return d.CopySeriesInputToData(); };
    hooks.write = [&page, category, &chart, &series, &format] {
        SheetChart().UpdateChartSheet(page.subject, category, chart, series, format, false);
    };
    hooks.reread = [&path, &chart, &series, &format] { SheetChart().ReadChartFile(path, chart, series, format); };
    hooks.texts = [&d, texts](const std::function<void(std::string&)>& rewrite) {
        for (auto& section : d.SeriesList.Sections)
            for (std::string& text : (*section).*texts)
                rewrite(text);
        rewrite(d.Snapshot.TimeValuesText);
    };
    return hooks;
}

// The first focus change among the inputs of a page's series sections (each
// with Inputs and HadFocus), and the value inputs' focus hooks from index
// first on.
template <class Sections>
bool TakeSectionsFocusChange(Sections& sections, bool& lost)
{
    for (auto& section : sections)
        if (TakeInputFocusChange(section->Inputs, section->HadFocus, lost))
            return true;
    return false;
}
template <class Sections>
void SetSectionsValueHooks(Sections& sections, size_t first, bool snapshots)
{
    for (auto& section : sections)
        SetValueInputHooks(section->Inputs, first, snapshots);
}

// The hooks of a "Canvas" series page whose data also has Chart, Series,
// Format, ChartPath, TitleInput, TitleHadFocus, LastTitle and ExitAction.
template <class Data>
ChartEditorHooks CanvasSeriesPageHooks(PropertyPage& page, Data& d, const char* focusName)
{
    ChartEditorHooks hooks = MakeSeriesEditorHooks(page, d, focusName, "Canvas", d.Chart, d.Series, d.Format,
                                                   d.ChartPath, &Data::SeriesData::Texts);
    hooks.titleInput = d.TitleInput;
    hooks.titleFocus = &d.TitleHadFocus;
    hooks.lastTitle = &d.LastTitle;
    hooks.exitMode = &d.ExitAction;
    return hooks;
}

// The exit of such a page: "Create" shows the legend, takes theme when more
// than themeAbove series were proposed, and makes the chart sheet; "Cancel"
// on an existing chart has the panes read its file again.
template <class Data>
void ExitCanvasSeriesPage(PropertyPage& page, const char* focusName, size_t themeAbove, const std::vector<int>& theme)
{
    Data* d = TopPageData<Data>(page);
    if (d && d->ExitAction == 0) {
        d->Chart.Legend.Show = true;
        // The proposal decides the theme; sections added on the page do not.
        if (d->Series.size() > themeAbove)
            d->Chart.ColorTheme = theme;
        SetCurrentTheme(d->Chart.ColorTheme, d->Chart.ColorHighlights, d->Chart.ColorSmooth, focusName);
        d->CopySeriesInputToData();
        SheetChart().MakeChartSheet("Canvas", d->Chart, d->Series, d->Format, 0, true);
    } else if (d && d->ExitAction == 1 && !page.subject.empty()) {
        SendChartEditorMessage("UpdateChart", {focusName, page.subject});
    }
    DeleteFormAndData<Data>(page);
}

// One frame of an editor page: the form, its events, the buttons, and the
// rewrite of an existing chart after a completed edit.
void DrawChartEditor(PropertyPage& page, const ChartEditorHooks& hooks);
// The page messages of an editor: 0 not taken (no arguments, or sent by an
// editor of the same kind), 1 handled, 2 the chart file was read again.
int UpdateChartEditor(PropertyPage& page, const std::string& message, const std::vector<std::string>& arguments,
                      const ChartEditorHooks& hooks);
// The "Chart Title" row, in a form inserted before the section list (the
// form's last item); its input.
UILib::UIFormTextInput* AddChartEditorTitle(UILib::UIForm& form, std::string& title, const std::string& focusName);
// The rest of a series page's form: the "Chart Data" list with a section per
// series (its texts from the fields fields(series) lists), the title row
// before the list and the animation style section after it.
template <class Data, class Fields>
void BuildSeriesPageForm(PropertyPage& page, Data& d, UILib::UIForm* form, const char* focusName, Fields fields)
{
    d.SeriesList.InitSectionList(form, "Chart Data", true, "");
    d.SeriesList.AddSection();
    for (size_t i = 0; i < d.Series.size(); ++i) {
        // The inputs are bound to these strings: assign in place.
        std::vector<std::string>& texts = d.SeriesList.Sections[i]->Texts;
        size_t k = 0;
        for (const std::string* field : fields(d.Series[i]))
            if (k < texts.size())
                texts[k++] = *field;
        if (i + 1 < d.Series.size())
            d.SeriesList.AddSection();
    }
    d.TitleInput =
        AddChartEditorTitle(*form, d.Chart.Title, std::string(focusName) + "_" + page.subject + "_" + "_Title");
    d.LastTitle = d.Chart.Title;
    d.Snapshot.TimeValuesText = d.Chart.Animation.TimeValues;
    d.Snapshot.MakeSection(form, d.Chart.Animation.HasTimeSeries ? 1 : 0, "9");
}

// The full path of a chart sheet's file; empty for a name no chart sheet has.
std::string ChartEditorFilePath(const std::string& sheetName);

// The shown worksheet's first selected rectangle (columns 0-based, rows as
// shown, in order) or the shown data sheet: which one the active pane slot
// shows, with its selection.
struct ChartEditorSelection {
    enum Kind { None, Cells, Columns } kind = None;
    std::string sheet;
    std::array<long, 4> rect{0, 0, 0, 0};
    const DataSConfig* config = nullptr;
    std::vector<std::array<long, 2>> columnRanges;
};
ChartEditorSelection CurrentChartEditorSelection();

// "=" + sheet + "!" + column letters (+ rows when first row > 0).
std::string ChartEditorColumnLink(const std::string& sheet, long column, long firstRow, long lastRow);
// The stored column of a shown position (the sheet's column order when it has one).
long ChartEditorStoredColumn(const DataSConfig& config, long shown);

} // namespace Blocks
