// The page frame, the per-frame page loop, child pages and the template page.
#include "pages/frame/PageFrame.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "charts/records/ChartEditHistory.h"
#include "core/system/LogManager.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFramePictures.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Draws the property pages and handles their frames once per frame. DrawPPGs walks the page
// manager's list; for a framed page DrawBasePPG runs init before the first draw, docks the page,
// applies the handle being dragged, paints the frame and looks for a new grab, after which the
// page's own draw hook runs. A grab is recorded in the page and focus managers and starts to move
// the page on the next frame. Hooks may add pages and so move the vector's storage, which is why
// pages are looked up again by index. The dock lookup is one shared function, empty until it is
// set.
DockPaneLookup& DockLookup()
{
    static DockPaneLookup lookup;
    return lookup;
}

void DrawIcon(const ImRect& box, const float (&picture)[4])
{
    // Without the icon texture nothing is drawn, but TitleButton still tests its box, so the
    // button keeps working.
    if (!AppCore::ADIO || AppCore::ADIO->IconTexture < 0)
        return;
    const glm::vec2 atlas{AppCore::ADIO->IconAtlasSize[0], AppCore::ADIO->IconAtlasSize[1]};
    UILib::UIImage(box, AppCore::ADIO->IconTexture,
                   UILib::GetUV(picture[0], picture[1], picture[2], picture[3], atlas));
}

// One of the three title bar buttons: its picture, the hover shade, and
// whether a press starts on it.
bool TitleButton(const ImRect& box, const float (&picture)[4], bool blocked)
{
    DrawIcon(box, picture);
    if (!UILib::GetOverState(box))
        return false;
    // The shade appears on hover even when clicks are blocked; blocking affects just the result.
    UILib::UIDrawAlphaBB(box, 0x000000, 0.1f);
    return UILib::DragStart() && !blocked;
}

// Which parts of the frame react to the mouse. Everything is on for a floating page; Only turns
// off the corners and the title drag and leaves the four edges as given.
struct Handles {
    bool corners = true, left = true, right = true, top = true, bottom = true, titleDrag = true;
    void Only(bool l, bool r, bool t, bool b)
    {
        corners = false;
        titleDrag = false;
        left = l;
        right = r;
        top = t;
        bottom = b;
    }
};

// Places a docked page on its pane; which handles then work.
Handles Dock(PropertyPage& page, bool& shadow)
{
    Handles h;
    ImRect pane;
    // A page with mode 0, no pane name, no lookup set or a pane the lookup does not find is left
    // where it is, with its shadow and all handles.
    if (page.mode == 0 || page.dockPane.empty() || !DockLookup() || !DockLookup()(page.dockPane, pane))
        return h;
    const float px = pane.Min.x, py = pane.Min.y, pw = pane.GetWidth(), ph = pane.GetHeight();
    // This is the caller's local copy, so the page's own shadow setting survives for when it
    // floats again.
    shadow = false;
    switch (page.mode) {
    case 1:
        page.pos = {px, py};
        page.size = {pw, ph};
        h.Only(false, false, false, false);
        break;
    case 2:
    case 6:
        page.pos = {px, py};
        page.size.x = pw;
        h.Only(true, true, false, true);
        break;
    case 3:
    case 7:
        // Pinned to the right side of the pane: a 250 wide page on a pane at x 100 that is 800
        // wide starts at 650. The width stays the page's own, so the left edge can resize it.
        page.pos = {px + pw - page.size.x, py};
        page.size.y = ph;
        h.Only(true, false, true, true);
        break;
    case 4:
    case 8:
        // Pinned to the bottom: a 200 high page on a pane at y 50 that is 700 high starts at 550.
        page.pos = {px, py + ph - page.size.y};
        page.size.x = pw;
        h.Only(true, true, true, false);
        break;
    case 5:
    case 9:
        page.pos = {px, py};
        page.size.y = ph;
        h.Only(false, true, true, true);
        break;
    default:
        // Any other mode keeps its position and size and can still be resized, but not dragged by
        // the title.
        h.titleDrag = false;
        break;
    }
    return h;
}

// The low edge (left or top) of one axis follows the mouse.
bool MoveLowEdge(float& lo, float hi, float d, float m, float minLen)
{
    // The edge waits until the mouse has come back to it, so it does not run ahead after the mouse
    // overshot a limit. With lo 100, hi 300 and minLen 80, a step of 5 at mouse 103 gives 105,
    // while mouse 230 is past 220 and moves nothing.
    if ((d > 0 && m < lo) || (d < 0 && m > lo) || m > hi - minLen)
        return false;
    lo += d;
    return true;
}

// The high edge (right or bottom).
bool MoveHighEdge(float lo, float& hi, float d, float m, float minLen)
{
    // Mirror of the low edge. With lo 100, hi 300 and minLen 80, a step of -10 at mouse 295 gives
    // 290, and a mouse below 180 moves nothing.
    if ((d > 0 && m < hi) || (d < 0 && m > hi) || m < lo + minLen)
        return false;
    hi += d;
    return true;
}

} // namespace

// Passing an empty function turns docking off, since Dock then leaves each page as it is.
void SetDockPaneLookup(DockPaneLookup lookup) { DockLookup() = std::move(lookup); }

glm::vec2 PageWindowSize()
{
    // Both dimensions must be positive; otherwise the fallback size is used, so centring and
    // clamping have a usable window.
    if (AppCore::ADIO && AppCore::ADIO->WindowSize[0] > 0 && AppCore::ADIO->WindowSize[1] > 0)
        return {AppCore::ADIO->WindowSize[0], AppCore::ADIO->WindowSize[1]};
    return {800.0f, 600.0f};
}

// Works on values alone and returns the new rectangle, leaving the page to the caller. The name is
// the one given to SetActivePPG when the handle was grabbed, so the spellings here and in the
// handle table must agree.
ImRect ApplyPageHandle(const std::string& activeName, ImRect r, glm::vec2 mouse, glm::vec2 delta,
                       glm::vec2 grabOffset, glm::vec2 minSize, glm::vec2 window)
{
    if (activeName == "Drag") {
        // The page follows the mouse at the grab offset along each axis on
        // which the mouse stays inside the band x in [0, W], y in [15, H - 20].
        const float w = r.GetWidth(), h = r.GetHeight();
        float x = r.Min.x, y = r.Min.y;
        if (mouse.x >= 0.0f && mouse.x <= window.x)
            x = mouse.x - grabOffset.x;
        // The axes are tested apart. In an 800 x 600 window with grab offset (50, 10), mouse (400,
        // 590) puts x at 350 but leaves y alone, because 590 is below the band's end at 580.
        if (mouse.y >= 15.0f && mouse.y <= window.y - 20.0f)
            y = mouse.y - grabOffset.y;
        return ImRect(x, y, x + w, y + h);
    }
    // Tests for the prefix; a name that does not start with it, the empty one included, returns
    // the rectangle unchanged.
    if (activeName.rfind("Resize", 0) != 0)
        return r;
    // "ResizeL", "ResizeTL" and "ResizeBL" move the left edge, and so on;
    // a lone "ResizeT" or "ResizeB" names the edge itself.
    const std::string tail = activeName.substr(6);
    const bool left = tail == "L" || tail == "TL" || tail == "BL";
    const bool right = tail == "R" || tail == "TR" || tail == "BR";
    const bool top = tail == "T" || tail == "TL" || tail == "TR";
    const bool bottom = tail == "B" || tail == "BL" || tail == "BR";
    // A corner sets two of these flags and its axes move separately, so one can stop at the
    // minimum size while the other goes on. The clamp to the window runs only after a move, so a
    // page already partly outside is not pulled in by a refused one.
    if (left && MoveLowEdge(r.Min.x, r.Max.x, delta.x, mouse.x, minSize.x))
        r.Min.x = std::max(r.Min.x, 0.0f);
    if (right && MoveHighEdge(r.Min.x, r.Max.x, delta.x, mouse.x, minSize.x))
        r.Max.x = std::min(r.Max.x, window.x);
    if (top && MoveLowEdge(r.Min.y, r.Max.y, delta.y, mouse.y, minSize.y))
        r.Min.y = std::max(r.Min.y, 0.0f);
    if (bottom && MoveHighEdge(r.Min.y, r.Max.y, delta.y, mouse.y, minSize.y))
        r.Max.y = std::min(r.Max.y, window.y);
    return r;
}

// The reference is used just up to the init hook, which may add pages and leave it dangling; after
// that the page is reached through its index. It returns early after the back and close buttons,
// so the caller has to check the page again.
void DrawBasePPG(PropertyPage& first, int index, bool drawTitle)
{
    PPGManager* manager = PPGM();
    FocusManager* focus = FM();
    if (!manager || !focus || index < 0 || index >= static_cast<int>(manager->Pages().size()))
        return;
    std::vector<PropertyPage>& pages = manager->Pages();
    // The count is raised by DrawPPGs after drawing, so init runs ahead of the first draw and not
    // again.
    if (first.drawCount == 0) {
        first.InitFunction(first);
        // The init hook may have added pages: look the page up again.
        pages[static_cast<size_t>(index)].UpdateBaseDim();
    }
    PropertyPage& page = pages[static_cast<size_t>(index)];

    bool shadow = page.hasShadow;
    const Handles enabled = Dock(page, shadow);

    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    const auto [activeIndex, activeName] = manager->GetActivePPG();
    // Just the page whose handle was grabbed moves, and only while the button is held. This
    // follows Dock, which on the next frame puts back whatever position or size the pane dictates.
    if (activeIndex == index && UILib::MouseDown()) {
        const ImRect moved =
            ApplyPageHandle(activeName, ImRect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y),
                            mouse, UILib::GetMouseDelta(), manager->GetActivePPGOffset(), page.minSize,
                            PageWindowSize());
        page.pos = {moved.Min.x, moved.Min.y};
        page.size = {moved.GetWidth(), moved.GetHeight()};
        page.UpdateBaseDim();
    }

    page.clickBlocked = !focus->PPGClickOK(index, 10);
    // A press the focus manager accepts for this page also raises it. The same reference and index
    // are used afterwards, so raising must not reorder the page vector.
    if (UILib::DragStart() && focus->PPGClickOK(index, 10)) {
        manager->MovePPGToTop(index);
        page.clickBlocked = false;
    }

    // Copies taken after docking and dragging; painting and hit tests share them for the rest of
    // the frame.
    const float x = page.pos.x, y = page.pos.y, w = page.size.x, hgt = page.size.y;
    const ImRect pageRect(x, y, x + w, y + hgt);
    const ImRect titleRect(x, y, x + w, y + kPageTitleHeight);
    if (page.hasTitleBar) {
        // A page 25 high or less gets no white body or shadow, just its title strip if it has one.
        // A collapsed page casts its shadow from the strip.
        if (hgt > 25.0f) {
            if (!page.collapsed) {
                if (shadow)
                    UILib::UIDropShadow(pageRect, 13.0f, 0.18f, 15, 15, 0x222222, 1.0f, 1.0f);
                UILib::UIDrawBB(pageRect, 0xFFFFFF);
            } else {
                if (shadow)
                    UILib::UIDropShadow(titleRect, 7.0f, 0.18f, 15, 15, 0x222222, 2.0f, 2.0f);
                UILib::UIDrawBB(titleRect, 0xFFFFFF);
            }
        }
        UILib::UIDrawBB(titleRect, 0xEBEEEF);
    } else if (hgt > 25.0f && !page.collapsed) {
        if (shadow)
            UILib::UIDropShadow(pageRect, 13.0f, 0.18f, 15, 15, 0x222222, 1.0f, 1.0f);
        UILib::UIDrawBB(pageRect, 0xFFFFFF);
    }

    if (page.hasTitleBar) {
        const bool back = !page.backLink.empty();
        // With no back link the button is neither drawn nor tested. Otherwise the hook gets the
        // link as a message and the frame ends here, because the hook may have changed the page.
        if (back && TitleButton(ImRect(x + 1, y + 1, x + 19, y + 19), kPageBackPicture, page.clickBlocked)) {
            const std::string target = page.backLink;
            page.UpdateFunction(page, "BackLink", {target});
            return;
        }
        const ImRect closeBox(x + w - 19, y + 1, x + w - 1, y + 19);
        // For a page at x 100 and 300 wide, the close button spans 381 to 399 and the pin button
        // 354 to 381, with no gap between them.
        const ImRect pinBox(closeBox.Min.x - 27, y + 1, closeBox.Min.x, y + 19);
        if (drawTitle) {
            // A long title is cut where the pin button starts, never drawn under it.
            const std::string text = page.title.empty() ? page.name + page.nameSuffix : page.title;
            const float left = x + (back ? 22.0f : 7.0f);
            // With the same page and no back link the text runs from 107 to 352. On a page too
            // narrow for both, the outer max makes the box empty instead of reversed.
            const float right = std::max(left, std::min(left + w - 20, pinBox.Min.x - 2));
            UILib::UIAddTextWithFontBB(ImRect(left, y, right, y + 20), text, 0x000000, GetGeneralFont("default"),
                                       {0.0f, 0.5f});
        }
        if (TitleButton(closeBox, kPageClosePicture, page.clickBlocked)) {
            // Nothing may touch the page after it is cancelled, so the function returns at once
            // and DrawPPGs tests the closing flag.
            manager->CancelPPG(index, "DrawBasePPG");
            return;
        }
        if (TitleButton(pinBox, page.pinned ? kPagePinnedPicture : kPageUnpinnedPicture, page.clickBlocked))
            page.pinned = !page.pinned;
    }

    const float h = kPageHandleSize;
    if (manager->MouseHit(index) && focus->PPGClickOK(index, 80)) {
        // One grab zone: the cursor number goes to SetMFocus while hovering, the drag number to
        // SetFocus on a press, and the name to the manager for ApplyPageHandle.
        struct Handle {
            ImRect rect;
            bool on;
            int cursor, drag;
            const char* name;
        };
        // Zones reach h outside the page and 0.2 h inside, so for h of 10 that is 10 out and 2 in.
        // Entries come in pairs of opposite handles sharing their cursor and drag numbers; the
        // loop relies on this order.
        const Handle handles[] = {
            {{x - h, y - h, x + 0.2f * h, y + 0.2f * h}, enabled.corners, 51, 61, "ResizeTL"},
            {{x + w - 0.2f * h, y + hgt - 0.2f * h, x + w + h, y + hgt + h}, enabled.corners, 51, 61, "ResizeBR"},
            {{x + w - 0.2f * h, y - h, x + w + h, y + 0.2f * h}, enabled.corners, 52, 62, "ResizeTR"},
            {{x - h, y + hgt - 0.2f * h, x + 0.2f * h, y + hgt + h}, enabled.corners, 52, 62, "ResizeBL"},
            {{x - h, y + 0.2f * h, x + 0.2f * h, y + hgt - 0.2f * h}, enabled.left, 49, 59, "ResizeL"},
            {{x + w - 0.2f * h, y + 0.2f * h, x + w + h, y + hgt - 0.2f * h}, enabled.right, 49, 59, "ResizeR"},
            {{x + 0.2f * h, y - h, x + w - 0.2f * h, y + 0.2f * h}, enabled.top, 50, 60, "ResizeT"},
            {{x + 0.2f * h, y + hgt - 0.2f * h, x + w - 0.2f * h, y + hgt + h}, enabled.bottom, 50, 60, "ResizeB"},
        };
        bool pairHit = false;
        for (size_t k = 0; k < std::size(handles); ++k) {
            const Handle& hd = handles[k];
            if (hd.on && UILib::GetOverState(hd.rect)) {
                pairHit = true;
                if (UILib::DragStart()) {
                    focus->SetFocus(hd.drag, "PPG");
                    manager->SetActivePPG(index, hd.name);
                    // Grabbing a handle pins the page, as dragging, collapsing or opening a child
                    // page does.
                    pages[static_cast<size_t>(index)].pinned = true;
                } else {
                    focus->SetMFocus(hd.cursor, "PPG");
                }
            }
            // The cursor is cleared after both handles of a pair were tested. Clearing it per
            // handle would let a miss on the second undo the hover just set by the first.
            if (k % 2 == 1) {
                if (!pairHit)
                    focus->ClearMFocus(hd.cursor, "PPG");
                pairHit = false;
            }
        }
        PropertyPage& p = pages[static_cast<size_t>(index)];
        const ImRect strip(x + h, y, x + h + (w - 47), y + kPageTitleHeight);
        if (enabled.titleDrag && UILib::GetOverState(strip)) {
            if (UILib::DragStart()) {
                focus->SetFocus(58, "PPG");
                manager->SetActivePPG(index, "Drag");
                p.pinned = true;
            } else {
                if (UILib::DoubleClicked()) {
                    p.collapsed = !p.collapsed;
                    p.pinned = true;
                    // The shared flag is cleared so that nothing reading it later in the frame
                    // acts on the same double click.
                    UILib::UILibIS->doubleClicked = false;
                }
                focus->SetMFocus(48, "PPG");
            }
        } else {
            focus->ClearMFocus(48, "PPG");
        }
    }

    // Drawn last so the lines lie over the fills. The collapsed state is read afresh, so a double
    // click in this frame already decides whether the body is outlined.
    const PropertyPage& p = pages[static_cast<size_t>(index)];
    if (p.hasTitleBar)
        UILib::UIDrawBBOutline(titleRect, 0xDBDBDB, 1.0f);
    if (!p.collapsed)
        UILib::UIDrawBBOutline(pageRect, 0xCCCCCC, 1.0f);
}

void DrawPPGs(float width, float height)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    std::vector<PropertyPage>& pages = manager->Pages();
    // What the pages change of a chart in this frame is the user's edit.
    const ChartUserEdit userEdit;
    // The size is read on each round and pages are reached by index, so pages added by a hook are
    // drawn in the same frame and moved storage does no harm.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].framed)
            DrawBasePPG(pages[i], static_cast<int>(i), true);
        // The frame's buttons or the init hook may have closed the page, so it is tested again
        // before its draw hook runs.
        if (i >= pages.size() || pages[i].closing)
            continue;
        // Read before CountDraw raises the count, as it would be lost afterwards.
        const bool first = pages[i].drawCount == 0;
        if (!pages[i].collapsed) {
            // The draw hook may add pages; the record is looked up again after it.
            PropertyPage::DrawHook hook = pages[i].DrawFunction;
            hook(pages[i], width, height);
        }
        pages[i].CountDraw();
        pages[i].UpdateAutoHide();
        // Held messages wait until the first pass is over, when init and, unless collapsed, the
        // first draw have run. A collapsed page counts its draws and gets them too.
        if (first)
            manager->DeliverHeldMessages(static_cast<int>(i));
    }
}

// Opens a page next to its parent and links the two. The hooks are left for the caller to set. The
// returned pointer goes into the page vector and is good until pages are added or removed.
PropertyPage* OpenSubPPG(PropertyPage& parent, std::string name, glm::vec2 size, int subjectIndex, float areaWidth,
                         float areaHeight, glm::vec2 positionHint)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return nullptr;
    parent.pinned = true;
    // Taken before AddPPG, which may move the vector and leave the parent reference dangling.
    const int parentIndex = parent.index;
    // Just the y of the hint counts; zero or less means level with the parent's top.
    const float y0 = positionHint.y > 0 ? positionHint.y : parent.pos.y;
    // The child goes to the side with more room, 10 away. In a 1000 wide area a 300 wide parent at
    // 100 has its centre at 250, so the child starts at 410; with the parent at 600, a 200 wide
    // child starts at 390.
    const float x0 = 0.5f * areaWidth > parent.pos.x + 0.5f * parent.size.x ? parent.pos.x + parent.size.x + 10.0f
                                                                             : parent.pos.x - 10.0f - size.x;
    ImRect box(x0, y0, x0 + size.x, y0 + size.y);
    box = UILib::FitBoxinBB(box, ImRect(0, 0, areaWidth, areaHeight));
    // Where the box cannot fit, its left and top edges win.
    if (box.Min.x < 0) box.TranslateX(-box.Min.x);
    if (box.Min.y < 0) box.TranslateY(-box.Min.y);
    PropertyPage& child = manager->AddPPG(name, false, {box.Min.x, box.Min.y}, size);
    child.subjectIndex = subjectIndex;
    const int childIndex = child.index;
    std::vector<PropertyPage>& pages = manager->Pages();
    // If the parent's index is not in the list the child still opens, but no page records it as a
    // child.
    if (parentIndex >= 0 && parentIndex < static_cast<int>(pages.size())) {
        pages[static_cast<size_t>(parentIndex)].children.push_back(childIndex);
        manager->MovePPGToTop(parentIndex);
    }
    return &pages[static_cast<size_t>(childIndex)];
}

// Does nothing when there is no manager or it has no window, so pages can call it on exit without
// checking.
void SetPagePoll(const std::string& name, bool on)
{
    if (PPGManager* manager = PPGM(); manager && manager->Window())
        manager->Window()->SetPoll(name, on);
}

void DrawPageForm(PropertyPage& page, const std::string& focusName)
{
    if (!page.form)
        return;
    // Done on each draw so that the form follows a page being resized. The title height is taken
    // off even for a page without a title bar.
    page.form->UpdateDim(page.size.x, page.size.y - kPageTitleHeight);
    page.form->Draw(page.pos.x, page.pos.y + kPageTitleHeight, page.clickBlocked);
    if (FocusManager* focus = FM()) {
        // The same number and name must be used to set and to clear, so a page has to pass one
        // fixed focus name.
        if (page.form->GetFocus())
            focus->SetFocus(7, focusName);
        else
            focus->ClearFocus(7, focusName);
    }
}

// ---- The template page ------------------------------------------------------

void OpenTemplatePPG()
{
    PPGManager* manager = PPGM();
    // One template page at most; a second call leaves the open one as it is.
    if (!manager || GetPpgIndex("My PPG Name") >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    PropertyPage& page = manager->AddPPG(
        "My PPG Name", true, {std::max(50.0f, (window.x - 300) / 2), std::max(50.0f, (window.y - 500) / 2)},
        {300.0f, 500.0f});
    page.InitFunction = &InitTemplatePPG;
    page.ExitFunction = &ExitTemplatePPG;
    page.DrawFunction = &DrawTemplatePPG;
    page.UpdateFunction = &UpdateTemplatePPG;
}

void InitTemplatePPG(PropertyPage& page)
{
    auto* data = new TemplatePPGData;
    // The check box below is bound to a field of this record, so the record has to live as long as
    // the form.
    page.dataStack.push_back(data);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "3%";
    UILib::UIForm* row = form->AddForm(1);
    row->heightText = "30";
    UILib::UIFormHeader* header = UILib::AddHeader(*row, "Title");
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 30.0f, true, false, font, scale);
    header->format.fontIndex = font;
    header->format.fontScale = scale;
    UILib::UIFormCheckBox* box = UILib::AddCheckBox(*row, data->value, 22.0f);
    // The 22 high box with margins of 4 above and below fills the row's height of 30.
    box->marginTopText = box->marginBottomText = "4";
    UILib::UIFormText* text = UILib::AddText(*row, "Label Visibility");
    text->format.fontIndex = BaseFont();
    text->marginLeftText = "10";
    text->align = {0.0f, 0.5f};
}

void DrawTemplatePPG(PropertyPage& page, float, float)
{
    if (page.dataStack.empty())
        return;
    auto* data = static_cast<TemplatePPGData*>(page.dataStack.back());
    DrawPageForm(page, "TemplatePPG");
    // Compared after the form is drawn, so a change is traced in the frame it happens, and once,
    // because the shown value catches up.
    if (data->value != data->shown) {
        DebugTrace(std::string("Check box is: ") + (data->value ? "true" : "false"));
        data->shown = data->value;
    }
}

// Takes no messages; 0 is also what UpdateHelpPPG returns for a message it does not know.
int UpdateTemplatePPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitTemplatePPG(PropertyPage& page)
{
    // The form is deleted before the record its check box refers to. The check that follows covers
    // a page closed before init pushed anything.
    page.DeletePPGForm();
    if (page.dataStack.empty())
        return;
    delete static_cast<TemplatePPGData*>(page.dataStack.back());
    page.dataStack.pop_back();
}

} // namespace Blocks
