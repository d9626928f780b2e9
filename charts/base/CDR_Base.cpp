// The base chart drawer: binding to the layout and the host pane, the frame
// cycle around the chart type's drawing, the keyboard shortcuts, the status
// overlays and the help icon.
#include "charts/base/CDR_Base.h"

#include <cmath>
#include <functional>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"

#include <GLFW/glfw3.h>

namespace {

// Used for the box size and again as the shift to the left in split screen, so the icon moves
// there by its own width.
constexpr float kHelpIconSide = 23.5f;

bool PointerInBox(const ImRect& box) { return UILib::VecInBB(UILib::GetGlobalMousePos(), box); }

// Without a focus manager the answer is false, so hover and click handling stay off rather than
// running unguarded.
bool ClickAllowed()
{
    const Blocks::FocusManager* focus = Blocks::FM();
    return focus && focus->ClickOK(10);
}

// The key pressed in this frame, 0 when none.
int KeyPressedThisFrame()
{
    // Only the frame in which the key goes down counts. A key held over later frames gives 0, so a
    // shortcut runs once per press.
    const UILib::InputStateData* input = UILib::UILibIS;
    return input && input->keyState == UILib::UIEdgeDown ? input->key : 0;
}

} // namespace

// PaneX to PaneH bind to the caller's floats. A resize by the host shows up here without a call,
// and those floats must outlive the drawer.
CDR_Base::CDR_Base(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                   float& height)
    : Config(config), PaneID(paneId), PaneX(x), PaneY(y), PaneW(width), PaneH(height), Layout(layout),
      LabelEditor(UILib::UITextMap::ModeLabel, "", UILib::UITextFormat{}, EmptyBox())
{
    if (config)
        SheetName = config->Name;
    // A negative pane id marks a preview, which also turns interaction off. Init repeats this test
    // with the layout's own id.
    PreviewMode = NoInteraction = paneId < 0;
}

void CDR_Base::SetParentPane(float x, float y, float w, float h)
{
    ParentPane[0] = x;
    ParentPane[1] = y;
    ParentPane[2] = w;
    ParentPane[3] = h;
}

// The pane number keeps two drawers of one type apart: type CDR_Base in pane 2 with suffix Title
// gives CDR_Base2Title.
std::string CDR_Base::FocusName(const std::string& suffix) const
{
    return TypeName + std::to_string(PaneID) + suffix;
}

void CDR_Base::UpdateChartArea()
{
    if (!Layout)
        return;
    // Paddings are in content units, so zoom plays no part. A box from 0 to 800 with LPadding 60
    // and RPadding 20 gives a chart area from 60 to 780.
    const LayoutOptions& o = Layout->Details.Layout;
    ChartArea = ImRect(ContentBB.Min.x + o.LPadding, ContentBB.Min.y + o.TPadding, ContentBB.Max.x - o.RPadding,
                       ContentBB.Max.y - o.BPadding);
}

void CDR_Base::Init()
{
    if (!Layout)
        return;
    PaneID = Layout->PaneID;
    PaneName = Layout->PaneName;
    PreviewMode = NoInteraction = PaneID < 0;
    // A preview skips the saved view and frames the whole layout box. A real pane gets the same
    // framing when RestoreSavedView returns false.
    if (PreviewMode || !RestoreSavedView(0.0f, 0.0f, true)) {
        const LayoutOptions& o = Layout->Details.Layout;
        ContentBB = ImRect(0.0f, 0.0f, o.Width, o.Height);
        ContentBBChanged = true;
        FrameContentBB();
    }
    UpdateChartArea();
    // DrawStart moves this flag to ChartAreaChangedLast before it clears it, so the first frame's
    // drawing sees the change there.
    ChartAreaChanged = true;
    // A preview starts with this false and is still framed in its first frame, because LastPaneW
    // begins at -1 and so differs from a real width.
    Layout->PaneData.PaneChanged = !PreviewMode;
}

bool CDR_Base::RestoreSavedView(float oldW, float oldH, bool useSavedPaneDim)
{
    // Layout is used without a null test, so the caller has to check it first, as Init does.
    LayoutOptions& o = Layout->Details.Layout;
    // A hand-edited file may carry shorter lists: such a view counts as none.
    if (o.ContentRect.size() < 4 || o.Origin.size() < 2 || o.PaneDim.size() < 2)
        return false;
    const float x = o.ContentRect[0], y = o.ContentRect[1], w = o.ContentRect[2], h = o.ContentRect[3];
    // The negated comparisons also reject NaN, which a plain test for less than zero would let
    // through. Returning here leaves ContentBB, Origin and Zoom untouched.
    if (!(w >= 0.0f) || !(h >= 0.0f))
        return false;
    // The saved rectangle holds a position and a size: 10, 20, 300, 200 becomes a box from (10,
    // 20) to (310, 220).
    ContentBB = ImRect(x, y, x + w, y + h);
    Origin = {o.Origin[0], o.Origin[1]};
    Zoom = o.OriginScale;
    // A NaN would spread through every later pan and zoom calculation, so the view goes back to
    // its defaults. Outside a preview they are saved at once, replacing the bad values.
    if (std::isnan(Zoom) || std::isnan(Origin.x) || std::isnan(Origin.y)) {
        Origin = {0.0f, 0.0f};
        Zoom = 1.0f;
        if (!PreviewMode)
            SavePanAndZoom();
    }
    ZoomPanMode = o.ZoomPanMode;
    if (useSavedPaneDim) {
        // The view belongs to the pane at its saved size; the first frame
        // that draws the pane at a size of its own moves the view from there.
        // Applied now, it would be moved by the size a pane read before the
        // window is laid out has, and stay shifted by the difference.
        LastPaneW = o.PaneDim[0];
        // With a saved width of 800 and a pane 1000 wide, DrawStart sets PaneResized and DrawEnd
        // passes 800 as the old width to ApplyZoomPanMode.
        LastPaneH = o.PaneDim[1];
        return true;
    }
    ApplyZoomPanMode(oldW, oldH);
    return true;
}

// The old size matters only in the default case. Modes 1 to 3 work the view out afresh, while 0
// (after a reset) and 4 (after a manual pan or zoom) shift the present origin.
void CDR_Base::ApplyZoomPanMode(float oldW, float oldH)
{
    switch (ZoomPanMode) {
    case 1:
        FrameContentBB();
        break;
    case 2:
        CenterContentBB();
        break;
    case 3:
        FrameContentBB();
        CenterContentBB();
        break;
    default:
        AdjustOrigin(oldW, oldH, PaneW, PaneH);
        break;
    }
}

void CDR_Base::Draw()
{
    // The test is on the name, not on the class: a derived drawer that leaves TypeName unchanged
    // gets the placeholder and its DrawPane is not called.
    if (TypeName == "CDR_Base") {
        DrawBlank();
        return;
    }
    // This comes before the layout test and DrawPane because it settles the mouse state, change
    // flags and layout edits that the drawing relies on.
    DrawStart();
    // Leaving here skips DrawEnd, so LastPaneW, LastPaneH and LayoutChanged keep their values and
    // a resize is still pending once the layout is ready.
    if (!Layout || !Layout->Initialized)
        return;
    // The renderer always has the GPU chart renderer: GPU-drawn plots draw too.
    DrawPane();
    DrawEnd();
    DrawHelp();
    // A chart whose file did not read says so over its defaults (a
    // dashboard draws its own line); one whose data it cannot draw says why.
    const std::string& notice = Layout->StatusText.empty() ? Layout->DataNotice : Layout->StatusText;
    // StatusText takes precedence, and DataNotice appears only when it is empty.
    if (!notice.empty() && !(Layout->Config && Layout->Config->Type == "Dashboard"))
        UILib::UIAddTextBB(ImRect(PaneX + 8.0f, PaneY + 8.0f, PaneX + PaneW - 8.0f, PaneY + 40.0f), notice, 0xC00000,
                           glm::vec2(0.0f, 0.0f));
}

void CDR_Base::DrawStart()
{
    // The Last sizes are those DrawEnd stored, so this holds true for one drawn frame after a
    // resize.
    PaneResized = PaneW != LastPaneW || PaneH != LastPaneH;
    // DrawEnd does not reapply the view mode for previews, so they are framed again here, before
    // anything is drawn at the new size.
    if (PreviewMode && Layout && (PaneResized || Layout->PaneData.PaneChanged)) {
        FrameContentBB();
        UpdateChartArea();
        PaneResized = true;
        Layout->PaneData.PaneChanged = false;
    }
    const int activePane = AppCore::ADIO ? AppCore::ADIO->SavedSettings.SelectedSheet : 0;
    IsActivePane = PaneID == activePane;
    MouseClaimed = false;
    // The flags move on by one frame: a change set during or after this frame's drawing can still
    // be read next frame through the Last copy. Clearing first would lose it.
    ContentBBChangedLast = ContentBBChanged;
    ContentBBChanged = false;
    ChartAreaChangedLast = ChartAreaChanged;
    ChartAreaChanged = false;
    // This must come before UpdateLayout, UpdateEvents and the warning test, the last of which
    // reads MouseValid.
    MouseValid = ValidateMouse();
    if (MouseValid) {
        if (Blocks::FocusManager* focus = Blocks::FM()) {
            // A label being edited keeps its focus.
            if (UILib::DragStart() && !focus->HasFocus(14, PaneName))
                focus->SetFocus(4, PaneName);
            // Hover focus is set in every frame with a valid pointer, while the click focus above
            // changes only when a drag starts.
            focus->SetMFocus(4, PaneName);
        }
    }
    UpdateLayout();
    UpdateEvents();
    // The warning claims the pointer before DrawPane runs, so elements locked through BoxLock
    // ignore a mouse over the box. The box itself is painted in DrawEnd, on top of the chart.
    if (Layout && Layout->LinkError)
        DrawWarning(false);
}

bool CDR_Base::ValidateMouse()
{
    if (NoInteraction || EventsBlocked || !ClickAllowed())
        return false;
    return PointerInBox(ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH));
}

void CDR_Base::UpdateLayout()
{
    if (!Layout || !Layout->LayoutChanged)
        return;
    LayoutOptions& o = Layout->Details.Layout;
    // The top left corner stays put and the box grows or shrinks to the right and downwards.
    ContentBB = ImRect(ContentBB.Min.x, ContentBB.Min.y, ContentBB.Min.x + o.Width, ContentBB.Min.y + o.Height);
    ContentBBChanged = true;
    const float w = ContentBB.GetWidth(), h = ContentBB.GetHeight();
    // A padding larger than the box is cut to the box size and written back to the layout: with a
    // width of 300, an LPadding of 400 becomes 300.
    if (ContentBB.Min.x + o.LPadding > ContentBB.Max.x)
        o.LPadding = w;
    if (ContentBB.Min.x + o.RPadding > ContentBB.Max.x)
        o.RPadding = w;
    if (ContentBB.Min.y + o.TPadding > ContentBB.Max.y)
        o.TPadding = h;
    if (ContentBB.Min.y + o.BPadding > ContentBB.Max.y)
        o.BPadding = h;
    UpdateChartArea();
    ChartAreaChanged = true;
}

void CDR_Base::UpdateEvents()
{
    const Blocks::FocusManager* focus = Blocks::FM();
    // Keys go to the selected pane alone, and not while a text field has the input focus, so
    // typing an F does not frame the chart.
    if (!IsActivePane || NoInteraction || EventsBlocked || !focus || !focus->ClickOK(10) || focus->HasInputFocus())
        return;
    const int key = KeyPressedThisFrame();
    // The drawer's own handler goes first and can take over F, R or C by returning true.
    if (key == 0 || KeyEvent(key))
        return;
    const bool ctrl = UILib::UILibIS && UILib::UILibIS->ctrlDown;
    if (key == GLFW_KEY_F) {
        FrameContentBB();
    }
    else if (key == GLFW_KEY_R) {
        // A pan in progress is dropped too, since its stored start points belong to the old
        // origin.
        Panning = false;
        PanStartOrigin = PanStartMouse = {0.0f, 0.0f};
        Origin = {0.0f, 0.0f};
        Zoom = 1.0f;
        ZoomPanMode = 0;
        CenterContentBB();
    }
    else if (key == GLFW_KEY_C) {
        if (ctrl)
            CopyEvent();
        else
            CenterContentBB();
    }
}

void CDR_Base::DrawEnd()
{
    DrawTimePeriod();
    DrawLinkedSheetButton();
    const bool layoutChanged = Layout && Layout->LayoutChanged;
    if (!PreviewMode) {
        // LastPaneW and LastPaneH still hold the previous size here, so this has to run before
        // they are updated further down.
        if (PaneResized || layoutChanged)
            ApplyZoomPanMode(LastPaneW, LastPaneH);
        UpdateExpando();
        // Panning has priority: the wheel is tried only in a frame where no pan moved the view.
        bool moved = ApplyPanning(UILib::RightDragStart(), UILib::RightMouseDown());
        if (!moved)
            moved = ApplyZoom();
        if (moved) {
            // Mode 4 ends automatic framing and centring, so a later resize shifts the user's view
            // instead of replacing it.
            ZoomPanMode = 4;
            SavePanAndZoom();
        }
    }
    DrawLabelTM();
    LastPaneW = PaneW;
    LastPaneH = PaneH;
    // The box may have changed in UpdateLayout or while drawing, so the chart area is recomputed
    // before the dependent positions are synced and the view is saved.
    if (ContentBBChanged) {
        UpdateChartArea();
        SyncContentBBChange();
        if (!PreviewMode)
            SavePanAndZoom();
    }
    if (Layout && Layout->LinkError)
        DrawWarning(true);
    // Cleared last so that DrawPane and the resize step above can both still see the edit in this
    // frame.
    if (Layout)
        Layout->LayoutChanged = false;
}

void CDR_Base::DrawHelp()
{
    if (PreviewMode)
        return;
    // In a pane at x 0 and 800 wide the icon starts at 773.5, and at 750 in split screen.
    float x = PaneX + PaneW - kHelpIconSide - 3.0f, y = PaneY + 3.0f;
    if (AppCore::ADIO && AppCore::ADIO->SavedSettings.SplitScreen) {
        x -= kHelpIconSide;
        if (AppCore::ADIO->SavedSettings.SplitType == 1 && PaneID == 0)
            y += 15.0f;
    }
    const ImRect box(x, y, x + kHelpIconSide, y + kHelpIconSide);
    if (AppCore::ADIO)
        UILib::UISprite(AppCore::ADIO->IconTexture, {box.Min.x, box.Min.y}, {224.743f, 593.051f, 47.0f, 47.0f},
                        {float(AppCore::ADIO->IconAtlasSize[0]), float(AppCore::ADIO->IconAtlasSize[1])}, 0.5f);
    if (NoInteraction || !PointerInBox(box) || !ClickAllowed())
        return;
    UILib::UIDrawAlphaBB(box, 0x000000, 0.1f);
    // The lists are captured by value and DrawDiscovery is static, so the tip does not depend on
    // this drawer when it is drawn. It opens 260 to the left, the width of the table.
    if (Blocks::TipManager* tips = Blocks::TIPS())
        tips->SetFuncTip(
            "ChartHelp",
            [actions = HelpActions, inputs = HelpInputs](const glm::vec2& pos) { DrawDiscovery(actions, inputs, pos); },
            {box.Min.x - 260.0f, box.Min.y}, box);
}

void CDR_Base::DrawDiscovery(const std::vector<std::string>& actions, const std::vector<std::string>& inputs,
                             glm::vec2 pos)
{
    // The number of actions sets the rows at 26 each: five entries give a height of 130. Row 0
    // holds the column headings.
    const size_t n = actions.size();
    ImRect box(pos.x, pos.y, pos.x + 260.0f, pos.y + 26.0f * float(n));
    const ImVec2 display = ImGui::GetIO().DisplaySize;
    UILib::FitBBinBB(box, ImRect(5.0f, 5.0f, display.x - 5.0f, display.y - 5.0f));
    UILib::UIDropShadow(box, 5.0f, 0.14f, 15, 15, 0x222222, 0.0f, 0.0f);
    UILib::UIDrawBB(box, 0xFBFBFC);
    UILib::UIDrawBBOutline(box, 0x849CAD, 1.0f);
    for (size_t i = 0; i < n; ++i) {
        const float y = box.Min.y + 26.0f * float(i);
        UILib::UIAddTextWithFontBB(ImRect(box.Min.x + 18.0f, y, box.Min.x + 128.0f, y + 26.0f), actions[i],
                                   0x000000, Blocks::BaseFontB(), {0.0f, 0.5f});
        // A shorter input list leaves the right cell blank instead of reading past its end.
        if (i < inputs.size())
            UILib::UIAddTextWithFontBB(ImRect(box.Min.x + 140.0f, y, box.Min.x + 250.0f, y + 26.0f), inputs[i],
                                       0x000000, Blocks::BaseFontB(), {0.0f, 0.5f});
        if (i > 0)
            UILib::UIAddGlobalLine(box.Min.x + 5.0f, y, box.Min.x + 250.0f, y, 0xCCCCCC, 1.0f);
    }
}

void CDR_Base::SelectFont(int face, float size, bool bold, bool italic)
{
    // FontInd and FontScale are shared by all text drawing here, so measure and draw a text before
    // selecting another font.
    Blocks::GetFontIndAndScale(face, size, bold, italic, FontInd, FontScale);
    if (FontInd < 0 || FontInd >= ImGui::GetIO().Fonts->Fonts.Size)
        FontInd = 0;
}

namespace {

void DrawPlaceholder(CDR_Base& drawer, const std::string& text)
{
    ImRect box(drawer.PaneX, drawer.PaneY, drawer.PaneX + drawer.PaneW, drawer.PaneY + drawer.PaneH);
    float size = 30.0f;
    // A preview shows the content box scaled down, so the text shrinks with it: at zoom 0.2 the
    // size 30 becomes 6.
    if (drawer.PreviewMode) {
        box = drawer.ContentToGlobalSpace(drawer.ContentBB);
        size *= drawer.Zoom;
    }
    drawer.SelectFont(0, size, true, false);
    UILib::UIAddTextWithFontBB(box, text, 0xCDCDCD, drawer.FontInd, {0.5f, 0.5f}, drawer.FontScale);
}

} // namespace

void CDR_Base::DrawBlank()
{
    // Without a config the type part is empty and only the fixed words appear.
    DrawPlaceholder(*this, (Config ? Config->Type : std::string()) + " Not Available");
    // Why: a chart whose type cannot be read says so above the placeholder.
    if (Layout && !Layout->StatusText.empty())
        UILib::UIAddTextBB(ImRect(PaneX + 8.0f, PaneY + 8.0f, PaneX + PaneW - 8.0f, PaneY + 40.0f), Layout->StatusText,
                           0xC00000, glm::vec2(0.0f, 0.0f));
}

void CDR_Base::DrawNoRT() { DrawPlaceholder(*this, "Raytracing Not Available"); }

void CDR_Base::DrawWarning(bool draw)
{
    const std::string text = "Warning: Chart contains invalid links!";
    SelectFont(0, 40.0f, false, false);
    const float h = UILib::UIGetFontHeight(FontInd, FontScale);
    const float w = UILib::UIGetTextWidth(text, FontInd, FontScale);
    const float bw = w + 90.0f, bh = 2.0f * h + 50.0f;
    // Both calls compute the same box, so the claimed area matches the painted one. A text 500
    // wide and 40 high gives 590 by 130: margins of 45 at the sides, and 25 above and below two
    // lines.
    const ImRect box = UILib::GetGlobalBB((PaneW - bw) / 2.0f, (PaneH - bh) / 2.0f, bw, bh);
    if (!draw) {
        if (MouseValid && PointerInBox(box)) {
            MouseClaimed = true;
            if (Blocks::FocusManager* focus = Blocks::FM()) {
                // DrawStart has just given this pane the hover focus, so it is withdrawn again
                // while the pointer is over the warning.
                focus->ClearMFocus();
                focus->RevertToPane();
            }
        }
        return;
    }
    UILib::UIDropShadow(box, 12.0f, 0.16f, 15, 15, 0x222222, 1.0f, 1.0f);
    UILib::UIDrawBB(box, 0xFFFFFF);
    UILib::UIDrawBBOutline(box, 0xCDCDCD, 1.0f);
    const ImRect line(box.Min.x + 45.0f, box.Min.y + 25.0f, box.Min.x + 45.0f + w, box.Min.y + 25.0f + h);
    UILib::UIAddTextWithFontBB(line, text, 0x000000, FontInd, {0.5f, 0.5f}, FontScale);
    SelectFont(0, 30.0f, false, false);
    UILib::UIAddTextWithFontBB(ImRect(line.Min.x, line.Min.y + h, line.Max.x, line.Max.y + h),
                               "Click Edit to modify links", 0x000000, FontInd, {0.5f, 0.5f}, FontScale);
}

void CDR_Base::DrawLinkedSheetButton()
{
    if (!Config || Config->SourceName.empty())
        return;
    const std::string text = "Linked Sheet: " + Config->SourceName;
    const glm::vec2 dim = UILib::UIGetTextDim(text, Blocks::BaseFont());
    // The position is local to the pane, measured from its bottom right corner: a text of 100 by
    // 15 starts 110 left of the right edge and 22 above the bottom.
    const ImRect box =
        UILib::GetGlobalBB(PaneW - (dim.x + 5.0f) - 5.0f, PaneH - (dim.y + 5.0f) - 2.0f, dim.x + 5.0f, dim.y + 5.0f);
    UILib::UIAddTextWithFontBB(box, text, 0x000000, Blocks::BaseFont(), {0.5f, 0.5f});
    if (NoInteraction || !PointerInBox(box) || !ClickAllowed())
        return;
    UILib::UIDrawAlphaBB(box, 0x000000, 0.075f);
    if (UILib::DragStart())
        if (Blocks::SheetManager* sheets = Blocks::SMGR())
            sheets->SelectTabName(Config->SourceName, -1);
}

void CDR_Base::DrawTimePeriod()
{
    // A negative TSIndex means no time step is selected, so there is no value to print.
    if (!Layout || !Layout->Details.Animation.HasTimeSeries || Layout->TSIndex < 0)
        return;
    const std::string text = "Time: " + Layout->GetCurrentTSValueString();
    // The font must be selected before the box is built, because the width and height below are
    // measured with it.
    SelectFont(0, 30.0f, true, false);
    const ImRect box = UILib::GetGlobalBB(10.0f, 10.0f, UILib::UIGetTextWidth(text, FontInd, FontScale),
                                          UILib::UIGetFontHeight(FontInd, FontScale));
    UILib::UIAddTextWithFontBB(box, text, 0xFF0000, FontInd, {0.0f, 0.0f}, FontScale);
}
