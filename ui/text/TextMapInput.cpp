// TextMap keyboard and mouse input: keys flag cells and leave a typed text for
// UITextFromTM; clicks, drags, column drags and double clicks set selections;
// word lookup at a point or at the caret.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "ui/text/TextMap.h"
#include "core/basics/Utf8.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/text/UITextKeys.h"

namespace UILib {

namespace {

// These are compared with the raw key while Ctrl is down; the translation below is not used for
// them.
constexpr int kTextMapKeyA = 65, kTextMapKeyC = 67, kTextMapKeyV = 86, kTextMapKeyX = 88;
constexpr int kTextMapKeySlash = 47, kTextMapKeyLeftBracket = 91, kTextMapKeyRightBracket = 93;

// The code a key stands for; 0 when the cell editor drops it.
int Translate(int key, bool shift)
{
    // Tab becomes the character 9. The editing and cursor keys pass unchanged, so the switch in
    // UIKeyInputSS can match them.
    switch (key) {
    case UIKeyTab: return 9;
    case UIKeyEnter: case UIKeyBackspace: case UIKeyDelete: case UIKeyRight: case UIKeyLeft: case UIKeyDown:
    case UIKeyUp: case UIKeyHome: case UIKeyEnd:
        return key;
    default: return UITypedChar(key, shift);
    }
}

// All four positions become equal, which is how a bare caret is told from a selection.
void Collapse(UITextSelection& s, int p)
{
    s.anchor = s.caret = s.start = s.end = p;
    s.caretAtEnd = true;
}

// The anchor stays and only the caret moves. With the anchor at 5 and p at 2 the range is 2 to 5
// and caretAtEnd is false.
void Extend(UITextSelection& s, int p)
{
    s.caret = p;
    s.start = std::min(s.anchor, s.caret);
    s.end = std::max(s.anchor, s.caret);
    s.caretAtEnd = s.anchor < s.caret;
}

// This is also the index of the end cell and the last valid caret position. It is 0 for an empty
// map, where there is no such cell.
int Bytes(const TextMap& m) { return m.chars.empty() ? 0 : int(m.chars.size()) - 1; }

// Places between whole characters of the cells' UTF-8 bytes.
struct CellBytes {
    // The map is held by reference, so a CellBytes must not outlive it. It lets the UTF-8 helpers
    // read the cells without a string being built.
    const TextMap& m;
    unsigned char operator()(size_t k) const { return static_cast<unsigned char>(m.chars[k].ch); }
};
// With a one-byte and then a two-byte character, the place after 1 is 3, not 2.
int NextPlace(const TextMap& m, int p) { return int(SLib::Utf8NextAt(CellBytes{m}, size_t(Bytes(m)), size_t(p))); }
int PrevPlace(const TextMap& m, int p) { return int(SLib::Utf8PrevAt(CellBytes{m}, size_t(Bytes(m)), size_t(p))); }

// The line under a local y, clamped to 0..last: a coordinate outside the
// text (far above or below it, or no number at all, as after a layout that
// failed) maps to its nearest line, and never overflows the conversion.
int LineAt(const TextMap& m, float y, int last)
{
    // The negated comparisons here and below are also true for a value that is not a number, which
    // a plain "less than" would let through.
    if (!(m.lineHeight > 0.0f))
        return 0;
    const float at = y / m.lineHeight;
    if (!(at >= 0.0f))
        return 0;
    // The comparison is made in float before the conversion, because turning a float that is too
    // large into an int is undefined.
    return at >= float(last) ? last : int(at);
}

// First line whose range holds p, or -1.
int LineOf(const TextMap& m, int p)
{
    for (size_t i = 0; i < m.lines.size(); ++i)
        if (m.lines[i][0] <= p && p <= m.lines[i][1])
            return int(i);
    return -1;
}

// Midpoint between cell j's left edge and the middle of the cell before it.
float Mid(const TextMap& m, int j)
{
    // Both indexes are clamped, so j = 0 uses the first cell for both parts and j past the end
    // uses the end cell.
    const int top = int(m.chars.size()) - 1;
    const CharCell& cell = m.chars[size_t(std::clamp(j, 0, top))];
    const CharCell& before = m.chars[size_t(std::clamp(j - 1, 0, top))];
    return cell.x - before.width * 0.5f;
}

// Nearest byte place on line li for a local x.
int NearestByte(const TextMap& m, int li, float x)
{
    if (m.chars.empty() || m.lines.empty())
        return 0;
    // Callers may pass a line count that differs from the size of lines, so the index is clamped
    // here.
    li = std::clamp(li, 0, int(m.lines.size()) - 1);
    const int first = m.lines[size_t(li)][0], last = m.lines[size_t(li)][1];
    const int top = int(m.chars.size()) - 1;
    if (x < m.chars[size_t(std::clamp(first, 0, top))].x)
        return first;
    if (last == 0)
        return 0;
    // The loop below finds no place past the last midpoint, so that case is answered first.
    if (x > Mid(m, last))
        return last;
    // With cells 10 wide starting at 0, the midpoints for j = 1 and 2 are 5 and 15. An x of 4
    // gives place 0 and an x of 6 gives place 1.
    for (int j = first; j <= last; ++j)
        if (Mid(m, j) > x)
            return std::max(0, j - 1);
    return 0;
}

// Nearest caret position on line li for a local x. A place inside a
// character lies past the middle of its glyph: the caret goes after it.
int Nearest(const TextMap& m, int li, float x)
{
    const int p = NearestByte(m, li, x);
    // The start and the end of the text are always between characters and need no rounding.
    if (p <= 0 || p >= Bytes(m))
        return p;
    const int start = int(SLib::Utf8CharStartAt(CellBytes{m}, size_t(Bytes(m)), size_t(p)));
    // For a two-byte glyph 10 wide at 0, an x of 8 gives byte place 1, which is inside the
    // character, so the caret goes to 2.
    return start == p ? p : NextPlace(m, start);
}

std::string Lower(std::string s)
{
    // The cast matters: tolower is undefined for the negative values that a byte above 127 has
    // where char is signed.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// strchr also finds the terminating 0 of the set, so a 0 byte has to be ruled out separately.
bool InSet(const char* set, char c) { return std::strchr(set, c) != nullptr && c != 0; }

// Unlike the set below, this one also stops at a tab, '#' and square brackets.
const char kClickDelimiters[] = "({,+^-*/\\<=>&%)}\t#'\" !:;.\n\r[]";
const char kWordDelimiters[] = "({,+^-*/\\<=>&%)}'\" !:;.\n\r";

// The word or blank run around p in the cells [0, limit): (start, end).
std::pair<int, int> WordAround(const TextMap& m, int p, int limit, const char* delimiters, bool zeroEnds)
{
    // Both lambdas index the cells directly, so limit may be at most the number of cells.
    auto ch = [&](int k) { return m.chars[size_t(k)].ch; };
    auto delim = [&](int k) { return (zeroEnds && ch(k) == 0) || InSet(delimiters, ch(k)); };
    p = std::clamp(p, 0, limit);
    int s = p, e = p;
    // On a blank the whole run of spaces and tabs is returned instead of a word.
    if (p < limit && (ch(p) == ' ' || ch(p) == '\t')) {
        while (e < limit && (ch(e) == ' ' || ch(e) == '\t'))
            ++e;
        while (s > 0 && (ch(s - 1) == ' ' || ch(s - 1) == '\t'))
            --s;
        return {s, e};
    }
    // A delimiter at p ends the word at once, so the word before it is taken.
    while (e < limit && !delim(e))
        ++e;
    // The backward scan looks at the cell before s. In "foo(bar" with p at 3 the end stays at 3
    // and the start goes back to 0, which gives "foo".
    while (s > 0 && !delim(s - 1))
        --s;
    return {s, e};
}

} // namespace

void TextMapFlagDropped(TextMap& m, int s, int e)
{
    // The range is cut to the existing cells, so callers may pass a negative start or an end that
    // is too large.
    const int from = std::max(0, s), to = std::min(e, int(m.chars.size()));
    for (int k = from; k < to; ++k)
        m.chars[size_t(k)].dropped = 1;
    // An empty range leaves the record alone; otherwise the edit would read cells that carry no
    // flag.
    if (from < to) {
        m.flagFirst = std::min(m.flagFirst, from);
        m.flagLast = std::max(m.flagLast, to - 1);
    }
}

void TextMapInsertAt(TextMap& m, int cell, int point)
{
    if (m.chars.empty())
        return;
    // A position of -1, which is what callers pass for a selection at the start, becomes cell 0.
    // The end cell is allowed, for text typed at the end.
    const int k = std::clamp(cell, 0, Bytes(m));
    // A cell holds one insert point, so a second call for the same cell replaces the first.
    m.chars[size_t(k)].insertPoint = point;
    m.flagFirst = std::min(m.flagFirst, k);
    m.flagLast = std::max(m.flagLast, k);
}

namespace {

// Flags text typed at every caret and in place of every selection; the
// carets follow it.
void TextMapInsertTyped(TextMap& m, const std::string& text, std::string& typed)
{
    const int length = int(text.size());
    typed = text;
    m.editPending = 1;
    // No cell is flagged in this case. On an empty map UITextFromTM returns the typed text itself,
    // and the caret is already set behind it.
    if (m.selections.empty()) {
        m.selections.push_back(UITextSelection{length, length, length, length, 0, true});
        return;
    }
    for (UITextSelection& selection : m.selections) {
        if (selection.start == selection.end) {
            TextMapInsertAt(m, selection.caret, 1);
            // The caret's cell is placed before the typed text, so the shift has to carry it over
            // the full length.
            m.caretShift = length;
        } else {
            TextMapFlagDropped(m, selection.start, selection.end);
            // The text is put after the cell before the selection, so the position of the
            // selection's start already lands behind it and needs no shift.
            TextMapInsertAt(m, selection.start - 1, 2);
            // At 0 there is no cell before the selection. The text is then written at the dropped
            // cell 0, whose position was noted before it, so the shift is needed.
            if (selection.start == 0)
                m.caretShift = length;
            Collapse(selection, selection.start);
        }
    }
}

// The key a character is typed with on a US keyboard (a letter's capital, a
// shifted symbol's unshifted key), for the map's set of allowed keys.
int TextMapKeyOfChar(int c)
{
    // Letters are named by the code of their capital, so 'a' gives 65.
    if (c >= 'a' && c <= 'z')
        return c - ('a' - 'A');
    // The keys are tried until one gives c with Shift held. A character that no key gives this way
    // stands for itself.
    for (int key = 32; key < 127; ++key)
        if (UIShiftedChar(key) == c)
            return key;
    return c;
}

// Whether the map takes a typed character: with an allowed set, its key or
// the keypad key that types it must be in the set.
bool TextMapTakesChar(const TextMap& m, char32_t code)
{
    if (m.allowedKeys.empty())
        return true;
    // An allowed set names keys of a US keyboard, which type only ASCII.
    if (code >= 0x80)
        return false;
    const int c = int(code);
    if (m.allowedKeys.count(TextMapKeyOfChar(c)))
        return true;
    // A set may hold only the keypad's keys, so a character is also accepted when an allowed
    // keypad key types it.
    for (int key = UIKeyKp0; key <= UIKeyKpEqual; ++key)
        if (UITypedChar(key, false) == c && m.allowedKeys.count(key))
            return true;
    return false;
}

void CopySelections(const TextMap& m, const std::string& newline, bool& nothing)
{
    // The caller uses this to tell that there was nothing to copy; a cut then leaves the text
    // alone.
    nothing = m.selections.empty();
    if (nothing)
        return;
    const int count = int(m.chars.size());
    auto bytes = [&](const UITextSelection& s) {
        std::string out;
        // The loop is bounded by the cells, and the end cell is skipped because its 0 is not part
        // of the text.
        for (int k = std::max(0, s.start); k < std::min(s.end, count); ++k)
            if (m.chars[size_t(k)].kind != 2)
                out.push_back(m.chars[size_t(k)].ch);
        return out;
    };
    if (m.selections.size() == 1) {
        const std::string one = bytes(m.selections[0]);
        // A bare caret leaves the clipboard as it was.
        if (m.selections[0].start == m.selections[0].end) {
            nothing = true;
            return;
        }
        UISetClipboard(one);
        return;
    }
    std::string text;
    for (size_t i = 0; i < m.selections.size(); ++i) {
        const UITextSelection& selection = m.selections[i];
        text += bytes(selection);
        // The separator follows a piece that is not empty unless it is the last selection: "ab"
        // and "cd" are copied with one newline between them.
        if (selection.start != selection.end && i + 1 < m.selections.size())
            text += newline;
    }
    UISetClipboard(text);
}

} // namespace

void UIKeyInputSS(TextMap& m, std::string& /*text*/, int newlineType, std::string& typed)
{
    // The keys below use line ranges and cell positions, which may be old after an edit in place.
    UISettleTM(m);
    if (!m.active || !UILibIS)
        return;
    const InputStateData& in = *UILibIS;
    // Text comes from the window's characters: every one typed since the
    // last frame, in order, as the keyboard made it (Shift, layout and
    // repeats included). The key that typed the last of them is not read
    // again.
    const std::u32string chars = UITypedText();
    // Typed characters win over the held key: once one is accepted, the function returns before it
    // looks at the key.
    if (!chars.empty()) {
        std::string accepted;
        for (char32_t code : chars)
            if (TextMapTakesChar(m, code))
                SLib::Utf8Append(accepted, code);
        // When the map takes none of the characters, nothing is consumed and typed is left as it
        // was.
        if (accepted.empty())
            return;
        UIConsumeTypedText();
        // The shift of an earlier edit must be cleared first, since TextMapInsertTyped sets it
        // only in some of its branches.
        m.caretShift = 0;
        // Carets left over from an earlier text have no cells to refer to. With the list empty,
        // TextMapInsertTyped creates one caret behind the new text.
        if (m.chars.empty())
            m.selections.clear();
        TextMapInsertTyped(m, accepted, typed);
        return;
    }
    const int c = in.key;
    const bool ctrl = in.ctrlDown;
    if (!m.allowedKeys.empty()) {
        // Only printable and keypad codes are checked against the set, so cursor and editing keys
        // still work. The Ctrl shortcuts are all refused while a set is present.
        const bool printable = (c >= 32 && c <= 127) || (c >= 320 && c <= 334);
        if ((printable && !m.allowedKeys.count(c)) || ctrl)
            return;
    }
    // Blocked keys are compared by their raw code, before any translation.
    if (m.blockedKeys.count(c))
        return;
    int y;
    if (ctrl) {
        if (c != kTextMapKeySlash && c != kTextMapKeyA && c != kTextMapKeyC && c != kTextMapKeyV && c != kTextMapKeyX &&
            c != kTextMapKeyLeftBracket && c != kTextMapKeyRightBracket)
            return;
        y = c;
    } else {
        y = Translate(c, in.shiftDown);
        if (y == 0)
            return;
    }
    // The state of the map is changed only after this test, so a repeat that is held back leaves
    // no trace.
    if (!UIPassKeyRepeat(y))
        return;
    m.caretShift = 0;
    if (m.chars.empty())
        m.selections.clear();
    const std::string newline = newlineType == 0 ? "\n" : "\r\n";
    const int n = Bytes(m);
    const bool shift = in.shiftDown;
    // typed is cleared because TextMapApplyFlags fills in the text a command needs. No cell is
    // flagged yet.
    auto command = [&](int code) {
        m.command = code;
        typed.clear();
        m.editPending = 1;
    };
    auto flagDropped = [&](int s, int e) { TextMapFlagDropped(m, s, e); };
    auto insertAt = [&](int cell, int point) { TextMapInsertAt(m, cell, point); };

    if (ctrl) {
        switch (y) {
        case kTextMapKeySlash: command(TextMapToggleComment); return;
        case kTextMapKeyLeftBracket: command(TextMapUnindent); return;
        case kTextMapKeyRightBracket: command(TextMapIndent); return;
        // The range ends at n, so the end cell is not selected. This changes no text, and
        // editPending stays as it was.
        case kTextMapKeyA: m.selections = {UITextSelection{0, n, 0, n, 0, true}}; return;
        case kTextMapKeyC: {
            bool nothing = false;
            CopySelections(m, newline, nothing);
            return;
        }
        case kTextMapKeyX: {
            bool nothing = false;
            CopySelections(m, newline, nothing);
            // The copy comes before the flags, and without a selection the cut stops here with no
            // edit pending.
            if (nothing)
                return;
            // The ranges are left open. Removed cells take no room in the new text, so each end
            // lands where its range began.
            for (const UITextSelection& selection : m.selections)
                flagDropped(selection.start, selection.end);
            typed.clear();
            m.editPending = 1;
            return;
        }
        default: { // paste
            std::string clip = UIGetClipboard();
            if (clip.empty())
                return;
            // The clipboard's line breaks are brought to the form the text uses before its length
            // goes into the shift.
            UIConformNewlines(clip, newlineType == 0 ? UINewlineLF : UINewlineCRLF);
            typed = clip;
            if (m.selections.empty()) {
                const int p = UIClipboardSize(true);
                m.selections.push_back(UITextSelection{p, p, p, p, 0, true});
            }
            // There is one shift for all the carets, and the first selection decides it.
            bool shiftSet = false;
            for (UITextSelection& textSelection : m.selections) {
                if (textSelection.start == textSelection.end) {
                    insertAt(textSelection.caret, 1);
                    if (!shiftSet) {
                        m.caretShift = int(clip.size());
                        shiftSet = true;
                    }
                } else {
                    flagDropped(textSelection.start, textSelection.end);
                    insertAt(textSelection.start - 1, 2);
                    if (!shiftSet) {
                        // As with typed text, a selection that begins at 0 needs the full length,
                        // and one further on needs none.
                        m.caretShift = textSelection.start == 0 ? int(clip.size()) : 0;
                        shiftSet = true;
                    }
                    Collapse(textSelection, textSelection.start);
                }
            }
            m.editPending = 1;
            return;
        }
        }
    }

    switch (y) {
    case 9:
        // Shift+Tab unindents even when just one line holds the caret.
        if (shift) {
            command(TextMapUnindent);
            return;
        }
        // With a selection over two or more lines Tab indents them instead of replacing them.
        if (GetSelectedLineStarts(m).size() >= 2) {
            command(TextMapIndent);
            return;
        }
        break; // a typed tab
    case UIKeyBackspace:
        // There is nothing to delete, so the caret is set to 0 and no edit is flagged.
        if (m.chars.empty()) {
            m.selections = {UITextSelection{0, 0, 0, 0, 0, false}};
            typed.clear();
            m.caretShift = 0;
            return;
        }
        typed.clear();
        m.editPending = 1;
        if (m.selections.empty()) {
            m.caretShift = 1;
            return;
        }
        {
            // A lone caret at the start deletes nothing and stays. Any other
            // deletion leaves each caret one cell before the place it keeps,
            // also when that cell is the first (a Backspace after the second
            // character, a selection from the second).
            const bool atStart = m.selections.size() == 1 && m.selections[0].start == 0 && m.selections[0].end == 0;
            for (UITextSelection& s : m.selections) {
                if (s.start != s.end) {
                    flagDropped(s.start, s.end);
                    // The place kept is the cell before the deleted range, and the shift of 1
                    // below leads back to where the range began.
                    Collapse(s, s.start - 1);
                } else if (s.start > 0) {
                    // The whole previous character goes. With the caret at 3 in "abcd", cell 2 is
                    // dropped and the caret is set to 1; the shift then brings it to 2.
                    const int d = PrevPlace(m, s.start);
                    flagDropped(d, s.start);
                    // Behind the first character d is 0, so this gives -1, which TextMapApplyFlags
                    // turns into a caret at 0.
                    Collapse(s, d - 1);
                }
            }
            m.caretShift = atStart ? 0 : 1;
        }
        return;
    case UIKeyDelete:
        for (UITextSelection& s : m.selections) {
            if (s.start == s.end)
                flagDropped(s.start, std::max(s.start + 1, NextPlace(m, s.start)));
            else
                flagDropped(s.start, s.end);
            Collapse(s, s.start - 1);
        }
        typed.clear();
        // This makes up for the carets set one cell back above, so each stays where the deletion
        // began.
        m.caretShift = 1;
        m.editPending = 1;
        return;
    case UIKeyHome:
    case UIKeyEnd:
        if (m.lines.empty())
            return;
        for (UITextSelection& s : m.selections) {
            int li = LineOf(m, s.caret);
            // A caret that lies on no line is treated as being on the last one.
            if (li < 0)
                li = int(m.lines.size()) - 1;
            const int target = m.lines[size_t(li)][y == UIKeyHome ? 0 : 1];
            // With Shift the anchor stays and the range grows to the target; otherwise the
            // selection closes there.
            shift ? Extend(s, target) : Collapse(s, target);
        }
        m.caretMoved = 1;
        return;
    case UIKeyEnter:
        // Enter without Alt changes nothing here.
        if (!in.altDown)
            return;
        typed = newline;
        for (UITextSelection& s : m.selections) {
            // The break goes in before the first cell of a selection, and the selected cells are
            // not dropped.
            insertAt(s.start, 1);
            Collapse(s, s.start);
        }
        m.editPending = 1;
        // The caret moves one position for the break. In Python mode the length of the indentation
        // is added when the edit is applied.
        m.caretShift = 1;
        if (m.mode == 1)
            m.command = TextMapPythonNewline;
        return;
    case UIKeyRight:
    case UIKeyLeft:
        for (UITextSelection& s : m.selections) {
            // With Shift the moving end is the caret, so the range can shrink as well as grow, and
            // at either end of the text it stays put.
            if (shift) {
                int p = s.caret;
                if (y == UIKeyRight && p < n)
                    p = NextPlace(m, p);
                else if (y == UIKeyLeft && p > 0)
                    p = PrevPlace(m, p);
                Extend(s, p);
            } else if (y == UIKeyRight && s.start < n) {
                // Without Shift both arrows count from the start of the range: Right on a
                // selection from 2 to 5 in ASCII text gives a caret at 3.
                Collapse(s, NextPlace(m, s.start));
            } else if (y == UIKeyLeft && s.start > 0) {
                Collapse(s, PrevPlace(m, s.start));
            }
        }
        m.caretMoved = 1;
        return;
    case UIKeyDown:
    case UIKeyUp: {
        if (m.lines.empty() || m.chars.empty())
            return;
        const int lastLine = int(m.lines.size()) - 1;
        for (UITextSelection& s : m.selections) {
            // With Shift the line is counted from the caret, which moves; otherwise from the end
            // of the range.
            const int from = shift ? s.caret : s.end;
            const int li = LineOf(m, from);
            int target;
            if (li < 0)
                target = y == UIKeyDown ? lastLine : std::max(0, lastLine - 1);
            else
                target = y == UIKeyDown ? std::min(li + 1, lastLine) : std::max(li - 1, 0);
            // The column is read from a cell on every key press and not remembered. With Shift it
            // comes from the anchor, so it returns after a short line; without Shift the short
            // line's column is kept.
            const int xCell = std::clamp(shift ? s.anchor : s.end, 0, int(m.chars.size()) - 1);
            const int p = Nearest(m, target, m.chars[size_t(xCell)].x);
            shift ? Extend(s, p) : Collapse(s, p);
        }
        m.caretMoved = 1;
        return;
    }
    default: break;
    }
    // Only Tab types from its key; the printable keys' text comes as characters.
    if (y == 9)
        TextMapInsertTyped(m, "\t", typed);
}

void UIMouseInputTM(TextMap& m)
{
    UISettleTM(m);
    if (!UILibIS)
        return;
    InputStateData& in = *UILibIS;
    // A double click is handled before the buttons are read, so it does not also start a drag.
    if (in.doubleClicked) {
        DoubleClickTM(m);
        return;
    }
    // The drag states last from frame to frame, and releasing the buttons is what ends them.
    if (!AnyMouseDown()) {
        m.leftDrag = m.middleDrag = m.dragPastEnd = 0;
        return;
    }
    const glm::vec2 mouse = GetGlobalMousePos();
    const float x = mouse.x - m.rect.Min.x;
    const float y = mouse.y - m.textTop - m.rect.Min.y;
    // lineCount leaves out a trailing empty line, so the mouse reaches only the counted lines.
    const int lastCounted = std::max(0, m.lineCount - 1);
    const int line = LineAt(m, y, lastCounted);
    const bool inHit = VecInBB(mouse, m.hitRect);
    // For left-aligned text the left limit is 0. Otherwise the lines may begin further in, and
    // minLineX is the limit.
    const float xClamped = std::max(x, double(m.format.alignX) <= 0.2 ? 0.0f : m.minLineX);
    // The press only records where the drag starts; the selections are built in the calls that
    // follow while the button is held.
    if (inHit && MiddleDragStart()) {
        if (!m.chars.empty()) {
            m.dragStart = {x, y};
            m.middleDrag = 2;
            const int last = m.lines.empty() ? 0 : m.lines[size_t(std::min(line, int(m.lines.size()) - 1))][1];
            // This remembers that the drag began at or past the end of its line, for the decision
            // between carets and ranges below.
            m.dragPastEnd = std::max(x, 0.0f) >= Mid(m, last) ? 1 : 0;
        }
        return;
    }
    // The hit rectangle is not asked here, so a drag goes on when the mouse leaves it. The last
    // selection is the one the press added.
    if (m.leftDrag == 2 && !m.selections.empty() && !m.lines.empty() && !m.chars.empty()) {
        Extend(m.selections.back(), std::max(0, Nearest(m, line, xClamped)));
        return;
    }
    if (m.middleDrag == 2) {
        if (m.lines.empty() || m.chars.empty())
            return;
        // All the selections are made anew from the start point and the current point on each
        // call, so the block can shrink as well as grow.
        const int l0 = LineAt(m, m.dragStart.y, lastCounted);
        const int lo = std::min(l0, line), hi = std::min(std::max(l0, line), int(m.lines.size()) - 1);
        const float sx = m.dragStart.x;
        // If the drag began past the end of a line and the mouse is past the end of each line it
        // covers, there is nothing to select between.
        bool allLeft = m.dragPastEnd == 1;
        for (int li = lo; allLeft && li <= hi; ++li)
            allLeft = Mid(m, m.lines[size_t(li)][1]) <= xClamped;
        // A block no wider than half a newline also counts as a column of carets.
        const bool carets = std::abs(xClamped - sx) <= m.newlineWidth * 0.5f || allLeft;
        m.selections.clear();
        for (int li = lo; li <= hi; ++li) {
            const int first = m.lines[size_t(li)][0], last = m.lines[size_t(li)][1];
            if (carets) {
                // The start point's x is used for each line, so small sideways moves do not make
                // the column jump.
                const int p = Nearest(m, li, sx);
                Collapse(m.selections.emplace_back(), std::max(0, p));
                continue;
            }
            auto pos = [&](float px) {
                // With first at 0 and cells 10 wide, a px of 12 passes the midpoints -5 and 5 and
                // stops at 15, giving 1. Left of the first midpoint the result can be -1, so "not
                // found" needs another value.
                for (int j = first - 1; j <= last - 2; ++j)
                    if (Mid(m, j + 1) > px)
                        return j;
                return -2; // not found
            };
            int p0 = pos(sx);
            int p1 = xClamped > Mid(m, last) ? last : pos(xClamped);
            // The search stops short of the last midpoint. A mouse between the last two midpoints
            // therefore finds nothing, and its place is last - 1.
            if (p1 == -2 && p0 != -2 && xClamped > sx && last >= 1)
                p1 = last - 1;
            // A drag to the left may begin past the end of a shorter line. Its start then counts
            // as the end of that line, provided the mouse has come back into it.
            if (p0 == -2 && p1 != -2 && xClamped < sx && xClamped < m.chars[size_t(last)].x)
                p0 = last;
            // The line does not reach into the block, so it gets no selection.
            if (p0 == -2 || p1 == -2)
                continue;
            // The search begins one cell before the line, so its result is raised to the line's
            // first position.
            const int a = std::max(p0, first);
            const int c = std::max({p1, first, 0});
            UITextSelection s;
            s.anchor = a;
            s.caret = c;
            if (a < c) {
                s.start = a;
                s.end = c;
                s.caretAtEnd = true;
            } else {
                s.start = c;
                s.end = a;
                s.caretAtEnd = false;
            }
            m.selections.push_back(s);
        }
        return;
    }
    if (inHit && DragStart()) {
        // Without cells no position can be looked up, so a default caret at 0 is set.
        if (m.chars.empty()) {
            m.selections = {UITextSelection{}};
            m.leftDrag = 2;
            return;
        }
        const int p = Nearest(m, line, x);
        UITextSelection s;
        Collapse(s, p);
        // With Ctrl or Alt the new caret joins the others. It goes at the back, where the drag
        // branch above expects the selection it extends.
        if (in.ctrlDown || in.altDown)
            m.selections.push_back(s);
        else
            m.selections = {s};
        m.leftDrag = 2;
    }
}

void DoubleClickTM(TextMap& m)
{
    UISettleTM(m);
    if (m.chars.empty() || !UILibIS)
        return;
    const glm::vec2 mouse = GetGlobalMousePos();
    // A double click outside the rectangle returns without clearing the flag.
    if (!VecInBB(mouse, m.rect))
        return;
    const int lastCounted = std::max(0, m.lineCount - 1);
    // Here the top of the text is taken from the first cell, not from textTop.
    const float y = mouse.y - m.rect.Min.y - m.chars.front().y;
    const int line = LineAt(m, y, lastCounted);
    const int p = Nearest(m, line, mouse.x - m.rect.Min.x);
    // The limit takes in the end cell, so its 0 has to count as a delimiter; otherwise the word
    // would reach past the text.
    const auto [s, e] = WordAround(m, p, int(m.chars.size()), kClickDelimiters, true);
    m.selections = {UITextSelection{s, e, s, e, 0, true}};
    // The double click is used up here, so the next call does not select the word again.
    UILibIS->doubleClicked = false;
    // While the button stays down, the drag branch extends the range from the start of the word.
    m.leftDrag = 2;
}

std::string UIGetWordAtPosition(TextMap& m, glm::vec2 pos, int& start, int& end, int& line)
{
    UISettleTM(m);
    // Every early return leaves start and end at -1. line is written only when a line is found.
    start = end = -1;
    if (m.chars.empty() || m.lineHeight <= 0.0f)
        return {};
    const float y = pos.y - m.rect.Min.y - m.padY;
    // The first test also refuses a y that is not a number. The second keeps the index below both
    // the counted and the stored lines.
    if (!(y >= 0.0f) || y / m.lineHeight >= float(std::min(m.lineCount, int(m.lines.size()))))
        return {};
    const int li = int(y / m.lineHeight);
    const int first = m.lines[size_t(li)][0];
    // A line reaches up to the cell before the next line's first one; the last line reaches to the
    // end cell.
    const int last = li + 1 < int(m.lines.size()) ? m.lines[size_t(li) + 1][0] - 1 : int(m.chars.size()) - 1;
    const float x = pos.x - m.rect.Min.x;
    if (first < 0 || last >= int(m.chars.size()) || last < first)
        return {};
    // A point left of the line or right of its last cell's left edge is on no word.
    if (x < m.chars[size_t(first)].x || x > m.chars[size_t(last)].x)
        return {};
    line = li;
    int p = first;
    // The last cell that begins at or before x wins, so among cells at the same x the later one is
    // taken.
    for (int j = first; j <= last; ++j)
        if (m.chars[size_t(j)].x <= x)
            p = j;
    const int textEnd = int(m.chars.size()) - 1; // the word never reaches past the last byte
    // The limit leaves out the end cell, so no 0 has to be treated as a delimiter for its sake.
    const auto [s, e] = WordAround(m, p, textEnd, kWordDelimiters, false);
    start = s;
    end = std::min(e, textEnd);
    std::string word;
    // Only letters go into the result, while start and end cover the whole run: "foo_1" returns
    // "foo" with a range of five cells.
    for (int k = s; k < end; ++k)
        if (std::isalpha(static_cast<unsigned char>(m.chars[size_t(k)].ch)))
            word.push_back(m.chars[size_t(k)].ch);
    return Lower(word);
}

std::string UIGetWordAtCaret(TextMap& m, int& start, int& end, const std::vector<int>& delimiters)
{
    UISettleTM(m);
    if (m.chars.empty() || m.selections.empty()) {
        // Only start reports the failure; end keeps the caller's value.
        start = -1;
        return {};
    }
    const int top = int(m.chars.size()) - 1;
    UITextSelection& selection = m.selections.front();
    // The clamped positions are written back to the map's own selection, not just used for the
    // lookup.
    selection.start = std::clamp(selection.start, 0, top);
    selection.end = std::clamp(selection.end, 0, top);
    int a = selection.start, b = selection.end;
    // A selection is returned as it is. Only a bare caret is widened to the word or blank run
    // around it.
    if (a == b) {
        // Read as unsigned, bytes above 127 are compared with the caller's delimiters as 128 to
        // 255 and not as negative numbers.
        auto ch = [&](int k) { return static_cast<unsigned char>(m.chars[size_t(k)].ch); };
        auto delim = [&](int k) {
            return std::find(delimiters.begin(), delimiters.end(), int(ch(k))) != delimiters.end();
        };
        if (a < top && (ch(a) == ' ' || ch(a) == '\t')) {
            while (b < top && (ch(b) == ' ' || ch(b) == '\t'))
                ++b;
            while (a > 0 && (ch(a - 1) == ' ' || ch(a - 1) == '\t'))
                --a;
        } else {
            // A delimiter at the caret stops this loop at once, and the scan backwards then takes
            // the word before the caret.
            while (b < top && !delim(b))
                ++b;
            while (a > 0 && !delim(a - 1))
                --a;
        }
    }
    start = a;
    end = b;
    std::string out;
    // All bytes of the range are kept, digits and signs included, unlike in UIGetWordAtPosition.
    for (int k = a; k < b; ++k)
        out.push_back(m.chars[size_t(k)].ch);
    return Lower(out);
}

} // namespace UILib
