// The code editor's highlights: the bracket at a bare caret and its partner,
// and frames round the other occurrences of the selected text on screen.
#include "interaction/editors/CodeEditor.h"

#include <algorithm>

#include "ui/context/UILibContext.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"

namespace {

// Marks brackets and frames repeated text through one call, DrawCodeHighlights. It first puts back
// the character styles its previous call overwrote, then looks at the single selection of CodeMap.
// A bare caret next to a bracket leads to MarkBracket, which overwrites styles in the character
// store and records the old ones in BracketMarks for the next call. A selected range goes to
// SelectionInstances, which yields index pairs, and GetHighlightBoxes turns each pair into one
// rectangle per line for the outlines.
char CodeHighlightPartner(char c)
{
    switch (c) {
    case '(': return ')';
    case '[': return ']';
    case '{': return '}';
    case ')': return '(';
    case ']': return '[';
    case '}': return '{';
    default: return 0;
    }
}

} // namespace

float CodeEditor::LineX(int line) const
{
    if (line < 0 || line >= int(CodeMap.lines.size()))
        return 0.0f;
    const UILib::UITextMap::LineData& lineData = CodeMap.lines[size_t(line)];
    return CodeMap.rect.Min.x + (CodeMap.rect.GetWidth() - lineData.width) * CodeMap.format.alignX + CodeMap.offsetX;
}

// A character's style doubles as its index into the format's font list, so the height follows from
// that entry's font size times its scale. A bad index, style or font gives 0 instead of a read out
// of bounds.
float CodeEditor::FontHeightOf(int index) const
{
    if (index < 0 || index >= int(CodeMap.chars.size()))
        return 0.0f;
    const int style = CodeMap.chars[size_t(index)].style;
    if (style < 0 || style >= int(CodeMap.format.fonts.size()))
        return 0.0f;
    const UILib::UIFontData& entry = CodeMap.format.fonts[size_t(style)];
    const ImFont* font = UILib::UIFontByIndex(entry.font);
    return font ? font->FontSize * entry.scale : 0.0f;
}

// end is exclusive: the last box stops at the left edge of the character at end, so that character
// must exist for its position to be known. The small lookups answer 0 for indices out of range.
std::vector<ImRect> CodeEditor::GetHighlightBoxes(int first, int end) const
{
    const int count = int(CodeMap.chars.size());
    auto lineOf = [&](int k) { return k >= 0 && k < count ? CodeMap.LineOf(k) : 0; };
    auto x = [&](int k) { return k >= 0 && k < count ? CodeMap.CharRect(k).Min.x : 0.0f; };
    auto y = [&](int k) { return k >= 0 && k < count ? CodeMap.CharRect(k).Min.y : 0.0f; };
    auto lineWidth = [&](int l) {
        return l >= 0 && l < int(CodeMap.lines.size()) ? CodeMap.lines[size_t(l)].width : 0.0f;
    };
    // The taller of the two end characters sets the height of the partial boxes, while whole lines
    // in between use their full line height.
    const float h = std::max(FontHeightOf(first), FontHeightOf(end));
    const int a = lineOf(first), b = lineOf(end);
    std::vector<ImRect> out;
    if (a == b) {
        out.emplace_back(x(first), y(first), x(end), y(first) + h);
        return out;
    }
    out.emplace_back(x(first), y(first), LineX(a) + lineWidth(a), y(first) + h);
    out.emplace_back(LineX(b), y(end), x(end), y(end) + h);
    for (int l = std::min(a, b) + 1; l < std::max(a, b); ++l)
        out.emplace_back(LineX(l), CodeMap.LinePosY(l), LineX(l) + lineWidth(l),
                         CodeMap.LinePosY(l) + CodeMap.LineHeight(l));
    return out;
}

// The old style has to be recorded before it is overwritten, or the next DrawCodeHighlights could
// not restore it. The index is not checked here; callers pass one inside chars.
void CodeEditor::MarkBracket(CharStore& chars, int index)
{
    UILib::UITextMap::CharData& charData = chars[size_t(index)];
    BracketMarks.emplace_back(index, charData.style);
    charData.style = int8_t(UILib::UISyntaxBracket);
}

void CodeEditor::DrawCodeHighlights(CharStore& chars)
{
    const int count = int(chars.size());
    // A mark is undone only where the bracket style still stands. If an edit shortened the text or
    // the formatter wrote another class there since, the remembered style is stale and is dropped.
    for (const auto& [index, previous] : BracketMarks)
        if (index >= 0 && index < count && chars[size_t(index)].style == UILib::UISyntaxBracket)
            chars[size_t(index)].style = previous;
    BracketMarks.clear();

    const std::vector<std::pair<int, int>> selections = CodeMap.GetSelection();
    if (selections.size() != 1)
        return;
    const auto [start, end] = selections.front();
    if (start < 0 || end < 0 || start >= count || end >= count)
        return;

    if (start == end) {
        if (!CodeMap.focused)
            return;
        // Every code editor marks brackets, also one that never ran the Python formatter.
        InitPython();
        int bracket = -1;
        // The character after the caret is tried before the one in front of it. In "()" with the
        // caret at index 1 the closing bracket is chosen; in "f(x)" with the caret at 4 it is the
        // one at 3.
        if (Mask[chars[size_t(start)].ch] & 16)
            bracket = start;
        else if (start > 0 && (Mask[chars[size_t(start - 1)].ch] & 16))
            bracket = start - 1;
        if (bracket < 0)
            return;
        const char open = char(chars[size_t(bracket)].ch);
        const char partner = CodeHighlightPartner(open);
        MarkBracket(chars, bracket);
        // An opening bracket looks ahead for its partner and a closing one looks back. If none
        // turns up, only the bracket at the caret stays marked.
        const bool forward = open == '(' || open == '[' || open == '{';
        if (forward) {
            for (int k = bracket + 1; k < count; ++k)
                if (char(chars[size_t(k)].ch) == partner) {
                    MarkBracket(chars, k);
                    break;
                }
        } else {
            for (int k = bracket - 1; k >= 0; --k)
                if (char(chars[size_t(k)].ch) == partner) {
                    MarkBracket(chars, k);
                    break;
                }
        }
        // -1 stands for no colour. A box colour takes precedence over an underline colour, and
        // with neither the brackets differ by their text style alone.
        int outline = -1, underline = -1;
        if (UILib::UILibCTX && int(UILib::UILibCTX->syntaxInfos.size()) > UILib::UISyntaxBracket) {
            outline = UILib::UILibCTX->syntaxInfos[UILib::UISyntaxBracket].boxColor;
            underline = UILib::UILibCTX->syntaxInfos[UILib::UISyntaxBracket].underlineColor;
        }
        for (const auto& mark : BracketMarks) {
            const ImRect r = CodeMap.CharRect(mark.first);
            if (outline >= 0)
                UILib::UIDrawBBOutline(r, outline, 1.0f);
            else if (underline >= 0)
                UILib::UIAddGlobalLine(r.Min.x, r.Max.y, r.Max.x, r.Max.y, underline, 1.0f);
        }
        return;
    }
    if (start > end)
        return;

    int frame = -1;
    if (UILib::UILibCTX && int(UILib::UILibCTX->editorInfos.size()) > UILib::UIEditorActiveInstance)
        frame = UILib::UILibCTX->editorInfos[UILib::UIEditorActiveInstance].color;
    if (frame < 0)
        frame = 0xCDCDCD;
    for (const auto& [from, to] : SelectionInstances(chars))
        for (const ImRect& box : GetHighlightBoxes(from, to))
            UILib::UIDrawBBOutline(box, frame, 1.0f);
}

// Compares text, not elements: marker elements (textIndex -1) are left out of the selected text
// and skipped while matching, so a word still matches when a marker splits it. The result holds
// [from, to) element pairs and leaves out the selection itself.
std::vector<std::pair<int, int>> CodeEditor::SelectionInstances(const CharStore& chars) const
{
    std::vector<std::pair<int, int>> out;
    const std::vector<std::pair<int, int>> selections = CodeMap.GetSelection();
    const int count = int(chars.size());
    if (selections.size() != 1)
        return out;
    const auto [start, end] = selections.front();
    if (start < 0 || end >= count || start >= end)
        return out;
    std::string selected;
    for (int k = start; k < end; ++k)
        if (chars[size_t(k)].textIndex != -1)
            selected.push_back(char(chars[size_t(k)].ch));
    // A selection of markers only has no text, and the scan below reads selected[0].
    if (selected.empty())
        return out;
    const int lineCount = int(CodeMap.lines.size());
    const int firstLine = CodeMap.firstVisibleLine, lastLine = CodeMap.lastVisibleLine;
    if (firstLine < 0 || firstLine >= lineCount || lastLine < 0 || lastLine > lineCount)
        return out;
    // The last visible line may equal the line count, one past the end, so it is clamped before it
    // is used as an index.
    const int l = lastLine == lineCount ? lineCount - 1 : lastLine;
    // Starting one selection length above the first visible line catches a match that begins off
    // screen and runs into view. With that line at element 500 and 12 selected elements the scan
    // starts at 488.
    const int scanFrom = std::max(0, CodeMap.lines[size_t(firstLine)].first - (end - start));
    const int scanEnd = std::min(count, CodeMap.lines[size_t(l)].first + CodeMap.lines[size_t(l)].count);
    int p = scanFrom;
    while (p < scanEnd) {
        if (p == start) {
            p = end;
            continue;
        }
        if (char(chars[size_t(p)].ch) == selected[0] && chars[size_t(p)].textIndex != -1) {
            // matched counts text characters while q counts elements, so a match that spans
            // markers ends further on than p plus the text's length.
            size_t matched = 1;
            int q = p + 1;
            while (matched < selected.size() && q < scanEnd) {
                if (chars[size_t(q)].textIndex == -1) {
                    ++q;
                    continue;
                }
                if (char(chars[size_t(q)].ch) != selected[matched])
                    break;
                ++matched;
                ++q;
            }
            if (matched == selected.size()) {
                out.emplace_back(p, q);
                // The scan resumes behind a match, so matches never overlap: searching "aa" in a
                // run "aaaa" gives two frames, not three.
                p = q;
                continue;
            }
        }
        ++p;
    }
    return out;
}
