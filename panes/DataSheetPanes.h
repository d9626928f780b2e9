// The sheet pane classes as the sheet registry makes and binds them: data
// sheets are real panes; worksheets and charts stay plain panes until their
// pane classes exist.
#pragma once

#include "sheets/SheetManagerSeams.h"

namespace AppCore {

class DataSheetPanes : public Blocks::StandInSheetPanes {
public:
    std::unique_ptr<TUI_PaneBase> MakePane(int type) override;
    void ConfigDS(TUI_PaneBase* pane, Blocks::DataSConfig* config) override;
    std::vector<TUI_PaneBase*> LoadedDataSheets() override;
    void SyncRenameSheetRefs(Blocks::DataSConfig* config, const std::string& oldName,
                             const std::string& newName) override;
    std::vector<std::pair<int64_t, int64_t>> SelectedColumnRanges(TUI_PaneBase* dataPane) override;
};

// Installs the open data sheet panes' readers for the stored dataframe
// reader's look-ups.
void InstallDataSheetReader();

} // namespace AppCore
