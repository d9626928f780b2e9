// The tab bar: menu tabs that follow and set the top tab, and the login link.
#include "panes/chrome/TabBar.h"

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "panes/chrome/ChromePanes.h"
#include "panes/chrome/ChromeSeams.h"
#include "client/ServerConnect.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIToggles.h"

#include <imgui.h>

namespace AppCore {

// Draws the top bar in its own ImGui window each frame and keeps its highlighted tab in step with
// ADIO->ButtonBarMode, which other code may also set. DrawPane opens the window and calls DrawUI,
// which handles the tabs and then draws the login link. A click writes the shared mode; without
// one, the mode overwrites the highlight.
TabBar::TabBar(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager) {}

int TabBar::TopTabOfMenu(const std::string& menu)
{
    // The position here is the mode number. DrawUI also uses that number as an index into Menus,
    // so both lists must keep the same order.
    static const char* const kMenuNames[] = {"File", "Data", "Chart", "Spreadsheet", "Dashboard"};
    for (int i = 0; i < 5; ++i)
        if (menu == kMenuNames[i])
            return i;
    return -1;
}

void TabBar::DrawPane()
{
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    // DrawUI paints the whole window: its background would only be painted over.
    ImGui::Begin("ExampleLibraryUI", nullptr, 15 | (ADIO ? ImGuiWindowFlags_NoBackground : 0));
    DrawUI();
    ImGui::End();
    FinishPane();
}

void TabBar::DrawUI()
{
    if (!ADIO)
        return;
    int font = 0;
    float scale = 1;
    Blocks::GetFontIndAndScale(0, 17.5f, true, false, font, scale);
    font = ChromeFont(font);
    UILib::UIDrawBB(UILib::GetGlobalBB(0, 0, sizeX, sizeY), 0xE1E4E8);
    // Under a modal layout the tabs are neither drawn nor clickable, but the login link still is.
    if (ADIO->ModalLayout == AppDataIO::ModalNone) {
        const int n = static_cast<int>(Menus.size());
        int& topTab = ADIO->ButtonBarMode;
        if (Selected >= 0 && Selected < n && topTab >= 0 && topTab < n) {
            PrevSelected = Selected;
        } else {
            // An out-of-range selection or mode falls back to the last tab; setting both fields
            // keeps this from looking like a click.
            Selected = n - 1;
            PrevSelected = n - 1;
        }
        int32_t selected = Selected;
        UILib::UIAddTabs(10, 3, sizeY - 3, Menus, &selected, 12, font, scale);
        Selected = selected;
        // With Selected 4, a mode set elsewhere to 2 is highlighted from the next frame; a click
        // on "Data" gives 1 against 4 and sets the mode to 1.
        if (Selected == PrevSelected) {
            // No click this frame: the bar follows whoever else set the top tab.
            if (topTab != Selected)
                Selected = topTab;
        } else if (Selected >= 0 && Selected < n) {
            const int tab = TopTabOfMenu(Menus[Selected]);
            if (tab >= 0)
                topTab = tab;
        }
    }
    DrawLoginLink();
}

void TabBar::DrawLoginLink()
{
    const int font = ChromeFont(Blocks::GetGeneralFont("tab"));
    // Read once, so the width and the drawing agree even if the status changes meanwhile.
    const bool signedIn = ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn;
    const float width = signedIn ? UILib::UIGetTextWidth(ADIO->ServerHost, font) + 30 : 122;
    const ImRect box = UILib::GetGlobalBB(sizeX - width, 0, width, sizeY);
    // With no clickOK installed, the link is drawn but stays inert.
    const bool clickable = links.clickOK && links.clickOK(10) && UILib::GetOverState(box);
    if (signedIn) {
        UILib::UIDrawBB(box, clickable ? 0x39C1B2 : 0x07B29F);
        UILib::UIAddTextWithFontBB(box, ADIO->ServerHost, 0xFFFFFF, font, {0.5f, 0.5f});
    } else {
        UILib::UIDrawBB(box, clickable ? 0x2F6A97 : 0x00487F);
        UILib::UISprite(ADIO->IconTexture, {box.Min.x + 25, 3}, {1824.095f, 459.271f, 143.206f, 38.26f},
                        {ADIO->IconAtlasSize[0], ADIO->IconAtlasSize[1]}, 0.5f);
    }
    if (clickable && UILib::DragStart() && Chrome().openPage)
        Chrome().openPage("Connect", "");
}

} // namespace AppCore
