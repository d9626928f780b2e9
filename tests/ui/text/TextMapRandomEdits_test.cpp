// TextMap edits as their owners apply them, at random: the text that
// UITextFromTM makes is always the old text with the flagged bytes replaced,
// carets land after what they typed, and the map laid out again from that
// text keeps the layout's invariants (one cell per byte in order, lines that
// cover the cells, one height per line).
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ui/text/TextMap.h"
#include "ui/support/UiHarness.h"

namespace text_map_random_edits_test {

using namespace UILib;
using tarvo::test::UiHarness;

std::string RandomBytes(std::mt19937& rng, int maxLength)
{
    static const char alphabet[] = "abc de  fgh\n\n\t:(xyzxyz";
    const int n = std::uniform_int_distribution<int>(0, maxLength)(rng);
    std::string s;
    for (int i = 0; i < n; ++i)
        s.push_back(alphabet[std::uniform_int_distribution<size_t>(0, sizeof(alphabet) - 2)(rng)]);
    return s;
}

::testing::AssertionResult LaidOutFrom(const TextMap& m, const std::string& text)
{
    const int n = int(text.size());
    if (n == 0)
        return m.chars.empty() && m.lineCount == 0 && m.lines.size() == 1
                   ? ::testing::AssertionSuccess()
                   : ::testing::AssertionFailure() << "an empty text has cells or lines";
    if (int(m.chars.size()) != n + 1)
        return ::testing::AssertionFailure() << m.chars.size() << " cells for " << n << " bytes";
    for (int i = 0; i <= n; ++i) {
        const CharCell& c = m.chars[size_t(i)];
        const bool end = i == n;
        if (c.index != i || c.sourceIndex != i || c.ch != (end ? 0 : text[size_t(i)]) ||
            c.kind != (end ? 2 : text[size_t(i)] == '\n' ? 1 : 0))
            return ::testing::AssertionFailure() << "cell " << i << " does not stand for its byte";
    }
    // Lines follow each other without gaps and hold cells of one top each.
    int next = 0;
    for (size_t l = 0; l < m.lines.size(); ++l) {
        const auto [first, last] = m.lines[l];
        if (first != next || last < first || last > n)
            return ::testing::AssertionFailure() << "line " << l << " {" << first << ", " << last << "} after "
                                                 << next;
        for (int i = first + 1; i <= std::min(last, n - 1); ++i)
            if (m.chars[size_t(i)].y != m.chars[size_t(first)].y || m.chars[size_t(i)].x < m.chars[size_t(i - 1)].x)
                return ::testing::AssertionFailure() << "cell " << i << " leaves its line " << l;
        next = last + 1;
        if (last == n)
            break;
    }
    if (m.lines.back()[1] != n)
        return ::testing::AssertionFailure() << "the last line ends at " << m.lines.back()[1];
    if (m.textHeight != float(m.lineCount) * m.lineHeight)
        return ::testing::AssertionFailure() << "text height " << m.textHeight;
    return ::testing::AssertionSuccess();
}

class TextMapRandomEdits : public ::testing::TestWithParam<bool> {
protected:
    UiHarness harness_;
};

TEST_P(TextMapRandomEdits, AppliedEditsMatchTheSameEditOnTheString)
{
    const bool wrap = GetParam();
    for (unsigned seed = 1; seed <= 15; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int hi) { return std::uniform_int_distribution<int>(0, std::max(0, hi))(rng); };
        TextFormat format;
        format.wrap = wrap;
        format.alignX = float(pick(2)) * 0.5f;
        format.alignY = float(pick(2)) * 0.5f;
        const ImRect rect(10, 20, 10 + 40.0f + float(pick(100)), 120);
        std::string text = RandomBytes(rng, 80);
        std::string model = text;
        TextMap m = UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {2, 2}, format, 1.0f);
        ASSERT_TRUE(LaidOutFrom(m, text));
        for (int step = 0; step < 60; ++step) {
            const int n = int(text.size());
            std::string typed = RandomBytes(rng, 4);
            int a = pick(n), b = pick(n);
            if (pick(1) == 0)
                b = a; // mostly carets, as typing goes
            if (a > b)
                std::swap(a, b);
            if (!m.chars.empty()) {
                // The key handler's flags: the selected bytes dropped, the
                // typed text before the cell after them.
                for (int i = a; i < b; ++i)
                    m.chars[size_t(i)].dropped = 1;
                m.chars[size_t(b)].insertPoint = 1;
            }
            m.selections = {UITextSelection{a, b, a, b, 0, true}};
            m.caretShift = a == b ? int(typed.size()) : 0;
            const std::string typedBefore = typed;
            text = UITextFromTM(m, typed, text, 0);
            model = model.substr(0, size_t(a)) + typedBefore + model.substr(size_t(b));
            ASSERT_EQ(text, model) << "step " << step << ": typing \"" << typedBefore << "\" over " << a << "-"
                                   << b;
            if (a == b && !text.empty())
                ASSERT_EQ(m.selections.front().caret, a + int(typedBefore.size())) << "step " << step;
            const auto selections = m.selections;
            m = UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {2, 2}, format, 1.0f);
            m.selections = selections;
            ASSERT_TRUE(LaidOutFrom(m, text)) << "step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(WrapOffAndOn, TextMapRandomEdits, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Wrapped" : "Unwrapped");
                         });

} // namespace text_map_random_edits_test

namespace text_map_edit_in_place_test {

using namespace UILib;
using text_map_random_edits_test::RandomBytes;
using tarvo::test::UiHarness;

// Every laid-out part of the two maps, cell by cell and line by line.
::testing::AssertionResult SameLayout(const TextMap& got, const TextMap& whole)
{
    if (got.chars.size() != whole.chars.size())
        return ::testing::AssertionFailure() << got.chars.size() << " cells, laid out whole " << whole.chars.size();
    for (size_t i = 0; i < got.chars.size(); ++i) {
        const CharCell& a = got.chars[i];
        const CharCell& b = whole.chars[i];
        if (a.index != b.index || a.sourceIndex != b.sourceIndex || a.ch != b.ch || a.x != b.x || a.y != b.y ||
            a.width != b.width || a.kind != b.kind || a.insertPoint != b.insertPoint || a.dropped != b.dropped)
            return ::testing::AssertionFailure() << "cell " << i << ": index " << a.index << " x " << a.x << " y "
                                                 << a.y << ", laid out whole index " << b.index << " x " << b.x
                                                 << " y " << b.y;
    }
    if (got.lines != whole.lines)
        return ::testing::AssertionFailure() << "the line tables differ (" << got.lines.size() << " and "
                                             << whole.lines.size() << " lines)";
    if (got.lineWidths != whole.lineWidths)
        return ::testing::AssertionFailure() << "the line widths differ";
    if (got.lineCount != whole.lineCount || got.maxLineWidth != whole.maxLineWidth ||
        got.minLineX != whole.minLineX || got.textTop != whole.textTop || got.textHeight != whole.textHeight)
        return ::testing::AssertionFailure() << "lines " << got.lineCount << "/" << whole.lineCount << ", widest "
                                             << got.maxLineWidth << "/" << whole.maxLineWidth << ", left "
                                             << got.minLineX << "/" << whole.minLineX << ", top " << got.textTop
                                             << "/" << whole.textTop;
    return ::testing::AssertionSuccess();
}

struct EditCase {
    const char* name;
    bool wrap;
    float alignX;
    float alignY;
    int carets; // edits made at once, one per caret or selection
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class TextMapEditInPlace : public ::testing::TestWithParam<EditCase> {
protected:
    UiHarness harness_;
};

// Random typing, deleting and replacing over selections, newlines included,
// applied in place: the text is the same edit made on a plain string, and the
// map, once its stale cells are settled, is the map laid out whole from that
// text. The map itself is settled only now and then, so that stale ranges
// left by one edit meet the next.
TEST_P(TextMapEditInPlace, MatchesTheWholeLayoutAfterEveryEdit)
{
    const EditCase& c = GetParam();
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed * 7919u);
        auto pick = [&](int hi) { return std::uniform_int_distribution<int>(0, std::max(0, hi))(rng); };
        TextFormat format;
        format.wrap = c.wrap;
        format.alignX = c.alignX;
        format.alignY = c.alignY;
        const ImRect rect(10, 20, 10 + 40.0f + float(pick(100)), 220);
        std::string text = RandomBytes(rng, 120);
        if (text.empty())
            text = "start";
        std::string model = text;
        TextMap m = UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {2, 2}, format, 1.0f);
        int inPlace = 0;
        for (int step = 0; step < 80 && !text.empty(); ++step) {
            const int n = int(text.size());
            std::string typed = RandomBytes(rng, 3);
            // Non-overlapping ranges, in order, with a byte between them.
            std::vector<std::pair<int, int>> ranges;
            int from = 0;
            for (int k = 0; k < c.carets && from <= n; ++k) {
                const int a = from + pick(std::min(20, n - from));
                const int b = pick(2) == 0 ? std::min(n, a + pick(6)) : a;
                ranges.push_back({a, b});
                from = b + 1;
            }
            m.selections.clear();
            for (const auto& [a, b] : ranges) {
                TextMapFlagDropped(m, a, b);
                TextMapInsertAt(m, b, 1);
                m.selections.push_back(UITextSelection{a, b, a, b, 0, true});
            }
            m.caretShift = int(typed.size());
            std::string expected;
            int kept = 0;
            std::vector<int> carets;
            for (const auto& [a, b] : ranges) {
                expected += model.substr(size_t(kept), size_t(a - kept)) + typed;
                kept = b;
                carets.push_back(int(expected.size()));
            }
            expected += model.substr(size_t(kept));
            const std::string typedBefore = typed;
            ASSERT_TRUE(UIEditLinTM(m, rect, typed, text, {0, 0, 0, 0}, 1, format, 1.0f)) << "step " << step;
            ++inPlace;
            model = expected;
            ASSERT_EQ(text, model) << "step " << step << ": typing \"" << typedBefore << "\"";
            if (!text.empty() && ranges.size() == 1 && ranges[0].first == ranges[0].second)
                ASSERT_EQ(m.selections.front().caret, carets[0]) << "step " << step;
            EXPECT_EQ(m.flagFirst, INT_MAX);
            EXPECT_EQ(m.command, 0);
            TextMap settled = m;
            UISettleTM(settled);
            std::string copy = text;
            const TextMap whole = UIBuildLinTM(rect, copy, {0, 0, 0, 0}, 1, {2, 2}, format, 1.0f);
            ASSERT_TRUE(SameLayout(settled, whole)) << "step " << step << " typing \"" << typedBefore << "\"";
            if (pick(3) == 0)
                UISettleTM(m);
        }
        EXPECT_GT(inPlace, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TextMapEditInPlace,
    ::testing::Values(EditCase{"UnwrappedTopLeft", false, 0.0f, 0.0f, 1},
                      EditCase{"UnwrappedCentred", false, 0.5f, 0.5f, 1},
                      EditCase{"WrappedTopLeft", true, 0.0f, 0.0f, 1},
                      EditCase{"WrappedBottomRight", true, 1.0f, 1.0f, 1},
                      EditCase{"WrappedCentredThreeCarets", true, 0.5f, 0.5f, 3},
                      EditCase{"UnwrappedRightTwoCarets", false, 1.0f, 0.0f, 2}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

class TextMapEditRefused : public ::testing::Test {
protected:
    UiHarness harness_;
};

// A map laid out for another size, font scale or wrap, an empty map and a line
// command are laid out whole by their owner: the edit leaves text and map as
// they were.
TEST_F(TextMapEditRefused, OtherLayoutsAndLineCommandsChangeNothing)
{
    const ImRect rect(0, 0, 120, 60);
    TextFormat format;
    struct Case {
        const char* name;
        ImRect rect;
        float scale;
        bool wrap;
        int command;
        std::string text;
    };
    const Case cases[] = {
        {"another width", ImRect(0, 0, 140, 60), 1.0f, false, 0, "ab cd"},
        {"another height", ImRect(0, 0, 120, 70), 1.0f, false, 0, "ab cd"},
        {"another scale", rect, 2.0f, false, 0, "ab cd"},
        {"wrap turned on", rect, 1.0f, true, 0, "ab cd"},
        {"a line command", rect, 1.0f, false, TextMapIndent, "ab cd"},
        {"no cells", rect, 1.0f, false, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        TextMap m = UIBuildLinTM(rect, text, {0, 0, 0, 0}, 1, {}, format, 1.0f);
        m.selections = {UITextSelection{1, 1, 1, 1, 0, true}};
        TextMapInsertAt(m, 1, 1);
        m.command = c.command;
        std::string typed = "x";
        TextFormat other = format;
        other.wrap = c.wrap;
        EXPECT_FALSE(UIEditLinTM(m, c.rect, typed, text, {0, 0, 0, 0}, 1, other, c.scale));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(typed, "x");
        EXPECT_EQ(m.selections.front().caret, 1);
        if (!m.chars.empty())
            EXPECT_EQ(m.chars[1].insertPoint, 1);
    }
}

} // namespace text_map_edit_in_place_test
