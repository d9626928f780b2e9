/*
 * Edits one data sheet's table format in place: Init binds the form's widgets to the format held
 * in the sheet's config, so check boxes, chips and the slider work on the live values. Draw runs
 * the form, copies the style and alignment buttons into the format, saves after a flagged change,
 * and compares the format with the last recorded one to keep the undo history. Undo and redo come
 * back through RestoreTableFormat, which rebuilds an open page so that its buttons and its
 * recorded format match the restored one. Page data lives from Init to Exit on the page's data
 * stack.
 */
#include "pages/sheet/TableFormatPage.h"

#include "app/c_PipelineManager.h"
#include "app/c_UndoManager.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

constexpr const char* kTfPageName = "Table Format";
constexpr const char* kTfFocusName = "TableFormatPPG";
constexpr int kTfTextColour = 0x333333;

TableFormatPPGData* TfDataOf(PropertyPage& page) { return TopPageData<TableFormatPPGData>(page); }

UILib::UIFormText* TfAddLine(UILib::UIForm& form, const std::string& text, const char* left, const char* right)
{
    UILib::UIFormText* item = UILib::AddText(form, text);
    item->format.textColour = kTfTextColour;
    item->marginLeftText = left;
    item->marginRightText = right;
    item->align = {0.0f, 0.5f};
    return item;
}

UILib::UIForm* TfAddRow(UILib::UIForm& form)
{
    UILib::UIForm* row = UILib::InsertForm(form, -1, 1);
    row->scrollable = false;
    row->heightText = "22";
    return row;
}

// The box gets the format's own bool by reference, so the referenced format has to outlive the
// form.
void TfAddCheckRow(UILib::UIForm& form, bool& bound, const std::string& text)
{
    UILib::UIForm* row = TfAddRow(form);
    UILib::UIFormCheckBox* box = UILib::AddCheckBox(*row, bound, 13.0f);
    box->marginTopText = "4";
    box->marginLeftText = box->marginRightText = "5";
    TfAddLine(*row, text, "34", "5")->fillWeight = 1.0f;
}

void TfAddChipRow(UILib::UIForm& form, LabeledColorChip& chip, int& colour, const std::string& text)
{
    UILib::UIForm* row = TfAddRow(form);
    UILib::UIFormItem* item = chip.MakeColorChip(*row, &colour, "", "40", "22");
    item->marginLeftText = "5";
    item->marginRightText = "0.7";
    TfAddLine(*row, text, "0.7", "5")->fillWeight = 1.0f;
}

// The change since the last step: folded into that step while it is the
// history's last one and not undone, else a step of its own.
void RecordTableFormatStep(TableFormatPPGData& d, const std::string& sheet)
{
    AppCore::PipelineManager* pipelines = AppCore::PMPTR;
    const TableFormat now = d.Config->TF;
    if (pipelines) {
        AppCore::UndoManager& history = pipelines->undoManager;
        // Folding needs the history exactly as the step left it. If the step left the cursor at 5,
        // both Cursor() and Size() must still be 5; an undo moves the cursor off 5 and another
        // step raises the size, and either starts a new step.
        if (d.Step && d.Step->Sheet == sheet && history.Cursor() == d.Step->Cursor &&
            history.Size() == d.Step->Cursor) {
            // Before keeps the format from ahead of the first change. The history's functions read
            // the step through a shared pointer, so they see the new After without being replaced.
            d.Step->After = now;
        } else {
            d.Step = std::make_shared<TableFormatStep>(TableFormatStep{sheet, d.Recorded, now, 0});
            const std::shared_ptr<TableFormatStep> step = d.Step;
            // The functions hold the step by shared pointer, not the page data, so undo and redo
            // still work after the page is closed. The first one applies After, the second Before.
            history.Fill({[step] { RestoreTableFormat(step->Sheet, step->After); },
                          [step] { RestoreTableFormat(step->Sheet, step->Before); }});
            // Read only after Fill, so that the cursor counts this step; the 0 above is just a
            // placeholder.
            d.Step->Cursor = history.Cursor();
        }
    }
    // Moved on even without a history, or Draw would see the same difference again in each frame.
    d.Recorded = now;
}

} // namespace

// Draw stores the button index itself, so 0, 1 and 2 map back to the same buttons; a fraction such
// as 0.5 gives the middle one, and so does exactly 1.
int AlignmentButtonOf(float align)
{
    if (align < 0.1f)
        return 0;
    return align > 1.0f ? 2 : 1;
}

void OpenTableFormatPPG(const std::string& sheet, glm::vec2 position)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    if (const int open = GetPpgIndex(kTfPageName); open >= 0) {
        manager->MovePPGToTop(open);
        return;
    }
    PropertyPage& page = manager->AddPPG(kTfPageName, false, position, {300.0f, 400.0f});
    page.minSize = {200.0f, 100.0f};
    page.InitFunction = &InitTableFormatPPG;
    page.ExitFunction = &ExitTableFormatPPG;
    page.DrawFunction = &DrawTableFormatPPG;
    page.UpdateFunction = &UpdateTableFormatPPG;
    // Init looks the sheet up by this name, so it has to be set before Init runs.
    page.subject = sheet;
}

void InitTableFormatPPG(PropertyPage& page)
{
    auto* d = new TableFormatPPGData;
    SheetManager* sheets = SMGR();
    d->Config = sheets ? sheets->GetDSheetP(page.subject) : nullptr;
    // Pushed before the check for a missing sheet, so that Exit finds its data in either case. The
    // page owns it from here, and ExitTableFormatPPG deletes it.
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "12";
    form->paddingTopText = form->paddingBottomText = "5";
    if (!d->Config)
        return;
    TableFormat& tf = d->Config->TF;
    // Taken before any widget can write, so the first Draw finds no difference and records no
    // step.
    d->Recorded = tf;
    UILib::UIFormHeader* header = UILib::AddHeader(*form, "Format - Table");
    // The bold header face, drawn larger than its own 22 pixels.
    int headerFont = GetGeneralFont("headerS");
    float headerScale = 1.0f;
    GetFontIndAndScale(0, 30.0f, true, false, headerFont, headerScale);
    header->format.fontIndex = headerFont;
    header->format.fontScale = headerScale;
    header->format.textColour = kTfTextColour;
    UILib::AddSpacer(*form, "8");
    TfAddCheckRow(*form, tf.ApplyFormat, "Apply Format");
    UILib::AddSpacer(*form, "15");
    TfAddLine(*form, "Header Formatting", "5", "5");
    UILib::AddSpacer(*form, "8");
    TfAddChipRow(*form, d->BackgroundChip, tf.BkgdColor, "Background Color");
    UILib::AddSpacer(*form, "5");
    TfAddChipRow(*form, d->TextChip, tf.TxtColor, "Text Color");
    UILib::AddSpacer(*form, "8");

    UILib::UIForm* buttons = TfAddRow(*form);
    buttons->heightText = "25";
    buttons->marginLeftText = buttons->marginRightText = "5";
    AppCore::AppDataIO* hub = AppCore::ADIO;
    const int texture = hub ? hub->IconTexture : -1;
    const glm::vec2 atlas = hub ? glm::vec2{hub->IconAtlasSize[0], hub->IconAtlasSize[1]} : glm::vec2{2000, 1200};
    const float styleX[3] = {1601, 1669, 1737};
    // The order bold, italic, underline must match the pointer array in Draw, which pairs buttons
    // and flags by index.
    const bool styles[3] = {tf.Bold, tf.Italic, tf.Underline};
    for (int i = 0; i < 3; ++i) {
        UILib::UIFormSelImageButton* b = d->StyleButtons.AddButton(*buttons, texture, atlas, {styleX[i], 982, 56, 56});
        b->widthText = b->heightText = "25";
        b->selected = styles[i];
        UILib::AddSpacer(*buttons, "5");
    }
    const float alignX[3] = {1807, 1875, 1944};
    for (float x : alignX) {
        UILib::UIFormSelImageButton* b = d->AlignButtons.AddButton(*buttons, texture, atlas, {x, 982, 56, 56});
        b->widthText = b->heightText = "25";
        UILib::AddSpacer(*buttons, "5");
    }
    d->AlignButtons.selected = -1;
    d->AlignButtons.ChangeSelectedIndex(AlignmentButtonOf(float(tf.LMRAlign)));

    UILib::AddSpacer(*form, "19");
    TfAddLine(*form, "Border Options", "5", "5");
    UILib::AddSpacer(*form, "8");
    TfAddCheckRow(*form, tf.ShowHeadBorder, "Show Header Border");
    UILib::AddSpacer(*form, "0");
    TfAddCheckRow(*form, tf.ShowDataframeBorder, "Show Dataframe Border");
    UILib::AddSpacer(*form, "8");
    TfAddChipRow(*form, d->BorderChip, tf.BorderColor, "Border Color");
    UILib::AddSpacer(*form, "19");
    TfAddLine(*form, "Border Thickness", "5", "5");
    UILib::AddSpacer(*form, "8");
    // The slider works on the stored thickness directly, within 1 to 5.
    d->ThicknessSlider.MakeSlider(*form, tf.BorderThickness, {1.0f, 5.0f}, "3");
}

void DrawTableFormatPPG(PropertyPage& page, float, float)
{
    TableFormatPPGData* d = TfDataOf(page);
    if (!d || !d->Config)
        return;
    DrawPageForm(page, kTfFocusName);
    TableFormat& tf = d->Config->TF;
    bool changed = false;
    // The loop ends at the first chip that reports an event or a new colour; the chips after it
    // are looked at again in the next frame.
    for (LabeledColorChip* chip : {&d->BackgroundChip, &d->TextChip, &d->BorderChip}) {
        if (chip->CheckEvents(page, "Header", 0))
            break;
        if (chip->SyncColor()) {
            changed = true;
            break;
        }
    }
    // The buttons hold the state here and the format follows them, so a format changed from
    // outside needs the buttons rebuilt, or this loop writes the old styles back.
    bool* styles[3] = {&tf.Bold, &tf.Italic, &tf.Underline};
    for (size_t i = 0; i < 3 && i < d->StyleButtons.buttons.size(); ++i)
        if (d->StyleButtons.buttons[i]->selected != *styles[i]) {
            *styles[i] = d->StyleButtons.buttons[i]->selected;
            changed = true;
        }
    bool moved = false;
    if (d->AlignButtons.CheckEvents(page, moved) && moved) {
        tf.LMRAlign = d->AlignButtons.selected;
        changed = true;
    }
    d->ThicknessSlider.CheckEvents(page, changed, "Border Thickness", 0);
    // One save covers all the widgets' changes of this frame.
    if (changed)
        if (SheetManager* sheets = SMGR())
            sheets->SaveProject();
    // The whole format is compared instead of testing the flag, which also catches the check
    // boxes, since they write in place and raise no flag here.
    if (!(tf == d->Recorded))
        RecordTableFormatStep(*d, page.subject);
}

void RestoreTableFormat(const std::string& sheet, const TableFormat& format)
{
    SheetManager* sheets = SMGR();
    DataSConfig* config = sheets ? sheets->GetDSheetP(sheet) : nullptr;
    if (!config)
        return;
    // Assigned into the existing config object, so pointers that an open page holds into it stay
    // valid.
    config->TF = format;
    sheets->SaveProject();
    // An open page for the sheet is built again on the restored format.
    PPGManager* manager = PPGM();
    const int open = GetPpgIndex(kTfPageName);
    if (!manager || open < 0)
        return;
    PropertyPage& page = manager->Pages()[size_t(open)];
    if (page.subject != sheet)
        return;
    // Exit must come first to remove the old form and data. Init then sets the buttons and
    // Recorded from the restored format; without this the next Draw would copy the old button
    // states back and record the undo itself as a new change.
    if (page.ExitFunction)
        page.ExitFunction(page);
    if (page.InitFunction)
        page.InitFunction(page);
}

// Only "Close" is acted on: it closes the sub-pages and returns 1, while other messages return 0.
int UpdateTableFormatPPG(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message != "Close")
        return 0;
    CloseSubPages(page);
    return 1;
}

void ExitTableFormatPPG(PropertyPage& page) { DeleteFormAndData<TableFormatPPGData>(page); }

} // namespace Blocks
