// The code editor: its record and format, the Python formatter's classes, and
// the bracket and selection-instance highlights, in the headless harness.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interaction/editors/CodeEditor.h"
#include "ui/context/UILibContext.h"
#include "ui/support/UiHarness.h"

using tarvo::test::UiHarness;

namespace {

using CharData = UILib::UITextMap::CharData;

// A character list as the text map hands it to its hooks: one element per
// byte and the end marker.
CodeEditor::CharStore CodeTestChars(const std::string& text)
{
    // The list comes out one element longer than the text. A three-letter word gives four
    // elements, and the last one has index -1.
    std::vector<CharData> out;
    for (size_t i = 0; i < text.size(); ++i) {
        CharData c;
        c.ch = uint8_t(text[i]);
        c.style = 13; // whatever the list held before must not matter
        c.textIndex = int(i);
        out.push_back(c);
    }
    CharData end;
    end.textIndex = -1;
    out.push_back(end);
    return CodeEditor::CharStore(out);
}

// The classes as one character each: 0-9, A for 10.
std::string CodeTestClasses(const CodeEditor::CharStore& chars, size_t count)
{
    // Callers pass the text's length as the count, which leaves the end marker out of the string
    // and keeps it the same length as the text.
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        // Class 9 prints as '9' and class 10 as 'A' + 10 - 10, so two-digit classes still take one
        // character and the columns of text and classes line up.
        const int c = chars[i].style;
        out.push_back(c < 10 ? char('0' + c) : char('A' + c - 10));
    }
    return out;
}

// Runs the formatter on a fresh list, so no case sees the classes of the one before. The changed
// range is dropped here; the marker test below checks it.
std::string FormatPythonClasses(const std::string& text)
{
    CodeEditor::CharStore chars = CodeTestChars(text);
    int first = 0, end = 0;
    CodeEditor::FormatPython(chars, first, end);
    return CodeTestClasses(chars, text.size());
}

// Each expected string has one class per byte. In "def f(x): return x+1" the three letters of def
// give 999, the blank 0, the name 5, the bracket 2, the plus 1 and the number 3.
TEST(CodeEditorPython, GivesEveryTokenItsClass)
{
    struct Case {
        const char* name;
        std::string text;
        std::string classes;
    };
    // Blanks decide how a minus is read. In "x=-1" the minus directly follows an operator and
    // shares class 3 with the digit, while in "x = -1" the blank before it makes it an operator of
    // class 1.
    const Case cases[] = {
        {"definition", "def f(x): return x+1", "99905252009999990513"},
        {"built-in and plain call", "print(len(x))", "AAAAA25552522"},
        {"minus after a blank is binary", "x = -1", "501013"},
        {"minus after an operator starts a number", "x=-1", "5133"},
        {"minus after a bracket", "f(-1)", "52332"},
        {"minus at the start", "-5", "33"},
        {"minus between words", "a-b", "515"},
        {"semicolon is a word character", "x=-1;", "51555"},
        {"minus after a closing bracket", "f(x)-1", "525233"},
        {"minus joins the word after a bracket", "a[0]-b", "523255"},
        {"two minus signs", "x=--1", "51333"},
        {"exponent", "1e5", "555"},
        {"hex", "0x1F", "5555"},
        {"two dots", "1.2.3", "55555"},
        {"leading dot", ".5", "44"},
        {"trailing dot", "5.", "44"},
        {"negative leading dot", "-.5", "444"},
        {"dotted name", "x.print", "5555555"},
        {"constants are plain words", "True None False", std::string("5555") + "0" + "5555" + "0" + "55555"},
        {"keyword before a bracket", "if(", "992"},
        {"keyword prefix", "ifx", "555"},
        {"string and comment", "s = 'abc' # hi", "50106666608888"},
        {"triple-quoted over a line end", "'''a\nb''' x", "66666666605"},
        {"unclosed string stops at the line end", "'ab\ncd", "666055"},
        {"comment ends at a carriage return", "#c\rxy", "88005"},
        {"backslash does not protect a quote", "'a\\'b'", "666656"},
        {"less or equal", "a<=b", "5115"},
        {"not equal", "a<>b", "5115"},
        {"greater or equal", "a>=b", "5115"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatPythonClasses(c.text), c.classes) << c.name << ": " << c.text;
}

TEST(CodeEditorPython, AWordContinuesAcrossAMarkerAndTheRangeCoversTheChanges)
{
    // The minus gets index -1, so it counts as a marker and not as text. The letters on both sides
    // must still be looked up together as "print", which gives class A around a marker of class 0.
    std::vector<CharData> list;
    for (char ch : std::string("pr-int")) {
        CharData c;
        c.ch = uint8_t(ch);
        c.textIndex = ch == '-' ? -1 : 0;
        list.push_back(c);
    }
    list.push_back(CharData{0, 0, 0, 0, -1});
    CodeEditor::CharStore chars(list);
    // The range starts empty in the middle of the word, so the formatter has to widen it both
    // ways: down to 0 and up to 6, one past the last changed letter.
    int first = 3, end = 3;
    CodeEditor::FormatPython(chars, first, end);
    EXPECT_EQ(CodeTestClasses(chars, 6), "AA0AAA");
    EXPECT_EQ(first, 0);
    EXPECT_EQ(end, 6);

    // A second pass changes nothing and so leaves the range alone.
    first = end = 4;
    CodeEditor::FormatPython(chars, first, end);
    EXPECT_EQ(first, 4);
    EXPECT_EQ(end, 4);

    // This list lacks even the end marker, so the formatter may not count on a last element being
    // there.
    CodeEditor::CharStore empty;
    first = end = 0;
    CodeEditor::FormatPython(empty, first, end);
    EXPECT_TRUE(empty.empty());
}

// The lookup is exact and case-sensitive: "print" is on a list and "Print" is not. A word on
// neither list, the empty one included, ends with the plain class.
TEST(CodeEditorPython, CastPythonTokenKnowsOnlyItsLists)
{
    struct Case {
        const char* word;
        UILib::UISyntaxClass expected;
    };
    const Case cases[] = {{"print", UILib::UISyntaxType},     {"in", UILib::UISyntaxKeyword},
                          {"nonlocal", UILib::UISyntaxKeyword}, {"zip", UILib::UISyntaxType},
                          {"Print", UILib::UISyntaxUnquoted},  {"True", UILib::UISyntaxUnquoted},
                          {"", UILib::UISyntaxUnquoted},       {"await", UILib::UISyntaxUnquoted}};
    for (const Case& c : cases) {
        // The class is set again for each word, so a hit cannot carry over to the next one.
        UILib::UISyntaxClass cls = UILib::UISyntaxUnquoted;
        CodeEditor::CastPythonToken(c.word, cls);
        EXPECT_EQ(cls, c.expected) << c.word;
    }
    CodeEditor::InitPython();
    EXPECT_EQ(CodeEditor::OpStrength[uint8_t('(')], 100);
    EXPECT_EQ(CodeEditor::OpStrength[uint8_t('#')], 0);
    EXPECT_EQ(CodeEditor::Mask[uint8_t('}')], 16);
    EXPECT_EQ(CodeEditor::Mask[uint8_t('\t')], 4);
}

// The harness is declared before the editor, so it is built first and destroyed last, and the
// editor lives wholly inside it.
class CodeEditorTest : public ::testing::Test {
protected:
    UiHarness harness{{800.0f, 600.0f}};
    std::unique_ptr<CodeEditor> editor = std::make_unique<CodeEditor>();
    const ImRect box{10.0f, 10.0f, 700.0f, 500.0f};

    void SetUp() override { harness.SetFrameMs(0); }
    // One frame in which the editor draws (and lays its lines out on screen).
    void DrawFrame()
    {
        harness.Frame({}, [this] { editor->Draw(box); });
        harness.EndFrame();
    }
    void Focus()
    {
        // Sets the flag directly, with no click and no frame, so a test can switch focus between
        // two direct calls of the highlight pass.
        editor->CodeMap.focused = true;
    }
    std::vector<int> Marks() const
    {
        // Keeps the order of the marks: the caret's own bracket comes first, then its partner if
        // one was found.
        std::vector<int> out;
        for (const auto& mark : editor->BracketMarks)
            out.push_back(mark.first);
        return out;
    }
    void CaretAt(int caret, const std::string& text)
    {
        // The text goes in before the caret, since the caret is a position in that text. The
        // highlight pass is then called by hand, so no frame has to be drawn.
        editor->CodeMap.Set(text);
        editor->CodeMap.SetCarets({caret});
        editor->DrawCodeHighlights(editor->CodeMap.chars);
    }
};

TEST_F(CodeEditorTest, ANewEditorHasTheSchemesEntriesAndOnlyItsHighlightHook)
{
    EXPECT_EQ(editor->FontSize, 20.0f);
    EXPECT_EQ(editor->TextFormat.fonts.size(), size_t(UILib::UISyntaxClassCount));
    EXPECT_FALSE(editor->CodeMap.useModifyFunction);
    EXPECT_TRUE(editor->CodeMap.useCustomDrawBelow);
    EXPECT_TRUE(editor->CodeMap.recordActions);
    EXPECT_EQ(editor->CodeMap.mode, UILib::UITextMap::ModeCode);

    // The second call must leave the setup as it was: the nesting characters stay at four and are
    // not appended again.
    editor->SetPythonSyntax();
    editor->SetPythonSyntax();
    EXPECT_EQ(std::string(editor->CodeMap.nestChars.begin(), editor->CodeMap.nestChars.end()), "({[:");
    EXPECT_EQ(editor->CodeMap.commentPrefix, "#");
    // Setting the text is enough to classify it, because the syntax has hooked the formatter into
    // the map. No frame is drawn before the check.
    editor->CodeMap.Set("print(1)");
    EXPECT_EQ(editor->CodeMap.chars[0].style, UILib::UISyntaxType);

    // Clearing takes away the nesting characters and the formatter hook but leaves the comment
    // prefix in place.
    editor->ClearSyntax();
    EXPECT_TRUE(editor->CodeMap.nestChars.empty());
    EXPECT_EQ(editor->CodeMap.commentPrefix, "#");
    EXPECT_FALSE(editor->CodeMap.useModifyFunction);
}

TEST_F(CodeEditorTest, FocusDrawsErrorCharactersAsPlainText)
{
    const auto& infos = UILib::UILibCTX->syntaxInfos;
    const auto& editors = UILib::UILibCTX->editorInfos;
    // Without focus the error class keeps its own colour, and selection and caret take the
    // inactive ones. The font number is the base passed in plus the style of the class.
    editor->SyncFormat(45, 1.0f);
    EXPECT_EQ(editor->TextFormat.fonts[UILib::UISyntaxSheetFIError].color,
              uint32_t(infos[UILib::UISyntaxSheetFIError].color));
    EXPECT_EQ(editor->TextFormat.selectColor, uint32_t(editors[UILib::UIEditorInactiveHighlight].color));
    EXPECT_EQ(editor->TextFormat.caretColor, uint32_t(editors[UILib::UIEditorInactiveCursor].color));
    EXPECT_EQ(editor->TextFormat.fonts[UILib::UISyntaxKeyword].font, 45 + infos[UILib::UISyntaxKeyword].fontStyle);
    // The form with one argument gives the active selection colour even though the editor has no
    // focus.
    editor->SyncFormat(20.0f);
    EXPECT_EQ(editor->TextFormat.selectColor, uint32_t(editors[UILib::UIEditorActiveHighlight].color));

    Focus();
    editor->SyncFormat(45, 1.0f);
    EXPECT_EQ(editor->TextFormat.fonts[UILib::UISyntaxSheetFIError].color, editor->TextFormat.fonts[0].color);
    EXPECT_EQ(editor->TextFormat.selectColor, uint32_t(editors[UILib::UIEditorActiveHighlight].color));
}

TEST_F(CodeEditorTest, ABareCaretMarksItsBracketAndTheFirstPartnerWithoutNesting)
{
    Focus();
    // The caret at 2 stands behind the bracket at 1. The search forward stops at the first closing
    // bracket, 5, although the bracket at 3 opens in between.
    CaretAt(2, "f(g(x))");
    EXPECT_EQ(Marks(), (std::vector<int>{1, 5})) << "the inner closing bracket, not the outer one";
    EXPECT_EQ(editor->CodeMap.chars[1].style, UILib::UISyntaxBracket);

    // The same rule runs backwards: from the closing bracket at 6 the first opening one met is at
    // 3, not the one at 1.
    CaretAt(7, "f(g(x))");
    EXPECT_EQ(Marks(), (std::vector<int>{6, 3})) << "the last bracket pairs with the inner opening one";

    // With the caret at 0 no character stands before it, yet a bracket at position 0 itself is
    // marked.
    CaretAt(0, "(a");
    EXPECT_EQ(Marks(), (std::vector<int>{0})) << "no partner: only the bracket";

    CaretAt(0, "a(b)");
    EXPECT_TRUE(Marks().empty()) << "nothing before position 0";

    // Without focus, or with two carets, nothing is marked.
    editor->CodeMap.focused = false;
    CaretAt(2, "f(g(x))");
    EXPECT_TRUE(Marks().empty());
    Focus();
    // Two carets are set by hand here because CaretAt places only one.
    editor->CodeMap.Set("f(g(x))");
    editor->CodeMap.SetCarets({2, 4});
    editor->DrawCodeHighlights(editor->CodeMap.chars);
    EXPECT_TRUE(Marks().empty());
}

TEST_F(CodeEditorTest, TheNextPassRestoresMarksUnlessALayoutReclassifiedThem)
{
    Focus();
    CaretAt(2, "f(g(x))");
    // Each mark keeps the position and the class held before marking. The second mark is the
    // partner at position 5.
    const int8_t before = editor->BracketMarks[1].second;
    editor->CodeMap.chars[1].style = 5; // a new layout gave this one another class
    editor->CodeMap.SetCarets({2, 4}); // two carets: nothing is marked
    editor->DrawCodeHighlights(editor->CodeMap.chars);
    EXPECT_TRUE(Marks().empty());
    // Position 1 no longer has the bracket class, so its new class survives. Position 5 still has
    // it and gets its saved class back.
    EXPECT_EQ(editor->CodeMap.chars[1].style, 5);
    EXPECT_EQ(editor->CodeMap.chars[5].style, before);
}

TEST_F(CodeEditorTest, ASelectionFramesTheOtherVisibleOccurrences)
{
    editor->CodeMap.Set("abc def\nxy abc\nabc");
    // Occurrences are looked for in the visible lines only, so a frame has to lay the lines out
    // before the search.
    DrawFrame();
    editor->CodeMap.SetSelection({{0, 3}});
    EXPECT_EQ(editor->SelectionInstances(editor->CodeMap.chars),
              (std::vector<std::pair<int, int>>{{11, 14}, {15, 18}}));
    // The end is exclusive: the box stops at the left edge of character 14, the line feed behind
    // "abc".
    const std::vector<ImRect> boxes = editor->GetHighlightBoxes(11, 14);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_FLOAT_EQ(boxes[0].Min.x, editor->CodeMap.CharRect(11).Min.x);
    EXPECT_FLOAT_EQ(boxes[0].Max.x, editor->CodeMap.CharRect(14).Min.x);

    editor->CodeMap.Set("aaaa");
    DrawFrame();
    // With 0 to 2 selected, the match at 1 to 3 overlaps the selection and is not reported, which
    // leaves 2 to 4.
    editor->CodeMap.SetSelection({{0, 2}});
    EXPECT_EQ(editor->SelectionInstances(editor->CodeMap.chars), (std::vector<std::pair<int, int>>{{2, 4}}));

    editor->CodeMap.SetSelection({{2, 2}});
    EXPECT_TRUE(editor->SelectionInstances(editor->CodeMap.chars).empty());
}

TEST_F(CodeEditorTest, AnOccurrenceOverSeveralLinesGetsEndWholeLineAndStartBoxes)
{
    editor->CodeMap.Set("ab\ncd\nef\ngh");
    DrawFrame();
    // From "b" on line 0 to "g" on line 3.
    const std::vector<ImRect> boxes = editor->GetHighlightBoxes(1, 9);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_FLOAT_EQ(boxes[0].Min.x, editor->CodeMap.CharRect(1).Min.x);
    EXPECT_FLOAT_EQ(boxes[1].Max.x, editor->CodeMap.CharRect(9).Min.x);
    EXPECT_FLOAT_EQ(boxes[2].Min.y, editor->CodeMap.LinePosY(1));
    EXPECT_FLOAT_EQ(boxes[3].Min.y, editor->CodeMap.LinePosY(2));
}

TEST_F(CodeEditorTest, DrawFillsTheBackgroundOnlyForANonWhiteScheme)
{
    auto& background = UILib::UILibCTX->editorInfos[UILib::UIEditorNotebookBackground].color;
    background = 0xFFFFFF;
    // This frame only shows that the editor draws something. The vertex count for the white scheme
    // is taken from the next one.
    const size_t plain = UiHarness::Commands(harness.Frame({}, [this] { editor->Draw(box); })).size();
    harness.EndFrame();
    std::vector<tarvo::test::UiDrawnCommand> white = UiHarness::Commands(harness.Frame({}, [this] {
        editor->Draw(box);
    }));
    harness.EndFrame();
    size_t whiteVerts = 0;
    for (const auto& c : white)
        whiteVerts += c.vertices.size();
    // Only the colour differs from the white frame, so the extra vertices can come from the
    // background alone: two triangles of three.
    background = 0x202020;
    size_t darkVerts = 0;
    for (const auto& c : UiHarness::Commands(harness.Frame({}, [this] { editor->Draw(box); })))
        darkVerts += c.vertices.size();
    harness.EndFrame();
    EXPECT_GT(plain, 0u);
    EXPECT_EQ(darkVerts, whiteVerts + 6) << "one filled rectangle more";
}

} // namespace
