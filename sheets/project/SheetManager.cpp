// The sheet registry's tables, lookups and names, the visible pane slots, the
// requests and their dispatch at frame boundaries.
#include "sheets/project/SheetManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>

#include "app/TUI_PaneBase.h"
#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "sheets/tiles/EngineHost.h"
#include "sheets/tiles/TileCache.h"

namespace Blocks {

// The hub holds the registry under a base type, hence the cast. The result is null before the hub
// exists or a registry is installed, so callers test it.
SheetManager* SMGR()
{
    return AppCore::ADIO ? static_cast<SheetManager*>(AppCore::ADIO->Sheets.get()) : nullptr;
}

SheetManager::AssetDetails::AssetDetails(const std::string& source, const std::string& fileName)
    : AssetFile(fileName), SourceFile(source)
{
    // Asset lookups compare source paths as text, so they are stored with one kind of slash.
    std::replace(SourceFile.begin(), SourceFile.end(), '\\', '/');
}

SheetManager::SheetManager(AppCore::AppDataIO& hub)
    : m_saveJobs(std::make_shared<SaveJobs>()), m_tiles(std::make_unique<TileCache>()),
      m_tabs(hub.SavedSettings, this)
{
    // The job record is shared, so a queued job can outlive this object; the pointer in it is how
    // such a job finds the registry.
    m_saveJobs->sheets = this;
}

// The order matters. Opening is cancelled and waited for first, then save jobs are cut off and
// pending saves written, then the engine stops. The sheet configs are deleted last, when those
// steps no longer need them.
SheetManager::~SheetManager()
{
    CancelOpen();
    WaitForOpenWorker();
    // A job that writes an asked-for save ends first; one queued finds no
    // registry, and what it would have written is written here.
    {
        std::lock_guard lock(m_saveJobs->lock);
        m_saveJobs->sheets = nullptr;
    }
    FlushProjectSaves();
    StopServingEngine();
    for (WorkSConfig* config : WorkSheets)
        delete config;
    for (DataSConfig* config : DataSheets)
        delete config;
    for (ChartSConfig* config : ChartSheets)
        delete config;
}

SheetManager& SheetManager::Install(AppCore::AppDataIO& hub)
{
    auto registry = std::make_unique<SheetManager>(hub);
    // The reference is taken before the move empties the pointer. The engine is served once the
    // hub owns the registry, so that SMGR can already find it.
    SheetManager& installed = *registry;
    hub.InstallSheets(std::move(registry));
    installed.ServeEngine(hub);
    return installed;
}

void SheetManager::SetLayouts(AppCore::LayoutManager* layouts)
{
    m_layouts = layouts;
    // Through the hub rather than this object: the layouts and the registry
    // are owned by different objects and may end in either order.
    if (m_layouts)
        m_layouts->GetPaneTrees().onRemovePane = [](AppCore::TUI_PaneBase* pane) {
            if (SheetManager* sheets = SMGR())
                sheets->ClearVisibleTab(pane);
        };
}

// ---- Frame hooks ----

void SheetManager::PreRenderSetup()
{
    // While a modal layout is up nothing is dispatched, and a pending request stays set until a
    // later frame.
    if (!AppCore::ADIO || AppCore::ADIO->ModalLayout != AppCore::AppDataIO::ModalNone)
        return;
    // The key switches the tab sets only, with no selection request; the
    // workspace still has to show the new layout with its own panes, or the
    // slot that appears keeps the last picture drawn there.
    if (Services().F4Pressed()) {
        TabModel().SetSplitScreen(!AppCore::ADIO->SavedSettings.SplitScreen);
        DispatchPanes();
    }
    if (dispatchRequested)
        DispatchSheetSelection();
}

void SheetManager::PostRenderSetup()
{
    if (!AppCore::ADIO || AppCore::ADIO->ModalLayout != AppCore::AppDataIO::ModalNone)
        return;
    // Handles requests raised while the frame was being drawn, without waiting for the setup of
    // the next one.
    if (dispatchRequested)
        DispatchSheetSelection();
}

// ---- Lookups ----

namespace {

template <class Config>
Config* FindConfig(const std::vector<Config*>& list, const std::string& name)
{
    // Names are compared exactly, including case, and the first match wins. Null entries are
    // passed over.
    for (Config* config : list)
        if (config && config->Name == name)
            return config;
    return nullptr;
}

int FindIndex(const std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : static_cast<int>(it - names.begin());
}

// The sign is tested first because a negative index cast to size_t would become a huge number.
bool InRange(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

} // namespace

WorkSConfig* SheetManager::GetWSheetP(std::string name) { return FindConfig(WorkSheets, name); }
DataSConfig* SheetManager::GetDSheetP(std::string name) { return FindConfig(DataSheets, name); }
ChartSConfig* SheetManager::GetHSheetP(std::string name) { return FindConfig(ChartSheets, name); }

int SheetManager::GetTabType(std::string name)
{
    const auto it = TabTypes.find(name);
    return it == TabTypes.end() ? -1 : it->second;
}

// An empty text means that no pane has been made for the sheet yet; ResolvePane relies on this to
// decide whether to create one.
std::string SheetManager::GetPaneName(std::string name)
{
    const auto it = PaneNames.find(name);
    return it == PaneNames.end() ? std::string() : it->second;
}

AppCore::TUI_PaneBase* SheetManager::PaneByName(const std::string& paneName)
{
    if (paneName.empty() || !m_layouts)
        return nullptr;
    return m_layouts->GetPaneTrees().GetTUI(paneName);
}

void SheetManager::RemovePane(const std::string& paneName)
{
    if (!paneName.empty() && m_layouts)
        m_layouts->GetPaneTrees().RemoveTUI(paneName);
}

// The type and the pane are looked up separately: a sheet that has never been shown has a type but
// a null pane.
std::pair<int, AppCore::TUI_PaneBase*> SheetManager::GetTab(const std::string& name)
{
    return {GetTabType(name), PaneByName(GetPaneName(name))};
}

// Gives the tab set and the position within that set. With the screen split after 3 tabs, the
// fifth tab is {1, 1}, not {1, 4}. Without a split the set is 0 and the position is that in the
// whole list.
std::pair<int, int> SheetManager::GetTabPaneAndIndex(const std::string& name)
{
    const AppCore::AppDataIO::SavedSettingsData& saved = AppCore::ADIO->SavedSettings;
    if (!saved.SplitScreen) {
        const int index = FindIndex(saved.TabNames, name);
        return index < 0 ? std::pair{-1, -1} : std::pair{0, index};
    }
    for (int set = 0; set < 2; ++set) {
        const int index = FindIndex(TabModel().SetNames(set), name);
        if (index >= 0)
            return {set, index};
    }
    return {-1, -1};
}

std::vector<std::string> SheetManager::GetSheetsWithType(const std::vector<int>& types)
{
    std::vector<std::string> names;
    // Returned early because all_of is true for an empty list, which would otherwise report every
    // data sheet.
    if (types.empty())
        return names;
    for (DataSConfig* config : DataSheets) {
        // A sheet qualifies when each asked-for type occurs in at least one of its columns.
        const bool hasAll = std::all_of(types.begin(), types.end(), [&](int type) {
            return std::find(config->ColTypes.begin(), config->ColTypes.end(), type) != config->ColTypes.end();
        });
        if (hasAll)
            names.push_back(config->Name);
    }
    return names;
}

std::vector<std::string> SheetManager::GetAllDatasheets()
{
    std::vector<std::string> names;
    for (DataSConfig* config : DataSheets)
        names.push_back(config->Name);
    return names;
}

// ---- Names ----

std::string SheetManager::GenSheetName(int type)
{
    // The counter is part of the saved settings and is raised before use, so a stored 4 gives a
    // name ending in 5.
    const int unique = ++AppCore::ADIO->SavedSettings.UniqueIndex;
    const std::string& prefix = InRange(type, m_namePrefixes.size()) ? m_namePrefixes[type] : m_namePrefixes[0];
    return prefix + std::to_string(unique);
}

bool SheetManager::SheetNameIsValid(const std::string& name) { return CheckName(name, nullptr); }

// Tests a name for a new or renamed sheet and leaves the reason for a refusal in the hub's
// ErrorText, which is not cleared on success. When renaming, renamed is the present name.
bool SheetManager::CheckName(const std::string& name, const std::string* renamed)
{
    std::string& error = AppCore::ADIO->ErrorText;
    if (name.size() > 31) {
        error = "Name cannot exceed 31 characters.";
        return false;
    }
    if (name.find_first_of("<>:\"/\\|?*[] ") != std::string::npos) {
        error = "Name contains one or more of the following invalid characters: < > : \" / \\ | ? * [ ] ";
        return false;
    }
    // Sheet names become file and folder names inside the project.
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; })) {
        error = "Name cannot contain control characters.";
        return false;
    }
    if (name.empty() || name == "." || name == "..") {
        error = name.empty() ? "Name cannot be empty." : "Name cannot be \".\" or \"..\".";
        return false;
    }
    std::string lower = name;
    SLib::STR_ToLower(lower);
    for (const std::string& listed : AppCore::ADIO->SavedSettings.TabNames) {
        // The sheet's own entry is skipped so that a change of case alone, such as Sales to SALES,
        // does not collide with itself.
        if (renamed && listed == *renamed)
            continue;
        if (listed == name) {
            error = "The name \"" + listed + "\" is already being used.";
            return false;
        }
        std::string listedLower = listed;
        SLib::STR_ToLower(listedLower);
        // Compared without case because names become file names, and some file systems treat Sales
        // and sales as one file.
        if (listedLower == lower) {
            error = "Names are case insensitive. The name \"" + listed + "\" is already being used.";
            return false;
        }
    }
    return true;
}

std::string SheetManager::MakePaneName(int type)
{
    if (!InRange(type, m_typeNames.size()))
        return {};
    // Each type has its own counter, used first and raised after, so one call never repeats the
    // number of the one before.
    return m_typeNames[type] + std::to_string(m_paneCounters[type]++);
}

// ---- Visible slots ----

void SheetManager::SetVisibleTab(int slot, int tabType, AppCore::TUI_PaneBase* pane)
{
    // The pane already in the slot is replaced without ExitPane; DispatchPanes has exited and
    // emptied both slots before it gets here.
    if ((slot != 0 && slot != 1) || !pane)
        return;
    m_visible[slot] = pane;
    m_visibleTypes[slot] = tabType;
    pane->visibleSlot = slot;
}

// Runs when a pane leaves the layouts, so that no slot keeps a pointer to it. ExitPane comes while
// the slot still holds the pane.
void SheetManager::ClearVisibleTab(AppCore::TUI_PaneBase* pane)
{
    if (!pane)
        return;
    for (int slot = 0; slot < 2; ++slot) {
        if (m_visible[slot] == pane) {
            pane->ExitPane();
            m_visible[slot] = nullptr;
            m_visibleTypes[slot] = -1;
            return;
        }
    }
}

void SheetManager::ClearVisibleTabs()
{
    for (int slot = 0; slot < 2; ++slot) {
        if (m_visible[slot])
            m_visible[slot]->ExitPane();
        m_visible[slot] = nullptr;
        m_visibleTypes[slot] = -1;
    }
}

std::pair<int, AppCore::TUI_PaneBase*> SheetManager::GetVisibleTab(int slot)
{
    if (slot != 0 && slot != 1)
        return {-1, nullptr};
    return {m_visibleTypes[slot], m_visible[slot]};
}

std::string SheetManager::GetVisibleTabName(int slot)
{
    if ((slot != 0 && slot != 1) || !m_visible[slot])
        return {};
    return m_visible[slot]->GetSheetName();
}

AppCore::TUI_PaneBase* SheetManager::VisibleOfType(int slot, int type)
{
    // The type is compared before the pane is handed out, so a caller can rely on the kind of pane
    // it gets.
    if ((slot != 0 && slot != 1) || m_visibleTypes[slot] != type || !m_visible[slot])
        return nullptr;
    return m_visible[slot]->GetSelf();
}

bool SheetManager::IsSheetVisible(const std::string& name)
{
    for (AppCore::TUI_PaneBase* pane : m_visible)
        if (pane && pane->GetSheetName() == name)
            return true;
    return false;
}

// Reads the selection from the saved tab indexes, not from the visible slots, so it also answers
// when no pane is shown. Split, the index counts within the selected set; unsplit, within the
// whole list.
std::pair<std::string, int> SheetManager::SelectedTab()
{
    const AppCore::AppDataIO::SavedSettingsData& saved = AppCore::ADIO->SavedSettings;
    const std::vector<std::string>* names = &saved.TabNames;
    const std::vector<int>* types = &saved.TabTypes;
    int index = saved.TIndex;
    if (saved.SplitScreen) {
        const int set = saved.SelectedSheet == 1 ? 1 : 0;
        names = &TabModel().SetNames(set);
        types = &TabModel().SetTypes(set);
        index = set == 1 ? saved.TIndexB : saved.TIndexA;
    }
    if (!InRange(index, names->size()))
        return {std::string(), -1};
    // A type list shorter than the names gives -1 for the type while the name is still returned.
    return {(*names)[index], InRange(index, types->size()) ? (*types)[index] : -1};
}

std::vector<std::string> SheetManager::GetSelectedPane()
{
    const auto [name, type] = SelectedTab();
    // Callers get two texts either way, both empty when nothing valid is selected.
    if (!InRange(type, m_namePrefixes.size()))
        return {std::string(), std::string()};
    return {name, m_namePrefixes[type]};
}

int SheetManager::GetSelectedPaneType() { return SelectedTab().second; }

void SheetManager::SetFocusToSelectedPane()
{
    const int type = SelectedTab().second;
    if (!InRange(type, m_typeNames.size()))
        return;
    const AppCore::AppDataIO::SavedSettingsData& saved = AppCore::ADIO->SavedSettings;
    // SelectedSheet counts only on a split screen; otherwise the name ends in "A".
    const bool second = saved.SplitScreen && saved.SelectedSheet == 1;
    Services().SetFocus(type + 1, m_typeNames[type] + (second ? "B" : "A"));
}

// ---- Requests ----

void SheetManager::SelectTabName(const std::string& name, int pane)
{
    // Calls that come back here while a dispatch runs are ignored. The dispatch clears all
    // requests at its end, so one taken now would be lost or half applied.
    if (busy)
        return;
    requestedTabName = name;
    if (pane >= 0) {
        requestedPane = pane;
        // The second pane exists only on a split screen, so naming a tab for it asks for the split
        // too.
        if (pane == 1)
            requestedSplit = 1;
    }
    dispatchRequested = true;
}

void SheetManager::SelectPane(int pane)
{
    // Unlike SelectTabName this gives way to a pane request already waiting, so a click that chose
    // a tab for a pane is not overridden. Pane 1 is also refused when the split is about to be
    // switched off.
    if (busy || pane == AppCore::ADIO->SavedSettings.SelectedSheet || requestedPane >= 0 ||
        (pane == 1 && requestedSplit == 0))
        return;
    requestedPane = pane;
    dispatchRequested = true;
}

void SheetManager::SetSplitScreen(bool on, int splitType)
{
    if (busy)
        return;
    requestedSplit = on ? 1 : 0;
    // A negative split type leaves an earlier request for one, or the saved type, in force.
    if (splitType >= 0)
        requestedSplitType = splitType;
    dispatchRequested = true;
}

// ---- Dispatch ----

void SheetManager::DispatchSheetSelection()
{
    // While a project opens no sheet is shown: the request waits for it.
    if (m_opening)
        return;
    AppCore::AppDataIO::SavedSettingsData& saved = AppCore::ADIO->SavedSettings;
    // Stays set to the end, since the steps below can lead back into the request calls.
    busy = true;
    if (TabModel().SelectedTabs().empty() && Services().ClickOK(10))
        TabModel().ClearActiveTabs();
    // The steps build on each other: the split decides which tab sets exist, the tab command can
    // change them, and only then is the named tab placed and the pane selected. A request for pane
    // 1 keeps the screen split even if switching it off was asked for.
    if (requestedSplit >= 0)
        TabModel().SetSplitScreen(requestedSplit == 1 || requestedPane == 1);
    if (requestedSplitType >= 0)
        saved.SplitType = requestedSplitType;
    TabModel().ExecuteCommand();
    if (!requestedTabName.empty())
        TabModel().SetPaneSheet(requestedTabName, requestedPane);
    if (requestedPane >= 0)
        saved.SelectedSheet = requestedPane;

    // The selected sheet, keeping the three tab indexes consistent.
    std::string name;
    int type = -1;
    if (!saved.SplitScreen) {
        saved.SelectedSheet = 0;
        if (InRange(saved.TIndex, saved.TabNames.size())) {
            name = saved.TabNames[saved.TIndex];
            type = InRange(saved.TIndex, saved.TabTypes.size()) ? saved.TabTypes[saved.TIndex] : -1;
            // The index within a set follows the overall one, so splitting later finds the same
            // tab. With TabSplitIndex 3, a TIndex of 4 lies beyond the first set and gives TIndexB
            // 1.
            if (InRange(saved.TIndex, TabModel().SetNames(0).size()))
                saved.TIndexA = saved.TIndex;
            else
                saved.TIndexB = saved.TIndex - saved.TabSplitIndex;
        }
    } else {
        const int set = saved.SelectedSheet == 1 ? 1 : 0;
        const int index = set == 1 ? saved.TIndexB : saved.TIndexA;
        const std::vector<std::string>& names = TabModel().SetNames(set);
        const std::vector<int>& types = TabModel().SetTypes(set);
        if (InRange(index, names.size())) {
            name = names[index];
            type = InRange(index, types.size()) ? types[index] : -1;
            // The reverse of the step above: index 1 in the second set with TabSplitIndex 3 gives
            // TIndex 4.
            saved.TIndex = set == 1 ? saved.TabSplitIndex + index : index;
        }
    }

    // The tab bar's menu and the button bar follow the selected type.
    if (type == WorkSheet) {
        TabModel().SetMenu(3);
        AppCore::ADIO->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
        Services().SyncSourcePane(saved.SplitScreen ? saved.SelectedSheet : 0);
    } else if (type == DataSheet) {
        TabModel().SetMenu(1);
        AppCore::ADIO->ButtonBarMode = AppCore::AppDataIO::ButtonBarData;
    } else if (type == ChartSheet) {
        const ChartSConfig* chart = GetHSheetP(name);
        // A chart tab without a config is treated as an ordinary chart.
        const bool dashboard = chart && chart->Type == "Dashboard";
        TabModel().SetMenu(dashboard ? 4 : 2);
        AppCore::ADIO->ButtonBarMode =
            dashboard ? AppCore::AppDataIO::ButtonBarDashboard : AppCore::AppDataIO::ButtonBarChart;
    }
    // An open cell edit is finished before its pane is exited. A formula is left open, so that it
    // can go on over the change of sheet and refer to cells of another one.
    if (Services().CellIsFocused() && !Services().CellIsFormula())
        Services().ProcessCellExit();

    DispatchPanes();

    // Comes after DispatchPanes because the slots it searches have just been filled there. The
    // theme is synced from the first slot showing the selected chart.
    if (type == ChartSheet) {
        for (int slot = 0; slot < 2; ++slot) {
            if (m_visibleTypes[slot] == ChartSheet && m_visible[slot] && m_visible[slot]->GetSheetName() == name) {
                Panes().SyncCurrentColorTheme(m_visible[slot]);
                break;
            }
        }
    }
    if (InRange(type, m_namePrefixes.size()))
        Services().SendAppMessage("PPG", "DispatchSheetSelection", {name, m_namePrefixes[type]});

    // Everything asked for has been applied, so the fields go back to their "nothing requested"
    // values before new requests are let in.
    requestedTabName.clear();
    requestedPane = -1;
    requestedSplit = -1;
    requestedSplitType = -1;
    dispatchRequested = false;
    busy = false;
}

// Rebuilds what the two slots show from the saved tab indexes. It neither reads nor clears the
// requests, which is why the split key can call it on its own.
void SheetManager::DispatchPanes()
{
    Services().QueueForwardFrames(1);
    // Both slots are exited before either is filled, so a pane moving from one slot to the other
    // is left before it is set up again.
    for (int slot = 0; slot < 2; ++slot) {
        if (m_visible[slot])
            m_visible[slot]->ExitPane();
        m_visible[slot] = nullptr;
        m_visibleTypes[slot] = -1;
    }
    const AppCore::AppDataIO::SavedSettingsData& saved = AppCore::ADIO->SavedSettings;
    std::string sheets[2] = {"BLANK", "BLANK"};
    int types[2] = {-1, -1};
    // An index out of range leaves the slot at "BLANK" with type -1, which ResolvePane passes on
    // as a blank pane.
    const auto take = [&](int slot, const std::vector<std::string>& names, const std::vector<int>& tabTypes, int index) {
        if (!InRange(index, names.size()))
            return;
        sheets[slot] = names[index];
        types[slot] = InRange(index, tabTypes.size()) ? tabTypes[index] : -1;
    };
    if (saved.SplitScreen) {
        take(0, TabModel().SetNames(0), TabModel().SetTypes(0), saved.TIndexA);
        take(1, TabModel().SetNames(1), TabModel().SetTypes(1), saved.TIndexB);
    } else {
        take(0, saved.TabNames, saved.TabTypes, saved.TIndex);
    }
    const std::string paneA = ResolvePane(sheets[0], types[0], 0);
    const std::string paneB = ResolvePane(sheets[1], types[1], 1);
    if (m_layouts)
        m_layouts->SetSheetsLayout(paneA, paneB);
    Services().ClearMFocus();
}

// Returns the pane name the layout should show for a sheet, making and configuring the pane the
// first time the sheet appears. "BLANK" is the answer for each failure, so the layout gets a
// usable name regardless.
std::string SheetManager::ResolvePane(const std::string& sheet, int type, int slot)
{
    if (type < 0)
        return "BLANK";
    std::string paneName = GetPaneName(sheet);
    const bool exists = !paneName.empty();
    if (!exists)
        paneName = MakePaneName(type);
    // For the remaining types a name is all that is returned; no pane is looked up or made here.
    if (type != WorkSheet && type != DataSheet && type != ChartSheet)
        return paneName;

    WorkSConfig* work = type == WorkSheet ? GetWSheetP(sheet) : nullptr;
    DataSConfig* data = type == DataSheet ? GetDSheetP(sheet) : nullptr;
    ChartSConfig* chart = type == ChartSheet ? GetHSheetP(sheet) : nullptr;
    // A tab can name a sheet that has no config of its type; it is shown blank rather than with an
    // unconfigured pane.
    if (!work && !data && !chart)
        return "BLANK";

    AppCore::TUI_PaneBase* pane = nullptr;
    if (exists) {
        pane = PaneByName(paneName);
        if (!pane || !pane->GetSelf())
            return "BLANK";
    } else {
        if (!m_layouts)
            return "BLANK";
        // Checked before a pane is made, since two panes under one name could not be told apart in
        // later lookups.
        if (PaneByName(paneName)) {
            Report::Error(PrintfText("Assert: PaneTreeManager map already has object with name %s", paneName.c_str()));
            return "BLANK";
        }
        std::unique_ptr<AppCore::TUI_PaneBase> made = Panes().MakePane(type);
        if (!made)
            return "BLANK";
        // The name is set while the pane is still owned here; the next line moves ownership to the
        // pane trees and leaves a plain pointer.
        made->name = paneName;
        pane = m_layouts->GetPaneTrees().AddTUIObject(paneName, std::move(made));
        if (!pane)
            return "BLANK";
    }
    pane->InitPane(slot);
    // Panes take their slot in InitPane; a pane that does not is placed here.
    if (m_visible[slot] != pane)
        SetVisibleTab(slot, type, pane);
    // The sheet is tied to its pane only once the pane exists and is placed, so a failure above
    // leaves no entry and the next dispatch tries again. Configuring happens this once; later
    // visits go through InitPane alone.
    if (!exists) {
        PaneNames[sheet] = paneName;
        if (work)
            Panes().ConfigWS(pane, work);
        else if (data)
            Panes().ConfigDS(pane, data);
        else
            Panes().ConfigHS(pane, chart);
    }
    return paneName;
}

} // namespace Blocks
