// The real program pulls a server table into a live data sheet: signed in at
// the real data server (tarvo-server on loopback, its tables written into its
// store beforehand), the get-data pop-up's server entry (through the
// composition root's pop-up links) opens the Get Server Data page with the
// server's tables; "OK" makes "Preview" + n, whose pane shows the table of
// the server's "GTP" reply (checked on a screenshot). The Create Data Node
// page then makes a data node of one column, and the Global Graph page shows
// it below the live sheet (a second screenshot): the node's CROSSLINK call is
// known from the recipe folder shipped beside the program.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Graph.h"
#include "dataserver/store/DataStore.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/app/CrossLinkPage.h"
#include "pages/server/GetServerDataPage.h"
#include "pages/app/InspectGraphPage.h"
#include "pages/server/ServerRecipePage.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "client/ServerConnect.h"
#include "sheets/project/SheetManager.h"
#include "program/support/ServerSignIn.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "support/Screenshot.h"
#include "support/TestDataServer.h"
#include "support/RealDataServer.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

using tarvo::test::ShownPage;

// The window position of the centre of the page's button labelled text.
bool ButtonCentre(const UILib::UIForm& form, glm::vec2 origin, const std::string& text, glm::vec2& centre)
{
    // Item positions are relative to the form that holds them, so each level adds its own offset
    // on the way down. With origin (100,50), a button at pos (10,20) and dim (80,24), at is
    // (110,70) and the centre comes out as (150,82).
    for (const UILib::UIFormItem* child : form.items) {
        const glm::vec2 at = origin + child->pos;
        // The label must match exactly, and the search is depth first in item order, so of two
        // buttons with the same text the earlier one is taken.
        if (const auto* button = dynamic_cast<const UILib::UIFormTextButton*>(child); button && button->text == text) {
            centre = at + child->dim * 0.5f;
            return true;
        }
        if (const auto* inner = dynamic_cast<const UILib::UIForm*>(child))
            if (ButtonCentre(*inner, at, text, centre))
                return true;
    }
    // centre is written only on a match. The callers start it at (-1,-1), which is what remains
    // when the page has no such button.
    return false;
}

// The tree box of the graph page's node of that name, or null.
const CLO_GraphViewer::Node* GraphBox(const CLO_GraphViewer::Node* node, const std::string& name)
{
    // Null and a match share this return: an empty layout root gives null without a test at the
    // call.
    if (!node || node->Name == name)
        return node;
    // The result points into a tree that owns its boxes through unique_ptr, so the callers use it
    // inside one lambda and carry out only a copy of ScreenRect.
    for (const std::unique_ptr<CLO_GraphViewer::Node>& child : node->Children)
        if (const CLO_GraphViewer::Node* found = GraphBox(child.get(), name))
            return found;
    return nullptr;
}

// On both stores: the table list and the live sheet's rows come from the store.
class GetServerDataWindow : public ::testing::TestWithParam<tarvo::test::StoreKind> {};

// The test body runs the program while a second thread plays the user. That thread only records
// what it saw in the locals below; the verdicts come after it is joined. The steps build on each
// other: sign in, live sheet, data node, graph, recipes.
TEST_P(GetServerDataWindow, OkMakesALiveSheetFilledFromTheServersTableAndADataNodeShowsInTheGraph)
{
    // Tested before the server is started, so a machine without a display skips with nothing set
    // up.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // The account made here has to agree with the name and password the watcher hands to SignInAt.
    tarvo::test::RealDataServer server(GetParam(), {{"tester", "s3cret-pw", "tester@example.org"}});
    // The skip reason comes before the Started check, so a store that cannot be had here ends as a
    // skip and not as a failed assertion.
    if (!server.SkipReason().empty())
        GTEST_SKIP() << server.SkipReason();
    ASSERT_TRUE(server.Started()) << server.Output();
    {
        // Written beside the running server: it lists what is committed.
        std::string error;
        // The store handle lives only to the end of this block, so it is released before the
        // program starts and asks for the tables.
        const std::unique_ptr<DataServer::Store> store = server.OpenStore(error);
        ASSERT_TRUE(store) << error;
        // The fruits are not in alphabetical order, so the row check further down would also
        // notice a sheet sorted by name. Count is the second column, which is why the data node's
        // formula later says B:B.
        const MiniFrad orders = MiniFrad::GenMiniFrad(
            "Orders", {TypeText, TypeInt},
            {{"pear", "31"}, {"fig", "47"}, {"plum", "58"}, {"quince", "62"}, {"apple", "75"}}, {"Fruit", "Count"});
        // A second table makes the page's list two buttons long, which is the count the watcher
        // waits for.
        const MiniFrad returns = MiniFrad::GenMiniFrad("Returns", {TypeText}, {{"fig"}}, {"Fruit"});
        ASSERT_TRUE(store->WriteTable("main", "Orders", orders, true, error)) << error;
        ASSERT_TRUE(store->WriteTable("main", "Returns", returns, true, error)) << error;
    }

    // Declared after the server, so it is destroyed first and the server outlives the program that
    // is connected to it.
    Tarvo::Program program;
    frames::StartNew(program);
    // The port is known only once the server runs, so the connection settings are filled in here,
    // before the window opens.
    program.Hub().ServerHost = "127.0.0.1";
    program.Hub().ServerPort = server.Port();
    program.Hub().ServerWSS = false;
    frames::OpenWindowWithoutConnectPage(program);
    // The walk goes through the real pages, so none of the listed lines may mention these gaps.
    // The match is on wording: the three texts must follow the wording of the list.
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub())) {
        EXPECT_EQ(line.find("get-data menu's server connection page"), std::string::npos) << line;
        EXPECT_EQ(line.find("opens no live data sheet"), std::string::npos) << line;
        EXPECT_EQ(line.find("upload page answers CANCEL"), std::string::npos) << line;
    }
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // The names are predicted from the saved counter before the watcher makes anything. With
    // UniqueIndex at 6 the live sheet is "Preview7", and the data node, made next, takes the
    // following number: "Data8".
    const int firstNumber = program.Hub().SavedSettings.UniqueIndex + 1;
    const std::string sheet = "Preview" + std::to_string(firstNumber);

    const std::string shot = tarvo::test::ShotPath("server_live_data_sheet.png");
    const std::string graphShot = tarvo::test::ShotPath("global_graph_data_node.png");
    const std::string node = "Data" + std::to_string(firstNumber + 1);
    // Pictures of an earlier run are deleted, so the pixel counts can only come from shots taken
    // now. Removing a file that does not exist is no error.
    fs::remove(shot);
    fs::remove(graphShot);
    const std::string recipesShot = tarvo::test::ShotPath("data_functions_shipped_recipes.png");
    bool recipesShown = false, tilesInside = true;
    std::vector<std::string> recipeFolders;
    bool nodePageOpen = false, graphShown = false, graphShotTaken = false;
    std::string nodeFormula;
    // The two start values differ on purpose: if the graph was never read, the comparison of
    // parent and live sheet cannot pass by accident.
    int32_t nodeParent = -2, liveIndex = -1;
    ImRect nodeRect, liveRect;
    bool signedIn = false, listed = false, filled = false, shotTaken = false, graphNode = false;
    std::vector<std::string> shown;
    std::string formula;
    ImRect paneRect;
    glm::vec2 origin{0, 0};
    // The watcher reaches the program's state through OnMain and WaitFor. Each early exit goes
    // through quit, since without RequestQuit the Run call on the main thread would not return and
    // the join would never be reached.
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        signedIn = tarvo::test::SignInAt(*pipelines, server.Port(), "tester", "s3cret-pw");
        if (!signedIn)
            return quit();
        frames::OnMain(*pipelines, [] { Blocks::DataPopUps().OpenConnectServerPage("", -1); });
        // The page can be open before the server's table list has arrived, so the wait is for both
        // table buttons. The cast relies on the page's name to tell which data type lies on top of
        // the stack.
        listed = frames::WaitFor(*pipelines, [] {
            const Blocks::PropertyPage* page = ShownPage("Get Live Data");
            return page && !page->dataStack.empty() &&
                   static_cast<Blocks::ConnectServerPPGData*>(page->dataStack.back())->buttons.size() == 2;
        });
        if (!listed)
            return quit();
        frames::WaitFrames(*pipelines, 3);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // Pointer and page positions are relative to the window, but the screenshots show the
        // whole root window. The window's origin is kept to move rectangles from one to the other.
        origin = {float(pointer.OriginX()), float(pointer.OriginY())};
        glm::vec2 ok{-1, -1};
        // The form starts 20 below the page's top, plus its own pos. A page at (300,100) with the
        // form at (10,5) gives the search the origin (310,125).
        frames::OnMain(*pipelines, [&] {
            const Blocks::PropertyPage& page = *ShownPage("Get Live Data");
            ButtonCentre(*page.form, page.pos + glm::vec2{0, 20} + page.form->pos, "OK", ok);
        });
        // No table is clicked first, so OK acts on the page's own preselection; the formula
        // checked at the end shows that this is "Orders".
        pointer.Click(ok.x, ok.y);
        AppCore::DataSheet* pane = nullptr;
        // Five rows tell that the reply has arrived. The column positions and the cell area's
        // width are needed too, because the pane's rectangle is measured below and must have been
        // laid out.
        filled = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::DataSheet::GetDataSheetPtr(sheet, false);
            return pane && pane->Linked && pane->RowCount == 5 && !pane->ColumnPositions.empty() &&
                   pane->CellRect.GetWidth() > 0 && ShownPage("Get Live Data") == nullptr;
        });
        if (!filled)
            return quit();
        frames::WaitFrames(*pipelines, 5);
        frames::OnMain(*pipelines, [&] {
            for (uint64_t r = 0; r < 5; ++r)
                shown.push_back(pane->ShownCellText(r, 0) + ":" + pane->ShownCellText(r, 1));
            paneRect = pane->CellRect;
            // The graph finds a node by name and type together: 3 is passed for the live sheet, 4
            // further down for the data node. Without a graph the flag stays false.
            if (const GlobalGraph* graph = DataGraph())
                graphNode = graph->IndexFromNameType(sheet, 3) >= 0;
            formula = tarvo::test::ReadFile(fs::path(Blocks::SMGR()->DataFolder()) / (sheet + ".formula"));
        });
        // The capture runs on the watcher thread, so the program goes on drawing meanwhile. A
        // missing tool or a failed capture gives a non-zero status and leaves shotTaken false.
        shotTaken = std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0;

        // A data node of the "Count" column through the page the bars open.
        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(sheet, -1); });
        // The CrossLink page is opened without naming a sheet, so the live sheet has to be the
        // selected pane before openPage is called.
        frames::WaitFor(*pipelines, [&] { return Blocks::SMGR()->GetSelectedPane().front() == sheet; });
        frames::OnMain(*pipelines, [] { AppCore::Chrome().openPage("CrossLink", ""); });
        nodePageOpen = frames::WaitFor(*pipelines, [] {
            const Blocks::PropertyPage* page = ShownPage("CrossLink");
            return page && !page->dataStack.empty() &&
                   static_cast<Blocks::CrossLinkPPGData*>(page->dataStack.back())->columnButtons.size() == 2;
        });
        if (!nodePageOpen)
            return quit();
        frames::WaitFrames(*pipelines, 3);
        glm::vec2 count{-1, -1}, create{-1, -1};
        // Both centres are read before the first click, while the page is known to be open.
        frames::OnMain(*pipelines, [&] {
            const Blocks::PropertyPage& page = *ShownPage("CrossLink");
            ButtonCentre(*page.form, page.pos + glm::vec2{0, 20} + page.form->pos, "Count", count);
            ButtonCentre(*page.form, page.pos + glm::vec2{0, 20} + page.form->pos, "OK", create);
        });
        pointer.Click(count.x, count.y);
        // The choice of the column needs frames to be taken in before OK is pressed; otherwise the
        // node could be made without it.
        frames::WaitFrames(*pipelines, 2);
        pointer.Click(create.x, create.y);
        // Showing the graph page is not enough: the CrossLink page must be gone and the new node's
        // box must have a width, since its rectangle is what the checks measure.
        graphShown = frames::WaitFor(*pipelines, [&] {
            const Blocks::PropertyPage* page = ShownPage("Global Graph");
            if (!page || page->dataStack.empty() || ShownPage("CrossLink"))
                return false;
            const auto& data = *static_cast<Blocks::InspectGraphPPGData*>(page->dataStack.back());
            const CLO_GraphViewer::Node* box = GraphBox(data.layout.Root.get(), node);
            return box && box->ScreenRect.GetWidth() > 0;
        });
        if (!graphShown)
            return quit();
        frames::WaitFrames(*pipelines, 5);
        // Rectangles, indexes and the file's text are copied out here, because the page and the
        // graph are not consulted again once the program has ended.
        frames::OnMain(*pipelines, [&] {
            const Blocks::PropertyPage& page = *ShownPage("Global Graph");
            const auto& data = *static_cast<Blocks::InspectGraphPPGData*>(page.dataStack.back());
            nodeRect = GraphBox(data.layout.Root.get(), node)->ScreenRect;
            liveRect = GraphBox(data.layout.Root.get(), sheet)->ScreenRect;
            const GlobalGraph* graph = DataGraph();
            const int32_t index = graph->IndexFromNameType(node, 4);
            liveIndex = graph->IndexFromNameType(sheet, 3);
            // Parent is an index into the graph's Nodes, so it can be compared directly with the
            // live sheet's index. A node that is not found keeps -2.
            nodeParent = index >= 0 ? graph->Nodes[size_t(index)].Parent : -2;
            nodeFormula = tarvo::test::ReadFile(fs::path(Blocks::SMGR()->DataFolder()) / (node + ".formula"));
        });
        graphShotTaken = std::system(("import -window root '" + graphShot + "' 2>/dev/null").c_str()) == 0;

        // The Data Functions page of the node lists the shipped step recipes
        // by category.
        frames::OnMain(*pipelines, [] { AppCore::Chrome().openPage("ServerRecipe", "1"); });
        // There is no early exit on this wait: a timeout skips the block below and falls through
        // to the quit at the end.
        recipesShown = frames::WaitFor(*pipelines, [] {
            const Blocks::PropertyPage* page = ShownPage("Server Recipes");
            return page && !page->dataStack.empty() &&
                   !static_cast<Blocks::ServerRecipePPGData*>(page->dataStack.back())->thumbs.empty();
        });
        if (recipesShown) {
            frames::WaitFrames(*pipelines, 5);
            // Label and picture positions are relative to their tile. From top to bottom the
            // picture must end above the label, the label within the tile and the tile within the
            // grid cell, with half a unit for rounding: in a tile 100 high a label ending at 100.4
            // passes, one ending at 100.6 does not.
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& page = *ShownPage("Server Recipes");
                const auto& data = *static_cast<Blocks::ServerRecipePPGData*>(page.dataStack.back());
                for (const auto& thumb : data.thumbs)
                    recipeFolders.push_back(thumb.name);
                // Each tile's picture and name stay inside its own cell.
                for (const UILib::UIFormItem* item : data.thumbGrid->items)
                    if (const auto* tile = dynamic_cast<const UILib::UIFormLabeledImageButton*>(item))
                        tilesInside = tilesInside && tile->label.pos.y + tile->label.dim.y <= tile->dim.y + 0.5f &&
                                      tile->inner.pos.y + tile->inner.dim.y <= tile->label.pos.y + 0.5f &&
                                      tile->dim.y <= data.thumbGrid->cellSize.y + 0.5f;
            });
            // The status is ignored because no pixels of this shot are measured; its path only
            // appears in the failure messages.
            std::system(("import -window root '" + recipesShot + "' 2>/dev/null").c_str());
        }
        quit();
    });
    program.Run();
    // The join comes before any local is read. The flags and strings are plain variables, and it
    // is the end of the thread that makes its writes visible here.
    watcher.join();
    // The assertions follow the order of the walk, so the first one to fail names the step where
    // the watcher gave up; the flags after it are still at their start values.
    ASSERT_TRUE(signedIn) << "the data server signs the program in";
    ASSERT_TRUE(listed) << "the pop-up's server entry opens the page with the server's two tables";
    ASSERT_TRUE(filled) << "OK makes " << sheet << " and the reply fills its pane";
    EXPECT_EQ(shown, (std::vector<std::string>{"pear:31", "fig:47", "plum:58", "quince:62", "apple:75"}));
    EXPECT_TRUE(graphNode) << "the sheet is a node of the data graph";
    // "main" is the name the tables were written under above. The file holds one call per line,
    // and the last line ends with a newline too.
    EXPECT_EQ(formula, "CONNECT(\"tarvo\",\"main\")\nGETTABLE(\"Orders\")\n");
    ASSERT_TRUE(shotTaken);
    // From window to screen coordinates: with the window at (40,30), a corner at (10,100) is
    // looked for at (50,130) in the picture.
    paneRect.Translate(ImVec2(origin.x, origin.y));
    // The table's texts are drawn in the pane's cell area.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0x000000, int(paneRect.Min.x), int(paneRect.Min.y),
                                          int(paneRect.Max.x), int(paneRect.Max.y), 90),
              150u)
        << shot;

    ASSERT_TRUE(nodePageOpen) << "the bars' CrossLink page opens for the live sheet with its two columns";
    ASSERT_TRUE(graphShown) << "OK makes " << node << " and the Global Graph page shows it";
    EXPECT_EQ(nodeParent, liveIndex) << "the node hangs under the live sheet's";
    // With the live sheet "Preview7" the file reads CROSSLINK("Preview7",B:B), so this also proves
    // that the click on "Count" was taken.
    EXPECT_EQ(nodeFormula, "CROSSLINK(\"" + sheet + "\",B:B)\n");
    // y grows downwards, so the node's top edge must lie past the live sheet's bottom edge, not
    // merely lower than its top.
    EXPECT_GT(nodeRect.Min.y, liveRect.Max.y) << "drawn below the live sheet's box";
    ASSERT_TRUE(graphShotTaken);
    nodeRect.Translate(ImVec2(origin.x, origin.y));
    // The node's name is drawn in its white box.
    EXPECT_GT(tarvo::test::PixelsOfColour(graphShot, 0x000000, int(nodeRect.Min.x), int(nodeRect.Min.y),
                                          int(nodeRect.Max.x), int(nodeRect.Max.y), 90),
              20u)
        << graphShot;
    // The white is counted as well as the dark: a black area would pass the first check alone, an
    // empty box this one.
    EXPECT_GT(tarvo::test::PixelsOfColour(graphShot, 0xFFFFFF, int(nodeRect.Min.x), int(nodeRect.Min.y),
                                          int(nodeRect.Max.x), int(nodeRect.Max.y), 10),
              100u)
        << graphShot;

    ASSERT_TRUE(recipesShown) << "the Data Functions page opens on the node";
    // Tiles come in the folder's listing order.
    std::sort(recipeFolders.begin(), recipeFolders.end());
    // The list is compared whole, so a recipe folder added to or taken from the shipped ones has
    // to be changed here as well.
    EXPECT_EQ(recipeFolders, (std::vector<std::string>{"Columns", "Filter", "Group", "Link", "Pivot", "Sort"}))
        << recipesShot;
    EXPECT_TRUE(tilesInside) << "a tile's name is not pushed into the next row: " << recipesShot;
}


// A live sheet whose table is awaited says so on its card, and says why it
// failed when the server refuses the table or the connection goes before
// the reply: never the empty sheet's "Recipes" hint.
TEST(GetServerDataWindow, ALiveSheetSaysItIsLoadingAndWhyItFailed)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    // A scripted peer takes the real server's place, since this test needs a request that is never
    // answered and a connection cut at a chosen moment.
    tarvo::test::TestDataServer peer(false);
    // The watcher calls only Connect and then waits for the signed-in status, so the greeting has
    // to be in place before it starts.
    peer.SetGreeting(tarvo::test::TestDataServer::Greeting{});
    // The table's name decides the outcome: "Slow" gets no reply at all, every other name an ERR.
    // The request's MSID is sent back so that the reply can be told to belong to it.
    peer.SetReply("GTP", [](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid, name;
        request.GetString("MSID", msid);
        request.GetString("TableName", name);
        if (name == "Slow")
            return std::nullopt; // never answered
        ByteStream reply;
        reply.AddString("Func", "ERR");
        reply.AddString("MSID", msid);
        reply.AddString("Detail", "E7 - No such table ");
        return reply;
    });
    Tarvo::Program program;
    frames::StartNew(program);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::string refused, slow, refusedReason, lostReason;
    std::vector<std::string> waitingCard, shownCard;
    bool signedIn = false, waited = false, lost = false, failed = false;
    std::thread watcher([&] {
        const auto quit = [&] { program.RequestQuit(); };
        frames::OnMain(*pipelines, [&] { SERVER->Connect("127.0.0.1", peer.Port(), false); });
        signedIn = frames::WaitFor(*pipelines, [] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; });
        if (!signedIn)
            return quit();
        // Both requests and the reading of the waiting card happen in one call on the main thread,
        // so the card is taken right after the request, before the program's loop goes on.
        frames::OnMain(*pipelines, [&] {
            refused = Blocks::RequestLiveData("Main", "Sales", "Gone");
            slow = Blocks::RequestLiveData("Main", "Sales", "Slow");
            for (const auto& line : AppCore::DataSheet::LiveLoadCard(*AppCore::DataSheet::LiveLoadOf(slow)))
                waitingCard.push_back(line.text);
        });
        // A load that is missing or not yet failed keeps the wait going, and so does a failure
        // without a reason, because the wait ends only on a non-empty text.
        failed = frames::WaitFor(*pipelines, [&] {
            const AppCore::DataSheet::LiveLoad* load = AppCore::DataSheet::LiveLoadOf(refused);
            if (load && load->state == AppCore::DataSheet::LiveLoad::State::Failed)
                refusedReason = load->reason;
            return !refusedReason.empty();
        });
        // The slow sheet shown: its pane draws the waiting card.
        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(slow, -1); });
        // No columns and the state Waiting together mean that the pane is up while its table is
        // still owed.
        waited = frames::WaitFor(*pipelines, [&] {
            AppCore::DataSheet* pane = AppCore::DataSheet::GetDataSheetPtr(slow, false);
            const AppCore::DataSheet::LiveLoad* load = AppCore::DataSheet::LiveLoadOf(slow);
            return pane && pane->Linked && pane->ColCount == 0 && load &&
                   load->state == AppCore::DataSheet::LiveLoad::State::Waiting;
        });
        // The connection is closed only after the waiting state was looked for; closing it sooner
        // would turn the load into a failure first. 1001 is the WebSocket close code for an
        // endpoint going away.
        peer.CloseAll(1001, "going away");
        // The reason and the card are taken in the same poll that first sees the failure.
        // Returning true right after that keeps the card's lines from being added twice.
        lost = frames::WaitFor(*pipelines, [&] {
            const AppCore::DataSheet::LiveLoad* load = AppCore::DataSheet::LiveLoadOf(slow);
            if (!load || load->state != AppCore::DataSheet::LiveLoad::State::Failed)
                return false;
            lostReason = load->reason;
            for (const auto& line : AppCore::DataSheet::LiveLoadCard(*load))
                shownCard.push_back(line.text);
            return true;
        });
        quit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(signedIn);
    EXPECT_EQ(waitingCard, (std::vector<std::string>{"Loading Table", "Waiting for the data server's reply..."}));
    ASSERT_TRUE(failed) << "the refused table's sheet says it failed";
    // The peer's detail was "E7 - No such table ": the code in front and the trailing blank are
    // gone, and only the message itself reaches the user.
    EXPECT_EQ(refusedReason, "The data server refused the table: No such table");
    EXPECT_TRUE(waited) << "the awaited sheet is shown as loading";
    // This has to stop the test on failure: shownCard is filled only when the loss was seen, and
    // front() on an empty vector is undefined.
    ASSERT_TRUE(lost) << "the awaited sheet fails when the connection goes";
    EXPECT_EQ(lostReason, "The connection to the data server closed before the table came.");
    EXPECT_EQ(shownCard.front(), "Table Not Loaded");
}

// The suite runs once per store kind, with the kind's name at the end of the test's name. The
// "Stores" prefix also keeps these tests apart from the plain TEST of the same suite name, which
// has another fixture class; GoogleTest does not allow two fixtures in one suite.
INSTANTIATE_TEST_SUITE_P(Stores, GetServerDataWindow,
                         ::testing::Values(tarvo::test::StoreKind::Sqlite, tarvo::test::StoreKind::Postgres),
                         tarvo::test::StoreKindName);

} // namespace
