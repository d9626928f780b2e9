// The real window: a dashboard with a slider, a combo, the table of a data
// node whose step filters by the slider, and a card summing that node. A
// drag of the slider with the pointer runs the node again, which refreshes
// the dashboard's table and card; the slider keeps its face and value through
// that refresh, the node and the card follow the slider, and a pick in the
// combo keeps its face and leaves the slider where it was (checked on a
// screenshot too).
#include "program/Composition.h"
#include "program/support/CrossLinkNode.h"
#include "program/support/DashboardWindowSupport.h"
#include "tests/dashboards/panes/StreamHelpers.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "core/basics/StringLib.h"
#include "dashboards/canvas/CDR_Dashboard.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/canvas/WidgetValueHelper.h"
#include "dashboards/panes/SummaryCard.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "dashboards/panes/WidgetSlider.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/widgets/UICombo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// Named, not anonymous: batched with the other window tests, its helpers
// keep to themselves.
namespace widget_keep_window {

namespace frames = tarvo::test::frames;

constexpr int kWidgetRows = 12; // Qty 10, 20, ... 120

// What the test reads of the window at one moment (main thread).
struct Seen {
    float slider = -1.0f;
    std::string sliderFace;
    std::string comboFace;
    std::string widgetRead; // what WIDGET gives for the slider
    int64_t nodeRows = -1;
    std::string cardLine;
};

template <class Kind> Kind* WidgetOf(CLO_Dashboard& dash, const std::string& pane)
{
    for (DPaneNode& node : dash.PaneNodes)
        if (node.Name == pane)
            if (auto* card = dynamic_cast<WidgetCard*>(node.Card.get()))
                return dynamic_cast<Kind*>(card->Widget.get());
    return nullptr;
}

Seen Look(const std::string& sliderPane, const std::string& comboPane)
{
    Seen seen;
    CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash");
    if (!dash)
        return seen;
    if (WidgetSlider* slider = WidgetOf<WidgetSlider>(*dash, sliderPane)) {
        seen.slider = slider->Values[0];
        seen.sliderFace = slider->ValueText(slider->Values[0]);
    }
    if (WidgetCombo* combo = WidgetOf<WidgetCombo>(*dash, comboPane); combo && combo->Box) {
        const int32_t at = combo->Box->selected;
        if (at >= 0 && at < static_cast<int32_t>(combo->Items.size()))
            seen.comboFace = combo->Items[static_cast<size_t>(at)];
    }
    long whole = 0;
    double real = 0;
    int type = 0;
    WidgetValueHelper().GetWidgetValue("Dash", sliderPane, whole, real, seen.widgetRead, type);
    if (const Blocks::DataSConfig* node = Blocks::SMGR()->GetDSheetP("Node"))
        seen.nodeRows = node->NbRows;
    for (DPaneNode& pane : dash->PaneNodes)
        if (auto* card = dynamic_cast<SummaryCard*>(pane.Card.get()))
            seen.cardLine = card->Lines[1];
    return seen;
}

// The rows of the node's filter and their sum below a slider position.
int64_t RowsBelow(float position)
{
    int64_t rows = 0;
    for (int i = 1; i <= kWidgetRows; ++i)
        rows += 10.0f * static_cast<float>(i) < position ? 1 : 0;
    return rows;
}
std::string SumBelow(float position)
{
    const int64_t rows = RowsBelow(position);
    return std::to_string(5 * rows * (rows + 1));
}

void SetWidget(DPaneNode& pane, const std::string& type, const std::string& column,
               std::vector<std::vector<std::string>> grid)
{
    pane.SetType("Widget");
    pane.Stream = dashtest::WidgetSettings(type, std::move(grid), column).ToByteStream();
    pane.SyncCard();
}

TEST(WidgetKeepWindow, ADraggedSliderAndAPickedComboKeepTheirFacesAndTheNodeFollowsTheSlider)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::string shot = tarvo::test::ShotPath("widget_keep.png");
    std::filesystem::remove(shot);
    Tarvo::Program program;
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1), "Dash");
    tarvo::test::FradTestTable table;
    table.Columns = {{"Qty", TypeInt, {}, "", 0}, {"Region", TypeText, {}, "", 0}};
    const char* regions[] = {"North", "South", "East"};
    for (int i = 1; i <= kWidgetRows; ++i) {
        table.Columns[0].Cells.push_back(std::to_string(10 * i));
        table.Columns[1].Cells.push_back(regions[i % 3]);
    }
    ASSERT_EQ(tarvo::test::MakeCrossLinkNode(table), "Node");
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool nodeShown = false, shown = false, made = false, drawn = false, pressed = false, picked = false;
    bool captured = false;
    std::string sliderPane, comboPane;
    Seen start, midDrag, dragged, afterPick;
    std::thread watcher([&] {
        // The node's pane is loaded once, as a user who made it saw it, then
        // the dashboard is shown.
        nodeShown = frames::WaitFor(*pipelines, [&] {
            for (AppCore::DataSheet* p : AppCore::GetLoadedDataSheets())
                if (p->GetSheetName() == "Node")
                    return true;
            return false;
        });
        frames::OnMain(*pipelines, [] { Blocks::SMGR()->SelectTabName("Dash", -1); });
        AppCore::ChartSheet* pane = dashboard_window::WaitForDashboard(*pipelines);
        if (!(shown = pane != nullptr))
            return program.RequestQuit();
        frames::OnMain(*pipelines, [&] {
            auto* editor = dynamic_cast<CDR_Dashboard*>(pane->Drawer.get());
            CLO_Dashboard* dash = editor ? editor->Dashboard() : nullptr;
            if (!dash)
                return;
            editor->SplitPane(0, 3); // two by two
            if (dash->PaneNodes.size() != 7)
                return;
            sliderPane = dash->PaneNodes[3].Name;
            comboPane = dash->PaneNodes[4].Name;
            const std::string filter = "A1<WIDGET(\"Dash\",\"" + sliderPane + "\")";
            SetWidget(dash->PaneNodes[3], "Slider", "", {{"0"}, {"50"}, {"0"}, {"100"}});
            SetWidget(dash->PaneNodes[4], "Combo - Set Filters", "Src!B:B", {{"North"}, {"South"}, {"East"}});
            dash->MarkEdited();
            dash->ProcessTabDrop("Node", 5, "DataFrame");
            dash->SetCardData(1, "=SUM(Node!A:A)", 6);
            if (!tarvo::test::FilterNodeBy(filter))
                return;
            made = true;
        });
        if (!made)
            return program.RequestQuit();
        // The slider's track once it is drawn, in window coordinates.
        dashboard_window::SliderTrack track;
        drawn = frames::WaitFor(*pipelines, [&] {
            CLO_Dashboard* dash = CLO_Dashboard::GetPtr("Dash");
            if (!dashboard_window::ReadSliderTrack(dash ? WidgetOf<WidgetSlider>(*dash, sliderPane) : nullptr, track))
                return false;
            start = Look(sliderPane, comboPane);
            return start.nodeRows == RowsBelow(50.0f) && !start.comboFace.empty();
        });
        if (drawn) {
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            pressed = pointer.MoveTo(track.x + track.width * 0.5f, track.y) && pointer.Press();
            for (float at : {0.6f, 0.7f, 0.8f, 0.9f})
                pressed = pressed && pointer.MoveTo(track.x + track.width * at, track.y);
            // The node ran for the moves and refreshed the dashboard's panes
            // while the button is still down.
            frames::WaitFor(*pipelines, [&] {
                midDrag = Look(sliderPane, comboPane);
                return midDrag.nodeRows == RowsBelow(midDrag.slider) && midDrag.slider > 55.0f;
            });
            pressed = pointer.MoveTo(track.x + track.width, track.y) && pointer.Release() && pressed;
            frames::WaitFor(*pipelines, [&] {
                dragged = Look(sliderPane, comboPane);
                return dragged.nodeRows == RowsBelow(dragged.slider) && dragged.cardLine == SumBelow(dragged.slider);
            });
            // A pick of "North" in the combo's list.
            ImRect box, list;
            float scale = 1.0f;
            frames::OnMain(*pipelines, [&] {
                scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
                if (WidgetCombo* combo = WidgetOf<WidgetCombo>(*CLO_Dashboard::GetPtr("Dash"), comboPane))
                    box = combo->BoxRect;
            });
            pointer.Click(box.GetCenter().x / scale, box.GetCenter().y / scale);
            frames::WaitFor(*pipelines, [&] {
                list = UILib::UIGetComboRect();
                return list.Min.y < list.Max.y && UILib::UIComboGetFocusHandle() != nullptr;
            });
            pointer.Click((list.Min.x + 20.0f) / scale, (list.Min.y + 8.0f) / scale);
            picked = frames::WaitFor(*pipelines, [&] {
                afterPick = Look(sliderPane, comboPane);
                return afterPick.comboFace == "North";
            });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] { afterPick = Look(sliderPane, comboPane); });
            captured = tarvo::test::ShootProgramWindow(shot);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(nodeShown);
    ASSERT_TRUE(shown);
    ASSERT_TRUE(made) << "the dashboard's panes and the node's steps";
    ASSERT_TRUE(drawn) << "the slider drawn and the node run at its saved value: " << start.nodeRows;
    EXPECT_EQ(start.sliderFace, "50.00");
    EXPECT_EQ(start.comboFace, "All");
    ASSERT_TRUE(pressed);

    // Mid-drag, after the node's refresh of the dashboard: the face is the
    // value WIDGET reads, which the node filtered by.
    EXPECT_GT(midDrag.slider, 55.0f) << "the drag moved the slider";
    EXPECT_NE(midDrag.sliderFace, "50.00");
    EXPECT_EQ(midDrag.widgetRead, SLib::STR_FromNum(static_cast<double>(midDrag.slider)));
    EXPECT_EQ(midDrag.nodeRows, RowsBelow(midDrag.slider)) << "the node follows the slider";

    EXPECT_GE(dragged.slider, midDrag.slider) << "the drag went on after the refresh";
    EXPECT_NE(dragged.sliderFace, "50.00");
    EXPECT_EQ(dragged.widgetRead, SLib::STR_FromNum(static_cast<double>(dragged.slider)));
    EXPECT_EQ(dragged.nodeRows, RowsBelow(dragged.slider));
    EXPECT_EQ(dragged.cardLine, SumBelow(dragged.slider)) << "the card over the node follows it";

    ASSERT_TRUE(picked) << "the combo shows the pick: " << afterPick.comboFace;
    EXPECT_EQ(afterPick.comboFace, "North") << "the face stays on the pick";
    EXPECT_FLOAT_EQ(afterPick.slider, dragged.slider) << "the pick leaves the slider where it was";
    EXPECT_EQ(afterPick.sliderFace, dragged.sliderFace);
    EXPECT_EQ(afterPick.nodeRows, RowsBelow(dragged.slider));
    ASSERT_TRUE(captured) << shot;
}

} // namespace widget_keep_window
