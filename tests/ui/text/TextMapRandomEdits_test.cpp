// TextMap edits as their owners apply them, at random: the text that
// UITextFromTM makes is always the old text with the flagged bytes replaced,
// carets land after what they typed, and the map laid out again from that
// text keeps the layout's invariants (one cell per byte in order, lines that
// cover the cells, one height per line).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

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
