// The chart title and the axis titles: placed at their saved relative
// positions in the content box, dragged to another place, and edited in
// place by one text editor per drawer.
#include "charts/base/CDR_Base.h"

#include <algorithm>

#include "charts/base/CLO_Base.h"
#include "data/records/CoreChartTypes.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

#include <GLFW/glfw3.h>

namespace {

constexpr int kEmptyLabelColor = 0xCDCDCD;
// Three quarters of a turn, 3 * pi / 2 in radians. DrawLabelBB turns a vertical label's box by
// this angle and undoes it with the negative, so both uses must keep sharing the constant.
constexpr float kVerticalAngle = 4.71238898038469f;
// Identifies the text editor to the focus manager. InitLabelFocus, DrawLabelTM and ExitLabelFocus
// must pass the same value together with PaneName, or the editor would close itself on its next
// draw.
constexpr int kLabelEditFocus = 14;

// An empty string counts as blank too, because all_of is true for an empty range. Tabs and line
// breaks count as text.
bool IsBlank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

void DrawOutline(ImRect box, int color, float grow)
{
    box.Expand(grow);
    UILib::UIDrawBBOutline(box, color, 1.0f);
}

// A double click in a box that was hovered the frame before; the click is
// used up so that nothing else opens on it.
bool TakeDoubleClick(const UILib::UITransformBBData& state, const ImRect& box)
{
    if (state.phase != 1 || !UILib::DoubleClicked() || !UILib::VecInBB(UILib::GetGlobalMousePos(), box))
        return false;
    // Clearing the flag in the shared input state is what uses the click up: a later DoubleClicked
    // test in the same frame no longer sees it.
    if (UILib::UILibIS)
        UILib::UILibIS->doubleClicked = false;
    return true;
}

// A box of size dim centred on the fractions pos of the content box.
ImRect PlacedBox(const ImRect& content, const std::vector<float>* pos, glm::vec2 dim)
{
    // A null or too short position falls back to the middle of that axis. With a content box from
    // 100 to 500, fx 0.25 and a 60 wide label, x is 0.25 * 400 - 30 + 100 = 170, so the box spans
    // 170 to 230 around 200.
    const float fx = pos && pos->size() > 0 ? (*pos)[0] : 0.5f;
    const float fy = pos && pos->size() > 1 ? (*pos)[1] : 0.5f;
    const float x = fx * content.GetWidth() - dim.x / 2.0f + content.Min.x;
    const float y = fy * content.GetHeight() - dim.y / 2.0f + content.Min.y;
    return ImRect(x, y, x + dim.x, y + dim.y);
}

} // namespace

// TitleRect rests in content space between frames. It is turned into global space for hit testing
// and drawing and turned back at the end, so a new return placed between those two conversions
// would leave it in the wrong space for the next frame.
void CDR_Base::DrawTitle()
{
    if (!Layout || !Layout->Details.ShowTitle)
        return;
    ChartBase& details = Layout->Details;
    const std::string id = PaneName + "_Title";
    // While the title is being edited, DrawLabelTM shows it instead. Marking it changed makes the
    // first frame after the editor closes measure the new text.
    if (LabelIsFocused(id)) {
        Layout->TitleChanged = true;
        return;
    }
    FontOptions& font = details.TitleFont;
    // The box is measured again only on these triggers; otherwise the cached one is kept,
    // including where a drag has put it. Measuring uses the plain font size, while drawing further
    // down multiplies it by Zoom.
    if (Layout->TitleChanged || PaneResized || font.Size != TitleFontSize) {
        SelectFont(font.Font, font.Size, font.Bold, font.Italic);
        const std::string& text = Layout->TitleText;
        // The letter "a" stands in for an empty title, so its box keeps a size that can still be
        // hovered and double clicked.
        glm::vec2 dim(UILib::UIGetTextWidth(text.empty() ? std::string("a") : text, FontInd, FontScale),
                      UILib::UIGetTextHeight(text.empty() ? std::string("a") : text, FontInd, FontScale));
        TitleRect = PlacedBox(ContentBB, &details.TitlePos, dim);
        TitleFontSize = font.Size;
        Layout->TitleChanged = false;
    }
    TitleRect = ContentToGlobalSpace(TitleRect);
    // This test has to come before UITransformBB, since it relies on the phase left by the
    // previous frame. The frame that opens the editor skips both the transform and the text.
    if (!NoInteraction && TakeDoubleClick(TitleTransform, TitleRect)) {
        InitLabelFocus(Layout->TitleText, font, GlobalToContentSpace(TitleRect), id);
    }
    else {
        UILib::UITransformBB(TitleRect, TitleTransform, ContentToGlobalSpace(ContentBB), BoxLock(), true, false);
        // The box asks for focus only if nothing handled earlier has claimed the mouse, so
        // overlapping boxes do not compete for it.
        if (!MouseClaimed)
            if (Blocks::FocusManager* focus = Blocks::FM())
                focus->SetUITransformBBFocus(TitleTransform.zone, FocusName("TitleBB"), true, false);
        const int state = TitleTransform.phase;
        if (state >= 1 && state <= 3) {
            DrawOutline(TitleRect, CDR_Base::HoverOutlineColor, 1.0f);
            MouseClaimed = true;
        }
        else if (state == 4) {
            const ImRect box = GlobalToContentSpace(TitleRect);
            const LayoutOptions& o = details.Layout;
            // Phase 4 stores the centre of the box as fractions, the reverse of PlacedBox. A box
            // from 170 to 230 in content starting at 100 with Width 400 gives (200 - 100) / 400 =
            // 0.25. The layout's Width and Height must match the size of ContentBB for the title
            // to come back to the same place.
            details.TitlePos = {((box.Min.x + box.Max.x) / 2.0f - ContentBB.Min.x) / o.Width,
                                ((box.Min.y + box.Max.y) / 2.0f - ContentBB.Min.y) / o.Height};
            Layout->SaveChart(false);
            MouseClaimed = true;
        }
        if (!IsBlank(Layout->TitleText)) {
            SelectFont(0, font.Size * Zoom, font.Bold, font.Italic);
            UILib::UIMultiLineTextBB(TitleRect, Layout->TitleText, font.Color, font.Alpha, FontInd, {0.5f, 0.0f},
                                     font.Underline, FontScale);
        }
        else if (state == 1) {
            DrawOutline(TitleRect, kEmptyLabelColor, 0.0f);
        }
    }
    TitleRect = GlobalToContentSpace(TitleRect);
    // The phase is tested again outside the branches because the frame that opens the editor skips
    // them and must claim the mouse as well.
    if (TitleTransform.phase == 1)
        MouseClaimed = true;
}

// Goes through the same cycle as DrawTitle, but on the text, font, position and cached box that
// the label carries. Box is likewise kept in content space between calls, and a label without text
// or font is skipped.
void CDR_Base::DrawLabelBB(LabelTextInputData& label)
{
    if (!label.Text || !label.TextFont)
        return;
    if (LabelIsFocused(label.Id)) {
        label.Changed = true;
        return;
    }
    FontOptions& font = *label.TextFont;
    if (label.Changed || PaneResized || ContentBBChangedLast || font.Size != label.FontSize) {
        SelectFont(font.Font, font.Size, font.Bold, font.Italic);
        const std::string& text = label.Text->empty() ? std::string("a") : *label.Text;
        const glm::vec2 dim(UILib::UIGetTextWidth(text, FontInd, FontScale),
                            UILib::UIGetTextHeight(text, FontInd, FontScale));
        ImRect box = PlacedBox(ContentBB, label.TextPos, dim);
        // Turning two opposite corners about the centre swaps width and height. A 60 by 20 box
        // centred on (100, 100) becomes 90 to 110 by 70 to 130, but on one axis the turned corners
        // arrive in reverse order, which is why CollateBB follows.
        if (label.Vertical) {
            const glm::vec2 c(box.GetCenter().x, box.GetCenter().y);
            const glm::vec2 a = UILib::UIRotate(glm::vec2(box.Min.x, box.Min.y), c, kVerticalAngle);
            const glm::vec2 b = UILib::UIRotate(glm::vec2(box.Max.x, box.Max.y), c, kVerticalAngle);
            box = ImRect(a.x, a.y, b.x, b.y);
            UILib::CollateBB(box);
        }
        // Fitting comes after the turn, so that the upright extent of a vertical label is what is
        // held inside the content box.
        UILib::FitBBinBB(box, ContentBB);
        label.Box = box;
        label.Changed = false;
        label.FontSize = font.Size;
    }
    label.Box = ContentToGlobalSpace(label.Box);
    if (!NoInteraction && TakeDoubleClick(label.Transform, label.Box)) {
        InitLabelFocus(*label.Text, font, GlobalToContentSpace(label.Box), label.Id);
    }
    else {
        UILib::UITransformBB(label.Box, label.Transform, ContentToGlobalSpace(ContentBB), BoxLock(), true, false);
        if (!MouseClaimed)
            if (Blocks::FocusManager* focus = Blocks::FM())
                focus->SetUITransformBBFocus(label.Transform.zone, FocusName(label.Id), true, false);
        const int state = label.Transform.phase;
        if (state >= 1 && state <= 3) {
            DrawOutline(label.Box, CDR_Base::HoverOutlineColor, 1.0f);
            MouseClaimed = true;
        }
        else if (state == 4 && label.TextPos) {
            const ImRect box = GlobalToContentSpace(label.Box);
            const LayoutOptions& o = Layout->Details.Layout;
            *label.TextPos = {((box.Min.x + box.Max.x) / 2.0f - ContentBB.Min.x) / o.Width,
                              ((box.Min.y + box.Max.y) / 2.0f - ContentBB.Min.y) / o.Height};
            Layout->SaveChart(false);
        }
        // Unlike the title, a blank label shows its grey outline even when the mouse is elsewhere.
        if (IsBlank(*label.Text)) {
            DrawOutline(label.Box, kEmptyLabelColor, 0.0f);
        }
        else {
            SelectFont(font.Font, font.Size * Zoom, font.Bold, font.Italic);
            if (!label.Vertical) {
                UILib::UIMultiLineTextBB(label.Box, *label.Text, font.Color, font.Alpha, FontInd, {0.5f, 0.0f},
                                         font.Underline, FontScale);
            }
            else {
                // The text is laid out in a flat box and then turned as it is drawn. Turning
                // label.Box back by the negative angle gives that flat box, and using the same
                // centre c for both turns makes the drawn text land inside label.Box again.
                const glm::vec2 c(label.Box.GetCenter().x, label.Box.GetCenter().y);
                const glm::vec2 a = UILib::UIRotate(glm::vec2(label.Box.Min.x, label.Box.Min.y), c, -kVerticalAngle);
                const glm::vec2 b = UILib::UIRotate(glm::vec2(label.Box.Max.x, label.Box.Max.y), c, -kVerticalAngle);
                ImRect flat(a.x, a.y, b.x, b.y);
                UILib::CollateBB(flat);
                UILib::UIMultiLineTextBBAngled(flat, *label.Text, font.Color, font.Alpha, FontInd, {0.5f, 0.0f},
                                               font.Underline, FontScale, c, kVerticalAngle);
            }
        }
    }
    label.Box = GlobalToContentSpace(label.Box);
    if (label.Transform.phase == 1)
        MouseClaimed = true;
}

// Both conditions are needed: a matching name counts only while the editor is open.
bool CDR_Base::LabelIsFocused(const std::string& name) const
{
    return LabelEditorOpen() && FocusedLabel == name;
}

// Opens the editor on a label. The addresses of text and font are kept until ExitLabelFocus, so
// both objects must outlive the edit. The box is expected in content space.
void CDR_Base::InitLabelFocus(std::string& text, FontOptions& font, const ImRect& box, const std::string& name)
{
    if (PreviewMode)
        return;
    // A second request for the same label leaves the running edit alone. For another label the
    // current text is committed first, because LabelText is about to be pointed elsewhere.
    if (LabelEditorOpen()) {
        if (FocusedLabel == name)
            return;
        ExitLabelFocus(true);
    }
    Blocks::FocusManager* focus = Blocks::FM();
    // Focus is obtained before any field is set, so a refusal does not leave a half opened edit
    // behind.
    if (!focus || !focus->SetFocus(kLabelEditFocus, PaneName))
        return;
    FocusedLabel = name;
    LabelText = &text;
    LabelFont = &font;
    LabelRect = box;
    // The order matters: SyncLabelTF reads LabelFont, Set takes the format it builds, and the
    // caret can be placed under the mouse only once the editor has its text.
    SyncLabelTF();
    LabelEditor.Set(text, ContentToGlobalSpace(box), LabelFormat);
    LabelEditor.SetFocus(true);
    LabelEditor.SetCaretFromPos(UILib::GetGlobalMousePos());
}

void CDR_Base::SyncLabelTF()
{
    if (!LabelFont)
        return;
    UILib::UIFontData entry;
    entry.color = uint32_t(LabelFont->Color);
    SelectFont(LabelFont->Font, LabelFont->Size * Zoom, LabelFont->Bold, LabelFont->Italic);
    // FontInd and FontScale hold the result of the latest SelectFont, so they must be read
    // straight after it.
    entry.font = FontInd;
    entry.scale = FontScale;
    LabelFormat.fonts = {entry};
    LabelFormat.alignX = 0.5f;
    LabelFormat.alignY = 0.0f;
    LabelFormat.underline = LabelFont->Underline;
}

void CDR_Base::DrawLabelTM()
{
    if (!LabelEditorOpen())
        return;
    const Blocks::FocusManager* focus = Blocks::FM();
    // Losing focus to something else ends the edit but keeps what was typed.
    if (!focus || !focus->HasFocus(kLabelEditFocus, PaneName)) {
        ExitLabelFocus(true);
        return;
    }
    ImRect box = ContentToGlobalSpace(LabelRect);
    ImRect hit = box;
    hit.Expand(1.0f);
    const UILib::InputStateData* input = UILib::UILibIS;
    // A key counts only in the frame in which it goes down, so one that is being held does not
    // trigger again.
    const int key = input && input->keyState == UILib::UIEdgeDown ? input->key : 0;
    const bool shift = input && input->shiftDown;
    const bool enter = key == GLFW_KEY_ENTER || key == GLFW_KEY_KP_ENTER;
    // A press outside the slightly enlarged box, Escape, and Shift with Enter all close the editor
    // and commit; Escape does not discard the text. Enter alone does not close it.
    if ((UILib::DragStart() && !UILib::VecInBB(UILib::GetGlobalMousePos(), hit)) || key == GLFW_KEY_ESCAPE ||
        (enter && shift)) {
        ExitLabelFocus(true);
        return;
    }
    SyncLabelTF();
    LabelEditor.UpdateFormat(LabelFormat);
    UILib::UIDrawBBOutline(hit, CDR_Base::HoverOutlineColor, 1.0f);
    LabelEditor.Draw(box, hit);
    // The box is stored back after Draw, in content space, so that it follows later zooming and
    // panning.
    LabelRect = GlobalToContentSpace(box);
}

// Closes the edit and forgets the label. The text must be read from the editor and written through
// LabelText before the pointers are cleared. The clearing and the return of focus to the pane also
// happen when no editor was open.
void CDR_Base::ExitLabelFocus(bool commit)
{
    if (LabelEditorOpen()) {
        LabelEditor.SetFocus(false);
        if (commit && LabelText) {
            *LabelText = LabelEditor.GetText();
            if (Layout)
                Layout->SaveChart(true);
        }
    }
    FocusedLabel.clear();
    LabelText = nullptr;
    LabelFont = nullptr;
    LabelRect = EmptyBox();
    if (Blocks::FocusManager* focus = Blocks::FM())
        focus->RevertToPane(kLabelEditFocus, PaneName);
}
