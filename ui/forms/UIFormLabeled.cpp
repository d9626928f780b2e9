// The two-part layout of labeled items: sizes, natural size and placement.
#include "ui/forms/UIFormLabeled.h"

#include <algorithm>

namespace UILib {

namespace {

// Texts and margins of one item along an axis (0 width, 1 height).
struct Axis {
    // It doubles as the index into the glm::vec2 sizes below, so 1 - a is the axis across it.
    int a;
    const std::string& Size(const UIFormItem& i) const { return a == 0 ? i.widthText : i.heightText; }
    const std::string& Pos(const UIFormItem& i) const { return a == 0 ? i.posXText : i.posYText; }
    const std::string& LeadText(const UIFormItem& i) const { return a == 0 ? i.marginLeftText : i.marginTopText; }
    const std::string& TrailText(const UIFormItem& i) const
    {
        return a == 0 ? i.marginRightText : i.marginBottomText;
    }
    float Lead(const UIFormItem& i) const { return a == 0 ? i.margin.left : i.margin.top; }
    float Trail(const UIFormItem& i) const { return a == 0 ? i.margin.right : i.margin.bottom; }
};

} // namespace

// ---- Two-part layout -----------------------------------------------------------------------

void UIFormPair::Size(glm::vec2 inner, float span) const
{
    // Two passes: the first takes explicit and natural sizes and margins out of span and adds up
    // the weights, the second shares out what is left. A weighted part cannot be sized until both
    // parts have been counted.
    const Axis flow{flowAxis};
    const Axis cross{1 - flowAxis};
    glm::vec2 size[2];
    bool weighted[2] = {false, false};
    float remaining = span;
    float weights = 0.0f;
    for (int k = 0; k < 2; ++k) {
        UIFormItem& item = *parts[k];
        // The margins are brought up to date for this inner size first, because Lead and Trail
        // below read them in pixels.
        item.SetMargin(inner.x, inner.y);
        size[k] = {UIFormItem::DecodeValue(item.widthText, inner.x).value_or(0.0f),
                   UIFormItem::DecodeValue(item.heightText, inner.y).value_or(0.0f)};
        if (flow.Size(item).empty()) {
            // Without a size text a part gets its natural size, or, with a positive fillWeight,
            // waits for the second pass. Its size then stays 0 here, so only its margins leave
            // remaining.
            if (item.fillWeight <= 0.0f) {
                size[k][flow.a] = Natural(k)[flow.a];
            } else {
                weighted[k] = true;
                weights += std::min(item.fillWeight, 1.0f);
            }
        }
        // Across the flow a part without a size text stretches over inner less its own margins.
        if (cross.Size(item).empty())
            size[k][cross.a] = inner[cross.a] - cross.Lead(item) - cross.Trail(item);
        remaining -= size[k][flow.a] + flow.Trail(item);
        // A part with a position text is not placed after its leading margin, so that margin takes
        // nothing from the span; its size and trailing margin still do.
        if (flow.Pos(item).empty())
            remaining -= flow.Lead(item);
    }
    for (int k = 0; k < 2; ++k) {
        UIFormItem& formItem = *parts[k];
        formItem.SetMargin(inner.x, inner.y);
        if (weighted[k]) {
            const float a = std::min(formItem.fillWeight, 1.0f);
            // Weights add up to at most the whole rest. With 200 left, weights 1 and 1 give min(1,
            // 1/2) * 200 = 100 each, while a lone weight of 0.3 gives min(0.3, 1) * 200 = 60 and
            // leaves 140 empty. weights cannot be 0 here, since only positive ones mark a part.
            size[k][flow.a] = remaining > 0.0f ? std::min(a, a / weights) * remaining : 0.0f;
        }
        // The minimum is applied last and wins over a smaller maximum. Limits come after the
        // sharing, so what a part loses to its maximum is not handed to the other one.
        const float cw = std::max(std::min(size[k].x, formItem.maxDim.x), formItem.minDim.x);
        const float ch = std::max(std::min(size[k].y, formItem.maxDim.y), formItem.minDim.y);
        formItem.UpdateDim(cw, ch);
    }
}

// Pixels and fractions are summed apart because a fraction refers to the total that is still being
// looked for; the last loop solves for it.
glm::vec2 UIFormPair::AutoDim(float flowLength) const
{
    // Per axis: size pixels, size fractions, margin pixels, margin fractions.
    float sums[2][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}};
    for (int k = 0; k < 2; ++k) {
        const UIFormItem& item = *parts[k];
        const glm::vec2 nat = Natural(k);
        for (int a = 0; a < 2; ++a) {
            const Axis axis{a};
            float v[4] = {0, 0, 0, 0};
            UIFormItem::DecodeValueAdd(axis.LeadText(item), v[2], v[3]);
            UIFormItem::DecodeValueAdd(axis.TrailText(item), v[2], v[3]);
            if (axis.Size(item).empty())
                v[0] = nat[a];
            else
                UIFormItem::DecodeValueAdd(axis.Size(item), v[0], v[1]);
            if (a == flowAxis) {
                // The position can only lower the running size, and a text that does not decode
                // leaves it unchanged.
                if (!axis.Pos(item).empty())
                    sums[a][0] = std::min(sums[a][0],
                                          UIFormItem::DecodeValue(axis.Pos(item), flowLength).value_or(sums[a][0]));
                for (int i = 0; i < 4; ++i)
                    sums[a][i] += v[i];
            } else {
                // Across the flow the parts share the same stretch, so the largest of each entry
                // counts instead of the sum.
                for (int i = 0; i < 4; ++i)
                    sums[a][i] = std::max(sums[a][i], v[i]);
            }
        }
    }
    glm::vec2 total;
    for (int a = 0; a < 2; ++a) {
        const float pixels = sums[a][0] + sums[a][2];
        // Solves total = pixels + fractions * total. With 60 pixels of sizes, 10 of margins and a
        // size fraction of 0.3 this is 70 / 0.7 = 100. Fractions of 1 or more have no such
        // solution, and the plain pixel sum is used.
        const float denominator = 1.0f - sums[a][1] - sums[a][3];
        total[a] = denominator > 0.0f ? pixels / denominator : pixels;
    }
    return total;
}

void UIFormPair::Place(const UIFormItem& owner, float x, float y, float gap, bool blocked) const
{
    // Parts are drawn relative to the owner's outer corner, not its content, which is why the
    // cursor and the cross position start with the padding.
    const glm::vec2 corner{x + owner.pos.x, y + owner.pos.y};
    const ImRect content = owner.GetContentRect(x, y);
    const float iw = content.GetWidth(), ih = content.GetHeight();
    const UIFormItem::Sides& pad = owner.padding;
    const bool sideBySide = flowAxis == 0;
    float cursor = sideBySide ? pad.left : pad.top;
    for (UIFormItem* item : parts) {
        if (sideBySide) {
            const float at = cursor + item->margin.left;
            const glm::vec2 p = item->SetPos(at, pad.top + item->margin.top, iw, ih, pad.left, pad.top);
            item->Draw(corner.x, corner.y, blocked);
            // A part that SetPos left at the cursor advances it by margins and size: cursor 5,
            // margins 2 and 3 and width 30 give 40. A part put elsewhere moves the cursor only if
            // it ends further on: at 100 it gives max(5, 133) = 133.
            cursor = p.x == at ? cursor + item->margin.left + item->dim.x + item->margin.right
                               : std::max(cursor, p.x + item->dim.x + item->margin.right);
        } else {
            const float at = cursor + item->margin.top;
            const glm::vec2 p = item->SetPos(pad.left + item->margin.left, at, iw, ih, pad.left, pad.top);
            item->Draw(corner.x, corner.y, blocked);
            cursor = p.y == at ? cursor + item->margin.top + item->dim.y + item->margin.bottom
                               : std::max(cursor, p.y + item->dim.y + item->margin.bottom);
        }
        cursor += gap;
    }
}

void UIFormPair::SizeOwner(UIFormItem& owner, float w, float h, float gap) const
{
    // An unchanged size skips the whole layout, so a new text or weight in a part has no effect
    // here until the owner's size differs.
    if (w == owner.dim.x && h == owner.dim.y)
        return;
    owner.dim = {w, h};
    // dim must be stored before this call, which is given no size of its own, and the paddings are
    // read only after it.
    owner.UpdatePadding();
    const UIFormItem::Sides& pad = owner.padding;
    const glm::vec2 inner{w - pad.left - pad.right, h - pad.top - pad.bottom};
    // Only the span loses the gap; sizes given as fractions still refer to the full inner size. An
    // inner width of 205 with a gap of 5 leaves 200 for the two parts.
    Size(inner, inner[flowAxis] - gap);
}

glm::vec2 UIFormPair::OwnerAutoDim(const UIFormItem& owner) const
{
    const UIFormItem::Sides& pad = owner.padding;
    // The owner's current size serves only to decode position texts along the flow.
    const glm::vec2 inner{owner.dim.x - pad.left - pad.right, owner.dim.y - pad.top - pad.bottom};
    const glm::vec2 total = AutoDim(inner[flowAxis]);
    return {UIFormItem::GetTotalWithPadding(owner.paddingLeftText, owner.paddingRightText, total.x),
            UIFormItem::GetTotalWithPadding(owner.paddingTopText, owner.paddingBottomText, total.y)};
}

// ---- Labeled item --------------------------------------------------------------------------

UIFormLabeledItem::UIFormLabeledItem(std::string text, UIFormItem* inner)
    : UIFormItem(UIFormKindLabeledItem), label(std::move(text)), item(inner)
{
}

UIFormLabeledItem::~UIFormLabeledItem()
{
    // The null check matters to subclasses that embed the inner item: their member is already
    // destroyed when this base destructor runs, so they clear the pointer first.
    if (item && item->kind == UIFormKindProgramItem)
        delete item;
}

UIFormPair UIFormLabeledItem::Children(bool drawing)
{
    const bool reversed = drawing ? (placement == LabelBelow || placement == LabelRight) : placement >= 2;
    // Bit 0 picks the axis: LabelLeft (1) and LabelRight (3) flow along x, LabelAbove (0) and
    // LabelBelow (2) along y. The pair is built anew on each call, so it follows the current
    // placement.
    const int flow = (placement & 1) ? 0 : 1;
    if (reversed)
        return {{item, &label}, flow, {}};
    return {{&label, item}, flow, {}};
}

void UIFormLabeledItem::UpdateDim(float w, float h) { Children(false).SizeOwner(*this, w, h, 0.0f); }

glm::vec2 UIFormLabeledItem::GetAutoDim() { return Children(false).OwnerAutoDim(*this); }

void UIFormLabeledItem::Draw(float x, float y, bool blocked)
{
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    Children(true).Place(*this, x, y, 0.0f, blocked);
}

} // namespace UILib
