// Names of the syntax classes and editor elements, and the built-in colour schemes.
#include "ui/context/UISchemes.h"

#include <array>

#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

// A name's position is its class number, which UISetScheme also uses to pick the colours from a
// scheme. If the count grows without a name here, the last entries are null pointers, from which
// UISyntaxClassName cannot build a string.
constexpr std::array<const char*, UISyntaxClassCount> kClassNames = {
    "UNCAST", "OPERATOR", "DELIMITER", "INT", "FLOAT", "UNQUOTED", "SINGLE QUOTE", "DOUBLE QUOTE", "COMMENT",
    "KEYWORD", "TYPE", "BRACKET", "FUNCTION NAME", "SHEET FORMULA", "SHEET FINPUT", "SHEET FIERROR",
    "CUSTOM SELECT"};

// Runs parallel to the editor rows of each scheme: entry 6, "TEXT EDITOR BOX", is {0xF7F7F7,
// 0xCFCFCF} in "Default".
constexpr std::array<const char*, UIEditorElementCount> kElementNames = {
    "ACTIVE CURSOR", "INACTIVE CURSOR", "ACTIVE HIGHLIGHT", "INACTIVE HIGHLIGHT", "ACTIVE INSTANCE",
    "INACTIVE INSTANCE", "TEXT EDITOR BOX", "TEXT EDITOR ROW", "OUTPUT HIGHLIGHT", "CELL LABEL",
    "CELL (EDIT MODE)", "CELL (SELECTED MODE)", "CELL (HIGHLIGHTED)", "NOTEBOOK BACKGROUND", "SEARCH TERM"};

// ---- Schemes ----

struct SyntaxEntry {
    // Each colour may be N on its own: the "BRACKET" row of "Sublime" has neither text nor box
    // colour, only an underline in 0xF8F8F2.
    int color, fontStyle, boxColor, underlineColor;
};
struct EditorEntry {
    int color, secondColor;
};
// Rows are matched to classes and elements by position alone. A row left out still compiles and is
// filled with zeros, which means black and not N, so a new class or element needs a row in all
// schemes.
struct Scheme {
    const char* name;
    std::array<SyntaxEntry, UISyntaxClassCount> syntax;
    std::array<EditorEntry, UIEditorElementCount> editor;
};

constexpr int R = 0, B = 1, I = 2; // regular, bold, italic
// Negative because 0 is a real colour: "Spreadsheet" underlines brackets in 0x000000.
constexpr int N = -1;              // no colour

// Entries that every scheme shares after class 12.
#define TARVO_SHEET_CLASSES(formula)                                                                                   \
    SyntaxEntry{formula, B, N, N}, SyntaxEntry{0x797979, R, N, N}, SyntaxEntry{0xFF2200, R, N, N},                     \
        SyntaxEntry{0x70B945, B, N, N}

// The order here is the order UISchemeNames reports. "Default" must keep its name: UICreateContext
// asks for it, and with the built-in loader an unmatched name would leave a new context without
// any colours.
const std::array<Scheme, 4> kSchemes = {{
    {"Default",
     {{{0x000000, R, N, N}, {0xAA22FF, B, N, N}, {0x000000, R, N, N}, {0x008800, R, N, N}, {0x008800, R, N, N},
       {0x000000, R, N, N}, {0xBA2121, R, N, N}, {0xBA2121, R, N, N}, {0x7EAEC5, I, N, N}, {0x008000, B, N, N},
       {0x008000, R, N, N}, {0x2FBB00, R, N, N}, {0x0725FA, B, N, N}, TARVO_SHEET_CLASSES(0x000000)}},
     {{{0x000000, N}, {0xABABAB, N}, {0xCCE1F1, N}, {0xD9D9D9, N}, {0x7E7EBC, N}, {0xF2F2F2, N},
       {0xF7F7F7, 0xCFCFCF}, {0xF7F7F7, 0xDFDFDF}, {0x3390FF, N}, {0x303F9F, N}, {0xFFFFFF, 0x66BB6A},
       {0xFFFFFF, 0x42A5F5}, {0xE3F2FD, N}, {0xFFFFFF, N}, {0x228BC5, N}}}},
    {"Sublime",
     {{{0xF8F8F2, R, N, N}, {0xF92472, B, N, N}, {0xF8F8F2, R, N, N}, {0xAC80FF, R, N, N}, {0xAC80FF, R, N, N},
       {0xF8F8F2, R, N, N}, {0xE7DB6A, R, N, N}, {0xE7DB6A, R, N, N}, {0x747056, I, N, N}, {0xF92472, B, N, N},
       {0x67D8EF, R, N, N}, {N, R, N, 0xF8F8F2}, {0xA6E22A, R, N, N}, TARVO_SHEET_CLASSES(0x4F4F4F)}},
     {{{0xF8F8F2, N}, {0xF8F8F2, N}, {0x48473D, N}, {0x666459, N}, {0xB8B8B1, 0xB8B8B1}, {0xB8B8B1, 0xB8B8B1},
       {0x282923, 0xD4D4D4}, {0x282923, 0xD4D4D4}, {0x3390FF, N}, {0xB8B8B1, N}, {0x1E1E1A, 0xA6E22A},
       {0x1E1E1A, 0x67D8EF}, {0xE3F2FD, N}, {0x1E1E1A, N}, {0x228BC5, N}}}},
    {"VS Code",
     {{{0xD4D4D4, R, N, N}, {0xD4D4D4, B, N, N}, {0xD4D4D4, R, N, N}, {0x569CD6, R, N, N}, {0x569CD6, R, N, N},
       {0xD4D4D4, R, N, N}, {0xCE8F70, R, N, N}, {0xCE8F70, R, N, N}, {0x6A9955, I, N, N}, {0xC586C0, B, N, N},
       {0xDBD99A, R, N, N}, {N, R, 0xD4D4D4, N}, {0xDBD99A, R, N, N}, TARVO_SHEET_CLASSES(0x4F4F4F)}},
     {{{0xD4D4D4, N}, {0xD4D4D4, N}, {0x264F78, N}, {0x546777, N}, {0x326C9B, N}, {0x326C9B, N},
       {0x1E1E1E, 0x6D6E6A}, {0x1E1E1E, 0x6D6E6A}, {0x3390FF, N}, {0x858585, N}, {0x252526, 0x587C0C},
       {0x252526, 0x0C7D9D}, {0x9CDCF0, N}, {0x252526, N}, {0x228BC5, N}}}},
    {"Spreadsheet",
     {{{0x000000, R, N, N}, {0x861024, B, N, N}, {0x000000, R, N, N}, {0xCE0303, R, N, N}, {0xCE0303, R, N, N},
       {0x000000, R, N, N}, {0x62A35C, R, N, N}, {0x62A35C, R, N, N}, {0xA8A8A8, I, N, N}, {0x0839BD, B, N, N},
       {0x3E6BB9, R, N, N}, {0x000000, R, N, 0x000000}, {0x21BE51, R, N, N}, TARVO_SHEET_CLASSES(0x4F4F4F)}},
     {{{0x000000, N}, {0xABABAB, N}, {0xD9DEE3, N}, {0xAEB6BA, N}, {0x909799, N}, {0xDFE2E3, N},
       {0xFFFFFF, 0xCFCFCF}, {0xFFFFFF, 0xDFDFDF}, {0x3390FF, N}, {0x939393, N}, {0xF7F7F7, 0x29DDAB},
       {0xF7F7F7, 0x46B1D3}, {0xE3F2FD, N}, {0xF7F7F7, N}, {0x228BC5, N}}}},
}};

#undef TARVO_SHEET_CLASSES

} // namespace

std::string UISyntaxClassName(int syntaxClass)
{
    // The sign is tested before the cast, since -1 as size_t would become a huge index. Class 8
    // gives "COMMENT"; a number out of range gives an empty string.
    return syntaxClass >= 0 && syntaxClass < UISyntaxClassCount ? kClassNames[size_t(syntaxClass)] : "";
}

std::string UIEditorElementName(int element)
{
    return element >= 0 && element < UIEditorElementCount ? kElementNames[size_t(element)] : "";
}

const std::vector<std::string>& UISchemeNames()
{
    // Built once, on the first call, so the returned reference stays valid for later callers.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const Scheme& scheme : kSchemes)
            out.emplace_back(scheme.name);
        return out;
    }();
    return names;
}

// Replaces the current context's whole scheme. It reaches the context through UILibCTX alone,
// which is why UICreateContext points that global at the new context around the loader call.
void UISetScheme(std::string name)
{
    const Scheme* scheme = nullptr;
    // The match is exact and case-sensitive: "default" finds nothing.
    for (const Scheme& s : kSchemes)
        if (name == s.name)
            scheme = &s;
    // An unknown name leaves the scheme in use untouched, because nothing has been cleared yet.
    if (!scheme)
        return;
    UILibContext& ctx = *UILibCTX;
    ctx.schemeName = name;
    // Without this, a second call would append after the old entries and an entry's index would no
    // longer equal its class. References into the old entries end here.
    ctx.syntaxInfos.clear();
    for (int i = 0; i < UISyntaxClassCount; ++i) {
        const SyntaxEntry& syntaxEntry = scheme->syntax[size_t(i)];
        // For "Default" and i = 8 this stores "COMMENT", 8, 0x7EAEC5 and italic, with N for box
        // and underline.
        ctx.syntaxInfos.push_back(UISyntaxInfo {kClassNames[size_t(i)], i, syntaxEntry.color, syntaxEntry.fontStyle, -1,
                                                syntaxEntry.boxColor, syntaxEntry.underlineColor});
    }
    ctx.editorInfos.clear();
    for (int i = 0; i < UIEditorElementCount; ++i) {
        const EditorEntry& editorEntry = scheme->editor[size_t(i)];
        // For "VS Code" and i = 10 this stores "CELL (EDIT MODE)", 10, 0x252526 and 0x587C0C.
        ctx.editorInfos.push_back(
            UIEditorInfo {kElementNames[size_t(i)], i, editorEntry.color, editorEntry.secondColor, -1});
    }
}

} // namespace UILib
