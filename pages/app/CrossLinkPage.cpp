/*
 * Builds the page that derives a new data sheet from a source sheet's columns, and carries out its
 * "OK". OpenCrossLinkPPG stores the selected sheet and its node type in the page; InitCrossLinkPPG
 * copies them into a CrossLinkPPGData on top of page.dataStack and builds the form over it.
 * DrawCrossLinkPPG polls the flags in that record and passes it to CreateDataNode once the OK flag
 * is set. A button's index in columnButtons is its column's display position throughout, and
 * positions of this kind go to CrossLinkGroupPosition and DF_CrossLink. ExitCrossLinkPPG takes
 * down form and record, so Exit followed by Init is a rebuild.
 */
#include "pages/app/CrossLinkPage.h"

#include "app/UserSettingsData.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/graph/DF_Connect.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/app/InspectGraphPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/PageWidgets.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/ProjectHelpers.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormStatic.h"

#include <algorithm>

namespace Blocks {

namespace {

// Key for both AddPPG and GetPpgIndex: the two must agree, or an open page would not be found and
// a second one would be added.
constexpr const char* kCrossLinkPage = "CrossLink";
constexpr const char* kCrossLinkFocus = "CrossLinkPPG";
constexpr float kCrossLinkTitle = 20.0f;
constexpr int32_t kColumnHover = 0xF4F5F6, kPickedColumnHover = 0xC7DCF4;

// Null when the stack is empty. The cast is unchecked and relies on InitCrossLinkPPG having pushed
// the top entry.
CrossLinkPPGData* CrossLinkDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<CrossLinkPPGData*>(page.dataStack.back());
}

// 3 for a server table's sheet, 4 for a data node's, 0 for anything else.
int32_t SourceNodeType(const DataSConfig& config)
{
    if (config.SourcePath.rfind("|Server", 0) == 0)
        return 3;
    if (config.SourcePath.rfind("|Crosslink", 0) == 0)
        return 4;
    return 0;
}

// The list must not be empty, as its front names the page: {"Sales"} gives the title "Create Data
// Node: Sales". Has to run before InitCrossLinkPPG, which reads the values stored here.
void SetCrossLinkSubject(PropertyPage& page, const std::vector<std::string>& selected, int32_t type)
{
    page.intValues = {type};
    page.stringValues = selected;
    page.nameSuffix = ": " + selected.front();
    page.title = "Create Data Node" + page.nameSuffix;
}

// Adds the buttons in display order without gaps, so that button i stands for display position i;
// CreateDataNode depends on this. Without a sheet or its frame the box stays empty and clicks
// null, which DrawCrossLinkPPG tolerates because it loops over columnButtons.
void AddColumnButtons(UILib::UIForm& box, CrossLinkPPGData& d)
{
    const std::vector<int> picked = PH_GetDfAndCols().Columns;
    SheetManager* sheets = SMGR();
    DataSConfig* config = sheets ? sheets->GetDSheetP(d.sourceSheet) : nullptr;
    // Set by GetFradPointer when the frame is the caller's to delete, which happens at the end,
    // after the names have been copied.
    bool owned = false;
    IO_Frad* frad = config ? GetFradPointer(config, owned) : nullptr;
    if (!frad)
        return;
    const std::vector<int> order = config->GetFilledColOrder();
    const size_t count = size_t(frad->NbCols);
    // Allocated at full size before the first button, since the buttons are given its elements:
    // growing it later would move the flags.
    d.clicks = std::make_unique<bool[]>(std::max<size_t>(count, 1));
    for (size_t i = 0; i < count && i < order.size(); ++i) {
        // With the order {2, 0, 1} the first button (i = 0) shows stored column 2. Names are
        // looked up by stored index, the preselection below by display position.
        const size_t stored = size_t(order[i]);
        // The name the sheet shows: a renamed column by its display name.
        const std::string shown = stored < config->ColFormat.size() ? config->ColFormat[stored].DisplayName : "";
        const std::string name =
            !shown.empty() ? shown : stored < frad->ColNames.size() ? frad->ColNames[stored] : std::string();
        UILib::UIFormSelTextButton* button = UILib::AddSelTextButton(box, d.clicks[i], name);
        button->heightText = "20";
        button->paddingLeftText = "5";
        button->format.fontIndex = BaseFont();
        button->align = {0.0f, 0.5f};
        button->format.outlineWidth = -1.0f;
        button->format.fillColour = 0xFFFFFF;
        button->hoverFormat.fillColour = kColumnHover;
        button->selectedFormat.fillColour = 0xD2E7FF;
        button->pressedFormat.fillColour = 0xDBDDDE;
        if (std::find(picked.begin(), picked.end(), int(i)) != picked.end()) {
            button->selected = true;
            button->hoverFormat.fillColour = kPickedColumnHover;
        }
        d.columnButtons.push_back(button);
    }
    if (owned)
        delete frad;
}

// The sheet is made first, because the graph node and the link are keyed by the name it ends up
// with.
void CreateDataNode(CrossLinkPPGData& d)
{
    AppCore::AppDataIO* hub = AppCore::ADIO;
    // Counts up before use: a UniqueIndex of 7 becomes 8 and gives "Data8". Without the settings
    // the name is "Data1".
    std::string name = "Data" + std::to_string(hub ? ++hub->SavedSettings.UniqueIndex : 1);
    SheetManager* sheets = SMGR();
    if (sheets)
        if (DataSConfig* made = sheets->GenDataSheet(name, "|Crosslink", ""))
            name = made->Name;
    if (PPGManager* manager = PPGM())
        if (const int open = GetPpgIndex(kCrossLinkPage); open >= 0)
            manager->RemovePPG(open);
    // 4 is the type SourceNodeType gives a "|Crosslink" sheet, so the new sheet can itself be the
    // source of a further node.
    if (GlobalGraph* graph = DataGraph())
        graph->AddNode(name, d.sourceSheet, d.parentType, 4, "");
    if (const DataSConfig* source = sheets ? sheets->GetDSheetP(d.sourceSheet) : nullptr) {
        std::vector<int64_t> positions;
        for (size_t i = 0; i < d.columnButtons.size(); ++i)
            if (d.columnButtons[i]->selected)
                positions.push_back(int64_t(i));
        // The group counts within positions, not within the sheet: with positions {1, 4, 6} and
        // the first text column at display position 4 it is 1.
        const int32_t group = CrossLinkGroupPosition(*source, positions);
        DF_CrossLink(name, d.sourceSheet, positions, CrossLinkOperation(d.typeIndex), group, true);
    }
    if (sheets)
        sheets->SaveProject();
    OpenInspectGraphPPG();
}

} // namespace

std::string CrossLinkOperation(int32_t typeIndex)
{
    // Follows the order of typeLabels, so the two must be changed together: 2 gives "Group
    // Average", while 0, -1 and 4 give an empty string.
    static const char* const kOperations[] = {"", "Group Sum", "Group Average", "Group Count"};
    return typeIndex >= 1 && typeIndex <= 3 ? kOperations[typeIndex] : "";
}

int32_t CrossLinkGroupPosition(const DataSConfig& source, const std::vector<int64_t>& positions)
{
    // A position is a place in the display order: its type is the type of
    // the stored column shown there.
    const std::vector<int> order = source.GetFilledColOrder();
    // With the order {2, 0, 1}, positions {0, 1} and text in stored column 0, position 0 leads to
    // column 2, position 1 to column 0, and k = 1 is returned. Positions outside the order are
    // skipped but still counted in k.
    for (size_t k = 0; k < positions.size(); ++k) {
        const int64_t p = positions[k];
        if (p < 0 || p >= int64_t(order.size()))
            continue;
        const int stored = order[size_t(p)];
        if (stored >= 0 && size_t(stored) < source.ColTypes.size() && source.ColTypes[size_t(stored)] == TypeText)
            return int32_t(k);
    }
    // With no text column the second chosen column groups the rest; a single
    // chosen column is its own group, as the new sheet has no second one.
    return positions.size() == 1 ? 0 : 1;
}

// Does nothing unless the first selected sheet is a server table or a data node. An open page is
// given the new subject and rebuilt; otherwise one is created.
void OpenCrossLinkPPG()
{
    SheetManager* sheets = SMGR();
    PPGManager* manager = PPGM();
    if (!sheets || !manager)
        return;
    const std::vector<std::string> selected = sheets->GetSelectedPane();
    if (selected.empty())
        return;
    const DataSConfig* config = sheets->GetDSheetP(selected.front());
    const int32_t type = config ? SourceNodeType(*config) : 0;
    if (type == 0)
        return;
    if (const int open = GetPpgIndex(kCrossLinkPage); open >= 0) {
        PropertyPage& page = (*PPGs())[size_t(open)];
        SetCrossLinkSubject(page, selected, type);
        // Loops over a copy, so that the loop holds even if removing a child changes
        // page.children.
        for (const int child : std::vector<int>(page.children))
            if (child >= 0 && child < int(PPGs()->size()))
                manager->RemovePPG(child);
        // Exit must come before Init, which pushes a fresh record and makes a new form; the new
        // subject is already in place for Init to read.
        ExitCrossLinkPPG(page);
        InitCrossLinkPPG(page);
        manager->MovePPGToTop(open);
        return;
    }
    const glm::vec2 size{530.0f, 630.0f};
    const glm::vec2 window = PageWindowSize();
    // Centred, but at least 50 from the left and top: a 1280 x 720 window gives x = (1280 - 530) /
    // 2 = 375 and y = 45, raised to 50.
    PropertyPage& page = manager->AddPPG(
        kCrossLinkPage, true, {std::max(50.0f, (window.x - size.x) / 2), std::max(50.0f, (window.y - size.y) / 2)},
        size);
    page.InitFunction = &InitCrossLinkPPG;
    page.ExitFunction = &ExitCrossLinkPPG;
    page.DrawFunction = &DrawCrossLinkPPG;
    page.UpdateFunction = &UpdateCrossLinkPPG;
    page.minSize = {300.0f, 250.0f};
    SetCrossLinkSubject(page, {selected.front()}, type);
}

void InitCrossLinkPPG(PropertyPage& page)
{
    // Lives on the heap until ExitCrossLinkPPG deletes it, as the toggle buttons, column buttons
    // and OK row are given its fields and need them to stay in place.
    auto* d = new CrossLinkPPGData;
    d->sourceSheet = page.stringValues.empty() ? std::string() : page.stringValues.front();
    d->parentType = page.intValues.empty() ? 3 : page.intValues.front();
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "15";
    UILib::AddSpacer(*form, "15");
    UILib::UIFormHeader* header = UILib::AddHeader(*form, "Create Data Node");
    int font = BaseFontB();
    float scale = 1.0f;
    GetFontIndAndScale(0, 25.0f, true, false, font, scale);
    header->format.fontIndex = font;
    UILib::AddSpacer(*form, "25");

    UILib::UIForm* typeRow = UILib::InsertForm(*form, -1, 1);
    typeRow->heightText = "27";
    UILib::UIFormText* typeText = UILib::AddText(*typeRow, "Type: ");
    typeText->posYText = "4";
    typeText->fillWeight = 1.0f;
    typeText->align = {1.0f, 0.5f};
    UILib::AddSpacer(*typeRow, "5");
    d->typeSelector = UILib::AddToggleButtons(*typeRow, d->typeIndex, d->typeChanged, d->typeLabels);
    d->typeSelector->heightText = "27";
    d->typeSelector->format.outlineWidth = 1.5f;
    d->typeSelector->format.outlineColour = 0xB2B2B2;
    d->typeSelector->format.fillColour = 0xB2B2B2;
    d->typeSelector->format.textColour = 0x7E7E7E;
    UILib::AddSpacer(*typeRow, std::string())->fillWeight = 1.0f;

    UILib::AddSpacer(*form, "25");
    UILib::UIFormText* columnsText = UILib::AddText(*form, "Select Columns:");
    columnsText->widthText = "45%";
    columnsText->align = {0.0f, 0.5f};
    UILib::AddSpacer(*form, "4");
    UILib::UIForm* box = UILib::InsertForm(*form, -1, 0);
    box->borderWidth = 1.0f;
    box->borderColour = 0xDDDDDD;
    box->fillWeight = 1.0f;
    box->scrollable = true;
    AddColumnButtons(*box, *d);

    AddPageOkRow(*form, d->okPressed);
    // The title strip is not part of the form: a page 630 high leaves it 610.
    form->UpdateDim(page.size.x, page.size.y - kCrossLinkTitle);
    form->RequestUpdate();
}

void DrawCrossLinkPPG(PropertyPage& page, float, float)
{
    CrossLinkPPGData* d = CrossLinkDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    DrawPageForm(page, kCrossLinkFocus);
    // Cleared before the work, so that one click makes one sheet. Returns at once afterwards,
    // since CreateDataNode has asked for the removal of this page.
    if (d->okPressed) {
        d->okPressed = false;
        CreateDataNode(*d);
        return;
    }
    // After a click the hover colour has to follow the new selected state, or a column just picked
    // would look unpicked while the mouse is still over it.
    for (size_t i = 0; i < d->columnButtons.size(); ++i)
        if (d->clicks[i])
            d->columnButtons[i]->hoverFormat.fillColour =
                d->columnButtons[i]->selected ? kPickedColumnHover : kColumnHover;
}

int UpdateCrossLinkPPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitCrossLinkPPG(PropertyPage& page)
{
    // The form goes first, as its widgets were given fields of the record deleted next.
    page.DeletePPGForm();
    if (CrossLinkPPGData* d = CrossLinkDataOf(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
