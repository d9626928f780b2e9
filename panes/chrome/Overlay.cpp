// The overlay pane.
#include "panes/chrome/Overlay.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UICursors.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace AppCore {

// Draws the top layer of the window and handles the input that belongs to no single pane. DrawPane
// opens a window without background and DrawUI takes one of three paths: a reduced modal frame,
// the splash image alone, or the full frame with events, dividers, selection, sheet overlays and
// pop-ups. Work owned by other subsystems goes through the static links, where an empty link is
// skipped. Messages raise zoomChanged between frames, and the full frame passes it to the cell
// input and then clears it.
OverlayLinks Overlay::links;

namespace {

// The workspace lies between the tab bar and button bar (61 pixels) and the
// bottom bar (52 pixels).
constexpr float kOverlayWorkTop = 61.0f;
// The 61 pixels above the workspace plus the 52 below it; window height minus this is the
// workspace height.
constexpr float kOverlayChromeHeight = 113.0f;
constexpr int kOverlayDividerColor = 0xCCCCCC;
constexpr int kOverlaySelectionColor = 0x73C2E5;

AppDataIO::SavedSettingsData* OverlaySettings() { return ADIO ? &ADIO->SavedSettings : nullptr; }

// Calling an empty std::function throws, so the test is what lets a link stay uninstalled. Results
// are dropped, which is why links that return a value are tested and called directly instead.
template <class F, class... A>
void CallLink(const F& f, A... args)
{
    if (f)
        f(args...);
}

// Expects the extension in lower case with its leading dot, as FileDrop prepares it.
bool IsMapLayer(const std::string& extension)
{
    return extension == ".geojson" || extension == ".json" || extension == ".shp" || extension == ".geo" ||
           extension == ".shape";
}

} // namespace

Overlay::Overlay(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager) {}

int Overlay::ListenForMessage(std::string message, std::vector<std::string> args)
{
    // Only raises the flag. Modal and splash frames return before the reset in DrawUI, so a zoom
    // change that arrives during them still reaches the cell input in the next full frame.
    if (message == "SheetZoomChange" || message == "CodeZoomChange")
        zoomChanged = true;
    return 0;
}

void Overlay::DrawPane()
{
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    // The overlay covers the whole window and is drawn last: its own window
    // background would hide every pane under it.
    ImGui::Begin("OverlayPlane", nullptr, 15 | ImGuiWindowFlags_NoBackground);
    DrawUI();
    ImGui::End();
    FinishPane();
}

void Overlay::DrawUI()
{
    ImGui::SetWindowFocus();
    const float w = sizeX, h = sizeY;
    // While a modal layout is up, UpdateEvents does not run: shortcuts are ignored and a dropped
    // path stays pending until a full frame.
    if (ADIO && ADIO->ModalLayout != AppDataIO::ModalNone) {
        DrawMouseCursor();
        if (Blocks::PPGManager* pages = Blocks::PPGM())
            pages->ProcessQueuedMessages();
        CallLink(links.drawPages, w, h);
        CallLink(links.drawModalPopUps, w, h);
        DrawToolTips();
        DrawComboList();
        return;
    }
    if (ADIO && ADIO->SplashState == 0) {
        DrawSplash();
        return;
    }
    if (ADIO && ADIO->SplashState == 2 && connectPending) {
        // Cleared before the question is asked, so the connection page is considered once per
        // overlay, even when the answer is no.
        connectPending = false;
        if (links.connectPageWanted && links.connectPageWanted())
            CallLink(links.openConnectPage);
    }
    UpdateEvents();
    if (const auto* s = OverlaySettings(); s && s->SplitScreen) {
        if (s->SplitType == 1)
            DrawYDivider();
        else
            DrawXDivider();
    }
    DrawMouseCursor();
    CallLink(links.drawTabs, w, h);
    DrawSheetSelection();
    if (Blocks::SheetManager* sheets = Blocks::SMGR()) {
        // For each half, the first visible sheet found in the order work sheet, data sheet, chart
        // sheet draws its overlay; a half without one is skipped.
        for (int slot = 0; slot < 2; ++slot) {
            TUI_PaneBase* pane = sheets->GetVisibleWorkSheet(slot);
            if (!pane)
                pane = sheets->GetVisibleDataSheet(slot);
            if (!pane)
                pane = sheets->GetVisibleChartSheet(slot);
            if (pane)
                pane->DrawOverlay();
        }
    }
    CallLink(links.drawCellInput, zoomChanged);
    CallLink(links.drawChartInput);
    if (Blocks::PPGManager* pages = Blocks::PPGM())
        pages->ProcessQueuedMessages();
    CallLink(links.drawPages, w, h);
    CallLink(links.drawChartInputOverlay);
    CallLink(links.drawModalPopUps, w, h);
    DrawToolTips();
    DrawComboList();
    // Must stay after drawCellInput, which is the reader of the flag.
    zoomChanged = false;
}

void Overlay::DrawSplash()
{
    if (!ADIO)
        return;
    UILib::UIAddImage(UILib::GetGlobalBB(0, 0, 885, 558), (ADIO->AppFolder / "Data/TVO_Splash.png").string(),
                      ImRect(0, 0, 1, 1));
}

void Overlay::UpdateEvents()
{
    // A pending drop takes the whole event step, so no shortcut fires in the same frame.
    if (FileDrop())
        return;
    Blocks::FocusManager* focus = Blocks::FM();
    // With input focus held elsewhere, Ctrl+G and Ctrl+Shift+R are left to whoever has it.
    if (!focus || focus->HasInputFocus() || !focus->AnyClickOK(10))
        return;
    if (UILib::UILibIS->keyState != UILib::UIEdgeDown || !UILib::UILibIS->ctrlDown)
        return;
    // The G test sits in the other branch, so Ctrl+Shift+G does nothing.
    if (UILib::UILibIS->shiftDown) {
        if (UILib::UILibIS->key == GLFW_KEY_R)
            CallLink(links.rebuildGraph);
    } else if (UILib::UILibIS->key == GLFW_KEY_G) {
        CallLink(links.openGraphPage);
    }
}

bool Overlay::FileDrop()
{
    if (!UILib::UILibIS || UILib::UILibIS->droppedPath.empty())
        return false;
    // A copy, because droppedPath is cleared below before the path is used for the import.
    const std::string path = UILib::UILibIS->droppedPath;
    std::string extension = std::filesystem::path(path).extension().string();
    // Makes ".GeoJSON" match ".geojson". The lambda takes unsigned char because std::tolower is
    // undefined for negative values, which a plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (IsMapLayer(extension)) {
        // An uninstalled mapPageOpen link counts as a closed page, so the drop takes the queued
        // route.
        const bool open = links.mapPageOpen && links.mapPageOpen();
        if (!open) {
            CallLink(links.openMapPage);
            // Through the queue, so it reaches the page made this frame.
            if (TPOOL)
                TPOOL->AddMsg(AppMessage{"PPG", "GeoFileDrop", {path}});
        } else if (PMPTR) {
            PMPTR->SendAppMessage("PPG", "GeoFileDrop", {path});
        }
        UILib::UILibIS->droppedPath.clear();
        return true;
    }
    Blocks::FocusManager* focus = Blocks::FM();
    // If clicks are not accepted now, the path is kept and tried again next frame. The function
    // still returns true, so shortcuts wait as well.
    if (focus && focus->ClickOK(10)) {
        DebugTrace("FileDrop: " + path);
        UILib::UILibIS->droppedPath.clear();
        if (ADIO && ADIO->Sheets)
            ADIO->Sheets->ImportFromPath(path);
    }
    return true;
}

// Reads the settings without a null test; DrawUI calls it only after checking them. At width 1000
// and a split of 0.5 the line covers x 498 to 502, centred on the split.
void Overlay::DrawXDivider()
{
    const auto* s = OverlaySettings();
    const float w = sizeX, h = sizeY;
    UILib::UIAddRect(s->XSplit * w - 2, kOverlayWorkTop, 4, (h - kOverlayChromeHeight) + 22, kOverlayDividerColor,
                     true, 0);
}

void Overlay::DrawYDivider()
{
    const auto* s = OverlaySettings();
    // The fraction applies to the workspace, not the window: at height 913 and a split of 0.5 this
    // is 800 * 0.5 + 61 = 461.
    const float yd = (sizeY - kOverlayChromeHeight) * s->YSplit + kOverlayWorkTop;
    UILib::UIAddRect(0, yd - 1, sizeX, 4, kOverlayDividerColor, true, 0);
}

void Overlay::DrawSheetSelection()
{
    auto* s = OverlaySettings();
    if (!s || !s->SplitScreen)
        return;
    const float w = sizeX, wh = sizeY - kOverlayChromeHeight;
    // Indexed by sheet slot, not by screen order: slot 0 is the bottom half in a Y split and the
    // left half in an X split, slot 1 the top or right half.
    ImRect halves[2];
    ImRect band(0, 0, 0, 0);
    if (s->SplitType == 1) {
        // With a workspace height of 800 and a split of 0.5, t is 396: the top half spans y 61 to
        // 456, the bottom half 461 to 861, and the tab band 457 to 479.
        const float t = s->YSplit * wh - 4;
        halves[1] = UILib::GetBB(1, 61, w - 2, t - 1);
        halves[0] = UILib::GetBB(1, 65 + t, w - 2, wh - t - 4);
        const float left = links.tabBandLeft ? links.tabBandLeft() : 0.0f;
        band = ImRect(left, kOverlayWorkTop + t, w, kOverlayWorkTop + t + 22);
    } else {
        const float xs = s->XSplit * w;
        halves[0] = UILib::GetBB(1, 62, xs - 1, wh);
        halves[1] = UILib::GetBB(xs + 4, 61, w - xs - 5, wh);
    }
    Blocks::FocusManager* focus = Blocks::FM();
    const bool formula = links.cellIsFormula && links.cellIsFormula();
    // A press while the edited cell holds a formula does not switch halves.
    if (UILib::DragStartLR() && focus && focus->ClickOK(85) && !formula) {
        const glm::vec2 m = UILib::GetLocalMousePos();
        const ImVec2 p(m.x, m.y);
        int slot = -1;
        if (s->SplitType == 1)
            slot = band.Contains(p) ? 1 : halves[0].Contains(p) ? 0 : halves[1].Contains(p) ? 1 : -1;
        else
            slot = halves[0].Contains(p) ? 0 : halves[1].Contains(p) ? 1 : -1;
        if (slot >= 0)
            if (Blocks::SheetManager* sheets = Blocks::SMGR())
                sheets->SelectPane(slot);
    }
    // Any SelectedSheet value other than 1 is treated as slot 0, which keeps the index inside the
    // array.
    const ImRect& sel = halves[s->SelectedSheet == 1 ? 1 : 0];
    UILib::UIAddRect(sel.Min.x, sel.Min.y, sel.GetWidth(), sel.GetHeight(), kOverlaySelectionColor, false, 2);
}

void Overlay::DrawMouseCursor()
{
    Blocks::FocusManager* f = Blocks::FM();
    if (!f) {
        UILib::UISetCursor(UILib::UICursorArrow);
        return;
    }
    // The first match below wins, so the order of the tests is the priority between cursors.
    // Pairing a hover kind with its drag kind keeps the same cursor when the pointer leaves the
    // hovered item in mid-drag, as with 49 and 59 for the X divider.
    auto drag = [&](int n) { return f->HasDragFocus(n); };
    auto cursor = [&](int n) { return f->HasCursorFocus(n); };
    if (f->HasFocus(47))
        UILib::UISetCursor(UILib::UICursorCustom, "DROPPER");
    else if (drag(58))
        UILib::UISetCursor(UILib::UICursorCustom, "GRABBER");
    else if (cursor(48))
        UILib::UISetCursor(UILib::UICursorHand);
    else if (cursor(51) || drag(61))
        UILib::UISetCursor(UILib::UICursorResizeTLBR);
    else if (cursor(52) || drag(62))
        UILib::UISetCursor(UILib::UICursorResizeBLTR);
    else if (cursor(49) || drag(59))
        UILib::UISetCursor(UILib::UICursorResizeEW);
    else if (cursor(50) || drag(60))
        UILib::UISetCursor(UILib::UICursorResizeNS);
    else if (cursor(54) || drag(67))
        UILib::UISetCursor(UILib::UICursorMoveAll);
    else if (cursor(53) || drag(66))
        UILib::UISetCursor(UILib::UICursorCustom, "PLUS");
    else
        UILib::UISetCursor(UILib::UICursorArrow);
}

// Runs in both modal and full frames, just before the combo list; the splash path skips both.
void Overlay::DrawToolTips() { CallLink(links.drawTips); }

void Overlay::DrawComboList() { CallLink(links.drawComboList); }

} // namespace AppCore
