// The worksheet cell editor: edits the active cell of a worksheet pane over
// the cell or in the formula bar, keeps both texts in step, and commits a
// value or a checked formula (recalculated, saved, undoable) or cancels.
//
// The edited text is the active record's value (Blocks::ActiveValue); the
// two text maps lay it out over the cell and in the formula bar.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "app/HubSeams.h"
#include "formula/parse/FormulaParser.h"
#include "formula/parse/ParseD.h"
#include "ui/text/UITextMap.h"
#include "ui/text/UIWholeTextEdit.h"

namespace AppCore {
class SheetStateBase;
}

namespace DASHEVAL {
class EvalSpec;
}

namespace Blocks {

class SheetStateDataWS;

enum class PrimaryCellFocus : int32_t { Cell = 0, FormulaBar = 1 };

class CellInput : public AppCore::FrameHooks {
public:
    struct AutoCompleteState {
        static constexpr unsigned arrowUpKeyCode = 265;
        static constexpr unsigned arrowDownKeyCode = 264;
    };

    CellInput();
    ~CellInput() override;

    // The hub's per-frame hooks: the frame starts with no ended edit.
    void PreRenderSetup() override;
    void PostRenderSetup() override {}

    bool CellIsFocused() const { return Focused; }
    bool CellIsFormula() const { return Formula; }
    bool ArrowFocused() const { return PrimaryFocus == PrimaryCellFocus::FormulaBar || ArrowFocus; }
    std::string CellExitSheet() const { return ExitSheet; }
    std::string GetSourceSheet() const { return SourceSheet; }
    std::array<long, 2> GetSourceCell() const { return SourceCell; }
    void RenameSourceSheet(const std::string& from, const std::string& to);
    void SyncSourcePane(int slot);

    void SwitchInputFocus(PrimaryCellFocus focus);
    void SetInputFocus(int slot, bool take, PrimaryCellFocus focus);
    void SetArrowFocus(bool on);
    void EnterFocus(int slot, PrimaryCellFocus focus, const std::string& sheet);
    // An edit that typing started: the typed text replaces the cell's, as the
    // typist means (a click or the formula bar edits the text in place).
    // Escape, and Ctrl+Z in the cell, still bring the old text back.
    void TypeOver();
    void ExitFocus(bool clearActive);
    // Ctrl+Z (back) and Ctrl+Y while a cell is typed into: the typing is
    // taken back to the text the edit began with, or brought back.
    void UndoTyping(bool back);
    // The edit's anchor and caret as places in the whole edited text
    // (whether the maps hold all of it or a window of it).
    std::array<size_t, 2> EditSelection();
    // Escape, Enter from elsewhere and the loss of the keyboard focus.
    void CellInputSync();
    // The frame: sync, then typing into one text and mirroring the other.
    void Draw(bool zoomChanged);
    // Writes the edit: a checked formula or a decoded value. False when the
    // formula is refused (the edit stays open) or the sheet has no pane.
    bool ProcessCellExit(bool scrollBack);
    // The node check of typed formulas: a reference must name a sheet that exists.
    static bool EvalFormulaValidation(int kind, const std::string& token, std::string& message);

    // ---- Formula syntax: colours, reference boxes, the caret's token ----
    // Colours the map's text by token, each reference in its own link colour,
    // and with drawHighlights outlines the references on the visible sheets.
    // True when the text holds a reference (the map is then drawn in its
    // token colours, else in its plain colour).
    bool ParseFormulaSyntax(SheetStateDataWS& state, UILib::UITextMap& map, bool drawHighlights);

    // ---- Function autocomplete and parameter help ----
    void ProcessAutoComplete();
    void HandleDrawAutocomplete(UILib::UITextMap& map);
    void StartupAutoComplete(const std::string& word);
    void DrawAutoCompleteFunctions();
    void StopAutoComplete();
    bool AutoCompleteShowing() const { return AutoCompletePhase == 1 || AutoCompletePhase == 2; }
    bool MouseInAutoCompleteBBox(glm::dvec2 point) const;
    void SetAutocompleteTarget(UILib::UITextMap& map) { AutoCompleteTarget = &map; }
    void NextAutoCompleteSuggestion();
    void PrevAutoCompleteSuggestion();
    void FirstAutoCompleteSuggestion();
    void LastAutoCompleteSuggestion();
    void SelectCurrentAutoCompleteOption();
    void DrawAutocompleteParameterHelp();
    // The help's three texts: the name, "(" and the labels before the
    // argument the caret is in; that argument's label (drawn bold); the rest
    // and ")". False when the caret is in no call of a known function.
    bool ParamHelpTexts(std::array<std::string, 3>& parts, size_t& nameToken);

    // ---- References written by clicking cells ----
    // Where a click on cells puts its reference; false when the click
    // committed the cell instead (the caret stands where no reference fits).
    bool InitDragLinkCord();
    void UpdateDragLinkText(SheetStateDataWS& state);
    void UpdateDragLinkText(AppCore::SheetStateBase& sheet);
    void DrawLinkAnimation();
    void ExitLinkMode();
    bool CaretInLink() const;

    // The whole cells under the in-cell text, painted in the cell's fill.
    void GetFillRect(SheetStateDataWS& state);

    ImRect FillRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    // The formula bar's own text format: top-aligned, in the bar's font at
    // its own zoom, never the cell's fill or alignment.
    UILib::UITextFormat BarFormat;
    uint32_t AutoCompletePhase = 0;
    bool ParamHelpShown = false;
    glm::vec2 AutoCompletePos{0.0f, 0.0f};
    ImRect AutoCompleteRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    float AutoCompleteWidth = 0.0f;
    std::vector<const DASHEVAL::EvalSpec*> Suggestions;
    int64_t AcceptedSuggestion = -1;
    int64_t HighlightedSuggestion = 0;
    int AutoCompleteCaret = 0;
    UILib::UITextMap* AutoCompleteTarget = nullptr;
    std::string SourceSheet;
    std::string SourcePaneName;
    std::array<long, 2> SourceCell{-1, -1};
    int SourcePane = 0;
    std::array<float, 2> SourceScroll{0, 0};
    SheetStateDataWS* SourceState = nullptr;
    PrimaryCellFocus PrimaryFocus = PrimaryCellFocus::Cell;
    bool Focused = false;
    bool Formula = false;
    std::string ExitSheet;
    std::string OriginalValue;
    std::string OriginalFormula;
    // The text the edit began with, and the typing Ctrl+Z took back (Ctrl+Y
    // brings it back).
    std::string EditStartText;
    std::string UndoneTyping;
    bool TypingUndone = false;
    bool SourceVisible = false;
    // Visible slots 0 and 1 show a worksheet; [2], [3]: they show a data sheet.
    std::array<bool, 4> PaneSheetFlags{false, false, false, false};
    FormulaParser Parser;
    ParseD Parsed;
    std::string LastLinkText;
    int LastLinkCaret = -1;
    std::string LinkPrefix;
    std::string LinkSuffix;
    bool LayoutRebuilt = false;
    int PrevCaret = -1;
    int Caret = -1;
    int CaretToken = -1;
    bool ArrowFocus = false;
    // The text over the cell and the text in the formula bar; made on first
    // use, since laying out text needs the UI context.
    UILib::UITextMap& CellMap();
    UILib::UITextMap& BarMap();
    // The message of the last refused formula (the formula-error pop-up's text).
    std::string ErrorMessage;

private:
    // The map typed into: the formula bar's or the cell's.
    UILib::UITextMap& TypedMap();
    // After the typed-into map's input: its caret, and the end of a
    // reference insertion when the caret moved by itself.
    void TrackCaret(UILib::UITextMap& map);
    // The map's colours: the token colours, or the plain colour.
    void ColourMap(UILib::UITextMap& map, bool drawHighlights);
    void InsertAcceptedSuggestion(UILib::UITextMap& map, int wordStart, int caret);
    void WriteLinkText(const std::string& reference, const std::string& sheet);
    void TypeInto(UILib::UITextMap& map, const ImRect& rect, bool zoomChanged);
    // Lays the text out again when the map, the text, its box or its format
    // changed since this mirror laid it out, and draws it without carets when
    // shown.
    void Mirror(UILib::UITextMap& map, const ImRect& rect, bool show, const std::string& text);
    // The format of a map: the cell's, or the formula bar's BarFormat.
    UILib::UITextFormat MapFormat(const UILib::UITextMap& map);
    // A wrapped cell's text is laid out in the map's edit mode at the cell's
    // width; an unwrapped one, and one kept at no place, on one line.
    void SetCellMapMode(bool placed);
    ImRect CellEditRect(SheetStateDataWS& state);
    ImRect BarEditRect(SheetStateDataWS& state) const;
    void ResetMaps();
    std::string m_laidOut;

    // A long plain text is laid out only in a window of it around the caret,
    // so that a frame costs what the window costs whatever the length of the
    // text; formulas and texts of up to kWholeTextBytes are laid out whole.
    // The caret, the selection and every key of a windowed text belong to
    // the whole text (m_edit): the maps only show the window and take the
    // mouse, and no rule of the editor looks at where the window ends.
    static constexpr size_t kWholeTextBytes = size_t(64) << 10;
    static constexpr size_t kWindowSide = size_t(2) << 10;
    bool Windowed() const { return m_windowBytes != std::string::npos; }
    // What the maps hold: the window, or the whole text.
    const std::string& MapText();
    // Places the window around a caret of the whole text (or takes the
    // whole text when it is short or a formula); true when windowed.
    bool PlaceWindow(size_t caret);
    // The typing step of a map holding the whole text, and of one showing
    // the window of a long text.
    void TypeIntoWhole(UILib::UITextMap& map, const ImRect& rect, const UILib::UITextFormat& format, bool zoomChanged);
    void TypeIntoWindow(UILib::UITextMap& map, const ImRect& rect, const UILib::UITextFormat& format, bool zoomChanged);
    // The frame's keys applied to the whole text through m_edit; true when
    // the text changed, `moved` when the caret or the selection did.
    bool WholeTextKeys(UILib::UITextMap& map, const UILib::UITextFormat& format, bool& moved);
    // A place of the text and where the map showed it on the screen.
    struct WindowPin {
        size_t at = 0;
        float x = 0.0f, y = 0.0f;
    };
    // Where the map shows place `at` of the text; false when it shows no such place.
    bool Pin(const UILib::UITextMap& map, size_t at, WindowPin& pin) const;
    // The map shows the window with m_edit's selection (the part of it that
    // lies in the window); `fresh`: the window's text is laid out again, with
    // the pinned place where it stood.
    void ShowWindow(UILib::UITextMap& map, const ImRect& rect, const UILib::UITextFormat& format, bool fresh,
                    const WindowPin* pin = nullptr);
    // A selection the mouse made in the map (it differs from the one the map
    // was shown with) becomes m_edit's; true when it did.
    bool AdoptMapSelection(UILib::UITextMap& map);
    // Whether m_edit's caret stands near an end of the window past which
    // the text goes on (the window then moves around it).
    bool CaretNearWindowEnd() const;
    // The text changed since the maps were given it (by something other than
    // their keys): for a window, its length or the window's bytes differ.
    bool TextChangedSinceLaidOut();
    void NoteLaidOut();
    // What a mirror shows of a windowed text: the piece of the window that
    // ends just past the caret and is as wide as the box.
    std::string MirrorPiece(const ImRect& box, const UILib::UITextFormat& format) const;
    UILib::UIWholeTextEdit m_edit;
    size_t m_windowStart = 0;
    size_t m_windowBytes = std::string::npos;
    std::string m_windowText;
    size_t m_laidBytes = 0;
    // The revision of each map when it was last given the window, and the
    // selection it was last shown with: a map that differs from it was
    // clicked into.
    uint64_t m_cellWindow = UINT64_MAX, m_barWindow = UINT64_MAX;
    std::vector<UILib::UITextMap::SelectionData> m_shown;
    // The edited text replaced whole (an undo of the typing, a type-over):
    // both maps take it with the caret at its end, laid out in the next frame.
    void ShowReplacedText();
    std::unique_ptr<UILib::UITextMap> m_cellMap;
    std::unique_ptr<UILib::UITextMap> m_barMap;
    // What a mirror was last laid out with: while its map, text, box and
    // format stay so, a frame lays nothing out again.
    struct MirrorLayout {
        uint64_t revision = UINT64_MAX;
        ImRect rect;
        UILib::UITextFormat format;
        std::string text;
    };
    MirrorLayout m_cellMirror, m_barMirror;
    // The revision of each map whose text the edit last read back.
    uint64_t m_cellRead = UINT64_MAX, m_barRead = UINT64_MAX;
};

// The cell editor's text styles: each colour in the four faces of a font
// family (regular, bold, italic, bold italic), so that style = colour x 4 +
// face. Colour 0 is the plain colour, 1 black, then the link colours of
// formula references in turn (at most kCellInputLinkColours of them).
inline constexpr int kCellInputFaces = 4;
inline constexpr size_t kCellInputLinkColours = 29;
std::vector<UILib::UIFontData> CellInputStyles(const std::array<int, 4>& faces, float scale, uint32_t plain);
// The face a map's format asks for: 1 bold, 2 italic, 3 both.
int CellInputFace(const UILib::UITextFormat& format);

// The parameter labels of a catalogue entry, the repeating ones numbered
// on to argIndex: "number1", "[number2]", ..., "...".
std::vector<std::string> StringParamHelper(const DASHEVAL::EvalSpec& spec, int argIndex);

// Writes a cell string as a user's input: stored, recalculated with what
// depends on it, saved, and recorded so undo writes the previous string back
// the same way. Rows count from 1. The step belongs to `view` when one is
// named (the edited sheet, shown again after a commit made while another
// sheet was in sight), else to the view shown now.
void UndoableInputValueOrFormula(const std::string& sheet, std::array<long, 2> cell, const std::string& text,
                                 bool live, const std::string& view = {});
void DoInputValueOrFormula(const std::string& sheet, std::array<long, 2> cell, const std::string& text, bool live);

// The process's cell editor, or null before one is installed.
CellInput* CI();
void SetCI(CellInput* input);

} // namespace Blocks
