// The sheet registry's tab model, kept by the tab transformer. The tab bar and
// the tab manager are not built yet: the registry's selected-tab copies and
// the tab bar's menu are only kept here, and a pending tab command reaches
// the registry's next dispatch.
#pragma once

#include <string>
#include <vector>

#include "interaction/TabTransformer.h"
#include "sheets/SheetManagerSeams.h"

namespace Blocks {

class SheetManager;

class TransformerTabModel : public TabModelLink {
public:
    // The record is the hub's saved tab settings; the registry, when given,
    // carries out the transformer's pending commands on its next dispatch.
    TransformerTabModel(TabTransformer::Record& record, SheetManager* registry);

    void AddNewTab(const std::string& name, int type, int pane, int position) override
    {
        tabs.AddNewTab(name, type, pane, position);
    }
    void SetSplitScreen(bool on) override { tabs.SetSplitScreen(on); }
    void ExecuteCommand() override { tabs.ExecuteCommand(); }
    void SetPaneSheet(const std::string& name, int pane) override { tabs.SetPaneSheet(name, pane); }
    void UnlinkAndRemoveTab(const std::string& name, int type) override { tabs.UnlinkAndRemoveTab(name, type); }
    std::vector<std::string>& SetNames(int set) override { return set == 1 ? tabs.TabNamesB : tabs.TabNamesA; }
    std::vector<int>& SetTypes(int set) override { return set == 1 ? tabs.TabTypesB : tabs.TabTypesA; }
    std::vector<std::string>& SelectedTabs() override { return selected; }
    // The tab manager's highlighted tabs are not built: nothing to clear.
    void ClearActiveTabs() override {}
    void SetMenu(int newMenu) override { menu = newMenu; }
    void LoadfromBASE() override { tabs.LoadfromBASE(); }

    TabTransformer tabs;
    std::vector<std::string> selected;
    int menu = 0;
};

} // namespace Blocks
