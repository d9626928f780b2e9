// The chart sheet pane's binding to its sheet, its pair of chart classes, its
// frame, and the look-ups that find or make the pane of a chart sheet.
#include "panes/chrome/ChartSheet.h"

#include <cstdio>
#include <optional>

#include "app/c_LayoutManager.h"
#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/records/ChartEditHistory.h"
#include "charts/base/ChartSeams.h"
#include "core/basics/Report.h"
#include "core/system/LogManager.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

#include <imgui.h>

namespace AppCore {

// Ties a chart pane to its sheet and draws it. ConfigHS looks up the classes for the sheet's
// category and type and builds a layout, then a drawer that points to it. From then on DrawPane
// runs each frame: it saves a pending change, applies recalculated cells, settles the focus and
// draws. Link and Unlink attach and detach the sheet, with mode 0 giving up or rebuilding the pair
// and other modes keeping it. The static look-ups go from sheet to recorded pane name to
// registered pane, and can make a missing one.
ChartSheetLinks ChartSheet::links;

namespace {

Blocks::SheetManager* ChartSheetRegistry() { return Blocks::SMGR(); }

// ChartSheet inherits TUI_PaneBase virtually, so a static_cast down is not possible; the
// dynamic_cast also gives null for a pane of another kind.
ChartSheet* ChartSheetOf(TUI_PaneBase* pane) { return pane ? dynamic_cast<ChartSheet*>(pane->GetSelf()) : nullptr; }

TUI_PaneBase* ChartSheetRegistered(const std::string& paneName)
{
    return PMPTR ? PMPTR->layoutManager.GetPaneTrees().GetTUI(paneName) : nullptr;
}

// No button held or released, no wheel, no key: the user has stopped.
bool ChartSheetQuietFrame()
{
    // A release counts as activity too, so the frame that ends a drag is not quiet yet; the next
    // one can be.
    if (UILib::MouseDownOrRelease(0) || UILib::MouseDownOrRelease(1) || UILib::AnyScroll())
        return false;
    const UILib::InputStateData* input = UILib::UILibIS;
    // Without an input state there is no key to wait for, and the frame counts as quiet.
    return !input || (input->keyState <= 0 && UILib::GetKeyDown() == 0);
}

} // namespace

ChartClassNames ChartClassesFor(const std::string& category, const std::string& type)
{
    for (const ChartClassRow& row : ChartClassRows())
        if (category == row.category && type == row.type)
            return {row.layout, row.drawer, row.rendererKind, true};
    // The base classes stand in for an unlisted pair; Known = false tells ConfigHS not to
    // initialise them.
    return {"CLO_Base", "CDR_Base", 0, false};
}

ChartSheet::ChartSheet(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager) { paneKind = 3; }

ChartSheet::~ChartSheet() { DropPair(); }

void ChartSheet::DropPair()
{
    Drawer.reset();
    Layout.reset();
}

std::string ChartSheet::GetSheetName() { return Config ? Config->Name : std::string(); }

bool ChartSheet::HasVUIDraw() { return Layout && Layout->VUIDraw == 1; }

void ChartSheet::ConfigHS(Blocks::ChartSConfig* config)
{
    Config = config;
    if (!config)
        return;
    DebugTrace("ChartSheet, ConfigHS, Config->Name: " + config->Name + ", Config->Path: " + config->Path +
               ", PaneName: " + name);
    // Must come before the new layout is assigned: the assignment would destroy the old layout
    // while the old drawer still refers to it.
    DropPair();
    const ChartClassNames classes = ChartClassesFor(config->Category, config->Type);
    ChartPairFactory& factory = ChartPairs();
    Layout = factory.MakeLayout(classes.Layout, config, visibleSlot);
    // The factory may return null. The base class fills in, so the code below can use Layout
    // without a test; the drawer gets the same fallback.
    if (!Layout)
        Layout = std::make_unique<CLO_Base>(config, visibleSlot);
    Layout->VUIDraw = classes.RendererKind;
    Drawer = factory.MakeDrawer(classes.Drawer, config, Layout.get(), visibleSlot, posX, posY, sizeX, sizeY);
    if (!Drawer)
        Drawer = std::make_unique<CDR_Base>(config, Layout.get(), visibleSlot, posX, posY, sizeX, sizeY);
    if (classes.Known) {
        // The pane's name is set before Init so that it is already there when Init runs; the
        // layout is initialised before the drawer that refers to it.
        Layout->PaneName = name;
        Layout->Init();
        Drawer->Init();
    } else {
        // Nothing reads or writes a chart file of a type without classes:
        // it stays as it is on disk, and the sheet says why it shows none.
        const std::string file = Layout->ChartFile.empty() ? config->Path : Layout->ChartFile;
        Layout->StatusText = "The chart file " + file + " of the chart sheet " + config->Name +
                             " could not be read: its chart type (\"" + config->Category + "\", \"" +
                             config->Type + "\") is not one Tarvo draws; it is kept as it is.";
        Report::Error(Layout->StatusText);
    }
    // Set for an unlisted type as well: the pane is bound to its sheet and hears messages even
    // though it draws no chart.
    Linked = true;
}

void ChartSheet::InitPane(int slot)
{
    if (Blocks::SheetManager* sheets = ChartSheetRegistry())
        sheets->SetVisibleTab(slot, Blocks::SheetManager::ChartSheet, this);
    visibleSlot = slot;
    if (Layout) {
        // The layout keeps its own copy of the slot and pane name, so both must follow when the
        // pane is shown elsewhere; ExitPane sets the slot copy to -1.
        Layout->PaneID = slot;
        Layout->PaneName = name;
    }
    if (Drawer)
        Drawer->Init();
}

void ChartSheet::ExitPane()
{
    TUI_PaneBase::ExitPane();
    if (Layout)
        Layout->PaneID = -1;
    if (Drawer)
        Drawer->Init();
}

void ChartSheet::StartPane()
{
    TUI_PaneBase::StartPane();
    // The chart pane's window is see-through: white with alpha 0.
    ImGui::PopStyleColor();
    // Replaces the colour the base StartPane pushed last. One pop and one push leave the style
    // stack as deep as before, so the matching pop still balances.
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1, 1, 1, 0));
}

void ChartSheet::FinishPane() { TUI_PaneBase::FinishPane(); }

void ChartSheet::DrawPane()
{
    if (!Config)
        return;
    StartPane();
    // ImGui applies position and size to the next Begin, so both calls have to precede it.
    ImGui::SetNextWindowPos(ImVec2(posX, posY));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    ImGui::Begin(name.c_str(), nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoScrollbar);
    const bool quiet = ChartSheetQuietFrame();
    // Waiting for a quiet frame turns a drag that changes the chart in forty frames into one write
    // of chart and project. The same quiet value decides below whether drawing counts as a user
    // edit.
    if (Layout && Layout->Modified && quiet) {
        SaveToDisk();
        if (Blocks::SheetManager* sheets = ChartSheetRegistry())
            sheets->SaveProject();
    }
    // Both steps come before Draw, so this frame already shows recalculated data and uses the
    // current EventsBlocked.
    SyncEvalUpdate();
    UpdateFocus();
    if (Drawer) {
        // What the user changes on the chart itself is an edit of it; a
        // frame without the user's input changes only what follows the pane
        // (its view fitted to a new size), which is no edit of the user's.
        std::optional<Blocks::ChartUserEdit> userEdit;
        // The object lives until the end of this block, so it covers the whole Draw call; in a
        // quiet frame it is never made.
        if (!quiet)
            userEdit.emplace();
        Drawer->Draw();
        DrawSPaneExit({0.0f, 0.0f});
    }
    ImGui::End();
    FinishPane();
}

void ChartSheet::Link(int linkMode)
{
    DebugTrace("Got to Link(" + std::to_string(linkMode) + ") for: " + name);
    // After Unlink(0) Config is null, so Link does nothing until ConfigHS supplies a sheet.
    if (Linked || !Config)
        return;
    if (linkMode == 0) {
        ConfigHS(Config);
        return;
    }
    if (Layout) {
        // The kept layout may hold an outdated name or path, so both are taken from the config
        // again, the path expanded to a full one.
        Layout->SheetName = Config->Name;
        if (Blocks::SheetManager* sheets = ChartSheetRegistry())
            Layout->ChartFile = sheets->GetFullPath(Config->Path);
    }
    Linked = true;
}

void ChartSheet::Unlink(int linkMode)
{
    DebugTrace("Got to Unlink( " + std::to_string(linkMode) + " ) for: " + name);
    if (!Config)
        return;
    // From here ListenForMessage ignores every message until the pane is linked again.
    Linked = false;
    if (linkMode == 0) {
        Config = nullptr;
        DropPair();
        return;
    }
    if (Layout)
        Layout->Unlink();
}

void ChartSheet::WriteSaved()
{
    DebugTrace("Got to SaveToDisk() for pane: " + name + ", sheet: " + GetSheetName());
    // A layout that was never initialised holds no chart read from disk; saving it could overwrite
    // a good file with empty content.
    if (Config && Layout && Layout->Initialized)
        Layout->SaveChart(true);
}

bool ChartSheet::IsModified() const { return Layout && Layout->Modified; }

void ChartSheet::UnlinkFrad()
{
    if (Layout)
        Layout->Unlink();
}

void ChartSheet::RelinkFrad()
{
    if (Layout)
        Layout->Relink();
}

// ---- Finding panes ----

ChartSheet* ChartSheet::GetChartSheetPtr(Blocks::ChartSConfig* config, bool create)
{
    Blocks::SheetManager* sheets = ChartSheetRegistry();
    if (!config || !sheets)
        return nullptr;
    const std::string paneName = sheets->GetPaneName(config->Name);
    // A recorded pane that is gone is not replaced.
    if (!paneName.empty())
        return ChartSheetOf(ChartSheetRegistered(paneName));
    if (!create || !PMPTR)
        return nullptr;
    const std::string made = sheets->MakePaneName(Blocks::SheetManager::ChartSheet);
    ChartSheet* pane = PMPTR->layoutManager.GetPaneTrees().AddTUI<ChartSheet>(made);
    if (!pane)
        return nullptr;
    // Set before ConfigHS, which copies the name into the layout.
    pane->name = made;
    // Records the pane under its sheet's name, which is how later look-ups find this pane instead
    // of making a second one.
    sheets->PaneNames[config->Name] = made;
    pane->ConfigHS(config);
    return pane;
}

ChartSheet* ChartSheet::GetChartSheetPtr(const std::string& sheetName, bool create)
{
    Blocks::SheetManager* sheets = ChartSheetRegistry();
    // An unknown sheet name may give a null config, which the other overload answers with null.
    return sheets ? GetChartSheetPtr(sheets->GetHSheetP(sheetName), create) : nullptr;
}

std::vector<ChartSheet*> ChartSheet::GetLoadedChartSheets()
{
    std::vector<ChartSheet*> out;
    Blocks::SheetManager* sheets = ChartSheetRegistry();
    if (!sheets)
        return out;
    for (Blocks::ChartSConfig* config : sheets->ChartSheets) {
        if (!config)
            continue;
        const std::string paneName = sheets->GetPaneName(config->Name);
        // A sheet without a recorded pane is skipped, not loaded: this look-up never makes panes.
        if (paneName.empty())
            continue;
        if (ChartSheet* pane = ChartSheetOf(ChartSheetRegistered(paneName)))
            out.push_back(pane);
    }
    return out;
}

} // namespace AppCore
