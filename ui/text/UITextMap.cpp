// UITextMap model and layout: construction, Set, the line walk with word and
// character wrapping, label fitting, geometry queries and focus.
#include "ui/text/UITextMap.h"

#include <algorithm>
#include <cmath>

#include "core/basics/Utf8.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIGeometry.h"

namespace UILib {

int UITextMap::SelectionData::maxI = 0;

ImFont* UIFontByIndex(int font)
{
    // Without a UI context (a pane bound before any window) text lays out without glyphs.
    if (!ImGui::GetCurrentContext())
        return nullptr;
    ImVector<ImFont*>& fonts = ImGui::GetIO().Fonts->Fonts;
    if (fonts.Size == 0)
        return nullptr;
    return (font >= 0 && font < fonts.Size) ? fonts[font] : fonts[0];
}

bool UITextMap::DefaultIsDelimiter(char c)
{
    const unsigned char b = static_cast<unsigned char>(c);
    if (b <= 0x23 || b >= 0x80)
        return true;
    switch (b) {
    case '%': case '&': case '\'': case '(': case ')': case '*': case '+': case ',': case '-': case '.':
    case '/': case ':': case ';': case '<': case '=': case '>': case '?': case '[': case '\\': case ']':
    case '^': case '{': case '}':
        return true;
    default: return false;
    }
}

UITextMap::UITextMap(ModeType m, const std::string& text, const UITextFormat& f, const ImRect& r)
    : mode(m), clipRect(r), rect(r)
{
    Set(text, r, f);
    clipRect = rect;
    blinkStart = lastClick = lastKeyTime = UINow();
}

int UITextMap::BaseStyle() const
{
    const int wanted = (format.bold ? 1 : 0) + (format.italic ? 2 : 0);
    return wanted < int(format.fonts.size()) ? wanted : 0;
}

UITextMap::StyleMetrics UITextMap::Metrics(int style) const
{
    const UIFontData& fontData = format.fonts[size_t(style)];
    StyleMetrics m;
    m.font = UIFontByIndex(fontData.font);
    m.scale = std::max(fontData.scale, 0.00001f);
    m.height = m.font ? m.font->FontSize * m.scale : 0.0f;
    return m;
}

void UITextMap::Set(const std::string& text, const ImRect& r, const UITextFormat& f)
{
    // The storage of the old characters is reused: a fresh megabyte-sized
    // block would fault in every page again.
    std::vector<CharData> made = chars.Take();
    made.clear();
    ++revision;
    selections.clear();
    lines.clear();
    lineCount = 0;
    textWidth = textHeight = 0.0f;
    rect = UIFiniteBB(r);
    format = f;
    if (format.fonts.empty())
        format.fonts.push_back(UIFontData{});
    CharData blank;
    blank.style = int8_t(BaseStyle());
    made.reserve((text.size() + 1 + 1023) / 1024 * 1024);
    made.assign(text.size(), blank);
    CharData* out = made.data();
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n')
                continue; // the LF of the pair stands for both
            c = '\n';
        }
        (out++)->ch = static_cast<uint8_t>(c);
    }
    made.resize(size_t(out - made.data()));
    chars = std::move(made);
    Layout(true);
    offsetX = offsetY = 0.0f;
    if (ScrollModes()) {
        scrollX = scrollY = 0.0;
        scrollerStateH = scrollerStateV = 0;
    }
    changed = 2;
    if (useModifyFunction)
        RebuildTextMap();
}

void UITextMap::Set(const std::string& text) { Set(text, ImRect(rect), UITextFormat(format)); }

void UITextMap::Set(std::vector<CharData> c)
{
    chars = std::move(c);
    ++revision;
    RebuildTextMap();
}

void UITextMap::Set(std::vector<CharData> c, const ImRect& r, const UITextFormat& f)
{
    chars = std::move(c);
    ++revision;
    rect = UIFiniteBB(r);
    format = f;
    if (format.fonts.empty())
        format.fonts.push_back(UIFontData{});
    RebuildTextMap();
}

void UITextMap::RebuildTextMap() { Layout(false); }

// ---- Edit tracking ----

void UITextMap::NoteEdit(int at, int erased, int inserted)
{
    ++revision;
    const int before = int(chars.size()) - inserted + erased;
    if (editFirst < 0) {
        editFirst = at;
        editTail = before - at - erased;
    } else {
        editFirst = std::min(editFirst, at);
        editTail = std::min(editTail, before - at - erased);
    }
    editTail = std::max(editTail, 0);
    expectedSize += inserted - erased;
}

// ---- Layout walk ----

// Lays out the characters cs, which stand at index base of chars: from a clean
// line start (the text start or just after a line break) up to and including
// a line break, or to the end sentinel when atEnd. Lines it closes go to out.
void UITextMap::Walk(std::vector<CharData>& cs, int base, WalkState& st, bool atEnd, bool fromSet,
                     std::vector<LineData>& out)
{
    // Hyphens of an earlier wrap are never text: drop them and keep the
    // selections on the same characters.
    {
        std::vector<int> removed;
        const size_t last = atEnd ? cs.size() - 1 : cs.size();
        size_t kept = 0;
        while (kept < last && cs[kept].textIndex != -1)
            kept += 1;
        for (size_t i = kept; i < last; ++i) {
            if (cs[i].textIndex == -1) {
                removed.push_back(base + int(i));
                continue;
            }
            cs[kept++] = cs[i];
        }
        if (!removed.empty()) {
            for (size_t i = last; i < cs.size(); ++i)
                cs[kept++] = cs[i];
            cs.resize(kept);
            auto shift = [&](int& v) {
                v -= int(std::lower_bound(removed.begin(), removed.end(), v) - removed.begin());
            };
            for (SelectionData& selectionData : selections) {
                shift(selectionData.anchor);
                shift(selectionData.start);
                shift(selectionData.end);
            }
        }
    }

    const int styleCount = int(metrics.size());
    const float baseHeight = metrics[size_t(BaseStyle())].height;
    const bool wide = ScrollModes();
    int& style = st.style;
    float& h = st.h;
    float penX = 0.0f;
    LineData open;
    open.first = base;
    // The laid-out characters are appended in order to a fresh list, wrap
    // hyphens between them: putting a hyphen in place would move every
    // character after it, once per wrapped line of a long word.
    std::vector<CharData> placed;
    placed.reserve(cs.size() + 16);
    const auto at = [&] { return base + int(placed.size()); };

    const bool masked = Masked();
    const auto bytes = [&](size_t k) { return cs[k].ch; };
    auto measure = [&](size_t i, unsigned shown) {
        CharData& charData = cs[i];
        if (charData.style >= 0 && charData.style < styleCount)
            style = charData.style;
        charData.style = int8_t(style);
        charData.width = advances[size_t(style)][shown & 0xFFu];
        if (charData.ch >= 0x80) {
            // A character of several bytes takes its glyph's advance on its
            // first byte (the mask's when masked); the other bytes take none.
            size_t length = 0;
            const char32_t code = SLib::Utf8DecodeAt(bytes, cs.size(), i, length);
            if (SLib::Utf8CharStartAt(bytes, cs.size(), i) != i)
                charData.width = 0.0f;
            else if (length > 1 && !masked) {
                const StyleMetrics& styleMetrics = metrics[size_t(style)];
                charData.width =
                    styleMetrics.font ? UIGlyphAdvance(styleMetrics.font, unsigned(code)) * styleMetrics.scale : 0.0f;
            }
        }
        h = fromSet ? baseHeight : metrics[size_t(style)].height;
    };
    auto placeChar = [&](CharData c, float height, bool text) {
        c.x = penX;
        c.textIndex = text ? st.counter++ : -1;
        penX += c.width;
        open.height = std::max(open.height, height);
        open.width += c.width;
        open.count += 1;
        placed.push_back(c);
    };
    auto place = [&](size_t i, float height, bool text) { placeChar(cs[i], height, text); };
    auto heightOf = [&](size_t i) { return fromSet ? baseHeight : metrics[size_t(cs[i].style)].height; };
    auto closeLine = [&] {
        out.push_back(open);
        st.counter = 0;
        penX = 0.0f;
        LineData next;
        next.first = at();
        open = next;
    };
    auto lineBreak = [&](size_t i) {
        CharData& c = cs[i];
        c.ch = '\n';
        if (wide) {
            measure(i, 'a');
        } else {
            if (c.style >= 0 && c.style < styleCount)
                style = c.style;
            c.style = int8_t(style);
            c.width = 0.0f;
        }
        // A break with nothing measured before it (an empty first line of a
        // text laid out again after an edit) is a line of the base height,
        // as the end's line is: a line of no height is found by no point.
        place(i, h > 0.0f ? h : baseHeight, true);
        closeLine();
    };
    // In a CR LF pair inside the characters the CR stays in the text as a
    // zero-wide character and the LF ends the line once.
    auto isBreak = [&](size_t i) {
        const uint8_t c = cs[i].ch;
        if (c == '\n')
            return true;
        return c == '\r' && !(i + 1 < cs.size() && cs[i + 1].ch == '\n' && (!atEnd || i + 2 < cs.size()));
    };
    auto placeOrdinary = [&](size_t i) {
        measure(i, cs[i].ch);
        if (cs[i].ch == '\r')
            cs[i].width = 0.0f;
        place(i, h, true);
    };

    const size_t stop = atEnd ? cs.size() - 1 : cs.size();
    const bool wrapped = wide && format.wrap != UITextWrapNone;
    if (!wrapped) {
        for (size_t i = 0; i < stop; ++i) {
            if (isBreak(i))
                lineBreak(i);
            else
                placeOrdinary(i);
        }
    } else {
        const float avail = rect.GetWidth();
        const float hyphenWidth = hyphenAdvance;
        size_t wordFirst = 0;
        int wordCount = 0;
        float wordWidth = 0.0f;
        // Places the pending word [wordFirst, upto).
        auto flush = [&](size_t upto) {
            if (wordCount == 0)
                return;
            if (penX + wordWidth <= avail) {
                for (size_t k = wordFirst; k < upto; ++k)
                    place(k, heightOf(k), true);
            } else if (wordWidth <= avail && format.wrap == UITextWrapWord) {
                closeLine();
                for (size_t k = wordFirst; k < upto; ++k)
                    place(k, heightOf(k), true);
            } else {
                int onLine = 0;
                for (size_t k = wordFirst; k < upto; ++k) {
                    const float w = cs[k].width;
                    if (penX + w + hyphenWidth <= avail || (penX == 0.0f && onLine == 0)) {
                        place(k, heightOf(k), true);
                        onLine += 1;
                    } else if (onLine > 0) {
                        CharData hy;
                        hy.ch = '-';
                        hy.style = int8_t(style);
                        hy.width = hyphenWidth;
                        // Selections at the character keep it: a caret at the
                        // start of the continued line stays there, and a full
                        // layout of an unchanged text leaves every selection as it was.
                        const int hyphenAt = at();
                        for (SelectionData& s : selections) {
                            for (int* v : {&s.anchor, &s.start, &s.end})
                                if (*v >= hyphenAt)
                                    *v += 1;
                        }
                        placeChar(hy, h > 0.0f ? h : baseHeight, false);
                        closeLine();
                        place(k, heightOf(k), true);
                        onLine = 1;
                    } else {
                        closeLine();
                        place(k, heightOf(k), true);
                        onLine = 1;
                    }
                }
            }
            wordCount = 0;
            wordWidth = 0.0f;
        };
        for (size_t i = 0; i < stop; ++i) {
            const uint8_t c = cs[i].ch;
            if (c == ' ') {
                flush(i);
                measure(i, c);
                // Before the first character stands a line break, or nothing at the text start.
                if (i > 0 ? cs[i - 1].ch != ' ' : base > 0) {
                    place(i, h, true);
                    wordFirst = i + 1;
                } else {
                    wordFirst = i;
                    wordCount = 1;
                    wordWidth = cs[i].width;
                }
            } else if (isBreak(i)) {
                flush(i);
                lineBreak(i);
                wordFirst = i + 1;
            } else {
                measure(i, c);
                if (c == '\r')
                    cs[i].width = 0.0f;
                if (wordCount == 0)
                    wordFirst = i;
                wordCount += 1;
                wordWidth += cs[i].width;
            }
        }
        flush(stop);
    }
    walkedChars += stop;

    if (atEnd) {
        CharData c = cs.back();
        c.ch = 0;
        c.style = int8_t(style);
        c.width = wide ? newlineWidth : 0.0f;
        c.x = penX;
        c.textIndex = -1;
        open.height = std::max(open.height, h > 0.0f ? h : baseHeight);
        open.count += 1;
        placed.push_back(c);
        out.push_back(open);
    }
    cs = std::move(placed);
}

void UITextMap::PrepareMetrics()
{
    if (format.fonts.empty())
        format.fonts.push_back(UIFontData{});
    metrics.resize(format.fonts.size());
    for (size_t s = 0; s < metrics.size(); ++s)
        metrics[s] = Metrics(int(s));
    advances.resize(metrics.size());
    std::array<unsigned char, 256> shown{};
    for (unsigned b = 0; b < 256; ++b)
        shown[b] = DispChar(static_cast<unsigned char>(b));
    for (size_t s = 0; s < metrics.size(); ++s) {
        const StyleMetrics& styleMetrics = metrics[s];
        for (unsigned b = 0; b < 256; ++b)
            advances[s][b] = styleMetrics.font ? UIGlyphAdvance(styleMetrics.font, shown[b]) * styleMetrics.scale : 0.0f;
    }
    const StyleMetrics& bm = metrics[size_t(BaseStyle())];
    auto tableAdvance = [&](unsigned b) { return bm.font ? UIGlyphAdvance(bm.font, b) * bm.scale : 0.0f; };
    newlineWidth = tableAdvance('a');
    hyphenAdvance = tableAdvance('-');
}

void UITextMap::EnsureSentinel()
{
    if (chars.empty() || chars.back().ch != 0 || chars.back().textIndex != -1) {
        CharData end;
        end.textIndex = -1;
        chars.push_back(end);
    }
}

// The whole walk. fromSet: the characters were just made from a text (all in
// the base style); every line is then exactly the base line height high and
// the modify hook is not called.
void UITextMap::Layout(bool fromSet)
{
    PrepareMetrics();
    EnsureSentinel();
    if (!fromSet && useModifyFunction) {
        int first = 0, end = int(chars.size());
        ModifyFunction(chars, first, end);
    }
    WalkState st;
    st.style = BaseStyle();
    st.h = fromSet ? metrics[size_t(st.style)].height : 0.0f;
    std::vector<CharData> all = chars.Take();
    std::vector<LineData> fresh;
    Walk(all, 0, st, true, fromSet, fresh);
    chars = std::move(all);
    lines.Assign(fresh);
    laidOutFromSet = fromSet;
    FinishLayout(fromSet);
}

// Lays out again only what an edit can have changed: from the line break
// before the first changed character to the first line break after the
// changed ones, where the walk is in the same state as the last layout was
// (a line start, with the same style and height carried). The lines and
// characters after it keep their layout; the line table keeps their firsts
// and tops as sums counted from the text's end, so they need no renumbering.
void UITextMap::RelayoutEdited()
{
    const bool tracked = editFirst >= 0;
    const int first0 = editFirst;
    const int tail0 = editTail;
    const bool known = expectedSize == chars.size() && !chars.empty() && chars.back().ch == 0 &&
                       chars.back().textIndex == -1 && !lines.empty();
    editFirst = -1;
    // Lines of single-line and label maps set from a text are all one base
    // height even where a later walk would carry another: lay those out whole.
    if (!known || (laidOutFromSet && !ScrollModes())) {
        Layout(false);
        return;
    }
    PrepareMetrics();
    int first = tracked ? first0 : int(chars.size()) - 1;
    int end = tracked ? int(chars.size()) - tail0 : first;
    if (useModifyFunction) {
        ModifyFunction(chars, first, end);
        if (!tracked && end <= first) {
            FinishLayout(false);
            return;
        }
    } else if (!tracked) {
        FinishLayout(false);
        return;
    }
    const int n = int(chars.size());
    first = std::clamp(first, 0, n - 1);
    end = std::clamp(end, first, n - 1);

    // Restart after the last line break before the change.
    int k = first - 1;
    while (k >= 0 && chars[size_t(k)].ch != '\n')
        k -= 1;
    WalkState st;
    int startLine = 0;
    if (k < 0) {
        st.style = BaseStyle();
        st.h = 0.0f;
    } else {
        const CharData& br = chars[size_t(k)];
        st.style = br.style;
        // Characters before the change stand where the last layout left them.
        startLine = LineOf(k) + 1;
        if (ScrollModes()) {
            st.h = metrics[size_t(br.style)].height;
        } else {
            int j = k - 1;
            while (j >= 0 && chars[size_t(j)].ch == '\n')
                j -= 1;
            st.h = j >= 0 ? metrics[size_t(chars[size_t(j)].style)].height : 0.0f;
        }
    }
    const int restart = k + 1;
    // Stop after the first unchanged line break past the change; in single-line
    // and label maps the character before it must be unchanged too, since its
    // height is carried over the break.
    int stopAt = n; // exclusive; n: through the end sentinel
    for (int b = std::max(end, restart); b < n - 1; ++b) {
        if (chars[size_t(b)].ch != '\n')
            continue;
        if (!ScrollModes() && (b - 1 < end || chars[size_t(b - 1)].ch == '\n'))
            continue;
        stopAt = b + 1;
        break;
    }
    const bool atEnd = stopAt == n;

    std::vector<CharData> region(chars.begin() + restart, chars.begin() + stopAt);
    std::vector<LineData> fresh;
    Walk(region, restart, st, atEnd, false, fresh);

    // The line table still counts the characters as the last layout did: the
    // characters after the change stood that much earlier or later then.
    const int oldTailLine = atEnd ? int(lines.size()) : LineOf(stopAt - (n - int(laidOutSize)));
    const bool measured = KeepExtremes(startLine, oldTailLine, fresh);
    lines.Replace(size_t(startLine), size_t(oldTailLine), fresh);
    if (int(region.size()) == stopAt - restart) {
        std::copy(region.begin(), region.end(), chars.begin() + restart);
    } else {
        chars.erase(chars.begin() + restart, chars.begin() + stopAt);
        chars.insert(chars.begin() + restart, region.begin(), region.end());
    }
    laidOutFromSet = false;
    FinishLayout(false, measured);
}

bool UITextMap::KeepExtremes(int from, int to, const std::vector<LineData>& fresh)
{
    if (lineCount != int(lines.size()) || widestLines <= 0 || lowestLines <= 0 || tallestLines <= 0)
        return false;
    for (int l = from; l < to; ++l) {
        const LineData& lineData = lines[size_t(l)];
        widestLines -= lineData.width == textWidth;
        lowestLines -= lineData.height == minLineHeight;
        tallestLines -= lineData.height == maxLineHeight;
    }
    // A count that reaches zero is set again by a fresh line that meets or
    // passes the old extreme; passing it starts a new count.
    auto count = [](float value, float& extreme, int& lines, bool above) {
        if (above ? value > extreme : value < extreme) {
            extreme = value;
            lines = 1;
        } else if (value == extreme) {
            lines += 1;
        }
    };
    for (const LineData& d : fresh) {
        count(d.width, textWidth, widestLines, true);
        count(d.height, minLineHeight, lowestLines, false);
        count(d.height, maxLineHeight, tallestLines, true);
    }
    return widestLines > 0 && lowestLines > 0 && tallestLines > 0;
}

void UITextMap::FinishLayout(bool fromSet, bool measured)
{
    editFirst = -1;
    expectedSize = laidOutSize = chars.size();
    if (!measured) {
        textWidth = 0.0f;
        minLineHeight = FLT_MAX;
        maxLineHeight = 0.0f;
        for (const LineData& lineData : lines) {
            textWidth = std::max(textWidth, lineData.width);
            minLineHeight = std::min(minLineHeight, lineData.height);
            maxLineHeight = std::max(maxLineHeight, lineData.height);
        }
        widestLines = lowestLines = tallestLines = 0;
        for (const LineData& l : lines) {
            widestLines += l.width == textWidth;
            lowestLines += l.height == minLineHeight;
            tallestLines += l.height == maxLineHeight;
        }
    }
    lineCount = int(lines.size());
    textHeight = lines.empty() ? 0.0f : lines.back().y + lines.back().height;
    format.alignX = std::clamp(format.alignX, 0.0f, 1.0f);
    format.alignY = std::clamp(format.alignY, 0.0f, 1.0f);

    if (mode == ModeLabel) {
        const float dy = (textHeight - rect.GetHeight()) / 2.0f;
        rect.Min.y -= dy;
        rect.Max.y += dy;
        float dx = 0.0f;
        if (format.wrap == UITextWrapNone) {
            dx = (textWidth - rect.GetWidth()) / 2.0f;
            rect.Min.x -= dx;
            rect.Max.x += dx;
        }
        clipRect.Min.x -= std::max(dx, 0.0f);
        clipRect.Max.x += std::max(dx, 0.0f);
        clipRect.Min.y -= std::max(dy, 0.0f);
        clipRect.Max.y += std::max(dy, 0.0f);
    }

    SelectionData::maxI = int(chars.size()) - 1;
    if (fromSet)
        return;
    // The walk moves a selection that stands on an inserted hyphen to the
    // character after it; do the same for those outside a partial walk.
    for (SelectionData& selectionData : selections)
        for (int* v : {&selectionData.anchor, &selectionData.start, &selectionData.end})
            if (*v >= 0 && *v < SelectionData::maxI && chars[size_t(*v)].textIndex == -1)
                *v += 1;
    if (!selections.empty())
        ShiftOffsetToChar(selections.back().Caret());
    else if (ScrollModes() && !noScroll)
        SyncOffsets();
}

void UITextMap::SyncOffsets()
{
    const float dx = rect.GetWidth() - textWidth;
    const float dy = rect.GetHeight() - textHeight;
    offsetX = dx > 0.0f ? 0.0f : float(dx * scrollX);
    offsetY = dy > 0.0f ? 0.0f : float(dy * scrollY);
}

void UITextMap::UpdateRect(const ImRect& box)
{
    // A box of NaN or infinite size is an empty box: the layout and the
    // drawing read only finite positions.
    const ImRect r = UIFiniteBB(box);
    if (mode == ModeLabel) {
        if (format.wrap != UITextWrapNone && std::fabs(r.GetWidth() - rect.GetWidth()) >= 0.001f) {
            rect = r;
            RebuildTextMap();
        } else {
            const ImVec2 c = r.GetCenter();
            const ImVec2 half(rect.GetWidth() / 2.0f, rect.GetHeight() / 2.0f);
            rect = ImRect(c.x - half.x, c.y - half.y, c.x + half.x, c.y + half.y);
        }
        return;
    }
    const bool same = std::fabs(r.GetWidth() - rect.GetWidth()) < 0.001f &&
                      std::fabs(r.GetHeight() - rect.GetHeight()) < 0.001f;
    rect = r;
    if (same)
        return;
    if (format.wrap != UITextWrapNone)
        RebuildTextMap();
    else if (ScrollModes() && !noScroll)
        SyncOffsets();
}

void UITextMap::UpdateFormat(const UITextFormat& f)
{
    bool relayout = f.fonts.size() != format.fonts.size() || f.wrap != format.wrap;
    for (size_t i = 0; !relayout && i < f.fonts.size(); ++i)
        relayout = f.fonts[i].font != format.fonts[i].font || f.fonts[i].scale != format.fonts[i].scale;
    const bool aligned = f.alignX != format.alignX || f.alignY != format.alignY;
    format = f;
    if (format.fonts.empty())
        format.fonts.push_back(UIFontData{});
    if (!relayout && aligned && ScrollModes() && !noScroll)
        SyncOffsets();
    if (relayout)
        RebuildTextMap();
}

// ---- Geometry ----

float UITextMap::LineLeft(const LineData& line) const
{
    return rect.Min.x + (rect.GetWidth() - line.width) * format.alignX + offsetX;
}

float UITextMap::TextTop() const { return rect.Min.y + (rect.GetHeight() - textHeight) * format.alignY + offsetY; }

ImRect UITextMap::CharRect(int index) const
{
    if (index < 0 || index >= int(chars.size()))
        return ImRect(0, 0, 0, 0);
    const CharData& charData = chars[size_t(index)];
    const int line = LineOf(index);
    if (line < 0)
        return ImRect(charData.x, 0.0f, charData.x + charData.width, 0.0f);
    const LineData l = lines[size_t(line)];
    const float x = LineLeft(l) + charData.x;
    const float y = TextTop() + l.y;
    return ImRect(x, y, x + charData.width, y + l.height);
}

float UITextMap::CharPosX(int index) const { return CharRect(index).Min.x; }

float UITextMap::LinePosY(int line) const
{
    return (line < 0 || line >= int(lines.size())) ? 0.0f : TextTop() + lines[size_t(line)].y;
}

float UITextMap::LineHeight(int line) const
{
    return (line < 0 || line >= int(lines.size())) ? 0.0f : lines[size_t(line)].height;
}

ImRect UITextMap::GetTextBoundingBox() const
{
    const float x = rect.Min.x + (rect.GetWidth() - textWidth) * format.alignX + offsetX;
    const float y = TextTop();
    return ImRect(x, y, x + textWidth, y + textHeight);
}

int UITextMap::GetActiveLine(float y) const
{
    if (lineCount <= 0)
        return -1;
    if (y < textBox.Min.y + minLineHeight)
        return 0;
    if (y >= textBox.Max.y - minLineHeight)
        return lineCount - 1;
    const float r = y - textBox.Min.y;
    if (minLineHeight == maxLineHeight)
        return std::min(UIIndexIn(r / minLineHeight, lineCount), lineCount - 1);
    const int from = UIIndexIn(r / maxLineHeight, lineCount);
    const int to = UIIndexIn(r / minLineHeight + 1.0f, lineCount);
    for (int l = from; l < to; ++l) {
        const LineData& lineData = lines[size_t(l)];
        if (lineData.y <= r && r < lineData.y + lineData.height)
            return l;
    }
    return lineCount - 1;
}

int UITextMap::GetActiveChar(glm::vec2 p) const
{
    if (lines.empty())
        return -1;
    const int li = GetActiveLine(p.y);
    if (li < 0)
        return -1;
    const LineData& lineData = lines[size_t(li)];
    const float x = p.x - LineLeft(lineData);
    const int f = lineData.first;
    const int last = f + lineData.count - 1;
    int result;
    if (lineData.count <= 1) {
        result = f;
    } else if (x < chars[size_t(f)].x) {
        result = f;
    } else if (x > (chars[size_t(last - 1)].x + chars[size_t(last)].x) / 2.0f) {
        result = last;
    } else {
        result = last;
        for (int k = f + 1; k <= last; ++k) {
            if (x < (chars[size_t(k - 1)].x + chars[size_t(k)].x) / 2.0f) {
                result = k - 1;
                break;
            }
        }
    }
    while (result < int(chars.size()) - 1 && chars[size_t(result)].textIndex == -1)
        result += 1;
    // A place inside a character lies past the middle of its glyph (its
    // other bytes are zero-wide at the glyph's right edge): the caret goes after it.
    return SnapToChar(result, true);
}

namespace {

struct MapBytes {
    const UITextMap::CharStore& chars;
    uint8_t operator()(size_t k) const { return chars[k].ch; }
};

} // namespace

int UITextMap::NextChar(int index) const
{
    if (index < 0)
        return index + 1;
    return int(SLib::Utf8NextAt(MapBytes{chars}, chars.size(), size_t(index)));
}

int UITextMap::PrevChar(int index) const
{
    if (index <= 0)
        return index - 1;
    return int(SLib::Utf8PrevAt(MapBytes{chars}, chars.size(), size_t(index)));
}

int UITextMap::SnapToChar(int index, bool forward) const
{
    if (index <= 0 || index >= int(chars.size()) || chars[size_t(index)].ch < 0x80)
        return index;
    const int start = int(SLib::Utf8CharStartAt(MapBytes{chars}, chars.size(), size_t(index)));
    return start == index || !forward ? start : NextChar(start);
}

char32_t UITextMap::CodeAt(int index, size_t& length) const
{
    if (index < 0) {
        length = 0;
        return 0;
    }
    return SLib::Utf8DecodeAt(MapBytes{chars}, chars.size(), size_t(index), length);
}

void UITextMap::SetFocus(bool v)
{
    if (focused == v)
        return;
    if (v) {
        if (!EnterFocus())
            return;
        focused = true;
        blinkStart = lastClick = UINow();
    } else {
        if (!ExitFocus(true))
            return;
        focused = false;
    }
    changed = 3;
}

std::string UITextMap::GetText() const
{
    std::string out;
    out.reserve(chars.size());
    for (const CharData& charData : chars)
        if (charData.textIndex != -1)
            out.push_back(static_cast<char>(charData.ch));
    return out;
}

std::string UITextMap::GetNativeText() const { return GetText(); }

std::vector<std::pair<int, int>> UITextMap::GetSelection() const
{
    std::vector<std::pair<int, int>> out;
    out.reserve(selections.size());
    for (const SelectionData& selectionData : selections)
        out.emplace_back(selectionData.start, selectionData.end);
    return out;
}

void UITextMap::ResetTime(std::chrono::system_clock::time_point& t) const { t = UINow(); }

} // namespace UILib
