// TextMap drawing: selection fill, glyphs in syntax or format colours,
// underline, blinking carets, occurrence shading and the cell debug overlay.
#include <algorithm>
#include <cmath>
#include <string>

#include "ui/text/TextMap.h"
#include "core/basics/Utf8.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIColor.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextMap.h"

namespace UILib {

namespace {

// Colour of an editor element of the current scheme, by its name; black when the scheme lacks it.
int EditorColor(const char* name)
{
    // Without a UI context the loop is skipped and the result is black as well. The list is
    // searched in order, so the first entry with the name wins.
    if (UILibCTX)
        for (const UIEditorInfo& editorInfo : UILibCTX->editorInfos)
            if (editorInfo.name == name)
                return editorInfo.color;
    return 0x000000;
}

// Cells hold their place relative to the rectangle's corner, so the corner is added here. The
// width is a separate argument because a match spanning several cells is drawn as one box from its
// first cell.
ImRect CellRect(const TextMap& m, const CharCell& c, float width)
{
    const float x = m.rect.Min.x + c.x, y = m.rect.Min.y + c.y;
    return ImRect(x, y, x + width, y + m.lineHeight);
}

// The end cell's 0, tab, line feed, carriage return and space take up room but draw no glyph.
bool NoGlyph(char c) { return c == 0 || c == 9 || c == 10 || c == 13 || c == 32; }

// Calls show(k) for each cell k of [first, end) that can show in the current
// clip rectangle. The cells stand in the order of their lines and, on a line,
// from left to right: the lines above and below the clip and the cells left
// and right of it are stepped over by halving, so that a frame of an editor
// holding megabytes costs what it shows.
template <typename Show>
void ForShownCells(const TextMap& m, int first, int end, Show show)
{
    // The clip rectangle is in global coordinates, so it belongs to the window that is current at
    // the time of the call.
    const ImDrawList* dl = ImGui::GetWindowDrawList();
    const ImVec2 lo = dl->GetClipRectMin(), hi = dl->GetClipRectMax();
    // In the map's coordinates, with room for a glyph that reaches past its cell.
    const float margin = 2.0f * std::max(m.lineHeight, m.newlineWidth);
    const float top = lo.y - m.rect.Min.y - m.lineHeight, bottom = hi.y - m.rect.Min.y;
    const float left = lo.x - m.rect.Min.x - margin, right = hi.x - m.rect.Min.x + margin;
    // The first cell of [from, to) that before() is false for.
    const auto firstNot = [&m](int from, int to, auto before) {
        // The halving is right only if before() holds for a leading run of cells and for none
        // after it. If it holds for all of them, the result is to, which callers treat as the end.
        while (from < to) {
            const int mid = from + (to - from) / 2;
            if (before(m.chars[size_t(mid)]))
                from = mid + 1;
            else
                to = mid;
        }
        return from;
    };
    int k = firstNot(first, end, [top](const CharCell& c) { return c.y < top; });
    // Each turn handles one line. Lines are told apart by comparing y exactly, so all cells of a
    // line must carry the very same y.
    while (k < end && m.chars[size_t(k)].y <= bottom) {
        const float y = m.chars[size_t(k)].y;
        // The test on y keeps the search inside the line. Without it, cells at the left of later
        // lines would also satisfy the test and the halving would go wrong.
        k = firstNot(k, end, [y, left](const CharCell& c) { return c.y == y && c.x < left; });
        for (; k < end && m.chars[size_t(k)].y == y && m.chars[size_t(k)].x <= right; ++k)
            show(k);
        // The cells right of the clip are jumped over here, which also moves k to the next line.
        // Without this step the outer loop would stay on the same line for ever.
        k = firstNot(k, end, [y](const CharCell& c) { return c.y == y; });
    }
}

void DrawText(TextMap& m, bool syntax)
{
    // The search for shown cells relies on every cell's y, and an edit in place may have left some
    // of them old.
    UISettleTM(m);
    if (!m.chars.empty()) {
        // The selection goes first so that the glyphs are painted over its fill.
        UIDrawSelection(m);
        // The sum matches the order of styleFonts: 0 regular, 1 bold, 2 italic, 3 both.
        const int style = (m.format.bold ? 1 : 0) + (m.format.italic ? 2 : 0);
        ImFont* font = UIFontByIndex(m.styleFonts[size_t(style)]);
        if (font) {
            // Scale belongs to the shared font object, so it must go back to 1 after the loop or
            // other text in this font would change size. The lower bound keeps a zero or negative
            // scale out.
            font->Scale = std::max(m.scale, 0.00001f);
            ImDrawList* dl = ImGui::GetWindowDrawList();
            // The range stops before the end cell, which holds no byte of the text.
            ForShownCells(m, 0, int(m.chars.size()) - 1, [&](int k) {
                const size_t i = size_t(k);
                const CharCell& cell = m.chars[i];
                const int colour = syntax ? cell.color : m.format.fontColor;
                const float x = m.rect.Min.x + cell.x, y = m.rect.Min.y + cell.y;
                // A character of several bytes is drawn from its first byte;
                // its other bytes (zero-wide) draw nothing.
                unsigned shown = static_cast<unsigned char>(cell.ch);
                // This answer stands for bytes below 0x80. Higher bytes are decided again from
                // their place in the UTF-8 character.
                bool glyph = !NoGlyph(cell.ch);
                if (shown >= 0x80) {
                    const auto bytes = [&](size_t at) { return static_cast<unsigned char>(m.chars[at].ch); };
                    const size_t count = m.chars.size() - 1;
                    size_t length = 0;
                    const char32_t code = SLib::Utf8DecodeAt(bytes, count, i, length);
                    glyph = SLib::Utf8CharStartAt(bytes, count, i) == i;
                    // A character above 0xFFFF is shown as the replacement character. Where the
                    // decoded length is not above 1, the byte's own value stays as the code to
                    // draw.
                    if (length > 1)
                        shown = code <= 0xFFFF ? unsigned(code) : unsigned(SLib::kUtf8Replacement);
                }
                if (glyph) {
                    if (const ImFontGlyph* g = font->FindGlyph(static_cast<ImWchar>(shown))) {
                        const float s = font->Scale;
                        // One quad takes six indices and four vertices, and the reservation must
                        // match what PrimRectUV writes. The quad uses the draw list's current
                        // texture, which has to be the atlas holding this font's glyphs.
                        dl->PrimReserve(6, 4);
                        dl->PrimRectUV(ImVec2(x + g->X0 * s, y + g->Y0 * s), ImVec2(x + g->X1 * s, y + g->Y1 * s),
                                       ImVec2(g->U0, g->V0), ImVec2(g->U1, g->V1), Cl(unsigned(colour)));
                    }
                }
                // The underline is drawn cell by cell, under spaces too, so the pieces join into
                // one line. At a line height of 20 it lies 18.8 below the top and is 1.18 thick.
                if (m.format.underline) {
                    const float ly = y + 0.94f * m.lineHeight;
                    UIAddGlobalLine(x, ly, x + cell.width, ly, colour, 0.059f * m.lineHeight);
                }
            });
            font->Scale = 1.0f;
        }
    }
    // This stands outside the test for cells, so an empty editor with focus still shows its caret.
    if (m.active)
        UIDrawCaret(m);
}

// Lower-case copy of the cells' bytes (the end cell's 0 included).
std::string Letters(const TextMap& m)
{
    // The result has one byte per cell, so an offset found in it is a cell index. Only ASCII
    // capitals change, which leaves the bytes of longer characters as they are.
    std::string out;
    out.reserve(m.chars.size());
    for (const CharCell& cell : m.chars)
        out.push_back((cell.ch >= 'A' && cell.ch <= 'Z') ? char(cell.ch - 'A' + 'a') : cell.ch);
    return out;
}

} // namespace

// Each glyph takes the colour stored in its own cell.
void UIDrawSyntaxColorTM(TextMap& m) { DrawText(m, true); }

// All glyphs take the single font colour of the format.
void UIDrawFormatTM(TextMap& m) { DrawText(m, false); }

void UIDrawSelection(TextMap& m)
{
    UISettleTM(m);
    const int endCell = int(m.chars.size()) - 1;
    if (endCell < 0)
        return;
    const int colour = EditorColor(m.active ? "ACTIVE HIGHLIGHT" : "INACTIVE HIGHLIGHT");
    for (UITextSelection& selection : m.selections) {
        // Bare carets have no cells to fill.
        if (selection.start == selection.end)
            continue;
        // The clamped end is written back to the map, while a negative start is corrected only for
        // the loop.
        selection.end = std::min(selection.end, endCell);
        ForShownCells(m, std::max(0, selection.start), selection.end, [&](int k) {
            const CharCell& cell = m.chars[size_t(k)];
            UIDrawAlphaBB(CellRect(m, cell, cell.width), colour, 1.0f);
        });
    }
}

void UIDrawCaret(TextMap& m)
{
    auto& blink = UILibCTX->caretBlink;
    // Resetting the blink time while the caret moves or a drag runs keeps the caret visible during
    // the action.
    if (m.editPending == 1 || m.caretMoved == 1 || m.leftDrag > 0 || m.middleDrag > 0)
        blink = UINow();
    // The flag works once: the input functions set it and the next caret drawing clears it.
    m.caretMoved = 0;
    if (m.selections.empty())
        return;
    UISettleTM(m);
    // Blinking applies only to a settled text. With an edit flagged or a fresh layout the caret is
    // drawn without a pause.
    if (m.editPending == 0) {
        // The next frame comes when the caret shows or hides again.
        UIRequestBlinkFrame(blink, 0.6);
        // t counts periods of 0.6 seconds, and the caret hides in the odd ones. After 0.7 seconds
        // t is about 1.17, so it is hidden; after 1.3 seconds t is about 2.17 and it shows again.
        const double t = std::chrono::duration<double>(UINow() - blink).count() / 0.6;
        if (static_cast<long long>(std::floor(t)) % 2 == 1)
            return;
    }
    const int colour = EditorColor("ACTIVE CURSOR");
    const float w = 0.2f * m.newlineWidth;
    auto bar = [&](float x, float y) { UIDrawBB(ImRect(x, y, x + w, y + m.lineHeight), colour); };
    // With no cells there is no position to read, so the caret goes where the alignment would put
    // the first character. The thresholds are those of TextFormat.
    if (m.chars.empty()) {
        const double ax = double(m.format.alignX), ay = double(m.format.alignY);
        const ImRect& rect = m.rect;
        const float x = ax > 0.8 ? rect.Max.x - m.padX
            : ax > 0.2           ? rect.Min.x + rect.GetWidth() / 2.0f
                                 : rect.Min.x + m.padX;
        const float y = ay > 0.8   ? rect.Max.y - m.lineHeight
                        : ay > 0.2 ? rect.Min.y + rect.GetHeight() / 2.0f - m.lineHeight / 2.0f
                                   : rect.Min.y + m.padY;
        bar(x, y);
        return;
    }
    const int endCell = int(m.chars.size()) - 1;
    for (UITextSelection& selection : m.selections) {
        // A negative position is put back to the start of the text, and this caret is not drawn in
        // this call.
        if (selection.start < 0 || selection.end < 0) {
            selection.anchor = selection.caret = selection.start = selection.end = 0;
            selection.caretAtEnd = true;
            continue;
        }
        // This branch also takes every bare caret, since its caret equals its start. caretAtEnd
        // therefore matters only for a selection whose caret is at the far end.
        if (selection.caret == selection.start) {
            selection.start = std::min(selection.start, endCell);
            const CharCell& cell = m.chars[size_t(selection.start)];
            bar(m.rect.Min.x + cell.x - 1.5f, m.rect.Min.y + cell.y);
        } else {
            selection.end = std::min(selection.end, endCell);
            const CharCell& charCell = m.chars[size_t(selection.end)];
            const float edge = selection.caretAtEnd ? charCell.x : charCell.x + charCell.width;
            bar(m.rect.Min.x + edge - 1.5f, m.rect.Min.y + charCell.y);
        }
    }
}

void UITermOccurrences(TextMap& m, std::string term)
{
    if (term.empty() || m.chars.empty())
        return;
    // The term is folded just as Letters folds the text, otherwise capitals in it could never
    // match.
    for (char& c : term)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    const std::string hay = Letters(m);
    std::vector<size_t> found;
    // The search goes on one byte after each hit, so overlapping matches count: "aa" is found in
    // "aaa" at 0 and at 1.
    for (size_t p = hay.find(term); p != std::string::npos; p = hay.find(term, p + 1))
        found.push_back(p);
    if (found.empty())
        return;
    // Searching needs only the bytes. The tops of the cells matter from here on, so a term without
    // a match costs no settling.
    UISettleTM(m);
    // The width is measured on the first match and used for all of them.
    float w = 0.0f;
    for (size_t k = found[0]; k < found[0] + term.size() && k < m.chars.size(); ++k)
        w += m.chars[k].width;
    const int colour = EditorColor("SEARCH TERM");
    for (size_t p : found)
        UIDrawAlphaBB(CellRect(m, m.chars[p], w), colour, 0.25f);
}

void UIHighlightOccurrences(TextMap& m)
{
    if (m.selections.size() != 1 || m.chars.empty())
        return;
    const UITextSelection& selection = m.selections[0];
    const int endCell = int(m.chars.size()) - 1;
    // The end cell is left out, so its 0 never becomes part of the term.
    const int a = std::max(0, selection.start), b = std::min(selection.end, endCell);
    if (a >= b)
        return;
    const std::string hay = Letters(m);
    const std::string term = hay.substr(size_t(a), size_t(b - a));
    // Terms with a line break and a lone space are not outlined.
    if (term.find('\n') != std::string::npos || term == " ")
        return;
    UISettleTM(m);
    float w = 0.0f;
    for (int k = a; k < b; ++k)
        w += m.chars[size_t(k)].width;
    const int colour = EditorColor("ACTIVE INSTANCE");
    // Matches may overlap here too. The one at a is the selection itself and is passed over.
    for (size_t p = hay.find(term); p != std::string::npos; p = hay.find(term, p + 1))
        if (int(p) != a)
            UIDrawBBOutline(CellRect(m, m.chars[p], w), colour, 1.0f);
}

void UIDebugTextMap(TextMap& m)
{
    // The labels print each cell's index, which may be old until the map is settled.
    UISettleTM(m);
    ImFont* font = UIFontByIndex(UILibCTX ? UILibCTX->defaultFonts[0] : 0);
    for (const CharCell& cell : m.chars) {
        const ImRect r = CellRect(m, cell, cell.width);
        // Ordinary cells get a faint fill in one colour. Newline cells (kind 1) and the end cell
        // (kind 2) share the other and differ by opacity.
        const int colour = cell.kind == 0 ? 0x00AAFF : 0x0000FF;
        const float alpha = cell.kind == 0 ? 0.03f : cell.kind == 1 ? 0.2f : 0.5f;
        UIDrawAlphaBB(r, colour, alpha);
        UIDrawBBOutline(r, colour, 2.0f);
        const std::string label = std::to_string(cell.index);
        if (cell.kind == 2 || !font) {
            UIAddTextWithFontBB(r, label, 0x000000, 0, {0.13f, 0.05f});
            continue;
        }
        ImGui::PushFont(font);
        ImGui::RenderTextClippedEx(ImGui::GetWindowDrawList(), r.Min, r.Max, label.c_str(), nullptr, nullptr,
                                   ImVec2(0.13f, 0.05f), &r);
        ImGui::PopFont();
    }
}

} // namespace UILib
