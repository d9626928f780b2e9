// Frame time of the chart drawer's base (no window, no GPU): two axes of 50
// rotated tick labels each with grid lines, a 20-entry legend, a title and
// 1,000 data labels, through the whole frame cycle. Printed beside it: the
// target of 2 ms, and a plain loop drawing the same label texts with the
// same fonts straight into the draw list, measured in the same run.
#include <benchmark/benchmark.h>

#include "bench/support/BenchUi.h"

#include "charts/base/CDR_Base.h"
#include "charts/base/CLO_Base.h"
#include "data/records/CoreChartTypes.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"

#include <imgui.h>

#include <string>
#include <vector>

namespace {

struct BenchChart {
    std::vector<double> majors, minors;
    std::vector<std::string> labels;
    std::vector<std::string> dataTexts;
    std::vector<glm::vec2> dataPlaces;
};

BenchChart MakeBenchChart()
{
    BenchChart c;
    for (int i = 0; i < 50; ++i) {
        c.majors.push_back(i * 10.0);
        c.labels.push_back("Label " + std::to_string(i * 10));
        for (int m = 1; m < 5; ++m)
            c.minors.push_back(i * 10.0 + 2.0 * m);
    }
    for (int i = 0; i < 1000; ++i) {
        c.dataTexts.push_back(std::to_string(i * 37 % 1000));
        c.dataPlaces.push_back({float(i % 50) * 18.0f + 40.0f, float(i / 50) * 22.0f + 40.0f});
    }
    return c;
}

class BenchDrawer : public CDR_Base {
public:
    BenchDrawer(CLO_Base* layout, float& x, float& y, float& w, float& h, const BenchChart& chart)
        : CDR_Base(nullptr, layout, 0, x, y, w, h), chart(chart)
    {
        TypeName = "CDR_Bench";
        xAxis.LabelRotation = -0.5f;
        yAxis.LabelRotation = 0.25f;
        grid.Type = 1;
        grid.ShowMinor = true;
        font.Size = 12.0f;
    }
    void Measure()
    {
        labels.resize(chart.dataTexts.size());
        for (size_t i = 0; i < labels.size(); ++i)
            MeasureDataLabels(labels[i], chart.dataTexts[i], 1, font, {"North", "Q1"}, 2, font, false, false);
    }
    void DrawPane() override
    {
        float left = 0, right = 0, top = 0, bottom = 0;
        ComputeADDSUB(xAxis, left, right, "Label 490", yAxis, top, bottom, "Label 490");
        const ImRect plot(ChartArea.Min.x + left, ChartArea.Min.y + top, ChartArea.Max.x - right,
                          ChartArea.Max.y - bottom);
        const ImRect plotGlobal = ContentToGlobalSpace(plot);
        DrawGridAndAxisTicksX(xAxis, grid, plot, plotGlobal, plot.GetWidth() / 490.0, chart.majors, chart.minors,
                              chart.labels);
        DrawGridAndAxisTicksY(yAxis, grid, plot, plotGlobal, plot.GetHeight() / 490.0, chart.majors, chart.minors,
                              chart.labels, "Label 490");
        DrawLegend();
        DrawTitle();
        for (size_t i = 0; i < labels.size(); ++i)
            DrawDataLabels(chart.dataPlaces[i], labels[i], {0.5f, 0.5f}, false);
    }
    const BenchChart& chart;
    AxisOptions xAxis, yAxis;
    GridOptions grid;
    FontOptions font;
    std::vector<DataLabelsData> labels;
};

struct BenchLayout : CLO_Base {
    BenchLayout() : CLO_Base(nullptr, 0)
    {
        Initialized = true;
        PaneName = "Bench";
        TitleText = "Sales by region";
        Details.Legend.Show = true;
        for (int i = 0; i < 20; ++i) {
            LegendLabels.push_back("Series " + std::to_string(i));
            LegendColors.push_back(0x102030 * (i + 1) & 0xFFFFFF);
        }
    }
};

// A frame of the drawer in a window of the bench display's size.
template <class Draw> double ChartFrameMs(benchmark::State* state, int frames, Draw&& draw)
{
    return BenchWindowFrameMs(state, frames, 1280, 900, [&](int) { draw(); });
}

void BM_ChartDrawerFrame(benchmark::State& state)
{
    UILib::UILibContext* ctx = UILib::UICreateContext();
    BenchUiWindowContext(ctx, 1280, 900);
    const BenchChart chart = MakeBenchChart();
    BenchLayout layout;
    float x = 0, y = 0, w = 1280, h = 900;
    BenchDrawer drawer(&layout, x, y, w, h, chart);
    layout.Details.Layout.Width = 1000;
    layout.Details.Layout.Height = 600;
    drawer.Init();
    // Measured once, as the chart drawers measure their labels when the data changes.
    ChartFrameMs(nullptr, 1, [&] { drawer.Measure(); });

    // The same texts with the same fonts, straight into the draw list.
    int font = 0;
    float scale = 1.0f;
    const double plainMs = ChartFrameMs(nullptr, 200, [&] {
        drawer.SelectFont(0, 12.0f, false, false);
        font = drawer.FontInd;
        scale = drawer.FontScale;
        for (size_t i = 0; i < chart.dataTexts.size(); ++i) {
            const glm::vec2 p = chart.dataPlaces[i];
            UILib::UIAddTextWithFontBB(ImRect(p.x, p.y, p.x + 60, p.y + 14), chart.dataTexts[i] + ", ", 0, font,
                                       {0, 0}, scale);
            UILib::UIAddTextWithFontBB(ImRect(p.x + 20, p.y, p.x + 80, p.y + 14), "North; Q1", 0, font, {0, 0},
                                       scale);
        }
        for (int axis = 0; axis < 2; ++axis)
            for (const std::string& label : chart.labels)
                UILib::UIAddTextWithFontBB(ImRect(0, 0, 60, 14), label, 0, font, {0, 0}, scale);
    });
    const double ms = ChartFrameMs(&state, 0, [&] { drawer.Draw(); });
    state.counters["frame_ms"] = ms;
    state.counters["plain_text_ms"] = plainMs;
    state.counters["target_ms"] = 2.0;
    UILib::UIDestroyContext(ctx);
}

BENCHMARK(BM_ChartDrawerFrame)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
