// Data labels: separators, the joined primary and secondary texts, their
// measures at the zoom, and labels with nothing to show.
#include "charts/CDR_Fixture.h"

#include "charts/CoreChartTypes.h"
#include "ui/core/UILibText.h"

namespace charts_test {
namespace {

// Checks how the texts of a data label are joined and how large the result is. Separators travel
// as numbers; this table ties 1 to 5 to their texts and other numbers to an empty one, and the
// later tests pass the same numbers. Those tests go through Measure, which lets the drawer measure
// a label and then takes the font's own figures, so sizes are compared with the font in use and
// not with fixed pixel counts.
TEST(ChartDataLabels, SeparatorKinds)
{
    struct Case {
        int kind;
        const char* text;
    };
    for (const Case& c : {Case{1, ", "}, Case{2, "; "}, Case{3, ". "}, Case{4, "\n"}, Case{5, " "}, Case{0, ""},
                          Case{6, ""}, Case{-1, ""}})
        EXPECT_EQ(CDR_Base::GetDataLabelSep(c.kind), c.text) << c.kind;
}

class DataLabelTest : public DrawerTest {
protected:
    // Fills a label inside a harness frame and leaves the matching font figures in the fixture.
    // The figures belong to the latest call only. primaryWidth is taken from label.Primary after
    // the join, so it includes a separator that was added to the text.
    CDR_Base::DataLabelsData Measure(const std::string& primary, int primarySep,
                                     const std::vector<std::string>& secondary, int secondarySep, bool secondaryFirst,
                                     bool zoomed = false)
    {
        CDR_Base::DataLabelsData label;
        harness->Frame({}, [&] {
            drawer->MeasureDataLabels(label, primary, primarySep, primaryFont, secondary, secondarySep,
                                      secondaryFont, secondaryFirst, zoomed);
            // SelectFont sets the FontInd and FontScale that the next lines read, so each font
            // must be selected before its height is taken.
            drawer->SelectFont(0, primaryFont.Size, false, false);
            primaryHeight = UILib::UIGetFontHeight(drawer->FontInd, drawer->FontScale);
            primaryWidth = UILib::UIGetTextWidth(label.Primary, drawer->FontInd, drawer->FontScale);
            drawer->SelectFont(0, secondaryFont.Size, false, false);
            secondaryHeight = UILib::UIGetFontHeight(drawer->FontInd, drawer->FontScale);
        });
        harness->EndFrame();
        return label;
    }
    FontOptions primaryFont{0, 20.0f};
    FontOptions secondaryFont{0, 15.0f};
    float primaryHeight = 0, primaryWidth = 0, secondaryHeight = 0;
};

TEST_F(DataLabelTest, SecondaryTextsJoinOnOneLineBesideThePrimary)
{
    auto label = Measure("42", 1, {"North", "Q1"}, 2, false);
    EXPECT_EQ(label.Primary, "42, ");
    EXPECT_EQ(label.Lines, (std::vector<std::string>{"North; Q1"}));
    EXPECT_FLOAT_EQ(label.TotalSize.x, label.PrimaryWidth + label.SecondaryWidth);
    // Side by side, the widths add up and the taller font decides the height.
    EXPECT_FLOAT_EQ(label.TotalSize.y, std::max(primaryHeight, secondaryHeight));
    EXPECT_TRUE(label.HasText);

    label = Measure("42", 1, {"North", "Q1"}, 2, true);
    EXPECT_EQ(label.Primary, ", 42") << "the separator goes in front when the secondary block comes first";
    EXPECT_TRUE(label.SecondaryFirst);

    // An empty text leaves one blank slot; later texts follow one separator.
    label = Measure("7", 0, {"a", "", "c", "d"}, 1, false);
    // "a" is followed by ", " and a single blank for the empty text, then ", c" and ", d".
    EXPECT_EQ(label.Lines, (std::vector<std::string>{"a,  , c, d"}));
    // When the empty text comes first, its blank stands without a separator after it.
    label = Measure("7", 0, {"", "b"}, 1, false);
    EXPECT_EQ(label.Lines, (std::vector<std::string>{" b"}));
}

TEST_F(DataLabelTest, NewlineSeparatorsStackTheTexts)
{
    auto label = Measure("42", 4, {"North", "Q1"}, 4, false);
    EXPECT_EQ(label.Primary, "42") << "a newline is not joined";
    EXPECT_TRUE(label.PrimarySepNewline);
    EXPECT_EQ(label.Lines, (std::vector<std::string>{"North", "Q1"}));
    EXPECT_EQ(label.LineWidths.size(), 2u);
    EXPECT_FLOAT_EQ(label.SecondaryWidth, std::max(label.LineWidths[0], label.LineWidths[1]));
    // Stacked, it is the other way round: two secondary lines and the primary add their heights,
    // and the widest line decides the width.
    EXPECT_FLOAT_EQ(label.TotalSize.y, 2 * secondaryHeight + primaryHeight);
    EXPECT_FLOAT_EQ(label.TotalSize.x, std::max(label.SecondaryWidth, label.PrimaryWidth));

    // Zoomed labels are measured in pixels.
    drawer->Zoom = 2.0f;
    const auto zoomed = Measure("42", 4, {"North", "Q1"}, 4, false, true);
    EXPECT_FLOAT_EQ(zoomed.TotalSize.y, 2 * label.TotalSize.y);
    EXPECT_FLOAT_EQ(zoomed.LineWidths[1], 2 * label.LineWidths[1]);
}

TEST_F(DataLabelTest, LabelsWithoutTextMeasureNothingAndDrawNothing)
{
    auto label = Measure("", 1, {"", ""}, 1, false);
    EXPECT_FALSE(label.HasText);
    EXPECT_EQ(label.TotalSize, glm::vec2(0.0f, 0.0f));
    label = Measure("", 1, {}, 1, false);
    EXPECT_FALSE(label.HasText);
    // Starts at 1 so that the 0 expected below can only come from the drawing code having run.
    size_t vertices = 1;
    harness->Frame({}, [&] {
        // The draw list may already hold vertices of the frame, so only the growth is counted.
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        drawer->DrawDataLabels({10, 10}, label, {0.5f, 0.5f}, false);
        vertices = size_t(ImGui::GetWindowDrawList()->VtxBuffer.Size - before);
    });
    harness->EndFrame();
    EXPECT_EQ(vertices, 0u);

    // Only a primary text: no separator joined.
    label = Measure("42", 1, {}, 1, false);
    EXPECT_EQ(label.Primary, "42");
    EXPECT_FLOAT_EQ(label.TotalSize.x, primaryWidth);
    harness->Frame({}, [&] {
        const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
        drawer->DrawDataLabels({10, 10}, label, {0.5f, 0.5f}, false);
        vertices = size_t(ImGui::GetWindowDrawList()->VtxBuffer.Size - before);
    });
    harness->EndFrame();
    EXPECT_GT(vertices, 0u);
}

} // namespace
} // namespace charts_test
