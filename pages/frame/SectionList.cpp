/*
 * Builds the header row and keeps the column of section forms, while the class template in the
 * header keeps the matching records. A section's index is at once its place in SectionForms, in
 * ListForm's items and in Sections, so an insert, swap or removal has to reach all three.
 * InitSectionList has to run first because it creates ListForm. The buttons only set flags;
 * CheckEvents reads them and calls the methods here, or TrackMouse when none is set. SetFocused
 * and SetOver restyle the form they leave and the one they enter.
 */
#include "pages/frame/SectionList.h"
#include "pages/frame/SectionIcon.h"

#include <algorithm>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"

namespace Blocks {

// One icon button of the header row: a 52-pixel cell of the icon atlas at
// half size in a 28-pixel square, rounded on the corners named by corners.
void AddSectionIcon(UILib::UIForm& row, bool& clicked, float cellX, const char* corners)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const int icons = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    UILib::UIFormImageButton* b = UILib::AddImageButton(row, clicked, icons, atlas, {cellX, 525.0f, 52.0f, 52.0f});
    b->widthText = b->heightText = "28";
    // Half of the 52-pixel cell is 26 pixels, which leaves 2 of the 28 for the 1-pixel outline on
    // both sides.
    b->image.scale = 0.5f;
    b->cornerRadius = 3.0f;
    b->corners = corners;
    b->format.outlineWidth = 1.0f;
    b->format.outlineColour = 0xCFCFCF;
    b->hoverFormat.fillColour = 0x000000;
    b->hoverFormat.fillAlpha = 0.1f;
    b->pressedFormat.fillColour = 0x000000;
    b->pressedFormat.fillAlpha = 0.25f;
}

void SectionStyle::ApplyTo(UILib::UIForm& form) const
{
    form.bgColour = BkgdColor;
    form.bgAlpha = BkgdAlpha;
    form.borderColour = BorderColor;
    form.borderWidth = BorderSize;
}

void SectionListForms::InitSectionList(UILib::UIForm* form, const std::string& title, bool moveButtons,
                                       const std::string& help)
{
    // Without a form ListForm stays null, and AddSection then returns without adding a record.
    if (!form)
        return;
    HeaderForm = form->AddForm(1);
    Header = UILib::AddHeader(*HeaderForm, title);
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 25.0f, true, false, font, scale);
    Header->format.fontIndex = font;
    Header->format.fontScale = scale;
    UILib::UIFormSpacer* stretch = UILib::AddSpacer(*HeaderForm, std::string());
    // The spacer takes the width left over in the row, which pushes the buttons to its far end.
    stretch->fillWeight = 1.0f;
    UILib::UIForm* buttons = HeaderForm->AddForm(3);
    buttons->posYText = "0";
    buttons->heightText.clear();
    if (moveButtons) {
        AddSectionIcon(*buttons, DownClicked, 216.0f, "1010");
        AddSectionIcon(*buttons, UpClicked, 161.0f, "1111");
    }
    // The first button of the group takes the "1010" mask; without the move buttons that is
    // Remove.
    AddSectionIcon(*buttons, RemoveClicked, 105.0f, moveButtons ? "1111" : "1010");
    AddSectionIcon(*buttons, AddClicked, 53.0f, "0101");
    UILib::AddSpacer(*form, std::string("10"));
    if (!help.empty()) {
        HelpText = UILib::AddText(*form, help);
        HelpText->WrapWords();
        UILib::AddSpacer(*form, std::string("10"));
    }
    ListForm = form->AddForm(0);
}

void SectionListForms::SetFocused(int index)
{
    if (index == Focused)
        return;
    if (Focused >= 0 && Focused < Count())
        NormalStyle.ApplyTo(*SectionForms[size_t(Focused)]);
    Focused = -1;
    if (SectionForms.empty())
        return;
    // An index past the end picks the last section: after the last of four is removed,
    // SetFocused(3) focuses 2. SetOver differs, as it clears the hover for such an index.
    Focused = std::clamp(index, 0, Count() - 1);
    FocusedStyle.ApplyTo(*SectionForms[size_t(Focused)]);
}

void SectionListForms::SetOver(int index)
{
    if (index == Over)
        return;
    // A section that loses the hover may still be focused, so it goes back to the focused look in
    // that case.
    if (Over >= 0 && Over < Count())
        (Over == Focused ? FocusedStyle : NormalStyle).ApplyTo(*SectionForms[size_t(Over)]);
    Over = -1;
    if (index < 0 || index >= Count())
        return;
    Over = index;
    (Over == Focused ? FocusedOverStyle : OverStyle).ApplyTo(*SectionForms[size_t(Over)]);
}

int SectionListForms::InsertPosition()
{
    // Runs before the insert, so n is the old count and Focused and Over are moved to where their
    // sections will be. With four sections and Focused 2, AddAbove gives position 2 and moves
    // Focused to 3; otherwise the position is 3 and Focused stays.
    const int n = Count();
    const bool focusValid = Focused >= 0 && Focused < n;
    if (AddAbove) {
        const int at = Focused >= 1 && focusValid ? Focused : 0;
        if (focusValid)
            Focused += 1;
        if (Over >= at && Over < n)
            Over += 1;
        return at;
    }
    const int at = !focusValid || Focused >= n - 1 ? n : Focused + 1;
    if (Over >= at && Over < n)
        Over += 1;
    return at;
}

UILib::UIForm* SectionListForms::InsertSectionForm(int position)
{
    UILib::UIForm* form = UILib::InsertForm(*ListForm, position, SectionLayout);
    form->scrollable = false;
    form->marginBottomText = "9";
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "9";
    NormalStyle.ApplyTo(*form);
    // Must mirror the position used in ListForm, since SwapForms and RemoveForm use one index for
    // both.
    SectionForms.insert(SectionForms.begin() + position, form);
    return form;
}

void SectionListForms::FocusNew(int position)
{
    // The new form was given NormalStyle on insertion, so it needs the focused look even when the
    // index already matches.
    if (position == Focused) {
        FocusedStyle.ApplyTo(*SectionForms[size_t(position)]);
        return;
    }
    if (Focused >= 0 && Focused < Count())
        NormalStyle.ApplyTo(*SectionForms[size_t(Focused)]);
    Focused = std::clamp(position, 0, Count() - 1);
    FocusedStyle.ApplyTo(*SectionForms[size_t(Focused)]);
}

void SectionListForms::SwapForms(int a, int b)
{
    // The section forms are the only items of the list form, so a section's
    // index is its item position there.
    std::vector<UILib::UIFormItem*>& items = ListForm->items;
    // The items swap places in the list form, and their stored index has to follow their new
    // places.
    std::swap(items[size_t(a)], items[size_t(b)]);
    items[size_t(a)]->index = a;
    items[size_t(b)]->index = b;
    auto follow = [a, b](int32_t& v) {
        if (v == a)
            v = b;
        else if (v == b)
            v = a;
    };
    // The list form remembers items by position, so an index naming a moved form is exchanged too:
    // swapping 1 and 2 turns a focusIndex of 1 into 2.
    follow(ListForm->focusIndex);
    follow(ListForm->prevFocusIndex);
    follow(ListForm->overlayIndex);
    for (int32_t& w : ListForm->wheelItems)
        follow(w);
    std::swap(SectionForms[size_t(a)], SectionForms[size_t(b)]);
    // Styles follow the positions of focus and hover, not the forms.
    for (int i : {a, b}) {
        const bool focused = i == Focused, over = i == Over;
        const SectionStyle& s = focused ? (over ? FocusedOverStyle : FocusedStyle) : (over ? OverStyle : NormalStyle);
        s.ApplyTo(*SectionForms[size_t(i)]);
    }
    ListForm->RequestUpdate();
}

void SectionListForms::RemoveForm(int index)
{
    // Focused and Over are left as they are; CheckEvents corrects them and erases the record.
    ListForm->RemoveItem(index);
    SectionForms.erase(SectionForms.begin() + index);
}

bool SectionListForms::TrackMouse()
{
    for (int i = 0; i < Count(); ++i) {
        UILib::UIForm& form = *SectionForms[size_t(i)];
        const bool under = form.hovered;
        // The first section that matches ends the search, so at most one is handled in a frame.
        if (form.GetFocus() || (under && UILib::DragStart())) {
            if (Focused != i)
                SetFocused(i);
            if (under && Over != i)
                SetOver(i);
            return true;
        }
        if (under) {
            if (Over != i)
                SetOver(i);
            return true;
        }
    }
    SetOver(-1);
    return false;
}

void SectionListForms::Relayout(PropertyPage& page)
{
    if (page.form)
        page.form->RequestUpdate();
}

void CloseSectionSubPages(PropertyPage& page)
{
    if (PPGManager* manager = PPGM()) {
        // Looping over a copy keeps the iteration valid if RemovePPG changes page.children.
        const std::vector<int> children = page.children;
        for (int child : children)
            manager->RemovePPG(child);
    }
}

} // namespace Blocks
