// Syntax classes and editor elements shared by the text editors, and the four
// built-in colour schemes that give each of them its colours. A UI context
// loads the default scheme when it is created.
#pragma once

#include <string>
#include <vector>

namespace UILib {

// Syntax classes; a colour scheme holds one entry per class in this order.
enum UISyntaxClass : int {
    UISyntaxUncast = 0,
    UISyntaxOperator = 1,
    UISyntaxDelimiter = 2,
    UISyntaxInt = 3,
    UISyntaxFloat = 4,
    UISyntaxUnquoted = 5,
    UISyntaxSingleQuote = 6,
    UISyntaxDoubleQuote = 7,
    UISyntaxComment = 8,
    UISyntaxKeyword = 9,
    UISyntaxType = 10,
    UISyntaxBracket = 11,
    UISyntaxFunctionName = 12,
    UISyntaxSheetFormula = 13,
    UISyntaxSheetFInput = 14,
    UISyntaxSheetFIError = 15,
    UISyntaxCustomSelect = 16,
    UISyntaxClassCount = 17,
};

// Editor elements; a colour scheme holds one entry per element in this order.
enum UIEditorElement : int {
    UIEditorActiveCursor = 0,
    UIEditorInactiveCursor = 1,
    UIEditorActiveHighlight = 2,
    UIEditorInactiveHighlight = 3,
    UIEditorActiveInstance = 4,
    UIEditorInactiveInstance = 5,
    UIEditorTextBox = 6,
    UIEditorTextRow = 7,
    UIEditorOutputHighlight = 8,
    UIEditorCellLabel = 9,
    UIEditorCellEditMode = 10,
    UIEditorCellSelectedMode = 11,
    UIEditorCellHighlighted = 12,
    UIEditorNotebookBackground = 13,
    UIEditorSearchTerm = 14,
    UIEditorElementCount = 15,
};

// Upper-case names ("UNCAST" ... "CUSTOM SELECT", "ACTIVE CURSOR" ...
// "SEARCH TERM"); empty outside the range.
std::string UISyntaxClassName(int syntaxClass);
std::string UIEditorElementName(int element);

// The built-in schemes: "Default", "Sublime", "VS Code", "Spreadsheet".
const std::vector<std::string>& UISchemeNames();
// Loads a built-in scheme into the current context, replacing both tables
// whole; any other name (case and blanks count) leaves the context as it was.
void UISetScheme(std::string name);

} // namespace UILib
