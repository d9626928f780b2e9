// Keys and clipboard of text editing.
#include "ui/text/UITextKeys.h"

#include <algorithm>
#include <chrono>

#include <GLFW/glfw3.h>

#include "core/basics/Utf8.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

constexpr int kKeyA = 65, kKeyC = 67, kKeyV = 86, kKeyX = 88, kKeyY = 89, kKeyZ = 90;

UIClipboardGetter clipboardGetter = nullptr;
UIClipboardSetter clipboardSetter = nullptr;

constexpr unsigned kLastKeyCode = 348; // GLFW_KEY_LAST

// The active single-line input's key filter; true when none is set.
bool FilterAccepts(unsigned int& code)
{
    const auto* filter = UILibCTX ? UILibCTX->textInput.inputKeyFilter : nullptr;
    return !filter || !*filter || (*filter)(code);
}

bool FilterAcceptsTyped(char32_t& code)
{
    const auto* filter = UILibCTX ? UILibCTX->textInput.inputKeyFilter : nullptr;
    return !filter || UIFilterTypedChar(*filter, code);
}

// The code a key stands for in a one-line edit without Control; 0 when the edit ignores it.
int TranslateKey(int key, bool shift)
{
    switch (key) {
    case UIKeyEnter:
    case UIKeyBackspace:
    case UIKeyRight:
    case UIKeyLeft:
    case UIKeyHome:
    case UIKeyEnd:
    case '\n': return key;
    default: return UITypedChar(key, shift);
    }
}

} // namespace

bool UIFilterTypedChar(const std::function<bool(unsigned&)>& filter, char32_t& code)
{
    if (!filter)
        return true;
    const bool keyNumber = code >= char32_t(UIKeyEscape) && code <= char32_t(kLastKeyCode);
    unsigned seen = keyNumber ? unsigned(SLib::kUtf8Replacement) : unsigned(code);
    if (!filter(seen))
        return false;
    if (!keyNumber || seen != unsigned(SLib::kUtf8Replacement))
        code = char32_t(seen);
    return true;
}

int UIShiftedChar(int key)
{
    switch (key) {
    case '\'': return '"';
    case ',': return '<';
    case '-': return '_';
    case '.': return '>';
    case '/': return '?';
    case '0': return ')';
    case '1': return '!';
    case '2': return '@';
    case '3': return '#';
    case '4': return '$';
    case '5': return '%';
    case '6': return '^';
    case '7': return '&';
    case '8': return '*';
    case '9': return '(';
    case ';': return ':';
    case '=': return '+';
    case '[': return '{';
    case '\\': return '|';
    case ']': return '}';
    case '`': return '~';
    default: return 0;
    }
}

int UITypedChar(int key, bool shift)
{
    if (key >= UIKeyKp0 && key <= UIKeyKp9)
        return '0' + (key - UIKeyKp0);
    switch (key) {
    case UIKeyKpDecimal: return '.';
    case UIKeyKpDivide: return '/';
    case UIKeyKpMultiply: return '*';
    case UIKeyKpSubtract: return '-';
    case UIKeyKpAdd: return '+';
    case UIKeyKpEqual: return '=';
    case UIKeyKpEnter: return UIKeyEnter;
    default: break;
    }
    if (key < 32 || key > 254)
        return 0;
    if (key >= 'A' && key <= 'Z')
        return shift ? key : key + ('a' - 'A');
    if (shift) {
        const int shifted = UIShiftedChar(key);
        if (shifted)
            return shifted;
    }
    return key;
}

bool UIPassKeyRepeat(int code)
{
    UIKeyRepeat& gate = UILibCTX->keyRepeat;
    const auto now = UINow();
    if (UILibIS->keyState == UIEdgeDown) {
        gate.Repeating = 0;
    } else if (code == gate.RepeatKey) {
        const float t =
            float(std::chrono::duration_cast<std::chrono::nanoseconds>(now - gate.RepeatTime).count()) / 1e9f;
        if ((gate.Repeating == 1 && t < 0.03f) || (gate.Repeating == 0 && t < 0.2f))
            return false;
        gate.Repeating = 1;
    }
    gate.RepeatKey = code;
    gate.RepeatTime = now;
    return true;
}

int GetUndoInput()
{
    const InputStateData& in = *UILibIS;
    int result = 0;
    if (in.ctrlDown && in.key == kKeyZ)
        result = in.shiftDown ? 2 : 1;
    else if (in.ctrlDown && in.key == kKeyY)
        result = 2;
    if (result == 0)
        return 0;
    return UIPassKeyRepeat(in.key) ? result : 0;
}

int UIGetKeyDirection()
{
    int key = UILibIS->key;
    if (key == UIKeyKpEnter)
        key = UIKeyEnter;
    const bool navigation = key == UIKeyEnter || key == UIKeyTab || (key >= UIKeyRight && key <= UIKeyPageDown);
    if (UILibIS->ctrlDown || !navigation)
        return -1;
    return UIPassKeyRepeat(key) ? key - UIKeyRight : -1;
}

std::string UIGetKeyInput(std::string text, int& caret, int& selEnd, int& changed, bool& active)
{
    InputStateData& in = *UILibIS;
    changed = 0;

    // Callers should keep caret and selection end inside the text; bring them
    // back when they don't, so that no edit reads past the end or repeats text.
    const int length = int(text.size());
    caret = int(SLib::Utf8CharStart(text, size_t(std::clamp(caret, 0, length))));
    if (selEnd != -1)
        selEnd = selEnd < caret ? -1 : int(SLib::Utf8CharStart(text, size_t(std::min(selEnd, length))));
    const size_t selStart = size_t(caret);
    const size_t selStop = selEnd == -1 ? selStart : size_t(selEnd);
    const bool hasSelection = selStop > selStart;

    const std::u32string typed = UITypedText();
    if (!typed.empty()) {
        in.clearKeyEvents = true;
        // Every character typed since the last frame, in order, as UTF-8.
        std::string accepted;
        for (char32_t code : typed)
            if (FilterAcceptsTyped(code))
                SLib::Utf8Append(accepted, code);
        if (accepted.empty())
            return text;
        text.replace(selStart, selStop - selStart, accepted);
        caret = int(selStart + accepted.size());
        selEnd = -1;
        changed = 1;
        return text;
    }

    unsigned int held = unsigned(in.key);
    if (!FilterAccepts(held))
        return text;
    int code = int(held);
    if (in.ctrlDown) {
        if (code != kKeyA && code != kKeyC && code != kKeyV && code != kKeyX)
            return text;
    } else {
        code = TranslateKey(code, in.shiftDown);
        if (code == 0)
            return text;
    }
    if (!UIPassKeyRepeat(code))
        return text;

    if (in.ctrlDown) {
        switch (code) {
        case kKeyA:
            caret = 0;
            selEnd = length;
            return text;
        case kKeyC:
            if (hasSelection) {
                UISetClipboard(text.substr(selStart, selStop - selStart));
                changed = 1;
            }
            return text;
        case kKeyX:
            if (hasSelection) {
                UISetClipboard(text.substr(selStart, selStop - selStart));
                text.erase(selStart, selStop - selStart);
                selEnd = -1;
                changed = 1;
            }
            return text;
        default: { // kKeyV
            const std::string clip = UIGetClipboard();
            if (UILibCTX->textInput.inputKeyFilter && *UILibCTX->textInput.inputKeyFilter) {
                for (const char c : clip) {
                    unsigned int byte = static_cast<unsigned char>(c);
                    if (!(*UILibCTX->textInput.inputKeyFilter)(byte))
                        return text;
                }
            }
            text.replace(selStart, selStop - selStart, clip);
            caret = std::min(int(text.size()), caret + int(clip.size()));
            selEnd = -1;
            changed = 1;
            return text;
        }
        }
    }

    switch (code) {
    case UIKeyEnter:
    case '\n': active = false; return text;
    case UIKeyBackspace:
        if (hasSelection) {
            text.erase(selStart, selStop - selStart);
        } else if (caret > 0) {
            const int previous = int(SLib::Utf8Prev(text, size_t(caret)));
            text.erase(size_t(previous), size_t(caret - previous));
            caret = previous;
        }
        selEnd = -1;
        break;
    case UIKeyRight:
        if (caret < length)
            caret = int(SLib::Utf8Next(text, size_t(caret)));
        // Moving past the selection's end would leave [caret, selEnd) inverted.
        if (selEnd != -1 && caret > selEnd)
            selEnd = -1;
        break;
    case UIKeyLeft:
        if (caret > 0)
            caret = int(SLib::Utf8Prev(text, size_t(caret)));
        break;
    case UIKeyHome:
        caret = 0;
        selEnd = -1;
        break;
    case UIKeyEnd:
        caret = length;
        selEnd = -1;
        break;
    default: break; // printable keys arrive as typed characters
    }
    changed = 1;
    return text;
}

// ---- Clipboard ----

const char* UIGetClipboardChars()
{
    if (clipboardGetter)
        return clipboardGetter();
    return glfwGetClipboardString(static_cast<GLFWwindow*>(UIGetWindowHandle()));
}

std::string UIGetClipboard()
{
    const char* chars = UIGetClipboardChars();
    return chars ? std::string(chars) : std::string();
}

void UISetClipboard(const std::string& text)
{
    if (clipboardSetter)
        clipboardSetter(text.c_str());
    else
        glfwSetClipboardString(static_cast<GLFWwindow*>(UIGetWindowHandle()), text.c_str());
}

int UIClipboardSize(bool lines)
{
    const std::string text = UIGetClipboard();
    if (!lines)
        return int(text.size());
    int count = 0;
    for (size_t i = 0; i < text.size(); ++i, ++count)
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
    return count;
}

void UISetClipboardHooks(UIClipboardGetter getter, UIClipboardSetter setter)
{
    clipboardGetter = getter;
    clipboardSetter = setter;
}

// ---- Line breaks ----

void UIConformNewlines(std::string& text, int type)
{
    const char* brk = type == UINewlineLF     ? "\n"
                      : type == UINewlineCR   ? "\r"
                      : type == UINewlineCRLF ? "\r\n"
                                              : nullptr;
    if (!brk)
        return;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += brk;
        } else {
            out += c;
        }
    }
    text = std::move(out);
}

int UIGetNewlineType(const std::string& text)
{
    int n = 0, r = 0, rn = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            ++n;
        } else if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') {
                ++rn;
                ++i;
            } else {
                ++r;
            }
        }
    }
    if (n + r + rn == 0)
        return UINewlineNone;
    if (n < r)
        return r < rn ? UINewlineCRLF : UINewlineCR;
    return n < rn ? UINewlineCRLF : UINewlineLF;
}

} // namespace UILib
