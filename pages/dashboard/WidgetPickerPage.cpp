// The widget picker page and its rows.
#include "pages/dashboard/WidgetPickerPage.h"

#include <algorithm>
#include <glm/common.hpp>
#include <optional>

#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "pages/frame/ThemeRows.h"
#include "pages/dashboard/WidgetSettings.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/draw/UIShapes.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"

namespace Blocks {

// Shows the dashboard widget kinds as rows under headings and reports the clicked one to the other
// pages. The page is opened beside the pane editor, its init function makes a row object for each
// selectable entry, and its draw function looks for a clicked row, sends "SelectDashWidget" with
// that row's text and removes the page. A row draws a button, a label and a bullet, plus a strip
// of extra buttons while the pointer is over it. Click flags are renewed with each draw, so they
// have to be read right after the form is drawn. The rows belong to the page data, not to the
// form.
const char* const kDashWidgetsPageName = "Select Dashboard Widget";

namespace {

// Added once per strip button, including the last one.
constexpr float kPickerStripGap = 2.0f;
constexpr float kPickerListMax = 500.0f;

} // namespace

// ---- A row ----

DashWidgetsRowUI::DashWidgetsRowUI(const std::string& text, const std::string& rowHeight,
                                   const std::string& buttonHeight,
                                   const std::vector<std::pair<std::string, std::string>>& buttons)
    : UIFormItem(UILib::UIFormKindCreatorOwned), RowButton(RowClicked), RowLabel(text)
{
    // The kind passed to the base class marks the row as owned by its creator, so whoever makes a
    // row must also delete it. ExitDashWidgetsPPG does this for the page's rows.
    heightText = rowHeight;
    RowButton.format.outlineWidth = 0.0f;
    RowButton.hoverFormat.fillColour = 0xF2F2F2;
    RowButton.pressedFormat.fillColour = 0xE6E8E7;
    RowLabel.paddingLeftText = "29";
    RowLabel.align = {0.0f, 0.5f};
    ButtonStrip.marginRightText = "10";
    for (const auto& [label, width] : buttons) {
        UILib::UIFormTextButton* add = ButtonStrip.AddTextButton(label);
        add->format.textColour = 0xFFFFFF;
        add->format.fontIndex = BaseFontB();
        add->cornerRadius = 4.0f;
        add->corners = "1111";
        add->format.outlineWidth = 0.0f;
        add->format.fillColour = 0x3D9CD1;
        add->hoverFormat.fillColour = 0x64B0DA;
        add->pressedFormat.fillColour = 0x6ABFE5;
        add->widthText = width;
        add->heightText = buttonHeight;
    }
}

DashWidgetsRowUI::~DashWidgetsRowUI() = default;

void DashWidgetsRowUI::ResetDraw()
{
    RowClicked = false;
    PressedButton = -1;
    StripShown = false;
    RowButton.ResetDraw();
    ButtonStrip.ResetDraw();
}

// Button and label both get the whole content area and lie on top of each other. The strip gets
// only the width its buttons need: widths of 60 and 40 give 62 + 42 = 104. A width that cannot be
// decoded counts as 0.
void DashWidgetsRowUI::UpdateDim(float w, float h)
{
    UIFormItem::UpdateDim(w, h);
    const float cw = dim.x - padding.left - padding.right;
    const float ch = dim.y - padding.top - padding.bottom;
    for (UILib::UIFormItem* part : {static_cast<UILib::UIFormItem*>(&RowButton), static_cast<UILib::UIFormItem*>(&RowLabel)}) {
        part->SetMargin(cw, ch);
        part->UpdateDim(cw, ch);
    }
    float bw = 0.0f;
    for (int i = 0; i < ButtonStrip.Count(); ++i)
        bw += UILib::UIFormItem::DecodeValue(ButtonStrip.Button(i)->widthText, cw).value_or(0.0f) + kPickerStripGap;
    ButtonStrip.SetMargin(cw, ch);
    ButtonStrip.UpdateDim(bw, ch);
}

// Widths add up and heights take the larger: a strip of 104 x 18 and a button minimum of 50 x 20
// give 154 x 20.
glm::vec2 DashWidgetsRowUI::GetAutoDim()
{
    const glm::vec2 strip = ButtonStrip.GetAutoDim();
    return {strip.x + RowButton.minDim.x, std::max(strip.y, RowButton.minDim.y)};
}

void DashWidgetsRowUI::Draw(float x, float y, bool blocked)
{
    // Cleared before the size check, so a row of zero size never reports a visible strip.
    StripShown = false;
    if (dim.x == 0.0f || dim.y == 0.0f)
        return;
    // Cleared before RowButton is drawn, because that draw can set RowClicked again; a click
    // therefore lasts for one draw.
    RowClicked = false;
    PressedButton = -1;
    const float cw = dim.x - padding.left - padding.right;
    const float ch = dim.y - padding.top - padding.bottom;
    const glm::vec2 corner{x + pos.x, y + pos.y};
    RowButton.pos = {RowButton.margin.left + padding.left, RowButton.margin.top + padding.top};
    RowButton.dim = {cw, ch};
    RowButton.Draw(corner.x, corner.y, blocked);
    RowLabel.pos = {RowLabel.margin.left + padding.left, RowLabel.margin.top + padding.top};
    RowLabel.dim = {cw, ch};
    RowLabel.Draw(corner.x, corner.y, blocked);
    // The bullet is centred 18 from the left padding, clear of the label text, which is indented
    // by 29.
    UILib::UIAddCircle(corner.x + padding.left + 18.0f, corner.y + padding.top + ch / 2.0f, 2.0f, 0x000000, true, 1.0f,
                       16);
    const ImRect content = GetContentRect(x, y);
    // The strip is drawn after the row button and so lies over it, and only while the pointer is
    // inside an unblocked row.
    if (!blocked && UILib::VecInBBClip(UILib::GetGlobalMousePos(), content)) {
        const float stripW = ButtonStrip.dim.x;
        // Right-aligned: with a content width of 300, a strip of 104 and margins of 0 and 10, the
        // offset is 300 - 114 = 186. The lower limit of 0 keeps a strip wider than the row from
        // starting left of it.
        ButtonStrip.pos = {std::max(0.0f, cw - (stripW + ButtonStrip.margin.left + ButtonStrip.margin.right)) +
                               padding.left + ButtonStrip.margin.left,
                           padding.top + ButtonStrip.margin.top};
        ButtonStrip.Draw(corner.x, corner.y, false);
        StripShown = true;
    } else {
        // Resets the hidden strip, so that a click from an earlier draw is not picked up by the
        // loop below.
        ButtonStrip.ResetDraw();
    }
    // A click on a strip button counts as a click on the row too. PressedButton tells them apart:
    // it stays -1 when only the row itself was clicked.
    for (int i = 0; i < ButtonStrip.Count(); ++i)
        if (*ButtonStrip.clickedFlags[size_t(i)])
            RowClicked = true;
    if (RowClicked)
        for (int i = 0; i < ButtonStrip.Count(); ++i)
            if (*ButtonStrip.clickedFlags[size_t(i)]) {
                auto* button = dynamic_cast<UILib::UIFormTextButton*>(ButtonStrip.Button(i));
                // PressedButtonText is not cleared between draws, so it is valid only while
                // PressedButton is 0 or more. The first clicked button wins.
                PressedButtonText = button ? button->text : std::string();
                PressedButton = i;
                break;
            }
}

// ---- The page ----

void OpenDashWidgetsPPG()
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kDashWidgetsPageName) >= 0)
        return;
    const glm::vec2 size{320.0f, 345.0f};
    // Beside the pane editor; without it, centred in the window (the page
    // manager keeps a page where it was registered, which would be off screen).
    const glm::vec2 window = PageWindowSize();
    // A 1000 x 800 window gives (340, 227.5); a window smaller than the page gives 0 on that axis,
    // not a negative position.
    glm::vec2 at = glm::max((window - size) * 0.5f, glm::vec2{0.0f, 0.0f});
    const int editor = GetPpgIndex(kDashPanePageName);
    const std::vector<ImRect>& hits = manager->HitRects();
    // Overlaps the editor's left edge: an editor at (600, 200) puts the picker at (495, 330). The
    // index is checked against the hit rectangles first, and if there is none for the editor the
    // centred position stands.
    if (editor >= 0 && editor < static_cast<int>(hits.size()))
        at = {hits[size_t(editor)].Min.x - 105.0f, hits[size_t(editor)].Min.y + 130.0f};
    PropertyPage& page = manager->AddPPG(kDashWidgetsPageName, true, at, size);
    page.minSize = {150.0f, 150.0f};
    page.InitFunction = &InitDashWidgetsPPG;
    page.DrawFunction = &DrawDashWidgetsPPG;
    page.UpdateFunction = &UpdateDashWidgetsPPG;
    page.ExitFunction = &ExitDashWidgetsPPG;
    const int added = GetPpgIndex(kDashWidgetsPageName);
    if (added >= 0)
        manager->MovePPGToTop(added);
}

void InitDashWidgetsPPG(PropertyPage& page)
{
    auto* d = new DashWidgetsPPGData;
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "0";
    form->paddingBottomText = "5";
    for (const DashWidgetEntry& entry : DashWidgetEntries()) {
        if (!entry.IsRow) {
            UILib::UIFormHeader* header = UILib::AddHeader(*form, std::string("  ") + entry.Text);
            header->widthText = "100%";
            header->heightText = "20";
            header->format.fillColour = 0xAFD2E7;
            header->format.fillAlpha = 1.0f;
            header->format.fontIndex = BaseFontB();
            continue;
        }
        auto* row = new DashWidgetsRowUI(entry.Text, "23.5", "18");
        form->AddCustomItem(row);
        // The form only displays the row. The pointer kept in Rows is used to find the clicked row
        // and to delete it on exit.
        d->Rows.push_back(row);
    }
    // The page only ever grows here: a list 400 high gives 420 and enlarges the 345 page, one of
    // 700 is capped at 500 and gives 520, and one of 200 leaves the page as it is.
    const float h = std::min(form->GetAutoDim().y, kPickerListMax) + 20.0f;
    if (page.size.y < h)
        page.size.y = h;
}

void DrawDashWidgetsPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<DashWidgetsPPGData>(page);
    if (!d || !page.form)
        return;
    DrawPageForm(page, "DashWidgetsPPG");
    // Searched after DrawPageForm, since drawing the rows is what sets their flags.
    const auto picked = std::find_if(d->Rows.begin(), d->Rows.end(), [](const DashWidgetsRowUI* r) { return r->RowClicked; });
    if (picked == d->Rows.end())
        return;
    // The visible label is also the identifier sent to the receiver, so rewording an entry changes
    // the message. It is copied because the row goes away with the page.
    const std::string kind = (*picked)->RowLabel.text;
    (*picked)->RowClicked = false;
    SendPageMessage("SelectDashWidget", {kind});
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

int UpdateDashWidgetsPPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitDashWidgetsPPG(PropertyPage& page)
{
    // The form goes first because it still points at the rows; deleting them earlier would leave
    // it with dangling pointers.
    page.DeletePPGForm();
    if (auto* d = TopPageData<DashWidgetsPPGData>(page)) {
        for (DashWidgetsRowUI* row : d->Rows)
            delete row;
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
