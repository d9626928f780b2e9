// UITextMap as a live editor: the per-frame Draw with keyboard and mouse
// input, scrolling, drawing, and the wrapped-text helpers built on a map.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/basics/Utf8.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIColor.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/widgets/UIScrollers.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextKeys.h"
#include "ui/text/UITextMap.h"
#include "ui/text/UIShownText.h"

namespace UILib {

namespace {

// Key codes that HandleKey compares with ctrl held. KeyInput lists the same codes in its own
// filter, so a new ctrl shortcut has to be added in both places.
constexpr int kMapInputKeyA = 65, kMapInputKeyC = 67, kMapInputKeyV = 86, kMapInputKeyX = 88;
constexpr int kMapInputKeySlash = 47, kMapInputKeyLeftBracket = 91, kMapInputKeyRightBracket = 93,
              kMapInputKeyGrave = 96;
// The code Tab is turned into before HandleKey sees it. A raw key code of 9 is turned away by
// KeyInput's check for codes below 32, so this value reaches the switch through that remap alone.
constexpr int kTab = 9;

// Takes the current time from UINow, the same clock that stamps blinkStart and lastClick, so the
// difference is meaningful for caret blinking and for pacing scrolls during a drag.
double SecondsSince(std::chrono::system_clock::time_point t)
{
    return std::chrono::duration<double>(UINow() - t).count();
}

// Blank means space or tab. A line break does not count, so scans over indentation stop at the end
// of a line as well as at the first visible character.
bool MapInputIsBlank(uint8_t c) { return c == ' ' || c == '\t'; }

} // namespace

// ---- Draw ----

void UITextMap::Draw(ImRect& r, const ImRect& clip)
{
    changed = 0;
    // maxI is a static of SelectionData, shared between maps, so it is set again for this text
    // before the input code relies on it.
    SelectionData::maxI = int(chars.size()) - 1;
    UpdateRect(r);
    clipRect = clip;
    textBox = GetTextBoundingBox();
    KeyInput();
    MouseInput();

    // Visible lines.
    const float top = textBox.Min.y;
    // Clamped before they become indexes: a box far off or of a size that
    // is not finite gives no line past the text's.
    firstVisibleLine = maxLineHeight > 0.0f ? UIIndexIn((rect.Min.y - top) / maxLineHeight, lineCount) : 0;
    lastVisibleLine = minLineHeight > 0.0f
                          ? std::min(lineCount, UIIndexIn((rect.Max.y - top) / minLineHeight, lineCount) + 1)
                          : lineCount;
    // Lines of unequal height leave that estimate loose, so their real positions narrow it.
    // firstVisibleLine moves to the last line found wholly above the box, which may leave one
    // hidden line in the range; lastVisibleLine stops at the first line that starts below the box.
    if (minLineHeight != maxLineHeight) {
        const int from = firstVisibleLine, to = lastVisibleLine;
        for (int l = from; l < to; ++l) {
            const LineData& lineData = lines[size_t(l)];
            if (lineData.y > rect.Max.y - top) {
                lastVisibleLine = l;
                break;
            }
            if (lineData.y + lineData.height < rect.Min.y - top)
                firstVisibleLine = l;
        }
    }

    // A focused label gets extra room on the right equal to the caret's width, 0.2 of
    // newlineWidth, as a caret after its last character would otherwise be clipped.
    ImVec2 clipMax = rect.Max;
    if (mode == ModeLabel && focused)
        clipMax.x += 0.2f * newlineWidth;
    ImGui::PushClipRect(rect.Min, clipMax, true);
    if (useCustomDrawBelow)
        CustomDrawBelow(chars);
    DrawSelection();
    DrawChars();
    DrawCaret(false);
    if (ScrollModes() && !noScroll)
        DrawScroll();
    ImGui::PopClipRect();
    // The label's box goes back to the caller through r; in the other modes the caller's rectangle
    // is not written here.
    if (mode == ModeLabel)
        r = rect;
}

// Paints one rectangle per selected line: from the start cell on the first line, to the left edge
// of the end cell on the last, and across the full line width between them. The end position is
// exclusive, so its cell stays unpainted.
void UITextMap::DrawSelection()
{
    const float top = TextTop();
    const int count = int(chars.size());
    for (const SelectionData& selectionData : selections) {
        // Bare carets have start equal to end and are skipped here. An end equal to the cell count
        // is still accepted, and the clamp below turns it into the last cell before it is used as
        // an index.
        if (selectionData.start >= selectionData.end || selectionData.start < 0 || selectionData.end >= count + 1)
            continue;
        const int endIndex = std::min(selectionData.end, count - 1);
        const int la = LineOf(selectionData.start);
        const int lb = LineOf(endIndex);
        // Only the lines that show: a text selected whole may hold a million.
        const int from = std::max(la, firstVisibleLine), to = std::min(lb, lastVisibleLine - 1);
        for (int l = from; l <= to && l < int(lines.size()); ++l) {
            const LineData& line = lines[size_t(l)];
            const float left = LineLeft(line);
            const float x0 = l == la ? chars[size_t(selectionData.start)].x : 0.0f;
            const float x1 = l == lb ? chars[size_t(endIndex)].x : line.width;
            if (x1 <= x0)
                continue;
            const float y = top + line.y;
            UIDrawAlphaBB(ImRect(left + x0, y, left + x1, y + line.height), int(format.selectColor), 1.0f);
        }
    }
}

// Finds the first cell whose right edge is not left of x, where x is measured from the line's left
// edge. With cells 10 wide at 0, 10, 20 and 30 and x = 25, mid 2 ends at 30 and is kept, mid 1
// ends at 20 and is stepped over, and the result is 2. If the whole line lies left of x, the
// result is one past its last cell.
int UITextMap::FirstCellFrom(const LineData& line, float x) const
{
    // A line's cells stand from left to right: those left of x are stepped
    // over by halving, so a line of megabytes scrolled to its end costs a
    // frame what shows of it.
    int from = line.first, to = line.first + line.count;
    while (from < to) {
        const int mid = from + (to - from) / 2;
        if (chars[size_t(mid)].x + chars[size_t(mid)].width < x)
            from = mid + 1;
        else
            to = mid;
    }
    return from;
}

// Draws the visible cells line by line, starting at the first cell near the left edge and leaving
// the line once past the right. The margin of two newlineWidths on both sides lets characters that
// are partly outside still be drawn.
void UITextMap::DrawChars()
{
    // The scale is stored in the ImFont itself, which other drawing shares. It is set for this
    // text here and put back to 1 at the end of the method, so an early return between the two
    // loops would leave other text at the wrong size. The lower limit keeps the scale above zero.
    for (const UIFontData& fontData : format.fonts)
        if (ImFont* f = UIFontByIndex(fontData.font))
            f->Scale = std::max(fontData.scale, 0.00001f);
    const float top = TextTop();
    const float margin = 2.0f * newlineWidth;
    const bool masked = Masked();
    for (int l = std::max(0, firstVisibleLine); l < lastVisibleLine && l < int(lines.size()); ++l) {
        const LineData& line = lines[size_t(l)];
        const float left = LineLeft(line);
        const float y = top + line.y;
        for (int i = FirstCellFrom(line, rect.Min.x - margin - left); i < line.first + line.count; ++i) {
            const CharData& charData = chars[size_t(i)];
            // A cell with textIndex -1 came from layout and has no byte in the text. Those below
            // 32 are control characters with nothing to paint, while an inserted hyphen passes
            // this test and is drawn.
            if (charData.textIndex == -1 && charData.ch < 32)
                continue;
            const float x = left + charData.x;
            if (x < rect.Min.x - margin)
                continue;
            if (x > rect.Max.x + margin)
                break;
            // A style index outside the font list falls back to the first entry rather than
            // reading past the end.
            const int style = (charData.style >= 0 && charData.style < int(format.fonts.size())) ? charData.style : 0;
            const UIFontData& e = format.fonts[size_t(style)];
            ImFont* font = UIFontByIndex(e.font);
            if (!font)
                continue;
            const float g = font->FontSize * font->Scale;
            // Moves a smaller font down within a taller line. For a line of 20 and a glyph height
            // of 10, d is (20 - 10) * (10 / 20) = 5. A line as tall as the glyph, or of no height,
            // gets no shift, which also avoids dividing by zero.
            const float d = (line.height == g || line.height <= 0.0f) ? 0.0f : (line.height - g) * (g / line.height);
            unsigned shown = DispChar(charData.ch);
            if (charData.ch >= 0x80) {
                // A character of several bytes is drawn once, from its first byte.
                if (SnapToChar(i, false) != i)
                    continue;
                size_t length = 0;
                const char32_t code = CodeAt(i, length);
                // Masked text keeps what DispChar returned, so the real character is not revealed.
                // Otherwise the decoded character is drawn, with the replacement character
                // standing in above 0xFFFF because the value is passed on in 16 bits.
                if (length > 1 && !masked)
                    shown = code <= 0xFFFF ? unsigned(code) : unsigned(SLib::kUtf8Replacement);
            }
            UIRenderChar(uint16_t(shown), ImVec2(x, y + d), Cl(e.color), font);
            if (format.underline) {
                const float ly = y + 0.94f * line.height;
                UIAddGlobalLineAlpha(x, ly, x + charData.width, ly, int(e.color), 0.059f * line.height, 1.0f);
            }
        }
    }
    for (const UIFontData& e : format.fonts)
        if (ImFont* f = UIFontByIndex(e.font))
            f->Scale = 1.0f;
}

// Draws a bar at the caret position of each selection, so several carets show at once. With force
// the focus test and the blinking are both skipped; during a mouse or box selection the caret
// stays lit.
void UITextMap::DrawCaret(bool force)
{
    if ((!focused && !force) || selections.empty())
        return;
    if (!force && !mouseSelecting && !boxSelecting) {
        // The next frame comes when the caret shows or hides again.
        UIRequestBlinkFrame(blinkStart, 0.6);
        // The caret alternates in spans of 0.6 seconds, shown in the even ones. At 0.5 s the
        // quotient floors to 0 and it shows; at 0.7 s it floors to 1 and it is hidden. Setting
        // blinkStart to now therefore makes the caret visible at once, which is why the input code
        // does so.
        if (int(std::floor(SecondsSince(blinkStart) / 0.6)) % 2 == 1)
            return;
    }
    const float w = 0.2f * newlineWidth;
    for (SelectionData& selectionData : selections) {
        // A negative position is reset to the start of the text, or to -1 when maxI says there are
        // no cells. The index test below then catches the -1 and draws a bar of no height instead
        // of reading chars.
        if (selectionData.start < 0 || selectionData.end < 0) {
            const int c = SelectionData::maxI <= 0 ? SelectionData::maxI : 0;
            selectionData = {c, c, c, true};
        }
        const int i = selectionData.Caret();
        if (i < 0 || i >= int(chars.size())) {
            UIDrawBB(ImRect(0, 0, w, 0), int(format.caretColor));
            continue;
        }
        const ImRect cr = CharRect(i);
        UIDrawBB(ImRect(cr.Min.x, cr.Min.y, cr.Min.x + w, cr.Max.y), int(format.caretColor));
    }
}

// Shows the scroll bars while the mouse is over the box or one of them is being dragged; the
// second case keeps a drag alive after the pointer leaves the box.
void UITextMap::DrawScroll()
{
    if (!ScrollModes() || noScroll)
        return;
    const glm::vec2 mouse = GetGlobalMousePos();
    const bool over = VecInBB(mouse, rect);
    if (!over && !scrollerActiveH && !scrollerActiveV)
        return;
    if (!scrollerFormat)
        scrollerFormat = UILibCTX ? &UILibCTX->defaultScroller : nullptr;
    static const UIFormatScroller fallback{};
    const UIFormatScroller& look = scrollerFormat ? *scrollerFormat : fallback;
    // When both bars are needed, each is shortened by scrollerWidth so that they do not overlap in
    // the corner.
    const bool needV = textHeight > rect.GetHeight();
    const bool needH = format.wrap == UITextWrapNone && textWidth > rect.GetWidth();
    if (needV) {
        const float len = needH ? rect.GetHeight() - scrollerWidth : rect.GetHeight();
        UIAddScrollerV(rect.Max.x - scrollerWidth, rect.Min.y, scrollerWidth, len, textHeight, &scrollY,
                       &scrollerActiveV, look, &scrollerStateV, false);
    }
    if (needH) {
        const float len = needV ? rect.GetWidth() - scrollerWidth : rect.GetWidth();
        UIAddScrollerH(rect.Min.x, rect.Max.y - scrollerWidth, len, scrollerWidth, textWidth, &scrollX,
                       &scrollerActiveH, look, &scrollerStateH, false);
    }
    // The scrollers write the fractions scrollX and scrollY through the pointers they were given.
    // The pixel offsets that position the text have to be derived from them again.
    SyncOffsetX();
    SyncOffsetY();
    // A wheel turn is used here only if the text overflows in that direction, and is then set to
    // zero so later code does not scroll on it too. Otherwise it is left in place. Shift turns the
    // wheel sideways.
    if (over && UILibIS && UILibIS->wheel != 0.0f) {
        const float w = UILibIS->wheel;
        if (UILibIS->shiftDown) {
            if (needH) {
                ShiftOffsetX(-w * wheelStep);
                UILibIS->wheel = 0.0f;
            }
        } else if (needV) {
            ShiftOffsetY(-w * wheelStep);
            UILibIS->wheel = 0.0f;
        }
    }
}

// ---- Offsets ----

void UITextMap::SyncOffsetX()
{
    if (!ScrollModes() || noScroll)
        return;
    const float dx = rect.GetWidth() - textWidth;
    offsetX = dx > 0.0f ? 0.0f : float(dx * scrollX);
}

void UITextMap::SyncOffsetY()
{
    if (!ScrollModes() || noScroll)
        return;
    const float dy = rect.GetHeight() - textHeight;
    offsetY = dy > 0.0f ? 0.0f : float(dy * scrollY);
}

// Takes a fraction from 0 to 1, clamps it, and updates the offset with it so the pair stays in
// step. Text that is narrower than the box is left alone, since there is nowhere to scroll.
void UITextMap::SetScrollX(float f)
{
    if (!ScrollModes() || noScroll || rect.GetWidth() > textWidth)
        return;
    scrollX = std::clamp(double(f), 0.0, 1.0);
    offsetX = float(scrollX * (rect.GetWidth() - textWidth));
}

void UITextMap::SetScrollY(float f)
{
    if (!ScrollModes() || noScroll || rect.GetHeight() > textHeight)
        return;
    scrollY = std::clamp(double(f), 0.0, 1.0);
    offsetY = float(scrollY * (rect.GetHeight() - textHeight));
}

namespace {

// Keeps an offset inside [d, 0] through its fraction offset / d.
void ClampThroughFraction(float& offset, double& fraction, float d)
{
    const double f = d != 0.0f ? double(offset) / double(d) : 0.0;
    // Written as a negated comparison so that a fraction that is not a number also lands here and
    // resets both values.
    if (!(f >= 0.0)) {
        fraction = 0.0;
        offset = 0.0f;
    } else if (f > 1.0) {
        fraction = 1.0;
        offset = std::min(0.0f, d);
    } else {
        fraction = f;
    }
}

} // namespace

// A positive d moves the view right, so the text moves left. Wrapped text and labels do not shift
// sideways.
void UITextMap::ShiftOffsetX(float d)
{
    if (format.wrap != UITextWrapNone || noScroll || mode == ModeLabel)
        return;
    offsetX -= d;
    // A single-line field keeps the raw offset, without clamping it or recording a fraction. Its
    // sideways position is steered by ShiftOffsetToChar.
    if (mode == ModeSingleLine)
        return;
    ClampThroughFraction(offsetX, scrollX, rect.GetWidth() - textWidth);
}

void UITextMap::ShiftOffsetY(float d)
{
    offsetY -= d;
    if (ScrollModes() && !noScroll)
        ClampThroughFraction(offsetY, scrollY, rect.GetHeight() - textHeight);
}

// Scrolls just far enough to bring one cell into view, each axis on its own. Where the text is
// smaller than the box the axis goes back to its start; a cell already in view causes no movement.
// A bad index or noScroll makes the call do nothing.
void UITextMap::ShiftOffsetToChar(int i)
{
    if (i < 0 || i >= int(chars.size()) || noScroll)
        return;
    const bool scrollModes = ScrollModes();
    if (textWidth < rect.GetWidth()) {
        scrollX = 0.0;
        if (scrollModes)
            offsetX = 0.0f;
    } else {
        const ImRect cr = CharRect(i);
        // Leaves one newlineWidth of room beside the cell, except at the first cell, where nothing
        // stands to its left. With the box starting at 100, a cell at 90 and m = 8, the shift is
        // 90 - 8 - 100 = -18, and the cell ends up at 108.
        const float m = i == 0 ? 0.0f : newlineWidth;
        // The far edges r and b leave out the strip a scroll bar covers, so the caret does not end
        // up beneath one.
        const float r = rect.Max.x - ((scrollModes && textHeight > rect.GetHeight()) ? scrollerWidth : 0.0f);
        if (cr.Min.x < rect.Min.x)
            ShiftOffsetX(cr.Min.x - m - rect.Min.x);
        else if (cr.Min.x + chars[size_t(i)].width > r)
            ShiftOffsetX(cr.Min.x + m - r);
    }
    if (textHeight < rect.GetHeight()) {
        scrollY = 0.0;
        if (scrollModes)
            offsetY = 0.0f;
    } else if (lineCount > 1) {
        const int line = LineOf(i);
        const float y = LinePosY(line);
        const float h = LineHeight(line);
        const float b = rect.Max.y - ((scrollModes && textWidth > rect.GetWidth()) ? scrollerWidth : 0.0f);
        if (y < rect.Min.y) {
            // Scrolled up to the caret's line, the line above it stays in
            // sight where the box holds both; a box of one line shows the
            // caret's own.
            const float above = line > 0 ? LineHeight(line - 1) : 0.0f;
            offsetY += rect.Min.y - y + (b - rect.Min.y >= h + above ? above : 0.0f);
        } else if (y + h > b)
            offsetY += b - (y + h);
        if (scrollModes)
            ClampThroughFraction(offsetY, scrollY, rect.GetHeight() - textHeight);
    }
}

// A cell that shows in part counts as visible. The strips covered by scroll bars do not count as
// part of the box, under the same overflow conditions that make DrawScroll show the bars.
bool UITextMap::CharVisible(int i) const
{
    if (i < 0 || i >= int(chars.size()))
        return false;
    const ImRect cr = CharRect(i);
    float right = 0.0f, bottom = 0.0f;
    if (ScrollModes()) {
        if (textHeight > rect.GetHeight())
            right = scrollerWidth;
        if (format.wrap == UITextWrapNone && textWidth > rect.GetWidth())
            bottom = scrollerWidth;
    }
    if (cr.Max.x < rect.Min.x || cr.Min.x > rect.Max.x - right || cr.Max.y < rect.Min.y)
        return false;
    return !(cr.Min.y > rect.Max.y - bottom);
}

// One step sideways from index: by word while ctrl is held, by character otherwise. KeyInput lets
// the left and right arrows through with ctrl for this purpose.
int UITextMap::Navigate(int index, bool forward) const
{
    if (UILibIS && UILibIS->ctrlDown)
        return WordStep(index, forward);
    return forward ? NextChar(index) : PrevChar(index);
}

// ---- Keyboard ----

void UITextMap::KeyInput()
{
    if (!focused || !UILibIS || ownerKeys)
        return;
    InputStateData& in = *UILibIS;
    const std::u32string typed = UITypedText();
    if (!typed.empty()) {
        if (ReadOnly())
            return;
        // Every character typed since the last frame, in order.
        bool took = false;
        for (char32_t code : typed) {
            if (!UIFilterTypedChar(ValidateKey, code))
                continue;
            const char c = code < 0x80 ? static_cast<char>(code) : 0;
            // In the code editor quotes and brackets go to their own methods, which work with the
            // selection. The zero test matters because strchr also finds the terminating zero, and
            // c is 0 for characters outside ASCII.
            if (mode == ModeCode && (c == '"' || c == '\''))
                QuoteSelection(c);
            else if (mode == ModeCode && c != 0 && std::strchr("()[]{}", c))
                BracketSelection(c);
            else
                InsertOrReplace(SLib::Utf8Encode(std::u32string_view(&code, 1)));
            took = true;
        }
        // Key events are marked for clearing only when at least one character was accepted, so
        // refused input does not set the flag.
        if (took)
            in.clearKeyEvents = true;
        return;
    }
    if (in.key == 0)
        return;
    unsigned held = unsigned(in.key);
    // A shortcut (Ctrl and its key) is a command, not a character: the
    // field's character rule may rewrite or refuse letters, which would
    // leave Ctrl+A, C, V and X dead in a field that takes only digits or
    // lower case.
    if (!in.ctrlDown && !ValidateKey(held))
        return;
    // Read back from held after ValidateKey, because that rule may have changed the value.
    int code = int(held);
    if (!in.ctrlDown) {
        // The different Enter codes are folded into one here, so HandleKey needs a single case for
        // them.
        if (code == UIKeyEnter || code == 10 || code == UIKeyKpEnter) {
            code = UIKeyEnter;
        } else if (code == UIKeyTab) {
            code = kTab;
        } else if (code == UIKeyEscape) {
            if (autoFocus)
                SetFocus(false);
            return;
        } else if (code >= 257 && code <= 269) {
            if (code == UIKeyInsert || code == UIKeyPageUp || code == UIKeyPageDown)
                return;
        } else if (code < 32 || code > 254) {
            return;
        }
    } else {
        const bool allowed = code == kMapInputKeySlash || code == kMapInputKeyA || code == kMapInputKeyC ||
            code == kMapInputKeyV || code == kMapInputKeyX || code == kMapInputKeyLeftBracket ||
            code == kMapInputKeyRightBracket || code == kMapInputKeyGrave || code == UIKeyRight || code == UIKeyLeft;
        if (!allowed)
            return;
    }
    const auto now = UINow();
    // A fresh press acts at once. While the key stays held, the first repeat waits 0.2 s and later
    // ones 0.03 s, measured from the last time the key was acted on, because the early return
    // leaves lastKeyTime untouched.
    if (in.keyState == UIEdgeDown) {
        keyRepeating = false;
    } else if (code == lastKey) {
        const double t = std::chrono::duration<double>(now - lastKeyTime).count();
        if (t < (keyRepeating ? 0.03 : 0.2))
            return;
        keyRepeating = true;
    }
    lastKey = code;
    lastKeyTime = now;
    HandleKey(code);
}

// Decides whether Tab indents lines or replaces the selection with a tab. It indents when a
// selection reaches over more than one line or covers a whole line. On a line with first 10 and
// count 6, a selection from 10 to 15 is enough, as cell 15 is the line's last position.
bool UITextMap::TabIndents() const
{
    const int top = int(chars.size()) - 1;
    for (const SelectionData& selectionData : selections) {
        if (selectionData.start >= selectionData.end)
            continue;
        const int a = LineOf(std::clamp(selectionData.start, 0, top));
        const int b = LineOf(std::clamp(selectionData.end, 0, top));
        if (a != b)
            return true;
        const LineData& lineData = lines[size_t(a)];
        if (selectionData.start == lineData.first && selectionData.end >= lineData.first + lineData.count - 1)
            return true;
    }
    return false;
}

// Puts pasted text through the same character filter as typing, so the clipboard cannot bring in
// what the field refuses. It walks by decoded characters, not bytes, and moves ahead by at least
// one byte each time so the loop ends even if decoding reports a length of zero.
std::string UITextMap::FilteredPaste(const std::string& text) const
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        char32_t code = SLib::Utf8Decode(text, i, length);
        i += std::max<size_t>(length, 1);
        if (UIFilterTypedChar(ValidateKey, code))
            SLib::Utf8Append(out, code);
    }
    return out;
}

// Carries out one key that KeyInput has accepted. Keys that move or select break out of the switch
// to restart the caret's blink; many editing keys return straight from their case. UILibIS must be
// set, which KeyInput has checked.
void UITextMap::HandleKey(int code)
{
    const bool ctrl = UILibIS->ctrlDown;
    const bool shift = UILibIS->shiftDown;
    const bool editable = mode <= ModeCode;
    const bool indenting = mode == ModeEdit || mode == ModeCode;
    auto tab = [&] {
        if (mode <= ModeLabel)
            InsertOrReplace("\t");
        else if (indenting)
            TabIndents() ? TabIndent(true) : InsertOrReplace("\t");
    };
    if (ctrl) {
        switch (code) {
        case kMapInputKeyLeftBracket:
            if (indenting)
                TabIndent(false);
            return;
        case kMapInputKeyRightBracket:
            if (indenting)
                tab();
            return;
        case kMapInputKeySlash:
            if (mode == ModeCode && !commentPrefix.empty())
                ToggleComment();
            return;
        case kMapInputKeyA:
            // Refreshes maxI before using it, as earlier edits may have changed the cell count.
            // The end is the last cell's index, and as ends are exclusive, the closing cell itself
            // is not selected.
            SelectionData::maxI = int(chars.size()) - 1;
            selections = {{0, 0, std::max(0, SelectionData::maxI), true}};
            break;
        case kMapInputKeyC: Copy(); break;
        case kMapInputKeyX:
            Copy();
            // Copy does nothing for masked text, so cutting has to refuse it too; otherwise the
            // text would be removed without reaching the clipboard. In a mode that cannot be
            // edited, this key just copies.
            if (editable && !selections.empty() && !Masked()) {
                // Removal returns the new caret positions. They are set before the layout is
                // rebuilt, the same order that DeleteAround follows.
                const std::vector<int> carets = RemoveSelectionFromText();
                SetCarets(carets);
                RelayoutEdited();
            }
            break;
        case kMapInputKeyV: {
            // Nothing to paste leaves the selection where it is.
            const std::string pasted = editable ? FilteredPaste(UIGetClipboard()) : std::string();
            if (pasted.empty())
                return;
            InsertOrReplace(pasted);
            break;
        }
        case UIKeyRight:
        case UIKeyLeft:
            MoveCarets(code, shift);
            MergeSelections();
            break;
        default: return;
        }
        blinkStart = UINow();
        return;
    }
    switch (code) {
    case kTab:
        if (shift && indenting)
            TabIndent(false);
        else
            tab();
        return;
    case UIKeyEnter:
        // In a single-line field Enter ends the editing instead of adding a line, and gives up
        // focus only if the map manages its own.
        if (mode == ModeSingleLine) {
            if (autoFocus)
                SetFocus(false);
        } else if (editable) {
            nestChars.empty() ? InsertOrReplace("\n") : NestNewline();
        }
        return;
    case UIKeyBackspace:
        if (editable)
            DeleteAround(false);
        return;
    case UIKeyDelete:
        if (editable)
            DeleteAround(true);
        return;
    case UIKeyHome:
    case UIKeyEnd:
        HomeEnd(code == UIKeyHome, shift);
        MergeSelections();
        break;
    case UIKeyRight:
    case UIKeyLeft:
    case UIKeyDown:
    case UIKeyUp:
        MoveCarets(code, shift);
        MergeSelections();
        break;
    default: return;
    }
    blinkStart = UINow();
}

// Backspace and Delete share one path: each bare caret is first widened to cover the character
// beside it, and then the selections are removed together. Existing selections are left as they
// are, so the key just deletes them. At the start or end of the text the caret stays empty.
void UITextMap::DeleteAround(bool forward)
{
    ClampSelections();
    const int top = SelectionData::maxI;
    for (SelectionData& selectionData : selections) {
        if (selectionData.start != selectionData.end)
            continue;
        if (forward) {
            if (selectionData.end < top)
                selectionData.end = std::min(top, NextChar(selectionData.end));
        } else if (selectionData.start > 0) {
            selectionData.start = PrevChar(selectionData.start);
            while (selectionData.start > 0 && chars[size_t(selectionData.start)].textIndex == -1)
                selectionData.start = PrevChar(selectionData.start); // an inserted hyphen is not text
            // In the code editor, Backspace between a matching pair removes both halves. With the
            // caret at 5 between "(" at 4 and ")" at 5, start becomes 4 and end becomes 6. A quote
            // is its own partner.
            if (mode == ModeCode && selectionData.end < top) {
                const char open = char(chars[size_t(selectionData.start)].ch);
                const char next = char(chars[size_t(selectionData.end)].ch);
                const char partner = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}'
                                   : (open == '"' || open == '\'') ? open : 0;
                if (partner && next == partner)
                    selectionData.end += 1;
            }
        }
        selectionData.anchor = selectionData.start;
    }
    const std::vector<int> carets = RemoveSelectionFromText();
    SetCarets(carets);
    RelayoutEdited();
}

// Moves every caret by one arrow key. With shift the anchor stays and the range is rebuilt around
// it; without shift each selection becomes a bare caret. Callers run MergeSelections afterwards,
// since two carets can arrive at the same place.
void UITextMap::MoveCarets(int code, bool shift)
{
    const int top = std::max(0, int(chars.size()) - 1);
    int last = -1;
    for (SelectionData& selectionData : selections) {
        const int caret = std::clamp(selectionData.Caret(), 0, top);
        int target;
        if (code == UIKeyRight || code == UIKeyLeft) {
            const bool forward = code == UIKeyRight;
            // Without shift, an existing selection collapses to the edge in the arrow's direction
            // rather than stepping beyond it.
            if (!shift && selectionData.start != selectionData.end)
                target = forward ? selectionData.end : selectionData.start;
            else
                target = std::clamp(Navigate(caret, forward), 0, top);
        } else {
            const int line = LineOf(caret);
            const int next = code == UIKeyDown ? line + 1 : line - 1;
            // Down from the last line goes to the end of the text and Up from the first goes to
            // its start.
            if (next >= lineCount)
                target = top;
            else if (next < 0)
                target = 0;
            else {
                // Looks up the cell at the caret's present x and the middle of the target line, so
                // the height falls well inside that line whatever its size. No column is
                // remembered: after passing a short line, the caret goes on from where it landed
                // there.
                const float y = textBox.Min.y + lines[size_t(next)].y + lines[size_t(next)].height / 2.0f;
                target = std::max(0, GetActiveChar({CharPosX(caret), y}));
            }
        }
        if (shift)
            selectionData = {selectionData.anchor, std::min(selectionData.anchor, target),
                             std::max(selectionData.anchor, target), selectionData.anchor < target};
        else
            selectionData = {target, target, target, true};
        last = target;
    }
    if (last != -1)
        ShiftOffsetToChar(last);
}

// Moves each caret to an end of its own line. The line's last cell is its break or the closing
// cell, so End stops before the break.
void UITextMap::HomeEnd(bool home, bool shift)
{
    const int top = std::max(0, int(chars.size()) - 1);
    for (SelectionData& selectionData : selections) {
        const int caret = std::clamp(selectionData.Caret(), 0, top);
        const LineData& lineData = lines[size_t(LineOf(caret))];
        const int last = lineData.first + lineData.count - 1;
        int p = last;
        if (home) {
            // The code editor's Home skips the indentation; every other
            // text's goes to the line's first position.
            p = lineData.first;
            while (mode == ModeCode && p < last && MapInputIsBlank(chars[size_t(p)].ch))
                ++p;
            // A line of nothing but blanks has no text to stop at, so Home falls back to the
            // line's first position.
            if (p == last)
                p = lineData.first;
        }
        const bool wasVisible = CharVisible(caret);
        if (shift)
            selectionData = {selectionData.anchor, std::min(selectionData.anchor, p), std::max(selectionData.anchor, p),
                             selectionData.anchor < p};
        else
            selectionData = {p, p, p, true};
        // The view follows only a caret that was in sight before, so a caret out of view does not
        // pull the text towards it.
        if (wasVisible)
            ShiftOffsetToChar(p);
    }
}

// Adds or removes commentPrefix after the indentation of each line that holds a caret. The edits
// are collected first and applied together, so their positions refer to the unchanged text. The
// prefix must not be empty, which HandleKey checks: an empty one would match on every line.
void UITextMap::ToggleComment()
{
    std::vector<std::tuple<int, int, std::string>> edits;
    std::vector<int> done;
    const int top = std::max(0, int(chars.size()) - 1);
    const int n = int(commentPrefix.size());
    for (const SelectionData& selectionData : selections) {
        const int line = LineOf(std::clamp(selectionData.Caret(), 0, top));
        if (std::find(done.begin(), done.end(), line) != done.end())
            continue; // one toggle per line, whatever the number of carets on it
        done.push_back(line);
        const LineData& lineData = lines[size_t(line)];
        const int last = lineData.first + lineData.count - 1;
        int k = lineData.first;
        while (k < last && MapInputIsBlank(chars[size_t(k)].ch))
            ++k;
        // The length check comes first and stops the comparison from reading past the cells.
        bool prefixed = k + n <= top;
        for (int j = 0; prefixed && j < n; ++j)
            prefixed = chars[size_t(k + j)].ch == static_cast<uint8_t>(commentPrefix[size_t(j)]);
        if (prefixed) {
            // Takes one space after the prefix along with it, undoing the one that is added below.
            // For "  // a" with prefix "//", k is 2 and the cell at 4 is a space, so e is 5 and "
            // a" remains.
            const int e = k + n + ((k + n < top && chars[size_t(k + n)].ch == ' ') ? 1 : 0);
            edits.emplace_back(k, e, std::string());
        } else {
            edits.emplace_back(k, k, commentPrefix + " ");
        }
    }
    MultiInsertOrReplace(edits);
}

// Tests a lower-case letter, a capital and a digit: if DispChar shows one of them as something
// else, the text counts as hidden, and copying and cutting are refused.
bool UITextMap::Masked() const
{
    return DispChar('a') != 'a' || DispChar('Z') != 'Z' || DispChar('5') != '5';
}

// Joins the selected ranges in text order, with a newline between them. Overlapping ranges are
// merged so shared text is copied once: 0 to 5 and 3 to 8 become 0 to 8. Ranges that merely touch
// stay separate. Cells without a textIndex, such as inserted hyphens, are left out.
void UITextMap::Copy() const
{
    if (selections.empty() || Masked())
        return;
    std::vector<std::pair<int, int>> ranges = GetSelection();
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> merged;
    for (const auto& r : ranges) {
        if (!merged.empty() && r.first < merged.back().second)
            merged.back().second = std::max(merged.back().second, r.second);
        else
            merged.push_back(r);
    }
    std::string text;
    bool first = true;
    const int count = int(chars.size());
    for (const auto& [s, e] : merged) {
        if (s >= e)
            continue;
        if (!first)
            text.push_back('\n');
        first = false;
        for (int k = std::max(0, s); k < std::min(e, count); ++k)
            if (chars[size_t(k)].textIndex != -1)
                text.push_back(static_cast<char>(chars[size_t(k)].ch));
    }
    // A copy at one caret, where nothing is selected, keeps what the
    // clipboard held; several carets copy their (empty) text.
    if (!first || selections.size() > 1)
        UISetClipboard(text);
}

// Sorts the selections by position and joins those that overlap. A caret touching a range is
// absorbed, so 2 to 5 and a caret at 5 become 2 to 5, while 2 to 5 and 5 to 8 stay two selections.
void UITextMap::MergeSelections()
{
    if (selections.size() < 2)
        return;
    std::stable_sort(selections.begin(), selections.end(), [](const SelectionData& a, const SelectionData& b) {
        return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<SelectionData> merged;
    merged.reserve(selections.size());
    for (const SelectionData& selectionData : selections) {
        if (!merged.empty()) {
            SelectionData& last = merged.back();
            const bool touchingCaret =
                selectionData.start == last.end && (selectionData.start == selectionData.end || last.start == last.end);
            if (selectionData.start < last.end || touchingCaret) {
                last.end = std::max(last.end, selectionData.end);
                if (last.start == last.end)
                    last = selectionData; // the later caret keeps its own anchor
                continue;
            }
        }
        merged.push_back(selectionData);
    }
    selections = std::move(merged);
}

// ---- Mouse ----

void UITextMap::TakeFocus()
{
    if (autoFocus)
        SetFocus(true);
    blinkStart = lastClick = UINow();
}

// Grows outwards from cell i within its line: over blanks if it is blank, otherwise until a
// delimiter on either side. When i is itself a delimiter, the right side does not grow and the
// word before it is selected. The text must have at least one line, which MouseInput checks.
void UITextMap::SelectWordAt(int i)
{
    const int top = std::max(0, int(chars.size()) - 1);
    i = std::clamp(i, 0, top);
    const LineData& lineData = lines[size_t(LineOf(i))];
    const int last = lineData.first + lineData.count - 1; // the line's break or the end sentinel
    int s = i, e = i;
    if (MapInputIsBlank(chars[size_t(i)].ch)) {
        while (s > lineData.first && MapInputIsBlank(chars[size_t(s - 1)].ch))
            --s;
        while (e < last && MapInputIsBlank(chars[size_t(e)].ch))
            ++e;
    } else {
        while (s > lineData.first && !IsDelimiter(char(chars[size_t(s - 1)].ch)))
            --s;
        while (e < last && !IsDelimiter(char(chars[size_t(e)].ch)))
            ++e;
    }
    selections = {{s, s, e, true}};
}

// Stretches the last selection from its fixed anchor to the cell under the mouse; the fourth value
// records whether the anchor lies before that cell. Scrolling is limited to once per 0.1 s, so a
// drag past the edge moves the text at a steady pace instead of on every frame.
void UITextMap::DragTo(int index)
{
    if (selections.empty()) {
        mouseSelecting = false;
        return;
    }
    SelectionData& selectionData = selections.back();
    selectionData = {selectionData.anchor, std::min(selectionData.anchor, index), std::max(selectionData.anchor, index),
                     selectionData.anchor < index};
    if (SecondsSince(lastClick) > 0.1) {
        lastClick = UINow();
        ShiftOffsetToChar(index);
    }
    blinkStart = UINow();
}

// Rebuilds the selections from nothing on each call, one for each line between the start of the
// drag and the mouse. A drag narrower than half a newlineWidth gives a column of bare carets
// instead of ranges.
void UITextMap::BoxSelect(glm::vec2 mouse)
{
    selections.clear();
    const int la = GetActiveLine(boxStart.y);
    const int lb = GetActiveLine(mouse.y);
    if (la < 0 || lb < 0)
        return;
    const int lo = std::min(la, lb), hi = std::max(la, lb);
    const float half = 0.5f * newlineWidth;
    const bool wide = std::fabs(mouse.x - boxStart.x) > half;
    // A drag begun right of the text, with the mouse still at or beyond the end of each line it
    // crosses, places carets only. One line reaching further right than the mouse turns them into
    // ranges.
    bool caretsOnly = boxStart.x > textBox.Max.x;
    for (int l = lo; caretsOnly && l <= hi; ++l)
        caretsOnly = mouse.x >= LineLeft(lines[size_t(l)]) + lines[size_t(l)].width - half;
    for (int l = lo; l <= hi; ++l) {
        const float y = textBox.Min.y + lines[size_t(l)].y;
        const int a = std::max(0, GetActiveChar({boxStart.x, y}));
        if (wide && !caretsOnly) {
            const int b = std::max(0, GetActiveChar({mouse.x, y}));
            selections.push_back({a, std::min(a, b), std::max(a, b), a < b});
        } else {
            selections.push_back({a, a, a, true});
        }
    }
    if (SecondsSince(lastClick) > 0.1 && !selections.empty()) {
        lastClick = UINow();
        ShiftOffsetToChar(selections.back().Caret());
    }
    blinkStart = UINow();
}

// Sorts one frame's mouse state into a click, a drag, a box selection or a loss of focus. The
// order of the branches matters: a drag in progress is tested before new presses and does not need
// the mouse to be inside, so it continues beyond the box.
void UITextMap::MouseInput()
{
    if (!UILibIS)
        return;
    InputStateData& in = *UILibIS;
    const glm::vec2 mouse = GetGlobalMousePos();
    const bool inClip = VecInBB(mouse, clipRect);
    // The scroller states come from the previous DrawScroll, as input runs before drawing. While
    // one of them is not zero, a press belongs to the scroll bar and must not move the caret.
    const bool inside = inClip && scrollerStateH == 0 && scrollerStateV == 0;
    if (autoFocus && DragStart() && !inClip) {
        SetFocus(false);
        return;
    }
    if (in.doubleClicked) {
        if (!mouseLocked && inside && !lines.empty()) {
            SelectWordAt(GetActiveChar(mouse));
            mouseSelecting = true;
            if (autoFocus)
                SetFocus(true);
            else
                blinkStart = UINow();
            // The double click is marked as used only when it selected a word here; otherwise the
            // flag is left for others.
            in.doubleClicked = false;
            ShiftOffsetToChar(selections.back().end);
        }
        return;
    }
    if (AnyMouseDown() && !mouseLocked && !lines.empty()) {
        const int at = std::max(0, GetActiveChar(mouse));
        if (inside && MiddleDragStart()) {
            selections = {{at, at, at, true}};
            boxSelecting = true;
            boxStart = mouse;
            TakeFocus();
        } else if (mouseSelecting) {
            DragTo(at);
        } else if (inside && !boxSelecting && DragStart() && (in.ctrlDown || in.altDown)) {
            selections.push_back({at, at, at, true});
            MergeSelections();
            mouseSelecting = true;
            TakeFocus();
        } else if (inside && DragStart() && in.shiftDown && !selections.empty()) {
            SelectionData& selectionData = selections.back();
            selectionData = {selectionData.anchor, std::min(selectionData.anchor, at),
                             std::max(selectionData.anchor, at), selectionData.anchor < at};
            mouseSelecting = true;
            TakeFocus();
        } else if (inside && DragStart()) {
            selections = {{at, at, at, true}};
            mouseSelecting = true;
            TakeFocus();
        } else if (boxSelecting) {
            BoxSelect(mouse);
        }
    }
    // Releasing the buttons ends both kinds of drag, wherever the mouse is at that moment.
    if (!AnyMouseDown()) {
        mouseSelecting = false;
        boxSelecting = false;
    }
}

// ---- Wrapped-text helpers ----

namespace {

// The tallest box a measured text is laid out for: two screens; a taller
// text is measured that far, as no box shows more of it.
float MeasuredHeightBound()
{
    // Works without an ImGui context too: the height then counts as 0 and the floor of 1024 gives
    // 2048. A display 1080 high gives 2160.
    const float display = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplaySize.y : 0.0f;
    return 2.0f * std::max(display, 1024.0f);
}

} // namespace

// Measures through the same Fit call that UITextAlignedG draws with, so measured and drawn text
// are laid out by the same code. Empty text or a width of zero or less gives 0.
float UIGetWrappedTextHeight(const std::string& text, int font, float scale, float width, UITextWrap wrap)
{
    if (width <= 0.0f || text.empty())
        return 0.0f;
    // Unwrapped text is taken as one line high, without a layout: a font size of 16 at scale 1.5
    // gives 24. An unknown font gives 0.
    if (wrap == UITextWrapNone) {
        const ImFont* f = UIFontByIndex(font);
        return f ? f->FontSize * scale : 0.0f;
    }
    UITextFormat format;
    format.alignX = format.alignY = 0.0f;
    format.wrap = wrap;
    format.fonts = {UIFontData{font, scale, 0x000000}};
    const float bound = MeasuredHeightBound();
    const UIShownText& shown = UIShownTexts().Fit(text, ImRect(0.0f, 0.0f, width, bound), format);
    // Text that was cut has been laid out only in part, so its height is held to the bound.
    return shown.Cut() ? std::min(shown.Map().textHeight, bound) : shown.Map().textHeight;
}

// Takes x and y in global coordinates and draws through the UIShownTexts store; UITextAligned adds
// the window's position and then calls this.
void UITextAlignedG(float x, float y, float w, float h, std::string_view text, int colour, int font,
                    glm::vec2 align, UITextWrap wrap, bool underline, float scale)
{
    UITextFormat format;
    format.wrap = wrap;
    format.underline = underline;
    format.alignX = align.x;
    format.alignY = align.y;
    format.fonts = {UIFontData{font, scale, uint32_t(colour)}};
    const ImRect r(x, y, x + w, y + h);
    UIShownTexts().Fit(text, r, format).Draw(r);
}

void UITextAligned(float x, float y, float w, float h, std::string_view text, int colour, int font,
                   glm::vec2 align, UITextWrap wrap, bool underline, float scale)
{
    const glm::vec2 p = UIWindowPos();
    UITextAlignedG(x + p.x, y + p.y, w, h, text, colour, font, align, wrap, underline, scale);
}

} // namespace UILib
