// The code editor's record: its text format from the colour scheme, its frame
// and the Python mode's switch, tables and word lists.
#include "interaction/editors/CodeEditor.h"

#include <algorithm>
#include <string_view>

#include "interaction/layer/Block_ZoomManager.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UIShapes.h"

uint8_t CodeEditor::Mode = 0;
std::array<uint8_t, 256> CodeEditor::Mask{};
std::array<uint8_t, 256> CodeEditor::OpStrength{};

namespace {

constexpr int kCodeEditorNoColour = -1;

// An editor element's colour in the current scheme; -1 when it has none.
int CodeEditorElementColour(int element)
{
    if (!UILib::UILibCTX || element < 0 || element >= int(UILib::UILibCTX->editorInfos.size()))
        return kCodeEditorNoColour;
    return UILib::UILibCTX->editorInfos[size_t(element)].color;
}

uint32_t CodeEditorColourOr(int colour, uint32_t fallback) { return colour < 0 ? fallback : uint32_t(colour); }

} // namespace

CodeEditor::CodeEditor() : CodeMap(UILib::UITextMap::ModeCode, "", UILib::UITextFormat{}, ImRect())
{
    SyncFormat(20.0f);
    CodeMap.recordActions = true;
    CodeMap.useCustomDrawBelow = true;
    CodeMap.CustomDrawBelow = [this](CharStore& chars) { DrawCodeHighlights(chars); };
}

void CodeEditor::SyncFormat(float size)
{
    FontSize = size;
    TextFormat.fonts.clear();
    if (UILib::UILibCTX)
        for (const UILib::UISyntaxInfo& entry : UILib::UILibCTX->syntaxInfos) {
            int font = 0;
            float scale = 1.0f;
            Blocks::GetFontIndAndScale(1, FontSize, entry.fontStyle, font, scale);
            TextFormat.fonts.push_back({font, scale, CodeEditorColourOr(entry.color, 0)});
        }
    if (TextFormat.fonts.empty())
        TextFormat.fonts.push_back({});
    if (CodeMap.focused && TextFormat.fonts.size() > UILib::UISyntaxSheetFIError)
        TextFormat.fonts[UILib::UISyntaxSheetFIError] = TextFormat.fonts[0];
    TextFormat.selectColor = CodeEditorColourOr(CodeEditorElementColour(UILib::UIEditorActiveHighlight), 0xCCE1F1);
    TextFormat.caretColor = CodeEditorColourOr(CodeEditorElementColour(UILib::UIEditorActiveCursor), 0);
    CodeMap.UpdateFormat(TextFormat);
}

void CodeEditor::SyncFormat(int fontOffset, float scale)
{
    TextFormat.fonts.clear();
    if (UILib::UILibCTX)
        for (const UILib::UISyntaxInfo& entry : UILib::UILibCTX->syntaxInfos)
            TextFormat.fonts.push_back({fontOffset + entry.fontStyle, scale, CodeEditorColourOr(entry.color, 0)});
    if (TextFormat.fonts.empty())
        TextFormat.fonts.push_back({fontOffset, scale, 0});
    const bool focused = CodeMap.focused;
    if (focused && TextFormat.fonts.size() > UILib::UISyntaxSheetFIError)
        TextFormat.fonts[UILib::UISyntaxSheetFIError] = TextFormat.fonts[0];
    TextFormat.selectColor = CodeEditorColourOr(
        CodeEditorElementColour(focused ? UILib::UIEditorActiveHighlight : UILib::UIEditorInactiveHighlight), 0xCCE1F1);
    TextFormat.caretColor = CodeEditorColourOr(
        CodeEditorElementColour(focused ? UILib::UIEditorActiveCursor : UILib::UIEditorInactiveCursor), 0);
    CodeMap.UpdateFormat(TextFormat);
}

void CodeEditor::Draw(const ImRect& rect)
{
    UILib::UIDrawBBOutline(rect, 0xABABAB, 1.0f);
    const int background = CodeEditorElementColour(UILib::UIEditorNotebookBackground);
    if (background >= 0 && background != 0xFFFFFF)
        UILib::UIDrawBB(rect, background);
    ImRect inner(rect.Min.x + 5.0f, rect.Min.y + 5.0f, rect.Max.x - 5.0f, rect.Max.y - 5.0f);
    CodeMap.Draw(inner, rect);
}

void CodeEditor::SetPythonSyntax()
{
    CodeMap.useModifyFunction = true;
    CodeMap.ModifyFunction = [](CharStore& chars, int& first, int& end) { FormatPython(chars, first, end); };
    CodeMap.nestChars = {'(', '{', '[', ':'};
    CodeMap.commentPrefix = "#";
}

void CodeEditor::ClearSyntax()
{
    CodeMap.useModifyFunction = false;
    CodeMap.ModifyFunction = [](CharStore&, int&, int&) {};
    CodeMap.nestChars.clear();
}

void CodeEditor::InitPython()
{
    if (Mode == 1)
        return;
    Mask.fill(0);
    OpStrength.fill(0);
    for (char c = '0'; c <= '9'; ++c)
        Mask[uint8_t(c)] = 1;
    Mask['+'] = Mask['-'] = 2;
    Mask[' '] = Mask['\t'] = 4;
    Mask['\n'] = Mask['\r'] = 8;
    for (char c : std::string_view("()[]{}"))
        Mask[uint8_t(c)] = 16;
    const std::pair<char, uint8_t> strengths[] = {
        {'!', 62}, {',', 95}, {'@', 26}, {'%', 10}, {'-', 90}, {'[', 100}, {'&', 20}, {'/', 70},
        {']', 5},  {'(', 100}, {':', 26}, {'^', 80}, {')', 5},  {'<', 30}, {'{', 100}, {'*', 70},
        {'=', 30}, {'|', 38}, {'+', 90}, {'>', 30}, {'}', 5},  {'~', 26}};
    for (const auto& [c, strength] : strengths)
        OpStrength[uint8_t(c)] = strength;
    Mode = 1;
}

void CodeEditor::CastPythonToken(const std::string& word, UILib::UISyntaxClass& syntaxClass)
{
    static const std::string_view keywords[] = {
        "and",     "as",     "assert", "break", "class",  "continue", "def",    "del",    "elif",  "else",  "except",
        "exec",    "finally", "for",   "from",  "global", "if",       "import", "in",     "is",    "lambda",
        "nonlocal", "not",   "or",     "pass",  "raise",  "return",   "try",    "while",  "with",  "yield"};
    static const std::string_view builtins[] = {
        "basestring", "bool",   "buffer", "bytearray", "bytes",    "classmethod", "complex", "dict",     "enumerate",
        "file",       "filter", "float",  "frozenset", "int",      "list",        "long",    "map",      "memoryview",
        "object",     "open",   "print",  "property",  "range",    "reversed",    "set",     "slice",
        "staticmethod", "str",  "super",  "tuple",     "type",     "unicode",     "xrange",  "zip"};
    if (word.empty() || word[0] < 'a' || word[0] > 'z')
        return;
    // First letter and length before the bytes: most words fail at once.
    auto in = [&word](const auto& list) {
        return std::any_of(std::begin(list), std::end(list), [&word](std::string_view w) {
            return w[0] == word[0] && w.size() == word.size() && w == word;
        });
    };
    if (in(keywords))
        syntaxClass = UILib::UISyntaxKeyword;
    else if (in(builtins))
        syntaxClass = UILib::UISyntaxType;
}
