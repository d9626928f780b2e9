// The "Format Cells" page: the number format code of the selected worksheet
// cells as a type (General, Number, Date & Time, Custom) with its controls,
// the code they compose and a preview of the active cell in it. OK sends the
// code to the worksheet pane, which applies it to its selection as one undo
// step.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace UILib {
class UIFormComboBox;
class UIFormText;
class UIFormTextInput;
class UIFormTextButton;
} // namespace UILib

namespace Blocks {

class PropertyPage;

// The date and time patterns the page offers, row for row: the examples on
// the buttons and the codes they apply, in a US and a UK variant.
constexpr int kDatePatternRows = 22;
extern const std::vector<std::string> DTFormatsUS;
extern const std::vector<std::string> DTFormatsUK;
extern const std::vector<std::string> DateCodesUS;
extern const std::vector<std::string> DateCodesUK;

// Decimal places stop here: a larger count composes this many.
constexpr int kMaxDecimalPlaces = 30;

// The number code of the Number type's controls: "0", "#,##0.00",
// "$#,##0.00;[Red]($#,##0.00)" ... decimalsText that is not a plain number
// gives no decimals.
std::string ComposeNumberCode(const std::string& decimalsText, bool comma, bool dollar, bool redNegative,
                              bool bracketNegative);
// The decimal places a finished "Decimal Places" edit leaves: the previous
// count for an empty or non-numeric text, else the whole part of the
// number, within 0 and kMaxDecimalPlaces.
int ReadDecimalPlaces(const std::string& text, int previous);

struct NumberFormatPPGData {
    int ExitMode = -1; // -1 keep (rebuild or frame close), 0 Cancel, 1 OK
    std::vector<std::string> Types{"General", "Number", "Date & Time", "Custom"};
    UILib::UIFormComboBox* TypeCombo = nullptr;
    int Type = 0;
    std::vector<std::string> Locales{"English - United States", "English - United Kingdom"};
    UILib::UIFormComboBox* LocaleCombo = nullptr;
    int Locale = 0;
    const std::vector<std::string>* DTFormats = &DTFormatsUS;
    const std::vector<std::string>* DateCodes = &DateCodesUS;
    std::string PreviewText = "123.34";
    UILib::UIFormText* PreviewItem = nullptr;
    std::string Code;
    UILib::UIFormText* CodeItem = nullptr;
    UILib::UIFormTextInput* CustomInput = nullptr;
    int Decimals = 2;
    std::string DecimalsText;
    UILib::UIFormTextInput* DecimalsInput = nullptr;
    bool DecimalsEditing = false;
    bool PrevComma = false, Comma = false;
    bool PrevRedNegative = false, RedNegative = false;
    bool PrevBracketNegative = false, BracketNegative = false;
    bool PrevDollar = false, Dollar = false;
    int Recompose = -1; // 1: the next GetFormatString composes from the controls
    int DateIndex = 0;
    std::array<bool, kDatePatternRows> PatternPressed{};
    std::array<UILib::UIFormTextButton*, kDatePatternRows> PatternButtons{};
    bool OkPressed = false, CancelPressed = false;
};

// Opens the page centred in the window (at least 50 pixels from its top
// left); an open page is left as it is.
void OpenNumberFormatPPG();
void InitNumberFormatPPG(PropertyPage& page);
void DrawNumberFormatPPG(PropertyPage& page, float width, float height);
int UpdateNumberFormatPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitNumberFormatPPG(PropertyPage& page);

// The page's code for its current choices (composing once when asked to).
std::string GetFormatString(PropertyPage& page);
// Stores the code, shows it and renders the active value in it.
void CalculatePreview(PropertyPage& page);

} // namespace Blocks
