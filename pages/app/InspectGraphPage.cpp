/*
 * Shows the global graph as a chart that can be panned and zoomed, above a text view of the same
 * graph that can be folded away. Init builds the layout, the chart item, the divider and the text
 * view; each Draw then applies a pending refresh, follows a divider drag, draws the form and puts
 * the detail icon on top. Update only raises a flag, and the next Draw rebuilds both views from
 * it. The text view's height, DragH, is static, so it outlasts the page, and a height below 0.001
 * means folded. The chart item lives inside the page data, so Exit has to delete the form before
 * the data.
 */
#include "pages/app/InspectGraphPage.h"

#include "app/user_AppDataIO.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "interaction/layer/TipManager.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormMapInputs.h"
#include "ui/forms/UIFormStatic.h"

#include <algorithm>
#include <cstdio>

namespace Blocks {

namespace {

constexpr const char* kGraphPage = "Global Graph";
constexpr const char* kGraphFocus = "InspectGraphPPG";
constexpr const char* kDividerFocus = "InspectGraphPPG_Div";
constexpr const char* kDetailTip = "InspectGGDetail";
// Taken off the top of the drawing area and off the form's height alike; the two must agree or the
// form overruns the page.
constexpr float kGraphTitle = 20.0f;
constexpr int32_t kDividerLine = 0xDEDEDE, kDividerHover = 0xBCBCBC;
constexpr float kDetailShare = 0.4f;
// Keeps the proportions of the sprite entries below: 30 * 55.314 / 62.314 = 26.63.
constexpr float kIconW = 30.0f, kIconH = 26.62997f;
const std::vector<float> kDetailIcon{1682.611f, 447.11f, 62.314f, 55.314f};
const std::vector<float> kDetailIconHover{1750.211f, 447.11f, 62.314f, 55.314f};

InspectGraphPPGData* GraphDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<InspectGraphPPGData*>(page.dataStack.back());
}

// Form heights are texts: 200 becomes "200.000000".
std::string HeightText(float height)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", double(height));
    return text;
}

std::string GraphText()
{
    const GlobalGraph* graph = DataGraph();
    return graph ? graph->ToString(true, false) : std::string();
}

// The text view shows exactly while DragH is at least 0.001; the divider
// goes with it.
void ApplyCollapse(PropertyPage& page, InspectGraphPPGData& d)
{
    const bool collapsed = InspectGraphPPGData::DragH < 0.001f;
    if (d.textView)
        d.textView->SetCollapse(collapsed);
    if (d.divider) {
        d.divider->visible = !collapsed;
        // A hidden divider also gets height 0, so it leaves no gap under the chart.
        d.divider->heightText = collapsed ? "0" : "2";
    }
    if (page.form)
        page.form->RequestUpdate();
}

void SetDetailHeight(PropertyPage& page, InspectGraphPPGData& d, float height)
{
    // DragH has to be set before ApplyCollapse, which reads it to decide between folded and shown.
    InspectGraphPPGData::DragH = height;
    if (d.textView)
        d.textView->heightText = HeightText(height);
    ApplyCollapse(page, d);
}

bool KeyPressed(int key)
{
    const UILib::InputStateData* input = UILib::UILibIS;
    // True only on the frame the key goes down, so holding it does not repeat.
    return input && input->keyState == UILib::UIEdgeDown && input->key == key;
}

} // namespace

// Starts at 0, so the text view is folded the first time the page opens; later openings keep the
// last height.
float InspectGraphPPGData::DragH = 0.0f;

// ---- The chart item -----------------------------------------------------------

CDRDrawUI::CDRDrawUI() : UIFormItem(UILib::UIFormKindCreatorOwned) {}

void CDRDrawUI::ResetDraw() { rightDragging = false; }

float CDRDrawUI::FitZoom() const
{
    // Without a tree to measure, the zoom stays as it is and the divisions below are never reached
    // with zero.
    if (!layout || layout->TreeSize.x <= 0.0f || layout->TreeSize.y <= 0.0f)
        return zoom;
    const float mx = std::clamp(0.05f * contentSize.x, 1.0f, 7.0f);
    const float my = std::clamp(0.05f * contentSize.y, 1.0f, 20.0f);
    const float aw = contentSize.x - 2 * mx, ah = contentSize.y - 2 * my;
    if (aw <= 0.0f || ah <= 0.0f)
        return zoom;
    const glm::vec2 tree = layout->TreeSize;
    // The tighter direction decides. An 800 x 600 content has margins 7 and 20, leaving 786 x 560;
    // a 400 x 400 tree is then limited by height, 560 / 400 = 1.4.
    float fitted = aw / ah >= tree.x / tree.y ? ah / tree.y : aw / tree.x;
    // A root without children would otherwise be blown up to fill the pane; 1.4 becomes 0.42.
    if (layout->Root && layout->Root->Children.empty())
        fitted *= 0.3f;
    return fitted;
}

glm::vec2 CDRDrawUI::CentrePan(float atZoom) const
{
    const glm::vec2 tree = layout ? layout->TreeSize : glm::vec2{0.0f, 0.0f};
    // With content 800 x 600, a 400 x 400 tree and zoom 1.4 the pan is (400 - 280, 300 - 280) =
    // (120, 20).
    return contentSize * 0.5f - tree * (0.5f * atZoom);
}

void CDRDrawUI::Draw(float x, float y, bool blocked)
{
    if (!drawer)
        return;
    const ImRect content = GetContentRect(x, y);
    // FitZoom and CentrePan work from contentSize, so it is refreshed before either is called.
    contentSize = {content.GetWidth(), content.GetHeight()};
    paneX = paneY = 0.0f;
    paneW = layout ? layout->TreeSize.x : 0.0f;
    paneH = layout ? layout->TreeSize.y : 0.0f;
    // ViewFit refits every frame and so follows a resize; ViewCentre keeps the zoom and only
    // recentres; ViewPlaced leaves both to the user.
    if (viewState == ViewFit)
        zoom = FitZoom();
    if (viewState == ViewFit || viewState == ViewCentre)
        pan = CentrePan(zoom);

    // The item owns the view: the drawer neither frames on a size change nor
    // pans or zooms by itself.
    drawer->SetParentPane(content.Min.x, content.Min.y, contentSize.x, contentSize.y);
    // The content rectangle is in global coordinates, so the window position is subtracted for the
    // drawer.
    drawer->Origin = glm::vec2{content.Min.x, content.Min.y} + pan - UILib::UIWindowPos();
    drawer->Zoom = zoom;
    drawer->LastPaneW = paneW;
    drawer->LastPaneH = paneH;
    if (layout)
        layout->PaneData.PaneChanged = false;
    ImGui::PushClipRect(content.Min, content.Max, true);
    drawer->Draw();
    ImGui::PopClipRect();

    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    if (!blocked) {
        // A pan has to start over the chart but may continue outside it.
        if (!rightDragging && UILib::RightDragStart() && UILib::GetOverState(content)) {
            rightDragging = true;
            panAtDragStart = pan;
            mouseAtDragStart = mouse;
        }
        if (rightDragging) {
            // Measured from the start of the drag, not from the last frame, so rounding does not
            // add up.
            pan = panAtDragStart + (mouse - mouseAtDragStart);
            viewState = ViewPlaced;
            if (!UILib::RightMouseDown())
                rightDragging = false;
        }
    }
    // Takes effect at the next Draw, since fitting and centring happen at its top. It comes after
    // the drag, so a key overrides ViewPlaced set in the same frame.
    if (KeyPressed(82) || KeyPressed(70))
        viewState = ViewFit;
    else if (KeyPressed(67))
        viewState = ViewCentre;
}

bool CDRDrawUI::ScrollChange(float x, float y, float amount)
{
    const ImRect content = GetContentRect(x, y);
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    if (!UILib::VecInBBClip(mouse, content))
        return false;
    // Over the chart but without movement: reported as handled, yet a fitted or centred view stays
    // so.
    if (amount == 0.0f)
        return true;
    viewState = ViewPlaced;
    const float f = 1.0f + 0.07f * amount;
    zoom *= f;
    const glm::vec2 m = mouse - glm::vec2{content.Min.x, content.Min.y};
    // Keeps the point under the mouse in place. With the mouse at 100, pan 20 and factor 1.07, pan
    // becomes 14.4, and the distance grows from 80 to 85.6, which is 80 * 1.07.
    pan += (m - pan) * (1.0f - f);
    return true;
}

// ---- The page -------------------------------------------------------------------

InspectGraphPPGData::InspectGraphPPGData()
    : layout(&config, -1), drawer(&config, &layout, -1, chart.paneX, chart.paneY, chart.paneW, chart.paneH)
{
}

void OpenInspectGraphPPG()
{
    if (GetPpgIndex(kGraphPage) >= 0)
        return;
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    const glm::vec2 window = PageWindowSize();
    // Half the window in size, near its lower right corner: a 1600 x 1000 window gives position
    // (790, 445) and size 800 x 500, which leaves 10 at the right and 55 below.
    PropertyPage& page = manager->AddPPG(kGraphPage, true, {0.5f * window.x - 10.0f, 0.5f * window.y - 55.0f},
                                         {0.5f * window.x, 0.5f * window.y});
    page.InitFunction = &InitInspectGraphPPG;
    page.ExitFunction = &ExitInspectGraphPPG;
    page.DrawFunction = &DrawInspectGraphPPG;
    page.UpdateFunction = &UpdateInspectGraphPPG;
    page.minSize = {75.0f, 75.0f};
}

void InitInspectGraphPPG(PropertyPage& page)
{
    auto* d = new InspectGraphPPGData;
    if (GlobalGraph* graph = DataGraph())
        d->layout.GenerateTree(*graph);
    d->drawer.Init();
    d->chart.layout = &d->layout;
    d->chart.drawer = &d->drawer;
    page.dataStack.push_back(d);

    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "5";
    // The form gets a pointer to a member of the data and does not own it.
    form->AddCustomItem(&d->chart);
    d->chart.fillWeight = 1.0f;
    UILib::AddSpacer(*form, "7");
    d->divider = UILib::AddDivider(*form, 2.0f);
    d->divider->colour = kDividerLine;
    d->text = GraphText();
    UILib::UIFormTextMapInput* view = UILib::AddTextMapInput(*form, d->text, UILib::UITextMap::ModeReadOnly);
    view->marginTopText = view->marginBottomText = "5";
    view->paddingLeftText = view->paddingRightText = view->paddingBottomText = "1";
    view->format.fontIndex = GetCodeFont("");
    view->focusFormat.outlineColour = -1;
    view->heightText = HeightText(InspectGraphPPGData::DragH);
    view->fillWeight = 1.0f;
    d->textView = view;
    ApplyCollapse(page, *d);
    form->RequestUpdate();
}

void DrawInspectGraphPPG(PropertyPage& page, float, float)
{
    InspectGraphPPGData* d = GraphDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    if (d->refreshRequested && d->textView) {
        UILib::UITextMap& map = d->textView->map;
        // Setting the new text would lose the reader's place, so the scroll position is saved
        // first and put back afterwards.
        const float sx = float(map.scrollX), sy = float(map.scrollY);
        d->text = GraphText();
        if (GlobalGraph* graph = DataGraph())
            d->layout.GenerateTree(*graph);
        map.Set(d->text);
        map.SetScrollX(sx);
        map.SetScrollY(sy);
        d->refreshRequested = false;
    }

    const ImRect area(page.pos.x, page.pos.y + kGraphTitle, page.pos.x + page.size.x, page.pos.y + page.size.y);
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    FocusManager* focus = FM();
    const bool clickOK = focus && focus->PPGClickOK(page.index, 10);
    ImRect hit = d->divider->GetContentRect(area.Min.x, area.Min.y);
    // Widens the thin divider by 3 on both sides to make it easier to grab.
    hit.Min.y -= 3.0f;
    hit.Max.y += 3.0f;

    if (d->dragging) {
        float height = InspectGraphPPGData::DragH;
        // Movement of up to 1 counts as a plain click and leaves the height alone.
        if (mouse.y - d->dragStart.y < -1.0f || mouse.y - d->dragStart.y > 1.0f) {
            // The inner max keeps the upper bound from falling below the lower one on a very short
            // page, which std::clamp does not allow.
            const float y = std::clamp(mouse.y, area.Min.y + 10.0f, std::max(area.Min.y + 10.0f, area.Max.y - 10.0f));
            // Dragging up enlarges the text view: DragH 200, started at 400, mouse at 350 gives
            // 250. DragH itself stays fixed until release, so every frame starts from the same
            // base.
            height = std::max(0.0f, InspectGraphPPGData::DragH - (y - d->dragStart.y));
            d->textView->heightText = HeightText(height);
            page.form->RequestUpdate();
        }
        if (!UILib::MouseDown()) {
            d->dragging = false;
            // A height dragged down to 0 folds the text view here.
            SetDetailHeight(page, *d, height);
        }
    }

    const float iconBottom = hit.Min.y - (d->divider->visible ? 0.0f : 2.0f);
    const ImRect icon(hit.Max.x - kIconW, iconBottom - kIconH, hit.Max.x, iconBottom);
    const bool overIcon = UILib::VecInBB(mouse, icon);
    // Set before the form is drawn, because the chart's drawer runs inside that call; a click on
    // the icon should not reach the chart beneath.
    d->drawer.MouseEnabled = clickOK && !overIcon;

    page.form->UpdateDim(page.size.x, page.size.y - kGraphTitle);
    page.form->Draw(area.Min.x, area.Min.y, page.clickBlocked);
    if (focus) {
        if (page.form->GetFocus())
            focus->SetFocus(7, kGraphFocus);
        else
            focus->ClearFocus(7, kGraphFocus);
    }

    // Comes after the form so that the icon lies over the chart.
    ImGui::PushClipRect(area.Min, area.Max, true);
    const bool iconHovered = UILib::VecInBBClip(mouse, icon) && clickOK;
    if (AppCore::AppDataIO* hub = AppCore::ADIO)
        UILib::UISprite(hub->IconTexture, {icon.Min.x, icon.Min.y}, iconHovered ? kDetailIconHover : kDetailIcon,
                        {hub->IconAtlasSize[0], hub->IconAtlasSize[1]}, 0.5f);
    if (iconHovered) {
        const bool collapsed = InspectGraphPPGData::DragH < 0.001f;
        TipManager* tips = TIPS();
        if (UILib::DragStart()) {
            // Unfolding uses 0.4 of the area, 200 of 500, not the height before folding.
            SetDetailHeight(page, *d, collapsed ? kDetailShare * area.GetHeight() : 0.0f);
            if (tips)
                tips->ClearTip(kDetailTip);
        } else if (tips) {
            tips->SetToolTip(kDetailTip, collapsed ? "Show details" : "Hide details", {icon.Max.x, icon.Max.y}, icon);
        }
    }
    ImGui::PopClipRect();

    // With no divider to grab, a drag is dropped and its hover focus released.
    if (!d->divider->visible) {
        d->dragging = false;
        if (focus)
            focus->ClearMFocus(50, kDividerFocus);
        return;
    }
    if (UILib::GetOverState(hit) && clickOK) {
        if (UILib::DoubleClicked()) {
            if (UILib::UILibIS)
                UILib::UILibIS->doubleClicked = false;
            // The first click of the pair may have started a drag, which would go on changing the
            // height set below.
            d->dragging = false;
            SetDetailHeight(page, *d, kDetailShare * area.GetHeight());
        } else if (UILib::DragStart()) {
            d->dragging = true;
            d->dragStart = mouse;
        }
        if (focus)
            focus->SetMFocus(50, kDividerFocus);
        d->divider->colour = kDividerHover;
    } else {
        d->divider->colour = kDividerLine;
        // Focus is kept during a drag, as the mouse can leave the strip before the divider catches
        // up.
        if (focus && !d->dragging)
            focus->ClearMFocus(50, kDividerFocus);
    }
}

int UpdateInspectGraphPPG(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message != "GlobalGraphUpdate")
        return 0;
    if (InspectGraphPPGData* d = GraphDataOf(page))
        d->refreshRequested = true;
    return 2;
}

void ExitInspectGraphPPG(PropertyPage& page)
{
    page.DeletePPGForm();
    if (InspectGraphPPGData* d = GraphDataOf(page)) {
        if (FocusManager* focus = FM())
            focus->ClearMFocus(50, kDividerFocus);
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
