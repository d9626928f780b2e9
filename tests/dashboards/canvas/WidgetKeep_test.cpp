// What the user set on a dashboard's widgets survives the dashboard being
// read again from its file, as a recalculation or a data refresh of what it
// shows reads it: a slider dragged (even mid-drag), a combo's pick, check
// marks, dates and the selected pane stay, while the file keeps the saved
// settings and settings rewritten in the file are taken.
#include "tests/dashboards/panes/HarnessFonts.h"
#include "tests/dashboards/panes/StreamHelpers.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <memory>
#include <string>
#include <vector>

#include "core/basics/StringLib.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/canvas/WidgetValueHelper.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "dashboards/panes/WidgetDateRange.h"
#include "dashboards/panes/WidgetSlider.h"
#include "sheets/tiles/SConfig.h"
#include "support/TestEnv.h"
#include "ui/context/UIComboBox.h"
#include "ui/support/UiHarness.h"
#include "ui/widgets/UICombo.h"

namespace {

using tarvo::test::UiEvent;
using tarvo::test::UiHarness;
using Grid = std::vector<std::vector<std::string>>;

class WidgetKeep : public ::testing::Test {
protected:
    void SetUp() override
    {
        harness = std::make_unique<UiHarness>(glm::vec2{1280.0f, 800.0f});
        dashtest::LoadWidgetFonts();
        config.Name = "Dash";
        config.Category = "Canvas";
        config.Type = "Dashboard";
        file = (tarvo::test::ScratchDir("widgetkeep") / "Dash.cdash").string();
        dash = Open();
        AddWidget("Level_1", "Slider", {{"0"}, {"50"}, {"0"}, {"100"}}, "");
        AddWidget("Region_2", "Combo - Set Filters", {{"North"}, {"South"}, {"East"}}, "Orders!C:C");
        AddWidget("Marks_3", "Checkbox Combo - Auto Filter", {}, "");
        AddWidget("When_4", "Date Range", {{"1/2/2024"}, {"3/4/2024"}}, "");
        Save();
        dash->Init();
        WidgetCard::ForgetNotedValues();
        moves.clear();
        WidgetCard::links.valueMoved = [this](const std::string& d, const std::string& pane) {
            moves.push_back(d + "/" + pane);
        };
    }
    void TearDown() override
    {
        WidgetCard::links.valueMoved = nullptr;
        WidgetCard::ForgetNotedValues();
    }

    std::unique_ptr<CLO_Dashboard> Open()
    {
        auto layout = std::make_unique<CLO_Dashboard>(&config, 0);
        layout->ChartFile = file;
        layout->Init();
        return layout;
    }
    void AddWidget(const std::string& name, const std::string& type, Grid grid, const std::string& column)
    {
        const WidgetData data = dashtest::WidgetSettings(type, std::move(grid), column);
        DPaneNode pane(name, "*", "*", "", 0);
        ASSERT_TRUE(pane.SetType("Widget"));
        pane.Stream = data.ToByteStream();
        pane.SyncCard();
        dash->PaneNodes.push_back(std::move(pane));
    }
    void Save()
    {
        dash->MarkEdited();
        dash->UpdateChildren();
        ASSERT_TRUE(dash->WriteToChartFile());
    }
    struct Rewritten {
        std::string name;
        std::string type;
        Grid grid;
        std::string column;
    };
    // Another writer of the file puts these panes in place of those of their
    // names (at the end of the list); the open dashboard then reads the file
    // again, as a recalculation of what it shows has it do.
    void RewriteFile(const std::vector<Rewritten>& panes)
    {
        std::unique_ptr<CLO_Dashboard> writer = Open();
        dash.swap(writer);
        for (const Rewritten& pane : panes) {
            std::erase_if(dash->PaneNodes, [&](const DPaneNode& node) { return node.Name == pane.name; });
            AddWidget(pane.name, pane.type, pane.grid, pane.column);
        }
        Save();
        dash.swap(writer);
        dash->FullUpdate();
    }
    DPaneNode& Pane(const std::string& name)
    {
        for (DPaneNode& pane : dash->PaneNodes)
            if (pane.Name == name)
                return pane;
        throw std::runtime_error("no pane " + name);
    }
    template <class Kind> Kind& Widget(const std::string& name)
    {
        auto* card = dynamic_cast<WidgetCard*>(Pane(name).Card.get());
        auto* kind = card ? dynamic_cast<Kind*>(card->Widget.get()) : nullptr;
        if (!kind)
            throw std::runtime_error(name + " has another widget kind");
        return *kind;
    }
    // What WIDGET reads of the open dashboard now; false for no value.
    bool ReadValue(const std::string& widget, WidgetValueHelper::Result& out)
    {
        WidgetValueHelper reader;
        reader.FindConfig = [this](const std::string& name) { return name == "Dash" ? &config : nullptr; };
        long whole = 0;
        double real = 0;
        int type = 0;
        if (!reader.GetWidgetValue("Dash", widget, whole, real, out.Text, type))
            return false;
        out.Whole = whole;
        out.Real = real;
        out.Type = type;
        return true;
    }
    // The same as a text.
    std::string Read(const std::string& widget)
    {
        WidgetValueHelper::Result value;
        return ReadValue(widget, value) ? value.Text : "none";
    }

    // One frame: the slider and the combo drawn in their rows, then the
    // combo's open list over them, as the dashboard's overlay draws it.
    void Frame(const std::vector<UiEvent>& events)
    {
        harness->Frame(events, [&] {
            Pane("Level_1").Card->DrawCard(sliderRow, 1.0f);
            Pane("Region_2").Card->DrawCard(comboRow, 1.0f);
            UILib::UIDrawOverlayComboList();
        });
        harness->EndFrame();
    }
    // The position of the slider's track at a fraction of its length.
    ImVec2 Track(float fraction)
    {
        const WidgetSlider& slider = Widget<WidgetSlider>("Level_1");
        return {slider.InputX + fraction * (slider.InputWidth - 120.0f), (sliderRow.Min.y + sliderRow.Max.y) * 0.5f};
    }

    std::unique_ptr<UiHarness> harness;
    Blocks::ChartSConfig config;
    std::string file;
    std::unique_ptr<CLO_Dashboard> dash;
    std::vector<std::string> moves;
    const ImRect sliderRow{100.0f, 300.0f, 700.0f, 330.0f};
    const ImRect comboRow{100.0f, 100.0f, 700.0f, 130.0f};
};

TEST_F(WidgetKeep, AReadOfTheFileKeepsTheDraggedSliderAndThePickedComboItem)
{
    Frame({UiEvent::Move(5, 5)});
    ASSERT_EQ(Read("Level_1"), "50");
    ASSERT_EQ(Read("Region_2"), "All");

    // A drag along the track, read again in the middle of it, as the
    // recalculation the drag starts makes the dashboard read its file.
    Frame({UiEvent::Move(Track(0.5f).x, Track(0.5f).y)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::Move(Track(0.75f).x, Track(0.75f).y)});
    const float dragged = Widget<WidgetSlider>("Level_1").Values[0];
    ASSERT_GT(dragged, 55.0f) << "the drag moved the slider";
    ASSERT_FALSE(moves.empty()) << "the move was told";
    const std::shared_ptr<DPaneCard> before = Pane("Level_1").Card;
    dash->FullUpdate();
    EXPECT_EQ(Pane("Level_1").Card, before) << "the pane keeps its widget";
    EXPECT_FLOAT_EQ(Widget<WidgetSlider>("Level_1").Values[0], dragged);
    EXPECT_EQ(Read("Level_1"), SLib::STR_FromNum(static_cast<double>(dragged))) << "WIDGET reads what the face shows";
    moves.clear();
    Frame({});
    EXPECT_TRUE(moves.empty()) << "the read itself moves no widget: " << moves.front();
    Frame({UiEvent::Move(Track(0.9f).x, Track(0.9f).y)});
    const float further = Widget<WidgetSlider>("Level_1").Values[0];
    EXPECT_GT(further, dragged) << "the drag goes on after the read";
    Frame({UiEvent::ButtonUp()});

    // A pick in the combo's list, then a read of the file.
    Frame({UiEvent::Move(comboRow.GetCenter().x, comboRow.GetCenter().y)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    const ImRect list = UILib::UIGetComboRect();
    ASSERT_LT(list.Min.y, list.Max.y) << "the list opened";
    const ImVec2 north(list.Min.x + 20.0f, list.Min.y + 8.0f);
    Frame({UiEvent::Move(north.x, north.y)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    ASSERT_EQ(Read("Region_2"), "North");
    dash->FullUpdate();
    Frame({});
    EXPECT_EQ(Read("Region_2"), "North") << "the combo's face stays on the pick";
    ASSERT_NE(Widget<WidgetCombo>("Region_2").Box, nullptr);
    EXPECT_EQ(Widget<WidgetCombo>("Region_2").Box->selected, 0);
    EXPECT_FLOAT_EQ(Widget<WidgetSlider>("Level_1").Values[0], further) << "the pick leaves the slider alone";

    // The file keeps the saved settings, and a save writes them as they were.
    ASSERT_TRUE(dash->WriteToChartFile());
    std::unique_ptr<CLO_Dashboard> saved = Open();
    dash.swap(saved);
    EXPECT_FLOAT_EQ(Widget<WidgetSlider>("Level_1").Values[0], 50.0f);
    EXPECT_EQ(Widget<WidgetCombo>("Region_2").Selected, 3) << "All";
}

// A widget built anew from its stored settings (an undo that sets the
// pane's settings again, a layout made again from the file, a new card on
// the pane) shows their start: its pane tells the move in the first frame
// that draws it, so the cells and the nodes reading the widget follow the
// face instead of keeping the dragged value. A project's panes start anew.
TEST_F(WidgetKeep, AWidgetBuiltAnewTellsItsFaceWhenItDiffersFromItsPanesLast)
{
    const auto drag = [&] {
        Frame({UiEvent::Move(Track(0.5f).x, Track(0.5f).y)});
        Frame({UiEvent::ButtonDown()});
        Frame({UiEvent::Move(Track(0.8f).x, Track(0.8f).y)});
        Frame({UiEvent::ButtonUp()});
        ASSERT_GT(Widget<WidgetSlider>("Level_1").Values[0], 60.0f) << "the drag moved the slider";
    };
    const struct {
        const char* rebuild;
        std::function<void()> run;
    } cases[] = {
        {"the pane's settings set again", [&] { Pane("Level_1").SyncCard(); }},
        {"the layout made again from its file", [&] { dash = Open(); }},
        {"a new card on the pane", [&] { Pane("Level_1").SyncIconIndex(); }},
    };
    Frame({UiEvent::Move(5, 5)});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rebuild);
        drag();
        ASSERT_NE(Read("Level_1"), "50");
        c.run();
        moves.clear();
        Frame({});
        EXPECT_FLOAT_EQ(Widget<WidgetSlider>("Level_1").Values[0], 50.0f) << "the face starts from the file";
        EXPECT_EQ(moves, std::vector<std::string>{"Dash/Level_1"}) << "told once";
        EXPECT_EQ(Read("Level_1"), "50") << "WIDGET reads what the face shows";
        moves.clear();
        Frame({});
        EXPECT_TRUE(moves.empty()) << "nothing more to tell";
    }

    drag();
    WidgetCard::ForgetNotedValues();
    dash = Open();
    moves.clear();
    Frame({});
    Frame({});
    EXPECT_TRUE(moves.empty()) << "a pane of the next project tells nothing of this one's";
}

// What an open knows of a dashboard's widgets before any is built: the
// values its file gives are those its widgets give once drawn, as WIDGET
// reads them, and widgets of no value are left out.
TEST_F(WidgetKeep, TheStartValuesOfAFileAreThoseItsDrawnWidgetsGive)
{
    RewriteFile({{"Whole_5", "Slider - Integer", {{"0"}, {"2.7"}, {"0"}, {"10"}}, ""},
                 {"Switch_6", "Combo - Column Switcher", {{"Sales", "Orders!B:B"}, {"Costs", "Orders!C:C"}}, ""},
                 {"Plain_7", "Combo - Set Filters", {{"Low"}, {"High"}}, ""},
                 {"Auto_8", "Combo - Auto Filter", {}, "Orders!C:C"}});
    const std::vector<std::pair<std::string, WidgetValueHelper::Result>> starts = WidgetValueHelper::StartValues(file);
    std::vector<std::string> names;
    for (const auto& [pane, start] : starts)
        names.push_back(pane);
    EXPECT_EQ(names, (std::vector<std::string>{"Level_1", "Region_2", "Whole_5", "Switch_6", "Plain_7", "Auto_8"}))
        << "the check-box list and the date range give no value";

    harness->Frame({}, [&] {
        for (DPaneNode& pane : dash->PaneNodes)
            if (pane.Card)
                pane.Card->DrawCard(comboRow, 1.0f);
    });
    harness->EndFrame();
    for (const auto& [pane, start] : starts) {
        SCOPED_TRACE(pane);
        WidgetValueHelper::Result drawn;
        ASSERT_TRUE(ReadValue(pane, drawn));
        EXPECT_EQ(start.Text, drawn.Text);
        EXPECT_EQ(start.Type, drawn.Type);
        EXPECT_EQ(start.Whole, drawn.Whole);
        EXPECT_DOUBLE_EQ(start.Real, drawn.Real);
    }
    const auto text = [&](const std::string& pane) {
        for (const auto& [name, start] : starts)
            if (name == pane)
                return start.Text;
        return std::string("none");
    };
    EXPECT_EQ(text("Region_2"), "All");
    EXPECT_EQ(text("Whole_5"), "2");
    EXPECT_EQ(text("Switch_6"), "None");
    EXPECT_EQ(text("Plain_7"), "High") << "an unbound list starts on its last item";
    EXPECT_EQ(text("Auto_8"), "All");
    EXPECT_TRUE(WidgetValueHelper::StartValues(file + ".missing").empty());
}

TEST_F(WidgetKeep, SettingsRewrittenInTheFileAreTakenAndThePickFollowsItsText)
{
    Widget<WidgetSlider>("Level_1").Values[0] = 70.0f;
    Widget<WidgetCombo>("Region_2").Selected = 1; // South, before any draw
    Widget<WidgetCombo>("Marks_3").Checks.at(1) = 0;
    Widget<WidgetDateRange>("When_4").Texts = {"5/6/2024", "7/8/2024", "5/6/2024", "7/8/2024"};
    dash->SelectedPane = 3; // Marks_3

    // Another writer of the file (a sheet renamed, a line moved) rewrites
    // the settings: the slider's range, the combo's items in another order.
    RewriteFile({{"Level_1", "Slider", {{"0"}, {"50"}, {"0"}, {"80"}}, ""},
                 {"Region_2", "Combo - Set Filters", {{"East"}, {"South"}, {"West"}, {"North"}}, "Orders!C:C"}});

    EXPECT_FLOAT_EQ(Widget<WidgetSlider>("Level_1").Values[2], 80.0f) << "the new range";
    EXPECT_FLOAT_EQ(Widget<WidgetSlider>("Level_1").Values[0], 70.0f) << "the user's position";
    const WidgetCombo& combo = Widget<WidgetCombo>("Region_2");
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"East", "South", "West", "North", "All"}));
    EXPECT_EQ(combo.Selected, 1) << "South, where it stands now";
    EXPECT_EQ(Widget<WidgetCombo>("Marks_3").Checks.at(1), 0) << "an unticked item stays unticked";
    EXPECT_EQ(Widget<WidgetDateRange>("When_4").Texts[2], "5/6/2024");
    ASSERT_EQ(dash->SelectedPane, 1);
    EXPECT_EQ(dash->PaneNodes[1].Name, "Marks_3") << "the selection follows its pane's name";

    // The sheet the combo is bound to is renamed: its settings follow, its pick stays.
    dash->RenameSheetRefs("Orders", "Sales");
    WidgetCombo& renamed = Widget<WidgetCombo>("Region_2");
    EXPECT_EQ(renamed.Data->Column, "Sales!C:C");
    EXPECT_EQ(renamed.Selected, 1) << "South";
    EXPECT_FLOAT_EQ(Widget<WidgetSlider>("Level_1").Values[0], 70.0f);

    // A pick whose item left the list falls back to the list's own start.
    Widget<WidgetCombo>("Region_2").Selected = 2; // West
    RewriteFile({{"Region_2", "Combo - Set Filters", {{"East"}, {"South"}}, "Orders!C:C"}});
    EXPECT_EQ(Widget<WidgetCombo>("Region_2").Selected, 2) << "All";

    // A pane that is now another kind of widget starts from its settings.
    RewriteFile({{"Level_1", "Combo - Set Filters", {{"Low"}, {"High"}}, ""}});
    EXPECT_EQ(Widget<WidgetCombo>("Level_1").Items, (std::vector<std::string>{"Low", "High"}));
    EXPECT_EQ(Widget<WidgetCombo>("Level_1").Selected, 1) << "the new combo's own start";
}

} // namespace
