// UITextMap incremental layout: after every edit the map must be exactly what
// a full layout of the same characters gives, whatever the edit sequence,
// mode, wrap or restyling; and the restyling hook hears only the changed range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ui/support/UiHarness.h"
#include "ui/text/UITextMap.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;
using Map = UITextMap;

// Digits are drawn half as large again: lines then differ in height and width.
void Restyle(Map::CharStore& chars, int first, int end)
{
    // The last entry of chars is the sentinel and is left alone, hence the i + 1. A '-' with
    // textIndex -1 was inserted by wrapping and keeps the style it has; a typed '-' has a text
    // index and is styled like other characters.
    for (int i = first; i < end && i + 1 < int(chars.size()); ++i)
        if (chars[size_t(i)].textIndex != -1 || chars[size_t(i)].ch != '-')
            chars[size_t(i)].style = int8_t(chars[size_t(i)].ch >= '0' && chars[size_t(i)].ch <= '9' ? 1 : 0);
}

std::string RandomText(std::mt19937& rng, int maxLength)
{
    // Repeated letters and spaces set the odds: enough breaks and spaces to form lines and wrap
    // points, digits for the large style, and '(' and ':' for nested indentation.
    static const char alphabet[] = "abcdefghij     \n\n\r\t0123456789xxxxxxxxxxxxxx.:(";
    const int n = std::uniform_int_distribution<int>(0, maxLength)(rng);
    std::string s;
    // The distribution includes its upper bound, and sizeof counts the closing zero, so minus 2
    // gives the index of the last real character.
    for (int i = 0; i < n; ++i)
        s.push_back(alphabet[std::uniform_int_distribution<size_t>(0, sizeof(alphabet) - 2)(rng)]);
    return s;
}

// Compares every laid-out field of the incremental map with a full layout of
// a copy of it.
::testing::AssertionResult SameAsFullLayout(const Map& incremental)
{
    // The copy starts from the same characters, styles and selections, and only the copy is laid
    // out again; the map under test goes on with its incremental state, so an error can still
    // build up over later steps.
    Map full = incremental;
    full.RebuildTextMap();
    if (full.chars.size() != incremental.chars.size())
        return ::testing::AssertionFailure()
               << "character count " << incremental.chars.size() << ", full layout " << full.chars.size();
    for (size_t i = 0; i < full.chars.size(); ++i) {
        const Map::CharData& a = incremental.chars[i];
        const Map::CharData& b = full.chars[i];
        // Floats are compared exactly on purpose: an incremental layout has to reach the same
        // bits, not merely something close.
        if (a.ch != b.ch || a.style != b.style || a.x != b.x || a.width != b.width || a.textIndex != b.textIndex ||
            incremental.LineOf(int(i)) != full.LineOf(int(i)))
            return ::testing::AssertionFailure()
                   << "character " << i << " of " << full.chars.size() << ": ch " << int(a.ch) << "/" << int(b.ch)
                   << " style " << int(a.style) << "/" << int(b.style) << " x " << a.x << "/" << b.x << " width "
                   << a.width << "/" << b.width << " textIndex " << a.textIndex << "/" << b.textIndex << " line "
                   << incremental.LineOf(int(i)) << "/" << full.LineOf(int(i));
    }
    if (full.lines.size() != incremental.lines.size())
        return ::testing::AssertionFailure()
               << "line count " << incremental.lines.size() << ", full layout " << full.lines.size();
    for (size_t l = 0; l < full.lines.size(); ++l) {
        const Map::LineData& a = incremental.lines[l];
        const Map::LineData& b = full.lines[l];
        if (a.y != b.y || a.height != b.height || a.width != b.width || a.first != b.first || a.count != b.count)
            return ::testing::AssertionFailure()
                   << "line " << l << ": y " << a.y << "/" << b.y << " height " << a.height << "/" << b.height
                   << " width " << a.width << "/" << b.width << " first " << a.first << "/" << b.first << " count "
                   << a.count << "/" << b.count;
    }
    // The table read as a whole: lines cover the characters in order, each
    // top is the one before plus its height, and every character's line is
    // the one whose range holds it.
    int next = 0;
    for (size_t l = 0; l < incremental.lines.size(); ++l) {
        const Map::LineData d = incremental.lines[l];
        if (d.first != next)
            return ::testing::AssertionFailure() << "line " << l << " starts at " << d.first << ", not " << next;
        if (l > 0) {
            const Map::LineData p = incremental.lines[l - 1];
            // A tolerance is needed here, unlike above, because adding p.y and p.height in float
            // rounds once more. It grows with the top: at 2000 it is 2, at 1 or less it is 0.001.
            if (std::fabs(d.y - (p.y + p.height)) > 1e-3f * std::max(1.0f, d.y))
                return ::testing::AssertionFailure() << "line " << l << " top " << d.y << " after " << p.y << "+"
                                                     << p.height;
        }
        for (int i = d.first; i < d.first + d.count; ++i)
            if (incremental.LineOf(i) != int(l))
                return ::testing::AssertionFailure() << "character " << i << " on line " << incremental.LineOf(i)
                                                     << ", its line is " << l;
        next = d.first + d.count;
    }
    // Without this a table that stops early would pass the loop above; the count includes the
    // sentinel.
    if (next != int(incremental.chars.size()))
        return ::testing::AssertionFailure() << "the lines cover " << next << " of " << incremental.chars.size();
    // These are kept for the map as a whole, so an edit that removes the widest or tallest line
    // has to find the new extreme.
    if (full.textWidth != incremental.textWidth || full.textHeight != incremental.textHeight ||
        full.lineCount != incremental.lineCount || full.minLineHeight != incremental.minLineHeight ||
        full.maxLineHeight != incremental.maxLineHeight)
        return ::testing::AssertionFailure() << "text size or line heights differ";
    if (full.rect.Min.x != incremental.rect.Min.x || full.rect.Max.y != incremental.rect.Max.y)
        return ::testing::AssertionFailure() << "fitted rectangle differs";
    // Selections are indices into chars, and wrapping adds or drops hyphens there, so a new layout
    // can shift them even where the text stays the same.
    if (full.GetSelection() != incremental.GetSelection())
    {
        auto r = ::testing::AssertionFailure() << "selections differ:";
        for (auto [a, b] : incremental.GetSelection())
            r << " " << a << "-" << b;
        r << " / full";
        for (auto [a, b] : full.GetSelection())
            r << " " << a << "-" << b;
        return r;
    }
    return ::testing::AssertionSuccess();
}

// One combination of mode, wrap and restyling; name becomes part of the test's name and must be
// unique among the configs.
struct Config {
    const char* name;
    Map::ModeType mode;
    UITextWrap wrap;
    bool restyle;
    // Font scale of the digits, used only where restyle is set. The default lets most configs
    // leave it out.
    float digitScale = 1.5f;
};

class TextMapIncremental : public ::testing::TestWithParam<Config> {
protected:
    UiHarness harness_;
};

TEST_P(TextMapIncremental, RandomEditsLayOutAsAFullLayoutDoes)
{
    const Config& c = GetParam();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The seed drives both the starting text and the edits, so the seed and step in a failure
        // message lead back to the same sequence.
        std::mt19937 rng(seed);
        UITextFormat format;
        format.wrap = c.wrap;
        // A scale such as 1.1 gives heights whose float sums round: tops must
        // still come out as a full layout's, whichever lines an edit replaced.
        format.fonts = {UIFontData{0, 1.0f, 0}, UIFontData{0, c.digitScale, 0}};
        // The width changes with the seed, from 97 to 174, so the wrapped modes break their lines
        // at different places.
        Map m(c.mode, RandomText(rng, 300), format, ImRect(0, 0, 90 + float(seed * 7), 400));
        m.nestChars = {':', '('};
        // The undo and redo cases below take their steps from these records.
        m.recordActions = true;
        if (c.restyle) {
            // This hook restyles just the range it is given and leaves first and end as they are.
            m.ModifyFunction = [](Map::CharStore& chars, int& first, int& end) {
                Restyle(chars, first, end);
            };
            m.useModifyFunction = true;
            // The constructor laid the text out before the hook was set. Without this pass the old
            // digits would keep the small style, and the first comparison with a full layout would
            // fail.
            m.RebuildTextMap();
        }
        std::vector<Map::ActionData> undo, redo;
        // Both ends are included. A negative bound is raised to 0, since the distribution requires
        // its lower bound not to exceed the upper.
        auto pick = [&](int hi) { return std::uniform_int_distribution<int>(0, std::max(0, hi))(rng); };
        for (int step = 0; step < 80; ++step) {
            // Index of the sentinel and so the last valid caret position. It is taken anew for
            // each step because the step before may have changed the count.
            const int top = int(m.chars.size()) - 1;
            const int op = pick(9);
            std::string what;
            switch (op) {
            case 0: case 1: { // typing at one or more carets
                std::vector<int> carets;
                // One to three carets, which may coincide.
                for (int k = pick(2); k >= 0; --k)
                    carets.push_back(pick(top));
                m.SetCarets(carets);
                what = "type";
                m.InsertOrReplace(RandomText(rng, 3));
                break;
            }
            case 2: { // paste over a selection
                // a may lie behind b, so backward and empty selections are pasted over too.
                const int a = pick(top), b = pick(top);
                m.SetSelection({{a, b}});
                what = "paste";
                m.InsertOrReplace(RandomText(rng, 60));
                break;
            }
            case 3: { // delete selections
                // The two ranges may overlap or touch, and the carets left behind may fall
                // together.
                m.SetSelection({{pick(top), pick(top)}, {pick(top), pick(top)}});
                what = "delete";
                m.InsertOrReplace("");
                break;
            }
            case 4: { // several edits at once
                std::vector<std::tuple<int, int, std::string>> edits;
                for (int k = pick(3); k >= 0; --k) {
                    const int a = pick(top);
                    // Ranges of up to four characters, cut off at the sentinel. They come in
                    // random order and may overlap.
                    edits.emplace_back(a, std::min(top, a + pick(4)), RandomText(rng, 5));
                }
                what = "multi";
                m.MultiInsertOrReplace(edits);
                break;
            }
            case 5: // Enter with indentation, indenting lines
                m.SetCarets({pick(top)});
                what = "nest";
                if (pick(1))
                    m.NestNewline();
                else
                    m.TabIndent(pick(1) == 1);
                break;
            case 6: case 7: // undo the steps recorded so far
                what = "undo";
                if (!m.undoActions.empty()) {
                    // Everything recorded since the last clearing is undone in one go. The lists
                    // are emptied first, so a later undo cannot take the same steps back twice.
                    undo = m.undoActions;
                    redo = m.doActions;
                    m.undoActions.clear();
                    m.doActions.clear();
                    m.ExecuteUndoActions(undo);
                }
                break;
            default: // redo what was undone last
                what = "redo";
                // Other edits may have come between the undo and this redo, so the actions can
                // meet a different text. The test asks only that the layout agrees with a full
                // one, not that the old text returns.
                if (!redo.empty()) {
                    m.ExecuteDoActions(redo);
                    redo.clear();
                    // Steps recorded before the redo no longer fit the text it leaves, so they are
                    // dropped.
                    m.undoActions.clear();
                    m.doActions.clear();
                }
                break;
            }
            // Checked after each step, so a failure names the edit that caused it, not one many
            // steps later.
            ASSERT_TRUE(SameAsFullLayout(m)) << "after step " << step << " (" << what << ")";
        }
    }
}

// Restyled configs mix line heights, and the wrapped ones also make a line's breaks depend on the
// styles. The scales 1.1 and 1.3 have no exact float form, so their tops show whether sums are
// rounded the same way.
INSTANTIATE_TEST_SUITE_P(
    ModesAndWraps, TextMapIncremental,
    ::testing::Values(Config{"EditUnwrapped", Map::ModeEdit, UITextWrapNone, false},
                      Config{"EditWordWrap", Map::ModeEdit, UITextWrapWord, false},
                      Config{"EditCharWrap", Map::ModeEdit, UITextWrapChar, false},
                      Config{"CodeRestyled", Map::ModeCode, UITextWrapNone, true},
                      Config{"CodeRestyledOddScale", Map::ModeCode, UITextWrapNone, true, 1.1f},
                      Config{"EditWordWrapRestyledOddScale", Map::ModeEdit, UITextWrapWord, true, 1.3f},
                      Config{"CodeWordWrapRestyled", Map::ModeCode, UITextWrapWord, true},
                      Config{"ReadOnlyCharWrapRestyled", Map::ModeReadOnly, UITextWrapChar, true},
                      Config{"SingleLine", Map::ModeSingleLine, UITextWrapNone, true},
                      Config{"Label", Map::ModeLabel, UITextWrapWord, false}),
    [](const ::testing::TestParamInfo<Config>& info) { return std::string(info.param.name); });

// A fixture without a parameter, since TextMapIncremental expects a Config for each test.
class TextMapRestyleRange : public ::testing::Test {
protected:
    UiHarness harness_;
};

// A keystroke in a long code text tells the hook only about the changed
// characters, and a hook that widens the range gets the wider range laid out.
TEST_F(TextMapRestyleRange, HookHearsTheChangedRangeAndMayWidenIt)
{
    std::string text;
    // Long enough that a layout from the start would report a range quite unlike the few
    // characters typed.
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\n";
    UITextFormat format;
    format.fonts = {UIFontData{0, 1.0f, 0}, UIFontData{0, 2.0f, 0}};
    Map m(Map::ModeCode, text, format, ImRect(0, 0, 400, 300));
    std::vector<std::pair<int, int>> heard;
    bool widen = false;
    m.ModifyFunction = [&](Map::CharStore& chars, int& first, int& end) {
        // Recorded before any widening, so heard holds the range as the map reported it.
        heard.emplace_back(first, end);
        if (widen) {
            // Everything after the edit turns large, as an opened quote would.
            for (size_t i = size_t(first); i + 1 < chars.size(); ++i)
                chars[i].style = 1;
            // The map reads end back after the call. The sentinel stays outside the range, as in
            // the loop above.
            end = int(chars.size()) - 1;
        }
    };
    m.useModifyFunction = true;
    const int at = int(text.size()) / 2;
    m.SetCarets({at});
    // Drops anything heard while the map was being set up, so the count below belongs to the
    // insertion alone.
    heard.clear();
    m.InsertOrReplace("ab");
    ASSERT_EQ(heard.size(), 1u);
    // Two characters typed at the middle give exactly [at, at + 2). This is checked before the
    // comparison below, because a full layout of the copy can call the hook again.
    EXPECT_EQ(heard[0], std::make_pair(at, at + 2));
    EXPECT_TRUE(SameAsFullLayout(m));

    widen = true;
    m.SetCarets({at});
    m.InsertOrReplace("\"");
    // The last line lies about a thousand lines behind the edit and the first one before it, so
    // the double height shows that the whole widened range was laid out.
    EXPECT_FLOAT_EQ(m.lines.back().height, 2.0f * m.lines.front().height);
    // The copy's hook refers to the same flag. Left on, a full layout would enlarge the text
    // before the edit as well, and the two maps would differ for that reason alone.
    widen = false;
    EXPECT_TRUE(SameAsFullLayout(m));
}

} // namespace
