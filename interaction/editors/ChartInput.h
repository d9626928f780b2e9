// The one editor behind the typed text fields of the property pages (form
// inputs in mode 3): it edits the UI library's active single-line input in
// place, colours formulas, writes sheet references picked on the visible
// sheets into the text, and checks the text against the field's rules when
// the field is left.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>
#include <imgui_internal.h>

#include "formula/parse/FormulaParser.h"
#include "formula/parse/ParseD.h"
#include "ui/text/TextMap.h"

namespace AppCore {
class TUI_PaneBase;
class SheetStateBase;
} // namespace AppCore

namespace UILib {
struct UILibContext;
} // namespace UILib

namespace Blocks {

class Coordinate;
class SheetStateDataWS;

// What a field accepts; bits of ChartInput::Rules.
enum ChartInputRules : uint32_t {
    OneDimLinks = 0x001,
    TwoDimLinks = 0x002,
    SingleLink = 0x004,
    NumberValues = 0x008,
    TextValues = 0x010,
    FreeText = 0x020,
    DateValues = 0x040,
    Formulas = 0x080,
    SheetLinks = 0x100,
    LiveSheetLinks = 0x200,
    PythonFrameLinks = 0x400,
    LiveFrameLinks = 0x800,
};

// What a text is (ChartInput::InputKind), decided by the syntax pass.
enum ChartInputType : int { AnyInput = 0, LinkInput = 1, ListInput = 2, TextInput = 3, FormulaInput = 4 };

// What the chart input needs of the panes built above it. Until it is
// installed no worksheet record is found for a pane.
struct ChartInputLinks {
    std::function<SheetStateDataWS*(AppCore::TUI_PaneBase*)> worksheetRecord;
};

class ChartInput {
public:
    ChartInput();
    ~ChartInput();
    ChartInput(const ChartInput&) = delete;
    ChartInput& operator=(const ChartInput&) = delete;

    bool IsFocused() const { return Focused; }
    bool ArrowFocused() const { return ArrowFocus; }
    void AddChartRule(uint32_t bits) { Rules |= bits; }
    void SetSourceSheet(const std::string& name) { SourceSheet = name; }
    // True when every bit given is set (also for none).
    bool IsValidRule(uint32_t bits) const { return (Rules & bits) == bits; }
    void SetArrowFocus(bool on);

    // Starts or switches editing; false when the field being left is refused.
    // The text and rect are the caller's, and must outlive the editing.
    bool EnterFocus(std::string name, std::string* text, ImRect* rect, int font);
    // The same for the UI library's active input of the current UI context.
    // Its text and rect live in that context: once the context is gone (its
    // window closed) the editing ends without reading them again.
    bool EnterActiveInput();
    // True while a field is edited and its text and rect are still there; a
    // field whose UI context has gone ends the editing here.
    bool HasField();
    // Attaches or detaches a field without committing, copying or laying out.
    void SetInputFocus(std::string name, bool on, std::string* text, ImRect* rect, int font);
    void ExitFocus();
    void Draw();
    void ProcessInput();
    void DrawOverlay();

    // Colours the text map and decides InputKind; true for a text after "=".
    bool ParseFormulaSyntax(UILib::TextMap& map, bool drawHighlights);
    // The rules as a sentence fragment for the messages.
    std::string GetRulesDescription(ChartInputType type) const;
    // Checks the text on leaving; true when accepted (the input is then idle).
    bool ProcessExit(bool cancel);

    // References picked on the sheets.
    bool InitDragLinkCord();
    void UpdateDragLinkText(SheetStateDataWS& sheet);
    void UpdateDragLinkText(AppCore::SheetStateBase& sheet);
    void DrawLinkAnimation();
    void ExitLinkMode();

    static ChartInputLinks links;

    std::string InputName;
    std::string* EditText = nullptr;
    ImRect* EditRect = nullptr;
    int FontIndex = 0;
    float FontScale = 1.0f;
    bool Focused = false;
    int InputKind = AnyInput;
    uint32_t Rules = 0;
    std::string OriginalText;
    std::array<bool, 4> PaneSheetFlags{false, false, false, false};
    FormulaParser Parser;
    ParseD Parsed;
    std::string SourceSheet;
    std::string LastLinkText;
    int LastLinkCaret = -1;
    std::string LinkPrefix;
    std::string LinkSuffix;
    bool LayoutRebuilt = false;
    bool SyntaxColoured = false;
    UILib::TextMap EditMap;
    std::string TypedText;
    float ScrollX = 0.0f;
    int PrevCaret = -1;
    int Caret = -1;
    bool CaretAtSelStart = false;
    bool ArrowFocus = false;
    UILib::TextFormat EditFormat;
    std::vector<UILib::UITextSelection> SavedSelections;
    // The UI context holding the edited field (null for a caller's own
    // field), and its serial, told apart from a later one at that address.
    UILib::UILibContext* FieldContext = nullptr;
    uint64_t FieldSerial = 0;

private:
    bool EnterField(std::string name, std::string* text, ImRect* rect, int font, UILib::UILibContext* owner);
    void SetIgnoredKeys();
    void ResetLinkState();
    bool Reject(const std::string& message);
    bool Accept();
    bool CheckValueList();
    bool CheckLinkList();
    bool CheckFormula();
    // A reference of the syntax pass: the caret's becomes its sheet's link,
    // and its box is drawn on its sheet when that is shown.
    void ShowReference(Coordinate& reference, int kind, int colour, bool onCaret, bool drawHighlights);
    // The worksheet record of a pane, when it is a worksheet pane.
    SheetStateDataWS* WorksheetOf(AppCore::TUI_PaneBase* pane) const;
    // Writes "=" + prefix + reference + suffix and puts the caret behind it.
    void WriteLinkReference(std::string reference, const std::string& sheetName);
};

// Characters a token of the syntax pass covers in the edited text: its text,
// and its quotes for quoted texts (a token that is only its own quote
// character covers the two quotes).
int ChartTokenSpan(int kind, const std::string& text);

// The process's chart input, or null before one is installed.
ChartInput* CHI();
void SetCHI(ChartInput* input);

// The enter functions a form input gets as its EnterFocus hook: each adds
// its rule set and starts editing the UI library's active input.
bool EnterChartInputFocus_Txt();
bool EnterChartInputFocus_1DTxt();
bool EnterChartInputFocus_1DNum();
bool EnterChartInputFocus_2DNum();
bool EnterChartInputFocus_2DAny();
bool EnterChartInputFocus_1DLiveDate();
bool EnterChartInputFocus_1DLiveAny();
bool EnterChartInputFocus_LiveEqn();
bool EnterChartInputFocus_2DLiveSS();
bool EnterChartInputFocus_1DAny();
// The ExitFocus hook: ProcessExit of the process's chart input.
bool ExitChartInputFocus(bool cancel);

} // namespace Blocks
