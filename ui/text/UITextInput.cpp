// The single-line text and password input: its focus hand-over between
// owners, the per-frame key and mouse editing and the drawing of the box.
#include "ui/text/UITextInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "core/basics/Utf8.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/text/UITextKeys.h"
#include "ui/text/UITextMap.h"

namespace UILib {

namespace {

constexpr int kSelectColour = 0x6CCAFE;
constexpr int kCaretColour = 0x228BC5;
constexpr float kCaretWidth = 1.5f;
constexpr double kBlinkHalfPeriod = 0.65;
constexpr int kInputKeyC = 67, kInputKeyX = 88;

std::string UpToZero(const std::string& s) { return s.substr(0, std::min(s.size(), std::strlen(s.c_str()))); }

// Returns the block to its empty state; the scale is the context's and stays.
void ResetBlock(UITextInputState& s)
{
    const float scale = s.inputScale;
    s = UITextInputState{};
    s.inputScale = scale;
}

void DrawInput(bool password)
{
    if (!UILibCTX || !UILibIS)
        return;
    UITextInputState& inputState = UILibCTX->textInput;
    if (inputState.inputKind == UIInputNone || inputState.inputChanged == 1)
        return;
    InputStateData& in = *UILibIS;
    // The password input never copies or cuts: the key does nothing at all.
    const bool hiddenCopy =
        password && in.ctrlDown && (in.key == kInputKeyC || in.key == kInputKeyX) && in.typedChar == 0;
    if (!hiddenCopy) {
        // A drag from right to left leaves the selection end before the caret
        // until the release orders them; the key reader takes [caret, selEnd)
        // in order, so it gets the ordered pair and the drag gets its own back.
        const bool reversed = inputState.inputSelEnd != -1 && inputState.inputSelEnd < inputState.inputCaret;
        if (reversed)
            std::swap(inputState.inputCaret, inputState.inputSelEnd);
        inputState.inputText = UIGetKeyInput(inputState.inputText, inputState.inputCaret, inputState.inputSelEnd,
                                             inputState.inputChanged, inputState.inputActive);
        if (reversed && inputState.inputSelEnd != -1)
            std::swap(inputState.inputCaret, inputState.inputSelEnd);
    }
    if (in.doubleClicked) {
        UISelectBetweenDelim(inputState.inputText, inputState.inputCaret, inputState.inputSelEnd);
        in.doubleClicked = false;
    }
    const std::string shown = password ? std::string(inputState.inputText.size(), '*') : inputState.inputText;
    UIInputText(inputState.inputRect.Min.x, inputState.inputRect.Min.y, inputState.inputRect.GetWidth(),
                inputState.inputRect.GetHeight(), shown, inputState.inputColor, inputState.inputFont, {0.0f, 0.5f},
                -1.0f, inputState.inputCaret, inputState.inputSelEnd, inputState.inputDragging, inputState.inputActive,
                inputState.inputChanged, inputState.inputScale);
}

bool IsWordDelimiter(char c) { return c != 0 && std::strchr("({,+^-*/\\<=>&%)}'\" !:;.", c) != nullptr; }

} // namespace

bool UIInputTextInitFocus(std::string* target, ImRect rect, int font, int colour, int kind, std::string name,
                          std::function<bool()>* enter, std::function<bool(bool)>* exit,
                          std::function<bool(unsigned int&)>* keyFilter)
{
    UITextInputState& inputState = UILibCTX->textInput;
    if (inputState.inputExitHook && *inputState.inputExitHook && !(*inputState.inputExitHook)(false))
        return false;
    if (inputState.inputTarget)
        *inputState.inputTarget = UpToZero(inputState.inputText);
    inputState.inputKind = kind;
    inputState.inputRect = rect;
    inputState.inputText = target ? UpToZero(*target) : std::string();
    inputState.inputActive = true;
    inputState.inputColor = colour;
    inputState.inputFont = font;
    inputState.inputTarget = target;
    inputState.inputCaret = 0;
    inputState.inputSelEnd = -1;
    inputState.inputDragging = 0;
    inputState.inputChanged = 0;
    inputState.inputName = std::move(name);
    inputState.inputEnterHook = nullptr;
    inputState.inputExitHook = exit;
    inputState.inputKeyFilter = keyFilter;
    if (!enter || !*enter)
        return true;
    if ((*enter)()) {
        inputState.inputEnterHook = enter;
        return true;
    }
    inputState.inputTarget = nullptr;
    inputState.inputKeyFilter = nullptr;
    inputState.inputEnterHook = nullptr;
    inputState.inputExitHook = nullptr;
    UIInputTextExitFocus(true);
    return false;
}

bool UIInputTextExitFocus(bool commit)
{
    UITextInputState& inputState = UILibCTX->textInput;
    if (inputState.inputExitHook && *inputState.inputExitHook && !(*inputState.inputExitHook)(commit))
        return false;
    if (inputState.inputTarget)
        *inputState.inputTarget = UpToZero(inputState.inputText);
    ResetBlock(inputState);
    return true;
}

std::string* UIInputTextGetFocusHandle() { return UILibCTX ? UILibCTX->textInput.inputTarget : nullptr; }

void UIInputTextForget(std::string* target)
{
    if (UILibCTX && target && UILibCTX->textInput.inputTarget == target)
        ResetBlock(UILibCTX->textInput);
}

void UIDrawTextInput() { DrawInput(false); }

void UIDrawPasswordInput() { DrawInput(true); }

void UISelectBetweenDelim(std::string text, int& pos, int& end)
{
    const int n = int(text.size());
    if (n == 0)
        return;
    pos = std::clamp(pos, 0, n);
    if (pos < n && IsWordDelimiter(text[size_t(pos)]))
        pos += 1;
    int first = pos;
    while (first > 0 && !IsWordDelimiter(text[size_t(first - 1)]))
        --first;
    int last = pos;
    while (last < n && !IsWordDelimiter(text[size_t(last)]))
        ++last;
    pos = first;
    end = last;
}

void UIInputText(float x, float y, float w, float h, std::string text, int colour, int font, glm::vec2 align,
                 float textYOffset, int& caret, int& selEnd, int& dragging, bool& active, int& changed, float scale)
{
    static std::chrono::system_clock::time_point lastTime = UINow();
    const glm::vec2 origin = UIWindowPos();
    const float gx = x + origin.x, gy = y + origin.y;
    const ImFont* f = UIFontByIndex(font);
    const int n = int(text.size());
    // The left edge of every byte; a character of several bytes is one glyph,
    // and only the places between characters take a caret.
    std::vector<float> p(size_t(n) + 1, gx);
    std::vector<bool> between(size_t(n) + 1, true);
    for (size_t k = 0; k < size_t(n);) {
        size_t length = 0;
        const char32_t code = SLib::Utf8Decode(text, k, length);
        const unsigned glyph = length > 1 ? unsigned(code) : static_cast<unsigned char>(text[k]);
        const float right = p[k] + (f ? UIGlyphAdvance(f, glyph) : 0.0f);
        for (size_t j = 1; j <= length; ++j) {
            p[k + j] = right;
            between[k + j] = j == length;
        }
        k += length;
    }
    const float textW = p.back() - gx;
    const ImRect textBox(gx - 1.0f, gy - 1.0f, gx + textW + 1.0f, gy + h + 1.0f);
    const ImRect restBox(gx + textW, gy, gx + w, gy + h);
    const glm::vec2 mouse = GetGlobalMousePos();
    auto nearest = [&](float mx) {
        int best = 0;
        for (int k = 1; k <= n; ++k)
            if (between[size_t(k)] && std::fabs(p[size_t(k)] - mx) < std::fabs(p[size_t(best)] - mx))
                best = k;
        return best;
    };
    const bool shift = UILibIS && UILibIS->shiftDown;
    if (DragStart()) {
        if (VecInBB(mouse, restBox)) {
            active = true;
            dragging = 1;
            (shift ? selEnd : caret) = n;
            if (!shift)
                selEnd = -1;
        } else if (VecInBB(mouse, textBox)) {
            active = true;
            dragging = 1;
            (shift ? selEnd : caret) = nearest(mouse.x);
            if (!shift)
                selEnd = -1;
        } else {
            active = false;
        }
    } else if (MouseDown()) {
        if (dragging)
            selEnd = nearest(mouse.x);
    } else {
        dragging = 0;
        if (selEnd == caret)
            selEnd = -1;
        else if (selEnd != -1 && selEnd < caret)
            std::swap(caret, selEnd);
    }
    const auto now = UINow();
    if (changed == 1)
        lastTime = now;
    if (active) {
        if (selEnd != -1) {
            const int a = std::clamp(std::min(caret, selEnd), 0, n);
            const int b = std::clamp(std::max(caret, selEnd), 0, n);
            UIAddRect(p[size_t(a)] - origin.x, y, p[size_t(b)] - p[size_t(a)], h, kSelectColour, true, 0.0f);
        } else if (caret != -1) {
            caret = std::clamp(caret, 0, n);
            const double t = std::chrono::duration<double>(now - lastTime).count();
            // The next frame comes when the caret shows or hides again.
            UIRequestBlinkFrame(lastTime, kBlinkHalfPeriod);
            if (changed == 1 || static_cast<long long>(std::floor(t / kBlinkHalfPeriod)) % 2 == 0)
                UIAddRect(p[size_t(caret)] - origin.x - kCaretWidth / 2.0f, y, kCaretWidth, h, kCaretColour, true,
                          0.0f);
        }
    }
    UIAddTextWithFont(x, y + textYOffset, w, h, text, colour, font, align, scale);
}

} // namespace UILib
