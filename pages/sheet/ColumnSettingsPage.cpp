/*
 * Runs the page that edits one sheet column's conditional formula, colour theme, number format
 * code and, for image columns, a reference. Opening brings forward the page already showing that
 * column or adds one and hooks in the init, draw, update and exit functions. Init copies the
 * stored format into the page's data and binds the form to those copies. Draw shows the form each
 * frame, then looks at the fields and buttons and publishes the working colours when something
 * changed. The sheet's own format is written by OK alone, as an undo step that finds the sheet
 * again by name.
 */
#include "pages/sheet/ColumnSettingsPage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <imgui.h>

#include "app/c_PipelineManager.h"
#include "app/c_UndoManager.h"
#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"
#include "formula/parse/Coordinate.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/SelectColorPage.h"
#include "pages/frame/ThemeRows.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// Used by the init function when a column's stored theme does not hold exactly four colours, so
// this list has to keep four entries as well.
const std::vector<int> DefaultConditionTheme{0xFFFFFF, 0xFBB9BC, 0xF8696B, 0xF73741};

namespace {

constexpr const char* kCsPageName = "Column Settings";
constexpr const char* kCsFocusName = "ConditionFormatPPG";
// The lowest value of each integer width marks an empty cell; the preview then keeps its
// placeholder instead of showing that number.
constexpr int32_t kCsNullInt = INT32_MIN;
constexpr int64_t kCsNullBig = INT64_MIN;

ConditionFormatPPGData* CsDataOf(PropertyPage& page) { return TopPageData<ConditionFormatPPGData>(page); }

// A page without a column gives -1, which the range checks in the init and draw functions reject.
int CsSubject(const PropertyPage& page) { return page.intValues.empty() ? -1 : page.intValues[0]; }

// Copies the leading bytes of a raw cell into a value. memcpy is used because the byte buffer need
// not be aligned for T. A cell that is too short returns false and leaves out untouched, so the
// caller's default stands.
template <class T>
bool CsReadCell(const std::vector<unsigned char>& cell, T& out)
{
    if (cell.size() < sizeof(T))
        return false;
    std::memcpy(&out, cell.data(), sizeof(T));
    return true;
}

// Hands the input being edited to the chart input under the rules.
bool CsEnterChartField(uint32_t rules, const std::string& sheet)
{
    ChartInput* input = CHI();
    if (!input || !UILib::UILibCTX)
        return true; // without a chart input the field edits as plain text
    // Hands over the rules one bit at a time: 0x400 | 0x800 | 0x80 | 0x20 makes four calls. The
    // loop ends when the shift pushes the bit out of the 32 and leaves zero.
    for (uint32_t bit = 1; bit; bit <<= 1)
        if (rules & bit)
            input->AddChartRule(bit);
    // The rules and the source sheet are set before the input is entered, so they are in place
    // when editing starts.
    input->SetSourceSheet(sheet);
    return input->EnterActiveInput();
}

// Ends the chart input's hold on a field and copies its text into the bound string. When leaving
// is refused the function returns false and the string keeps its old value.
bool CsExitChartField(bool cancel, std::string& bound)
{
    if (!CHI())
        return true;
    const bool left = ExitChartInputFocus(cancel);
    if (left && UILib::UILibCTX)
        bound = UILib::UILibCTX->textInput.inputText;
    return left;
}

void CsSectionHeader(UILib::UIForm& form, const std::string& title)
{
    UILib::UIFormText* text = UILib::AddText(form, title);
    text->format.fontIndex = BaseFontB();
    text->heightText = "20";
    text->align = {0.0f, 0.5f};
    text->marginLeftText = text->marginRightText = "15";
}

// Builds a labelled field whose typing is handled from outside the form, unlike the Format Code
// field, which has a ValidateKey hook. The caller still has to set EnterFocus and ExitFocus to
// connect the chart input.
UILib::UIFormLabeledTextInput* CsChartField(UILib::UIForm& form, LabeledTextInput& widget, std::string& bound,
                                          const std::string& label)
{
    auto* item = static_cast<UILib::UIFormLabeledTextInput*>(widget.MakeInput(form, bound, label, "15"));
    item->heightText = "25";
    item->label.format.fontIndex = BaseFontB();
    item->inner.format.fontIndex = GetCodeFont("");
    item->inner.inputMode = UILib::UIFormTextInput::InputExternal;
    item->inner.format.outlineWidth = 1.0f;
    item->inner.format.outlineColour = 0xABABAB;
    return item;
}

void CsDialogButton(UILib::UIFormTextButton& b, bool primary)
{
    StyleDialogButton(b, primary);
    b.format.fontIndex = BaseFont();
    b.marginBottomText = "1";
    if (primary)
        b.marginRightText = "1";
}

// The first visible row's cell of a stored column, read from the sheet's
// pane while it runs no job; empty when there is none.
std::vector<unsigned char> CsSampleCellOf(const std::string& sheet, int column, int type)
{
    AppCore::DataSheet* pane = AppCore::DataSheet::GetDataSheetPtr(sheet, false);
    // The negative test comes before the casts to unsigned types, where -1 would turn into a huge
    // index.
    if (!pane || pane->HasRunningJob() || column < 0 || uint64_t(column) >= pane->Frad.NbCols ||
        pane->Frad.NbRows == 0 || size_t(column) >= pane->Frad.ColSizes.size())
        return {};
    // A text column of width 0 is read as one byte wide, so it still gives a cell; a column of
    // another type with width 0 gives none.
    const int width = ColumnBaseTypeOf(type) == BaseText ? std::max(1, pane->Frad.ColSizes[size_t(column)])
                                                         : std::max(0, pane->Frad.ColSizes[size_t(column)]);
    if (width <= 0)
        return {};
    std::vector<unsigned char> cell(size_t(width), 0);
    pane->Frad.CopyToBuffer(reinterpret_cast<char*>(cell.data()), 0, 1, uint64_t(column), width, false);
    if (ColumnBaseTypeOf(type) == BaseText) {
        // Text is cut at its first zero byte: a, b, 0, 0 becomes ab. If the very first byte is
        // zero, that one byte is kept, and the preview recognises a single zero as blank text.
        // Without a zero nothing is cut.
        const auto end = std::find(cell.begin(), cell.end(), 0);
        cell.erase(end == cell.begin() ? cell.begin() + 1 : end, cell.end());
    }
    return cell;
}

// Writes a column's format and tells the data sheet pane; one undo step
// runs it for each direction.
void CsWriteColumnFormat(const std::string& sheet, int column, const ColumnFormat& format)
{
    // The sheet is looked up by name on each run because undo and redo can come long after the
    // page has closed. If the sheet is gone or has fewer columns by then, nothing is written.
    SheetManager* sheets = SMGR();
    DataSConfig* config = sheets ? sheets->GetDSheetP(sheet) : nullptr;
    if (!config || column < 0 || size_t(column) >= config->ColFormat.size())
        return;
    config->ColFormat[size_t(column)] = format;
    if (AppCore::PMPTR)
        AppCore::PMPTR->SendAppMessage("TUI", "DF_ColumnFormat", {sheet});
}

void CsPublish(ConditionFormatPPGData& d)
{
    // The key contains the column reference, so pages open for different columns publish under
    // different names. The colours sent are the page's working ones, whether or not OK follows.
    SetCurrentTheme(d.ThemeUI.colors, d.SecondaryColors, d.ThemeUI.blend, "ConditionFormatPPG_" + d.ColumnRef);
}

// The colour pages were given addresses inside this page's data, so they are closed before the
// page itself is removed.
void CsCloseWithSubPages(PropertyPage& page)
{
    CloseSubPages(page);
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

} // namespace

// Starts the sample time at the present, so a date code still has something to show when the
// column offers no usable value.
ConditionFormatPPGData::ConditionFormatPPGData() { SampleTime.Now(); }

bool ConditionFormatPPGData::EnterFormulaFocus() { return CsEnterChartField(0x400 | 0x800 | 0x80 | 0x20, SheetName); }
bool ConditionFormatPPGData::ExitFormulaFocus(bool cancel) { return CsExitChartField(cancel, Formula); }
bool ConditionFormatPPGData::EnterReferenceFocus()
{
    return CsEnterChartField(0x400 | 0x800 | 0x1 | 0x4 | 0x10, SheetName);
}
bool ConditionFormatPPGData::ExitReferenceFocus(bool cancel) { return CsExitChartField(cancel, Reference); }

bool ConditionFormatPPGData::ValidateFormatKey(unsigned& key)
{
    // Codes below 32 are control characters in ASCII and leave the flag alone. The key itself is
    // passed on unchanged; the preview is rebuilt later by the draw function, which reads the
    // field's current text.
    if (key >= 32)
        PreviewDirty = true;
    return true;
}

bool ConditionFormatPPGData::ExitFormatKey(bool)
{
    PreviewDirty = true;
    return true;
}

// Works in two stages: it picks a sample text from the column's first cell, then runs the format
// code over it. The sample is chosen once, while SampleText is empty, so later calls for a new
// code repeat the second stage alone.
void ConditionFormatPPGData::UpdateCellPreview()
{
    const int base = ColumnBaseTypeOf(SampleType);
    if (SampleText.empty()) {
        if (SampleType == TypeDatetime) {
            // If the cell is missing or null, SampleTime keeps the present time set by the
            // constructor.
            int64_t v = 0;
            if (CsReadCell(SampleCell, v) && v != kCsNullBig)
                SampleTime.FromDatetime64_ns(v);
            SampleSpec.Set("");
            SampleText = SampleSpec.DatetimeToString(SampleTime);
        } else if (base == BaseInt) {
            int32_t v = 0;
            // The placeholder is set first and replaced when a real value can be read, so a null
            // or missing cell needs no branch of its own.
            SampleText = "123";
            if (CsReadCell(SampleCell, v) && v != kCsNullInt) {
                SampleText = SLib::STR_FromNum(int(v));
                SampleTime.FromDatetime64_ns(v);
            }
        } else if (base == BaseBigInt) {
            int64_t v = 0;
            SampleText = "1234567";
            if (CsReadCell(SampleCell, v) && v != kCsNullBig) {
                SampleText = SLib::STR_FromNum(long(v));
                SampleTime.FromDatetime64_ns(v);
            }
        } else if (base == BaseFloat) {
            uint32_t bits = 0;
            SampleText = "123.456";
            // A null float has all bits set, which is a NaN. It is compared as an integer because
            // a NaN is unequal even to itself, so a float comparison could not find it.
            if (CsReadCell(SampleCell, bits) && bits != UINT32_MAX) {
                float v = 0;
                std::memcpy(&v, &bits, sizeof v);
                SampleText = SLib::STR_FromNum(v);
                // The number is also read as an Excel date serial, so that a date code typed for a
                // numeric column previews a matching date.
                SampleTime.FromExcelTime(v);
            }
        } else if (base == BaseBigFloat) {
            uint64_t bits = 0;
            SampleText = "123.456789";
            if (CsReadCell(SampleCell, bits) && bits != UINT64_MAX) {
                double v = 0;
                std::memcpy(&v, &bits, sizeof v);
                SampleText = SLib::STR_FromNum(v);
                SampleTime.FromExcelTime(v);
            }
        } else {
            SampleText = "Example Text";
            // A single zero byte is what CsSampleCellOf leaves of a blank text cell, so the
            // example text stays in that case.
            if (!SampleCell.empty() && !(SampleCell.size() == 1 && SampleCell[0] == 0))
                SampleText.assign(SampleCell.begin(), SampleCell.end());
        }
    }
    PreviewText = SampleText;
    // Besides loading the code, Set tells whether it is a date code. That decides between printing
    // SampleTime and running the general formatter over SampleText.
    const bool isDate = SampleSpec.Set(Code);
    bool done = false;
    if (!Code.empty()) {
        if (isDate) {
            PreviewText = SampleSpec.DatetimeToString(SampleTime);
            done = true;
        } else {
            int colour = 0;
            bool hasColour = false, ok = false;
            std::string out;
            Formatter.ApplyFormat(SampleText, Code, out, colour, hasColour, ok);
            // When the formatter rejects the code, for example while it is half typed, done stays
            // false and the default form below is shown.
            if (ok) {
                PreviewText = out;
                PreviewColour = hasColour ? colour : 0;
                done = true;
            }
        }
    }
    // Without a usable code, float columns are parsed back from the sample text and printed with
    // their default precision. Integer and text columns keep the sample as it is.
    if (!done) {
        if (SampleType == TypeDatetime)
            PreviewText = SampleSpec.DatetimeToString(SampleTime);
        else if (base == BaseFloat)
            PreviewText = SLib::STR_FromNum(std::strtof(SampleText.c_str(), nullptr), 0, 6, 6);
        else if (base == BaseBigFloat)
            PreviewText = SLib::STR_FromNum(std::strtod(SampleText.c_str(), nullptr), 0, 12, 15);
    }
    if (PreviewInput) {
        PreviewInput->text = PreviewText;
        PreviewInput->format.textColour = PreviewColour;
    }
    PreviewDirty = false;
}

void OpenConditionFormatPPG(const std::string& sheet, int column)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // A column has at most one page: if one is already open for the same sheet and column it is
    // raised, and its unsaved edits stay.
    for (int open : GetPpgIndexes(kCsPageName)) {
        const PropertyPage& page = manager->Pages()[size_t(open)];
        if (page.subject == sheet && CsSubject(page) == column) {
            manager->MovePPGToTop(open);
            return;
        }
    }
    const glm::vec2 window = PageWindowSize();
    // Centres a 350 by 350 page: in a window 1000 wide its left edge is at (1000 - 350) / 2 = 325.
    // The init function later replaces the height with one that fits the rows.
    PropertyPage& page =
        manager->AddPPG(kCsPageName, true, {(window.x - 350.0f) / 2, (window.y - 350.0f) / 2}, {350.0f, 350.0f});
    // The sheet name and the column index identify the page in every later step, and the init
    // function reads both, so they must be set before it runs.
    page.subject = sheet;
    page.intValues = {column};
    page.InitFunction = &InitConditionFormatPPG;
    page.ExitFunction = &ExitConditionFormatPPG;
    page.DrawFunction = &DrawConditionFormatPPG;
    page.UpdateFunction = &UpdateConditionFormatPPG;
}

void InitConditionFormatPPG(PropertyPage& page)
{
    auto* d = new ConditionFormatPPGData;
    // The data and an empty form are attached before the sheet is checked. After an early return
    // Built is still false, and the draw function does nothing for such a page.
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "1";
    form->paddingTopText = form->paddingBottomText = "5";
    SheetManager* sheets = SMGR();
    DataSConfig* config = sheets ? sheets->GetDSheetP(page.subject) : nullptr;
    const int c = CsSubject(page);
    // A column outside the sheet's lists shows the empty page, as a missing sheet does.
    if (!config || c < 0 || size_t(c) >= config->ColFormat.size() || size_t(c) >= config->ColTypes.size())
        return;
    const ColumnFormat& f = config->ColFormat[size_t(c)];
    // The fields edit these copies, which is why Cancel has nothing to restore.
    d->SheetName = page.subject;
    d->Formula = f.Formula;
    d->Reference = f.Reference;
    d->Code = f.Code;
    // The stored index counts from 0 and the column letters from 1, so column 0 of a sheet named
    // Sheet1 gives Sheet1!A:A.
    const std::string letters = Coordinate::GetA1Col(c + 1, 1);
    d->ColumnRef = d->SheetName + "!" + letters + ":" + letters;

    UILib::UIFormHeader* header = UILib::AddHeader(*form, d->ColumnRef);
    header->format.fontIndex = GetGeneralFont("headerS");
    header->marginLeftText = header->marginRightText = "15";
    UILib::AddSpacer(*form, "5");
    CsSectionHeader(*form, "Conditional Formatting");
    UILib::AddSpacer(*form, "9");
    UILib::UIFormLabeledTextInput* formula = CsChartField(*form, d->FormulaInput, d->Formula, "Formula");
    // The callbacks hold the bare data pointer, so the form must not call them after the data has
    // been deleted.
    formula->inner.EnterFocus = [d] { return d->EnterFormulaFocus(); };
    formula->inner.ExitFocus = [d](bool cancel) { return d->ExitFormulaFocus(cancel); };
    UILib::AddSpacer(*form, "9");
    // ShownTheme is the copy the draw function compares against, so it starts equal to the colours
    // on show and opening the page does not count as a change.
    d->ShownTheme = f.Theme.size() == 4 ? std::vector<int>(f.Theme.begin(), f.Theme.end()) : DefaultConditionTheme;
    d->ThemeUI.colors = d->ShownTheme;
    // The draw function recognises the buttons by these exact texts, so a label changed here must
    // be changed there too.
    d->ThemeUI.buttonLabels = {"Color Presets", "Flip", "Auto Blend"};
    d->ThemeUI.heightText = "130";
    d->ThemeUI.marginLeftText = d->ThemeUI.marginRightText = "15";
    // The form is given the address of a member of the page data, so the data must last as long as
    // the form uses it.
    form->AddCustomItem(&d->ThemeUI);
    d->Built = true;
    UILib::AddSpacer(*form, "9");

    CsSectionHeader(*form, "Number Formatting");
    UILib::AddSpacer(*form, "9");
    UILib::UIFormLabeledTextInput* code = UILib::AddLabeledTextInput(*form, d->Code, "Format Code");
    code->heightText = "25";
    code->marginLeftText = code->marginRightText = "15";
    code->label.format.fontIndex = BaseFontB();
    code->label.align = {0.0f, 0.45f};
    code->label.marginRightText = "5";
    code->inner.fillWeight = 1.0f;
    code->inner.format.fontIndex = GetCodeFont("");
    code->inner.format.outlineWidth = 1.0f;
    code->inner.format.outlineColour = 0xABABAB;
    code->inner.ValidateKey = [d](unsigned& key) { return d->ValidateFormatKey(key); };
    code->inner.ExitFocus = [d](bool commit) { return d->ExitFormatKey(commit); };
    // Kept so the draw function can read the text while it is still being typed and so clearing
    // can empty the field.
    d->CodeInput = &code->inner;
    UILib::AddSpacer(*form, "9");
    d->SampleType = config->ColTypes[size_t(c)];
    d->SampleCell = CsSampleCellOf(d->SheetName, c, d->SampleType);
    UILib::UIFormLabeledText* preview = UILib::AddLabeledText(*form, "", "Preview");
    preview->placement = UILib::UIFormLabeledItem::LabelAbove;
    preview->marginLeftText = preview->marginRightText = "15";
    preview->label.format.fontIndex = BaseFontB();
    preview->inner.heightText = "40";
    preview->inner.format.fontIndex = GetCodeFont("");
    preview->inner.format.outlineWidth = 1.0f;
    preview->inner.format.outlineColour = 0xABABAB;
    preview->inner.align = {0.5f, 0.5f};
    preview->inner.wrap = true;
    // Set before the first UpdateCellPreview call, which would otherwise have no item to write its
    // text and colour to.
    d->PreviewInput = &preview->inner;
    d->UpdateCellPreview();
    UILib::AddSpacer(*form, "9");

    if (d->SampleType == 7) { // IMAGE
        CsSectionHeader(*form, "Image Category Column");
        // Stays null for other column types, and the draw function takes that as having no
        // reference field to check.
        d->ImageOpen = &d->ImageOpenFlag;
        UILib::AddSpacer(*form, "9");
        UILib::UIFormLabeledTextInput* reference = CsChartField(*form, d->ReferenceInput, d->Reference, "Reference");
        reference->inner.EnterFocus = [d] { return d->EnterReferenceFocus(); };
        reference->inner.ExitFocus = [d](bool cancel) { return d->ExitReferenceFocus(cancel); };
        UILib::AddSpacer(*form, "9");
    }
    // An empty spacer with a fill weight takes up the spare height and keeps the buttons at the
    // bottom edge.
    UILib::AddSpacer(*form, std::string())->fillWeight = 1.0f;
    UILib::UIForm* buttons = UILib::InsertForm(*form, -1, 3);
    buttons->scrollable = false;
    buttons->heightText = "27";
    buttons->marginLeftText = buttons->marginRightText = "15";
    CsDialogButton(*UILib::AddTextButton(*buttons, d->OKPressed, "OK"), true);
    UILib::AddSpacer(*buttons, "10");
    CsDialogButton(*UILib::AddTextButton(*buttons, d->CancelPressed, "Cancel"), false);
    UILib::AddSpacer(*buttons, std::string())->fillWeight = 1.0f;
    UILib::UIFormTextButton* clear = UILib::AddTextButton(*buttons, d->ClearPressed, "Clear Formatting");
    clear->heightText = "25";
    clear->format.outlineWidth = 0.0f;
    clear->hoverFormat.textColour = 0x0078D7;
    clear->pressedFormat.textColour = 0x0056B5;
    // Measured last, when every row is in place, so an image column gets a taller page for its
    // extra field.
    page.size = {350.0f, form->GetAutoDim().y + 40.0f};
}

// Draws the form, then deals with what the user did. Most branches return after one event, so a
// frame handles a single change, and publish sends the theme out if that event set changed.
void DrawConditionFormatPPG(PropertyPage& page, float, float)
{
    ConditionFormatPPGData* d = CsDataOf(page);
    if (!d || !page.form || !d->Built)
        return;
    DrawPageForm(page, kCsFocusName);
    bool changed = false;
    const auto publish = [&] {
        if (changed)
            CsPublish(*d);
    };
    std::vector<int>& colours = d->ThemeUI.colors;
    if (*d->FormulaOpen) {
        // The colours can be altered from outside this function, since the colour page opened
        // below writes through an address into this list. Comparing with the last shown copy is
        // how such an edit is noticed.
        if (colours != d->ShownTheme) {
            d->ShownTheme = colours;
            changed = true;
            return publish();
        }
        const std::string pressed = d->ThemeUI.pressedButton;
        if (pressed == "Color Presets") {
            const float mouseY = ImGui::GetCurrentContext() ? ImGui::GetIO().MousePos.y : 0.0f;
            OpenThemePresetsPPG(page, d->ColumnRef, "", colours, d->SecondaryColors, {-1.0f, mouseY - 81.0f}, 0);
            changed = true;
            return publish();
        }
        if (pressed == "Flip" || pressed == "Auto Blend") {
            if (pressed == "Flip")
                FlipColorTheme(colours);
            else
                AutoBlendColorTheme(colours);
            // Updating the shown copy together with the colours keeps the comparison above from
            // reporting the same edit again in the next frame.
            d->ShownTheme = colours;
            changed = true;
            return publish();
        }
        if (d->FormulaInput.CheckEvents(page, changed)) {
            // An event that changed nothing, such as one that only moves the focus, still ends the
            // frame here but publishes nothing.
            if (!changed)
                return;
            return publish();
        }
        for (size_t i = 0; i < d->ThemeUI.clicked.size() && i < colours.size(); ++i)
            if (d->ThemeUI.clicked[i]) {
                // The colour page gets the address of the entry itself, so its choice lands in
                // this list. The list must not be resized while that page is open.
                OpenSelectColorPPG(page, &colours[i], nullptr, ": " + d->ColumnRef, int(i));
                // The click is reset by hand, or the colour page would be opened again in each
                // following frame.
                d->ThemeUI.clicked[i] = false;
                changed = true;
                return publish();
            }
    }
    if (*d->NumberOpen && d->PreviewDirty) {
        // While the field has the focus its newest text is in the input's map, so the code is
        // taken from there; otherwise d->Code is already current.
        if (d->CodeInput)
            d->Code = d->CodeInput->focus ? d->CodeInput->map.GetText() : d->Code;
        d->UpdateCellPreview();
    }
    if (d->ImageOpen && *d->ImageOpen && d->ReferenceInput.CheckEvents(page, changed))
        return publish();
    if (d->OKPressed) {
        SheetManager* sheets = SMGR();
        DataSConfig* config = sheets ? sheets->GetDSheetP(page.subject) : nullptr;
        const int c = CsSubject(page);
        // The column is checked again because the sheet may have changed since the page opened. If
        // it no longer exists, OK closes the page without writing.
        if (config && c >= 0 && size_t(c) < config->ColFormat.size()) {
            // Both versions start from what the sheet holds now, so members of the format that
            // this page does not edit pass through unchanged and undo returns to exactly this
            // state.
            const ColumnFormat before = config->ColFormat[size_t(c)];
            ColumnFormat after = before;
            after.Formula = d->Formula;
            after.Theme.assign(colours.begin(), colours.end());
            after.Reference = d->Reference;
            after.Code = d->Code;
            const std::string sheet = page.subject;
            // Sheet name, column and formats are captured by value, because the step can run again
            // after the page and its data are gone.
            const AppCore::UndoManager::Action step{[sheet, c, after] { CsWriteColumnFormat(sheet, c, after); },
                                                    [sheet, c, before] { CsWriteColumnFormat(sheet, c, before); }};
            if (AppCore::PMPTR)
                AppCore::PMPTR->undoManager.Exec(step);
            else
                step.first();
        }
        CsCloseWithSubPages(page);
    } else if (d->CancelPressed) {
        CsCloseWithSubPages(page);
    } else if (d->ClearPressed) {
        // Clearing touches the page's copies and its fields; the sheet keeps its stored format
        // until OK is pressed.
        d->Formula.clear();
        d->ShownTheme = colours = DefaultChartColorTheme;
        d->Code.clear();
        // The field's own text is emptied too. With the focus still in it, the next preview update
        // would otherwise read the old code back into d->Code.
        if (d->CodeInput)
            d->CodeInput->map.Set("");
        d->UpdateCellPreview();
        changed = true;
    }
    publish();
}

int UpdateConditionFormatPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    if (message == "Close") {
        CloseSubPages(page);
        return 1;
    }
    // The message counts as handled for any sheet, but the page closes only if its own sheet was
    // deleted.
    if (message == "DeleteSheet") {
        if (!arguments.empty() && arguments[0] == page.subject)
            CsCloseWithSubPages(page);
        return 1;
    }
    if (message == "RenameSheet") {
        // Both copies of the name must follow the rename: the subject is what OK looks the sheet
        // up by, and SheetName is what the chart input receives as its source sheet.
        if (arguments.size() >= 2 && arguments[0] == page.subject) {
            page.subject = arguments[1];
            if (ConditionFormatPPGData* d = CsDataOf(page))
                d->SheetName = arguments[1];
        }
        return 1;
    }
    return 0;
}

void ExitConditionFormatPPG(PropertyPage& page)
{
    // The focus is dropped while the data still exists, because leaving a field runs callbacks
    // that use it. Deleting first would leave them with a dangling pointer.
    if (page.form && page.form->GetFocus())
        page.form->SetFocus(false, 1, true);
    DeleteFormAndData<ConditionFormatPPGData>(page);
}

} // namespace Blocks
