// The worksheet cell editor: focus, typing and mirroring, commit and cancel.
#include "panes/worksheet/CellInput.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/user_AppDataIO.h"
#include "core/basics/Utf8.h"
#include "formula/parse/Coordinate.h"
#include "formula/parse/FormulaChecker.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/grid/SheetStateBase.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/project/Block_LinkSel.h"
#include "sheets/state/CellParts.h"
#include "data/values/FormatCode.h"
#include "sheets/tiles/FormatDecoder.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UIShownText.h"
#include "ui/text/UITextKeys.h"

namespace Blocks {

namespace {

CellInput* g_cellInput = nullptr;

bool PageHoldsTheKeys()
{
    const PPGManager* pages = PPGM();
    return pages && pages->KeysBelongToAPage();
}

constexpr int kCellInputFocusCell = 12;
constexpr int kCellInputFocusBar = 8;
constexpr unsigned kCellInputKeys[] = {256, 257, 258, 335}; // Escape, Enter, Tab, keypad Enter

std::string CellInputFocusName(PrimaryCellFocus focus, int slot)
{
    return (focus == PrimaryCellFocus::FormulaBar ? "WS_FormulaEditor" : "WS_CellInput") + std::to_string(slot);
}

int CellInputFont(int index)
{
    const int fonts = ImGui::GetIO().Fonts->Fonts.Size;
    return index >= 0 && index < fonts ? index : 0;
}

UILib::UITextMap CellInputMap()
{
    UILib::UITextMap map(UILib::UITextMap::ModeSingleLine, std::string(), UILib::UITextFormat{},
                         ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX));
    map.autoFocus = false;
    map.noScroll = false;
    return map;
}

// The four faces of a font (regular, bold, italic, bold italic): the
// sheet's fonts are followed by their style variants; `one` uses one font four times.
std::array<int, 4> CellInputFaces(int regular, bool one)
{
    const int base = CellInputFont(regular);
    std::array<int, 4> faces{base, base, base, base};
    for (int k = 1; k < 4 && !one; ++k)
        faces[static_cast<size_t>(k)] = CellInputFont(regular + k) == regular + k ? regular + k : base;
    return faces;
}

// The edited cell's face, as its text is drawn on the sheet.
int CellInputCellFont()
{
    const TFormat& cell = ActiveTFormat();
    return CellInputFaces(Zoom().SheetFontIndex, false)[static_cast<size_t>((cell.Bold ? 1 : 0) + (cell.Italic ? 2 : 0))];
}

int CellInputSelectedSlot() { return AppCore::ADIO ? AppCore::ADIO->SavedSettings.SelectedSheet : 0; }

// The state the edit reads: the one held while a loaded worksheet pane
// still holds it, else that of the pane now holding the sheet, or none.
SheetStateDataWS* LiveSourceState(SheetStateDataWS* held, const std::string& sheet)
{
    for (AppCore::WorkSheet* work : AppCore::WorkSheet::GetLoadedWorkSheets())
        if (work && &work->State == held)
            return held;
    AppCore::WorkSheet* work = AppCore::WorkSheet::GetWorkSheetPtr(sheet, false);
    return work ? &work->State : nullptr;
}

} // namespace

CellInput* CI() { return g_cellInput; }
void SetCI(CellInput* input)
{
    g_cellInput = input;
    // A link drag moves the link with the arrow keys, not the caret.
    static const bool registered = [] {
        LinkState::AddArrowKeyTaker([] {
            if (CellInput* editor = CI())
                editor->SetArrowFocus(false);
        });
        return true;
    }();
    (void)registered;
}

CellInput::CellInput() { SetArrowFocus(false); }

UILib::UITextMap& CellInput::CellMap()
{
    if (!m_cellMap) {
        m_cellMap = std::make_unique<UILib::UITextMap>(CellInputMap());
        SetArrowFocus(ArrowFocus);
    }
    return *m_cellMap;
}

UILib::UITextMap& CellInput::BarMap()
{
    if (!m_barMap) {
        m_barMap = std::make_unique<UILib::UITextMap>(CellInputMap());
        SetArrowFocus(ArrowFocus);
    }
    return *m_barMap;
}

CellInput::~CellInput()
{
    if (g_cellInput == this)
        g_cellInput = nullptr;
}

void CellInput::PreRenderSetup() { ExitSheet.clear(); }

void CellInput::RenameSourceSheet(const std::string& from, const std::string& to)
{
    if (SourceSheet == from)
        SourceSheet = to;
}

void CellInput::SyncSourcePane(int slot)
{
    if (!Focused)
        SourcePane = slot;
}

void CellInput::SetArrowFocus(bool on)
{
    ArrowFocus = on;
    // Keys the editor handles itself never reach the maps; the arrow keys
    // go to the worksheet while the cell text does not hold them.
    const auto filter = [this](const UILib::UITextMap* self, bool cellMap) {
        return [this, self, cellMap](unsigned& key) {
            for (unsigned own : kCellInputKeys)
                if (key == own)
                    return false;
            // An open suggestion list takes Up and Down from its text.
            if (AutoCompleteShowing() && AutoCompleteTarget == self && ArrowFocus &&
                (key == AutoCompleteState::arrowUpKeyCode || key == AutoCompleteState::arrowDownKeyCode))
                return false;
            // The formula bar types for the cell while the cell is out of
            // view, and then leaves the arrows to the worksheet as well.
            const bool forCell = cellMap || PrimaryFocus == PrimaryCellFocus::Cell;
            return !(forCell && !ArrowFocus && key >= 262 && key <= 265);
        };
    };
    if (m_cellMap)
        m_cellMap->ValidateKey = filter(m_cellMap.get(), true);
    if (m_barMap)
        m_barMap->ValidateKey = filter(m_barMap.get(), false);
}

void CellInput::SwitchInputFocus(PrimaryCellFocus focus)
{
    PrimaryFocus = focus;
    if (!Focused)
        return;
    if (FocusManager* manager = FM()) {
        Focused = manager->SetFocus(focus == PrimaryCellFocus::FormulaBar ? kCellInputFocusBar : kCellInputFocusCell,
                                    CellInputFocusName(focus, SourcePane));
    }
}

void CellInput::SetInputFocus(int slot, bool take, PrimaryCellFocus focus)
{
    PrimaryFocus = focus;
    if (take) {
        FocusManager* manager = FM();
        Focused = !manager ||
                  manager->SetFocus(focus == PrimaryCellFocus::FormulaBar ? kCellInputFocusBar : kCellInputFocusCell,
                                    CellInputFocusName(focus, slot));
    }
    SheetManager* sheets = SMGR();
    AppCore::TUI_PaneBase* visible = sheets ? sheets->GetVisibleWorkSheet(slot) : nullptr;
    auto* pane = visible ? dynamic_cast<AppCore::WorkSheet*>(visible->GetSelf()) : nullptr;
    if (!Focused || !pane) {
        ExitFocus(true);
        return;
    }
    SheetStateDataWS& state = pane->State;
    SourcePane = slot;
    SourceState = &state;
    SourcePaneName = slot == 0 ? "WorkSheetA" : "WorkSheetB";
    SourceSheet = state.SheetName;
    SourceCell = state.ActiveCell;
    SourceScroll = {static_cast<float>(state.ScrollFracX), static_cast<float>(state.ScrollFracY)};
    WS_SetActiveCell(state.ActiveCell, state);
}

void CellInput::EnterFocus(int slot, PrimaryCellFocus focus, const std::string&)
{
    if (Focused) {
        SheetManager* sheets = SMGR();
        AppCore::TUI_PaneBase* visible = sheets ? sheets->GetVisibleWorkSheet(slot) : nullptr;
        auto* pane = visible ? dynamic_cast<AppCore::WorkSheet*>(visible->GetSelf()) : nullptr;
        const bool sameCell =
            pane && pane->State.SheetName == SourceSheet && pane->State.ActiveCell == SourceCell;
        if (sameCell) {
            if (focus == PrimaryFocus) {
                if (focus == PrimaryCellFocus::Cell)
                    SetArrowFocus(true);
                return;
            }
            // The carets move over with the text.
            UILib::UITextMap& from = focus == PrimaryCellFocus::Cell ? BarMap() : CellMap();
            UILib::UITextMap& to = focus == PrimaryCellFocus::Cell ? CellMap() : BarMap();
            const auto selections = from.selections;
            SwitchInputFocus(focus);
            to.Set(MapText());
            to.selections = selections;
            to.changed = 2;
            return;
        }
        if (focus == PrimaryCellFocus::FormulaBar && Formula) {
            SwitchInputFocus(PrimaryCellFocus::FormulaBar);
            BarMap().Set(MapText());
            BarMap().changed = 2;
            return;
        }
        // Another cell: a refused commit keeps this edit open with its text.
        if (!ProcessCellExit(false))
            return;
    }
    SetInputFocus(slot, true, focus);
    if (!Focused)
        return;
    OriginalValue = ActiveValue();
    OriginalFormula = ActiveFormula();
    if (!ActiveDisplayValue().empty())
        ActiveValue() = ActiveDisplayValue();
    LastLinkText.clear();
    LastLinkCaret = -1;
    LinkState::Global.Clear();
    if (!ActiveFormula().empty()) {
        ActiveValue() = "=" + ActiveFormula();
        SetArrowFocus(false);
    } else {
        SetArrowFocus(true);
    }
    Formula = !ActiveValue().empty() && std::strchr("=+-", ActiveValue()[0]);
    m_laidOut.clear();
    PlaceWindow(ActiveValue().size());
    m_edit.Place(ActiveValue(), ActiveValue().size());
    CellMap().Set(MapText());
    BarMap().Set(MapText());
    const int end = static_cast<int>(MapText().size());
    CellMap().SetCarets({end});
    BarMap().SetCarets({end});
    NoteLaidOut();
    EditStartText = ActiveValue();
    UndoneTyping.clear();
    TypingUndone = false;
}

void CellInput::TypeOver()
{
    if (!Focused || PrimaryFocus != PrimaryCellFocus::Cell)
        return;
    ActiveValue().clear();
    SetArrowFocus(true);
    ShowReplacedText();
}

void CellInput::UndoTyping(bool back)
{
    std::string& text = ActiveValue();
    if (back) {
        if (text == EditStartText)
            return;
        UndoneTyping = text;
        TypingUndone = true;
        text = EditStartText;
    } else {
        if (!TypingUndone)
            return;
        text = UndoneTyping;
        TypingUndone = false;
    }
    ShowReplacedText();
}

std::array<size_t, 2> CellInput::EditSelection()
{
    if (Windowed())
        return {m_edit.anchor, m_edit.caret};
    const UILib::UITextMap& map = TypedMap();
    if (map.selections.empty())
        return {ActiveValue().size(), ActiveValue().size()};
    const UILib::UITextMap::SelectionData& selection = map.selections.back();
    return {static_cast<size_t>(std::max(0, selection.anchor)), static_cast<size_t>(std::max(0, selection.Caret()))};
}

void CellInput::ShowReplacedText()
{
    const std::string& text = ActiveValue();
    Formula = !text.empty() && std::strchr("=+-", text[0]);
    PlaceWindow(text.size());
    m_edit.Place(text, text.size());
    CellMap().Set(MapText());
    BarMap().Set(MapText());
    const int end = static_cast<int>(MapText().size());
    CellMap().SetCarets({end});
    BarMap().SetCarets({end});
    NoteLaidOut();
    ActiveCellDirty() = 1;
}

void CellInput::ResetMaps()
{
    m_cellMap.reset();
    m_barMap.reset();
    m_laidOut.clear();
    m_windowBytes = std::string::npos;
    m_windowText.clear();
    m_cellMirror = m_barMirror = MirrorLayout{};
    m_cellRead = m_barRead = UINT64_MAX;
    m_cellWindow = m_barWindow = UINT64_MAX;
    m_shown.clear();
    m_edit = {};
}

const std::string& CellInput::MapText() { return Windowed() ? m_windowText : ActiveValue(); }

bool CellInput::PlaceWindow(size_t caret)
{
    const std::string& text = ActiveValue();
    const bool formula = !text.empty() && std::strchr("=+-", text[0]);
    if (formula || text.size() <= kWholeTextBytes) {
        m_windowStart = 0;
        m_windowBytes = std::string::npos;
        m_windowText.clear();
        return false;
    }
    caret = std::min(caret, text.size());
    const auto continuation = [&text](size_t i) {
        return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0u) == 0x80u;
    };
    // Whole characters only: the ends step back to the start of the
    // character they fall in.
    size_t start = caret > kWindowSide ? caret - kWindowSide : 0;
    while (start > 0 && continuation(start))
        --start;
    size_t end = std::min(text.size(), caret + kWindowSide);
    while (end < text.size() && continuation(end))
        --end;
    m_windowStart = start;
    m_windowBytes = end - start;
    m_windowText.assign(text, start, end - start);
    return true;
}

bool CellInput::TextChangedSinceLaidOut()
{
    if (!Windowed())
        return m_laidOut != ActiveValue();
    const std::string& text = ActiveValue();
    return text.size() != m_laidBytes || m_windowStart + m_windowBytes > text.size() ||
           text.compare(m_windowStart, m_windowBytes, m_windowText) != 0;
}

void CellInput::NoteLaidOut()
{
    if (Windowed()) {
        m_laidOut.clear();
        m_laidBytes = ActiveValue().size();
    } else {
        m_laidOut = ActiveValue();
    }
}

std::string CellInput::MirrorPiece(const ImRect& box, const UILib::UITextFormat& format) const
{
    const std::string& window = m_windowText;
    size_t caret = std::min(window.size(), m_edit.caret - std::min(m_edit.caret, m_windowStart));
    const ImFont* font = format.fonts.empty() ? nullptr : UILib::UIFontByIndex(format.fonts[0].font);
    const float scale = format.fonts.empty() ? 1.0f : std::max(format.fonts[0].scale, 0.00001f);
    const float width = std::max(0.0f, box.GetWidth());
    // Back from the caret as far as the box is wide (a few characters
    // short of it, so the caret's own character shows), character by character.
    size_t from = caret;
    float taken = 0.0f;
    while (from > 0 && taken < width * 0.9f) {
        --from;
        while (from > 0 && (static_cast<unsigned char>(window[from]) & 0xC0u) == 0x80u)
            --from;
        taken += font ? UILib::UIGlyphAdvance(font, static_cast<unsigned char>(window[from])) * scale : 8.0f;
    }
    // The piece begins no earlier than the caret's line: the box shows its
    // first lines, and the caret's line must be among them.
    if (const size_t lineBreak = window.rfind('\n', caret == 0 ? 0 : caret - 1);
        caret > 0 && lineBreak != std::string::npos && lineBreak >= from)
        from = lineBreak + 1;
    size_t to = std::min(window.size(), caret + 64);
    while (to < window.size() && (static_cast<unsigned char>(window[to]) & 0xC0u) == 0x80u)
        --to;
    return window.substr(from, to - from);
}

void CellInput::ExitFocus(bool clearActive)
{
    ExitSheet = SourceSheet;
    if (FocusManager* manager = FM())
        manager->RevertToPane(PrimaryFocus == PrimaryCellFocus::FormulaBar ? kCellInputFocusBar : kCellInputFocusCell);
    SourcePane = CellInputSelectedSlot();
    SourcePaneName.clear();
    SourceSheet.clear();
    SourceCell = {-1, -1};
    Focused = false;
    SourceScroll = {0, 0};
    SourceState = nullptr;
    PrimaryFocus = PrimaryCellFocus::Cell;
    ResetMaps();
    Formula = false;
    FillRect = ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    LastLinkText.clear();
    LastLinkCaret = -1;
    LinkState::Global.Clear();
    AutoCompleteTarget = nullptr;
    StopAutoComplete();
    SetArrowFocus(false);
    if (clearActive && AppCore::ADIO)
        AppCore::ADIO->ClearActiveData();
}

void CellInput::CellInputSync()
{
    FocusManager* manager = FM();
    if (!Focused) {
        if (manager && (manager->HasFocus(kCellInputFocusBar) || manager->HasFocus(kCellInputFocusCell))) {
            manager->ClearFocus();
            if (SheetManager* sheets = SMGR())
                sheets->SetFocusToSelectedPane();
        }
        return;
    }
    const int key = UILib::GetKeyDown();
    const UILib::InputStateData* input = UILib::UILibIS;
    const bool pressed = input && input->keyState == UILib::UIEdgeDown && !PageHoldsTheKeys();
    if (key == 256 && pressed && AutoCompleteShowing()) {
        // The first Escape only closes the suggestions.
        StopAutoComplete();
        return;
    }
    if (key == 256 && pressed) {
        // Escape puts the texts back as they were when the edit began.
        ActiveValue() = OriginalValue;
        ActiveFormula() = OriginalFormula;
        if (!SourceVisible)
            if (SheetManager* sheets = SMGR())
                sheets->SelectTabName(SourceSheet, -1);
        ExitFocus(false);
        return;
    }
    if (const int undo = PageHoldsTheKeys() ? 0 : UILib::GetUndoInput(); undo != 0) {
        UndoTyping(undo == 1);
        return;
    }
    if ((!SourceVisible || CellInputSelectedSlot() != SourcePane) && pressed && (key == 257 || key == 335)) {
        ProcessCellExit(false);
        return;
    }
    if (!manager)
        return;
    const int type = manager->GetFocusType();
    const bool keeps = type == kCellInputFocusBar || type == kCellInputFocusCell || type == 5 || type == 64 ||
                       (type >= 57 && type <= 66) || manager->GetFocusWeight() > 89;
    if (!keeps)
        ProcessCellExit(false);
}

UILib::UITextFormat CellInput::MapFormat(const UILib::UITextMap& map)
{
    const ZoomState& zoom = Zoom();
    if (&map != m_cellMap.get()) {
        // The formula bar has its own zoom (the code zoom's font, four times)
        // and reads from its top-left corner.
        BarFormat.alignY = 0.0f;
        BarFormat.fonts = CellInputStyles(CellInputFaces(zoom.CodeFontIndex, true), zoom.CodeFontScale, 0x000000);
        return BarFormat;
    }
    const TFormat& cell = ActiveTFormat();
    UILib::UITextFormat format;
    format.alignX = cell.AlignH;
    format.alignY = cell.AlignV;
    format.bold = cell.Bold != 0;
    format.italic = cell.Italic != 0;
    format.underline = cell.Underline != 0;
    format.wrap = cell.Wrap ? UILib::UITextWrapWord : UILib::UITextWrapNone;
    format.fonts = CellInputStyles(CellInputFaces(zoom.SheetFontIndex, false), zoom.SheetFontScale,
                                   cell.TextColour & 0xFFFFFFu);
    return format;
}

void CellInput::SetCellMapMode(bool placed)
{
    UILib::UITextMap& map = CellMap();
    // Only the edit mode wraps; its rectangle is grown to hold the whole
    // text, so it never scrolls. Text kept at no place is not wrapped.
    const bool wrap = ActiveTFormat().Wrap != 0 && placed;
    map.mode = wrap ? UILib::UITextMap::ModeEdit : UILib::UITextMap::ModeSingleLine;
    // A window of a long text may not fit the grown box: it scrolls to the caret.
    map.noScroll = wrap && !Windowed();
}

ImRect CellInput::CellEditRect(SheetStateDataWS& state)
{
    ImRect rect = WS_GetActiveCellImRect(state);
    if (rect.Min.x > rect.Max.x)
        return rect;
    const ZoomState& zoom = Zoom();
    // The text keeps clear of the grid lines: 2.4 zoomed pixels at the sides, one above and below.
    const float z = zoom.SheetZoomRatio, p = 2.4f * z;
    const int font = CellInputCellFont();
    if (ActiveTFormat().Wrap) {
        // Wrapped text keeps the cell's width; whole rows below take the lines that do not fit.
        const float needed = UILib::UIGetWrappedTextHeight(MapText(), font, zoom.SheetFontScale,
                                                           rect.GetWidth() - 2.0f * p, UILib::UITextWrapWord) +
                             2.0f * z;
        long row = std::max(state.ActiveMerge[3], state.ActiveCell[1]);
        while (rect.GetHeight() < needed && row + 1 <= state.RowCount && rect.Max.y < state.CellRect.Max.y) {
            ++row;
            rect.Max.y = WS_ImRectFromCord({state.ActiveCell[0], row}, state).Max.y;
        }
    } else {
        // Measured no further than the sheet's right edge, where the growing stops.
        const float most = std::max(0.0f, state.CellRect.Max.x - rect.Min.x) + 1.0f;
        const float needed = UILib::UIGetTextWidthUpTo(MapText(), font, zoom.SheetFontScale, most) + 2.0f * p;
        // Whole cells to the right take a text wider than its cell.
        long column = std::max(state.ActiveMerge[2], state.ActiveCell[0]);
        while (rect.GetWidth() < needed && column + 1 < state.ColCount && rect.Max.x < state.CellRect.Max.x) {
            ++column;
            rect.Max.x = WS_ImRectFromCord({column, state.ActiveCell[1]}, state).Max.x;
        }
        rect.Max.x = std::min(rect.Max.x, state.CellRect.Max.x);
    }
    return ImRect(rect.Min.x + p, rect.Min.y + z, std::max(rect.Min.x + p, rect.Max.x - p),
                  std::max(rect.Min.y + z, rect.Max.y - z));
}

ImRect CellInput::BarEditRect(SheetStateDataWS& state) const
{
    // Three pixels in from the pane's edges and the bar's bottom, and the
    // text a further (3, 1) zoomed pixels in at the bar's own zoom.
    const ImRect& bar = state.FormulaBarRect;
    const float b = Zoom().CodeZoomRatio;
    const float left = bar.Min.x + 3.0f + 3.0f * b, top = bar.Min.y + 3.0f + b;
    return ImRect(left, top, std::max(left, bar.Max.x - 3.0f - 3.0f * b),
                  std::max(top, bar.Min.y + state.FormulaBarHeight - 3.0f));
}

void CellInput::TypeInto(UILib::UITextMap& map, const ImRect& rect, bool zoomChanged)
{
    if (rect.Min.x >= rect.Max.x || rect.Min.y >= rect.Max.y)
        return;
    if (&map == m_cellMap.get())
        SetCellMapMode(true);
    const UILib::UITextFormat format = MapFormat(map);
    if (!Windowed() && TextChangedSinceLaidOut()) {
        // Changed from outside the map (an undo, a type-over): a text grown
        // long takes a window around the caret where it stands in the new text.
        const int mapCaret = map.selections.empty() ? -1 : map.selections.back().Caret();
        const size_t caret = mapCaret < 0 ? ActiveValue().size() : static_cast<size_t>(mapCaret);
        if (PlaceWindow(caret)) {
            m_edit.Place(ActiveValue(), caret);
            NoteLaidOut();
        }
    }
    if (Windowed())
        TypeIntoWindow(map, rect, format, zoomChanged);
    else
        TypeIntoWhole(map, rect, format, zoomChanged);
}

namespace {

// A window's text as a map holds it: a map keeps "\r\n" as one line break.
// The places of the window and of the map differ by the pairs before them.
int WindowToMap(const std::string& window, size_t at)
{
    at = std::min(at, window.size());
    size_t pairs = 0;
    for (size_t k = 0; k < at && k + 1 < window.size(); ++k)
        pairs += window[k] == '\r' && window[k + 1] == '\n' ? 1 : 0;
    return static_cast<int>(at - pairs);
}
size_t MapToWindow(const std::string& window, int at)
{
    size_t k = 0;
    for (int m = 0; m < at && k < window.size(); ++m)
        k += window[k] == '\r' && k + 1 < window.size() && window[k + 1] == '\n' ? 2 : 1;
    return k;
}

bool SameSelections(const std::vector<UILib::UITextMap::SelectionData>& a,
                    const std::vector<UILib::UITextMap::SelectionData>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].anchor != b[i].anchor || a[i].start != b[i].start || a[i].end != b[i].end ||
            a[i].caretAtEnd != b[i].caretAtEnd)
            return false;
    return true;
}

} // namespace

void CellInput::TypeIntoWhole(UILib::UITextMap& map, const ImRect& rect, const UILib::UITextFormat& format,
                              bool zoomChanged)
{
    const bool cell = &map == m_cellMap.get();
    map.ownerKeys = false;
    // A new layout for typed text, a zoom step, or a cell whose contents,
    // format or size changed; only the cell's own step clears that flag.
    if (TextChangedSinceLaidOut() || zoomChanged || ActiveCellDirty() > 0) {
        auto selections = map.selections;
        map.Set(MapText(), rect, format);
        map.selections = selections;
        if (cell)
            ActiveCellDirty() = 0;
        LayoutRebuilt = true;
    }
    map.UpdateFormat(format);
    // After a press on an open page the keys are that page's: the edit
    // stays open, without its caret, until the next press elsewhere.
    map.focused = !PageHoldsTheKeys();
    ImRect placed = rect;
    if (cell && SourceState) {
        // The whole cells under the text take the cell's fill; the text may
        // be moved back inside the sheet's cells.
        map.UpdateRect(rect);
        GetFillRect(*SourceState);
        placed = map.rect;
    }
    // Between the map's input and its drawing: the frame's text and caret,
    // then the token colours of the text as it now stands.
    // The text is read back only when the map changed since it was last
    // read: a value of megabytes costs a frame without an edit no copy.
    uint64_t& read = cell ? m_cellRead : m_barRead;
    const auto readBack = [this, &map, &read] {
        if (map.revision == read)
            return;
        std::string now = map.GetText();
        if (now != ActiveValue()) {
            // New typing: what an undo took back can no longer be brought back.
            ActiveValue() = std::move(now);
            TypingUndone = false;
        }
        read = map.revision;
    };
    map.useCustomDrawBelow = true;
    map.CustomDrawBelow = [this, &map, &readBack](UILib::UITextMap::CharStore&) {
        readBack();
        TrackCaret(map);
        ColourMap(map, false);
    };
    ImRect drawn = placed;
    map.Draw(drawn, placed);
    map.useCustomDrawBelow = false;
    readBack();
    if (!map.selections.empty() && PlaceWindow(static_cast<size_t>(std::max(0, map.selections.back().Caret())))) {
        // The keys made the text long (a paste): from here on the keys edit
        // the whole text and the map shows the window around the caret.
        const UILib::UITextMap::SelectionData& selection = map.selections.back();
        m_edit.Select(ActiveValue(), static_cast<size_t>(std::max(0, selection.anchor)),
                      static_cast<size_t>(std::max(0, selection.Caret())));
        PlaceWindow(m_edit.caret);
        ShowWindow(map, rect, format, true);
        map.ownerKeys = true;
    }
    if (TextChangedSinceLaidOut()) {
        LayoutRebuilt = true;
        NoteLaidOut();
    }
}

bool CellInput::CaretNearWindowEnd() const
{
    const size_t margin = kWindowSide / 4, caret = m_edit.caret;
    const size_t end = m_windowStart + m_windowBytes, total = ActiveValue().size();
    return caret < m_windowStart || caret > end || (caret < m_windowStart + margin && m_windowStart > 0) ||
           (caret + margin > end && end < total);
}

void CellInput::ShowWindow(UILib::UITextMap& map, const ImRect& rect, const UILib::UITextFormat& format, bool fresh,
                           const WindowPin* pin)
{
    uint64_t& given = &map == m_cellMap.get() ? m_cellWindow : m_barWindow;
    const size_t end = m_windowStart + m_windowBytes;
    const auto inWindow = [&](size_t at) {
        return WindowToMap(m_windowText, std::clamp(at, m_windowStart, end) - m_windowStart);
    };
    if (fresh || map.revision != given) {
        map.Set(m_windowText, rect, format);
        if (pin && pin->at >= m_windowStart && pin->at <= end) {
            const ImRect now = map.CharRect(inWindow(pin->at));
            map.ShiftOffsetX(now.Min.x - pin->x);
            map.ShiftOffsetY(now.Min.y - pin->y);
        }
        given = map.revision;
        (&map == m_cellMap.get() ? m_cellRead : m_barRead) = map.revision;
    }
    const int anchor = inWindow(m_edit.anchor), caret = inWindow(m_edit.caret);
    if (map.selections.size() != 1 || map.selections.back().anchor != anchor || map.selections.back().Caret() != caret)
        map.SetSelection({{anchor, caret}});
    m_shown = map.selections;
}

void CellInput::TypeIntoWindow(UILib::UITextMap& map, const ImRect& rect, const UILib::UITextFormat& format,
                               bool zoomChanged)
{
    const bool cell = &map == m_cellMap.get();
    std::string& text = ActiveValue();
    bool fresh = zoomChanged || ActiveCellDirty() > 0;
    if (TextChangedSinceLaidOut()) {
        // Changed from outside the keys: the selection stays where it was,
        // inside the new text.
        m_edit.Select(text, m_edit.anchor, m_edit.caret);
        PlaceWindow(m_edit.caret);
        fresh = true;
    }
    map.UpdateFormat(format);
    map.focused = !PageHoldsTheKeys();
    map.ownerKeys = true;
    AdoptMapSelection(map);
    const size_t oldCaret = m_edit.caret, oldStart = m_edit.Start();
    bool moved = false;
    const bool edited = Windowed() && map.focused && WholeTextKeys(map, format, moved);
    // The text before the first place a key changed or crossed stays where
    // it stood on the screen while the window moves, as in a text laid out whole.
    WindowPin pin;
    const bool pinned = (edited || moved) && Pin(map, std::min(edited ? oldStart : oldCaret, m_edit.caret), pin);
    if (edited) {
        // New typing: what an undo took back can no longer be brought back.
        TypingUndone = false;
        PlaceWindow(m_edit.caret);
        fresh = true;
    } else if (Windowed() && moved && CaretNearWindowEnd()) {
        PlaceWindow(m_edit.caret);
        fresh = true;
    }
    if (Windowed()) {
        ShowWindow(map, rect, format, fresh, pinned ? &pin : nullptr);
    } else {
        // The text became short: the map holds it whole again, and its own
        // keys edit it from the next frame on.
        map.Set(text, rect, format);
        map.SetSelection({{static_cast<int>(m_edit.anchor), static_cast<int>(m_edit.caret)}});
        (cell ? m_cellRead : m_barRead) = map.revision;
        fresh = true;
    }
    if (fresh) {
        if (cell)
            ActiveCellDirty() = 0;
        LayoutRebuilt = true;
    }
    ImRect placed = rect;
    if (cell && SourceState) {
        map.UpdateRect(rect);
        GetFillRect(*SourceState);
        placed = map.rect;
    }
    map.useCustomDrawBelow = true;
    map.CustomDrawBelow = [this, &map](UILib::UITextMap::CharStore&) {
        TrackCaret(map);
        ColourMap(map, false);
    };
    ImRect drawn = placed;
    map.Draw(drawn, placed);
    map.useCustomDrawBelow = false;
    if (AdoptMapSelection(map) && !UILib::AnyMouseDown() && CaretNearWindowEnd()) {
        // The window follows a caret the mouse put near its end once the drag is over.
        const size_t caret = m_edit.caret;
        const bool held = Pin(map, caret, pin);
        PlaceWindow(caret);
        ShowWindow(map, rect, format, true, held ? &pin : nullptr);
    }
    map.ownerKeys = Windowed();
    if (TextChangedSinceLaidOut())
        NoteLaidOut();
}

bool CellInput::AdoptMapSelection(UILib::UITextMap& map)
{
    const uint64_t given = &map == m_cellMap.get() ? m_cellWindow : m_barWindow;
    if (!Windowed() || map.revision != given || map.selections.empty() || SameSelections(map.selections, m_shown))
        return false;
    // The mouse placed the caret or selected in the window: the places in
    // the window are places in the whole text.
    const UILib::UITextMap::SelectionData& selection = map.selections.back();
    m_edit.Select(ActiveValue(), m_windowStart + MapToWindow(m_windowText, std::max(0, selection.anchor)),
                  m_windowStart + MapToWindow(m_windowText, std::max(0, selection.Caret())));
    m_shown = map.selections;
    return true;
}

bool CellInput::Pin(const UILib::UITextMap& map, size_t at, WindowPin& pin) const
{
    const uint64_t given = &map == m_cellMap.get() ? m_cellWindow : m_barWindow;
    if (!Windowed() || map.revision != given || at < m_windowStart || at > m_windowStart + m_windowBytes)
        return false;
    const ImRect was = map.CharRect(WindowToMap(m_windowText, at - m_windowStart));
    pin = {at, was.Min.x, was.Min.y};
    return true;
}

bool CellInput::WholeTextKeys(UILib::UITextMap& map, const UILib::UITextFormat& format, bool& moved)
{
    UILib::InputStateData* input = UILib::UILibIS;
    if (!input)
        return false;
    std::string& text = ActiveValue();
    // Every character typed since the last frame, in order, as the map takes them.
    if (const std::u32string typed = UILib::UITypedText(); !typed.empty()) {
        std::string add;
        for (char32_t code : typed)
            if (UILib::UIFilterTypedChar(map.ValidateKey, code))
                SLib::Utf8Append(add, code);
        if (add.empty())
            return false;
        input->clearKeyEvents = true;
        return m_edit.Replace(text, add);
    }
    if (input->key == 0)
        return false;
    unsigned held = static_cast<unsigned>(input->key);
    const bool ctrl = input->ctrlDown, shift = input->shiftDown;
    // A shortcut is a command, not a character: the character rule sees only plain keys.
    if (!ctrl && !map.ValidateKey(held))
        return false;
    const int code = static_cast<int>(held);
    using Move = UILib::UIWholeTextEdit::Move;
    const bool plainKey = code == UILib::UIKeyBackspace || code == UILib::UIKeyDelete || code == UILib::UIKeyHome ||
                          code == UILib::UIKeyEnd || (code >= UILib::UIKeyRight && code <= UILib::UIKeyUp);
    const bool ctrlKey = code == 'A' || code == 'C' || code == 'V' || code == 'X' || code == UILib::UIKeyRight ||
                         code == UILib::UIKeyLeft;
    if (ctrl ? !ctrlKey : !plainKey)
        return false;
    // The map's own repeat gate: a held key acts once, again after 0.2 s,
    // then every 0.03 s.
    const auto now = UILib::UINow();
    if (input->keyState == UILib::UIEdgeDown) {
        map.keyRepeating = false;
    } else if (code == map.lastKey) {
        const double since = std::chrono::duration<double>(now - map.lastKeyTime).count();
        if (since < (map.keyRepeating ? 0.03 : 0.2))
            return false;
        map.keyRepeating = true;
    }
    map.lastKey = code;
    map.lastKeyTime = now;
    map.blinkStart = now;
    const int face = CellInputFace(format);
    const UILib::UIFontData font =
        format.fonts.empty() ? UILib::UIFontData{} : format.fonts[static_cast<size_t>(face) < format.fonts.size() ? static_cast<size_t>(face) : 0];
    const ImFont* glyphs = UILib::UIFontByIndex(font.font);
    const float scale = std::max(font.scale, 0.00001f);
    const auto advance = [glyphs, scale](char32_t c) {
        return glyphs ? UILib::UIGlyphAdvance(glyphs, static_cast<unsigned>(c)) * scale : 0.0f;
    };
    const auto move = [&](Move m) {
        m_edit.MoveCaret(text, m, shift, advance);
        moved = true;
        return false;
    };
    if (ctrl) {
        switch (code) {
        case 'A': m_edit.SelectAll(text), moved = true; return false;
        case 'C':
            if (m_edit.HasSelection())
                UILib::UISetClipboard(m_edit.Selected(text));
            return false;
        case 'X':
            if (!m_edit.HasSelection())
                return false;
            UILib::UISetClipboard(m_edit.Selected(text));
            return m_edit.Replace(text, {});
        case 'V': {
            const std::string pasted = map.FilteredPaste(UILib::UIGetClipboard());
            return !pasted.empty() && m_edit.Replace(text, pasted);
        }
        case UILib::UIKeyRight: return move(Move::WordRight);
        default: return move(Move::WordLeft);
        }
    }
    switch (code) {
    case UILib::UIKeyBackspace: return m_edit.Erase(text, false);
    case UILib::UIKeyDelete: return m_edit.Erase(text, true);
    case UILib::UIKeyHome: return move(Move::Home);
    case UILib::UIKeyEnd: return move(Move::End);
    case UILib::UIKeyRight: return move(Move::Right);
    case UILib::UIKeyLeft: return move(Move::Left);
    case UILib::UIKeyDown: return move(Move::Down);
    default: return move(Move::Up);
    }
}

void CellInput::Mirror(UILib::UITextMap& map, const ImRect& rect, bool show, const std::string& whole)
{
    const bool placed = show && rect.Min.x < rect.Max.x && rect.Min.y < rect.Max.y;
    const bool cell = &map == m_cellMap.get();
    if (cell)
        SetCellMapMode(placed);
    UILib::UITextFormat format = MapFormat(map);
    if (!placed)
        format.wrap = UILib::UITextWrapNone;
    // A long text being typed shows where the keys go: the piece before the caret.
    std::string piece;
    if (Focused && Windowed() && placed)
        piece = MirrorPiece(rect, format);
    const std::string& text = Focused && Windowed() ? piece : whole;
    // Laid out again only when the text, its box or its format changed since
    // the map was: the cell's text of megabytes costs a frame no layout.
    const ImRect box = placed ? rect : ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    MirrorLayout& laid = cell ? m_cellMirror : m_barMirror;
    const bool same = laid.revision == map.revision && laid.rect.Min.x == box.Min.x && laid.rect.Min.y == box.Min.y &&
                      laid.rect.Max.x == box.Max.x && laid.rect.Max.y == box.Max.y &&
                      UILib::UISameTextFormat(laid.format, format) && laid.text == text;
    if (!same) {
        map.Set(text, box, format);
        laid = {map.revision, box, format, text};
    }
    if (cell && (!same || LayoutRebuilt))
        ActiveCellDirty() = 0;
    map.UpdateFormat(format);
    if (Focused && placed && !Windowed()) {
        // The mirror of an edit shows the line of the caret typed into (a
        // long text's piece begins on it).
        const UILib::UITextMap& typed = cell ? BarMap() : CellMap();
        if (!typed.selections.empty())
            map.ShiftOffsetToChar(std::min(typed.selections.back().Caret(), std::max(0, int(map.chars.size()) - 1)));
    }
    // The mirror shows no caret and no selection.
    map.selections.clear();
    map.focused = false;
    map.mouseLocked = true;
    // The mirror draws the reference boxes, once a frame; a plain text keeps
    // the colours it was given while it stays.
    if (!same || Formula)
        ColourMap(map, true);
    if (placed) {
        ImRect at = rect;
        if (cell && SourceState) {
            map.UpdateRect(rect);
            GetFillRect(*SourceState);
            at = map.rect;
        }
        ImRect drawn = at;
        map.Draw(drawn, at);
    }
    if (Formula)
        DrawLinkAnimation();
}

void CellInput::Draw(bool zoomChanged)
{
    SheetManager* sheets = SMGR();
    // The pane the edit began on may be gone since (its slot shows a chart or
    // a dashboard now): the edit reads the pane that holds its sheet, or none.
    if (Focused && sheets)
        SourceState = LiveSourceState(SourceState, SourceSheet);
    const bool wasVisible = SourceVisible;
    SourceVisible = Focused && sheets && sheets->IsSheetVisible(SourceSheet);
    for (int slot = 0; slot < 2; ++slot) {
        const int type = sheets ? sheets->GetVisibleTab(slot).first : -1;
        PaneSheetFlags[static_cast<size_t>(slot)] = type == SheetManager::WorkSheet;
        PaneSheetFlags[static_cast<size_t>(slot + 2)] = type == SheetManager::DataSheet;
    }
    CellInputSync();
    // A cell whose contents, format or size changed is laid out again in
    // both texts (idle: the formula bar, every frame until an edit clears it).
    LayoutRebuilt = ActiveCellDirty() == 1 || SourceVisible != wasVisible;
    if (!Focused) {
        // Idle: the formula bar shows the selected worksheet's active cell,
        // a formula cell its formula.
        AppCore::TUI_PaneBase* visible = sheets ? sheets->GetVisibleWorkSheet(CellInputSelectedSlot()) : nullptr;
        auto* pane = visible ? dynamic_cast<AppCore::WorkSheet*>(visible->GetSelf()) : nullptr;
        if (!pane || !pane->State.HasActiveCell())
            return;
        // The value is mirrored where it stands: a copy would cost every
        // frame its whole length.
        const std::string formula = ActiveFormula().empty() ? std::string() : "=" + ActiveFormula();
        Mirror(BarMap(), BarEditRect(pane->State), true, ActiveFormula().empty() ? ActiveValue() : formula);
        return;
    }
    if (!SourceState || !SourceState->HasActiveCell())
        return;
    const bool formula = !ActiveValue().empty() && std::strchr("=+-", ActiveValue()[0]);
    if (formula != Formula)
        SetArrowFocus(!formula);
    Formula = formula;
    if (Formula && Windowed()) {
        // Typed into a formula: formulas are edited whole, their references
        // and completions read the whole text.
        const size_t caret = std::min(m_edit.caret, ActiveValue().size());
        PlaceWindow(caret);
        for (UILib::UITextMap* map : {&CellMap(), &BarMap()}) {
            map->Set(ActiveValue());
            map->SetCarets({static_cast<int>(caret)});
            map->changed = 2;
            map->ownerKeys = false;
        }
        m_cellRead = CellMap().revision;
        m_barRead = BarMap().revision;
        NoteLaidOut();
    }
    // A sheet whose link is dragged, or moved by keys, writes its reference.
    for (int slot = 0; Formula && sheets && slot < 2; ++slot) {
        AppCore::TUI_PaneBase* shown = sheets->GetVisibleWorkSheet(slot);
        if (auto* work = shown ? dynamic_cast<AppCore::WorkSheet*>(shown->GetSelf()) : nullptr) {
            const SheetStateDataWS& state = work->State;
            if ((state.DragMode >= 3 && state.DragMode <= 5 && state.LinkMode) || state.LinkMoved)
                UpdateDragLinkText(work->State);
        }
        shown = sheets->GetVisibleDataSheet(slot);
        if (auto* data = shown ? dynamic_cast<AppCore::SheetStateBase*>(shown->GetSelf()) : nullptr)
            if ((data->DragMode >= 3 && data->DragMode <= 5 && data->LinkMode) || data->LinkMoved)
                UpdateDragLinkText(*data);
    }
    // The formula bar of the edited sheet's pane slot, while that slot shows a
    // worksheet: the bar keeps mirroring the cell while its sheet is hidden.
    const int slot = SourceState->PaneSlot;
    const bool barShown = slot >= 0 && slot < 2 && PaneSheetFlags[static_cast<size_t>(slot)];
    const ImRect nowhere(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
    if (PrimaryFocus == PrimaryCellFocus::FormulaBar) {
        if (barShown)
            TypeInto(BarMap(), BarEditRect(*SourceState), zoomChanged);
        Mirror(CellMap(), SourceVisible ? CellEditRect(*SourceState) : nowhere, SourceVisible, ActiveValue());
    } else if (!SourceVisible && barShown) {
        // The edited cell is out of view (its formula points into another
        // sheet): the text is typed on in the formula bar, from the cell's
        // carets, until the cell is shown again.
        if (BarMap().selections.empty())
            BarMap().selections = CellMap().selections;
        TypeInto(BarMap(), BarEditRect(*SourceState), zoomChanged);
        if (Formula)
            DrawLinkAnimation();
    } else {
        if (SourceVisible && !wasVisible && !BarMap().selections.empty()) {
            // Back in view: the cell takes the text and carets typed in the bar.
            const auto selections = BarMap().selections;
            CellMap().Set(MapText());
            CellMap().selections = selections;
            CellMap().changed = 2;
        }
        if (SourceVisible)
            TypeInto(CellMap(), CellEditRect(*SourceState), zoomChanged);
        Mirror(BarMap(), barShown ? BarEditRect(*SourceState) : nowhere, barShown, ActiveValue());
    }
    ProcessAutoComplete();
}

void CellInput::GetFillRect(SheetStateDataWS& state)
{
    UILib::UITextMap& map = CellMap();
    if (map.chars.size() <= 1) {
        FillRect = WS_GetActiveCellImRect(state);
        return;
    }
    ImRect layout = map.rect;
    ImRect text = map.GetTextBoundingBox();
    // A window of a long text scrolls inside its box to the caret: what
    // shows of it is the box, wherever the whole piece lies.
    if (Windowed())
        text.ClipWithFull(map.rect);
    const float w = text.GetWidth(), h = text.GetHeight();
    const ImRect& cells = state.CellRect;
    // One edge per axis: a text starting before the cells moves to their
    // start even when it then runs past their end.
    float dy = 0.0f, dx = 0.0f;
    if (cells.Min.y > text.Min.y)
        dy = cells.Min.y - text.Min.y;
    else if (text.Min.y + h > cells.Max.y)
        dy = cells.Max.y - (text.Min.y + h);
    if (cells.Min.x > text.Min.x)
        dx = cells.Min.x - text.Min.x;
    else if (text.Min.x + w > cells.Max.x)
        dx = cells.Max.x - (text.Min.x + w);
    if (dx != 0.0f || dy != 0.0f) {
        layout.Translate(ImVec2(dx, dy));
        map.UpdateRect(layout);
    }
    const float tx = text.Min.x + dx, ty = text.Min.y + dy;
    // The far corner is taken just inside the text, so a text ending on a
    // cell boundary does not reach into the next cell.
    const std::array<long, 2> first = WS_GPosToCord({tx, ty}, state);
    const std::array<long, 2> last = WS_GPosToCord({tx + std::max(0.0f, w - 0.5f), ty + std::max(0.0f, h - 0.5f)}, state);
    std::array<long, 4> area{first[0], first[1], last[0], last[1]};
    if (state.ActiveMerge[0] != -1) {
        area[0] = std::min(area[0], state.ActiveMerge[0]);
        area[1] = std::min(area[1], state.ActiveMerge[1]);
        area[2] = std::max(area[2], state.ActiveMerge[2]);
        area[3] = std::max(area[3], state.ActiveMerge[3]);
    }
    FillRect = WS_ImRectFromRect(area, state);
    const float inset = (area[0] == area[2] && area[1] == area[3] ? 1.1f : 0.6f) * Zoom().SheetLineScale;
    UILib::UIDrawBB(ImRect(FillRect.Min.x + inset, FillRect.Min.y + inset, FillRect.Max.x - inset,
                           FillRect.Max.y - inset),
                    static_cast<int>(ActiveTFormat().CellColour));
}

bool CellInput::EvalFormulaValidation(int, const std::string& token, std::string& message)
{
    if (token.find('!') == std::string::npos)
        return true;
    Coordinate reference;
    reference.Set(token);
    if (reference.sheet.empty() || !reference.IsValidCoord())
        return true;
    SheetManager* sheets = SMGR();
    if (sheets && sheets->GetTabType(reference.sheet) >= 0)
        return true;
    message = "The formula contains an invalid sheet name: \"" + reference.sheet + "\".";
    return false;
}

bool CellInput::ProcessCellExit(bool scrollBack)
{
    if (!Focused)
        return true;
    AppCore::WorkSheet* pane = AppCore::WorkSheet::GetWorkSheetPtr(SourceSheet, true);
    if (!pane)
        return false;
    SheetStateDataWS& state = pane->State;
    const bool elsewhere = !SourceVisible || SourcePane != CellInputSelectedSlot();
    if (scrollBack && !WS_CellInView(state.ActiveCell, state)) {
        state.ScrollFracX = SourceScroll[0];
        state.ScrollFracY = SourceScroll[1];
    }
    const std::string locale = AppCore::ADIO ? AppCore::ADIO->SavedSettings.Locale : std::string();
    thread_local FormatDecoder decoder;
    std::string& value = ActiveValue();
    if (Formula && !value.empty() && (value[0] == '+' || value[0] == '-') &&
        !decoder.IsUnaryFormula(value, FormatDecoder::GetDMode(locale)))
        Formula = false;
    if (Formula && !value.empty()) {
        while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
            value.pop_back();
        size_t skip = 1;
        if (value[0] == '-') {
            value.insert(value.begin(), '=');
        } else if (value[0] == '+') {
            value.insert(value.begin(), '=');
            skip = 2;
        }
        const auto opens = std::count(value.begin(), value.end(), '(');
        const auto closes = std::count(value.begin(), value.end(), ')');
        // The bracket only completes the text: the cell keeps what it held
        // until the write below, so that undo brings that back, and a refused
        // formula leaves the cell as it was.
        if (opens == closes + 1)
            value.push_back(')');
        const std::string formula = value.substr(std::min(skip, value.size()));
        FormulaChecker checker;
        std::string message;
        if (!checker.Parse(formula, message, &CellInput::EvalFormulaValidation)) {
            // The formula's own pop-up, over the open edit: its OK gives the
            // keyboard back to the text for correction.
            ErrorMessage = message;
            if (AppCore::ADIO)
                AppCore::ADIO->ErrorText = message;
            if (FocusManager* manager = FM())
                manager->SetFocus(22, "PopUp_FormulaError");
            if (elsewhere)
                if (SheetManager* sheets = SMGR())
                    sheets->SelectTabName(SourceSheet, -1);
            return false;
        }
        ActiveFormula() = formula;
        value.clear();
    } else {
        std::string decoded, code;
        if (decoder.Decode(value, FormatDecoder::GetDMode(locale), decoded, code)) {
            value = decoded;
            if (ActiveFormatFormula().empty())
                ActiveFormatFormula() = code;
        }
        ActiveFormula().clear();
        thread_local FormatCode formatter;
        ActiveDisplayValue().clear();
        if (!ActiveFormatFormula().empty())
            formatter.ApplyFormat(value, ActiveFormatFormula(), ActiveDisplayValue());
    }
    // The edited cell, even when the selection already moved on.
    const std::array<long, 2> cell = SourceCell[0] >= 0 ? SourceCell : state.ActiveCell;
    const std::array<long, 2> active = state.ActiveCell;
    state.ActiveCell = cell;
    const std::string text = BuildCellTileValue(state);
    state.ActiveCell = active;
    // Committed from another sheet in sight, the step is the edited sheet's,
    // where undo then takes place without switching away from it.
    UndoableInputValueOrFormula(state.SheetName, cell, text, state.ConfigSynced,
                                elsewhere ? SourceSheet : std::string());
    pane->SaveWorksheet();
    const std::string name = SourceSheet;
    ExitFocus(true);
    if (elsewhere)
        if (SheetManager* sheets = SMGR())
            sheets->SelectTabName(name, -1);
    return true;
}

} // namespace Blocks
