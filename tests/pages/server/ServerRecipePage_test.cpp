// The Data Functions page over a recipe registry and a shown data sheet:
// categories in order with their recipes, live and cross-link recipes kept
// apart, a click inserting the recipe's text, "Run" re-running the sheet's
// node, the switch of kind with the sheet selection and the tile grid.
#include "pages/server/LiveProjectFixture.h"

#include "app/c_PipelineManager.h"
#include "data/values/ColumnTypes.h"
#include "interaction/editors/DataframeEditors.h"
#include "pages/server/ServerRecipePage.h"
#include "panes/datasheet/DataSheet.h"
#include "server/ServerRecipeManager.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

class ServerRecipeTest : public LiveProjectTest {
protected:
    void SetUp() override
    {
        LiveProjectTest::SetUp();
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        auto recipes = std::make_unique<Blocks::ServerRecipeManager>();
        Blocks::ServerRecipeManager::FolderNode root;
        root.Name = "Root";
        recipes->Folders.push_back(root);
        Recipe(*recipes, "B first", "B", Blocks::ServerRecipe::CROSSLINK, "BFIRST()", true);
        Recipe(*recipes, "A only", "A", Blocks::ServerRecipe::CROSSLINK, "AONLY()", true);
        Recipe(*recipes, "B second", "B", Blocks::ServerRecipe::CROSSLINK, "BSECOND()", false);
        Recipe(*recipes, "A live", "A", Blocks::ServerRecipe::LIVE, "ALIVE()", true);
        Blocks::ServerRecipeManager::Publish(std::move(recipes));

        MakeSheet("Sales", "|Server,127.0.0.1", {"Units"}, {TypeInt}, {{"1"}, {"2"}});
        MakeSheet("Node", "|Crosslink", {"Units"}, {TypeInt}, {{"1"}, {"2"}});
        MakeSheet("Plain", "", {"Units"}, {TypeInt}, {{"1"}});
        graph.AddNode("Sales", 0, 3, "");
        graph.AddNode("Node", 1, 4, "");
        Show("Node");
        Drain();
    }
    void TearDown() override
    {
        sheets->ClearVisibleTabs();
        LiveProjectTest::TearDown();
        pm.reset();
        Blocks::ServerRecipeManager::Publish(std::make_unique<Blocks::ServerRecipeManager>());
    }
    static void Recipe(Blocks::ServerRecipeManager& m, const std::string& name, const std::string& category,
                       Blocks::ServerRecipe::RecipeType type, const std::string& insert, bool valid)
    {
        Blocks::ServerRecipe r(int32_t(m.Recipes.size()), type, "", "", insert, "");
        r.Name = name;
        r.Category = category;
        r.FolderIndex = 0;
        r.Insert = insert;
        r.Type = type;
        r.Valid = valid;
        m.Recipes.push_back(r);
    }
    int RecipeKind(const std::string& sheet) { return sheet == "Node" ? 1 : 0; }
    // The sheet's pane in the selected slot.
    void Show(const std::string& sheet)
    {
        AppCore::DataSheet* pane = AppCore::DataSheet::GetDataSheetPtr(sheet, true);
        ASSERT_NE(pane, nullptr);
        // The pane shows the sheet's code, as loading the sheet does.
        pane->DFEditors.SetupEditors(sheet, RecipeKind(sheet));
        pane->DFEditors.SetEditor1(sheet == "Node" ? "CROSSLINK(\"Sales\",A:A)\n" : "GETTABLE(\"Units\")\n");
        Draw(); // the tab requests of new sheets are carried out first
        sheets->SetVisibleTab(0, Blocks::SheetManager::DataSheet, pane);
        hub->SavedSettings.SelectedSheet = 0;
    }
    Blocks::ServerRecipePPGData& Data() { return *static_cast<Blocks::ServerRecipePPGData*>(Page(kPage).dataStack.back()); }
    // Headers and row names of the form, in order.
    std::vector<std::string> Listed()
    {
        std::vector<std::string> out;
        for (UILib::UIFormItem* item : Page(kPage).form->items) {
            if (auto* header = dynamic_cast<UILib::UIFormHeader*>(item))
                out.push_back(header->text);
            else if (auto* row = dynamic_cast<Blocks::ServerRecipeRowUI*>(item))
                out.push_back(row->RowLabel.text + (row->invalid ? " (invalid)" : "") + (row->hideRun ? "" : " +Run"));
        }
        return out;
    }
    glm::vec2 RowAt(size_t i) { return Centre(Page(kPage), {Page(kPage).form, Data().rows[i]}); }
    glm::vec2 RunAt(size_t i)
    {
        const Blocks::ServerRecipeRowUI& row = *Data().rows[i];
        const glm::vec2 origin = Page(kPage).pos + glm::vec2{0, 20} + row.pos;
        return origin + row.ButtonStrip.pos + row.ButtonStrip.dim * 0.5f;
    }
    std::string Code()
    {
        // The pane in the selected slot, where a click inserts.
        auto* pane = dynamic_cast<AppCore::DataSheet*>(sheets->GetVisibleDataSheet(0));
        return pane ? pane->DFEditors.Editor1.CodeMap.GetText() : std::string("(no pane)");
    }

    static constexpr const char* kPage = "Server Recipes";
    std::unique_ptr<AppCore::PipelineManager> pm;
};

TEST_F(ServerRecipeTest, CategoriesInOrderAndEachKindItsOwnRecipes)
{
    Blocks::OpenServerRecipePPG(1);
    Draw();
    Blocks::PropertyPage& page = Page(kPage);
    EXPECT_EQ(page.title, "Data Functions");
    EXPECT_EQ(page.size, glm::vec2(337, H - 91));
    EXPECT_EQ(page.pos, glm::vec2(W - 337 - 5, 61));
    EXPECT_EQ(Listed(), (std::vector<std::string>{"  A", "A only +Run", "  B", "B first +Run", "B second (invalid) +Run"}));

    // Opening again changes nothing; a live sheet switches to live recipes.
    Blocks::OpenServerRecipePPG(0);
    EXPECT_EQ(page.intValues, std::vector<int>{1});
    Show("Sales");
    EXPECT_EQ(Blocks::UpdateServerRecipePPG(Page(kPage), "DispatchSheetSelection", {}), 1);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"  A", "A live"}));
    EXPECT_EQ(Blocks::UpdateServerRecipePPG(Page(kPage), "RecipeManager_Rebuild", {}), 2);
    EXPECT_EQ(Listed(), (std::vector<std::string>{"  A", "A live"}));
    EXPECT_EQ(Blocks::UpdateServerRecipePPG(Page(kPage), "BackLink", {}), 0) << "at the root";
    EXPECT_EQ(Blocks::UpdateServerRecipePPG(Page(kPage), "Other", {}), 0);

    // A plain data sheet closes the page.
    Show("Plain");
    Blocks::UpdateServerRecipePPG(Page(kPage), "DispatchSheetSelection", {});
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex(kPage), 0);
}

TEST_F(ServerRecipeTest, AClickInsertsTheTextAndRunAlsoReevaluatesTheNode)
{
    Blocks::OpenServerRecipePPG(1);
    Draw();
    Draw();
    const int32_t node = graph.IndexFromNameType("Node", 4);
    ASSERT_GE(node, 0);
    graph.Nodes[size_t(node)].EvalRes = 7; // not a result an evaluation leaves

    // "Run" shows only under the mouse; it inserts and re-runs the node.
    MoveTo(RowAt(1));
    Draw();
    ASSERT_TRUE(Data().rows[1]->StripShown);
    EXPECT_FALSE(Data().rows[0]->StripShown);
    Click(RunAt(1));
    Drain();
    const auto count = [&](const std::string& what) {
        const std::string code = Code();
        size_t n = 0;
        for (size_t at = code.find(what); at != std::string::npos; at = code.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("BFIRST()"), 1u) << "inserted once: [" << Code() << "]";
    EXPECT_NE(graph.Nodes[size_t(node)].EvalRes, 7) << "the node was evaluated";

    // A click on the name only inserts.
    graph.Nodes[size_t(node)].EvalRes = 7;
    Click(RowAt(0) - glm::vec2{100, 0});
    Drain();
    EXPECT_NE(Code().find("AONLY()"), std::string::npos) << Code();
    EXPECT_EQ(graph.Nodes[size_t(node)].EvalRes, 7);

    // A step picked by its name and then run: "Run" runs it, without
    // appending it a second time.
    Click(RowAt(1) - glm::vec2{100, 0});
    Drain();
    ASSERT_EQ(count("BFIRST()"), 2u) << Code();
    MoveTo(RowAt(1));
    Draw();
    Click(RunAt(1));
    Drain();
    EXPECT_EQ(count("BFIRST()"), 2u) << "not appended again: [" << Code() << "]";
    EXPECT_NE(graph.Nodes[size_t(node)].EvalRes, 7) << "the node was evaluated";
    // Another row's "Run" inserts its own step.
    MoveTo(RowAt(0));
    Draw();
    Click(RunAt(0));
    Drain();
    EXPECT_EQ(count("AONLY()"), 2u) << Code();
}

TEST(RecipeTiles, ColumnsFollowThePageWidth)
{
    EXPECT_EQ(Blocks::RecipeTileGrid(5, 337), glm::ivec2(3, 2));
    EXPECT_EQ(Blocks::RecipeTileGrid(5, 500), glm::ivec2(4, 2));
    EXPECT_EQ(Blocks::RecipeTileGrid(2, 337), glm::ivec2(2, 1));
    EXPECT_EQ(Blocks::RecipeTileGrid(3, 100), glm::ivec2(1, 3));
    EXPECT_EQ(Blocks::RecipeTileGrid(0, 337), glm::ivec2(1, 1));
}

} // namespace
} // namespace pages_test
