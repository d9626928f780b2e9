// The live previews of a dashboard's panes and what other parts of the
// program ask of a dashboard: tab drops, cell changes, sheet renames and
// deletions.
#include <algorithm>
#include <gtest/gtest.h>
#include <imgui.h>
#include <glm/vec2.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "charts/views/CLO_DataViewer.h"
#include "charts/base/ChartSeams.h"
#include "charts/base/ChartWorksheetFixture.h"
#include "charts/records/SheetChart.h"
#include "charts/bar/CLO_Bar.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/pie/CLO_Pie.h"
#include "charts/scatter/CLO_ScatterPlot.h"
#include "app/user_AppDataIO.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/canvas/DashboardChartPairs.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"
#include "support/StoredSheetConfig.h"
#include "interaction/layer/TabManager.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UILibContext.h"
#include "ui/context/UIStatus.h"
#include "ui/context/UIStatusMessage.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"

namespace {

class DashboardPreviews : public charts_test::ChartWorksheetTest {
protected:
    void SetUp() override
    {
        ChartWorksheetTest::SetUp();
        // Chart layouts measure their labels with the default font.
        context = UILib::UICreateContext();
        ImGui::SetCurrentContext(context->imGuiContext);
        ImGuiIO& io = ImGui::GetIO();
        io.Fonts->AddFontDefault();
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        tarvo::test::StdoutCapture quiet;
        AddChart("Bars", "Chart", "Bar");
        AddChart("Lines", "Chart", "Line");
        AddChart("Circles", "Canvas", "Venn");
        AddChart("Plot3D", "Canvas", "ScatterPlot3D");
        dashConfig.Name = "Dash";
        dashConfig.Category = "Canvas";
        dashConfig.Type = "Dashboard";
        dash = std::make_unique<CLO_Dashboard>(&dashConfig, -1);
        dash->Init();
        // Six leaf panes under the root, 100 pixels apart.
        for (int i = 1; i <= 6; ++i) {
            DPaneNode& pane = dash->PaneNodes.emplace_back("Pane_" + std::to_string(i), "*", "*", "", 0);
            pane.X = 100.0 * i;
            pane.Y = 10.0;
            pane.W = 90.0;
            pane.H = 80.0;
        }
    }
    void AddChart(const std::string& name, const std::string& category, const std::string& type)
    {
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", category, type}, name, -1), name);
        Blocks::ChartSConfig* config = sheets->GetHSheetP(name);
        ASSERT_NE(config, nullptr);
        config->Category = category;
        config->Type = type;
    }
    CLO_Dashboard::PreviewData* Show(int pane, const std::string& sheet)
    {
        dash->PaneNodes[pane].Sheet = sheet;
        tarvo::test::StdoutCapture quiet;
        return dash->GetDashPreview(pane);
    }

    void TearDown() override
    {
        dash.reset();
        UILib::UIDestroyContext(context);
        ChartWorksheetTest::TearDown();
    }

    // Two frames of the editor in a host window at (x, y), w by h; seen is
    // told, in each frame after the dashboard is drawn, where the draw list
    // stood before it.
    void DrawEditorFrames(CDR_Dashboard& editor, float x, float y, float w, float h,
                          const std::function<void(int before)>& seen)
    {
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280.0f, 800.0f);
        io.DeltaTime = 1.0f / 60.0f;
        for (int frame = 0; frame < 2; ++frame) {
            tarvo::test::StdoutCapture quiet;
            ImGui::NewFrame();
            ImGui::SetNextWindowPos(ImVec2(x, y));
            ImGui::SetNextWindowSize(ImVec2(w, h));
            ImGui::Begin("Host", nullptr, ImGuiWindowFlags_NoTitleBar);
            const int before = ImGui::GetWindowDrawList()->VtxBuffer.Size;
            editor.DrawDashboard();
            if (seen)
                seen(before);
            ImGui::End();
            ImGui::EndFrame();
        }
    }

    UILib::UILibContext* context = nullptr;
    Blocks::ChartSConfig dashConfig;
    std::unique_ptr<CLO_Dashboard> dash;
};

TEST_F(DashboardPreviews, WorksheetsDataSheetsAndMapsGetTheirOwnViews)
{
    // The program's factory: the dashboard adds the table views to the chart types.
    DashboardChartPairs pairs;
    InstallChartPairs(&pairs);
    AddChart("Map", "Canvas", "Geo2D");
    {
        tarvo::test::StdoutCapture quiet;
        Blocks::DataSConfig* frame = sheets->GenDataSheet("Frame", "", "");
        ASSERT_NE(frame, nullptr);
        std::filesystem::create_directories(sheets->DataFolder());
        tarvo::test::DescribeStoredTable(*frame, tarvo::test::SampleTable().Write(sheets->DataFolder(), "Frame"));
    }
    dash->PaneNodes[3].Color = 0x202020;  // a dark pane
    struct Case {
        int Pane;
        std::string Sheet, Layout, Drawer;
        bool OwnConfig;
    };
    const std::vector<Case> cases = {
        {1, "Sheet1", "CLO_SpreadSheet", "CDR_SpreadSheet", true},
        {3, "Frame", "CLO_DataViewer", "CDR_DataViewer", true},
        {4, "Map", "CLO_Geo2D", "CDR_Geo2D", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Sheet);
        CLO_Dashboard::PreviewData* preview = Show(c.Pane, c.Sheet);
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(preview->Layout, nullptr);
        ASSERT_NE(preview->Drawer, nullptr);
        EXPECT_EQ(preview->Layout->ClassName, c.Layout);
        EXPECT_EQ(preview->Drawer->TypeName, c.Drawer);
        EXPECT_EQ(preview->Layout->PaneID, -1);
        EXPECT_EQ(preview->Config != nullptr, c.OwnConfig);
        EXPECT_EQ(Show(c.Pane, c.Sheet), preview);
    }
    // The data viewer read the stored sheet and took the dark pane's colour.
    auto* viewer = dynamic_cast<CLO_DataViewer*>(dash->GetDashPreview(3)->Layout->GetSelf());
    ASSERT_NE(viewer, nullptr);
    EXPECT_NE(viewer->DSheet, nullptr);
    EXPECT_EQ(viewer->ColumnWidths.size(), tarvo::test::SampleTable().Columns.size());
    EXPECT_TRUE(viewer->DarkBackground);
    dash.reset();
    InstallChartPairs(nullptr);
}

TEST_F(DashboardPreviews, APreviewIsBuiltOncePerSheetAsAPreviewPair)
{
    EXPECT_EQ(dash->AddPreviewSheet("Bars", 0, 0, 0, 40, 1), nullptr) << "no width";
    EXPECT_EQ(dash->AddPreviewSheet("Bars", 0, 0, 30, -1, 1), nullptr) << "no height";
    EXPECT_EQ(dash->AddPreviewSheet("", 0, 0, 30, 40, 1), nullptr);
    EXPECT_EQ(dash->AddPreviewSheet("Bars", 0, 0, 30, 40, -1), nullptr);
    EXPECT_EQ(dash->AddPreviewSheet("Bars", 0, 0, 30, 40, 7), nullptr) << "pane past the list";
    EXPECT_TRUE(dash->Previews.empty());

    CLO_Dashboard::PreviewData* bars = dash->AddPreviewSheet("Bars", 1, 2, 30, 40, 1);
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(bars->Layout, nullptr);
    ASSERT_NE(bars->Drawer, nullptr);
    EXPECT_EQ(bars->Layout->ClassName, "CLO_Bar");
    EXPECT_EQ(bars->Drawer->TypeName, "CDR_Bar");
    EXPECT_EQ(bars->Layout->PaneID, -1);
    EXPECT_TRUE(bars->Drawer->PreviewMode);
    EXPECT_TRUE(bars->Layout->Initialized);
    EXPECT_EQ(bars->Config, nullptr) << "a chart sheet's configuration belongs to the sheet manager";
    EXPECT_EQ(bars->Layout->Config, sheets->GetHSheetP("Bars"));
    EXPECT_EQ(&bars->Drawer->PaneX, bars->X.get()) << "the drawer reads the cells the editor writes";

    // A second call refreshes the same entry and leaves its cells.
    EXPECT_EQ(dash->AddPreviewSheet("Bars", 50, 60, 70, 80, 2), bars);
    EXPECT_EQ(*bars->X, 1.0f);
    EXPECT_EQ(*bars->H, 40.0f);
    EXPECT_EQ(dash->Previews.size(), 1u);
    // The editor's lookup finds it by the pane's sheet.
    dash->PaneNodes[3].Sheet = "Bars";
    EXPECT_EQ(dash->GetDashPreview(3), bars);
    EXPECT_EQ(dash->GetDashPreview(-1), nullptr);
    EXPECT_EQ(dash->GetDashPreview(99), nullptr);

    // Sheets without a preview: other chart types, other sheets.
    EXPECT_EQ(dash->AddPreviewSheet("Lines", 0, 0, 30, 40, 1), nullptr) << "a Line chart has no preview";
    EXPECT_EQ(dash->AddPreviewSheet("Plot3D", 0, 0, 30, 40, 1), nullptr);
    EXPECT_EQ(dash->AddPreviewSheet("Nowhere", 0, 0, 30, 40, 1), nullptr);
    EXPECT_EQ(dash->AddPreviewSheet("Dash", 0, 0, 30, 40, 1), nullptr);

    CLO_Dashboard::PreviewData* venn = Show(4, "Circles");
    ASSERT_NE(venn, nullptr);
    EXPECT_EQ(venn->Layout->ClassName, "CLO_Venn");
    EXPECT_EQ(*venn->X, 400.0f) << "built at the pane's rectangle";
    EXPECT_EQ(*venn->W, 90.0f);
    EXPECT_EQ(dash->Previews.size(), 2u);
}

// The chart sheet's layout and the pane showing the chart hold one copy of
// its points; the pane gives its preview back once no pane shows the chart.
TEST_F(DashboardPreviews, AScatterPaneSharesTheSheetsPointsAndGivesThemBackWhenNoPaneShowsIt)
{
    for (int row = 0; row < 6; ++row) {
        Tiles().SetCell("Sheet1", 0, row, std::to_string(row + 1));
        Tiles().SetCell("Sheet1", 1, row, std::to_string(3 * row));
    }
    ScatterPlotData series;
    series.Name = "S";
    series.XValues = "=Sheet1!A1:A6";
    series.YValues = "=Sheet1!B1:B6";
    Blocks::ChartSConfig* chart = nullptr;
    {
        tarvo::test::StdoutCapture quiet;
        chart = Blocks::SheetChart().MakeChartSheet("Canvas", ChartBase("ScatterPlot"),
                                                    std::vector<ScatterPlotData>{series}, ScatterPlotFormat(), 0, false);
    }
    ASSERT_NE(chart, nullptr);
    auto sheetLayout = std::make_unique<CLO_ScatterPlot>(chart, 0);
    {
        tarvo::test::StdoutCapture quiet;
        sheetLayout->Init();
    }
    ASSERT_EQ(sheetLayout->Series.size(), 1u);
    ASSERT_NE(Show(1, "Bars"), nullptr);
    CLO_Dashboard::PreviewData* preview = Show(2, chart->Name);
    ASSERT_NE(preview, nullptr);
    auto* paneLayout = dynamic_cast<CLO_ScatterPlot*>(preview->Layout->GetSelf());
    ASSERT_NE(paneLayout, nullptr);
    ASSERT_EQ(paneLayout->Series.size(), 1u);
    EXPECT_EQ(&paneLayout->Series[0].X.Values(), &sheetLayout->Series[0].X.Values());
    EXPECT_EQ(&paneLayout->Series[0].Y.Values(), &sheetLayout->Series[0].Y.Values());
    EXPECT_EQ(paneLayout->Series[0].Y, (std::vector<double>{0, 3, 6, 9, 12, 15}));
    const PointValues kept = sheetLayout->Series[0].Y;
    EXPECT_EQ(kept.Holders(), 3);

    // Still shown: kept. The pane cleared: given back, the other pane's kept.
    dash->DropUnshownPreviews();
    EXPECT_EQ(dash->Previews.size(), 2u);
    dash->PaneNodes[2].ClearType();
    dash->DropUnshownPreviews();
    ASSERT_EQ(dash->Previews.size(), 1u);
    EXPECT_EQ(dash->Previews.front()->Sheet, "Bars");
    EXPECT_EQ(kept.Holders(), 2) << "held by the chart sheet and this test only";

    // Shown again and the chart sheet closed: the pane holds the points alone.
    preview = Show(3, chart->Name);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(kept.Holders(), 3);
    sheetLayout.reset();
    EXPECT_EQ(kept.Holders(), 2);
    dash->PaneNodes[3].ClearType();
    dash->SyncDashPreview();
    EXPECT_EQ(kept.Holders(), 1) << "the last holder closed";
}

// A line, bar or pie chart's pane holds the chart sheet's lists of values
// and labels, follows a change of their cells and lets them go with its
// preview.
TEST_F(DashboardPreviews, ALineBarOrPiePaneSharesTheSheetsSeriesAndFollowsTheirCells)
{
    for (int row = 0; row < 5; ++row) {
        Tiles().SetCell("Sheet1", 0, row, "L" + std::to_string(row));
        Tiles().SetCell("Sheet1", 1, row, std::to_string(10 * (row + 1)));
    }
    const auto record = [](auto series) {
        series.Name = "S";
        series.Values = "=Sheet1!B1:B5";
        series.Labels = "=Sheet1!A1:A5";
        return series;
    };
    Blocks::SheetChart charts;
    struct Kind {
        const char* layoutClass;
        std::function<Blocks::ChartSConfig*()> make;
    };
    const std::vector<Kind> kinds = {
        {"CLO_LinePlot",
         [&] {
             return charts.MakeChartSheet("Canvas", ChartBase("LinePlot"), std::vector{record(LinePlotData())},
                                          LinePlotFormat(), 0, false);
         }},
        {"CLO_Bar",
         [&] {
             return charts.MakeChartSheet("Chart", ChartBase("Bar"), std::vector{record(BarChartData())},
                                          BarChartFormat(), 0, false);
         }},
        {"CLO_Pie",
         [&] {
             return charts.MakeChartSheet("Chart", ChartBase("Pie"), std::vector{record(PieChartData())},
                                          PieChartFormat(), 0, false);
         }},
    };
    // The first series a line, bar or pie layout shows; null for none.
    const auto first = [](CLO_Base* l) -> const Series1D* {
        if (auto* line = dynamic_cast<CLO_LinePlot*>(l))
            return line->Series.empty() ? nullptr : &line->Series[0];
        if (auto* bar = dynamic_cast<CLO_Bar*>(l))
            return bar->Series.empty() ? nullptr : &bar->Series[0];
        if (auto* pie = dynamic_cast<CLO_Pie*>(l))
            return &pie->Series;
        return nullptr;
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.layoutClass);
        Tiles().SetCell("Sheet1", 1, 0, "10");
        Blocks::ChartSConfig* chart = nullptr;
        {
            tarvo::test::StdoutCapture quiet;
            chart = kind.make();
        }
        ASSERT_NE(chart, nullptr);
        std::unique_ptr<CLO_Base> sheetLayout = ChartPairs().MakeLayout(kind.layoutClass, chart, 0);
        ASSERT_NE(sheetLayout, nullptr);
        {
            tarvo::test::StdoutCapture quiet;
            sheetLayout->Init();
        }
        const Series1D* sheetSeries = first(sheetLayout->GetSelf());
        ASSERT_NE(sheetSeries, nullptr);
        ASSERT_EQ(sheetSeries->Values, (std::vector<double>{10, 20, 30, 40, 50}));
        CLO_Dashboard::PreviewData* preview = Show(2, chart->Name);
        ASSERT_NE(preview, nullptr);
        const Series1D* paneSeries = first(preview->Layout->GetSelf());
        ASSERT_NE(paneSeries, nullptr);
        EXPECT_EQ(&paneSeries->Values.Values(), &sheetSeries->Values.Values());
        EXPECT_EQ(&paneSeries->Labels.Values(), &sheetSeries->Labels.Values());
        EXPECT_EQ(paneSeries->Labels, (std::vector<std::string>{"L0", "L1", "L2", "L3", "L4"}));
        EXPECT_EQ(sheetSeries->Values.Holders(), 2);

        // A cell change: the chart sheet reads it, the flagged pane takes it.
        Tiles().SetCell("Sheet1", 1, 0, "70");
        const std::vector<Blocks::Coordinate> changed = {Blocks::Coordinate("Sheet1", 1, 0, 1, 1)};
        sheetLayout->EvalUpdate = true;
        ASSERT_TRUE(dash->BroadcastEvalUpdate(changed));
        {
            tarvo::test::StdoutCapture quiet;
            sheetLayout->Init();
            dash->UpdateDashPreview();
        }
        sheetSeries = first(sheetLayout->GetSelf());
        paneSeries = first(preview->Layout->GetSelf());
        ASSERT_NE(paneSeries, nullptr);
        EXPECT_EQ(paneSeries->Values, (std::vector<double>{70, 20, 30, 40, 50}));
        EXPECT_EQ(&paneSeries->Values.Values(), &sheetSeries->Values.Values());

        // The pane cleared: its preview and its hold are given back.
        const PointValues kept = sheetSeries->Values;
        EXPECT_EQ(kept.Holders(), 3);
        dash->PaneNodes[2].ClearType();
        dash->DropUnshownPreviews();
        EXPECT_EQ(kept.Holders(), 2) << "held by the chart sheet and this test only";
        sheetLayout.reset();
        EXPECT_EQ(kept.Holders(), 1);
    }
}

TEST_F(DashboardPreviews, OnlyOverlappingCellChangesRefreshPreviews)
{
    CLO_Dashboard::PreviewData* bars = Show(1, "Bars");
    CLO_Dashboard::PreviewData* venn = Show(2, "Circles");
    ASSERT_NE(bars, nullptr);
    ASSERT_NE(venn, nullptr);
    bars->Layout->Sources = {Blocks::Coordinate("Sheet1", 0, 0, 0, 2)};
    const std::vector<Blocks::Coordinate> inside = {Blocks::Coordinate("Sheet1", 0, 0, 1, 1)};
    const std::vector<Blocks::Coordinate> outside = {Blocks::Coordinate("Sheet1", 30, 30, 5, 5)};

    EXPECT_FALSE(dash->BroadcastEvalUpdate(outside));
    EXPECT_FALSE(bars->Layout->EvalUpdate);
    EXPECT_TRUE(dash->BroadcastEvalUpdate(inside));
    EXPECT_TRUE(bars->Layout->EvalUpdate);
    EXPECT_FALSE(venn->Layout->EvalUpdate);
    // Not yet consumed: still true for a change that overlaps nothing.
    EXPECT_TRUE(dash->BroadcastEvalUpdate(outside));

    {
        tarvo::test::StdoutCapture quiet;
        dash->UpdateDashPreview();
    }
    EXPECT_FALSE(dash->EvalUpdate);
    EXPECT_FALSE(bars->Layout->EvalUpdate) << "the flagged preview was read again";
    EXPECT_FALSE(dash->BroadcastEvalUpdate(outside));
}

TEST_F(DashboardPreviews, APreviewIsLaidOutInItsPanesUnitsAndDrawnWithTheEditorsZoomAndOrigin)
{
    // The editor's window lies below the top bar; its canvas is zoomed out and moved.
    float x = 30.0f, y = 61.0f, w = 900.0f, h = 600.0f;
    CDR_Dashboard editor(&dashConfig, dash.get(), 0, x, y, w, h);
    editor.Zoom = 0.5f;
    editor.Origin = {20.0f, 10.0f};
    dash->PaneNodes[2].Sheet = "Bars";
    DrawEditorFrames(editor, x, y, w, h, nullptr);
    CLO_Dashboard::PreviewData* preview = dash->GetDashPreview(2);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->Drawer, nullptr);
    // The pane's own box in content units (the editor laid the six panes
    // out along the canvas' height), at the editor's scale.
    const DPaneNode& node = dash->PaneNodes[2];
    ASSERT_GT(node.W, 0.0);
    ASSERT_GT(node.Y, 0.0);
    EXPECT_EQ(*preview->X, 0.0f);
    EXPECT_EQ(*preview->Y, 0.0f);
    EXPECT_EQ(*preview->W, float(node.W));
    EXPECT_EQ(*preview->H, float(node.H));
    EXPECT_EQ(preview->Drawer->Zoom, 0.5f);
    const glm::vec2 corner = editor.ContentToPaneSpace(glm::vec2(float(node.X), float(node.Y)));
    EXPECT_EQ(preview->Drawer->Origin, corner) << "the pane's corner in the editor's pane space";
    EXPECT_EQ(corner, glm::vec2(float(node.X) * 0.5f + 20.0f, float(node.Y) * 0.5f + 10.0f));
    // A preview drawn on the GPU is placed through the editor's window.
    const std::vector<float> parent(preview->Drawer->ParentPane, preview->Drawer->ParentPane + 4);
    EXPECT_EQ(parent, (std::vector<float>{x, y, w, h}));
}

// A raw bar chart of as many rows as a bar chart reads from cells, in a
// dashboard pane drawn with the editor zoomed out: its bars, narrower than
// a pixel on the screen though far fewer than a fold was once kept for, are
// folded to a bar a screen pixel column, so the tallest shows there as in
// its own tab.
TEST_F(DashboardPreviews, ABarPaneOfBarsNarrowerThanAScreenPixelShowsItsTallestBarAtTheEditorsZoom)
{
    // The rows as the chart's own list of values.
    constexpr int rows = 1000, tallest = 601;
    std::string values = "={";
    for (int row = 0; row < rows; ++row)
        values += (row ? "," : "") + (row == tallest ? std::string("9999.99") : std::to_string(row % 50));
    values += "}";
    BarChartData series;
    series.Name = "S";
    series.Values = values;
    series.Colors = {0x12AB34};
    Blocks::SheetChart charts;
    Blocks::ChartSConfig* chart = nullptr;
    {
        tarvo::test::StdoutCapture quiet;
        chart = charts.MakeChartSheet("Chart", ChartBase("Bar"), std::vector{series}, BarChartFormat(), 0, false);
    }
    ASSERT_NE(chart, nullptr);
    float x = 30.0f, y = 61.0f, w = 900.0f, h = 600.0f;
    CDR_Dashboard editor(&dashConfig, dash.get(), 0, x, y, w, h);
    editor.Zoom = 0.5f;
    dash->PaneNodes[2].Sheet = chart->Name;
    ASSERT_TRUE(dash->PaneNodes[2].SetType("Bar"));
    float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
    DrawEditorFrames(editor, x, y, w, h, [&](int before) {
        const ImDrawList& list = *ImGui::GetWindowDrawList();
        const auto ours = [&](const ImDrawVert& v) {
            return int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF)) == 0x12AB34;
        };
        top = 1e9f, bottom = -1e9f;
        for (int i = before; i < list.VtxBuffer.Size; ++i)
            if (ours(list.VtxBuffer[i])) {
                top = std::min(top, list.VtxBuffer[i].pos.y);
                bottom = std::max(bottom, list.VtxBuffer[i].pos.y);
            }
        // The vertices of the tallest bar: those near the top.
        left = 1e9f, right = -1e9f;
        for (int i = before; i < list.VtxBuffer.Size; ++i)
            if (ours(list.VtxBuffer[i]) && list.VtxBuffer[i].pos.y < top + 0.5f) {
                left = std::min(left, list.VtxBuffer[i].pos.x);
                right = std::max(right, list.VtxBuffer[i].pos.x);
            }
    });
    CLO_Dashboard::PreviewData* preview = dash->GetDashPreview(2);
    ASSERT_NE(preview, nullptr);
    ASSERT_NE(preview->Layout, nullptr);
    const auto* bars = dynamic_cast<CLO_Bar*>(preview->Layout->GetSelf());
    ASSERT_NE(bars, nullptr);
    ASSERT_EQ(bars->MaxSeriesLength, rows);
    ASSERT_LT(top, bottom) << "the bars are drawn";
    ASSERT_LT(float(dash->PaneNodes[2].W) * editor.Zoom, float(rows)) << "each bar narrower than a screen pixel";
    // The other bars reach at most 49 of the tallest's 9,999.99: the tallest
    // stands far above them, at least a screen pixel wide.
    EXPECT_GT(bottom - top, 0.4f * float(dash->PaneNodes[2].H) * editor.Zoom) << "the tallest bar shows";
    EXPECT_GE(right - left, 1.0f - 1e-3f) << "a bar a screen pixel wide stands for it";
}

TEST_F(DashboardPreviews, ADroppedSheetIsShownByOnePaneOnly)
{
    dash->PaneNodes[5].Sheet = "Bars";
    ASSERT_TRUE(dash->PaneNodes[5].SetType("Bar"));
    const std::string typeBefore = dash->PaneNodes[2].Type;

    struct Case {
        const char* what;
        int pane;
        const char* type;
    } refused[] = {{"pane past the list", 7, "Bar"}, {"negative pane", -1, "Bar"}, {"unknown type", 2, "Nope"}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        dash->ProcessTabDrop("Bars", c.pane, c.type);
        EXPECT_EQ(dash->PaneNodes[5].Sheet, "Bars");
        EXPECT_EQ(dash->PaneNodes[2].Sheet, "");
        EXPECT_EQ(dash->PaneNodes[2].Type, typeBefore);
        EXPECT_EQ(dash->SelectedPane, -1);
    }

    dash->ProcessTabDrop("Bars", 2, "Bar");
    EXPECT_EQ(dash->PaneNodes[2].Sheet, "Bars");
    EXPECT_EQ(dash->PaneNodes[2].Type, "Bar");
    EXPECT_EQ(dash->SelectedPane, 2);
    EXPECT_EQ(dash->PaneNodes[5].Sheet, "");
    EXPECT_EQ(dash->PaneNodes[5].Type, "");
    EXPECT_EQ(dash->PaneNodes[5].Card, nullptr);

    // An empty type keeps the pane's type.
    dash->ProcessTabDrop("Circles", 2, "");
    EXPECT_EQ(dash->PaneNodes[2].Sheet, "Circles");
    EXPECT_EQ(dash->PaneNodes[2].Type, "Bar");
}

TEST_F(DashboardPreviews, RenamedAndDeletedSheetsAreFollowed)
{
    ASSERT_NE(Show(1, "Bars"), nullptr);
    dash->PaneNodes[1].Equation = "=Bars!A1";
    dash->PaneNodes[2].Equation = "=Bars!A1+1";
    dash->PaneNodes[3].Equation = "=Sheet1!A1";
    dash->RenameSheetRefs("Bars", "Columns");
    EXPECT_EQ(dash->PaneNodes[1].Sheet, "Columns");
    EXPECT_EQ(dash->PaneNodes[1].Equation, "=Bars!A1") << "the first matching rule wins";
    EXPECT_EQ(dash->PaneNodes[2].Equation, "=Columns!A1+1");
    EXPECT_EQ(dash->PaneNodes[3].Equation, "=Sheet1!A1");
    EXPECT_TRUE(dash->Previews.empty()) << "the old name's preview is dropped";

    dash->PaneNodes[4].Sheet = "Sheet1";
    ASSERT_TRUE(dash->PaneNodes[4].SetType("SpreadSheet"));
    dash->DeleteSheetRefs("Sheet1");
    EXPECT_EQ(dash->PaneNodes[4].Sheet, "");
    EXPECT_EQ(dash->PaneNodes[4].Type, "");
    EXPECT_NE(dash->PaneNodes[3].Equation, "=Sheet1!A1");
    EXPECT_NE(dash->PaneNodes[3].Equation.find("#REF!"), std::string::npos);
    EXPECT_EQ(dash->PaneNodes[1].Sheet, "Columns");
}

// A card's value line carries its style and number format after the
// formula: a rename or a delete of the sheet the formula reads rewrites the
// formula only, and the card keeps its look.
TEST_F(DashboardPreviews, ACardKeepsItsStyleAndFormatWhenItsSheetIsRenamedOrDeleted)
{
    ASSERT_NE(Show(1, "Bars"), nullptr);
    const std::string tail = "\x13" "1|28|0|0|0.5|0.5\x13" "#,##0.00";
    dash->PaneNodes[2].Equation = "=SUM(Node!B:B)" + tail;
    dash->RenameSheetRefs("Node", "Totals");
    EXPECT_EQ(dash->PaneNodes[2].Equation, "=SUM(Totals!B:B)" + tail);
    dash->DeleteSheetRefs("Totals");
    const std::string& after = dash->PaneNodes[2].Equation;
    EXPECT_NE(after.find("#REF!"), std::string::npos) << after;
    ASSERT_GE(after.size(), tail.size());
    EXPECT_EQ(after.substr(after.size() - tail.size()), tail) << after;
}

} // namespace

namespace {

// The sources each chart sheet's pane layout reports, by sheet name.
std::map<std::string, std::unique_ptr<CLO_Base>>& DropSourceLayouts()
{
    static std::map<std::string, std::unique_ptr<CLO_Base>> layouts;
    return layouts;
}

class DashboardTabDrops : public DashboardPreviews {
protected:
    void SetUp() override
    {
        DashboardPreviews::SetUp();
        tarvo::test::StdoutCapture quiet;
        const struct {
            const char* name;
            const char* source;
        } data[] = {{"Static", "/data/orders.csv"},
                    {"Linked", "|Crosslink:Orders"},
                    {"Joined", "|Join:Orders+Stock"},
                    {"Feed", "|Server:sales"}};
        for (const auto& d : data)
            ASSERT_NE(sheets->GenDataSheet(d.name, d.source, d.name), nullptr) << d.name;
        AddChart("Scatter", "Canvas", "ScatterPlot");
        AddChart("Trend", "Canvas", "LinePlot");
        InstallChartSheetLayouts([](Blocks::ChartSConfig* config) -> CLO_Base* {
            auto found = DropSourceLayouts().find(config->Name);
            return found == DropSourceLayouts().end() ? nullptr : found->second.get();
        });
    }
    void TearDown() override
    {
        InstallChartSheetLayouts(nullptr);
        DropSourceLayouts().clear();
        DashboardPreviews::TearDown();
    }
    void Feed(const std::string& chart, const std::vector<std::string>& sourceSheets)
    {
        auto layout = std::make_unique<CLO_Base>(nullptr, 0);
        for (const std::string& sheet : sourceSheets)
            layout->Sources.emplace_back(sheet, 0, 0, 0, 9);
        DropSourceLayouts()[chart] = std::move(layout);
    }
};

TEST_F(DashboardTabDrops, LiveDataIsTakenAndEverythingElseIsTold)
{
    // Every refusal of a chart ends with how to get the chart there.
    const std::string kHow = ". To show it on a dashboard, make the chart from a live dataframe (Get Data) or a "
                             "data node of one (New Data Node).";
    using V = CDR_Dashboard::TabDropVerdict;
    constexpr int kWork = Blocks::SheetManager::WorkSheet, kData = Blocks::SheetManager::DataSheet,
                  kChart = Blocks::SheetManager::ChartSheet;
    const struct Case {
        const char* name;
        int kind;
        std::vector<std::string> sources;
        V::Kind action;
        std::string typeOrReport;
    } cases[] = {
        {"Sheet1", kWork, {}, V::Take, "SpreadSheet"},
        {"Nowhere", kWork, {}, V::Nothing, ""},
        {"Static", kWork, {}, V::Nothing, ""},
        {"Static", kData, {}, V::Refuse, "Static is not live or crosslinked"},
        {"Linked", kData, {}, V::Take, "DataFrame"},
        {"Joined", kData, {}, V::Take, "DataFrame"},
        {"Feed", kData, {}, V::Take, "DataFrame"},
        {"Nowhere", kData, {}, V::Nothing, ""},
        {"Bars", kChart, {}, V::Take, "Bar"},
        {"Bars", kChart, {"Linked", "Joined"}, V::Take, "Bar"},
        {"Bars", kChart, {"Feed"}, V::Ask, "Bar"},
        {"Bars", kChart, {"Linked", "Static", "Sheet1"}, V::Refuse,
         "Bars has source, Static, that is not a live or crosslinked dataframe" + kHow},
        {"Bars", kChart, {"Sheet1"}, V::Refuse,
         "Bars has source, Sheet1, that is not a live or crosslinked dataframe" + kHow},
        {"Bars", kChart, {"Static", "Feed"}, V::Refuse,
         "Bars has source, Static, that is not a live or crosslinked dataframe" + kHow},
        {"Scatter", kChart, {"Feed", "Linked"}, V::Take, "ScatterPlot"},
        // A line plot fed from the server is taken without the warning.
        {"Trend", kChart, {"Feed"}, V::Take, "LinePlot"},
        // The sources are taken in order: the warning comes before the
        // source that is not live is looked at.
        {"Bars", kChart, {"Feed", "Static"}, V::Ask, "Bar"},
        {"Scatter", kChart, {"Feed", "Static"}, V::Refuse,
         "Scatter has source, Static, that is not a live or crosslinked dataframe" + kHow},
        {"Circles", kChart, {"Feed"}, V::Ask, "Venn"},
        {"Bars", 2, {}, V::Nothing, ""},
        {"Nowhere", kChart, {}, V::Nothing, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        Feed(c.name, c.sources);
        const V verdict = CDR_Dashboard::CheckTabDrop(c.name, c.kind);
        EXPECT_EQ(verdict.Action, c.action);
        EXPECT_EQ(c.action == V::Refuse ? verdict.Report : verdict.Type, c.typeOrReport);
    }
    // A map is held to the same rule: taken when live data or nothing feeds
    // it (a server feed without the warning), refused on worksheet cells.
    AddChart("Map", "Canvas", "Geo2D");
    const struct MapCase {
        std::vector<std::string> sources;
        V::Kind action;
        std::string typeOrReport;
    } maps[] = {
        {{}, V::Take, "Geo2D"},
        {{"Linked"}, V::Take, "Geo2D"},
        {{"Feed"}, V::Take, "Geo2D"},
        {{"Sheet1"}, V::Refuse, "Map has source, Sheet1, that is not a live or crosslinked dataframe" + kHow},
        {{"Static"}, V::Refuse, "Map has source, Static, that is not a live or crosslinked dataframe" + kHow},
    };
    for (const MapCase& c : maps) {
        SCOPED_TRACE("map fed by " + std::to_string(c.sources.size()) + " sources");
        Feed("Map", c.sources);
        const V verdict = CDR_Dashboard::CheckTabDrop("Map", kChart);
        EXPECT_EQ(verdict.Action, c.action);
        EXPECT_EQ(c.action == V::Refuse ? verdict.Report : verdict.Type, c.typeOrReport);
    }
}

TEST_F(DashboardTabDrops, ADropActsOnThePaneUnderTheMouse)
{
    float x = 0, y = 0, w = 800, h = 600;
    CDR_Dashboard editor(&dashConfig, dash.get(), -1, x, y, w, h);
    constexpr int kChart = Blocks::SheetManager::ChartSheet;

    dash->HoverPane = -1;
    editor.ProcessTabDrop("Linked", Blocks::SheetManager::DataSheet);
    for (const DPaneNode& pane : dash->PaneNodes)
        EXPECT_TRUE(pane.Sheet.empty()) << "no pane under the mouse";

    dash->HoverPane = 3;
    editor.ProcessTabDrop("Linked", Blocks::SheetManager::DataSheet);
    EXPECT_EQ(dash->PaneNodes[3].Sheet, "Linked");
    EXPECT_EQ(dash->PaneNodes[3].Type, "DataFrame");
    EXPECT_EQ(dash->SelectedPane, 3);

    // Refused: the pane keeps what it shows, the status bar says why.
    editor.ProcessTabDrop("Static", Blocks::SheetManager::DataSheet);
    EXPECT_EQ(dash->PaneNodes[3].Sheet, "Linked");
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Static is not live or crosslinked");
    EXPECT_EQ(UILib::UIGetStatusMessage().backgroundColor, 0xFFFFD9);
    EXPECT_EQ(UILib::UIGetStatusMessage().timeout, 3.0);

    // A chart fed from the server asks first; the answer "Yes" sends the
    // message the dashboard's chart pane turns into the drop.
    Feed("Bars", {"Feed"});
    dash->HoverPane = 2;
    editor.ProcessTabDrop("Bars", kChart);
    EXPECT_TRUE(dash->PaneNodes[2].Sheet.empty());
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    EXPECT_EQ(hub.ErrorTitle, "Warning");
    EXPECT_EQ(hub.ErrorText, "You are adding a chart (Bars) with a live dataframe link. It is recommended to make "
                             "charts from crosslinked dataframes. Proceed?");
    EXPECT_EQ(hub.ErrorMessage.Target, "TUI");
    EXPECT_EQ(hub.ErrorMessage.Command, "DashLiveDFWarning");
    EXPECT_EQ(hub.ErrorMessage.Args, (std::vector<std::string>{"Dash", "Bars", "2", "Bar"}));

    // The editor's link as the tab bar sees it.
    Blocks::TabDashboardLink* link = editor.TabLink();
    link->TabDrop() = true;
    EXPECT_TRUE(dash->TabDropActive);
    EXPECT_EQ(link->SelectedPane(), 2);
    EXPECT_EQ(link->SheetName(), dash->SheetName);
}

} // namespace
