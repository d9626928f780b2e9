// The "Column Settings" page of one data sheet column: its conditional-format
// formula and colour theme, its number or date format code with a preview of
// a sample cell, and for image columns the category reference. OK writes the
// column's format and tells the data sheet pane ("DF_ColumnFormat").
#pragma once

#include <string>
#include <vector>

#include "data/values/IO_Datetimes.h"
#include "interaction/layer/ColorWidgets.h"
#include "pages/frame/PageWidgets.h"
#include "data/values/FormatCode.h"

namespace UILib {
class UIFormText;
class UIFormTextInput;
} // namespace UILib

namespace Blocks {

class PropertyPage;

// The colours a column starts with when its theme does not hold four.
extern const std::vector<int> DefaultConditionTheme; // 0xFFFFFF, 0xFBB9BC, 0xF8696B, 0xF73741

class ConditionFormatPPGData {
public:
    std::string SheetName;
    std::string ColumnRef;
    // Every section of the page is shown open.
    bool FormulaOpenFlag = true, NumberOpenFlag = true, ImageOpenFlag = true;
    bool* FormulaOpen = &FormulaOpenFlag;
    std::string Formula;
    LabeledTextInput FormulaInput;
    ColorTemplateUI ThemeUI; // added to the form, kept here
    bool Built = false;      // the form was built for a column
    std::vector<int> ShownTheme;
    std::vector<int> SecondaryColors{-1, -1};
    bool* ImageOpen = nullptr;
    std::string Reference;
    LabeledTextInput ReferenceInput;
    bool* NumberOpen = &NumberOpenFlag;
    std::string Code;
    UILib::UIFormTextInput* CodeInput = nullptr;
    int SampleType = 0;
    std::vector<unsigned char> SampleCell;
    std::string SampleText;
    std::string PreviewText;
    UILib::UIFormText* PreviewInput = nullptr;
    int PreviewColour = 0;
    bool PreviewDirty = false;
    IO_Datetimes::DateTime SampleTime;
    IO_Datetimes::DateTimeSpec SampleSpec;
    FormatCode Formatter;
    bool OKPressed = false, CancelPressed = false, ClearPressed = false;

    ConditionFormatPPGData();
    ConditionFormatPPGData(const ConditionFormatPPGData&) = delete;
    ConditionFormatPPGData& operator=(const ConditionFormatPPGData&) = delete;

    bool EnterFormulaFocus();
    bool ExitFormulaFocus(bool cancel);
    bool EnterReferenceFocus();
    bool ExitReferenceFocus(bool cancel);
    bool ValidateFormatKey(unsigned& key);
    bool ExitFormatKey(bool);
    // Makes the sample text once, then shows the sample in Code.
    void UpdateCellPreview();
};

// Opens the page for a sheet and a stored column, or raises the page already
// open for them.
void OpenConditionFormatPPG(const std::string& sheet, int column);
void InitConditionFormatPPG(PropertyPage& page);
void DrawConditionFormatPPG(PropertyPage& page, float width, float height);
int UpdateConditionFormatPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitConditionFormatPPG(PropertyPage& page);

} // namespace Blocks
