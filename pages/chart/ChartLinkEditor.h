// What the link editors of the diagram charts (Venn, word cloud) share: a
// page per chart sheet (or one for a new chart) holding a column of
// labelled link inputs edited through the chart input, "Create" / "Done"
// and "Cancel" buttons, the check for an input that lost focus this frame,
// the page messages about sheets, and the links guessed from the current
// selection of the visible worksheet or data sheet.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "charts/records/SheetChart.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/PageData.h"

struct ChartBase;

namespace UILib {
class UIFormTextInput;
}

namespace Blocks {

// The link inputs and exit choice of one editor page.
struct ChartLinkInputs {
    // Full path of the edited sheet's chart file; empty for a new chart.
    std::string ChartPath;
    std::vector<std::string> InputLabels;
    // The texts bound to the inputs, one per label.
    std::vector<std::string> SeriesInput;
    // The inner text inputs, in form order (the form owns them).
    std::vector<UILib::UIFormTextInput*> InputItems;
    // Each input's focus as seen at the previous frame.
    std::vector<bool> InputFocus;
    // -1 nothing, 0 make the new chart, 1 cancelled.
    int ExitMode = -1;
};

struct ChartLinkPageHooks {
    PropertyPage::PageHook init;
    PropertyPage::DrawHook draw;
    PropertyPage::MessageHook update;
    PropertyPage::PageHook exit;
};

// Raises the page named pageName open for sheet (empty: the new-chart page)
// or adds one, pinned at (100, 150), 375 x 405, at least 170 x 65, titled
// ": " + sheet after its name for an existing chart.
void OpenChartLinkPage(const std::string& pageName, const std::string& sheet, const ChartLinkPageHooks& hooks);

// The page's form: paddings of 20 (none at the bottom), a header in the
// "headerS" font, a 9-pixel spacer and one labelled link input per label;
// input i's focus hook is enter[i]. Each input is named
// tag + "_" + sheet + "_" + label.
void BuildChartLinkForm(PropertyPage& page, ChartLinkInputs& d, const std::string& tag, const std::string& header,
                        const std::vector<bool (*)()>& enter);

// One frame: the form above a strip of two buttons, the focus claim under
// tag, and the buttons ("Create" or "Done", "Cancel"), which set ExitMode and
// close the page. True when an input lost focus this frame (at most one
// input's change is seen per frame).
bool DrawChartLinkPage(PropertyPage& page, ChartLinkInputs& d, const std::string& tag);

// The page and its child pages close at the end of the frame.
void CloseChartLinkPage(PropertyPage& page);

// The page messages every link editor answers: its own (first argument tag)
// and argument-less ones are not for it (0); "Close" closes the child pages;
// "UpdateChart" for its sheet calls reload (2), for another sheet 1;
// "DeleteSheet" of its sheet closes it, of another turns the references in
// the inputs into "#REF!"; "RenameSheet" follows its own sheet's new name or
// rewrites the references in the inputs. "UpdateChart" and "RenameSheet"
// without their second argument are answered 1 and change nothing.
int ChartLinkPageMessage(PropertyPage& page, ChartLinkInputs& d, const std::string& tag, const std::string& message,
                         const std::vector<std::string>& args, const std::function<void()>& reload);

// Makes the chart's colours the current colour theme, sent as tag.
void ChartLinkTheme(const ChartBase& details, const std::string& tag);

// The column links of the first cell rectangle selected on the worksheet in
// the current pane slot, "=Sheet!B2:B40" per column left to right; none when
// the slot shows no worksheet, nothing is selected or the rectangle spans
// more than maxColumns columns.
std::vector<std::string> WorksheetSelectionLinks(size_t maxColumns);

// One column of a data sheet's column selection.
struct DataSheetPick {
    long position = 0;    // shown position, from 0
    long stored = 0;      // the stored column at that position
    bool numeric = false; // its type is numeric
    std::string name;     // the stored column's name
    std::string link;     // "=Sheet!L:L", L the letters of the position
};
// What the walk does after a column.
enum DataSheetWalkStep : int { WalkOn = 0, WalkNextRange = 1, WalkStop = 2 };

// Walks the column selection of the data sheet in the current pane slot,
// range by range in the order kept, each from its first to its last shown
// position; false when the slot shows no data sheet with its table.
bool WalkDataSheetSelection(const std::function<DataSheetWalkStep(const DataSheetPick&)>& visit);

// Tells the chart pane of sheet to read its chart again, sent as tag.
void SendChartLinkUpdate(const std::string& tag, const std::string& sheet);
// The full path of a chart sheet's chart file; empty for an unknown sheet.
std::string ChartLinkFilePath(const std::string& sheet);

// The hooks of an editor over its page data Data, a ChartLinkInputs with
// the chart's records (Details, Data, Format), CopySeriesInputToData and
// LoadChartFile.
template <class Data>
void InitChartLinkEditor(PropertyPage& page, const std::string& tag, const std::string& header,
                         const std::vector<bool (*)()>& enter, void (*prefill)(Data&))
{
    auto* d = new Data;
    page.dataStack.push_back(d);
    if (!page.subject.empty()) {
        d->ChartPath = ChartLinkFilePath(page.subject);
        d->LoadChartFile();
    } else {
        prefill(*d);
    }
    ChartLinkTheme(d->Details, tag);
    BuildChartLinkForm(page, *d, tag, header, enter);
}

// The frame, then for an existing chart the save of an input left with a
// changed text (after the buttons: an input left in the frame "Done" is
// pressed is saved too).
template <class Data>
void DrawChartLinkEditor(PropertyPage& page, const std::string& tag)
{
    Data* d = TopPageData<Data>(page);
    if (!d)
        return;
    const bool left = DrawChartLinkPage(page, *d, tag);
    if (!left || page.subject.empty() || !ChartPPGUpdateOK(page) || !d->CopySeriesInputToData())
        return;
    SheetChart().UpdateChartSheet(page.subject, "Canvas", d->Details, d->Data, d->Format, false);
    SendChartLinkUpdate(tag, page.subject);
}

template <class Data>
int UpdateChartLinkEditor(PropertyPage& page, const std::string& tag, const std::string& message,
                          const std::vector<std::string>& args)
{
    Data* d = TopPageData<Data>(page);
    if (!d)
        return 0;
    return ChartLinkPageMessage(page, *d, tag, message, args, [d] { d->LoadChartFile(); });
}

// "Create" makes the new chart sheet; "Cancel" on an existing chart has its
// pane read the chart again; the page data goes.
template <class Data>
void ExitChartLinkEditor(PropertyPage& page, const std::string& tag)
{
    Data* d = TopPageData<Data>(page);
    if (d && d->ExitMode == 0) {
        ChartLinkTheme(d->Details, tag);
        d->CopySeriesInputToData();
        SheetChart().MakeChartSheet("Canvas", d->Details, d->Data, d->Format, 0, true);
    } else if (d && d->ExitMode == 1 && !page.subject.empty()) {
        SendChartLinkUpdate(tag, page.subject);
    }
    DeleteFormAndData<Data>(page);
}

} // namespace Blocks
