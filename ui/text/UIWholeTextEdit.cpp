// UIWholeTextEdit: caret moves and edits over a whole text.
#include "ui/text/UIWholeTextEdit.h"

#include <algorithm>
#include <cstring>

#include "core/basics/Utf8.h"
#include "ui/text/UITextMap.h"

namespace UILib {

namespace {

bool WholeIsBlank(unsigned char c) { return c == ' ' || c == '\t'; }

// The byte at k, and 0 for the end (a text map's end sentinel).
unsigned char WholeByteAt(const std::string& text, size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; }

size_t WholeLineStart(const std::string& text, size_t at)
{
    for (size_t k = std::min(at, text.size()); k > 0; --k)
        if (text[k - 1] == '\n')
            return k;
    return 0;
}

size_t WholeLineEnd(const std::string& text, size_t at)
{
    if (at >= text.size())
        return text.size();
    const void* brk = std::memchr(text.data() + at, '\n', text.size() - at);
    return brk ? static_cast<size_t>(static_cast<const char*>(brk) - text.data()) : text.size();
}

// The width of the character at k, as a text map measures it (a byte that
// starts no character as its own value), and its length in bytes.
float WholeCharWidth(const std::string& text, size_t k, const UIWholeTextEdit::Advance& advance, size_t& length)
{
    const char32_t code = SLib::Utf8Decode(text, k, length);
    const unsigned char lead = static_cast<unsigned char>(text[k]);
    length = std::max<size_t>(length, 1);
    return advance(length == 1 && lead >= 0x80 ? char32_t(lead) : code);
}

} // namespace

void UIWholeTextEdit::Place(const std::string& text, size_t at) { Select(text, at, at); }

void UIWholeTextEdit::Select(const std::string& text, size_t from, size_t to)
{
    anchor = SLib::Utf8CharStart(text, std::min(from, text.size()));
    caret = SLib::Utf8CharStart(text, std::min(to, text.size()));
}

size_t UIWholeTextEdit::WordStep(const std::string& text, size_t at, bool forward)
{
    const size_t top = text.size();
    at = std::min(at, top);
    const auto ch = [&text](size_t k) { return WholeByteAt(text, k); };
    const auto delimiter = [](unsigned char c) { return UITextMap::DefaultIsDelimiter(static_cast<char>(c)); };
    size_t result = 0;
    if (forward) {
        size_t k = at;
        if (WholeIsBlank(ch(k)))
            while (k < top && WholeIsBlank(ch(k)))
                ++k;
        result = top;
        for (size_t j = k + 1; j <= top; ++j)
            if (delimiter(ch(j))) {
                result = j;
                break;
            }
    } else {
        size_t q = at;
        if (WholeIsBlank(ch(q)))
            while (q > 0 && WholeIsBlank(ch(q - 1)))
                --q;
        if (q > 0) {
            size_t k = q - 1;
            while (k > 0 && !delimiter(ch(k - 1)))
                --k;
            result = k;
        }
    }
    // A step that lands inside a character goes to its end forwards, its start backwards.
    const size_t start = SLib::Utf8CharStart(text, result);
    return start == result || !forward ? start : SLib::Utf8Next(text, start);
}

size_t UIWholeTextEdit::Vertical(const std::string& text, bool down, const Advance& advance) const
{
    const size_t first = WholeLineStart(text, caret), last = WholeLineEnd(text, caret);
    if (down && last >= text.size())
        return text.size();
    if (!down && first == 0)
        return 0;
    // The caret's x from its line's left edge, summed as the layout places characters.
    float x = 0.0f;
    for (size_t k = first, length = 0; k < caret; k += length)
        x += WholeCharWidth(text, k, advance, length);
    const size_t to = down ? last + 1 : WholeLineStart(text, first - 1);
    const size_t toLast = down ? WholeLineEnd(text, to) : first - 1;
    // The nearest place on the target line: the first character whose middle
    // lies right of x starts there, else the line's end. The middle is taken
    // as a text map takes it, halfway between the character's two edges.
    float pen = 0.0f;
    for (size_t k = to, length = 0; k < toLast; k += length) {
        const float right = pen + WholeCharWidth(text, k, advance, length);
        if (x < (pen + right) / 2.0f)
            return k;
        pen = right;
    }
    return toLast;
}

void UIWholeTextEdit::MoveCaret(const std::string& text, Move move, bool extend, const Advance& advance)
{
    caret = std::min(caret, text.size());
    anchor = std::min(anchor, text.size());
    size_t target = caret;
    switch (move) {
    case Move::Left:
    case Move::Right:
    case Move::WordLeft:
    case Move::WordRight: {
        const bool forward = move == Move::Right || move == Move::WordRight;
        const bool word = move == Move::WordLeft || move == Move::WordRight;
        if (!extend && HasSelection())
            target = forward ? End() : Start();
        else if (word)
            target = WordStep(text, caret, forward);
        else
            target = forward ? SLib::Utf8Next(text, caret) : SLib::Utf8Prev(text, caret);
        break;
    }
    case Move::Home: target = WholeLineStart(text, caret); break;
    case Move::End: target = WholeLineEnd(text, caret); break;
    case Move::Up:
    case Move::Down: target = Vertical(text, move == Move::Down, advance); break;
    }
    caret = target;
    if (!extend)
        anchor = target;
}

bool UIWholeTextEdit::Replace(std::string& text, std::string_view with)
{
    const size_t s = std::min(Start(), text.size()), e = std::min(End(), text.size());
    if (s == e && with.empty())
        return false;
    text.replace(s, e - s, with.data(), with.size());
    anchor = caret = s + with.size();
    return true;
}

bool UIWholeTextEdit::Erase(std::string& text, bool forward)
{
    if (!HasSelection()) {
        const size_t at = std::min(caret, text.size());
        if (forward)
            caret = SLib::Utf8Next(text, at);
        else
            anchor = at, caret = SLib::Utf8Prev(text, at);
    }
    return Replace(text, {});
}

} // namespace UILib
