// A plain editor over a std::string, written for the tests as simply as the
// rules can be put: what every key of the text editors must do to a text of
// any length, kept apart from the editors' own code. Places are byte
// offsets; characters are whole UTF-8 sequences (the texts made here are
// well formed); lines end at "\n".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace tarvo::test {

// The keys the editors take, each with or without Shift (and Control for the
// word moves). The cell editor's own Ctrl+Z and Ctrl+Y are Undo and Redo.
enum class EditKey {
    Type, Backspace, Delete, Left, Right, WordLeft, WordRight, Home, End, Up, Down,
    SelectAll, Copy, Cut, Paste, Undo, Redo,
};

struct PlainTextEdit {
    std::string text;
    size_t anchor = 0, caret = 0;
    std::string clipboard;
    // The x a character takes on its line (Up and Down keep the caret's x).
    std::function<float(char32_t)> advance = [](char32_t) { return 1.0f; };
    // The cell's undo: the text the edit began with, and the text the undo
    // took back while nothing was typed since.
    std::string startText;
    std::string undone;
    bool canRedo = false;

    void Begin(std::string with)
    {
        text = std::move(with);
        anchor = caret = text.size();
        startText = text;
        canRedo = false;
    }
    size_t Start() const { return std::min(anchor, caret); }
    size_t End() const { return std::max(anchor, caret); }

    static size_t Length(unsigned char lead) { return lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }
    size_t Next(size_t i) const { return i >= text.size() ? text.size() : std::min(text.size(), i + Length(static_cast<unsigned char>(text[i]))); }
    size_t Prev(size_t i) const
    {
        if (i == 0)
            return 0;
        --i;
        while (i > 0 && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            --i;
        return i;
    }
    char32_t CodeAt(size_t i) const
    {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t n = Length(lead);
        char32_t code = n == 1 ? lead : lead & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        return code;
    }
    size_t LineFirst(size_t at) const
    {
        while (at > 0 && text[at - 1] != '\n')
            --at;
        return at;
    }
    size_t LineLast(size_t at) const
    {
        while (at < text.size() && text[at] != '\n')
            ++at;
        return at;
    }
    // The word rule: a text map's, with the end of the text a delimiter.
    static bool Delimiter(unsigned char c)
    {
        if (c <= 0x23 || c >= 0x80)
            return true;
        return std::string("%&'()*+,-./:;<=>?[\\]^{}").find(static_cast<char>(c)) != std::string::npos;
    }
    unsigned char At(size_t k) const { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0; }
    static bool Blank(unsigned char c) { return c == ' ' || c == '\t'; }
    size_t Word(size_t at, bool forward) const
    {
        size_t result = 0;
        if (forward) {
            size_t k = at;
            while (Blank(At(k)) && k < text.size())
                ++k;
            result = text.size();
            for (size_t j = k + 1; j <= text.size(); ++j)
                if (Delimiter(At(j))) {
                    result = j;
                    break;
                }
        } else {
            size_t q = at;
            if (Blank(At(q)))
                while (q > 0 && Blank(At(q - 1)))
                    --q;
            if (q > 0) {
                result = q - 1;
                while (result > 0 && !Delimiter(At(result - 1)))
                    --result;
            }
        }
        // Inside a character: forwards to its end, backwards to its start.
        if (result < text.size() && (static_cast<unsigned char>(text[result]) & 0xC0) == 0x80)
            return forward ? Next(Prev(result)) : Prev(result);
        return result;
    }
    // The x of every place of a line, from its first place.
    std::vector<float> Xs(size_t first, size_t last) const
    {
        std::vector<float> xs;
        float x = 0.0f;
        for (size_t k = first; k < last;) {
            const size_t n = Next(k) - k;
            const float w = advance(CodeAt(k));
            xs.push_back(x);
            for (size_t j = 1; j < n; ++j)
                xs.push_back(x + w);
            x += w;
            k += n;
        }
        xs.push_back(x);
        return xs;
    }
    size_t Vertical(bool down) const
    {
        const size_t first = LineFirst(caret), last = LineLast(caret);
        if (down && last == text.size())
            return text.size();
        if (!down && first == 0)
            return 0;
        const float x = Xs(first, caret).back();
        const size_t to = down ? last + 1 : LineFirst(first - 1);
        const size_t toLast = down ? LineLast(to) : first - 1;
        const std::vector<float> xs = Xs(to, toLast);
        const size_t count = toLast - to;
        size_t result = toLast;
        if (count == 0)
            result = to;
        else if (!(x > (xs[count - 1] + xs[count]) / 2.0f))
            for (size_t k = 1; k <= count; ++k)
                if (x < (xs[k - 1] + xs[k]) / 2.0f) {
                    result = to + k - 1;
                    break;
                }
        if (result < text.size() && (static_cast<unsigned char>(text[result]) & 0xC0) == 0x80)
            result = Next(Prev(result));
        return result;
    }
    void Edited(size_t s, size_t e, const std::string& with)
    {
        text.replace(s, e - s, with);
        anchor = caret = s + with.size();
        canRedo = false;
    }
    void Replace(const std::string& with)
    {
        if (Start() != End() || !with.empty())
            Edited(Start(), End(), with);
    }
    // One key; `typed` is what Type types and what Paste finds on the clipboard.
    void Key(EditKey key, bool shift, const std::string& typed = {})
    {
        size_t target = caret;
        bool move = false;
        switch (key) {
        case EditKey::Type: Replace(typed); return;
        case EditKey::Backspace:
            if (Start() != End())
                Replace("");
            else if (caret > 0)
                Edited(Prev(caret), caret, "");
            return;
        case EditKey::Delete:
            if (Start() != End())
                Replace("");
            else if (caret < text.size())
                Edited(caret, Next(caret), "");
            return;
        case EditKey::Left:
        case EditKey::Right:
        case EditKey::WordLeft:
        case EditKey::WordRight: {
            const bool forward = key == EditKey::Right || key == EditKey::WordRight;
            if (!shift && Start() != End())
                target = forward ? End() : Start();
            else if (key == EditKey::WordLeft || key == EditKey::WordRight)
                target = Word(caret, forward);
            else
                target = forward ? Next(caret) : Prev(caret);
            move = true;
            break;
        }
        case EditKey::Home: target = LineFirst(caret), move = true; break;
        case EditKey::End: target = LineLast(caret), move = true; break;
        case EditKey::Up:
        case EditKey::Down: target = Vertical(key == EditKey::Down), move = true; break;
        case EditKey::SelectAll: anchor = 0, caret = text.size(); return;
        case EditKey::Copy:
            if (Start() != End())
                clipboard = text.substr(Start(), End() - Start());
            return;
        case EditKey::Cut:
            if (Start() != End()) {
                clipboard = text.substr(Start(), End() - Start());
                Replace("");
            }
            return;
        case EditKey::Paste:
            clipboard = typed;
            Replace(typed);
            return;
        case EditKey::Undo:
            // Back to the text the edit began with, the caret at its end.
            if (text != startText) {
                undone = text;
                text = startText;
                anchor = caret = text.size();
                canRedo = true;
            }
            return;
        case EditKey::Redo:
            if (canRedo) {
                text = undone;
                anchor = caret = text.size();
                canRedo = false;
            }
            return;
        }
        if (move) {
            caret = target;
            if (!shift)
                anchor = target;
        }
    }
};

// Texts to edit: words, blanks, punctuation and characters of two, three
// and four bytes, in long lines (about 10,000 bytes) and short ones (up to
// 120 bytes) mixed.
inline std::string RandomEditText(std::mt19937& random, size_t bytes)
{
    static const char* const pieces[] = {"a", "b", "k", "q", "z", "e", " ", " ", ".", ",", "-", "(", "é", "€", "𝄞", "\t"};
    std::string text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        const size_t line = random() % 5 < 2 ? 9000 + random() % 2000 : random() % 120;
        for (size_t end = text.size() + line; text.size() < end && text.size() < bytes;) {
            const size_t r = random() % 100;
            text += r < 70 ? pieces[random() % 6] : pieces[6 + random() % 10];
        }
        text.push_back('\n');
    }
    return text;
}

// Text typed or pasted: a character, or a run of them with line breaks.
inline std::string RandomEditTyping(std::mt19937& random, bool paste)
{
    static const char* const typed[] = {"k", "q", " ", "é", "€", "𝄞", ".", "x"};
    std::string out;
    const size_t count = paste ? (random() % 8 == 0 ? 20000 + random() % 50000 : 1 + random() % 40) : 1;
    while (out.size() < count)
        out += random() % 12 == 0 && paste ? "\n" : typed[random() % 8];
    return out;
}

} // namespace tarvo::test
