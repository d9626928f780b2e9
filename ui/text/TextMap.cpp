// TextMap layout: the line split with optional word wrap, alignment, the cells
// and the line table; line lookup and selection clamping.
#include "ui/text/TextMap.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <vector>

#include "core/basics/Utf8.h"
#include "ui/text/UITextMap.h"

namespace UILib {

namespace {

// One line string of the split: bytes [first, end) of the text and the
// measured width (without a newline, and without a space moved onto it).
struct LineSpan {
    int first = 0;
    int end = 0;
    float width = 0.0f;
};

// What the layout measures with, taken from the map's font and scale.
struct Measure {
    const ImFont* font = nullptr;
    float scale = 1.0f;
    float avail = 0.0f;
    float advance(unsigned char b) const { return font ? UIGlyphAdvance(font, b) * scale : 0.0f; }
    // The advance of byte i of text: a character of several bytes is one
    // glyph on its first byte, and its other bytes take none.
    float advanceAt(const std::string& text, size_t i) const
    {
        const unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80)
            return advance(b);
        if (SLib::Utf8CharStart(text, i) != i)
            return 0.0f;
        size_t length = 0;
        const char32_t code = SLib::Utf8Decode(text, i, length);
        if (length < 2)
            return advance(b);
        return font ? UIGlyphAdvance(font, unsigned(code)) * scale : 0.0f;
    }
};

Measure MeasureOf(const TextMap& m, float avail)
{
    Measure out;
    out.font = UIFontByIndex(m.styleFonts[0]);
    out.scale = std::max(m.scale, 0.00001f);
    out.avail = avail;
    return out;
}

// Line l as it stands, a shift the edits left owing included.
std::array<int, 2> LineAt(const TextMap& m, size_t l)
{
    std::array<int, 2> line = m.lines[l];
    if (l >= size_t(m.linesShiftFrom)) {
        line[0] += m.linesShiftBy;
        line[1] += m.linesShiftBy;
    }
    return line;
}

// The first line whose first position is not below p.
size_t FirstLineFrom(const TextMap& m, int p)
{
    size_t lo = 0, hi = m.lines.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (LineAt(m, mid)[0] < p)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void SettleLines(TextMap& m)
{
    if (m.linesShiftBy != 0)
        for (size_t l = size_t(std::max(0, m.linesShiftFrom)); l < m.lines.size(); ++l) {
            m.lines[l][0] += m.linesShiftBy;
            m.lines[l][1] += m.linesShiftBy;
        }
    m.linesShiftFrom = INT_MAX;
    m.linesShiftBy = 0;
}

// The line strings of the bytes [from, to): from starts a line, and to is the
// text's end or follows a newline, where lines start afresh whatever came
// before, so that a stretch between newlines is laid out the same alone.
std::vector<LineSpan> SplitLines(const std::string& text, int from, int to, bool wrap, const Measure& ms)
{
    const int n = int(text.size());
    std::vector<LineSpan> spans;
    LineSpan line{from, from, 0.0f};
    if (!wrap) {
        for (int i = from; i < to; ++i) {
            if (text[size_t(i)] == '\n') {
                line.end = i + 1;
                spans.push_back(line);
                line = LineSpan{i + 1, i + 1, 0.0f};
            } else {
                line.width += ms.advanceAt(text, size_t(i));
            }
        }
        if (to == n) {
            line.end = n;
            spans.push_back(line);
        }
        return spans;
    }
    // The pending word: bytes [wordFirst, i), beginning at a space or at a line start.
    int wordFirst = from;
    float wordWidth = 0.0f;
    auto settle = [&](int wordEnd) {
        if (wordEnd <= wordFirst)
            return;
        const bool spaced = text[size_t(wordFirst)] == ' ';
        if (spaced && line.width + wordWidth > ms.avail) {
            line.end = wordFirst + 1; // the leading space stays on the old line
            spans.push_back(line);
            line = LineSpan{wordFirst + 1, wordEnd, wordWidth - ms.advance(' ')};
        } else {
            line.end = wordEnd;
            line.width += wordWidth;
        }
        wordFirst = wordEnd;
        wordWidth = 0.0f;
    };
    for (int i = from; i < to; ++i) {
        const char c = text[size_t(i)];
        if (c == ' ')
            settle(i);
        if (c == '\n') {
            line.width += wordWidth;
            line.end = i + 1;
            spans.push_back(line);
            line = LineSpan{i + 1, i + 1, 0.0f};
            wordFirst = i + 1;
            wordWidth = 0.0f;
            continue;
        }
        wordWidth += ms.advanceAt(text, size_t(i));
    }
    if (to < n)
        return spans;
    // A last word that is the first thing on its line has no line to
    // leave: moving it would leave an empty line with no byte behind.
    if (wordFirst < n && wordFirst > line.first && text[size_t(wordFirst)] == ' ' &&
        line.width + wordWidth > ms.avail) {
        line.end = wordFirst;
        spans.push_back(line);
        line = LineSpan{wordFirst, n, wordWidth};
    } else {
        line.end = n;
        line.width += wordWidth;
    }
    spans.push_back(line);
    return spans;
}

// The line table entries of the spans; atEnd when they run to the text's end,
// whose last line closes the table.
void AppendLines(const std::vector<LineSpan>& spans, const std::string& text, bool wrap, bool atEnd,
                 std::vector<std::array<int, 2>>& lines, std::vector<float>& widths)
{
    const int n = int(text.size());
    if (!atEnd) {
        for (const LineSpan& sp : spans) {
            lines.push_back({sp.first, sp.end - 1});
            widths.push_back(sp.width);
        }
        return;
    }
    const bool lastEmpty = spans.back().first == spans.back().end;
    if (!wrap) {
        for (size_t li = 0; li + (lastEmpty ? 1 : 0) < spans.size(); ++li) {
            const LineSpan& sp = spans[li];
            const bool broken = sp.end > sp.first && text[size_t(sp.end - 1)] == '\n';
            lines.push_back({sp.first, broken ? sp.end - 1 : sp.end});
            widths.push_back(sp.width);
        }
        lines.push_back({n, n});
        widths.push_back(0.0f);
        return;
    }
    for (size_t li = 0; li + 1 < spans.size(); ++li) {
        lines.push_back({spans[li].first, spans[li].end - 1});
        widths.push_back(spans[li].width);
    }
    lines.push_back(lastEmpty ? std::array<int, 2>{n, n} : std::array<int, 2>{spans.back().first, n});
    widths.push_back(lastEmpty ? 0.0f : spans.back().width);
}

// The laid-out lines: the table's closing {n, n} is not one.
int LineCountOf(const TextMap& m, int n)
{
    const int size = int(m.lines.size());
    if (!m.format.wrap)
        return size - 1;
    const std::array<int, 2> last = LineAt(m, m.lines.size() - 1);
    return size - (last[0] == n && last[1] == n ? 1 : 0);
}

float TopOf(const TextMap& m, int lineCount, float h)
{
    const double ay = double(m.format.alignY);
    const float block = float(lineCount) * m.lineHeight;
    return ay > 0.8 ? h - block : ay > 0.2 ? (h - block) * 0.5f : 0.0f;
}

float OffsetOf(const TextMap& m, float avail, float width)
{
    const double ax = double(m.format.alignX);
    return ax > 0.8 ? avail - width : ax > 0.2 ? (avail - width) * 0.5f : 0.0f;
}

// The cells of the spans, the first of them line li.
void AppendCells(const TextMap& m, const std::vector<LineSpan>& spans, const std::string& text, int li,
                 int lineCount, float top, const Measure& ms, std::vector<CharCell>& out)
{
    for (size_t k = 0; k < spans.size() && li < lineCount; ++k, ++li) {
        const LineSpan& sp = spans[k];
        float x = OffsetOf(m, ms.avail, sp.width);
        for (int i = sp.first; i < sp.end; ++i) {
            const char c = text[size_t(i)];
            CharCell cell;
            cell.index = cell.sourceIndex = i;
            cell.ch = c;
            cell.x = x;
            cell.y = float(li) * m.lineHeight + top;
            cell.kind = c == '\n' ? 1 : 0;
            cell.width = c == '\n' ? m.newlineWidth : ms.advanceAt(text, size_t(i));
            x += cell.width;
            out.push_back(cell);
        }
    }
}

// The line that holds byte cell i: the last one starting at or before it.
int LineOfCell(const TextMap& m, int i) { return std::max(0, int(FirstLineFrom(m, i + 1)) - 1); }

// The end cell after the last byte cell of a text of n bytes, that cell's top given.
CharCell EndCellAfter(const TextMap& m, const CharCell& last, float lastTop, int n)
{
    CharCell end;
    end.index = end.sourceIndex = n;
    end.kind = 2;
    end.width = m.newlineWidth;
    if (last.ch == '\n') {
        end.x = 0.0f;
        end.y = lastTop + m.lineHeight;
    } else {
        end.x = last.x + last.width;
        end.y = lastTop;
    }
    return end;
}

// The end cell after the last byte cell, whose top is read from its line.
CharCell EndCellOf(const TextMap& m, int n, int lineCount, float top)
{
    const CharCell& last = m.chars[size_t(n - 1)];
    return EndCellAfter(m, last, float(std::min(LineOfCell(m, n - 1), lineCount - 1)) * m.lineHeight + top, n);
}

// The laid-out parts of a fresh layout of the map's own text, its other
// parts (selections, drags, keys, flags) kept.
void LayOutWhole(TextMap& m, std::string& text)
{
    TextMap fresh = UIBuildLinTM(m.rect, text, m.styleFonts, m.mode, {}, m.format, m.scale);
    m.chars = std::move(fresh.chars);
    m.lines = std::move(fresh.lines);
    m.lineWidths = std::move(fresh.lineWidths);
    m.lineHeight = fresh.lineHeight;
    m.newlineWidth = fresh.newlineWidth;
    m.lineCount = fresh.lineCount;
    m.maxLineWidth = fresh.maxLineWidth;
    m.textHeight = fresh.textHeight;
    m.minLineX = fresh.minLineX;
    m.textTop = fresh.textTop;
    m.layoutWidth = fresh.layoutWidth;
    m.layoutHeight = fresh.layoutHeight;
    m.staleFirst = m.staleEnd = 0;
    m.linesShiftFrom = INT_MAX;
    m.linesShiftBy = 0;
}

// Lays out again the lines of the bytes [first, newEnd) of text, which took
// the place of [first, oldEnd): from the line start before them to the
// newline after them. The lines after keep their cells; their index and top
// are left for UISettleTM.
void LayOutSplice(TextMap& m, const std::string& text, int first, int oldEnd, int newEnd)
{
    const int n = int(text.size());
    const int delta = newEnd - oldEnd;
    const int oldN = n - delta;
    int p0 = first;
    while (p0 > 0 && text[size_t(p0 - 1)] != '\n')
        --p0;
    int p1 = newEnd;
    while (p1 < n && text[size_t(p1)] != '\n')
        ++p1;
    if (p1 < n)
        ++p1;
    const bool atEnd = p1 == n;
    const int p1Old = p1 - delta;
    const size_t l0 = FirstLineFrom(m, p0);
    const size_t l1 = atEnd ? m.lines.size() : FirstLineFrom(m, p1Old);

    const Measure ms = MeasureOf(m, m.layoutWidth);
    const std::vector<LineSpan> spans = SplitLines(text, p0, p1, m.format.wrap, ms);
    std::vector<std::array<int, 2>> lines;
    std::vector<float> widths;
    AppendLines(spans, text, m.format.wrap, atEnd, lines, widths);

    const int oldCount = m.lineCount;
    const float oldTop = TopOf(m, oldCount, m.layoutHeight);
    float removedMax = 0.0f, addedMax = 0.0f;
    for (size_t l = l0; l < l1; ++l)
        removedMax = std::max(removedMax, m.lineWidths[l]);
    for (float w : widths)
        addedMax = std::max(addedMax, w);
    // The lines after the edit owe one shift, the one owed before plus this
    // edit's: the lines between the two edits are written as they stand.
    const size_t from = size_t(std::max(0, m.linesShiftFrom));
    const int by = m.linesShiftFrom == INT_MAX ? 0 : m.linesShiftBy;
    for (size_t l = from; l < l0; ++l) {
        m.lines[l][0] += by;
        m.lines[l][1] += by;
    }
    for (size_t l = l1; by != 0 && l < from && l < m.lines.size(); ++l) {
        m.lines[l][0] -= by;
        m.lines[l][1] -= by;
    }
    // Lines written over in place; only a change of count moves the rest.
    const size_t common = std::min(l1 - l0, lines.size());
    std::copy(lines.begin(), lines.begin() + std::ptrdiff_t(common), m.lines.begin() + std::ptrdiff_t(l0));
    std::copy(widths.begin(), widths.begin() + std::ptrdiff_t(common), m.lineWidths.begin() + std::ptrdiff_t(l0));
    if (lines.size() > common) {
        m.lines.insert(m.lines.begin() + std::ptrdiff_t(l0 + common), lines.begin() + std::ptrdiff_t(common),
                       lines.end());
        m.lineWidths.insert(m.lineWidths.begin() + std::ptrdiff_t(l0 + common),
                            widths.begin() + std::ptrdiff_t(common), widths.end());
    } else if (l1 - l0 > common) {
        m.lines.erase(m.lines.begin() + std::ptrdiff_t(l0 + common), m.lines.begin() + std::ptrdiff_t(l1));
        m.lineWidths.erase(m.lineWidths.begin() + std::ptrdiff_t(l0 + common),
                           m.lineWidths.begin() + std::ptrdiff_t(l1));
    }
    const int owed = by + delta;
    m.linesShiftFrom = owed != 0 && l0 + lines.size() < m.lines.size() ? int(l0 + lines.size()) : INT_MAX;
    m.linesShiftBy = m.linesShiftFrom == INT_MAX ? 0 : owed;

    m.lineCount = LineCountOf(m, n);
    m.textHeight = float(m.lineCount) * m.lineHeight;
    if (addedMax >= m.maxLineWidth)
        m.maxLineWidth = addedMax;
    else if (removedMax >= m.maxLineWidth)
        m.maxLineWidth = *std::max_element(m.lineWidths.begin(), m.lineWidths.end());
    m.minLineX = m.lineCount > 0 ? OffsetOf(m, m.layoutWidth, m.maxLineWidth) : 0.0f;
    const float top = TopOf(m, m.lineCount, m.layoutHeight);
    m.textTop = float(0) * m.lineHeight + top;

    std::vector<CharCell> cells;
    cells.reserve(size_t(std::min(p1, n) - p0));
    AppendCells(m, spans, text, int(l0), m.lineCount, top, ms, cells);
    const int oldCellsEnd = std::min(p1Old, oldN), newCellsEnd = std::min(p1, n);
    m.chars.erase(m.chars.begin() + std::ptrdiff_t(p0), m.chars.begin() + std::ptrdiff_t(oldCellsEnd));
    m.chars.insert(m.chars.begin() + std::ptrdiff_t(p0), cells.begin(), cells.end());
    m.chars.back() = EndCellOf(m, n, m.lineCount, top);

    // Stale cells: the old stale ones where they now stand, those after the
    // lines laid out when they moved, and all when the text's top moved.
    auto place = [&](int v, bool isEnd) {
        if (v <= p0)
            return v;
        return v >= oldCellsEnd ? v + delta : isEnd ? newCellsEnd : p0;
    };
    int s0 = INT_MAX, s1 = INT_MIN;
    if (m.staleFirst < m.staleEnd) {
        s0 = place(m.staleFirst, false);
        s1 = place(m.staleEnd, true);
    }
    if (delta != 0 || lines.size() != l1 - l0) {
        s0 = std::min(s0, newCellsEnd);
        s1 = std::max(s1, n + 1);
    }
    if (top != oldTop) {
        s0 = 0;
        s1 = n + 1;
    }
    m.staleFirst = s0 < s1 ? std::clamp(s0, 0, n + 1) : 0;
    m.staleEnd = s0 < s1 ? std::clamp(s1, 0, n + 1) : 0;
}

} // namespace

TextMap UIBuildLinTM(ImRect rect, std::string& text, std::array<int, 4> styleFonts, int mode, glm::vec2 /*padding*/,
                     TextFormat format, float scale)
{
    TextMap m;
    m.mode = mode;
    m.styleFonts = styleFonts;
    m.scale = scale;
    m.rect = rect;
    m.format = std::move(format);
    m.layoutWidth = rect.GetWidth();
    m.layoutHeight = rect.GetHeight();
    const Measure ms = MeasureOf(m, rect.GetWidth());
    const float s = ms.scale;
    const ImFont* font = ms.font;
    m.lineHeight = font ? font->FontSize * s : 0.0f;
    m.newlineWidth = font ? (font->IndexAdvanceX.Size > 97 ? font->IndexAdvanceX[97] : font->FallbackAdvanceX) * s
                          : 0.0f;
    const int n = int(text.size());

    const std::vector<LineSpan> spans = SplitLines(text, 0, n, m.format.wrap, ms);
    const bool lastEmpty = spans.back().first == spans.back().end;
    m.lineCount = int(spans.size()) - (lastEmpty ? 1 : 0);
    m.textHeight = float(m.lineCount) * m.lineHeight;
    const float top = TopOf(m, m.lineCount, rect.GetHeight());

    m.minLineX = 0.0f;
    bool firstOffset = true;
    for (int li = 0; li < m.lineCount; ++li) {
        const float off = OffsetOf(m, ms.avail, spans[size_t(li)].width);
        m.minLineX = firstOffset ? off : std::min(m.minLineX, off);
        firstOffset = false;
        m.maxLineWidth = std::max(m.maxLineWidth, spans[size_t(li)].width);
    }
    std::vector<CharCell> cells;
    cells.reserve(size_t(n) + 1);
    AppendCells(m, spans, text, 0, m.lineCount, top, ms, cells);
    AppendLines(spans, text, m.format.wrap, true, m.lines, m.lineWidths);

    if (!cells.empty()) {
        const CharCell end = EndCellAfter(m, cells.back(), cells.back().y, n);
        cells.push_back(end);
        m.textTop = cells.front().y;
    }
    m.chars = std::move(cells);
    return m;
}

bool UIEditLinTM(TextMap& m, ImRect rect, std::string& typed, std::string& text, std::array<int, 4> styleFonts,
                 int mode, const TextFormat& format, float scale)
{
    const ImFont* font = UIFontByIndex(styleFonts[0]);
    const bool sameLayout = m.styleFonts == styleFonts && m.mode == mode && m.scale == scale &&
                            m.format.wrap == format.wrap && m.format.alignX == format.alignX &&
                            m.format.alignY == format.alignY && m.layoutWidth == rect.GetWidth() &&
                            m.layoutHeight == rect.GetHeight() && font &&
                            m.lineHeight == font->FontSize * std::max(scale, 0.00001f);
    if (!sameLayout || m.chars.empty() || m.command != 0 || int(text.size()) + 1 != int(m.chars.size()))
        return false;
    std::string middle;
    const TextMapSplice splice = TextMapApplyFlags(m, typed, text, 0, middle);
    text.replace(size_t(splice.first), size_t(splice.oldEnd - splice.first), middle);
    m.format = format;
    m.rect = rect;
    m.flagFirst = INT_MAX;
    m.flagLast = -1;
    m.caretShift = 0;
    m.command = 0;
    m.editPending = 2;
    const int newEnd = splice.first + int(middle.size());
    if (text.empty() || (splice.first == 0 && splice.oldEnd == int(m.chars.size()) - 1))
        LayOutWhole(m, text);
    else
        LayOutSplice(m, text, splice.first, splice.oldEnd, newEnd);
    return true;
}

void UISettleTM(TextMap& m)
{
    SettleLines(m);
    const int count = int(m.chars.size());
    const int from = std::max(0, m.staleFirst), to = std::min(m.staleEnd, count);
    m.staleFirst = m.staleEnd = 0;
    if (from >= to || m.lines.empty())
        return;
    const int n = count - 1;
    const int lineCount = std::max(1, m.lineCount);
    int li = LineOfCell(m, from);
    for (int i = from; i < std::min(to, n); ++i) {
        while (li + 1 < lineCount && m.lines[size_t(li) + 1][0] <= i)
            ++li;
        CharCell& cell = m.chars[size_t(i)];
        cell.index = cell.sourceIndex = i;
        cell.y = float(li) * m.lineHeight + m.textTop;
    }
    if (to > n && n > 0) {
        CharCell& end = m.chars[size_t(n)];
        const CharCell fresh = EndCellOf(m, n, m.lineCount, m.textTop);
        end.index = end.sourceIndex = n;
        end.x = fresh.x;
        end.y = fresh.y;
    }
}

std::pair<int, int> GetTextSelRange(TextMap& map, int a, int b)
{
    UISettleTM(map);
    int la = -1, lb = -1;
    for (int i = 0; i < int(map.lines.size()); ++i) {
        const auto& line = map.lines[size_t(i)];
        const bool holdsA = line[0] <= a && a <= line[1];
        const bool holdsB = line[0] <= b && b <= line[1];
        if (holdsA) {
            if (la < 0)
                la = i;
            if (holdsB && lb < 0)
                lb = i;
            if (lb >= 0)
                return {la, lb};
        } else if (holdsB) {
            if (lb < 0)
                lb = i;
            if (la >= 0)
                return {la, lb};
        } else if (la >= 0 && lb >= 0) {
            return {la, lb};
        }
    }
    return {la, lb};
}

void RecalibrateSel(TextMap& map)
{
    const int count = int(map.chars.size());
    for (UITextSelection& selection : map.selections) {
        selection.start = std::max(0, selection.start);
        selection.anchor = std::max(0, selection.anchor);
        selection.end = std::min(count, selection.end);
        selection.caret = std::min(count, selection.caret);
    }
}

} // namespace UILib
