// The sheet registry's tab model: the tab transformer (sets A and B beside the
// hub's BASE list, split screen, the pending tab command) and the tab bar's
// state the registry touches (the copies to highlight, the active tabs, the
// menu). The tab bar itself lives above this folder and attaches through
// TabBarLink; without one, the copies and the menu are only kept here.
#pragma once

#include <string>
#include <vector>

#include "sheets/project/SheetManagerSeams.h"
#include "sheets/tiles/TabTransformer.h"

namespace Blocks {

class SheetManager;

class TransformerTabModel {
public:
    // The record is the hub's saved tab settings; the registry carries out
    // the transformer's pending commands on its next dispatch.
    TransformerTabModel(TabTransformer::Record& record, SheetManager* registry);

    // The drawn tab bar, or null (the registry's own tests have none).
    void SetBar(TabBarLink* link);
    TabBarLink* Bar() const { return bar; }

    // Inserts into set B for pane 1 (turning split screen on), else set A when
    // split, else BASE; position < 0 appends. Brings the other lists in line.
    void AddNewTab(const std::string& name, int type, int pane, int position)
    {
        tabs.AddNewTab(name, type, pane, position);
    }
    void SetSplitScreen(bool on) { tabs.SetSplitScreen(on); }
    // Runs the pending tab command, if any.
    void ExecuteCommand() { tabs.ExecuteCommand(); }
    // Selects the sheet's tab in the pane's set.
    void SetPaneSheet(const std::string& name, int pane) { tabs.SetPaneSheet(name, pane); }
    void UnlinkAndRemoveTab(const std::string& name, int type) { tabs.UnlinkAndRemoveTab(name, type); }
    // Set 0 is A, set 1 is B; names and parallel tab types.
    std::vector<std::string>& SetNames(int set) { return set == 1 ? tabs.TabNamesB : tabs.TabNamesA; }
    std::vector<int>& SetTypes(int set) { return set == 1 ? tabs.TabTypesB : tabs.TabTypesA; }
    // Rebuilds sets A and B from the BASE list and the split index (opening).
    void LoadfromBASE() { tabs.LoadfromBASE(); }

    // The tab bar's names to highlight when next drawn (the copies a
    // duplicate made).
    std::vector<std::string>& SelectedTabs() { return bar ? bar->PendingActiveNames() : selected; }
    void ClearActiveTabs()
    {
        if (bar)
            bar->ClearActiveTabs();
    }
    // The tab bar's menu: 0 File, 1 Data, 2 Chart, 3 Spreadsheet, 4 Dashboard.
    void SetMenu(int newMenu);

    TabTransformer tabs;
    std::vector<std::string> selected;
    int menu = 0;

private:
    TabBarLink* bar = nullptr;
};

} // namespace Blocks
