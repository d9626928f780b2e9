// UITextMap: the editable text object of the UI (form inputs, labels, panes,
// the code editor): laid-out characters, carets, selections, recorded undo.
//
// Text is a UTF-8 byte string held one byte per element of `chars`; a
// character of several bytes is drawn and measured on its first byte (the
// others are zero-wide) and carets step over it whole. Indexes are indexes
// into `chars`, whose last element is the end sentinel (the largest caret index).
// A keystroke costs the same in a long text as in a short one: the
// characters sit in a gap buffer, their text places count from their line's
// start, and only the lines an edit touches are laid out again.
// Coordinates are global UI pixels.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "core/basics/TextChar.h"
#include "ui/context/UIFormatScroller.h"
#include "ui/text/UIGapBuffer.h"
#include "ui/text/UITextLineTable.h"

namespace UILib {

enum UITextWrap : uint8_t { UITextWrapNone = 0, UITextWrapWord = 1, UITextWrapChar = 2 };

// One style entry of a text format.
struct UIFontData {
    int font = 0;        // index into ImGui's font list
    float scale = 1.0f;  // below 0.00001 counts as 0.00001
    uint32_t color = 0x000000;
};

struct UITextFormat {
    uint32_t textColor = 0xFFFFFFFF; // carried only
    uint32_t selectColor = 0xCCE1F1;
    uint32_t caretColor = 0x000000;
    float alignX = 0.0f;
    float alignY = 0.0f;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    UITextWrap wrap = UITextWrapNone;
    std::vector<UIFontData> fonts{UIFontData{}};
};

// Advance of byte b in font f from its advance table, the fallback outside it.
inline float UIGlyphAdvance(const ImFont* f, unsigned b)
{
    return int(b) < f->IndexAdvanceX.Size ? f->IndexAdvanceX[int(b)] : f->FallbackAdvanceX;
}
// The font of an index of ImGui's font list; font 0 for an index outside it; null
// without fonts or without a UI context.
ImFont* UIFontByIndex(int font);

class UITextMap {
public:
    enum ModeType : uint8_t { ModeSingleLine = 0, ModeLabel = 1, ModeEdit = 2, ModeCode = 3, ModeReadOnly = 4 };

    // One character (core/basics/TextChar.h): its line is not stored with it, LineOf finds it.
    using CharData = TextChar;
    // The characters, with a gap at the last edit (see UIGapBuffer).
    using CharStore = UIGapBuffer<CharData>;
    using LineData = UITextLine;
    struct SelectionData {
        int anchor = 0;
        int start = 0;
        int end = 0;
        bool caretAtEnd = false;
        // End-sentinel index of the map processed last; selections are clamped to it.
        static int maxI;
        int Caret() const { return caretAtEnd ? end : start; }
    };
    struct ActionData {
        struct Action {
            int start = 0;
            int end = 0;   // start < end: erase [start, end); otherwise insert chars before start
            std::vector<CharData> chars;
        };
        std::vector<Action> actions;
        std::vector<SelectionData> selections; // restored when the step is replayed
    };

    ModeType mode;
    CharStore chars;
    ImRect clipRect;
    bool mouseLocked = false;
    // The owner applies the keys itself (the map shows a piece of a longer
    // text, whose keys need the whole text): the map takes only the mouse.
    bool ownerKeys = false;
    bool noScroll = false;
    bool autoFocus = true;
    std::function<bool()> EnterFocus = [] { return true; };
    std::function<bool(bool)> ExitFocus = [](bool) { return true; };
    std::function<bool(unsigned&)> ValidateKey = [](unsigned&) { return true; };
    // The character shown for a stored one. A map that shows its letters as
    // something else (a password mask) is masked: copy and cut never reach the clipboard.
    std::function<unsigned char(unsigned char)> DispChar = [](unsigned char c) { return c; };
    std::function<bool(char)> IsDelimiter = DefaultIsDelimiter;
    // Restyles characters before a layout. It is told the range [first, end)
    // of characters that changed since the last layout (the whole text for a
    // full layout) and widens it to cover every character whose style it
    // changes; characters outside the range keep their layout.
    std::function<void(CharStore&, int& first, int& end)> ModifyFunction = [](CharStore&, int&, int&) {};
    bool useModifyFunction = false;
    std::function<void(CharStore&)> CustomDrawBelow = [](CharStore&) {};
    bool useCustomDrawBelow = false;
    std::vector<char> nestChars;
    std::string commentPrefix;
    std::vector<ActionData> doActions;
    std::vector<ActionData> undoActions;
    bool recordActions = false;
    UITextFormat format;
    ImRect textBox{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    ImRect rect;
    bool focused = false;
    uint8_t changed = 0; // 1 edited, 2 set, 3 focus changed; Draw resets it
    // Counts the changes of the characters: every Set and every edit. An owner
    // that mirrors a text tells by it, without reading the text back, that
    // the map still holds what it laid out.
    uint64_t revision = 0;
    const UIFormatScroller* scrollerFormat = nullptr; // borrowed; null: the library default
    double scrollX = 0.0;
    double scrollY = 0.0;
    bool scrollerActiveH = false, scrollerActiveV = false;
    int scrollerStateH = 0, scrollerStateV = 0;
    float scrollerWidth = 10.0f;
    float wheelStep = 60.0f;
    float minLineHeight = 0.0f;
    float maxLineHeight = 0.0f;
    float textWidth = 0.0f;
    float textHeight = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    float newlineWidth = 0.0f;
    std::vector<SelectionData> selections; // the last one is the primary caret
    UITextLineTable lines; // read through its accessors: firsts and tops are kept as sums
    int lineCount = 0;
    int firstVisibleLine = 0;
    int lastVisibleLine = 0;
    bool mouseSelecting = false;
    bool boxSelecting = false;
    glm::vec2 boxStart{0.0f, 0.0f};
    std::chrono::system_clock::time_point blinkStart;
    std::chrono::system_clock::time_point lastClick;
    std::chrono::system_clock::time_point lastKeyTime;
    int lastKey = 0;
    bool keyRepeating = false;
    ActionData pendingDo;
    ActionData pendingUndo;

    UITextMap(ModeType mode, const std::string& text, const UITextFormat& format, const ImRect& rect);

    static bool DefaultIsDelimiter(char c);

    // ---- Model and layout ----
    void Set(const std::string& text, const ImRect& rect, const UITextFormat& format);
    void Set(const std::string& text);
    // Takes the characters over; selections stay as they are.
    void Set(std::vector<CharData> chars);
    void Set(std::vector<CharData> chars, const ImRect& rect, const UITextFormat& format);
    void RebuildTextMap();
    void UpdateFormat(const UITextFormat& format);
    void UpdateRect(const ImRect& rect);

    ImRect CharRect(int index) const;
    float CharPosX(int index) const;
    float LinePosY(int line) const;
    float LineHeight(int line) const;
    // The line of a character index (the last line for one past the end); -1 without lines.
    int LineOf(int index) const { return lines.LineOf(index); }
    ImRect GetTextBoundingBox() const;
    int GetActiveLine(float y) const;
    int GetActiveChar(glm::vec2 position) const;
    void SetFocus(bool focus);
    std::string GetText() const;
    std::string GetNativeText() const;
    std::vector<std::pair<int, int>> GetSelection() const;
    void ResetTime(std::chrono::system_clock::time_point& t) const;

    // ---- Carets, edits and undo ----
    void SetCarets(const std::vector<int>& carets);
    void SetSelection(const std::vector<std::pair<int, int>>& anchorCaret);
    void SetCaretFromPos(glm::vec2 position);
    std::vector<int> GetSelectedLines() const;
    std::vector<int> RemoveSelectionFromText();
    void InsertOrReplace(const std::string& text);
    // Pasted text as the field's character rule (ValidateKey) takes it, a
    // character at a time, as if typed: refused ones left out, rewritten
    // ones rewritten.
    std::string FilteredPaste(const std::string& text) const;
    // Edits (start, end, text), sorted in place and applied in one pass.
    void MultiInsertOrReplace(std::vector<std::tuple<int, int, std::string>>& edits);
    void NestNewline();
    void TabIndent(bool indent);
    void QuoteSelection(char quote);
    void BracketSelection(char bracket);
    void ExecuteDoActions(const std::vector<ActionData>& list);
    void ExecuteUndoActions(const std::vector<ActionData>& list);
    std::vector<std::pair<int, int>> GetMatches(const std::string& term, bool matchCase, int from, int to) const;

    // ---- Input, scrolling and drawing ----
    // One frame: input, layout rectangle, drawing. In label mode rect receives the fitted rectangle.
    void Draw(ImRect& rect, const ImRect& clip);
    void KeyInput();
    void MouseInput();
    void DrawSelection();
    void DrawChars();
    // The first cell of the line that ends right of x (map coordinates).
    int FirstCellFrom(const LineData& line, float x) const;
    void DrawCaret(bool force);
    void DrawScroll();
    void SetScrollX(float fraction);
    void SetScrollY(float fraction);
    void SyncOffsetX();
    void SyncOffsetY();
    void ShiftOffsetX(float delta);
    void ShiftOffsetY(float delta);
    void ShiftOffsetToChar(int index);
    bool CharVisible(int index) const;
    // One character, or with Control held one word.
    int Navigate(int index, bool forward) const;
    // Whole-character steps over the UTF-8 bytes of chars, so that no caret
    // or edit cuts a sequence; a byte that starts none is a character alone.
    int NextChar(int index) const;
    int PrevChar(int index) const;
    // index where a character starts, else the start (forward false) or the
    // end (forward true) of the character it falls inside.
    int SnapToChar(int index, bool forward) const;
    // The code point of the character at index and its length in bytes.
    char32_t CodeAt(int index, size_t& length) const;

    // Characters measured and placed by every layout of every map so far:
    // what laying out a text costs, read by the checks that hold it to what
    // a box shows.
    static uint64_t WalkedChars() { return walkedChars.load(std::memory_order_relaxed); }

private:
    static inline std::atomic<uint64_t> walkedChars{0};
    struct StyleMetrics {
        ImFont* font = nullptr;
        float scale = 1.0f;
        float height = 0.0f;
    };
    int BaseStyle() const;
    StyleMetrics Metrics(int style) const;
    struct WalkState {
        int style = 0;
        int counter = 0;
        float h = 0.0f;  // height of the last measured character, carried over line breaks
    };
    void Layout(bool fromSet);
    void PrepareMetrics();
    void EnsureSentinel();
    void Walk(std::vector<CharData>& cs, int base, WalkState& st, bool atEnd, bool fromSet,
              std::vector<LineData>& out);
    // measured: textWidth and the line heights' extremes were already kept
    // up to date by the caller (see KeepExtremes).
    void FinishLayout(bool fromSet, bool measured = false);
    // Takes the lines [from, to) out of the widest-line and line-height
    // extremes and the fresh ones in; false when an extreme may have gone
    // with the lines taken out, which needs a look at every line.
    bool KeepExtremes(int from, int to, const std::vector<LineData>& fresh);
    // Lays out what the edits since the last layout changed (see NoteEdit).
    void RelayoutEdited();
    // Records an edit at `at` that erased and inserted that many characters.
    void NoteEdit(int at, int erased, int inserted);
    void SyncOffsets();
    float LineLeft(const LineData& line) const;
    float TextTop() const;
    bool ScrollModes() const { return mode >= ModeEdit; }

    std::vector<StyleMetrics> metrics;  // of format.fonts, refreshed by every layout
    // Advance of every shown byte in every style, DispChar applied: measuring
    // a character is then one look-up, not a call through DispChar per character.
    std::vector<std::array<float, 256>> advances;
    float hyphenAdvance = 0.0f;
    // Edits since the last layout: characters before editFirst and the last
    // editTail characters are as the last layout left them; -1: no edit.
    int editFirst = -1;
    int editTail = 0;
    // Lines as wide as textWidth, as high as minLineHeight and as maxLineHeight.
    int widestLines = 0;
    int lowestLines = 0;
    int tallestLines = 0;
    size_t laidOutSize = 0;   // chars.size() after the last layout
    size_t expectedSize = 0;  // that plus what the recorded edits added
    bool laidOutFromSet = false;
    bool ReadOnly() const { return mode == ModeReadOnly; }

    void BeginRecord();
    void EndRecord();
    void EraseChars(int start, int end);
    void InsertChars(int at, const std::vector<CharData>& text);
    std::vector<CharData> MakeChars(const std::string& text) const;
    void ClampSelections();
    int WordStep(int index, bool forward) const;
    void WrapSelections(const std::string& open, const std::string& close);
    bool SelectionKinds(const std::string& typed, bool& anyCaret, bool& anySel);
    void InsertStepping(const std::string& text, const std::vector<int>& steps);
    void ApplyActions(const ActionData& step, bool reverse);

    void HandleKey(int code);
    void DeleteAround(bool forward);
    void MoveCarets(int code, bool shift);
    void HomeEnd(bool home, bool shift);
    void ToggleComment();
    void Copy() const;
    // Letters shown as something else (a password mask): the text never reaches the clipboard.
    bool Masked() const;
    bool TabIndents() const;
    // Sorts the selections by start and end and merges those that overlap,
    // so that two carets never stand on one place and edit it twice.
    void MergeSelections();
    void DragTo(int index);
    void BoxSelect(glm::vec2 mouse);
    void SelectWordAt(int index);
    void TakeFocus();
};

// Height of a text laid out in width with the wrap mode (one line height without wrapping).
float UIGetWrappedTextHeight(const std::string& text, int font, float scale, float width, UITextWrap wrap);
// Wrapped, per-line aligned text clipped to the rectangle (global).
void UITextAlignedG(float x, float y, float w, float h, std::string_view text, int colour, int font,
                    glm::vec2 align, UITextWrap wrap, bool underline, float scale);
// The same with x and y relative to the current ImGui window.
void UITextAligned(float x, float y, float w, float h, std::string_view text, int colour, int font,
                   glm::vec2 align, UITextWrap wrap, bool underline, float scale);

} // namespace UILib
