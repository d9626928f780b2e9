// TextMap layout: the line split with optional word wrap, alignment, the cells
// and the line table; line lookup and selection clamping.
#include "ui/text/TextMap.h"

#include <algorithm>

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
    const ImFont* font = UIFontByIndex(styleFonts[0]);
    const float s = std::max(scale, 0.00001f);
    auto advance = [&](unsigned char b) { return font ? UIGlyphAdvance(font, b) * s : 0.0f; };
    m.lineHeight = font ? font->FontSize * s : 0.0f;
    m.newlineWidth = font ? (font->IndexAdvanceX.Size > 97 ? font->IndexAdvanceX[97] : font->FallbackAdvanceX) * s
                          : 0.0f;
    const float avail = rect.GetWidth();
    const int n = int(text.size());

    std::vector<LineSpan> spans;
    LineSpan line;
    if (!m.format.wrap) {
        for (int i = 0; i < n; ++i) {
            if (text[size_t(i)] == '\n') {
                line.end = i + 1;
                spans.push_back(line);
                line = LineSpan{i + 1, i + 1, 0.0f};
            } else {
                line.width += advance(static_cast<unsigned char>(text[size_t(i)]));
            }
        }
        line.end = n;
        spans.push_back(line);
    } else {
        // The pending word: bytes [wordFirst, i), beginning at a space or at a line start.
        int wordFirst = 0;
        float wordWidth = 0.0f;
        auto settle = [&](int wordEnd) {
            if (wordEnd <= wordFirst)
                return;
            const bool spaced = text[size_t(wordFirst)] == ' ';
            if (spaced && line.width + wordWidth > avail) {
                line.end = wordFirst + 1; // the leading space stays on the old line
                spans.push_back(line);
                line = LineSpan{wordFirst + 1, wordEnd, wordWidth - advance(' ')};
            } else {
                line.end = wordEnd;
                line.width += wordWidth;
            }
            wordFirst = wordEnd;
            wordWidth = 0.0f;
        };
        for (int i = 0; i < n; ++i) {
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
            wordWidth += advance(static_cast<unsigned char>(c));
        }
        // A last word that is the first thing on its line has no line to
        // leave: moving it would leave an empty line with no byte behind.
        if (wordFirst < n && wordFirst > line.first && text[size_t(wordFirst)] == ' ' &&
            line.width + wordWidth > avail) {
            line.end = wordFirst;
            spans.push_back(line);
            line = LineSpan{wordFirst, n, wordWidth};
        } else {
            line.end = n;
            line.width += wordWidth;
        }
        spans.push_back(line);
    }

    const bool lastEmpty = spans.back().first == spans.back().end;
    m.lineCount = int(spans.size()) - (lastEmpty ? 1 : 0);
    m.textHeight = float(m.lineCount) * m.lineHeight;
    const double ax = double(m.format.alignX), ay = double(m.format.alignY);
    const float h = rect.GetHeight();
    const float block = float(m.lineCount) * m.lineHeight;
    const float top = ay > 0.8 ? h - block : ay > 0.2 ? (h - block) * 0.5f : 0.0f;

    m.chars.reserve(size_t(n) + 1);
    m.minLineX = 0.0f;
    bool firstOffset = true;
    for (int li = 0; li < m.lineCount; ++li) {
        const LineSpan& sp = spans[size_t(li)];
        const float off = ax > 0.8 ? avail - sp.width : ax > 0.2 ? (avail - sp.width) * 0.5f : 0.0f;
        m.minLineX = firstOffset ? off : std::min(m.minLineX, off);
        firstOffset = false;
        m.maxLineWidth = std::max(m.maxLineWidth, sp.width);
        float x = off;
        for (int i = sp.first; i < sp.end; ++i) {
            const char c = text[size_t(i)];
            CharCell cell;
            cell.index = cell.sourceIndex = i;
            cell.ch = c;
            cell.x = x;
            cell.y = float(li) * m.lineHeight + top;
            cell.kind = c == '\n' ? 1 : 0;
            cell.width = c == '\n' ? m.newlineWidth : advance(static_cast<unsigned char>(c));
            x += cell.width;
            m.chars.push_back(cell);
        }
    }

    if (!m.format.wrap) {
        for (int li = 0; li < m.lineCount; ++li) {
            const LineSpan& sp = spans[size_t(li)];
            const bool broken = sp.end > sp.first && text[size_t(sp.end - 1)] == '\n';
            m.lines.push_back({sp.first, broken ? sp.end - 1 : sp.end});
        }
        m.lines.push_back({n, n});
    } else {
        for (size_t li = 0; li + 1 < spans.size(); ++li)
            m.lines.push_back({spans[li].first, spans[li].end - 1});
        m.lines.push_back(lastEmpty ? std::array<int, 2>{n, n} : std::array<int, 2>{spans.back().first, n});
    }

    if (!m.chars.empty()) {
        const CharCell& last = m.chars.back();
        CharCell end;
        end.index = end.sourceIndex = n;
        end.kind = 2;
        end.width = m.newlineWidth;
        if (last.ch == '\n') {
            end.x = 0.0f;
            end.y = last.y + m.lineHeight;
        } else {
            end.x = last.x + last.width;
            end.y = last.y;
        }
        m.chars.push_back(end);
        m.textTop = m.chars.front().y;
    }
    return m;
}

std::pair<int, int> GetTextSelRange(TextMap& map, int a, int b)
{
    int la = -1, lb = -1;
    for (int i = 0; i < int(map.lines.size()); ++i) {
        const auto& l = map.lines[size_t(i)];
        const bool holdsA = l[0] <= a && a <= l[1];
        const bool holdsB = l[0] <= b && b <= l[1];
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
    for (UITextSelection& s : map.selections) {
        s.start = std::max(0, s.start);
        s.anchor = std::max(0, s.anchor);
        s.end = std::min(count, s.end);
        s.caret = std::min(count, s.caret);
    }
}

} // namespace UILib
