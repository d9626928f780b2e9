// The Find & Replace strip.
#include "pages/sheet/FindReplacePage.h"

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFrame.h"
#include "sheets/project/SheetManager.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// This is both the page title and the key for GetPpgIndex, which is how OpenCTRLMenuPPG keeps a
// second strip from opening.
const char* const kFindReplaceName = "Find & Replace";
// The height the replace row adds to the page: 32 for the row and 10 for the margin under the find
// row. It equals the gap between the two opening heights, 94 - 52 = 42, so toggling the row lands
// on the same sizes as opening with or without it.
constexpr float kRowStep = 42.0f;

// Null before InitCTRLMenuPPG has pushed the record and after ExitCTRLMenuPPG has popped it, so
// callers check the result before use.
CTRLMenuPPGData* MenuData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<CTRLMenuPPGData*>(page.dataStack.back());
}

// The input is built on the caller's string, not on one of its own, so the string has to live as
// long as the row. Here both strings are fields of the page's data record.
UILib::UIFormTextInput* AddFieldInput(UILib::UIForm& row, std::string& text)
{
    UILib::UIFormTextInput* input = UILib::AddTextInput(row, text);
    input->widthText = "300";
    input->heightText = "30";
    input->marginTopText = input->marginLeftText = "1";
    input->focusFormat.outlineWidth = 1.0f;
    input->focusFormat.outlineColour = 0x4CA7F6;
    return input;
}

// The common look of the strip's image buttons; hover is the hover fill.
template <class Button>
Button* StyleIcon(Button* button, int hover)
{
    button->imageOnTop = 1;
    button->image.scale = 0.5f;
    button->format.outlineWidth = 0.0f;
    button->cornerRadius = 5.0f;
    // Only an empty width or height is filled in. A caller that wants another size sets it before
    // this call, as the 38 and 43 wide replace buttons do.
    if (button->widthText.empty())
        button->widthText = "30";
    if (button->heightText.empty())
        button->heightText = "30";
    button->hoverFormat.fillColour = hover;
    button->hoverFormat.fillAlpha = 1.0f;
    return button;
}

UILib::UIFormSelImageButton* AddToggle(UILib::UIForm& row, bool& clicked, glm::vec4 sprite, int hover)
{
    // Without the app hub the texture index is -1 and the atlas size falls back to 2000 x 1200, so
    // the toggle is still built and no null pointer is read.
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const int icons = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    UILib::UIFormSelImageButton* toggle = UILib::AddSelImageButton(row, clicked, icons, atlas, sprite);
    toggle->selectedFormat.fillColour = 0xE5E5E5;
    toggle->selectedFormat.fillAlpha = 1.0f;
    return StyleIcon(toggle, hover);
}

// Unlike AddToggle this returns the button unstyled, which leaves the caller room to set a width
// before StyleIcon would fill in "30".
UILib::UIFormImageButton* AddAction(UILib::UIForm& row, bool& clicked, glm::vec4 sprite)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const int icons = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    return UILib::AddImageButton(row, clicked, icons, atlas, sprite);
}

} // namespace

void OpenCTRLMenuPPG(bool replaceShown)
{
    PPGManager* manager = PPGM();
    SheetManager* sheets = SMGR();
    AppCore::AppDataIO* hub = AppCore::ADIO;
    if (!manager || !sheets || !hub || GetPpgIndex(kFindReplaceName) >= 0)
        return;
    AppCore::TUI_PaneBase* pane = sheets->GetVisibleDataSheet(hub->SavedSettings.SelectedSheet);
    if (!pane)
        return;
    const float height = replaceShown ? 94.0f : 52.0f;
    // The strip is 600 wide and starts 600 left of the window's right edge: in a window 1920 wide
    // it begins at x = 1320. Its top is the pane's top at the moment of opening.
    PropertyPage& page = manager->AddPPG(kFindReplaceName, true, {PageWindowSize().x - 600.0f, pane->posY}, {600.0f, height});
    page.InitFunction = &InitCTRLMenuPPG;
    page.DrawFunction = &DrawCTRLMenuPPG;
    page.UpdateFunction = &UpdateCTRLMenuPPG;
    page.ExitFunction = &ExitCTRLMenuPPG;
    page.framed = false;
    // InitCTRLMenuPPG runs later, from the first draw, and takes no argument but the page, so the
    // wanted state of the replace row travels in the subject.
    page.subject = replaceShown ? "1" : "0";
    page.stringValues = sheets->GetSelectedPane();
}

// Pushes a new record on each call, while ExitCTRLMenuPPG pops just one, so the two have to be
// called in pairs.
void InitCTRLMenuPPG(PropertyPage& page)
{
    auto* d = new CTRLMenuPPGData();
    d->replaceShown = page.subject == "1";
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    UILib::UIForm* row = form->AddForm(1);
    // The narrow column A holds only the collapser; column B holds the find row and, below it, the
    // replace row.
    UILib::UIForm* columnA = row->AddForm(0);
    columnA->widthText = "20";
    UILib::UIForm* columnB = row->AddForm(0);
    columnB->marginLeftText = "10";
    UILib::AddSpacer(*columnB, 10.0f);

    UILib::UIForm* find = columnB->AddForm(1);
    find->heightText = "32";
    find->marginBottomText = "10";
    AddFieldInput(*find, d->findText);
    UILib::AddSpacer(*find, 5.0f);
    AddToggle(*find, d->findToggle1Clicked, {775, 462, 52, 52}, 0xD0D0D0);
    AddToggle(*find, d->findToggle2Clicked, {836, 462, 52, 52}, 0xD0D0D0);
    UILib::AddSpacer(*find, 10.0f);
    d->resultLabel = UILib::AddText(*find, "No results");
    d->resultLabel->heightText = "30";
    d->resultLabel->align = {0.0f, 0.5f};
    UILib::AddSpacer(*find, 10.0f);
    StyleIcon(AddAction(*find, d->findAction1Clicked, {1143, 468, 29, 32}), 0xEDEDED);
    StyleIcon(AddAction(*find, d->findAction2Clicked, {1193, 468, 29, 32}), 0xEDEDED);
    AddToggle(*find, d->findToggle3Clicked, {1244, 472, 30, 27}, 0xEDEDED);
    StyleIcon(AddAction(*find, d->closeClicked, {1298, 477, 20, 20}), 0xEDEDED);
    UILib::AddSpacer(*find, 10.0f);

    UILib::UIForm* replace = columnB->AddForm(1);
    replace->heightText = "32";
    AddFieldInput(*replace, d->replaceText);
    UILib::AddSpacer(*replace, 5.0f);
    AddToggle(*replace, d->replaceToggleClicked, {898, 462, 52, 52}, 0xD0D0D0);
    UILib::AddSpacer(*replace, 10.0f);
    UILib::UIFormImageButton* replaceOne = AddAction(*replace, d->replaceAction1Clicked, {961, 462, 67, 43});
    replaceOne->widthText = "38";
    replaceOne->marginRightText = "5";
    StyleIcon(replaceOne, 0xEDEDED);
    UILib::UIFormImageButton* replaceAll = AddAction(*replace, d->replaceAction2Clicked, {1044, 464, 84, 42});
    replaceAll->widthText = "43";
    StyleIcon(replaceAll, 0xEDEDED);
    UILib::AddSpacer(*replace, 10.0f);

    // The collapser sits in the left column but is created last, because it needs the finished
    // replace row to show and hide.
    d->collapser = UILib::AddCollapserButton(*columnA, 10.0f, 10.0f, d->collapserChanged);
    d->collapser->format.outlineWidth = 0.0f;
    d->collapser->hoverFormat.outlineWidth = 2.0f;
    d->collapser->hoverFormat.outlineColour = 0xD0D0D0;
    d->collapser->cornerRadius = 2.0f;
    d->collapser->triangleStyle = 0;
    d->collapser->widthText = d->collapser->heightText = "10";
    d->collapser->marginLeftText = d->collapser->marginRightText = "10";
    d->collapser->marginTopText = d->replaceShown ? "40" : "20";
    d->collapser->AddItem(replace);
    // Brings the row in line with the height OpenCTRLMenuPPG chose: hidden for 52, shown for 94.
    d->collapser->SetState(d->replaceShown, false);
}

void DrawCTRLMenuPPG(PropertyPage& page, float, float)
{
    // The form and the data record are built on the first draw, so the lines below can rely on
    // them only after this call.
    if (page.drawCount == 0)
        page.InitFunction(page);
    CTRLMenuPPGData* d = MenuData(page);
    if (!d || !page.form)
        return;
    FocusManager* focus = FM();
    PPGManager* manager = PPGM();
    // With no focus manager the page counts as blocked, so its form takes no clicks.
    page.clickBlocked = !focus || !focus->PPGClickOK(page.index, 10);
    if (UILib::DragStart() && focus && focus->PPGClickOK(page.index, 10)) {
        if (manager)
            manager->MovePPGToTop(page.index);
        page.clickBlocked = false;
    }
    // The page is unframed, so it paints its own shadow and white ground, and the form starts at
    // the very top of the page with no title bar to skip.
    const ImRect rect(page.pos.x, page.pos.y, page.pos.x + page.size.x, page.pos.y + page.size.y);
    UILib::UIDropShadow(rect, 13.0f, 0.09f, 15, 15, 0x222222, 1.0f, 1.0f);
    UILib::UIDrawBB(rect, 0xFFFFFF);
    page.form->UpdateDim(page.size.x, page.size.y);
    page.form->Draw(page.pos.x, page.pos.y, page.clickBlocked);
    // Focus is claimed or given up on every draw, following the form, so the claim ends on the
    // first draw after the form has lost its focus. Both calls must use the same level and name to
    // refer to the same claim.
    if (focus) {
        if (page.form->GetFocus())
            focus->SetFocus(7, "CTRLMenuPPG");
        else
            focus->ClearFocus(7, "CTRLMenuPPG");
    }
    // The collapser hides or shows the row itself; this block makes the page follow. Height and
    // flag change together: a strip opened at 94 shrinks to 52 and grows back to 94 on the next
    // click.
    if (d->collapser && d->collapser->ownClicked) {
        if (d->replaceShown) {
            page.size.y -= kRowStep;
            d->replaceShown = false;
            d->collapser->marginTopText = "21";
        } else {
            page.size.y += kRowStep;
            d->replaceShown = true;
            d->collapser->marginTopText = "42";
        }
        // The margin and the page height have changed after the form was laid out and drawn, so a
        // new layout is requested and the rest of this draw is skipped.
        page.form->RequestUpdate();
        return;
    }
    const bool otherAction = d->findAction1Clicked || d->findAction2Clicked || d->findToggle3Clicked ||
                             d->replaceAction1Clicked || d->replaceAction2Clicked;
    if (d->closeClicked && !otherAction && manager)
        manager->RemovePPG(page.index);
}

// Keeps the remembered selection current and answers 0 to every message, including the one it acts
// on. Neither the position nor the form changes with the selection.
int UpdateCTRLMenuPPG(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message == "DispatchSheetSelection")
        if (SheetManager* sheets = SMGR()) {
            std::vector<std::string> selected = sheets->GetSelectedPane();
            if (selected != page.stringValues)
                page.stringValues = std::move(selected);
        }
    return 0;
}

void ExitCTRLMenuPPG(PropertyPage& page)
{
    // The form goes first, since its inputs and buttons were built on strings and flags inside the
    // record deleted next.
    page.DeletePPGForm();
    if (CTRLMenuPPGData* d = MenuData(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
