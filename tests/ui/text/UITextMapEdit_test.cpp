// UITextMap editing: caret and selection setters, insertion and removal with
// several carets, recorded undo and redo, code-mode indentation, quote and
// bracket pairing, and search.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ui/text/UITextMap.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;
using Map = UITextMap;
using Pairs = std::vector<std::pair<int, int>>;

// Builds small UITextMap objects and checks text, carets and recorded steps after each editing
// call. Selections go in as (anchor, caret) pairs and are kept with an ordered start and end, so a
// backward selection can be told only by its anchor or caretAtEnd. Positions are indices into
// chars, which ends with one extra sentinel, so a caret may stand at the text length.
// InsertOrReplace acts on the selections set before it, and the undo test replays the action lists
// that recording left in the map.
UITextFormat Format(UITextWrap wrap = UITextWrapNone)
{
    UITextFormat f;
    f.wrap = wrap;
    return f;
}

// Wide enough that the short texts here need no second line for width; the one test about wrapping
// brings its own narrow rectangle.
const ImRect kRect(0, 0, 400, 300);

// Caret positions of all selections, in list order.
std::vector<int> Carets(const Map& m)
{
    std::vector<int> out;
    for (const Map::SelectionData& s : m.selections)
        out.push_back(s.Caret());
    return out;
}

// The tests do not touch harness_, but as a fixture member it is built before each test body and
// outlives the maps, which are locals.
class TextMapEdit : public ::testing::Test {
protected:
    UiHarness harness_;
};

TEST_F(TextMapEdit, SettersClampAndOrder)
{
    Map m(Map::ModeEdit, "hello world", Format(), kRect);
    // The text has 11 characters, so -5 is raised to 0 and 100 lowered to 11, the sentinel's
    // index.
    m.SetCarets({-5, 100});
    EXPECT_EQ(Carets(m), (std::vector<int>{0, 11}));
    // Anchor 8 and caret 3 make a backward selection: start and end are put in order, and
    // caretAtEnd false says that the caret is at the start.
    m.SetSelection({{8, 3}});
    ASSERT_EQ(m.selections.size(), 1u);
    EXPECT_EQ(m.selections[0].anchor, 8);
    EXPECT_EQ(m.selections[0].start, 3);
    EXPECT_EQ(m.selections[0].end, 8);
    EXPECT_FALSE(m.selections[0].caretAtEnd);
    EXPECT_EQ(m.selections[0].Caret(), 3);
    m.SetSelection({{4, 4}});
    EXPECT_FALSE(m.selections[0].caretAtEnd);
    EXPECT_EQ(m.GetSelection(), (Pairs{{4, 4}}));
}

TEST_F(TextMapEdit, InsertAtEveryCaret)
{
    struct Case {
        const char* name;
        std::string text;
        Pairs selections; // (anchor, caret)
        std::string typed;
        std::string result;
        std::vector<int> carets;
    };
    // A caret moves by the insertions at or before it: typing "XY" at 1 and 3 leaves carets at
    // 1+2=3 and 3+2+2=7. Results keep the order in which the selections were given, hence {5, 2},
    // and carets that meet on one index become one.
    const std::vector<Case> cases = {
        {"two carets", "abcdef", {{1, 1}, {3, 3}}, "XY", "aXYbcXYdef", {3, 7}},
        {"carets given in descending order", "abcdef", {{3, 3}, {1, 1}}, "X", "aXbcXdef", {5, 2}},
        {"replaces selections", "hello world", {{0, 5}}, "bye", "bye world", {3}},
        {"empty text only removes", "hello world", {{5, 11}}, "", "hello", {5}},
        {"two selections collapsing onto one index", "abcdef", {{1, 3}, {3, 5}}, "", "af", {1}},
        {"at the end sentinel", "ab", {{2, 2}}, "c", "abc", {3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m(Map::ModeEdit, c.text, Format(), kRect);
        m.SetSelection(c.selections);
        m.InsertOrReplace(c.typed);
        EXPECT_EQ(m.GetText(), c.result);
        EXPECT_EQ(Carets(m), c.carets);
        // One call counts as one change, however many carets it served.
        EXPECT_EQ(m.changed, 1);
    }
}

TEST_F(TextMapEdit, RemoveSelectionsReturnsEachIndexOnce)
{
    Map m(Map::ModeEdit, "abcdef", Format(), kRect);
    // The two ranges touch at 3 and the bare caret stands at the end of the second, so once 1 to 5
    // is gone all three fall on index 1.
    m.SetSelection({{1, 3}, {3, 5}, {5, 5}});
    const std::vector<int> carets = m.RemoveSelectionFromText();
    EXPECT_EQ(carets, (std::vector<int>{1}));
    // No layout yet: the characters are gone, the caller lays out.
    EXPECT_EQ(m.chars.size(), 3u);
}

TEST_F(TextMapEdit, UndoAndRedoOfRecordedSteps)
{
    Map m(Map::ModeEdit, "hello world", Format(), kRect);
    // The second selection runs backward over "wo", so both its range and its direction have to
    // come back on undo.
    m.SetSelection({{0, 5}, {8, 6}});
    // Recording is switched on after the selection is set, so the starting selection is not part
    // of the recorded steps.
    m.recordActions = true;
    m.InsertOrReplace("X");
    EXPECT_EQ(m.GetText(), "X Xrld");
    // Removal, insertion and the caret change.
    ASSERT_EQ(m.doActions.size(), 3u);
    ASSERT_EQ(m.undoActions.size(), 3u);
    EXPECT_TRUE(m.pendingDo.actions.empty());
    // Copies, so that the replay works from lists that do not change with the map's own.
    const std::vector<Map::ActionData> redo = m.doActions, undo = m.undoActions;
    const std::vector<int> after = Carets(m);

    m.ExecuteUndoActions(undo);
    EXPECT_EQ(m.GetText(), "hello world");
    ASSERT_EQ(m.selections.size(), 2u);
    EXPECT_EQ(m.GetSelection(), (Pairs{{0, 5}, {6, 8}}));
    // GetSelection gives only ordered pairs, so {6, 8} alone would not show that the anchor is
    // back at 8.
    EXPECT_EQ(m.selections[1].anchor, 8);
    EXPECT_FALSE(m.selections[1].caretAtEnd);

    m.ExecuteDoActions(redo);
    EXPECT_EQ(m.GetText(), "X Xrld");
    EXPECT_EQ(Carets(m), after);
    // Replaying records nothing.
    EXPECT_EQ(m.doActions.size(), 3u);
}

TEST_F(TextMapEdit, ReplaySkipsActionsBeyondTheText)
{
    Map m(Map::ModeEdit, "ab", Format(), kRect);
    Map::ActionData step;
    // A step pairs a range to erase with no characters, or an index and -1 with the characters to
    // insert. Both indices lie outside "ab", so neither action may touch the text, and the caret 9
    // is clamped to 2.
    step.actions.push_back({10, 20, {}});                  // erase past the end
    step.actions.push_back({50, -1, {Map::CharData{'x'}}}); // insert past the end
    step.selections.push_back({9, 9, 9, true});
    m.ExecuteDoActions({step});
    EXPECT_EQ(m.GetText(), "ab");
    EXPECT_EQ(Carets(m), (std::vector<int>{2}));
}

TEST_F(TextMapEdit, MultiInsertAppliesInAscendingOrder)
{
    Map m(Map::ModeEdit, "one two three", Format(), kRect);
    m.SetCarets({13});
    // Every range refers to the text before the call. Given last to first, they must still not
    // shift one another.
    std::vector<std::tuple<int, int, std::string>> edits = {{8, 13, "3"}, {4, 7, "2"}, {0, 3, "1"}};
    m.MultiInsertOrReplace(edits);
    EXPECT_EQ(m.GetText(), "1 2 3");
    EXPECT_EQ(std::get<0>(edits[0]), 0); // sorted in place
    // The caret at 13 moves back by what the replacements before it removed: 13-2-2-4=5.
    EXPECT_EQ(Carets(m), (std::vector<int>{5}));
    std::vector<std::tuple<int, int, std::string>> none;
    m.MultiInsertOrReplace(none);
    EXPECT_EQ(m.GetText(), "1 2 3");
}

TEST_F(TextMapEdit, NestedNewlineKeepsIndentation)
{
    struct Case {
        const char* name;
        std::string text;
        int caret;
        std::string result;
    };
    const std::vector<Case> cases = {
        {"after a colon one level deeper", "    if x:", 9, "    if x:\n    \t"},
        {"tabs are kept", "\t\tx = 1", 7, "\t\tx = 1\n\t\t"},
        {"a blank line keeps what stands before the caret", "  ", 2, "  \n  "},
        {"at the text start only the break", "x", 0, "\nx"},
        {"after an opening bracket", "f(", 2, "f(\n\t"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m(Map::ModeCode, c.text, Format(), kRect);
        // A line whose last character before the caret is one of these gets one tab more than its
        // own indentation.
        m.nestChars = {'(', '{', '[', ':'};
        m.SetCarets({c.caret});
        m.NestNewline();
        EXPECT_EQ(m.GetText(), c.result);
        // Whatever is added stands before the caret, so the caret moves by the growth of the text:
        // "    if x:" grows by 6, from 9 to 15.
        EXPECT_EQ(Carets(m), (std::vector<int>{c.caret + int(c.result.size() - c.text.size())}));
    }
}

TEST_F(TextMapEdit, TabIndentWritesTabs)
{
    struct Case {
        const char* name;
        std::string text;
        Pairs selections;
        bool indent;
        std::string result;
    };
    // The results fit steps of four columns: six spaces go up to eight, two tabs, or down to four,
    // one tab. In the last case the selection ends at index 5, before the first character of "c",
    // and that line is indented too.
    const std::vector<Case> cases = {
        {"six spaces indented", "      x", {{7, 7}}, true, "\t\tx"},
        {"six spaces unindented", "      x", {{7, 7}}, false, "\tx"},
        {"nothing to unindent", "x", {{1, 1}}, false, "x"},
        {"every selected line", "a\n\tb\nc", {{0, 5}}, true, "\ta\n\t\tb\n\tc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m(Map::ModeCode, c.text, Format(), kRect);
        m.SetSelection(c.selections);
        m.TabIndent(c.indent);
        EXPECT_EQ(m.GetText(), c.result);
    }
    // A caret at a line's first character stays on that line.
    Map m(Map::ModeCode, "a\n    b", Format(), kRect);
    // Index 2 is the first of the four spaces removed. The caret must stay at 2 and not slip back
    // over the line break to 1.
    m.SetCarets({2});
    m.TabIndent(false);
    EXPECT_EQ(m.GetText(), "a\nb");
    EXPECT_EQ(Carets(m), (std::vector<int>{2}));
}

TEST_F(TextMapEdit, QuotesAndBracketsPair)
{
    Map m(Map::ModeCode, "ab", Format(), kRect);
    m.SetCarets({2});
    m.QuoteSelection('"');
    // The caret lands between the pair, at 3, so the same key can next step over the closing quote
    // to 4.
    EXPECT_EQ(m.GetText(), "ab\"\"");
    EXPECT_EQ(Carets(m), (std::vector<int>{3}));
    m.QuoteSelection('"'); // steps over the closing quote
    EXPECT_EQ(m.GetText(), "ab\"\"");
    EXPECT_EQ(Carets(m), (std::vector<int>{4}));
    m.QuoteSelection('\''); // the single quote is never paired
    EXPECT_EQ(m.GetText(), "ab\"\"'");

    Map b(Map::ModeCode, "f word", Format(), kRect);
    b.SetSelection({{2, 6}});
    b.BracketSelection('(');
    EXPECT_EQ(b.GetText(), "f (word)");
    // With a selection the caret ends behind the closer: "f (word)" has 8 characters.
    EXPECT_EQ(Carets(b), (std::vector<int>{8}));
    b.SetCarets({1});
    b.BracketSelection('[');
    EXPECT_EQ(b.GetText(), "f[] (word)");
    EXPECT_EQ(Carets(b), (std::vector<int>{2}));
    b.BracketSelection(']'); // steps over the inserted closer
    EXPECT_EQ(b.GetText(), "f[] (word)");
    EXPECT_EQ(Carets(b), (std::vector<int>{3}));
    // The caret is at 3, where a space follows, so there is no matching closer to step over.
    b.BracketSelection(')'); // nothing to step over: inserted
    EXPECT_EQ(b.GetText(), "f[]) (word)");

    Map q(Map::ModeCode, "x = y", Format(), kRect);
    q.SetSelection({{4, 5}});
    q.QuoteSelection('"');
    EXPECT_EQ(q.GetText(), "x = \"y\"");
    EXPECT_EQ(Carets(q), (std::vector<int>{7}));
}

TEST_F(TextMapEdit, Matches)
{
    struct Case {
        const char* name;
        std::string text;
        std::string term;
        bool matchCase;
        int from, to;
        Pairs matches;
    };
    // Pairs are start and exclusive end. The limits -1 and -1 search the whole text, and a window
    // may be given with its larger end first: 5 and 3 find only the match at 3 to 5.
    const std::vector<Case> cases = {
        {"ignoring case", "Ab aB ab", "ab", false, -1, -1, {{0, 2}, {3, 5}, {6, 8}}},
        {"matching case", "Ab aB ab", "ab", true, -1, -1, {{6, 8}}},
        {"never overlapping", "aaaa", "aa", true, -1, -1, {{0, 2}, {2, 4}}},
        {"empty term", "aaaa", "", true, -1, -1, {}},
        {"inside a window", "ab ab ab", "ab", true, 5, 3, {{3, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Map m(Map::ModeEdit, c.text, Format(), kRect);
        EXPECT_EQ(m.GetMatches(c.term, c.matchCase, c.from, c.to), c.matches);
    }
    // A match broken by an inserted hyphen is still found.
    Map wrapped(Map::ModeEdit, "abcdefghij", Format(UITextWrapWord), ImRect(0, 0, 35, 100));
    // The pair counts positions in the map, not letters: three letters and the inserted hyphen
    // span 3 to 7.
    EXPECT_EQ(wrapped.GetMatches("def", true, -1, -1), (Pairs{{3, 7}}));
}

TEST_F(TextMapEdit, SelectedLines)
{
    Map m(Map::ModeEdit, "a\nb\nc\nd", Format(), kRect);
    m.SetSelection({{6, 4}, {0, 1}, {2, 2}});
    EXPECT_EQ(m.GetSelectedLines(), (std::vector<int>{0, 1, 2, 3}));
}

} // namespace
