/*
 * Shows one data sheet column on a read-only page that is identified by sheet name and displayed
 * column position. OpenDFSummaryPPG raises the page already open for that pair, or adds one with
 * an empty DFSummaryPPGData and hands that to the caller. InitDFSummaryPPG turns the displayed
 * position into a stored index through the sheet's ColOrder, reads name, type and size from the
 * config and takes the statistics from the page's data. It reads those strings while building the
 * rows, so they have to be filled in before it runs.
 */
#include "pages/sheet/DFSummaryPage.h"

#include <algorithm>
#include <vector>

#include "data/values/ColumnTypes.h"
#include "data/values/IO_Tools.h"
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
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

// Pages are added under this name and looked up by it again, so both uses must share the one
// string.
constexpr const char* kDfsPageName = "Dataframe Summary";
constexpr const char* kDfsFocusName = "DrawDFSummaryPPG";

DFSummaryPPGData* DfsDataOf(PropertyPage& page) { return TopPageData<DFSummaryPPGData>(page); }

// A page without a stored position counts as showing position 0.
int DfsSubject(const PropertyPage& page) { return page.intValues.empty() ? 0 : page.intValues[0]; }

// Each row brings its own spacer, so rows can be added or left out without adjusting the spacing
// elsewhere. The fixed label width makes the values start at the same place.
void DfsAddRow(UILib::UIForm& form, const std::string& label, const std::string& value)
{
    UILib::UIFormLabeledText* item = UILib::AddLabeledText(form, value, label);
    item->label.widthText = "60";
    item->label.format.textColour = 0x228BC5;
    item->label.format.fontIndex = GetGeneralFont("tab");
    item->label.align = {0.0f, 0.5f};
    item->inner.format.fontIndex = GetCodeFont("");
    item->inner.marginLeftText = "10";
    item->inner.fillWeight = 1.0f;
    item->inner.align = {0.0f, 0.5f};
    UILib::AddSpacer(form, "9");
}

} // namespace

// Searches ColOrder, where the index is the displayed position and the entry is the stored column.
// With ColOrder {2, 0, 1}, stored column 0 is found at index 1, so the result is 1.
int DisplayedColumn(const std::string& sheet, int stored)
{
    SheetManager* sheets = SMGR();
    const DataSConfig* config = sheets ? sheets->GetDSheetP(sheet) : nullptr;
    if (!config)
        return stored;
    const auto at = std::find(config->ColOrder.begin(), config->ColOrder.end(), stored);
    return at == config->ColOrder.end() ? stored : static_cast<int>(at - config->ColOrder.begin());
}

DFSummaryPPGData* OpenDFSummaryPPG(const std::string& sheet, int column)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return nullptr;
    // Several summaries can be open together, so both sheet and position must match. The
    // comparison uses the displayed position, not the stored column.
    for (int open : GetPpgIndexes(kDfsPageName)) {
        const PropertyPage& page = manager->Pages()[size_t(open)];
        if (page.subject == sheet && DfsSubject(page) == column) {
            manager->MovePPGToTop(open);
            return nullptr;
        }
    }
    const glm::vec2 window = PageWindowSize();
    // Centres the 300 by 400 page: in a window 1500 wide, x is (1500 - 300) / 2 = 600.
    PropertyPage& page =
        manager->AddPPG(kDfsPageName, true, {(window.x - 300.0f) / 2, (window.y - 400.0f) / 2}, {300.0f, 400.0f});
    page.subject = sheet;
    page.intValues = {column};
    page.InitFunction = &InitDFSummaryPPG;
    page.ExitFunction = &ExitDFSummaryPPG;
    page.DrawFunction = &DrawDFSummaryPPG;
    page.minSize = {64.5f, 64.5f};
    // The position counts from 0 and the column name from 1, hence the + 1.
    page.nameSuffix = ": " + sheet + ", Column " + IO_Tools::GetA1ColumnName(column + 1);
    auto* d = new DFSummaryPPGData;
    // The page owns the data from here on and ExitDFSummaryPPG deletes it, so the caller may fill
    // it but must not free it.
    page.dataStack.push_back(d);
    return d;
}

void InitDFSummaryPPG(PropertyPage& page)
{
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = "10";
    const int shown = DfsSubject(page);
    UILib::UIFormHeader* header = UILib::AddHeader(*form, "Column " + IO_Tools::GetA1ColumnName(shown + 1));
    header->format.fontIndex = GetGeneralFont("headerS");
    UILib::AddSpacer(*form, "9");
    SheetManager* sheets = SMGR();
    const DataSConfig* config = sheets ? sheets->GetDSheetP(page.subject) : nullptr;
    // The reverse of DisplayedColumn: with ColOrder {2, 0, 1}, position 0 gives stored column 2.
    // With an empty order the position is the stored index. A position outside a non-empty order
    // becomes -1, which the check below turns away.
    int stored = shown;
    if (config && !config->ColOrder.empty())
        stored = shown >= 0 && size_t(shown) < config->ColOrder.size() ? config->ColOrder[size_t(shown)] : -1;
    // A sheet gone since the summary, or a column it no longer has, shows
    // the header alone.
    if (!config || stored < 0 || size_t(stored) >= config->ColNames.size() ||
        size_t(stored) >= config->ColTypes.size() || size_t(stored) >= config->ColSizes.size())
        return;
    const int type = config->ColTypes[size_t(stored)];
    DfsAddRow(*form, "Name:", config->ColNames[size_t(stored)]);
    // IsColumnTypeId guards the table index; a type it rejects is shown as its bare number.
    DfsAddRow(*form, "Type:", IsColumnTypeId(type) ? column_types_lookup[type].TypeName : std::to_string(type));
    DfsAddRow(*form, "Size:", std::to_string(config->ColSizes[size_t(stored)]));
    UILib::UIFormDivider* divider = UILib::AddDivider(*form, 1.0f);
    divider->colour = 0xE9F0F4;
    UILib::AddSpacer(*form, "9");
    const DFSummaryPPGData* d = DfsDataOf(page);
    // The type is tested before it indexes the table. Columns that are not numeric end after the
    // divider, without statistics rows.
    if (!d || !IsColumnTypeId(type) || !column_types_lookup[type].IsNumeric)
        return;
    DfsAddRow(*form, "Count:", d->Count);
    DfsAddRow(*form, "Sum:", d->Sum);
    DfsAddRow(*form, "Mean:", d->Mean);
    DfsAddRow(*form, "Min:", d->Min);
    DfsAddRow(*form, "Max:", d->Max);
    DfsAddRow(*form, "Range:", d->Range);
}

void DrawDFSummaryPPG(PropertyPage& page, float, float) { DrawPageForm(page, kDfsFocusName); }

void ExitDFSummaryPPG(PropertyPage& page) { DeleteFormAndData<DFSummaryPPGData>(page); }

} // namespace Blocks
