// What the series editor pages share: opening or raising a page per chart
// sheet, reading the selection a new chart starts from and the series a cell
// rectangle proposes, the "Create"/"Done" and "Cancel" buttons under the
// form, and the per-frame check of which series input gained or lost focus.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "interaction/layer/PropertyPage.h"

namespace UILib {
class UIFormTextInput;
}

namespace Blocks {

class DataSConfig;

struct SeriesEditorHooks {
    PropertyPage::PageHook init;
    PropertyPage::DrawHook draw;
    PropertyPage::MessageHook update;
    PropertyPage::PageHook exit;
};

// Raises the page of that name editing sheetName (two empty names are
// equal), or adds one pinned at (100, 150), 375 x 405, minimum 170 x 65,
// with ": " + sheetName after its name when the name is not empty.
void OpenSeriesEditorPPG(const std::string& pageName, const std::string& sheetName, const SeriesEditorHooks& hooks);

// "=Sheet!B2:B9" (rows as numbered on the sheet) and "=Sheet!B:B"; columns count from 0.
std::string SheetRowsLink(const std::string& sheet, long column, long firstRow, long lastRow);
std::string SheetColumnLink(const std::string& sheet, long column);

// The series a worksheet rectangle proposes (columns from 0, rows as numbered
// on the sheet, corners in either order): with more than one column the first
// holds the labels, given to the first series only, and every other column is
// a series "Series<n>" of its cells. Nothing for a single cell.
template <class Record>
std::vector<Record> SeriesFromCells(const std::string& sheet, long c0, long r0, long c1, long r1)
{
    std::vector<Record> series;
    if (c0 > c1)
        std::swap(c0, c1);
    if (r0 > r1)
        std::swap(r0, r1);
    if (r1 <= r0 && c1 <= c0)
        return series;
    const bool labelled = c1 > c0;
    const std::string labels = labelled ? SheetRowsLink(sheet, c0, r0, r1) : std::string();
    for (long column = labelled ? c0 + 1 : c0; column <= c1; ++column) {
        Record record;
        record.Name = "Series" + std::to_string(series.size() + 1);
        record.Values = SheetRowsLink(sheet, column, r0, r1);
        record.Labels = series.empty() ? labels : std::string();
        series.push_back(std::move(record));
    }
    return series;
}

// The first selected rectangle of the worksheet shown in the selected pane
// slot: sheet name, first/last column from 0 and first/last row from 1.
struct WorksheetSelection {
    std::string sheet;
    long c0 = 0, c1 = 0, r0 = 0, r1 = 0;
};
bool SelectedWorksheetRange(WorksheetSelection& out);

// The selected column ranges (display positions) of the data sheet shown in
// the selected pane slot, with its configuration; false without a
// configuration or a selected column.
struct DataSheetSelection {
    std::string sheet;
    const DataSConfig* config = nullptr;
    std::vector<std::array<long, 2>> ranges;
    // The stored column shown at display position p.
    long StoredColumn(long position) const;
};
bool SelectedDataColumns(DataSheetSelection& out);

// The focus guard, then the form laid out and drawn between the title bar
// and the button row (63 pixels in all), and focus type 7 under focusName
// while the form holds the focus.
void DrawSeriesEditorForm(PropertyPage& page, const std::string& focusName);

// The two buttons under an editor's form. The primary reads "Create" on a
// new-chart page (exitAction 0, or -1 while the focused field refuses to
// let go) and "Done" otherwise (-1); it closes every page. "Cancel" sets 1
// and closes this page and its sub-pages.
void RunSeriesEditorButtons(PropertyPage& page, int& exitAction);

// Closes the page and its sub-pages; with everyPage all other pages too.
void CloseSeriesEditor(PropertyPage& page, bool everyPage);

// The first input whose focus differs from its last-seen bit: the bit is
// updated and its index returned (-1 when none changed). lost tells whether
// it let go of the focus.
int SeriesInputFocusChange(const std::vector<UILib::UIFormTextInput*>& inputs, std::vector<bool>& hadFocus,
                           bool& lost);

// The page messages both editors answer alike. Messages with no arguments
// or sent by the page itself are not handled (0); "Close" closes the
// sub-pages; "UpdateChart" for the page's sheet rereads the chart (2);
// "DeleteSheet" of its sheet closes the page, of another sheet and
// "RenameSheet" of another sheet rewrite the references in the page's
// texts; "RenameSheet" of its sheet follows the new name. A message
// shorter than its row reads is answered shortAnswer.
struct SeriesEditorMessages {
    std::string sender;
    int shortAnswer = 0;
    std::function<void()> reread;
    std::function<void(const std::function<void(std::string&)>&)> eachText;
    std::function<void(const std::string&)> renamed;
};
int UpdateSeriesEditor(PropertyPage& page, const std::string& message, const std::vector<std::string>& args,
                       const SeriesEditorMessages& hooks);

// "UpdateChart" or "UpdateTitle" to the panes, from sender, for sheetName.
void SendSeriesEditorMessage(const std::string& message, const std::vector<std::string>& args);

} // namespace Blocks
