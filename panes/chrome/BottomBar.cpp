// The bottom bar: the "+" band, the status line and its icons, and the
// user-table editor's buttons.
#include "panes/chrome/BottomBar.h"

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "panes/chrome/ChromePanes.h"
#include "panes/chrome/ChromeSeams.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/context/UIClock.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"
#include "ui/widgets/UIWidgets.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>

#include <imgui.h>

namespace AppCore {

namespace {

// Font index of each status message style.
const int status_font_styles[4] = {0, 1, 2, 3};
// The status text's box on the strip is this high.
constexpr float kStatusHeight = 44.0f;

// The status line's colour while a pipeline runs.
constexpr int kRunningColour = 0x7FCDBB;

// The link may be unset, in which case the bar takes no clicks.
bool BottomBarClickOK() { return TUI_PaneBase::links.clickOK && TUI_PaneBase::links.clickOK(10); }

} // namespace

BottomBar::BottomBar(PipelineManager* pipelineManager) : TUI_PaneBase(pipelineManager) {}

// Call it with the sheet's name while a pipeline runs and with an empty name when none does. The
// static text remembers what was put up last, so that the ending call can recognise its own
// message.
void ShowRunningStatus(const std::string& sheet)
{
    static std::string shown;
    if (!UILib::UILibCTX)
        return;
    if (!sheet.empty()) {
        shown = "Running " + sheet + "...";
        UILib::UISetFormattedStatusMessage(shown, 0x000000, kRunningColour, 0);
    } else if (!shown.empty()) {
        // A message said since (a save, a failure) is left to its own time.
        if (UILib::UIGetStatusMessage().text == shown)
            UILib::UIResetStatusMessage();
        // Forgetting the text makes further calls with an empty name leave the status line alone,
        // even if a later message happens to read the same.
        shown.clear();
    }
    // A window that waits for input would otherwise not show the change until the next event.
    UILib::UIRequestFrameAt(UILib::UINow());
}

// The minimum holds for windows narrower than 430; a window 1000 wide gives the text 400.
float BottomBar::StatusTextWidth(float windowWidth) { return std::max(172.0f, 0.4f * windowWidth); }

void BottomBar::StartPane()
{
    // Six style variables and two colours stay pushed while the pane draws. ImGui needs every push
    // popped, so a push added here needs its pop after the window ends, where DrawPane calls
    // FinishPane.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_ItemInnerSpacing, ImVec2(0, 0));
    ImGui::PushStyleColor(ImGuiCol_ChildBg, ImVec4(1, 1, 1, 1));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ImVec4(1.0f, 0.4f, 1.0f, 1.0f));
}

void BottomBar::DrawPane()
{
    StartPane();
    ImGui::SetNextWindowPos(ImVec2(posX, posY), 0, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(sizeX, sizeY));
    // The status bar paints its whole window in the main layout: the
    // window's own background would only be painted over.
    const bool painted = ADIO && ADIO->ModalLayout == AppDataIO::ModalNone;
    ImGui::Begin("BottomBar", nullptr, 15 | (painted ? ImGuiWindowFlags_NoBackground : 0));
    DrawUI();
    // ImGui wants one End for each Begin whatever Begin returned, so the early returns of DrawUI
    // must stay inside that call.
    ImGui::End();
    FinishPane();
}

void BottomBar::DrawUI()
{
    if (!ADIO)
        return;
    // The table editor replaces the whole bar with its buttons, and any other modal layout leaves
    // the bar undrawn.
    if (ADIO->ModalLayout == AppDataIO::ModalTableEditor) {
        DrawAdminUserUI();
        return;
    }
    if (ADIO->ModalLayout != AppDataIO::ModalNone)
        return;
    const UILib::UIStatusMessage& message = UILib::UIGetStatusMessage();
    // A passing message goes when its time is up, also in a window that
    // waits for input: the frame then shows what follows it.
    if (message.timeout > 0.0) {
        // The start time counts nanoseconds on the system clock and the timeout counts seconds,
        // possibly with a fraction. The sum is therefore a floating-point duration and has to be
        // cast back to the clock's own ticks.
        const auto ends = std::chrono::nanoseconds(message.startTime) + std::chrono::duration<double>(message.timeout);
        UILib::UIRequestFrameAt(std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(ends)));
    }
    UILib::UIDrawBB(UILib::GetGlobalBB(0, 0, sizeX, sizeY), message.backgroundColor);
    DrawLogButton(UILib::VecToGlobal({5, 32}));
    // The style indexes a table of four fonts, so a value outside 0 to 3 is pulled to the nearest
    // end.
    const int style = std::clamp(static_cast<int>(message.fontStyle), 0, 3);
    DrawStatusText(message, ChromeFont(status_font_styles[style]));
    // The strip is painted after the status line and covers whatever reaches up into it. The plus
    // comes later still, as it lies on the strip.
    UILib::UIDrawBB(UILib::GetGlobalBB(0, 0, sizeX, StripHeight), 0xE1E2E1);
    UILib::UIAddLine(0, 0, sizeX - LineInset, 1, 0xD5D5D5, 1);
    AddPlus();
    DrawFScreenIcon();
    DrawSplitIcon();
}

std::string BottomBar::FitStatusText(const std::string& text, int font, float width)
{
    // One pass over no more of the message than the strip can show: the
    // longest start of whole characters that fits with "..." after it, where
    // measuring every shorter start anew cost a long message's length
    // squared every frame.
    const std::string more = "...";
    const float lineHeight = std::max(1.0f, UILib::UIGetFontHeight(font));
    const ImFont* atlas = ImGui::GetIO().Fonts->Fonts.Size > 0
                              ? ImGui::GetIO().Fonts->Fonts[font >= 0 && font < ImGui::GetIO().Fonts->Fonts.Size ? font : 0]
                              : nullptr;
    const size_t shown = UILib::UIShownTextBytes(text, width, kStatusHeight, UILib::UINarrowestAdvance(atlas), lineHeight);
    // Each byte value is measured once up front, so the loop below only adds numbers, however long
    // the message is.
    std::array<float, 256> advance{};
    for (unsigned b = 0; b < 256; ++b)
        advance[b] = UILib::UIGetTextWidth(std::string(1, char(b)), font);
    const float dots = UILib::UIGetTextWidth(more, font);
    float widest = 0.0f, line = 0.0f;
    size_t keep = 0;
    bool whole = shown == text.size();
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A start that ends here, before a character's first byte, is a candidate.
        if ((c & 0xC0) != 0x80 && std::max(widest, line + dots) <= width)
            keep = i;
        // A line break banks the finished line's width. The dots count against the last line only,
        // but every earlier line must fit as well.
        if (c == '\n' || c == '\r') {
            widest = std::max(widest, line);
            line = 0.0f;
        } else {
            line += advance[c];
        }
        if (std::max(widest, line) > width)
            whole = false;
    }
    if (whole)
        return text;
    // The loop tests the starts before each character, never the one that ends at its bound. That
    // start is a candidate only when the text goes on beyond it.
    if (shown < text.size() && std::max(widest, line + dots) <= width)
        keep = shown;
    // If no start leaves room for the dots, keep is still 0 and the dots stand alone.
    return text.substr(0, keep) + more;
}

// A message longer than its box ends in "..." and is read in full in the
// tip over it and in the Log Editor, where it goes once and where a click
// on it leads.
void BottomBar::DrawStatusText(const UILib::UIStatusMessage& message, int font)
{
    // The width follows the application window rather than this pane's own size.
    const ImRect box = UILib::GetGlobalBB(35, 31, StatusTextWidth(ADIO->WindowSize[0]), kStatusHeight);
    const std::string shown = FitStatusText(message.text, font, box.GetWidth());
    UILib::UIAddTextWithFontBB(box, shown, message.textColor, font, {0, 0});
    // Equal text means nothing was cut, so a message that fits gets no log entry, tip or click.
    if (shown == message.text)
        return;
    // This runs every frame, so the last logged text is kept to avoid logging it again each time.
    // A message that returns after another cut one is logged anew.
    if (message.text != LoggedCutText) {
        LoggedCutText = message.text;
        LogManager::Project << message.text;
    }
    if (!UILib::GetOverState(box))
        return;
    if (Chrome().setToolTip)
        Chrome().setToolTip("StatusText", message.text, ImVec2(box.Min.x, box.Min.y - 4), box);
    if (UILib::DragStart() && BottomBarClickOK() && Chrome().openPage)
        Chrome().openPage("Log", "");
}

void BottomBar::AddPlus()
{
    // A zero width is replaced in the hub itself, so other readers of the slot see 35 too. The
    // plus is then centred on 17.5.
    if (ADIO->AddSlotWidth == 0)
        ADIO->AddSlotWidth = 35;
    const float centre = ADIO->AddSlotWidth * 0.5f;
    const float left = centre - StripHeight * 0.5f;
    const ImRect box = UILib::GetGlobalBB(left, 0, 22, StripHeight);
    PlusHover = UILib::GetOverState(box);
    const int colour = PlusHover ? 0x7C7D7F : 0x9C9D9F;
    UILib::UIAddRect(left + 9, 5.25f, 3.5f, 12, colour, true, 0);
    UILib::UIAddRect(left + 5, 9, 12, 3.5f, colour, true, 0);
    if (!PlusHover || !BottomBarClickOK())
        return;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (UILib::DragStart()) {
        if (sheets)
            sheets->GenDashboard("", "", "");
    } else if (UILib::RightDragStart()) {
        Blocks::FocusManager* focus = Blocks::FM();
        if (!focus)
            return;
        // Focus 21 may still be held by an earlier menu from this button. It is given back first
        // and the click check asked again, since the answer can depend on who holds the focus.
        // Only then is the focus taken for the new menu.
        if (focus->HasFocus(21))
            focus->RevertToPane(21);
        if (BottomBarClickOK()) {
            focus->SetFocus(21, "AddPlusOptions");
            UILib::UISetContextMenu("AddPlusOptions", {"New Dashboard", "New Spreadsheet"});
        }
    }
}

void BottomBar::DrawSplitIcon()
{
    const float x = sizeX - 50, y = StripHeight + StatusGap + 4;
    const ImRect hover = UILib::GetGlobalBB(x - 3, y - 3, 22, 18);
    if (UILib::GetOverState(hover)) {
        UILib::UIDrawBB(hover, 0xD1D1D1);
        if (UILib::DragStart() && BottomBarClickOK()) {
            // This is a reference into the saved settings, so the flip is stored before
            // SetSplitScreen runs. A click here also asks for the split to be on, whatever it was
            // before.
            int& orientation = ADIO->SavedSettings.SplitType;
            orientation = orientation == 0 ? 1 : 0;
            if (Blocks::SheetManager* sheets = Blocks::SMGR()) {
                sheets->SetSplitScreen(true, -1);
                if (Blocks::TabManager* tabs = Blocks::TM())
                    tabs->ClearActiveTabs();
                sheets->Dispatch();
            }
        }
    }
    // Read after the click, so the icon shows the new orientation in the same frame. The shaded
    // part is the lower half of the 16 by 12 outline, or its right side from 10.4 to 16.
    const bool below = ADIO->SavedSettings.SplitType == 1;
    const float px = below ? x : x + 10.4f, py = below ? y + 6 : y;
    const float pw = below ? 16 : 5.6f, ph = below ? 6 : 12;
    UILib::UIAddRect(px, py, pw, ph, 0xD4D2D1, true, 0);
    UILib::UIAddRect(x, y, 16, 12, 0x606161, false, 1.2f);
    UILib::UIAddRect(px, py, pw, ph, 0x606161, false, 1.2f);
}

void BottomBar::DrawFScreenIcon()
{
    // The hover box spans sizeX - 26 to sizeX - 4 and the split icon's ends at sizeX - 31, so one
    // press cannot hit both.
    const float x = sizeX - 23, y = StripHeight + StatusGap + 4;
    const ImRect hover = UILib::GetGlobalBB(x - 3, y - 3, 22, 18);
    // Taken before the click is handled, so the icon changes with the next frame.
    const bool split = ADIO->SavedSettings.SplitScreen;
    if (UILib::GetOverState(hover)) {
        UILib::UIDrawBB(hover, 0xD1D1D1);
        if (UILib::DragStart() && BottomBarClickOK())
            if (Blocks::SheetManager* sheets = Blocks::SMGR())
                sheets->SetSplitScreen(!split, -1);
    }
    using P = glm::vec2;
    // Points are offsets from the icon's corner. The angles run from -2 to 14 in height, which the
    // hover box, from -3 to 15, still encloses.
    static const P kCorners[4][3] = {{{0, 4}, {0, 0}, {4, 0}},
                                     {{12, 0}, {16, 0}, {16, 4}},
                                     {{16, 8}, {16, 12}, {12, 12}},
                                     {{4, 12}, {0, 12}, {0, 8}}};
    static const P kAngles[4][3] = {{{0, 3}, {5, 3}, {5, -2}},
                                    {{16, 3}, {11, 3}, {11, -2}},
                                    {{16, 9}, {11, 9}, {11, 14}},
                                    {{0, 9}, {5, 9}, {5, 14}}};
    const auto& lines = split ? kCorners : kAngles;
    for (const auto& line : lines)
        UILib::UIAddPolyline({P(x, y) + line[0], P(x, y) + line[1], P(x, y) + line[2]}, 0x606161,
                             split ? 2.0f : 1.5f, false);
}

void BottomBar::DrawLogButton(glm::vec2 point)
{
    UILib::UISprite(ADIO->IconTexture, point, {469, 486, 42, 36}, {ADIO->IconAtlasSize[0], ADIO->IconAtlasSize[1]},
                    0.5f);
    // The point is already global, so the box is built without another conversion. Its 21 by 18 is
    // the 42 by 36 sprite at half scale, and the two must change together.
    const ImRect box = UILib::GetBB(point.x, point.y, 21, 18);
    if (!UILib::GetOverState(box))
        return;
    UILib::UIDrawAlphaBB(box, 0x000000, UILib::MouseDown() ? 0.15f : 0.07f);
    if (UILib::DragStart() && BottomBarClickOK() && Chrome().openPage)
        Chrome().openPage("Log", "");
}

void BottomBar::DrawAdminUserUI()
{
    UILib::UIDrawBB(UILib::GetGlobalBB(0, 0, sizeX, sizeY), 0xF5F5F5);
    const std::vector<int> primary{0xFFFFFF, 0x228BC5, 0x228BC5, 0x59A8D4, 0x91C5E2};
    const std::vector<int> secondary{0x228BC5, 0x228BC5, 0xFFFFFF, 0xE9F4FA, 0xB2D7EB};
    const float top = (sizeY - 25) * 0.5f;
    // An unset link counts as no rights, which leaves just the CLOSE button.
    const int rights = Chrome().tableRights ? Chrome().tableRights() : 0;
    if (rights < 2) {
        // The button call comes first in the condition because it also draws the button. With the
        // link tested first, an unset link would hide it.
        if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(sizeX - 90, top, 70, 25), "CLOSE", secondary, 3, 2,
                                        false) &&
            Chrome().closeEditTable)
            Chrome().closeEditTable();
        return;
    }
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(sizeX - 90, top, 70, 25), "APPLY", primary, 3, 2, false)) {
        if (Chrome().applyEditTable)
            Chrome().applyEditTable();
        // Returning here skips Cancel for this frame, so a single frame cannot both apply and
        // close.
        return;
    }
    if (UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(sizeX - 170, top, 70, 25), "Cancel", secondary, 3, 2, false) &&
        Chrome().closeEditTable)
        Chrome().closeEditTable();
}

} // namespace AppCore
