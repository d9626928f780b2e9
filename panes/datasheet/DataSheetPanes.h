// The sheet pane classes as the sheet registry makes and binds them: data
// sheets are real panes; worksheets and charts stay plain panes until their
// pane classes exist.
#pragma once

#include "interaction/grid/DataPopUpSeams.h"
#include "sheets/project/SheetManagerSeams.h"

namespace AppCore {

class DataSheetPanes : public Blocks::StandInSheetPanes {
public:
    std::unique_ptr<TUI_PaneBase> MakePane(int type) override;
    void ConfigDS(TUI_PaneBase* pane, Blocks::DataSConfig* config) override;
    std::vector<TUI_PaneBase*> LoadedDataSheets() override;
    void RemoveFromCalcMap(TUI_PaneBase* dataPane, const std::string& name) override;
    void SyncRenameSheetRefs(Blocks::DataSConfig* config, const std::string& oldName,
                             const std::string& newName) override;
    std::vector<std::pair<int64_t, int64_t>> SelectedColumnRanges(TUI_PaneBase* dataPane) override;
};

// The data pop-ups' reach into data sheets: a confirmed column deletion runs
// the sheet's own deletion job on a worker (the chart and server pages stay
// the pop-ups' stand-ins).
class DataSheetPopUps : public Blocks::StandInDataPopUpLinks {
public:
    void DeleteColumns(TUI_PaneBase* dataSheet, std::vector<long> storedColumns) override;
};

// Installs the open data sheet panes' readers for the stored dataframe
// reader's look-ups.
void InstallDataSheetReader();

} // namespace AppCore
