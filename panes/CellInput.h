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

#include "app/HubSeams.h"
#include "ui/text/UITextMap.h"

namespace Blocks {

class SheetStateDataWS;

enum class PrimaryCellFocus : int32_t { Cell = 0, FormulaBar = 1 };

class CellInput : public AppCore::FrameHooks {
public:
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
    void ExitFocus(bool clearActive);
    // Escape, Enter from elsewhere and the loss of the keyboard focus.
    void CellInputSync();
    // The frame: sync, then typing into one text and mirroring the other.
    void Draw(bool zoomChanged);
    // Writes the edit: a checked formula or a decoded value. False when the
    // formula is refused (the edit stays open) or the sheet has no pane.
    bool ProcessCellExit(bool scrollBack);
    // The node check of typed formulas: a reference must name a sheet that exists.
    static bool EvalFormulaValidation(int kind, const std::string& token, std::string& message);

    ImRect FillRect{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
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
    bool SourceVisible = false;
    bool ArrowFocus = false;
    // The text over the cell and the text in the formula bar; made on first
    // use, since laying out text needs the UI context.
    UILib::UITextMap& CellMap();
    UILib::UITextMap& BarMap();
    // The message of the last refused formula (the formula-error pop-up's text).
    std::string ErrorMessage;

private:
    void TypeInto(UILib::UITextMap& map, const ImRect& rect, bool zoomChanged);
    void Mirror(UILib::UITextMap& map, const ImRect& rect, bool show);
    ImRect CellEditRect(SheetStateDataWS& state);
    ImRect BarEditRect(SheetStateDataWS& state) const;
    void ResetMaps();
    std::string m_laidOut;
    std::unique_ptr<UILib::UITextMap> m_cellMap;
    std::unique_ptr<UILib::UITextMap> m_barMap;
};

// Writes a cell string as a user's input: stored, recalculated with what
// depends on it, saved, and recorded so undo writes the previous string back
// the same way. Rows count from 1.
void UndoableInputValueOrFormula(const std::string& sheet, std::array<long, 2> cell, const std::string& text,
                                 bool live);
void DoInputValueOrFormula(const std::string& sheet, std::array<long, 2> cell, const std::string& text, bool live);

// The process's cell editor, or null before one is installed.
CellInput* CI();
void SetCI(CellInput* input);

} // namespace Blocks
