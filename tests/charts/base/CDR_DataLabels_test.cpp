// Data labels: separators, the joined primary and secondary texts, their
// measures at the zoom, and labels with nothing to show.
#include "charts/base/CDR_Fixture.h"

#include "data/records/CoreChartTypes.h"
#include "ui/support/DrawCapture.h"

#include <cfloat>
#include "ui/draw/UILibText.h"

namespace charts_test {
namespace {

// Checks how a data label is put together, measured and drawn. Apart from the separator table, the
// tests pass texts, separator kinds and fonts to MeasureDataLabels inside a harness frame and
// compare the filled label with heights and widths measured in the same frame. Drawing is a later
// step that takes the finished label, so a test has to measure before it draws. The placement
// tests tell the two parts apart by the colour of the captured vertices.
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
    // Fills a label inside a frame and leaves reference sizes for the same fonts in the fixture's
    // members. Each call overwrites those members, so compare them with a label before measuring
    // the next one.
    CDR_Base::DataLabelsData Measure(const std::string& primary, int primarySep,
                                     const std::vector<std::string>& secondary, int secondarySep, bool secondaryFirst,
                                     bool zoomed = false)
    {
        CDR_Base::DataLabelsData label;
        harness->Frame({}, [&] {
            drawer->MeasureDataLabels(label, primary, primarySep, primaryFont, secondary, secondarySep,
                                      secondaryFont, secondaryFirst, zoomed);
            // SelectFont sets the FontInd and FontScale that the next calls read, so each font has
            // to be selected again before its own measures.
            drawer->SelectFont(0, primaryFont.Size, false, false);
            primaryHeight = UILib::UIGetFontHeight(drawer->FontInd, drawer->FontScale);
            // Taken from the text after joining, so a separator such as the ", " in "42, " is part
            // of the width.
            primaryWidth = UILib::UIGetTextWidth(label.Primary, drawer->FontInd, drawer->FontScale);
            drawer->SelectFont(0, secondaryFont.Size, false, false);
            secondaryHeight = UILib::UIGetFontHeight(drawer->FontInd, drawer->FontScale);
        });
        harness->EndFrame();
        return label;
    }
    // The two sizes differ so that a height taken from the wrong font shows up.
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
    EXPECT_FLOAT_EQ(label.TotalSize.y, std::max(primaryHeight, secondaryHeight));
    EXPECT_TRUE(label.HasText);

    label = Measure("42", 1, {"North", "Q1"}, 2, true);
    EXPECT_EQ(label.Primary, ", 42") << "the separator goes in front when the secondary block comes first";
    EXPECT_TRUE(label.SecondaryFirst);

    // An empty text leaves one blank slot; later texts follow one separator.
    label = Measure("7", 0, {"a", "", "c", "d"}, 1, false);
    // Built as "a", ", ", one blank, ", ", "c", ", ", "d": of the two blanks in a row, one ends
    // the separator and the other is the slot of the empty text.
    EXPECT_EQ(label.Lines, (std::vector<std::string>{"a,  , c, d"}));
    label = Measure("7", 0, {"", "b"}, 1, false);
    // A leading empty text gives its blank but no separator, so "b" follows it directly.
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
    EXPECT_FLOAT_EQ(label.TotalSize.y, 2 * secondaryHeight + primaryHeight);
    EXPECT_FLOAT_EQ(label.TotalSize.x, std::max(label.SecondaryWidth, label.PrimaryWidth));

    // Zoomed labels are measured in pixels.
    drawer->Zoom = 2.0f;
    // The label above, measured at zoom 1 without the zoomed flag, is the base; here both the zoom
    // and the flag differ, and the sizes double.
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
    // Starts at 1, so the zero expected below also proves that the lambda ran.
    size_t vertices = 1;
    harness->Frame({}, [&] {
        // The window's list may hold vertices already, so only its growth counts.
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

// Where the two parts of a drawn label land: primary text red, secondary blue.
class DataLabelPlacementTest : public DataLabelTest {
protected:
    struct Parts {
        // Inverted bounds: the first vertex added collapses the box onto itself, while a part with
        // no vertices keeps Min above Max and fails the check at the end of Draw.
        ImRect primary{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        ImRect secondary{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    };
    Parts Draw(const CDR_Base::DataLabelsData& label, float align, bool mirror)
    {
        Parts parts;
        harness->Frame({}, [&] {
            const tarvo::test::Drawn drawn =
                tarvo::test::Capture([&] { drawer->DrawDataLabels({100, 100}, label, {align, 0.5f}, mirror); });
            for (const ImDrawVert& v : drawn.v) {
                // Vertex colours hold red in the low byte and blue in the third, the reverse of
                // the font options: 0xFF0000 arrives as red 255 and blue 0. The gaps between the
                // limits leave mixed colours out of both boxes.
                const unsigned red = v.col & 0xFF, blue = (v.col >> 16) & 0xFF;
                if (red > 128 && blue < 64)
                    parts.primary.Add(v.pos);
                else if (blue > 128 && red < 64)
                    parts.secondary.Add(v.pos);
            }
        });
        harness->EndFrame();
        EXPECT_LT(parts.primary.Min.x, parts.primary.Max.x) << "the primary text is drawn";
        EXPECT_LT(parts.secondary.Min.x, parts.secondary.Max.x) << "the secondary text is drawn";
        return parts;
    }
    void SetUp() override
    {
        DataLabelTest::SetUp();
        // Set before any Measure call, since Draw passes on only the label and no fonts.
        primaryFont.Color = 0xFF0000;
        secondaryFont.Color = 0x0000FF;
    }
};

TEST_F(DataLabelPlacementTest, TheSecondaryBlockGoesBesideAboveOrBelowThePrimary)
{
    // Beside: after the primary, or before it with SecondaryFirst.
    Parts parts = Draw(Measure("42", 1, {"North", "Q1"}, 2, false), 0.0f, false);
    EXPECT_LE(parts.primary.Max.x, parts.secondary.Min.x + 1.0f);
    parts = Draw(Measure("42", 1, {"North", "Q1"}, 2, true), 0.0f, false);
    EXPECT_LE(parts.secondary.Max.x, parts.primary.Min.x + 1.0f);

    // Stacked: below the primary, or above it with SecondaryFirst.
    parts = Draw(Measure("42", 4, {"North", "Q1"}, 4, false), 0.0f, false);
    EXPECT_LE(parts.primary.Max.y, parts.secondary.Min.y + 1.0f);
    parts = Draw(Measure("42", 4, {"North", "Q1"}, 4, true), 0.0f, false);
    EXPECT_LE(parts.secondary.Max.y, parts.primary.Min.y + 1.0f);

    // Mirrored with alignment 0: the parts are right-aligned in the label.
    const auto label = Measure("4", 4, {"Northern region"}, 4, false);
    // The two texts differ a lot in width, so left and right alignment cannot both hold within 2
    // pixels. Only the mirror flag changes between the two draws.
    parts = Draw(label, 0.0f, false);
    EXPECT_NEAR(parts.primary.Min.x, parts.secondary.Min.x, 2.0f) << "left-aligned";
    parts = Draw(label, 0.0f, true);
    EXPECT_NEAR(parts.primary.Max.x, parts.secondary.Max.x, 2.0f) << "right-aligned";
}

} // namespace
} // namespace charts_test
