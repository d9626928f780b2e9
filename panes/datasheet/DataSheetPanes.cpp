// The registry's pane factory and bindings for data sheets.
#include "panes/datasheet/DataSheetPanes.h"

#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "formula/eval/DashEval.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

namespace AppCore {

namespace {

DataSheet* DataSheetOf(TUI_PaneBase* pane) { return pane ? dynamic_cast<DataSheet*>(pane->GetSelf()) : nullptr; }

IO_Frad* DataSheetPaneReader(const std::string& sheetName)
{
    for (DataSheet* pane : GetLoadedDataSheets())
        if (pane->Linked && pane->GetSheetName() == sheetName)
            return &pane->Frad;
    return nullptr;
}

} // namespace

std::unique_ptr<TUI_PaneBase> DataSheetPanes::MakePane(int type)
{
    if (type == 1)
        return std::make_unique<DataSheet>(PMPTR);
    return StandInSheetPanes::MakePane(type);
}

void DataSheetPanes::ConfigDS(TUI_PaneBase* pane, Blocks::DataSConfig* config)
{
    if (DataSheet* data = DataSheetOf(pane))
        data->ConfigDS(config);
}

std::vector<TUI_PaneBase*> DataSheetPanes::LoadedDataSheets()
{
    std::vector<TUI_PaneBase*> out;
    for (DataSheet* pane : GetLoadedDataSheets())
        out.push_back(pane);
    return out;
}

// A colour formula's evaluator keeps results per dataframe: a deleted or
// renamed sheet's are dropped.
void DataSheetPanes::RemoveFromCalcMap(TUI_PaneBase* dataPane, const std::string& name)
{
    if (DataSheet* data = DataSheetOf(dataPane))
        if (data->Eval)
            data->Eval->RemoveFromCalcMap(name);
}

void DataSheetPanes::SyncRenameSheetRefs(Blocks::DataSConfig* config, const std::string& oldName,
                                         const std::string& newName)
{
    // The sheet's code is the only thing naming other sheets: its recipe
    // calls follow the rename, and the code is saved. A sheet that was never
    // shown has no pane yet; one is made and bound here, so its code is read
    // and rewritten too rather than left naming a sheet that is gone.
    if (!config)
        return;
    DataSheet* found = nullptr;
    for (DataSheet* pane : GetLoadedDataSheets())
        if (pane->Config == config)
            found = pane;
    if (!found)
        found = DataSheet::GetDataSheetPtr(config->Name, true);
    if (!found || found->Config != config)
        return;
    found->DFEditors.RenameSheetRefs(oldName, newName);
    found->SaveToDisk();
}

std::vector<std::pair<int64_t, int64_t>> DataSheetPanes::SelectedColumnRanges(TUI_PaneBase* dataPane)
{
    std::vector<std::pair<int64_t, int64_t>> out;
    if (DataSheet* data = DataSheetOf(dataPane))
        for (const SDRange& r : data->ColSelections)
            out.push_back({r[0], r[1]});
    return out;
}

void DataSheetPopUps::DeleteColumns(TUI_PaneBase* dataSheet, std::vector<long> storedColumns)
{
    DataSheet* sheet = DataSheetOf(dataSheet);
    if (!sheet) {
        StandInDataPopUpLinks::DeleteColumns(dataSheet, std::move(storedColumns));
        return;
    }
    // The job hands the busy focus back when it ends; a deletion confirmed
    // through the question cannot be undone.
    auto job = [sheet, columns = std::move(storedColumns)] { sheet->DeleteColumns(columns, true); };
    if (TPOOL)
        (void)TPOOL->PushJob(std::move(job));
    else
        job();
}

void InstallDataSheetReader() { FradSeams::SetPaneReader(&DataSheetPaneReader); }

} // namespace AppCore
