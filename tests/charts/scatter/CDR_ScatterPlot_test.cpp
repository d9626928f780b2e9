// The scatter drawer: the build-up count, the equation texts, label anchors,
// the chart transform against the immediate point mapping, trend-line ends
// inside the y range, the upload flags with their once-a-second zoom
// rebuild, a preview frame of every element, and a dense preview's markers
// bounded by its plot's cells.
#include "charts/base/CDR_Fixture.h"
#include "charts/scatter/CDR_ScatterPlot.h"
#include "charts/scatter/CLO_ScatterPlot.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using charts_test::DrawerTest;

TEST(ScatterDrawerRules, BuildUpTextsAndAnchors)
{
    EXPECT_EQ(CDR_ScatterPlot::VisibleCount(11, 0.5f, 11), 5u) << "min(10, 5) during the build-up";
    EXPECT_EQ(CDR_ScatterPlot::VisibleCount(11, 0.9999f, 11), 11u);
    EXPECT_EQ(CDR_ScatterPlot::VisibleCount(0, 0.5f, 11), 0u);
    EXPECT_EQ(CDR_ScatterPlot::VisibleCount(3, 0.9f, 11), 2u) << "a short series loses its growing end";
    EXPECT_EQ(CDR_ScatterPlot::EquationText({-1.5, 2}), "y = 2.0000x + -1.5000");
    EXPECT_EQ(CDR_ScatterPlot::EquationText({1}), "");
    EXPECT_EQ(CDR_ScatterPlot::FitText(0.5), "R-squared = 0.5000");

    struct Case {
        int position;
        glm::vec2 anchor;
    };
    // Point (100, 50), offset 4, marker half 3, label 20 x 10.
    const Case cases[] = {{1, {107, 45}}, {2, {73, 45}}, {3, {90, 33}}, {4, {90, 57}}, {0, {107, 45}}, {9, {107, 45}}};
    for (const Case& c : cases) {
        const glm::vec2 got = CDR_ScatterPlot::LabelAnchor(c.position, {100, 50}, 4, 3, {20, 10});
        EXPECT_EQ(got.x, c.anchor.x) << c.position;
        EXPECT_EQ(got.y, c.anchor.y) << c.position;
    }
}

// A scatter layout filled by hand and its drawer as a preview.
class ScatterDrawer : public DrawerTest {
protected:
    void SetUp() override
    {
        DrawerTest::SetUp();
        scatter = std::make_unique<CLO_ScatterPlot>(nullptr, -1);
        scatter->Initialized = true;
        ScatterPlotData record;
        record.Marker = {1, 10.0f, 1.0f, 0xFF0000, true};
        record.HasLine = true;
        record.Line = {0x00FF00, 2.0f, 1.0f};
        record.FillType = 2;
        record.Fill = {FillOptions{0x0000FF, 0.5f}, FillOptions{}};
        record.EQOptions.Coeff = {{-1.5, 2.5}};
        record.EQOptions.RSq = {0.9};
        record.EQOptions.ShowTrendline = true;
        record.EQOptions.ShowEq = true;
        record.EQOptions.ShowR = true;
        scatter->Data = {record};
        Series2D s;
        s.X = {0, 1, 2, 3};
        s.Y = {0, 1, 4, 9};
        s.Labels = {"a", "b", "c", "d"};
        CLO_ScatterPlot::ScanExtremes(s);
        scatter->Series = {s};
        scatter->MaxSeriesLength = 4;
        ScatterPlotFormat& f = scatter->Format;
        f.GridlineX.MinBound = 0;
        f.GridlineX.MaxBound = 4;
        f.GridlineY.MinBound = 0;
        f.GridlineY.MaxBound = 8;
        f.DataLabelPos = 1;
        f.LabelTypes = {1, 0, 3};
        scatterDrawer = std::make_unique<CDR_ScatterPlot>(nullptr, scatter.get(), -1, x, y, w, h);
        scatterDrawer->SetParentPane(0, 0, 400, 400);
        tarvo::test::StdoutCapture quiet;
        scatterDrawer->Init();
    }
    void TearDown() override
    {
        scatterDrawer.reset();
        scatter.reset();
        DrawerTest::TearDown();
    }
    std::unique_ptr<CLO_ScatterPlot> scatter;
    std::unique_ptr<CDR_ScatterPlot> scatterDrawer;
};

TEST_F(ScatterDrawer, TheTransformPlacesDataAsThePreviewDoes)
{
    harness->Frame({}, [&] {
        CDR_ScatterPlot& d = *scatterDrawer;
        d.ChartArea = ImRect(10, 10, 390, 390);
        d.Zoom = 1.5f;
        d.Origin = {20, 30};
        d.LayoutPlotAxes();
        ASSERT_GT(d.PlotBB.GetWidth(), 0);
        const glm::mat4 m = d.ComputeChartTransform();
        for (glm::dvec2 p : {glm::dvec2(0, 0), glm::dvec2(3, 9), glm::dvec2(2.5, 4)}) {
            const glm::dvec2 c = CDR_Base::PointToContentSpace(p, {d.DataBB.Min.x, d.DataBB.Min.y}, d.XScale, d.YScale,
                                                               0.0, 8.0);
            const glm::vec2 g = d.ContentToGlobalSpace(glm::vec2(float(c.x), float(c.y)));
            const glm::vec4 t = m * glm::vec4(float(p.x), float(p.y), 0, 1);
            EXPECT_NEAR(t.x, g.x, 0.01) << p.x;
            EXPECT_NEAR(t.y, g.y, 0.01) << p.y;
        }
        // y = 2.5x - 1.5 leaves the plot at the bottom and the top: its ends
        // move along it to y = 0 and y = 8.
        CLO_ScatterPlot::ChartChanges flags;
        flags.DataChanged = true;
        std::vector<glm::vec2> ends;
        std::vector<float> verts;
        bool changed = false;
        d.EquationBoxes.assign(1, ImRect(50, 50, 150, 90));
        d.GenerateTrendLine(0, flags, ends, verts, changed);
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_FLOAT_EQ(ends[0].x, 0.6f);
        EXPECT_FLOAT_EQ(ends[0].y, 0.0f);
        EXPECT_FLOAT_EQ(ends[1].x, 3.8f);
        EXPECT_FLOAT_EQ(ends[1].y, 8.0f);
        EXPECT_TRUE(changed);
        // Glyph quads of both texts and the four frame quads.
        const size_t glyphs = std::string("y = 2.5000x + -1.5000R-squared = 0.9000").size();
        EXPECT_EQ(verts.size(), (glyphs + 4) * 24);
        // Without a fit at the current step there is no trend line.
        scatter->TSIndex = 1;
        d.GenerateTrendLine(0, flags, ends, verts, changed);
        EXPECT_EQ(ends[1], glm::vec2(0.0f));
        EXPECT_TRUE(verts.empty());
        scatter->TSIndex = 0;
    });
    harness->EndFrame();
}

TEST_F(ScatterDrawer, UploadsRebuildOnFlagsAndZoomAtMostOnceASecond)
{
    harness->Frame({}, [&] {
        CDR_ScatterPlot& d = *scatterDrawer;
        d.ChartArea = ImRect(10, 10, 390, 390);
        d.LayoutPlotAxes();
        glm::mat4 m = d.ComputeChartTransform();
        d.UpdatePlotData(m);
        EXPECT_TRUE(d.UploadPlot.VertexChanged) << "a new drawer uploads everything";
        EXPECT_TRUE(d.UploadPlot.LabelsChanged);
        ASSERT_EQ(d.UploadSeries.size(), 1u);
        EXPECT_EQ(d.UploadSeries[0].PrimaryGlyphTotal, 12u) << "a letter and the separator \", \" a point";
        EXPECT_GT(d.UploadSeries[0].SecondaryGlyphTotal, 0u);
        EXPECT_EQ(d.UploadSeries[0].ClippedLength, 4u);
        CLO_ScatterPlot::ChartChanges flags;
        scatter->GetGraphicsChanges(flags);
        EXPECT_EQ(flags, CLO_ScatterPlot::ChartChanges()) << "the upload clears the flags";

        d.UpdatePlotData(m);
        EXPECT_FALSE(d.UploadPlot.VertexChanged || d.UploadPlot.LabelsChanged || d.UploadPlot.EquationsChanged);

        // A zoom a second after the last rebuild regenerates labels and equations.
        d.Zoom = 2.0f;
        d.LastUploadTime = std::chrono::system_clock::now() - std::chrono::milliseconds(1500);
        d.UpdatePlotData(m);
        EXPECT_TRUE(d.UploadPlot.LabelsChanged);
        EXPECT_TRUE(d.UploadPlot.EquationsChanged);
        EXPECT_FALSE(d.UploadPlot.VertexChanged);
        d.Zoom = 3.0f;
        d.UpdatePlotData(m);
        EXPECT_FALSE(d.UploadPlot.LabelsChanged) << "not again within the second";

        // A label place outside 0 to 4 shows no labels, as 0 does.
        scatter->Format.DataLabelPos = 7;
        scatter->SetGraphicsChanges({true, false, false, false, false, false, false});
        d.UpdatePlotData(m);
        EXPECT_TRUE(d.UploadPlot.LabelsChanged);
        EXPECT_EQ(d.UploadSeries[0].PrimaryGlyphTotal + d.UploadSeries[0].SecondaryGlyphTotal, 0u);
        EXPECT_TRUE(d.UploadSeries[0].LabelVerts.empty());
        scatter->Format.DataLabelPos = 1;

        // The build-up at half way.
        scatter->AnimProgress = 0.5f;
        d.UpdateClippedLengths();
        d.UpdatePlotData(m);
        EXPECT_EQ(d.UploadSeries[0].ClippedLength, 2u);
        scatter->AnimProgress = 1.0f;
    });
    harness->EndFrame();
}

// A preview of a dense series draws one marker a cell of its plot, not one a
// point: a grid of a million points draws what a quarter of them draws, far
// fewer vertices than a marker a point would take; sparse points are all drawn.
TEST_F(ScatterDrawer, ADensePreviewDrawsAMarkerACellOfThePlotNotOneAPoint)
{
    ScatterPlotData& record = scatter->Data[0];
    record.HasLine = false;
    record.FillType = 0;
    record.EQOptions.ShowTrendline = record.EQOptions.ShowEq = record.EQOptions.ShowR = false;
    scatter->Format.DataLabelPos = 0;
    // A side x side grid spread over the plot's range (0 to 4, 0 to 8).
    const auto vertices = [&](int side) {
        Series2D s;
        std::vector<double> x, y;
        for (int i = 0; i < side; ++i)
            for (int j = 0; j < side; ++j) {
                x.push_back(4.0 * i / side);
                y.push_back(8.0 * j / side);
            }
        s.X = std::move(x);
        s.Y = std::move(y);
        CLO_ScatterPlot::ScanExtremes(s);
        scatter->Series = {s};
        scatter->MaxSeriesLength = side * side;
        int drawn = 0;
        harness->Frame({}, [&] {
            CDR_ScatterPlot& d = *scatterDrawer;
            d.ChartArea = ImRect(10, 10, 390, 390);
            ImDrawList* list = ImGui::GetWindowDrawList();
            const int before = list->VtxBuffer.Size;
            d.DrawPane();
            drawn = list->VtxBuffer.Size - before;
        });
        harness->EndFrame();
        return drawn;
    };
    const int axesOnly = vertices(0);
    const int marker = vertices(1) - axesOnly;
    const int four = vertices(2);
    EXPECT_GE(marker, 8) << "a round marker has sides";
    EXPECT_LT(marker, 64) << "a marker of a few pixels takes the sides its radius needs, not the 32 of a large one";
    EXPECT_EQ(four - axesOnly, 4 * marker) << "four points far apart are four markers";
    const int quarter = vertices(500);
    const int million = vertices(1000);
    EXPECT_EQ(million, quarter) << "past one point a cell, more points draw nothing more";
    EXPECT_LT(million - axesOnly, 1000000) << "fewer vertices than points, let alone 64 a point";
}

TEST_F(ScatterDrawer, APreviewFrameDrawsEveryElement)
{
    // Every marker shape, both fills, a label position outside 1 to 4 and
    // the build-up with and without smoothing go through a frame.
    for (int shape : {1, 2, 3, 0})
        for (int fill : {1, 2})
            for (float progress : {1.0f, 0.5f}) {
                scatter->Data[0].Marker.Shape = shape;
                scatter->Data[0].FillType = fill;
                scatter->Format.DataLabelPos = shape == 0 ? 7 : shape;
                scatter->AnimProgress = progress;
                scatter->Details.Animation.Smooth = fill == 2;
                harness->Frame({}, [&] {
                    CDR_ScatterPlot& d = *scatterDrawer;
                    d.ChartArea = ImRect(10, 10, 390, 390);
                    d.DrawPane();
                    EXPECT_EQ(scatter->VUIDraw, 0) << "a preview draws in immediate mode";
                    EXPECT_EQ(d.EquationBoxes.size(), 1u);
                    EXPECT_GT(d.EquationBoxes[0].GetWidth(), 0.0f);
                });
                harness->EndFrame();
            }
    ASSERT_EQ(scatter->Data[0].EQOptions.Loc.size(), 2u) << "the equation box took its default place";
    EXPECT_FLOAT_EQ(scatter->Data[0].EQOptions.Loc[0], 0.25f);
}

} // namespace
