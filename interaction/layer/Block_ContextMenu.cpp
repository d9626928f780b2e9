/*
 * Draws the open right-click menu each frame and carries out the item picked from it.
 * DrawContextMenu measures the UI library's menu record, places and paints it, and passes a pick
 * to the record's own callback or, if it has none, to ProcessContextClick. That function routes by
 * menu name: two menus act on the sheet and tab managers here, while the pane menus leave through
 * SendPaneMessage. Deleting sheets is the one action that stops for a yes/no answer, so its work
 * is left in a callback in the shared app data.
 */
#include "interaction/layer/Block_ContextMenu.h"

#include <algorithm>

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIContextMenu.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"

namespace Blocks {

namespace {

// Empty until SetPaneMessageSink is called; while empty, SendPaneMessage uses the pipeline
// manager.
PaneMessageSink paneSink;

const char* const kPaneMenus[] = {"WS_RClickSpreadsheet",   "WS_RClickRowOptions",  "WS_RClickColumnOptions",
                                  "DF_RClickColumnOptions", "DF_OutputContextMenu", "IS_RClickRowOptions"};

void SendToPanes(const std::string& menu, const std::string& item) { SendPaneMessage("TUI", menu, {item}); }

// Must agree with the steps of y in DrawContextMenu's drawing loop, or the box and its rows no
// longer match. For example, "Copy", "-", "Paste" give 22 + 10 + 22 = 54.
float MenuItemHeight(const std::string& item)
{
    return item.empty() || item[0] == '-' ? 10.0f : 22.0f;
}

} // namespace

void SetPaneMessageSink(PaneMessageSink sink) { paneSink = std::move(sink); }

// A menu name that matches no branch is ignored without a message.
void ProcessContextClick(std::string menu, std::string item)
{
    if (menu == "AddPlusOptions") {
        ProcessAddPlusOptions(item);
    } else if (menu == "RClickTabOptions") {
        ProcessRClickTabOptions(item);
    } else if (std::find(std::begin(kPaneMenus), std::end(kPaneMenus), menu) != std::end(kPaneMenus)) {
        SendToPanes(menu, item);
    }
}

void ProcessAddPlusOptions(const std::string& item)
{
    SheetManager* sheets = SMGR();
    if (!sheets || !AppCore::ADIO)
        return;
    if (item == "New Dashboard") {
        sheets->GenDashboard("", "", "");
    } else if (item == "New Spreadsheet") {
        AppCore::ADIO->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
        // NewSheet returns the name the sheet was given, and the tab is selected by that name.
        const std::string name =
            sheets->NewSheet(SheetManager::WorkSheet, AppCore::ADIO->SavedSettings.SelectedSheet, {}, "", -1);
        sheets->SelectTabName(name, -1);
    }
}

// A deleted sheet cannot be brought back: its files go, and the formulas and
// charts of other sheets that read it turn to #REF!. So the tab menu's Delete
// asks first; the tabs stay active until the answer.
void AskToDeleteSheets(const std::vector<std::string>& names)
{
    FocusManager* focus = FM();
    if (names.empty() || !focus || !AppCore::ADIO)
        return;
    std::string listed;
    // Two names A and B are listed as "A", "B", each in its own quotes.
    for (const std::string& name : names)
        listed += (listed.empty() ? "\"" : ", \"") + name + "\"";
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    hub.ErrorTitle = "Delete Warning";
    hub.ErrorText = (names.size() == 1 ? "Delete the sheet " : "Delete the sheets ") + listed +
                    "? This cannot be undone.";
    // Emptied so that no message from an earlier question stays beside this callback.
    hub.ErrorMessage = AppCore::AppMessage{};
    // The names are captured by value because the answer comes after this function has returned.
    // The managers are looked up again at that time for the same reason.
    hub.ErrorMessageCallback = [names](bool yes) {
        if (!yes)
            return;
        if (SheetManager* sheets = SMGR())
            sheets->DeleteSheets(names);
        if (TabManager* tabs = TM())
            tabs->ClearActiveTabs();
    };
    focus->SetFocus(30, "DeleteSheets");
}

void ProcessRClickTabOptions(const std::string& item)
{
    SheetManager* sheets = SMGR();
    TabManager* tabs = TM();
    if (!sheets || !tabs)
        return;
    // Delete and Duplicate take the names of all active tabs, while Rename works on a single name.
    if (item == "Delete") {
        AskToDeleteSheets(tabs->GetActiveTabNames());
    } else if (item == "Duplicate") {
        sheets->DuplicateSheets(tabs->GetActiveTabNames());
    } else if (item == "Rename") {
        AppCore::ADIO->TabRenameText = tabs->GetActiveTabName();
        if (FocusManager* focus = FM())
            focus->SetFocus(71, "TabRename");
    }
}

void SendPaneMessage(const std::string& target, const std::string& message, const std::vector<std::string>& args)
{
    // A sink that is set receives the message instead of the pipeline manager, not as well as it.
    // With neither, the message is dropped.
    if (paneSink)
        paneSink(target, message, args);
    else if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage(target, message, args);
}

void DrawContextMenu(float width, float height)
{
    // Static, so the position chosen on the first frame lasts through the later ones.
    static glm::vec2 menuP{0, 0};
    FocusManager* focus = FM();
    UILib::UIContextMenu* menu = UILib::UIGetContextMenu();
    if (!focus)
        return;
    if (!menu || menu->name.empty()) {
        // With no menu to show, focus 21 is given up so that it does not stay on an empty pop-up.
        focus->RevertToPane(21);
        return;
    }
    float menuHeight = 0, menuWidth = 0;
    for (const std::string& item : menu->items) {
        menuHeight += MenuItemHeight(item);
        menuWidth = std::max(menuWidth, UILib::UIGetTextWidth(item, 0));
    }
    // Item text starts 20 in from the left, so 40 leaves the same space on the right of the widest
    // item.
    menuWidth += 40;
    // The menu keeps the place it first fitted into.
    if (focus->GetFocusFrameCount() == 0) {
        const glm::vec2 mouse = UILib::GetLocalMousePos();
        menuP = {mouse.x + 15, mouse.y};
    }
    // Fitted again each frame, keeping a margin of 30 inside the window, so a resize is followed
    // too.
    const ImRect fitted = UILib::FitBoxinBB(ImRect(menuP.x, menuP.y, menuP.x + menuWidth, menuP.y + menuHeight),
                                            ImRect(30, 30, width - 30, height - 30));
    menuP = {fitted.Min.x, fitted.Min.y};
    if (AppCore::ADIO)
        AppCore::ADIO->ContextMenuRect = {fitted.Min.x, fitted.Min.y, fitted.Max.x, fitted.Max.y};

    const ImRect box = UILib::GetGlobalBB(menuP.x, menuP.y, menuWidth, menuHeight);
    UILib::UIDropShadow(box, 12, 0.16f, 15, 15, 0x222222, 2, 2);
    UILib::UIAddRect(menuP.x, menuP.y, menuWidth, menuHeight, 0xFFFFFF, true, 0.0f);
    UILib::UIAddRect(menuP.x, menuP.y, menuWidth, menuHeight, 0xAAAAAA, false, 1.0f);

    const float x = menuP.x, w = menuWidth;
    float y = menuP.y;
    std::string chosen;
    bool picked = false;
    for (const std::string& item : menu->items) {
        if (item.empty()) {
            y += 10;
        } else if (item[0] == '-') {
            UILib::UIAddLine(x, y + 5, x + w, y + 5, 0xD3D3D3, 1.0f);
            y += 10;
        } else if (item[0] == '>') {
            // A leading '>' marks a heading: it is drawn without the marker and has no hover test,
            // so it cannot be picked.
            UILib::UIAddRect(x + 1, y, w - 2, 22, 0x0071BC, true, 0.0f);
            UILib::UIAddTextWithFont(x + 10, y, w - 10, 22, item.substr(1), 0xFFFFFF, 10, {0.0f, 0.5f});
            y += 22;
        } else {
            if (UILib::GetOverState(UILib::GetGlobalBB(x + 1, y, w - 2, 22))) {
                UILib::UIAddRect(x + 1, y, w - 2, 22, 0xE6E8E7, true, 0.0f);
                // The pick is only noted here and acted on after the loop, so the action cannot
                // change the items while they are being walked.
                if (UILib::DragStart() && !picked) {
                    picked = true;
                    chosen = item;
                }
            }
            UILib::UIAddTextWithFont(x + 20, y, w - 20, 22, item, 0x000000, 0, {0.0f, 0.5f});
            y += 22;
        }
    }
    if (!picked)
        return;
    // The menu record may be replaced by what the item does: keep what is needed.
    const std::string name = menu->name;
    const std::function<void(std::string)> callback = menu->callback;
    if (callback)
        callback(chosen);
    else
        ProcessContextClick(name, chosen);
    // Comes after the action, which may have set a focus of its own, such as 30 for the delete
    // question or 71 for renaming; hence only 21 is named.
    focus->RevertToPane(21);
}

} // namespace Blocks
