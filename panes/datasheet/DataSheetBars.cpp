// The data sheet's code bar and output bar: the sheet's step code and its run
// output, kept in the data-frame folder as Name ".formula" and Name ".out"
// (a live sheet's output lives in its data graph node), the run of the code,
// and the bars' messages.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "app/c_PaneTreeManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"
#include "app/c_PipelineManager.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"
#include "ui/context/UIStatus.h"
#include "ui/widgets/UIWidgets.h"

namespace AppCore {

namespace {

bool BarsStartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

bool BarsIsCrossLink(const Blocks::DataSConfig& config) { return BarsStartsWith(config.SourcePath, "|Crosslink"); }

std::filesystem::path BarsFilePath(const std::string& name)
{
    const Blocks::SheetManager* sheets = Blocks::SMGR();
    return sheets ? sheets->DataFolder() / name : std::filesystem::path(name);
}

// The data graph node of a sheet; index 0 is the root and never a sheet.
GGNode* BarsGraphNode(const std::string& name)
{
    GlobalGraph* graph = DataGraph();
    if (!graph)
        return nullptr;
    const int32_t index = graph->IndexFromDFName(name);
    return index > 0 && index < int32_t(graph->Nodes.size()) ? &graph->Nodes[size_t(index)] : nullptr;
}

// A file that could not be written: the line on standard output and the
// status line, so the user knows the text is not on disk.
bool BarsWrite(const std::string& fileName, const std::string& text)
{
    const std::filesystem::path path = BarsFilePath(fileName);
    std::string error;
    if (Blocks::WriteSheetTextFile(path, text, error))
        return true;
    Report::Error(PrintfText("Failed to create new file: %s", path.string().c_str()));
    if (UILib::UILibCTX)
        UILib::UISetFormattedStatusMessage("Could not save " + fileName + ": " + error, 0x000000, 0xF4A582, 0);
    return false;
}

// The status line and the day's log.
void BarsStatus(const std::string& text, int background, double seconds = 0)
{
    Report::Info(text);
    DataSheetStatus(text, background, seconds);
}

// The bars' messages go to the pane the user works in: the current pane, or
// the sheet of the selected tab (a bar's own focus is not the table's).
bool BarsIsCurrent(const DataSheet& pane)
{
    if (pane.IsCurrentPane)
        return true;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    const std::vector<std::string> selected = sheets ? sheets->GetSelectedPane() : std::vector<std::string>{};
    return !selected.empty() && pane.Config && selected[0] == pane.Config->Name;
}

std::string BarsSlotName(const DataSheet& pane, const char* word) { return word + std::to_string(pane.visibleSlot); }

// The grip colour of a bar border: hovered, dragged or at rest.
int BarsGripColour(const DataSheet& pane, const char* word)
{
    const Blocks::FocusManager* fm = Blocks::FM();
    const std::string name = BarsSlotName(pane, word);
    if (fm && fm->HasMFocus(50, name))
        return 0x95B8CD;
    if (fm && fm->HasFocus(60, name))
        return 0x65ABD6;
    return 0xC4C4C4;
}

// One bar border: while its drag holds the keyboard the mouse sets the bar's
// height (the table keeps at least its header row); otherwise a press on
// its handle starts the drag and hovering shows the resize cursor. Only the
// part of a handle inside the pane counts, so the bars above and below keep
// their clicks: a collapsed output bar grows again with new output.
void BarsBorder(DataSheet& pane, bool code)
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    const std::string name = BarsSlotName(pane, code ? "DF_DragIDE" : "DF_DragOut");
    const float header = float(pane.HeaderHeight), height = pane.sizeY;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    if (fm->HasFocus(60, name)) {
        if (UILib::MouseDown()) {
            float& mine = code ? pane.IDEHeight : pane.COutHeight;
            float& other = code ? pane.COutHeight : pane.IDEHeight;
            mine = code ? mouse.y - pane.posY : height - (mouse.y - pane.posY);
            if (mine > height - other - header) {
                other = height - mine - header;
                if (other < 0) {
                    other = 0;
                    mine = height - header;
                }
            }
            if (code)
                pane.IDEHeight = std::max(pane.IDEHeight, 2.0f);
            else
                pane.COutHeight = std::clamp(pane.COutHeight, 0.0f, height);
        } else {
            fm->RevertToPane(60, name);
            pane.SyncToConfig();
        }
        pane.LayoutDirty = true;
        return;
    }
    const float top = code ? pane.IDEHeight - 3 : height - pane.COutHeight;
    const float bottom = std::min(height, top + (code ? 5.0f : 6.0f));
    const ImRect handle(pane.posX, pane.posY + std::max(0.0f, top), pane.posX + pane.sizeX, pane.posY + bottom);
    if (!fm->ClickOK(80) || pane.OverCloseBox)
        return;
    if (handle.Min.y < handle.Max.y && UILib::VecInBB(mouse, handle)) {
        if (UILib::DragStart())
            fm->SetFocus(60, name);
        else
            fm->SetMFocus(50, name);
    } else {
        fm->ClearMFocus(50, name);
    }
}

// Who gets the keyboard among the bars: a press in the code bar gives it to
// the code bar, a press in the output bar to the output bar, and a held
// right press there opens the output's menu. The table keeps its own keys
// only while it holds the pane's focus, so keys typed into a bar never move
// the table's cells.
void BarsUpdateFocus(DataSheet& pane)
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    const ImRect paneRect(pane.posX, pane.posY, pane.posX + pane.sizeX, pane.posY + pane.sizeY);
    if (!UILib::VecInBB(mouse, paneRect) || !fm->ClickOK(10) || fm->HasFocus(60))
        return;
    if (mouse.y < pane.posY + pane.IDEHeight) {
        const std::string name = BarsSlotName(pane, "DF_Formula_");
        if (UILib::DragStart()) {
            fm->SetFocus(9, name);
            if (AppCore::ADIO)
                AppCore::ADIO->ButtonBarMode = AppCore::AppDataIO::ButtonBarData;
        }
        fm->SetMFocus(9, name);
    } else if (pane.COutHeight > 0 && mouse.y >= pane.posY + pane.sizeY - pane.COutHeight) {
        const std::string name = BarsSlotName(pane, "DF_Output");
        if (UILib::DragStart())
            fm->SetFocus(10, name);
        if (UILib::RightDragStart()) {
            if (!pane.IsCurrentPane)
                if (Blocks::SheetManager* sheets = Blocks::SMGR())
                    sheets->SelectPane(pane.visibleSlot);
            fm->SetFocus(21, "DF_OutputContextMenu");
            UILib::UISetContextMenu("DF_OutputContextMenu",
                                    {"Copy", pane.DFEditors.OutputWrap ? "Unwrap Text" : "Wrap Text", "----",
                                     "Clear Output"});
        }
        fm->SetMFocus(10, name);
    }
}

} // namespace

void DataSheet::IDE_BarDim() { BarsBorder(*this, true); }

void DataSheet::Cout_BarDim() { BarsBorder(*this, false); }

DataSheet* DataSheet::GetDataSheetPtr(const std::string& sheetName, bool create)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets)
        return nullptr;
    Blocks::DataSConfig* config = sheets->GetDSheetP(sheetName);
    if (!config)
        return nullptr;
    const std::string paneName = sheets->GetPaneName(config->Name);
    if (!paneName.empty()) {
        TUI_PaneBase* pane = sheets->GetTab(config->Name).second;
        return pane ? dynamic_cast<DataSheet*>(pane->GetSelf()) : nullptr;
    }
    if (!create || !PMPTR)
        return nullptr;
    const std::string made = sheets->MakePaneName(Blocks::SheetManager::DataSheet);
    TUI_PaneBase* pane = PMPTR->layoutManager.GetPaneTrees().AddTUIObject(made, std::make_unique<DataSheet>(PMPTR));
    auto* data = pane ? dynamic_cast<DataSheet*>(pane) : nullptr;
    if (!data)
        return nullptr;
    sheets->PaneNames[config->Name] = made;
    data->ConfigDS(config);
    return data;
}

void DataSheet::LoadDFE()
{
    if (!Config)
        return;
    const std::string& name = Config->Name;
    DFEditors.SetupEditors(name, BarsIsCrossLink(*Config) ? 1 : 0);
    DFEditors.Reset();
    const Blocks::SheetCodeFile code = Blocks::ReadSheetCodeFile(BarsFilePath(name + ".formula"));
    if (code.refused.empty()) {
        DFEditors.SetEditor1(code.text);
    } else {
        DFEditors.RefuseEditor1(code.refused);
        CodeRefused();
    }
    if (!Config->IsAnyLive())
        DFEditors.SetOutput(Blocks::ReadSheetTextFile(BarsFilePath(name + ".out"), true));
    else if (const GGNode* node = BarsGraphNode(name))
        DFEditors.SetOutput(node->EvalMsg);
    DFEditors.CodeModified = false;
}

bool DataSheet::CodeRefused() const
{
    if (DFEditors.CodeRefused.empty())
        return false;
    Report::Warning(DFEditors.CodeRefused);
    if (UILib::UILibCTX)
        UILib::UISetFormattedStatusMessage(DFEditors.CodeRefused, 0x000000, 0xF4A582, 0);
    return true;
}

bool DataSheet::SaveDFE()
{
    if (!Config)
        return true;
    Config->IDEHeight = IDEHeight;
    Config->COutHeight = COutHeight;
    // A refused file is not in the editor: there is nothing to write over it.
    if (!DFEditors.CodeRefused.empty())
        return true;
    const bool saved = BarsWrite(Config->Name + ".formula", DFEditors.Editor1.CodeMap.GetText());
    if (saved)
        DFEditors.CodeModified = false;
    return saved;
}

bool DataSheet::SaveOutput()
{
    if (!Config)
        return true;
    bool saved = true;
    if (!Config->IsAnyLive())
        saved = BarsWrite(Config->Name + ".out", DFEditors.OutputMap.GetText());
    else if (GGNode* node = BarsGraphNode(Config->Name))
        node->EvalMsg = DFEditors.OutputMap.GetText();
    SyncToConfig();
    return saved;
}

void DataSheet::ExecuteScript()
{
    if (!Config)
        return;
    GlobalGraph* graph = DataGraph();
    const std::string name = Config->Name;
    if (graph && graph->Evaluating.load()) {
        // One waiting Run a sheet: pressed again, it is still the one.
        BarsStatus(name + ": Run waits for the data graph's run under way and starts once it ends", 0x7FCDBB);
        if (RunWaiting)
            return;
        RunWaiting = true;
        graph->WhenIdle([name] {
            // Looked up again: the pane may have gone meanwhile.
            DataSheet* pane = DataSheetPaneOf(name);
            if (!pane || !pane->RunWaiting)
                return;
            pane->RunWaiting = false;
            BarsStatus(name + ": the waiting Run starts", 0x7FCDBB, 3.0);
            pane->ExecuteScript();
        });
        return;
    }
    // This run is the waiting one, if one waited: it does not run twice.
    RunWaiting = false;
    // The run, and every step it writes back into the code, starts from what
    // the editor shows: the file is written only once the user pauses.
    if (DFEditors.CodeModified)
        SaveDFE();
    // The editor shows no code to run: the file it refused stays unrun.
    if (CodeRefused())
        return;
    if (DFEditors.RecipeBlocks->HasError()) {
        const std::string report = DFEditors.CodeErrorReport();
        ImplDF::DisconnectAndDeleteDF(name);
        ImplDF::ReconnectDF(name, nullptr, report);
        return;
    }
    if (graph)
        graph->EvalNode(graph->IndexFromDFName(name));
    DFEditors.ClearOutput();
    COutHeight = 0;
}

int DataSheet::ListenForBarMessage(const std::string& message, const std::vector<std::string>& args)
{
    const std::string& sheet = Config->Name;
    if (message == "DF_ExecuteScript") {
        if (!BarsIsCurrent(*this))
            return 1;
        if (args.empty())
            return 2;
        if (!Config->IsAnyLive() || args[0] != (BarsIsCrossLink(*Config) ? "Crosslink" : "Server"))
            return 1;
        ExecuteScript();
        return 2;
    }
    if (message == "LoadDFE") {
        if (args.empty() ? !IsCurrentPane : args[0] != sheet)
            return 1;
        LoadDFE();
        return 2;
    }
    if (message == "DF_UpdateOutput") {
        if (args.size() < 2 || args[0] != sheet || args[1].empty())
            return 1;
        DFEditors.SetOutput(args[1]);
        const UILib::UITextMap& out = DFEditors.OutputMap;
        const float lineHeight = out.lines.empty() ? 0.0f : out.lines[0].height;
        const float needed = out.lines.empty() ? 0.0f : float(out.lines.size() + 1) * lineHeight;
        if (needed > COutHeight)
            COutHeight = std::max(needed, 100.0f);
        LayoutDirty = true;
        SaveOutput();
        return 2;
    }
    if (!BarsIsCurrent(*this))
        return -1;
    if (message == "DF_OutputContextMenu") {
        const std::string item = args.empty() ? std::string() : args[0];
        if (item == "Copy") {
            DFEditors.CopyOutput();
        } else if (item == "Clear Output") {
            DFEditors.ClearOutput();
        } else if (item == "Wrap Text" || item == "Unwrap Text") {
            DFEditors.OutputWrap = item == "Wrap Text";
            DFEditors.SyncFormat();
            DFEditors.PaneFormat.wrap = DFEditors.OutputWrap ? UILib::UITextWrapWord : UILib::UITextWrapNone;
            DFEditors.OutputMap.UpdateFormat(DFEditors.PaneFormat);
        }
        return 2;
    }
    if (message == "CodeZoomChange") {
        DFEditors.UpdateCodeZoom();
        return visibleSlot == 0 ? 1 : 2;
    }
    if (message == "DF_SetFormula") {
        if (args.size() < 2)
            return 0;
        DFEditors.SetFormulaCode(args[0], false);
        return 2;
    }
    return -1;
}

void DataSheet::DrawBars()
{
    DFEditors.ColumnArea = GridRect;
    BarsUpdateFocus(*this);
    // The zoom keys act on the code while a bar has the keyboard.
    if (BarsIsCurrent(*this))
        Blocks::UpdateSheetZoom();
    if (IDEHeight > 0) {
        const ImRect bar(posX, posY, posX + sizeX, posY + IDEHeight);
        UILib::UIDrawBB(bar, 0xFFFFFF);
        UILib::UIDrawBBOutline(bar, 0xC4C4C4, 1);
        ImRect code(bar.Min.x, bar.Min.y, bar.Max.x, bar.Max.y - 2);
        DFEditors.DrawDFEditor1(code, OverCloseBox);
        UILib::UIDrawBB(ImRect(bar.Min.x, bar.Max.y - 2, bar.Max.x, bar.Max.y), BarsGripColour(*this, "DF_DragIDE"));
        // A code editor that kept the keyboard through a click on the table
        // (a link argument picked on the sheet) keeps the pane's keys too.
        Blocks::FocusManager* fm = Blocks::FM();
        if (fm && DFEditors.Editor1.CodeMap.focused && fm->HasFocus(FocusType, name) && DragMode < 0)
            fm->SetFocus(9, BarsSlotName(*this, "DF_Formula_"));
    }
    if (COutHeight > 0) {
        ImRect out(posX, posY + sizeY - COutHeight, posX + sizeX, posY + sizeY);
        UILib::UIDrawBB(out, 0xFFFFFF);
        UILib::UIDrawBBOutline(out, 0xC4C4C4, 1);
        DFEditors.DrawDFOutput(out);
        UILib::UIDrawBB(ImRect(out.Min.x, out.Min.y, out.Max.x, out.Min.y + 2), BarsGripColour(*this, "DF_DragOut"));
    }
    // Over the table, or over the placard of a sheet without columns.
    DrawSubPane();
}

void DataSheet::DrawSubPane()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!IsCurrentPane || !fm)
        return;
    const ImRect code(posX, posY, posX + sizeX, posY + IDEHeight);
    const ImRect output(posX, posY + sizeY - COutHeight, posX + sizeX, posY + sizeY);
    const ImRect table(posX, posY + IDEHeight, posX + sizeX, posY + sizeY - COutHeight);
    const int type = fm->GetFocusType();
    if (type == 9 || type == 11) {
        SubPaneRect = code;
    } else if (type == 10) {
        SubPaneRect = output;
    } else if (type == 2) {
        SubPaneRect = table;
    } else {
        // A bar's edge or the divider being dragged keeps the outline on the
        // bar that had the keyboard.
        const std::string& held = fm->GetFocusName();
        const auto resizing = [&](const char* edge) {
            return held == BarsSlotName(*this, edge) || held == "divResizeX" || held == "divResizeY";
        };
        const int last = fm->GetLastPaneType();
        if ((last == 9 || last == 11) && resizing("DF_DragIDE"))
            SubPaneRect = code;
        else if (last == 10 && resizing("DF_DragOut"))
            SubPaneRect = output;
        else
            SubPaneRect = table;
    }
    UILib::UIDrawBBOutline(SubPaneRect, 0x228BC5, 1.2f);
}

void InstallDataSheetEditorLinks()
{
    Blocks::DataframeEditorLinks& links = Blocks::EditorLinks();
    links.editorsOf = [](const std::string& sheet, bool create) -> Blocks::DataframeEditors* {
        DataSheet* pane = DataSheet::GetDataSheetPtr(sheet, create);
        return pane ? &pane->DFEditors : nullptr;
    };
    links.visibleEditors = [](int slot) -> Blocks::DataframeEditors* {
        Blocks::SheetManager* sheets = Blocks::SMGR();
        TUI_PaneBase* pane = sheets ? sheets->GetVisibleDataSheet(slot) : nullptr;
        auto* data = pane ? dynamic_cast<DataSheet*>(pane->GetSelf()) : nullptr;
        return data && data->Config ? &data->DFEditors : nullptr;
    };
}

} // namespace AppCore
