/*
 * Edits the name, type and size of one stored column on a page that is reused for whichever column
 * is opened next. InitEditColumnPPG fills an EditColumnPPGData from the sheet's config and binds
 * the inputs, the combo and the buttons to it. The form then only changes that data or sets flags,
 * and DrawEditColumnPPG acts on them after drawing, at most one kind of event per draw. OK
 * compares the edits with the config and, if something differs, queues DataSheet::ModifyColumn on
 * the thread pool, so the page itself never writes to the config.
 */
#include "pages/sheet/EditColumnPage.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "formula/parse/Coordinate.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/draw/UILibText.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

constexpr const char* kEcPageName = "Edit Column";
constexpr const char* kEcFocusName = "EditColumnPPG";
// Upper limit for a typed column size.
constexpr int kEcMaxTextSize = 65535;

EditColumnPPGData* EcDataOf(PropertyPage& page) { return TopPageData<EditColumnPPGData>(page); }

// Unlike the summary page's position, this is a stored column index, used directly on ColNames,
// ColTypes and ColSizes. A page without one gives -1, which the range checks in Init and Draw
// reject.
int EcSubject(const PropertyPage& page) { return page.intValues.empty() ? -1 : page.intValues[0]; }

// A whole number at the start of text: leading blanks, a sign, digits.
bool EcReadWhole(const std::string& text, long& out)
{
    // The scan only proves that a number is there, since strtol alone returns 0 for text without
    // digits. " 12ab" gives 12, while "", "-" and "+ 5" give false and leave out untouched. A
    // number too large for long is held at the limit of long by strtol.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    size_t digits = i;
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    if (digits >= text.size() || !std::isdigit(static_cast<unsigned char>(text[digits])))
        return false;
    out = std::strtol(text.c_str() + i, nullptr, 10);
    return true;
}

// Callers return straight after this and do not use the page or its data again, because the page
// has been removed.
void EcClose(PropertyPage& page)
{
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

void EcDialogButton(UILib::UIFormTextButton& b, bool primary)
{
    StyleDialogButton(b, primary);
    b.format.fontIndex = BaseFont();
    b.marginBottomText = "2";
    if (primary)
        b.marginRightText = "2";
}

// Labels in one block share a width and are right-aligned, so they end at the same edge in front
// of their fields.
void EcLabelLook(UILib::UIFormText& label, float width)
{
    label.widthText = UILib::UIFormSizeText(width);
    label.align = {1.0f, 0.5f};
    label.marginRightText = "10";
    label.format.fontIndex = BaseFont();
}

void EcAddCurrent(UILib::UIForm& column, const std::string& label, const std::string& value, float labelWidth)
{
    UILib::UIFormLabeledText* item = UILib::AddLabeledText(column, value, label);
    item->heightText = "25";
    EcLabelLook(item->label, labelWidth);
    item->inner.format.fontIndex = BaseFont();
    item->inner.align = {0.0f, 0.5f};
    item->inner.fillWeight = 1.0f;
}

// The input edits bound in place, so the string must live as long as the form. Here it is a member
// of the page's EditColumnPPGData.
UILib::UIFormTextInput* EcAddNew(UILib::UIForm& column, std::string& bound, const std::string& label, float labelWidth)
{
    UILib::UIFormLabeledTextInput* item = UILib::AddLabeledTextInput(column, bound, label);
    item->heightText = "27";
    EcLabelLook(item->label, labelWidth);
    item->inner.fillWeight = 1.0f;
    item->inner.paddingRightText = item->inner.paddingTopText = item->inner.paddingBottomText = "1";
    item->inner.textFormat.alignY = 0.5f;
    item->inner.format.outlineWidth = 1.0f;
    item->inner.format.outlineColour = 0xABABAB;
    return &item->inner;
}

} // namespace

// Makes a typed size acceptable, or falls back to the previous text. Only the first five
// characters are read, leading blanks included: "123456" becomes "12345", "99999" is cut to
// "65535", "12ab" becomes "12", and "0", "-3" or an empty text return previous.
std::string ClampColumnSizeText(const std::string& text, const std::string& previous)
{
    long size = 0;
    if (!EcReadWhole(text.substr(0, 5), size) || size < 1)
        return previous;
    return std::to_string(std::min<long>(size, kEcMaxTextSize));
}

// TypeNames is filled in the order of TypeIds, so a combo index stands for the same type in both
// lists. Anything added to one must be added to the other.
EditColumnPPGData::EditColumnPPGData()
{
    for (int id : TypeIds)
        TypeNames.emplace_back(column_types_lookup[id].TypeName);
}

// Only records that the input lost focus; DrawEditColumnPPG checks the size once the form has been
// drawn. The argument is ignored, so a cancelled edit is checked in the same way as a committed
// one.
bool EditColumnPPGData::ExitSizeInputFocus(bool)
{
    SizeInputExited = true;
    return true;
}

// Before the combo exists, the last known index is used instead. An index outside TypeIds gives
// the first type, so the result can always be looked up in the list.
int EditColumnPPGData::SelectedType() const
{
    const int i = TypeCombo ? TypeCombo->box.selected : LastTypeIndex;
    return i >= 0 && i < static_cast<int>(TypeIds.size()) ? TypeIds[size_t(i)] : TypeIds[0];
}

// Brings the size field in line with the chosen type. Only text columns have a free size; for
// other types the field is locked and loses its outline. Draw calls this when the selection
// changes, and Init once at the start.
void EditColumnPPGData::ApplySelectedType()
{
    const int type = SelectedType();
    const bool text = type == TypeText;
    if (SizeInput) {
        SizeInput->locked = !text;
        SizeInput->format.outlineWidth = text ? 1.0f : 0.0f;
    }
    // A kept type that is not offered shows its own size, locked.
    const bool offered = std::find(TypeIds.begin(), TypeIds.begin() + 8, type) != TypeIds.begin() + 8;
    // TextSize holds the last accepted text size, so switching from text to another type and back
    // restores it: 20, then the other type's Width, then 20 again. Only the first eight TypeIds
    // are offered types; an entry after them was appended by Init for the column's present type.
    NewSize = text ? TextSize : std::to_string(offered ? column_types_lookup[type].Width : CurrentSize);
    // The new size is also the value to fall back on if the next typed one is refused.
    AcceptedSize = NewSize;
}

void OpenEditColumnPPG(const std::string& sheet, int column)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // One page serves every column. When it is open, it gets the new sheet and column, and is then
    // torn down and rebuilt in place.
    if (const int open = GetPpgIndex(kEcPageName); open >= 0) {
        PropertyPage& page = manager->Pages()[size_t(open)];
        // Subject and column are replaced before InitFunction runs, as it reads both to find the
        // column.
        page.subject = sheet;
        page.intValues = {column};
        // Exit deletes the old form and its data first; Init would otherwise push a second data
        // object on top of the old one.
        if (page.ExitFunction)
            page.ExitFunction(page);
        if (page.InitFunction)
            page.InitFunction(page);
        manager->MovePPGToTop(open);
        return;
    }
    const glm::vec2 window = PageWindowSize();
    PropertyPage& page =
        manager->AddPPG(kEcPageName, false, {(window.x - 560.0f) / 2, (window.y - 215.0f) / 2}, {560.0f, 215.0f});
    page.minSize = {200.0f, 100.0f};
    page.InitFunction = &InitEditColumnPPG;
    page.ExitFunction = &ExitEditColumnPPG;
    page.DrawFunction = &DrawEditColumnPPG;
    page.UpdateFunction = &UpdateEditColumnPPG;
    page.subject = sheet;
    page.intValues = {column};
}

void InitEditColumnPPG(PropertyPage& page)
{
    auto* d = new EditColumnPPGData;
    // The page owns the data, and ExitEditColumnPPG deletes it together with the form. The form's
    // inputs, buttons and focus callback point into this object, so the two must go together.
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "12";
    form->paddingTopText = form->paddingBottomText = "5";
    SheetManager* sheets = SMGR();
    DataSConfig* config = sheets ? sheets->GetDSheetP(page.subject) : nullptr;
    const int column = EcSubject(page);
    // The column must lie within NbCols and within each of the three lists, because their entries
    // are read by index just below.
    if (!config || column < 0 || uint64_t(column) >= config->NbCols || size_t(column) >= config->ColNames.size() ||
        size_t(column) >= config->ColTypes.size() || size_t(column) >= config->ColSizes.size()) {
        EcClose(page);
        return;
    }
    const std::string name = config->ColNames[size_t(column)];
    const int type = config->ColTypes[size_t(column)];
    const int size = config->ColSizes[size_t(column)];
    // Kept for ApplySelectedType, which shows it when the column's type is not one of those
    // offered.
    d->CurrentSize = size;
    const std::string typeName = IsColumnTypeId(type) ? column_types_lookup[type].TypeName : std::to_string(type);

    UILib::UIFormHeader* header =
        UILib::AddHeader(*form, page.subject + ", Column " + Coordinate::GetA1Col(column + 1, 1));
    header->widthText = "100%";
    header->format.fontIndex = BaseFontB();
    header->align = {0.5f, 0.5f};
    UILib::AddSpacer(*form, "18");
    UILib::UIForm* columns = UILib::InsertForm(*form, -1, 1);
    columns->scrollable = false;
    UILib::UIForm* current = UILib::InsertForm(*columns, -1, 0);
    current->fillWeight = 1.0f;
    current->scrollable = false;
    UILib::AddSpacer(*columns, "8");
    UILib::UIForm* edits = UILib::InsertForm(*columns, -1, 0);
    edits->fillWeight = 1.0f;
    edits->scrollable = false;
    // Takes up the spare height, which keeps the button row at the bottom of the page.
    UILib::AddSpacer(*form, std::string())->fillWeight = 1.0f;

    // One measured width serves all labels of the block, so their values line up.
    const float currentWidth = UILib::UIGetTextWidth("Current Format:", BaseFont());
    UILib::AddSpacer(*current, "1");
    EcAddCurrent(*current, "Current Name:", name, currentWidth);
    UILib::AddSpacer(*current, "12");
    EcAddCurrent(*current, "Current Type:", typeName, currentWidth);
    UILib::AddSpacer(*current, "12");
    EcAddCurrent(*current, "Current Size:", std::to_string(size), currentWidth);

    d->NewName = name;
    d->NewSize = std::to_string(size);
    // A column that is not text yet starts with size 4 if the user switches it to text.
    d->TextSize = type == TypeText ? d->NewSize : "4";
    // If the column's type is not among the offered ones, it is appended to both lists, so the
    // combo can show it and OK can leave it unchanged. With eight offered types it gets index 8.
    // This has to happen before the combo is built from TypeNames.
    auto offered = std::find(d->TypeIds.begin(), d->TypeIds.end(), type);
    if (offered == d->TypeIds.end()) {
        d->TypeIds.push_back(type);
        d->TypeNames.push_back(typeName);
        // push_back may move the list's storage and makes the old end iterator invalid, so the
        // position is taken again.
        offered = d->TypeIds.end() - 1;
    }
    const float newWidth = UILib::UIGetTextWidth("New Format:", BaseFont());
    EcAddNew(*edits, d->NewName, "New Name:", newWidth);
    UILib::AddSpacer(*edits, "11");
    UILib::UIFormLabeledComboBox* combo = UILib::AddLabeledComboBox(*edits, "DrawDFEditColumn", d->TypeNames, "New Type:");
    combo->heightText = "25";
    EcLabelLook(combo->label, newWidth);
    combo->inner.fillWeight = 1.0f;
    combo->inner.marginRightText = "2";
    d->TypeCombo = &combo->inner;
    UILib::AddSpacer(*edits, "11");
    d->SizeInput = EcAddNew(*edits, d->NewSize, "New Size:", newWidth);
    // The callback holds a plain pointer to the data, which is valid only while the page keeps
    // that object.
    d->SizeInput->ExitFocus = [d](bool commit) { return d->ExitSizeInputFocus(commit); };
    UILib::AddSpacer(*edits, "10");

    // Setting the last index and the selection to the same value keeps the first draw from
    // treating the initial type as a change by the user.
    d->LastTypeIndex = static_cast<int>(offered - d->TypeIds.begin());
    d->TypeCombo->box.selected = d->LastTypeIndex;
    // Needs TypeCombo and SizeInput in place: it reads the selection, then locks or unlocks the
    // size field and replaces NewSize to match.
    d->ApplySelectedType();

    UILib::UIForm* buttons = UILib::InsertForm(*form, -1, 3);
    buttons->scrollable = false;
    buttons->heightText = "27";
    // Retyping rewrites the column's data on a worker: said before OK, as
    // there is no step to take it back.
    UILib::UIFormText* note = UILib::AddText(*buttons, kEcNoUndoNote);
    note->fillWeight = 1.0f;
    note->align = {0.0f, 0.5f};
    note->format.fontIndex = BaseFont();
    note->format.textColour = 0x7A7A7A;
    EcDialogButton(*UILib::AddTextButton(*buttons, d->OkPressed, "OK"), true);
    UILib::AddSpacer(*buttons, "12");
    EcDialogButton(*UILib::AddTextButton(*buttons, d->CancelPressed, "Cancel"), false);
    UILib::AddSpacer(*buttons, "12");
}

void DrawEditColumnPPG(PropertyPage& page, float, float)
{
    EditColumnPPGData* d = EcDataOf(page);
    // TypeCombo stays null when Init gave up early, so a page without a column draws nothing.
    if (!d || !page.form || !d->TypeCombo)
        return;
    DrawPageForm(page, kEcFocusName);
    // Handled before OK, so a size typed just before the press is checked first. Returning here
    // leaves OkPressed as it is, for a later draw to act on.
    if (d->SizeInputExited) {
        d->NewSize = ClampColumnSizeText(d->NewSize, d->AcceptedSize);
        d->AcceptedSize = d->NewSize;
        // Only a text size is remembered; the size shown for another type must not replace it.
        if (d->SelectedType() == TypeText)
            d->TextSize = d->NewSize;
        d->SizeInputExited = false;
        return;
    }
    // The combo is polled rather than calling back: a selection that differs from LastTypeIndex is
    // a new choice. The index is stored before ApplySelectedType, so one change is handled once.
    if (d->TypeCombo->box.selected != d->LastTypeIndex) {
        d->LastTypeIndex = d->TypeCombo->box.selected;
        d->ApplySelectedType();
        return;
    }
    if (d->OkPressed) {
        d->OkPressed = false;
        // The edit is carried out by the data sheet pane, so without a pane or its config the page
        // closes and changes nothing. The column is checked again because the sheet may have
        // changed since Init.
        AppCore::DataSheet* pane = AppCore::DataSheet::GetDataSheetPtr(page.subject, false);
        const int column = EcSubject(page);
        Blocks::DataSConfig* config = pane ? pane->Config : nullptr;
        if (!config || column < 0 || size_t(column) >= config->ColNames.size() ||
            size_t(column) >= config->ColTypes.size() || size_t(column) >= config->ColSizes.size()) {
            EcClose(page);
            return;
        }
        // If the size text does not start with a number, the last accepted size is used.
        long size = 0;
        if (!EcReadWhole(d->NewSize, size))
            size = std::strtol(d->AcceptedSize.c_str(), nullptr, 10);
        const int type = d->SelectedType();
        const size_t c = size_t(column);
        // OK without any change queues no job, which spares the column a needless rewrite.
        if (config->ColNames[c] == d->NewName && config->ColTypes[c] == type && config->ColSizes[c] == size) {
            EcClose(page);
            return;
        }
        if (FocusManager* focus = FM())
            focus->SetFocus(35, "DF_Edit_Column" + std::to_string(pane->visibleSlot));
        // ModifyColumn runs on a pool thread, so the page closes without waiting for it and shows
        // no result.
        if (TPOOL)
            TPOOL->PushJob(&AppCore::DataSheet::ModifyColumn, pane, int32_t(column), d->NewName, int32_t(type),
                           int32_t(size));
        EcClose(page);
        return;
    }
    if (d->CancelPressed) {
        d->CancelPressed = false;
        EcClose(page);
    }
}

// Closes the page when the selection moves to another sheet or names none. A selection within the
// same sheet leaves it open. Returns 1 for this message in either case and 0 for any other.
int UpdateEditColumnPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    if (message != "DispatchSheetSelection")
        return 0;
    if (arguments.empty() || arguments[0] != page.subject) {
        // Sub-pages go first, while the page they belong to still exists.
        CloseSubPages(page);
        EcClose(page);
    }
    return 1;
}

void ExitEditColumnPPG(PropertyPage& page) { DeleteFormAndData<EditColumnPPGData>(page); }

} // namespace Blocks
