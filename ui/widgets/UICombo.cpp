// Combo boxes: the registry, the open-list state and the drawing of boxes and lists.
#include "ui/widgets/UICombo.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <unordered_map>

#include "data/looks/CheckListText.h"
#include "ui/context/InputStateData.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"

namespace UILib {

namespace {

// Keeps named combo boxes in the current context and draws their faces and the list that is open.
// A press on a face makes that box the focused one and stores its list area, a copy of its items
// and its scroll state in the context, so at most one list has the focus. The overlay call draws
// that list from the stored state, writes the pick or the check states back and gives up the
// focus. In a frame the box has to be drawn before the overlay, which closes a list whose box was
// not drawn since its last run.
const ImRect kEmptyRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);

ImDrawList* ComboDL() { return ImGui::GetWindowDrawList(); }

glm::vec2 Mouse() { return glm::vec2(UILibIS->mousePos); }

bool Pressed() { return UILibIS->leftState == UIEdgeDown; }

// Padding above and below the text plus the font size, all scaled. ListHeight uses the same sum
// without the scale, so the two must change together.
float RowHeight(const UIComboBox& b) { return (2.0f * b.rowPadding + UILibCTX->listFontSize) * b.scale; }

// First state when all states are equal, else 2 (mixed); unchanged for no states.
void Summarise(UIComboBox& b)
{
    if (!b.checks || b.checks->empty())
        return;
    const int32_t first = b.checks->front();
    const bool same = std::all_of(b.checks->begin(), b.checks->end(), [&](int32_t c) { return c == first; });
    // States 1, 1, 1 give 1, while 1, 0, 1 give 2.
    b.checkSummary = same ? first : 2;
}

void Outline(const ImRect& r, int color, float thickness)
{
    ComboDL()->AddRect(r.Min, r.Max, Cl(color), 0.0f, ImDrawFlags_RoundCornersNone, thickness);
}

struct ListFont {
    int index = 0;
    float scale = 1.0f;
};

ListFont FontFor(float scale)
{
    ListFont f;
    // Picks the font for the scaled size; f.scale then carries the factor the text calls need with
    // that font.
    UIGetFontIndAndScale(0, UILibCTX->listFontSize * scale, 0, f.index, f.scale);
    // An atlas without the full size ladder (tests, a failed font load) falls back to its first font.
    if (f.index >= ImGui::GetIO().Fonts->Fonts.Size)
        f.index = 0;
    return f;
}

// Visible rows of a list area: first row, vertical offset and last offset;
// handles the wheel and draws the scroll bar when the rows overflow.
struct Rows {
    // The row first + k is drawn at offset + k * row height for k from 0 to last, so last counts
    // from first and is not an item number. It stays -1 without items, and the drawing loops then
    // do not run.
    int first = 0;
    float offset = 0.0f;
    int last = -1;
    bool bar = false;
};

Rows LayoutRows(int n, float rowH, const ImRect& area, const ImRect& wheelArea, float barX, float s, float& scroll,
                bool& dragging)
{
    Rows r;
    const float h = area.GetHeight();
    // One row more than fits, since a scrolled list can show parts of a row at both ends. With 20
    // rows of 20 in a height of 150 this is 8, meaning nine rows.
    r.last = std::min(n - 1, static_cast<int>(std::ceil(h / rowH)));
    // The small tolerance keeps rounding from bringing up a scroll bar when the rows just fit, and
    // ensures that overflow is above zero for the division below.
    if (n * rowH > h + 0.001f) {
        const float overflow = n * rowH - h;
        if (VecInBB(Mouse(), wheelArea)) {
            const float wheel = UILibIS->wheel;
            // The wheel movement is used up here, so whatever reads it later in the frame does not
            // scroll too.
            UILibIS->wheel = 0.0f;
            if (wheel != 0.0f)
                scroll = std::clamp(scroll - (rowH / overflow) * wheel, 0.0f, 1.0f);
        }
        // scroll is a fraction 0..1 of the overflow. With an overflow of 250, rows of 20 and
        // scroll 0.5, p is 125, first is 6 and offset is -5, so row 6 starts 5 above the area.
        const float p = overflow * scroll;
        r.first = static_cast<int>(std::floor(p / rowH));
        r.offset = r.first * rowH - p;
        // The bar works on the caller's scroll and drag flag. The rows above are already laid out,
        // so a change it makes shows at the next layout.
        UIAddScrollerV(barX, area.Min.y, 10.0f * s, h, n * rowH, &scroll, &dragging, UILibCTX->defaultScroller,
                       nullptr, false);
        r.bar = true;
        // Near the end the spare row would run past the items: at scroll 1 in the example first is
        // 12, and last drops from 8 to 7 to stop at item 19.
        if (r.first + r.last >= n)
            r.last = n - 1 - r.first;
    }
    return r;
}

// Height of the list a box opens, before its scale.
float ListHeight(const UIComboBox& b, size_t n)
{
    float h = std::min(150.0f, float(n) * (2.0f * b.rowPadding + UILibCTX->listFontSize));
    // Room for the two button rows and the gaps around them. It has to match the area left for the
    // rows in UIDrawComboChecksItems, which takes 1.5 paddings and a button off the top and 2
    // paddings and a button off the bottom.
    if (b.checkMode == 1)
        h += 2.0f * b.buttonHeight + 3.5f * b.buttonPadding;
    return h;
}

} // namespace

std::string UIComboFaceText(const UIComboBox& b, const std::vector<std::string>& items)
{
    // A negative selection shows an empty face. The selection must be below the item count, which
    // UIDrawComboBox ensures before it calls this.
    if (b.checkMode != 1)
        return b.selected >= 0 ? items[b.selected] : std::string();
    return CheckListFaceText(b.checkSummary, b.checks, items);
}

namespace {

// Where each box of the current context's registry lies, by name: a look-up,
// an addition and a removal take the same time at any number of boxes (a
// table import registers one per column). Built again from the registry when
// the current context changed or the registry was filled past this file.
struct RegistryIndex {
    const UILibContext* context = nullptr;
    uint64_t serial = 0;
    std::unordered_map<std::string, size_t> at;
};

RegistryIndex& Index()
{
    static RegistryIndex index;
    const UILibContext* context = UILibCTX;
    const std::vector<UIComboBox*>& boxes = context->comboBoxes;
    // The serial is compared as well because a new context can lie at the address of a freed one.
    // The size reveals boxes added or removed elsewhere, but not one swapped for another, so
    // changes that keep the count must go through the functions here. Names have to be unique, or
    // the sizes would never agree and every look-up would rebuild.
    if (index.context != context || index.serial != context->serial || index.at.size() != boxes.size()) {
        index.context = context;
        index.serial = context->serial;
        index.at.clear();
        index.at.reserve(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            index.at.emplace(boxes[i]->name, i);
    }
    return index;
}

// The registry position of the box of that name; npos when there is none.
size_t Find(const std::string& name)
{
    const RegistryIndex& index = Index();
    const auto found = index.at.find(name);
    if (found == index.at.end())
        return std::string::npos;
    return found->second;
}

UIComboBox* GetOrCreate(const std::string& name, int selected, int ppgIndex)
{
    // An existing box is returned as it is: selected and ppgIndex count only when the box is made,
    // so a caller can pass the same defaults every frame without undoing the user's pick.
    if (UIComboBox* b = UIGetComboBox(name))
        return b;
    RegistryIndex& index = Index();
    auto* b = new UIComboBox;
    b->name = name;
    b->selected = selected;
    b->ppgIndex = ppgIndex;
    // The registry owns the box until Remove deletes it. The index entry must follow at once to
    // keep both the same size.
    UILibCTX->comboBoxes.push_back(b);
    index.at.emplace(name, UILibCTX->comboBoxes.size() - 1);
    return b;
}

// Frees the box at i; the last box takes its place.
void Remove(size_t i)
{
    RegistryIndex& index = Index();
    auto& boxes = UILibCTX->comboBoxes;
    UIComboBox* box = boxes[i];
    // Gives up the focus first, otherwise the context would keep a pointer to a deleted box.
    if (UILibCTX->focusedCombo == box)
        UIComboExitFocus();
    index.at.erase(box->name);
    // Filling the gap with the last box avoids shifting the others: removing position 1 from A, B,
    // C, D leaves A, D, C, and only D needs a new index entry. The order of the registry is
    // therefore not stable.
    if (i + 1 != boxes.size()) {
        boxes[i] = boxes.back();
        index.at[boxes[i]->name] = i;
    }
    boxes.pop_back();
    delete box;
}

} // namespace

UIComboBox* UIAddComboBox(const std::string& name, int selected, int ppgIndex)
{
    return GetOrCreate(name, selected, ppgIndex);
}

UIComboBox* UIAddComboBox(const std::string& name, ImRect rect, const std::vector<std::string>& items, int selected,
                          int ppgIndex)
{
    UIComboBox* box = GetOrCreate(name, selected, ppgIndex);
    UIDrawComboBox(box, rect, items);
    return box;
}

UIComboBox* UIAddComboBoxScaled(const std::string& name, ImRect rect, const std::vector<std::string>& items,
                                int selected, float scale)
{
    UIComboBox* box = GetOrCreate(name, selected, -1);
    box->scale = scale;
    UIDrawComboBox(box, rect, items);
    return box;
}

UIComboBox* UIAddComboChecks(const std::string& name, ImRect rect, const std::vector<std::string>& items,
                             int selected, float scale, std::vector<int32_t>* checks)
{
    UIComboBox* box = GetOrCreate(name, selected, -1);
    // The face summarises the states it is given from the first draw on; the
    // list keeps the summary up to date while it edits them.
    if (box->checks != checks) {
        // The box keeps the caller's pointer and writes through it, so the vector must live as
        // long as the box may use it. States edited elsewhere under the same pointer are
        // summarised again when the list opens.
        box->checks = checks;
        Summarise(*box);
    }
    // Set before drawing, because the face text and the list height both depend on the mode.
    box->checkMode = 1;
    box->scale = scale;
    UIDrawComboBox(box, rect, items);
    return box;
}

UIComboBox* UIGetComboBox(const std::string& name)
{
    const size_t i = Find(name);
    // The pointer holds until the box is removed; other boxes coming or going do not move it, as
    // the registry stores pointers.
    return i == std::string::npos ? nullptr : UILibCTX->comboBoxes[i];
}

void UIRemoveComboBox(const std::string& name)
{
    const size_t i = Find(name);
    if (i != std::string::npos)
        Remove(i);
}

void UIRemovePPGComboBoxes(int n)
{
    auto& boxes = UILibCTX->comboBoxes;
    // From the end: a removal moves the last box, already seen, into its place.
    for (size_t i = boxes.size(); i-- > 0;) {
        // Removes the boxes of index n and closes the gap: with n = 2, a box at 1 stays, one at 2
        // goes and one at 3 becomes 2. Boxes at -1 are left alone for any n from 0 up.
        if (boxes[i]->ppgIndex == n)
            Remove(i);
        else if (boxes[i]->ppgIndex > n)
            --boxes[i]->ppgIndex;
    }
}

void UIUpdateComboBoxPPGIndex(const std::vector<int32_t>& mapping)
{
    // mapping[old] is the new index: with {2, 0, 1} a box at 0 moves to 2. Each box is looked up
    // once, so a new value is not mapped again. Negative indices and those past the mapping stay.
    for (UIComboBox* box : UILibCTX->comboBoxes)
        if (box->ppgIndex >= 0 && static_cast<size_t>(box->ppgIndex) < mapping.size())
            box->ppgIndex = mapping[static_cast<size_t>(box->ppgIndex)];
}

void UIComboInitFocus(int mode, UIComboBox* box, ImRect listRect, std::vector<std::string> items)
{
    UILibContext& context = *UILibCTX;
    // The box losing the focus must be marked closed here, since its open flag is kept apart from
    // the context's focus.
    if (context.focusedCombo && context.focusedCombo != box)
        context.focusedCombo->open = false;
    context.comboMode = mode;
    context.focusedCombo = box;
    box->open = true;
    context.listRect = listRect;
    // The context holds its own copy of the items, as the list is drawn later by a call that does
    // not receive them.
    context.listItems = std::move(items);
    context.listDragging = false;
    context.listScroll = 0.0f;
    context.savedChecks.clear();
    if (box->checks) {
        // The states at opening, to which Cancel in the list returns.
        context.savedChecks = *box->checks;
        Summarise(*box);
    }
    box->changed = false;
}

void UIComboExitFocus()
{
    UILibContext& context = *UILibCTX;
    // Resets the list state but not the box's selection, changed flag or check states. A check
    // list closed by a press elsewhere thus keeps its edits; only Cancel puts the saved ones back.
    if (context.focusedCombo)
        context.focusedCombo->open = false;
    context.comboMode = UIComboClosed;
    context.focusedCombo = nullptr;
    context.listRect = kEmptyRect;
    context.listItems.clear();
    context.listDragging = false;
    context.listScroll = 0.0f;
    context.savedChecks.clear();
}

UIComboBox* UIComboGetFocusHandle() { return UILibCTX->focusedCombo; }

std::string UIComboGetFocusedName() { return UILibCTX->focusedCombo ? UILibCTX->focusedCombo->name : std::string(); }

ImRect UIGetComboRect()
{
    const UILibContext& context = *UILibCTX;
    if (context.comboMode <= 0 || !context.focusedCombo)
        return kEmptyRect;
    ImRect r = context.listRect;
    // The stored rectangle has the unscaled list height, and the scale is applied when it is used.
    // UIDrawComboItems does the same, so the two areas agree.
    r.Max.y = r.Min.y + r.GetHeight() * context.focusedCombo->scale;
    return r;
}

void UIDrawComboBox(UIComboBox* b, ImRect r, const std::vector<std::string>& items)
{
    UILibContext& context = *UILibCTX;
    // Tells the overlay that the box is still in use in this frame.
    b->drawn = true;
    const bool focused = context.focusedCombo && context.focusedCombo->name == b->name;
    // Lets a caller close the list by clearing open on the box; the rest of the list state follows
    // here.
    if (focused && !b->open)
        UIComboExitFocus();
    if (Pressed() && !b->clickBlocked) {
        const float h = ListHeight(*b, items.size());
        const glm::vec2 m = Mouse();
        if (VecInBB(m, r)) {
            // A press on the face opens the list, or starts it afresh if it is open already. The
            // list begins one unit higher than the face ends so that their borders overlap. Its
            // height is passed without the scale, as the stored rectangle expects.
            UIComboInitFocus(UIComboOverlay, b, ImRect(r.Min.x, r.Max.y - 1, r.Max.x, r.Max.y - 1 + h), items);
        } else if (context.focusedCombo && context.focusedCombo->name == b->name) {
            // The area as it appears on screen, hence with the scale. A press inside it is left
            // for the list to handle; one outside closes the list.
            const ImRect list(r.Min.x, r.Max.y - 1, r.Max.x, r.Max.y - 1 + h * b->scale);
            if (!VecInBB(m, list))
                UIComboExitFocus();
        }
    }

    ComboDL()->AddRectFilled(r.Min, r.Max, Cl(0xFFFFFF));
    const int n = static_cast<int>(items.size());
    // Items may have become fewer since the pick. Without items the selection becomes -1, which
    // gives an empty face.
    b->selected = std::min(b->selected, n - 1);
    const std::string face = UIComboFaceText(*b, items);
    const float s = b->scale;
    const int outline = b->open ? 0x2BA9E0 : 0xABABAB;
    const bool showTriangle = !(b->open && context.comboMode != UIComboClosed);
    const float midY = (r.Min.y + r.Max.y) / 2.0f;
    if (s == 1.0f) {
        UIAddTextWithFontBB(ImRect(r.Min.x + 5, r.Min.y, r.Max.x - 5, r.Max.y), face, b->textColor,
                            context.defaultFonts[0], {0.0f, 0.5f});
        Outline(r, outline, 1.0f);
        if (showTriangle)
            UIAddTriangleGlobal(r.Max.x - 12, midY, 4.5f, true, 0x898989);
        return;
    }
    const ListFont f = FontFor(s);
    const float left = r.Min.x + 5 * s;
    // Leaves 1.2 times the box height free on the right for the triangle.
    UIAddTextWithFontBB(ImRect(left, r.Min.y, left + r.GetWidth() - 1.2f * r.GetHeight(), r.Max.y), face,
                        b->textColor, f.index, {0.0f, 0.5f}, f.scale);
    Outline(r, outline, std::max(1.0f, s));
    if (showTriangle)
        UIAddTriangleGlobal(r.Max.x - 12 * s, midY, 4.5f * s, true, 0x898989);
}

void UIDrawComboItems(UIComboBox* b, ImRect r, const std::vector<std::string>& items, float& scroll, bool& dragging)
{
    if (!b)
        return;
    if (b->checkMode == 1) {
        UIDrawComboChecksItems(b, r, items, scroll, dragging);
        return;
    }
    // Cleared at each drawing of the list. After a pick it stays true once the list has closed,
    // until the list is opened or drawn again, so the caller has time to read it.
    b->changed = false;
    const float s = b->scale;
    if (s != 1.0f)
        r.Max.y = r.Min.y + r.GetHeight() * s;
    ComboDL()->AddRectFilled(r.Min, r.Max, Cl(0xFFFFFF));
    Outline(r, 0xABABAB, 1.0f);
    // The first and last rows can stick out of the list while it is scrolled, and the clipping
    // cuts them off.
    ComboDL()->PushClipRect(r.Min, r.Max, true);

    const int n = static_cast<int>(items.size());
    const float rowH = RowHeight(*b);
    float width = r.GetWidth() - 5 * s;
    const Rows rows = LayoutRows(n, rowH, r, r, r.Max.x - 10 * s, s, scroll, dragging);
    if (rows.bar)
        width -= 10 * s;
    const ListFont f = FontFor(s);
    bool close = false;
    for (int k = 0; k <= rows.last; ++k) {
        const int i = rows.first + k;
        const float y = r.Min.y + rows.offset + k * rowH;
        const ImRect row(r.Min.x, y, r.Min.x + width, y + rowH);
        const bool hovered = VecInBB(Mouse(), row);
        if (hovered)
            ComboDL()->AddRectFilled(row.Min, row.Max, Cl(0x2EAADC));
        UIAddTextWithFontBB(ImRect(r.Min.x + 5 * s, y, r.Min.x + 5 * s + width, y + rowH), items[i],
                            hovered ? 0xFFFFFF : 0x000000, f.index, {0.0f, 0.0f}, f.scale);
        if (hovered && Pressed()) {
            // Picking the row that is already selected closes the list without reporting a change.
            if (i != b->selected) {
                b->selected = i;
                b->changed = true;
            }
            close = true;
        }
    }
    ComboDL()->PopClipRect();
    // Closing waits for the end of the loop because it empties the context's item list, which
    // items refers to when the overlay draws it.
    if (close)
        UIComboExitFocus();
}

void UIDrawOverlayComboList()
{
    UILibContext& context = *UILibCTX;
    UIComboBox* box = context.focusedCombo;
    if (context.comboMode != UIComboOverlay || !box)
        return;
    // The box was not drawn since the last overlay call, for example because its panel is gone, so
    // the list must not stay behind.
    if (!box->drawn) {
        UIComboExitFocus();
        return;
    }
    // Cleared after the test, so the box has to be drawn again before the next overlay call for
    // its list to stay open.
    box->drawn = false;
    UIDrawComboItems(box, context.listRect, context.listItems, context.listScroll, context.listDragging);
}

void UIDrawComboChecksItems(UIComboBox* b, ImRect r, const std::vector<std::string>& items, float& scroll,
                            bool& dragging)
{
    if (!b || !b->checks)
        return;
    std::vector<int32_t>& checks = *b->checks;
    const float s = b->scale;
    if (s != 1.0f)
        r.Max.y = r.Min.y + r.GetHeight() * s;
    const float p = b->buttonPadding * s, k = b->buttonHeight * s;
    const float x1 = r.Min.x, y1 = r.Min.y, x2 = r.Max.x, y2 = r.Max.y;
    ComboDL()->AddRectFilled(r.Min, r.Max, Cl(0xFFFFFF));
    Outline(r, 0xABABAB, 1.0f);

    const ListFont f = FontFor(s);
    const std::vector<int> plain{0x000000, 0xFFFFFF, 0xFFFFFF, 0xEDEDED, 0xD9D9D9};
    const std::vector<int> strong{0x000000, 0xE3E6E8, 0xE3E6E8, 0xC4C9CC, 0xA4A9AC};
    auto setAll = [&](int32_t value) {
        for (int32_t& c : checks)
            if (c != value) {
                c = value;
                b->changed = true;
                // Once a differing state is found the whole list ends up at value, so value is
                // also the summary. If nothing differs, changed stays as it was.
                b->checkSummary = value;
            }
    };
    if (UIAddButtonRoundRectF(ImRect(x1 + p, y1 + p, x1 + p + 85 * s, y1 + p + k), "Select All", plain, 0, 0, false,
                              f.index, f.scale))
        setAll(1);
    if (UIAddButtonRoundRectF(ImRect(x2 - p - 102 * s, y1 + p, x2 - p, y1 + p + k), "Select None", plain, 0, 0, false,
                              f.index, f.scale))
        setAll(0);
    const bool ok = UIAddButtonRoundRectF(ImRect(x2 - p - 62 * s, y2 - k - p, x2 - p, y2 - p), "OK", strong, 3 * s, 0,
                                          false, f.index, f.scale);
    const bool cancel = UIAddButtonRoundRectF(ImRect(x1 + p, y2 - k - p, x1 + p + 62 * s, y2 - p), "Cancel", strong,
                                              3 * s, 0, false, f.index, f.scale);
    if (cancel) {
        // Restores the caller's vector before the rows are laid out, so this frame already shows
        // the old states. It must also precede UIComboExitFocus, which empties the saved copy.
        checks = UILibCTX->savedChecks;
        Summarise(*b);
        b->changed = false;
    }

    const ImRect area(x1 + p, y1 + 1.5f * p + k, x2 - p, y2 - 2 * p - k);
    ComboDL()->PushClipRect(area.Min, area.Max, true);
    // Rows follow the states rather than the items; a state without an item gets an empty label
    // below.
    const int n = static_cast<int>(checks.size());
    const float rowH = RowHeight(*b);
    float width = (x2 - p) - (x1 + p) - 5 * s;
    // The wheel also scrolls over the buttons, as it is tested against the whole list and not just
    // the row area.
    const Rows rows = LayoutRows(n, rowH, area, r, x2 - p - 10 * s, s, scroll, dragging);
    if (rows.bar)
        width -= 10 * s;
    // Clipping hides the parts of rows outside the area but does not stop the mouse test, so
    // without this a press on a button could also switch a row hidden behind it.
    const bool inArea = VecInBB(Mouse(), area);
    const glm::vec2 w = UIWindowPos();
    for (int q = 0; q <= rows.last; ++q) {
        const int i = rows.first + q;
        const float y = area.Min.y + rows.offset + q * rowH;
        if (inArea) {
            const ImRect row(x1 + p, y, x1 + p + width, y + rowH);
            if (VecInBB(Mouse(), row)) {
                ComboDL()->AddRectFilled(row.Min, row.Max, Cl(0xE8F3F9));
                if (Pressed()) {
                    // Any state other than 0 is cleared, so a 2 becomes 0 and not 1.
                    checks[i] = checks[i] == 0 ? 1 : 0;
                    b->changed = true;
                    b->checkSummary = 2;
                }
            }
        }
        const float box = 0.76f * rowH;
        // UICheckBox takes a position local to the window, while the rest here is global, hence
        // the window position is subtracted. The square is 0.76 of the row height and centred in
        // it.
        UICheckBox(x1 + p + 5 * s - w.x, y + (rowH - box) / 2 - w.y, box, checks[i], 0x228BC5);
        const float tx = x1 + p + 5 * s + 1.1f * rowH;
        UIAddTextWithFontBB(ImRect(tx, y, tx + width, y + rowH), i < int(items.size()) ? items[i] : std::string(),
                            0x000000, f.index, {0.0f, 0.0f}, f.scale);
    }
    ComboDL()->PopClipRect();
    Outline(area, 0xABABAB, 1.0f);
    // Last step, since closing clears the saved states, and when called from the overlay also the
    // items and scroll used above.
    if (ok || cancel)
        UIComboExitFocus();
}

} // namespace UILib
