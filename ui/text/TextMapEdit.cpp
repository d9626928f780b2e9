// Applying a flagged TextMap edit: the line commands (indent, unindent,
// comment toggle, Python newline), the new text and the moved selections.
#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "ui/text/TextMap.h"

namespace UILib {

namespace {

// Line breaks do not count as blank, so a scan over blanks stops at the end of its line.
bool Blank(char c) { return c == ' ' || c == '\t'; }

// Drops one indentation step at line start st: a tab, or up to four spaces
// where a tab after one to three spaces ends the run. Near the end of the
// text fewer bytes are looked at.
void Unindent(TextMap& m, int st)
{
    const int n = int(m.chars.size()) - 1;
    const int fromEnd = n - st + 1; // the end cell counts as the first
    // For a text of four bytes and st 0, fromEnd is 5 and at most three bytes are looked at; from
    // five bytes on the full four are.
    const int most = fromEnd >= 6 ? 4 : fromEnd == 5 ? 3 : fromEnd == 4 ? 2 : 1;
    // Positions at or past the end cell read as 0, which ends both the run of spaces and the test
    // for a tab.
    auto ch = [&](int k) { return k < n ? m.chars[size_t(k)].ch : char(0); };
    int k = 0;
    if (ch(st) == '\t') {
        k = 1;
    } else {
        while (k < most && ch(st + k) == ' ')
            ++k;
        // In a long enough text, two spaces and a tab give k = 2 and then 3, so all three go as
        // one step. After a full run of spaces k equals most and a following tab stays.
        if (k >= 1 && k < most && ch(st + k) == '\t')
            ++k;
    }
    // The flags are set directly, without recording a range. That works because a line command
    // makes TextMapApplyFlags read every cell.
    for (int j = st; j < st + k && j < n; ++j)
        m.chars[size_t(j)].dropped = 1;
}

void ToggleComment(TextMap& m, const std::list<int>& starts, std::string& typed)
{
    const int n = int(m.chars.size()) - 1;
    std::vector<int> firsts;
    bool allCommented = true;
    for (int st : starts) {
        int k = std::clamp(st, 0, n);
        // The scan may stop on a newline or on the end cell. A blank line is then marked there and
        // counts as not commented.
        while (k < n && Blank(m.chars[size_t(k)].ch))
            ++k;
        firsts.push_back(k);
        // One line without a leading '#' is enough for all the lines to get a new one.
        allCommented = allCommented && m.chars[size_t(k)].ch == '#';
    }
    if (!allCommented) {
        for (int k : firsts)
            m.chars[size_t(k)].insertPoint = 1;
        // The marks are set before the first character that is not blank, so the text goes in
        // after the indentation.
        typed = "# ";
        return;
    }
    for (int k : firsts) {
        m.chars[size_t(k)].dropped = 1;
        // The space after '#' goes too, unless it is the last byte of the text. In "# a" n is 3
        // and k is 0, so it is dropped; in "# " n is 2 and it stays.
        if (k < n - 2 && m.chars[size_t(k) + 1].ch == ' ')
            m.chars[size_t(k) + 1].dropped = 1;
    }
}

// GetPythonIndent compares these with the first word of a line that ends in a colon.
const char* const kBlockKeywords[] = {"class", "while", "for", "def", "elif", "else",
                                      "except", "finally", "if", "try", "with"};

} // namespace

TextMapSplice TextMapApplyFlags(TextMap& m, std::string& typed, const std::string& text, int newlineType,
                                std::string& out)
{
    const std::string newline = newlineType == 0 ? "\n" : "\r\n";
    std::map<int, std::string> indents; // old position -> indentation; the first entry stays
    // A line command is first turned into flags and a typed text here, so that the loop below
    // handles it like any other edit.
    if (m.command > 0) {
        const std::list<int> starts = GetSelectedLineStarts(m);
        const int n = int(m.chars.size()) - 1;
        switch (m.command) {
        case TextMapIndent:
            typed = "\t";
            for (int st : starts)
                m.chars[size_t(std::clamp(st, 0, n))].insertPoint = 1;
            break;
        case TextMapUnindent:
            for (int st : starts)
                if (st >= 0 && st <= n)
                    Unindent(m, st);
            break;
        case TextMapToggleComment: ToggleComment(m, starts, typed); break;
        case TextMapPythonNewline:
            for (const UITextSelection& selection : m.selections) {
                int linePos = -1;
                // linePos stays -1 when no line holds the caret, and then no indentation is stored
                // for it.
                std::string indent = GetPythonIndent(selection.caret, m, linePos);
                if (linePos >= 0)
                    indents.emplace(linePos, std::move(indent));
            }
            break;
        default: break;
        }
    }

    // The cells [lo, hi] hold every flag; the bytes around them are the
    // text's own. Without a record of the flags all cells are read, and the
    // text is made from the cells alone.
    const int cells = int(m.chars.size());
    int lo = 0, hi = cells - 1;
    // The shortcut needs a text that still matches the cells byte for byte; the end cell accounts
    // for the extra one.
    const bool ranged = m.command == 0 && newlineType == 0 && m.flagFirst <= m.flagLast &&
                        int(text.size()) + 1 == cells;
    if (ranged) {
        lo = std::clamp(m.flagFirst, 0, cells - 1);
        hi = std::clamp(m.flagLast, lo, cells - 1);
    }
    const int n = cells - 1;
    TextMapSplice splice;
    splice.first = ranged ? lo : 0;
    // The end cell has no byte, so the splice stops at n even when that cell is flagged. Dropping
    // cell 1 of "abcd" gives the splice [1, 2) and an empty middle.
    splice.oldEnd = ranged ? std::min(hi + 1, n) : int(text.size());

    out.clear();
    std::vector<int> newPos(size_t(hi - lo + 1), 0);
    int pos = lo; // a newline counts as one position; indentation and closing brackets none
    // Dropped cells and the end cell write nothing and do not advance pos, so positions inside a
    // removed run all land where the run began.
    auto self = [&](const CharCell& c) {
        if (c.dropped || c.kind == 2)
            return;
        out += c.kind == 1 ? newline : std::string(1, c.ch);
        pos += 1;
    };
    auto addTyped = [&] {
        out += typed;
        pos += int(typed.size());
    };
    for (int i = lo; i <= hi; ++i) {
        const CharCell& cell = m.chars[size_t(i)];
        // The place is noted before anything typed at this cell is written. A caret at a cell with
        // insert point 1 thus lands before the new text, and caretShift carries it past.
        newPos[size_t(i - lo)] = pos;
        if (cell.insertPoint == 1) {
            addTyped();
            // The indentation follows the newline just typed, and the shift grows by its length so
            // that the caret ends up behind it.
            if (m.command == TextMapPythonNewline) {
                const auto it = indents.find(i);
                if (it != indents.end()) {
                    out += it->second;
                    m.caretShift += int(it->second.size());
                }
            }
            self(cell);
        } else if (cell.insertPoint == 2 || cell.insertPoint == 3) {
            self(cell);
            addTyped();
            // Only a single typed opening bracket gets its partner; a longer text that ends in one
            // does not.
            if (cell.insertPoint == 3 && typed.size() == 1) {
                const char close = typed[0] == '(' ? ')' : typed[0] == '[' ? ']' : typed[0] == '{' ? '}' : 0;
                if (close)
                    out.push_back(close);
            }
        } else {
            // An end cell that carries an insert point went through a branch above, so text typed
            // at the very end is still written.
            if (!cell.dropped && cell.kind == 2)
                break;
            self(cell);
        }
    }
    // Positions after the cells read move by what those cells became.
    const int after = pos - (hi + 1);
    auto placed = [&](int i) { return i < lo ? i : i > hi ? i + after : newPos[size_t(i - lo)]; };

    const size_t outSize = size_t(splice.first) + out.size() + (text.size() - size_t(splice.oldEnd));
    // Nothing of the old text is left, only what was typed, or nothing at all. One caret behind it
    // replaces all selections.
    if (outSize == typed.size()) {
        const int p = int(outSize);
        m.selections = {UITextSelection{p, p, p, p, 0, true}};
    } else if (m.command == TextMapIndent || m.command == TextMapUnindent || m.command == TextMapToggleComment) {
        const int last = cells - 1;
        for (UITextSelection& textSelection : m.selections) {
            // Line commands keep the selected range, so both ends are moved, and caretAtEnd tells
            // which of them is the caret.
            const int a = placed(std::clamp(textSelection.start, 0, last));
            const int b = placed(std::clamp(textSelection.end, 0, last));
            textSelection.start = a;
            textSelection.end = b;
            textSelection.caret = textSelection.caretAtEnd ? b : a;
            textSelection.anchor = textSelection.caretAtEnd ? a : b;
        }
    } else {
        const int last = cells - 1;
        for (UITextSelection& s : m.selections) {
            // Deleting input leaves a caret one cell before its place, which is -1 at the start of
            // the text. It becomes a caret at 0, without the shift.
            if (s.start < 0 || s.end < 0) {
                s = UITextSelection{};
                continue;
            }
            s.start = std::min(s.start, last);
            s.end = std::min(s.end, last);
            int v = placed(s.end);
            // The pull back is used up by this edit, so the next one does not repeat it.
            if (s.pullBack == 1) {
                s.pullBack = 0;
                v -= 1;
            }
            // Bare carets and deletions take the shift. A range still open when text is typed does
            // not.
            if (typed.empty() || s.start == s.end)
                v += m.caretShift;
            s.anchor = s.caret = s.start = s.end = v;
            s.caretAtEnd = true;
        }
    }
    return splice;
}

std::string UITextFromTM(TextMap& m, std::string& typed, std::string& text, int newlineType)
{
    // A map without cells cannot hold flags, so the typed text itself becomes the new text.
    if (m.chars.empty()) {
        if (text.empty()) {
            const int p = typed.empty() ? 1 : int(typed.size());
            m.selections = {UITextSelection{p, p, p, p, 0, true}};
        }
        return typed.empty() ? text : typed;
    }
    std::string middle;
    const TextMapSplice splice = TextMapApplyFlags(m, typed, text, newlineType, middle);
    // The splice covers the whole text, so the middle is already the complete result.
    if (splice.first == 0 && splice.oldEnd == int(text.size()))
        return middle;
    std::string out;
    out.reserve(text.size() - size_t(splice.oldEnd - splice.first) + middle.size());
    out.append(text, 0, size_t(splice.first));
    out += middle;
    out.append(text, size_t(splice.oldEnd), std::string::npos);
    return out;
}

std::list<int> GetSelectedLineStarts(TextMap& m)
{
    // The lines behind an edit in place may hold positions that are too low until they are
    // settled.
    UISettleTM(m);
    std::list<int> out;
    const int count = int(m.lines.size());
    for (const UITextSelection& selection : m.selections) {
        int from = -1;
        // Both ends of a line's range count as inside it, and the first line that fits is taken.
        for (int i = 0; i < count && from < 0; ++i)
            if (m.lines[size_t(i)][0] <= selection.start && selection.start <= m.lines[size_t(i)][1])
                from = i;
        if (from < 0)
            continue;
        // If the end lies on no line, to stays -1 and the selection adds nothing.
        int to = -1;
        for (int i = from; i < count && to < 0; ++i)
            if (m.lines[size_t(i)][0] <= selection.end && selection.end <= m.lines[size_t(i)][1])
                to = i;
        for (int i = from; to >= 0 && i <= to; ++i)
            out.push_back(m.lines[size_t(i)][0]);
    }
    // Only neighbours are compared. Two carets in the first line and one in a line at 8 give 0, 0,
    // 8 and then 0, 8, but starts repeated out of order remain.
    out.unique();
    return out;
}

std::string GetPythonIndent(int pos, TextMap& m, int& linePos)
{
    UISettleTM(m);
    const std::array<int, 2>* line = nullptr;
    for (const auto& l : m.lines)
        if (l[0] <= pos && pos <= l[1]) {
            line = &l;
            break;
        }
    // linePos is not touched here, which is how the caller learns that no line was found.
    if (!line)
        return {};
    linePos = pos;
    const int first = (*line)[0];
    // A caret at the start of its line, or on an empty line, opens a line without indentation.
    if (first == (*line)[1] || pos == first)
        return {};
    std::string indent, content;
    const int top = int(m.chars.size());
    // Only the text before the caret counts. Leading blanks are copied as they stand, so a mix of
    // tabs and spaces is kept.
    for (int k = first; k < pos && k < top; ++k) {
        const char c = m.chars[size_t(k)].ch;
        if (content.empty() && Blank(c))
            indent.push_back(c);
        else
            content.push_back(c);
    }
    if (content.empty())
        return indent;
    // The content begins with a character that is not blank, so this search cannot fail.
    const size_t lastAt = content.find_last_not_of(" \t");
    const char lastChar = content[lastAt];
    if (lastChar == '(')
        return indent + "\t";
    // For "  if x:" the word is "if" and the result is the two spaces plus a tab. For "x = {a:"
    // the word is "x", so the indentation stays the same.
    if (lastChar == ':') {
        const std::string word = content.substr(0, content.find_first_of(" \t({:"));
        for (const char* k : kBlockKeywords)
            if (word == k)
                return indent + "\t";
    }
    return indent;
}

} // namespace UILib
