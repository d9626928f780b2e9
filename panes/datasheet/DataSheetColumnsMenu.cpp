// The data sheet's column menu: its items for a right-clicked header, what
// each chosen item does, and the start of a column deletion (at once, or
// after a question for large dataframes).
#include "panes/datasheet/DataSheet.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "formula/parse/Coordinate.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"

namespace AppCore {

namespace {

// Above this many rows a deletion asks first, and cannot be undone.
constexpr uint64_t kMenuDeleteWithoutQuestion = 1000000;

template <class Job>
void MenuQueue(Job job)
{
    if (TPOOL)
        (void)TPOOL->PushJob(std::move(job));
    else
        job();
}

} // namespace

std::vector<std::string> DataSheet::ColumnMenuItems(long shown) const
{
    const bool live = Config && Config->IsAnyLive();
    std::vector<std::string> items{"Format Table", "Format Column"};
    if (!live)
        items.push_back("Edit Column Type");
    for (const char* item : {"Change Display Name", "Summarize Column", "Sort Ascending", "Sort Descending", "Reset Sort",
                             "Remove Duplicates", "Reset Filter", "Reset All"})
        items.push_back(item);
    if (!live && SD_ColInSelection(shown))
        items.push_back("Delete Column");
    return items;
}

void DataSheet::AddDedupStep(int column)
{
    if (!Config || column < 0 || column >= int(Config->NbCols) || CodeRefused())
        return;
    const std::string letter = Blocks::Coordinate::GetA1Col(column, 0);
    const std::string step = "DEDUP(" + letter + ":" + letter + ")";
    const std::string before = DFEditors.Editor1.CodeMap.GetText();
    std::string code = before;
    while (!code.empty() && (code.back() == '\n' || code.back() == ' '))
        code.pop_back();
    code += (code.empty() ? "" : "\n") + step;
    RunWithCode(code);
    // Undo and redo put the code back as it was and run the node again, so
    // the rows follow the code at once, as they did when the step was added.
    if (PMPTR) {
        const std::string sheet = Config->Name;
        const auto runWith = [sheet](const std::string& text) {
            if (DataSheet* pane = DataSheetPaneOf(sheet))
                pane->RunWithCode(text);
        };
        PMPTR->undoManager.Fill({[runWith, code] { runWith(code); }, [runWith, before] { runWith(before); }});
    }
    if (UILib::UILibCTX)
        UILib::UISetFormattedTimedStatusMessage("Remove Duplicates: " + step + " added to the code of " + Config->Name,
                                                0x000000, 0xFFFFD9, 0, 3, "");
}

void DataSheet::RunWithCode(const std::string& code)
{
    // The step file the editor refused is not replaced by the code of a step.
    if (CodeRefused())
        return;
    DFEditors.SetEditor1(code);
    DFEditors.CodeModified = true;
    ExecuteScript();
}

void DataSheet::ProcessRClickColumnOptions(const std::string& item)
{
    if (!Config)
        return;
    const int col = ADIO ? ADIO->HeaderColumn.load() : 0;
    const std::string sheet = Config->Name;
    if (item == "Format Table") {
        links.openTableFormat(sheet, MousePos.x, CellRect.Min.y + 5);
    } else if (item == "Edit Column Type") {
        links.openEditColumn(sheet, col);
    } else if (item == "Format Column") {
        links.openColumnSettings(sheet, col);
    } else if (item == "Change Display Name") {
        StartHeaderEdit(col);
    } else if (item == "Summarize Column") {
        MenuQueue([this, col] { ReduceFradColumn(col); });
    } else if (item == "Sort Ascending") {
        MenuQueue([this, col] { SortFradColumn(col, 1); });
    } else if (item == "Sort Descending") {
        MenuQueue([this, col] { SortFradColumn(col, -1); });
    } else if (item == "Remove Duplicates") {
        if (Config->SourcePath.rfind("|Crosslink", 0) == 0)
            AddDedupStep(col);
        else
            MenuQueue([this, col] { RemoveDuplicates(col); });
    } else if (item == "Reset Sort") {
        ResetFradSort();
    } else if (item == "Reset Filter") {
        ResetFradFilter();
    } else if (item == "Reset All") {
        ResetAll();
    } else if (item == "Delete Column") {
        StartDeleteColumns();
    }
}

void DataSheet::StartDeleteColumns()
{
    if (!Config)
        return;
    SyncToConfig();
    const std::string focusName = SlotName("DF_Delete_Column");
    Blocks::FocusManager* focus = Blocks::FM();
    if (Config->NbRows <= kMenuDeleteWithoutQuestion) {
        std::vector<long> columns;
        for (long shown : SD_GetSelCols(true))
            columns.push_back(StoredColumn(shown));
        if (focus)
            focus->SetFocus(35, focusName);
        MenuQueue([this, columns] { DeleteColumns(columns, false); });
        return;
    }
    if (!ADIO)
        return;
    // The delete-columns question finds this pane by its slot and deletes
    // the selection it shows when the user confirms.
    const size_t n = SD_GetSelCols(true).size();
    ADIO->ErrorTitle = "Delete Column";
    ADIO->ErrorText = "About to delete " + std::to_string(n) + " column" + (n > 1 ? "s" : "") +
                      " for a large number of records. This action can't be undone. Proceed?";
    ADIO->DataSheetPopUpAnchor[0] = float(visibleSlot);
    if (focus)
        focus->SetFocus(39, focusName);
}

} // namespace AppCore
