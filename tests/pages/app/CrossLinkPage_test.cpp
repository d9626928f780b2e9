// The Create Data Node page over a project with a live data sheet: which
// sheets it opens for, its column list, the group column it picks and what
// "OK" makes: the "Data" sheet, its node under the source in the data graph,
// its columns and step text, and the Global Graph page.
#include "pages/server/LiveProjectFixture.h"

#include "app/UserSettingsData.h"
#include "data/values/ColumnTypes.h"
#include "dataframe/graph/DF_Graph.h"
#include "pages/app/CrossLinkPage.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/draw/UILibText.h"
#include "ui/forms/UIFormButtons.h"

namespace pages_test {
namespace {

class CrossLinkTest : public LiveProjectTest {
protected:
    void SetUp() override
    {
        LiveProjectTest::SetUp();
        MakeSheet("Sales", "|Server,127.0.0.1", {"Units", "Count", "Price", "Region", "City"},
                  {TypeInt, TypeInt, TypeBigFloat, TypeText, TypeText},
                  {{"1", "10", "1.5", "north", "Oslo"}, {"2", "20", "2.5", "south", "Rome"}});
        graph.AddNode("Sales", 0, 3, "");
        hub->SavedSettings.UniqueIndex = 41;
        Drain();
    }
    Blocks::CrossLinkPPGData& Data() { return *static_cast<Blocks::CrossLinkPPGData*>(Page(kPage).dataStack.back()); }
    glm::vec2 ButtonAt(const UILib::UIFormItem* item)
    {
        // Button list box inside the form: chain root → box → button.
        Blocks::PropertyPage& page = Page(kPage);
        for (UILib::UIFormItem* child : page.form->items)
            if (auto* form = dynamic_cast<UILib::UIForm*>(child))
                for (UILib::UIFormItem* inner : form->items)
                    if (inner == item)
                        return Centre(page, {page.form, form, inner});
        ADD_FAILURE() << "not on the page";
        return {};
    }
    const UILib::UIFormItem* OkButton()
    {
        for (UILib::UIFormItem* child : Page(kPage).form->items)
            if (auto* form = dynamic_cast<UILib::UIForm*>(child))
                for (UILib::UIFormItem* inner : form->items)
                    if (auto* button = dynamic_cast<UILib::UIFormTextButton*>(inner); button && button->text == "OK")
                        return button;
        ADD_FAILURE() << "no OK button";
        return nullptr;
    }
    glm::vec2 TypeAt(int index)
    {
        // The toggle segments are laid out left to right from the item's content edge.
        Blocks::PropertyPage& page = Page(kPage);
        const UILib::UIFormToggleButtons* toggle = Data().typeSelector;
        for (UILib::UIFormItem* child : page.form->items)
            if (auto* row = dynamic_cast<UILib::UIForm*>(child); row && row->items.size() > 2 && row->items[2] == toggle) {
                const glm::vec2 at = page.pos + glm::vec2{0, 20} + row->pos + toggle->pos;
                const std::vector<std::string>& labels = toggle->labels;
                float x = at.x;
                for (int i = 0; i < index; ++i)
                    x += UILib::UIGetTextWidth(labels[size_t(i)], toggle->format.fontIndex, toggle->format.fontScale) +
                         2 * toggle->labelPadding;
                return {x + 6, at.y + toggle->dim.y / 2};
            }
        ADD_FAILURE() << "no type row";
        return {};
    }
    // Opens the page for the sheet, picks the type and the columns and presses OK.
    void Create(const std::string& source, int type, const std::vector<int>& columns)
    {
        Select(source);
        Blocks::OpenCrossLinkPPG();
        Page(kPage).size.y = 560;
        Draw();
        Draw();
        if (type > 0)
            Click(TypeAt(type));
        ASSERT_EQ(Data().typeIndex, type);
        ASSERT_EQ(Data().sourceSheet, source);
        for (int c : columns) {
            ASSERT_LT(size_t(c), Data().columnButtons.size());
            Click(ButtonAt(Data().columnButtons[size_t(c)]));
        }
        for (size_t c = 0; c < Data().columnButtons.size(); ++c)
            EXPECT_EQ(Data().columnButtons[c]->selected,
                      std::find(columns.begin(), columns.end(), int(c)) != columns.end());
        Click(ButtonAt(OkButton()));
        Draw();
        Drain();
    }
    std::vector<std::string> Columns(const std::string& sheet) { return sheets->GetDSheetP(sheet)->ColNames; }

    static constexpr const char* kPage = "CrossLink";
};

TEST(CrossLinkGroup, TheFirstChosenTextColumnIsTheGroupElseTheSecondElseTheOnlyOne)
{
    Blocks::DataSConfig config;
    config.NbCols = 5;
    config.ColTypes = {TypeInt, TypeInt, TypeBigFloat, TypeText, TypeText};
    struct Case {
        std::vector<int64_t> positions;
        std::vector<int> order;
        int32_t group;
    };
    const std::vector<Case> cases{
        {{0, 2}, {}, 1},          // no text column
        {{2}, {}, 0},             // one number column: its own group
        {{1}, {3, 4, 0, 1, 2}, 0}, // one text column
        {{9}, {}, 0},             // one column, outside the sheet
        {{1, 3, 4}, {}, 1},       // position 3 is the first text one
        {{3, 0}, {}, 0},
        {{}, {}, 1},              // nothing chosen
        {{0, 1}, {3, 4, 0, 1, 2}, 0}, // the shown order decides: position 0 shows Region
        {{9, 4}, {}, 1},          // a position outside the sheet is skipped
    };
    for (const Case& c : cases) {
        config.ColOrder = c.order;
        EXPECT_EQ(Blocks::CrossLinkGroupPosition(config, c.positions), c.group) << c.positions.size();
    }
    EXPECT_EQ(Blocks::CrossLinkOperation(0), "");
    EXPECT_EQ(Blocks::CrossLinkOperation(1), "Group Sum");
    EXPECT_EQ(Blocks::CrossLinkOperation(3), "Group Count");
    EXPECT_EQ(Blocks::CrossLinkOperation(7), "");
}

TEST_F(CrossLinkTest, OpensOnlyForLiveAndDataNodeSheetsAndRetargets)
{
    MakeSheet("Plain", "", {"A"}, {TypeInt}, {{"1"}});
    Select("Plain");
    Blocks::OpenCrossLinkPPG();
    EXPECT_LT(Blocks::GetPpgIndex(kPage), 0) << "an imported sheet opens nothing";

    Select("Sales");
    Blocks::OpenCrossLinkPPG();
    Draw();
    Blocks::PropertyPage& page = Page(kPage);
    EXPECT_EQ(page.title, "Create Data Node: Sales");
    EXPECT_EQ(page.intValues, std::vector<int>{3});
    EXPECT_EQ(page.size, glm::vec2(530, 630));
    EXPECT_EQ(page.pos, glm::vec2(135, 50));
    ASSERT_EQ(Data().columnButtons.size(), 5u);
    EXPECT_EQ(Data().columnButtons[3]->text, "Region");

    MakeSheet("Node", "|Crosslink", {"X", "Y"}, {TypeText, TypeInt}, {{"a", "1"}});
    graph.AddNode("Node", 1, 4, "");
    Select("Node");
    Data().typeIndex = 2;
    Blocks::OpenCrossLinkPPG();
    Draw();
    EXPECT_EQ(Page(kPage).title, "Create Data Node: Node");
    EXPECT_EQ(Page(kPage).intValues, std::vector<int>{4});
    EXPECT_EQ(Data().typeIndex, 0) << "rebuilt from scratch";
    ASSERT_EQ(Data().columnButtons.size(), 2u);
    EXPECT_EQ(Data().columnButtons[0]->text, "X");
    EXPECT_EQ(Blocks::UpdateCrossLinkPPG(Page(kPage), "RenameSheet", {"Node", "N"}), 0);
}

// A column renamed on the sheet (its display name) is listed by the name
// the sheet shows; the others keep their stored names.
TEST_F(CrossLinkTest, ARenamedColumnIsListedByTheNameTheSheetShows)
{
    Blocks::DataSConfig* config = sheets->GetDSheetP("Sales");
    ASSERT_NE(config, nullptr);
    config->ColFormat.resize(size_t(config->NbCols));
    config->ColFormat[2].DisplayName = "cost";
    Select("Sales");
    Blocks::OpenCrossLinkPPG();
    Draw();
    std::vector<std::string> listed;
    for (const UILib::UIFormSelTextButton* button : Data().columnButtons)
        listed.push_back(button->text);
    EXPECT_EQ(listed, (std::vector<std::string>{"Units", "Count", "cost", "Region", "City"}));
}

TEST_F(CrossLinkTest, BasicTakesTheChosenColumnsUnderTheLiveNodeAfterThePreviewCounter)
{
    Create("Sales", 0, {0, 2});
    EXPECT_LT(Blocks::GetPpgIndex(kPage), 0) << "the page closes";
    EXPECT_GE(Blocks::GetPpgIndex("Global Graph"), 0) << "and shows the graph";
    ASSERT_NE(sheets->GetDSheetP("Data42"), nullptr) << "the counter the Preview sheets use";
    EXPECT_EQ(sheets->GetDSheetP("Data42")->SourcePath, "|Crosslink");
    EXPECT_EQ(Steps("Data42"), "CROSSLINK(\"Sales\",A:A,C:C)\n");
    EXPECT_EQ(Columns("Data42"), (std::vector<std::string>{"Units", "Price"}));
    const int32_t node = graph.IndexFromNameType("Data42", 4);
    ASSERT_GE(node, 0);
    EXPECT_EQ(graph.Nodes[size_t(node)].Parent, graph.IndexFromNameType("Sales", 3));

    // Another one in a row takes the next number.
    Create("Sales", 0, {4});
    EXPECT_EQ(Steps("Data43"), "CROSSLINK(\"Sales\",E:E)\n");
}

TEST_F(CrossLinkTest, GroupTypesGroupByTheFirstChosenTextColumn)
{
    Create("Sales", 1, {1, 3, 4});
    EXPECT_EQ(Steps("Data42"), "CROSSLINK(\"Sales\",B:B,D:D,E:E)\nGROUPSUM(B:B)");
    Create("Sales", 3, {0, 2});
    EXPECT_EQ(Steps("Data43"), "CROSSLINK(\"Sales\",A:A,C:C)\nGROUPCOUNT(B:B)") << "no text column: B";
    Create("Sales", 1, {2});
    EXPECT_EQ(Steps("Data44"), "CROSSLINK(\"Sales\",C:C)\nGROUPSUM(A:A)") << "one number column groups by itself";

    // A data node made from a data node goes under that node.
    MakeSheet("Node", "|Crosslink", {"Kind", "Units"}, {TypeText, TypeInt}, {{"a", "1"}, {"b", "2"}});
    graph.AddNode("Node", graph.IndexFromNameType("Sales", 3), 4, "");
    Create("Node", 2, {0, 1});
    EXPECT_EQ(Steps("Data45"), "CROSSLINK(\"Node\",A:A,B:B)\nGROUPAVERAGE(A:A)");
    const int32_t node = graph.IndexFromNameType("Data45", 4);
    ASSERT_GE(node, 0);
    EXPECT_EQ(graph.Nodes[size_t(node)].Parent, graph.IndexFromNameType("Node", 4));
}

} // namespace
} // namespace pages_test
