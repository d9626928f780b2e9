// Toggle buttons, tabs and check lists.
#include "ui/widgets/UIToggles.h"

#include <algorithm>
#include <cmath>

#include "ui/context/InputStateData.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/context/UIPositionId.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

namespace {

// An index outside the atlas, such as -1, falls back to the current font.
ImFont* ToggleFontAt(int font)
{
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    return font >= 0 && font < atlas->Fonts.Size ? atlas->Fonts[font] : ImGui::GetFont();
}

// The press/active/held rule shared by toggle buttons and tabs: a press in
// the hit area takes ImGui's active item; held while active selects.
bool HeldSelects(const std::string& key, const ImRect& hit)
{
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImGuiID id = window->GetID(key.c_str());
    // Runs before the active id is tested, so a press that takes the id selects in the same call.
    // While the button stays down the id stays with this item, so sliding onto a neighbour selects
    // nothing new.
    if (VecInBB(glm::vec2(UILibIS->mousePos), hit) && UILibIS->leftState == UIEdgeDown)
        UICaptureMouse(id, window);
    if (ImGui::GetActiveID() != id)
        return false;
    if (UILibIS->leftDown)
        return true;
    ImGui::ClearActiveID();
    return false;
}

// Draws only the rows that can be seen and asks for their labels alone. n must not exceed the size
// of checks, which is indexed without a test.
void CheckRows(ImRect local, int64_t n, const std::function<std::string(int64_t)>& label,
               std::vector<int32_t>& checks, float& scroll, bool& dragging)
{
    constexpr float kRow = 21.0f;
    const ImRect r = BBToGlobal(local);
    ImDrawList* dl = ImGui::GetWindowDrawList();
    UIDrawBBOutline(r, 0xABABAB, 1.0f);
    if (n <= 0)
        return;
    const float w = r.GetWidth(), h = r.GetHeight(), content = kRow * float(n);
    // The 27 pixels are the 15-pixel check box with 6 pixels on either side.
    float textWidth = w - 27;
    float shift = 0.0f;
    int64_t first = 0;
    // Enough rows for a cut one at both the top and the bottom. A height of 100 holds 4.76 rows,
    // which gives 6 for a long list; shifted by 15 pixels, all six are partly visible.
    int64_t count = std::min<int64_t>(n - 1, int64_t(h / kRow) + 1) + 1;
    // The small tolerance keeps rounding in the height from bringing up a scroll bar for content
    // that just fits.
    if (content > h + 0.001f) {
        const float overflow = content - h;
        shift = scroll * overflow;
        // With 50 rows in a height of 100, overflow is 950; scroll 0.5 shifts by 475, so row 22
        // comes first. The scroll bar below may change scroll, which moves the rows on the next
        // call.
        first = int64_t(std::floor(shift / kRow));
        UIAddScrollerV(r.Max.x - 10, r.Min.y, 10, h, content, &scroll, &dragging, UILibCTX->defaultScroller, nullptr,
                       false);
        textWidth -= 10;
    }
    // Near the end fewer rows remain: in the same example scroll 1 starts at row 45 and leaves 5.
    // Without this the loop would index past the end of checks.
    count = std::min(count, n - first);
    dl->PushClipRect(r.Min, ImVec2(r.Max.x - 10, r.Max.y), true);
    const glm::vec2 m(UILibIS->mousePos), o = UIWindowPos();
    for (int64_t i = first; i < first + count; ++i) {
        const float yi = r.Min.y + kRow * float(i) - shift;
        // The hit area is one pixel shorter than the row, so a mouse on the border cannot hit two
        // rows.
        if (VecInBB(m, ImRect(r.Min.x, yi, r.Max.x - 10, yi + 20))) {
            UIDrawAlphaBB(ImRect(r.Min.x, yi, r.Max.x - 10, yi + kRow), 0x228BC5, 26.0f / 255.0f);
            // Goes by the press edge, not the held button, so one click flips the row once. The
            // box drawn below already shows the new state.
            if (UILibIS->leftState == UIEdgeDown)
                checks[i] = checks[i] == 0 ? 1 : 0;
        }
        UIAddTextBB(ImRect(r.Min.x + 27, yi, r.Min.x + 27 + textWidth, yi + kRow), label(i), 0x000000, {0.0f, 0.5f});
        // The rows are laid out in global coordinates, so the window position is taken off again
        // for this call.
        UICheckBox(r.Min.x + 6 - o.x, yi + 3 - o.y, 15, checks[i], 0x228BC5);
    }
    dl->PopClipRect();
}

} // namespace

// Returns the index of the button being held, or -1 when none is. The index comes back on every
// call while the button is down, not just on the press.
int UIToggleButtons(float x, float y, float height, int accent, float rounding, std::vector<std::string> labels,
                    int32_t* selected, float padding, int font)
{
    // Leaves before PushFont, so the push and the pop stay paired.
    if (labels.empty())
        return -1;
    ImGui::PushFont(ToggleFontAt(font));
    const glm::vec2 o = UIWindowPos();
    const int n = static_cast<int>(labels.size());
    int held = -1;
    float xi = x;
    for (int i = 0; i < n; ++i) {
        const float tw = ImGui::CalcTextSize(labels[i].c_str()).x;
        const float bw = 2 * padding + tw;
        const ImRect hit(xi - 2 + o.x, y + o.y, xi + bw + 2 + o.x, y + height + o.y);
        if (HeldSelects(UIPositionKey("##tab", xi, y), hit)) {
            *selected = i;
            held = i;
        }
        // Read after the press was handled, so a button just pressed is drawn selected at once.
        const bool on = *selected == i;
        const ImRect box(xi + o.x, y + o.y, xi + bw + o.x, y + height + o.y);
        if (i == 0 || i == n - 1) {
            const char* corners = i == 0 ? "0101" : "1010";
            UIDrawAlphaRoundCornerBB(box, on ? accent : 0xFFFFFF, 1.0f, rounding, corners);
            UIDrawRoundBBOutlineCorner(box, 0x6D6D6D, rounding, 1.5f, corners);
        } else {
            if (on)
                UIDrawBB(box, accent);
            UIDrawBBOutline(box, accent, 1.5f);
        }
        UIAddTextString(xi + padding, y, tw, height, labels[i], on ? 0xFFFFFF : 0x6D6D6D, {0.5f, 0.5f});
        // Neighbours share one pixel so their outlines merge: with text 40 and padding 10 a button
        // is 60 wide and the next starts at 59.
        xi += bw - 1;
    }
    ImGui::PopFont();
    return held;
}

void UIAddTabs(float x, float y, float height, std::vector<std::string> labels, int32_t* selected, float padding,
               int font, float fontScale)
{
    if (labels.empty())
        return;
    ImFont* f = ToggleFontAt(font);
    // Must come before PushFont, which works out the current text size from Scale. The lower limit
    // is there because ImGui requires a scale above zero.
    f->Scale = std::max(0.00001f, fontScale);
    ImGui::PushFont(f);
    const glm::vec2 o = UIWindowPos();
    float xi = x;
    for (size_t i = 0; i < labels.size(); ++i) {
        const float textWidth = ImGui::CalcTextSize(labels[i].c_str()).x;
        const float tw = 2 * padding + textWidth;
        // Each tab's hit area takes half of the 7-pixel gap on either side, so the row has no dead
        // strip: a tab 60 wide at 0 reaches 63.5, just where the next one, at 67, begins.
        const ImRect hit(xi - 3.5f + o.x, y + o.y, xi - 3.5f + tw + 7 + o.x, y + height + o.y);
        if (HeldSelects(UIPositionKey("##tab", xi, y), hit))
            *selected = static_cast<int32_t>(i);
        const bool on = *selected == static_cast<int32_t>(i);
        const bool hovered = VecInBB(glm::vec2(UILibIS->mousePos), hit);
        const int fill = on ? 0xFFFFFF : hovered ? 0xCFD3D7 : 0xE1E4E8;
        UIDrawAlphaRoundCornerBB(ImRect(xi + o.x, y + o.y, xi + tw + o.x, y + height + o.y), fill, 1.0f, 4.0f, "0011");
        UIAddTextString(xi + padding, y, textWidth, height, labels[i], on ? 0x000000 : 0x808080, {0.5f, 0.5f});
        xi += tw + 7;
    }
    ImGui::PopFont();
    // The font object belongs to the shared atlas, so the scale is set back to 1 for whatever uses
    // the font next.
    f->Scale = 1.0f;
}

// The number of rows comes from checks, so labels needs at least as many entries.
void UICheckList(ImRect rect, const std::vector<std::string>& labels, std::vector<int32_t>& checks, float& scroll,
                 bool& dragging)
{
    CheckRows(rect, static_cast<int64_t>(checks.size()), [&](int64_t i) { return labels[size_t(i)]; }, checks,
              scroll, dragging);
}

// The callback is asked for visible rows on each call, so a long list needs no label strings built
// in advance. It has to accept any index below the size of checks.
void UICheckListByCallback(ImRect rect, const std::function<std::string(int64_t)>& label,
                           std::vector<int32_t>& checks, float& scroll, bool& dragging)
{
    CheckRows(rect, static_cast<int64_t>(checks.size()), label, checks, scroll, dragging);
}

} // namespace UILib
