// The new-chart and get-data menus and the delete-columns question in the
// headless harness, drawn by the pop-up dispatch as the overlay does: what
// each row opens, when a menu closes, where it lies, and which stored columns
// a confirmed deletion hands to the data sheet's job.
#include "interaction/layer/PopUpFixture.h"

#include <algorithm>
#include <memory>

#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "interaction/layer/Block_ContextMenu.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/grid/SheetStateBase.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetRegistryFixture.h"

using namespace tabbar_test;

namespace {

// Records what the pop-ups open, in one list.
class RecordingDataPopUps : public Blocks::DataPopUpLinks {
public:
    explicit RecordingDataPopUps(Names& opened) : opened(opened) {}
    void OpenChartPage(Blocks::NewChartKind kind, const std::string& sheet, bool horizontal) override
    {
        opened.push_back(std::string("Chart ") + Blocks::NewChartType(kind) + (horizontal ? " horizontal" : "") +
                         (sheet.empty() ? "" : " " + sheet));
    }
    void OpenConnectServerPage(const std::string& name, int index) override
    {
        opened.push_back("Server '" + name + "' " + std::to_string(index));
    }
    void DeleteColumns(AppCore::TUI_PaneBase* sheet, std::vector<long> columns) override
    {
        std::string line = "Delete " + (sheet ? sheet->GetSheetName() : std::string("none"));
        for (long c : columns)
            line += " " + std::to_string(c);
        opened.push_back(line);
    }
    Names& opened;
};

// The registry's services with the guided import recorded.
class ImportRecordingServices : public sheets_test::RecordingServices {
public:
    ImportRecordingServices(sheets_test::Events& events, Names& opened) : RecordingServices(events), opened(opened) {}
    void OpenGuidedImport(const std::string& path, int type) override
    {
        opened.push_back("Import '" + path + "' " + std::to_string(type));
    }
    Names& opened;
};

// A data sheet pane as the question sees it: a selection record bound to a sheet name.
class ColumnPane : public AppCore::SheetStateBase {
public:
    explicit ColumnPane(std::string sheet) : TUI_PaneBase(nullptr), SheetStateBase(nullptr, 2), sheet(std::move(sheet)) {}
    std::string GetSheetName() override { return sheet; }
    std::string sheet;
};

class DataPopUps : public PopUpTest {
protected:
    void SetUp() override
    {
        PopUpTest::SetUp();
        Blocks::InstallDataPopUps(&links);
        sheets->SetServices(&importServices);
        Focus().SetFocus(1, "WorkSheetA");
    }
    void TearDown() override
    {
        Blocks::InstallDataPopUps(nullptr);
        Blocks::PopUpData() = Blocks::PopUpRecords{};
        PopUpTest::TearDown();
    }
    // One frame as the program runs it: the hub's hooks around the pop-ups.
    ImDrawData* Frame(const std::vector<UiEvent>& events = {})
    {
        ImDrawData* data = harness->Frame(events, [this] {
            hub->PreRenderSetup();
            Blocks::DrawModalPopUps(W, H);
        });
        tarvo::test::StdoutCapture quiet;
        hub->PostRenderSetup();
        return data;
    }
    void Press(glm::vec2 p)
    {
        Frame({UiEvent::Move(p.x, p.y), UiEvent::ButtonDown(0)});
        Frame({UiEvent::ButtonUp(0)});
    }
    // Opens a menu as the button bar does and draws its first frame.
    void OpenMenu(int focus, const char* name, glm::vec2 anchor)
    {
        hub->PopUpAnchor = {anchor.x, anchor.y};
        Focus().SetFocus(focus, name);
        Frame({UiEvent::Move(0, 0)});
    }
    // The centre of row i of a menu whose box has this top-left corner.
    static glm::vec2 Row(glm::vec2 box, int i) { return {box.x + 60, box.y + 35.0f * float(i) + 17.5f}; }

    Names opened;
    RecordingDataPopUps links{opened};
    ImportRecordingServices importServices{events, opened};
};

TEST_F(DataPopUps, EachNewChartRowOpensItsPageAndClosesTheMenu)
{
    struct Case {
        int backEnd;
        int row;
        const char* opens;
    } cases[] = {
        {0, 0, "Chart ScatterPlot"}, {0, 1, "Chart LinePlot"}, {0, 2, "Chart Bar"},
        {0, 3, "Chart Bar horizontal"}, {0, 4, "Chart Pie"}, {0, 5, "Chart Venn"},
        {0, 6, "Chart Geo2D"}, {0, 7, "Chart BubblePlot"}, {0, 8, "Chart WordCloud"},
        // Without the Vulkan renderer there is no map row: the rows below move up.
        {1, 6, "Chart BubblePlot"}, {1, 7, "Chart WordCloud"},
    };
    for (const Case& c : cases) {
        Blocks::PopUpData().renderBackEnd = c.backEnd;
        opened.clear();
        OpenMenu(23, "Popup_NewChart", {120, 61});
        Press(Row({120, 61}, c.row));
        EXPECT_EQ(opened, Names{c.opens}) << c.row << " on back end " << c.backEnd;
        EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA")) << c.row << ": the menu gave the focus back";
    }
    // Eight rows: a press under the eighth is outside the menu and opens nothing.
    opened.clear();
    OpenMenu(23, "Popup_NewChart", {120, 61});
    Press(Row({120, 61}, 8));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Focus().HasFocus(1));
}

TEST_F(DataPopUps, GetDataRowsOpenTheServerPageAndTheGuidedImport)
{
    const char* rows[] = {"Server '' -1", "Import '' 0", "Import '' 1"};
    for (int i = 0; i < 3; ++i) {
        opened.clear();
        OpenMenu(24, "Popup_Get_Dashboard_Data", {300, 61});
        Press(Row({300, 61}, i));
        EXPECT_EQ(opened, Names{rows[i]}) << i;
        EXPECT_FALSE(Focus().HasFocus(24)) << i;
    }
    // Three rows only: 105 high.
    opened.clear();
    OpenMenu(24, "Popup_Get_Dashboard_Data", {300, 61});
    Press({360, 61 + 110});
    EXPECT_TRUE(opened.empty());
}

TEST_F(DataPopUps, TheOpeningPressKeepsTheMenuTheNextPressAnywhereClosesIt)
{
    hub->PopUpAnchor = {120, 61};
    // The button bar sets the focus during the press that the menu then sees.
    Focus().SetFocus(23, "Popup_NewChart");
    Frame({UiEvent::Move(40, 20), UiEvent::ButtonDown(0)});
    Frame({UiEvent::ButtonUp(0)});
    EXPECT_TRUE(Focus().HasFocus(23, "Popup_NewChart"));
    Frame({UiEvent::Move(600, 500)});
    EXPECT_TRUE(Focus().HasFocus(23)) << "moving does not close it";
    Press({600, 500});
    EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA"));
    EXPECT_TRUE(opened.empty()) << "a press outside opens nothing";
}

TEST_F(DataPopUps, MenusNearTheWindowEdgeMoveInsideWithTheirRows)
{
    struct Case {
        int focus;
        const char* name;
        glm::vec2 anchor;
        glm::vec2 box; // where the whole menu fits
        int lastRow;
        const char* lastOpens;
    } cases[] = {
        {23, "Popup_NewChart", {W - 40, H - 30}, {W - 164, H - 315}, 8, "Chart WordCloud"},
        {23, "Popup_NewChart", {W - 100, 61}, {W - 164, 61}, 0, "Chart ScatterPlot"},
        {24, "Popup_Get_Dashboard_Data", {-50, H - 10}, {0, H - 105}, 2, "Import '' 1"},
    };
    for (const Case& c : cases) {
        opened.clear();
        OpenMenu(c.focus, c.name, c.anchor);
        // The white box lies inside the window.
        for (const auto& command : UiHarness::Commands(Frame()))
            for (const ImDrawVert& v : command.vertices)
                if (v.col == IM_COL32_WHITE) {
                    EXPECT_GE(v.pos.x, 0.0f);
                    EXPECT_LE(v.pos.x, W);
                    EXPECT_GE(v.pos.y, 0.0f);
                    EXPECT_LE(v.pos.y, H);
                }
        Press(Row(c.box, c.lastRow));
        EXPECT_EQ(opened, Names{c.lastOpens}) << c.name;
    }
}

TEST_F(DataPopUps, NewChartStandInMakesTheChartSheetOfItsType)
{
    Blocks::InstallDataPopUps(nullptr);
    ASSERT_TRUE(Blocks::DataPopUpsAreStandIn());
    struct Case {
        Blocks::NewChartKind kind;
        const char* category;
        const char* type;
    } cases[] = {{Blocks::NewChartKind::Bar, "Chart", "Bar"},
                 {Blocks::NewChartKind::Map, "Canvas", "Geo2D"},
                 {Blocks::NewChartKind::WordCloud, "Canvas", "WordCloud"}};
    for (const Case& c : cases) {
        const size_t before = sheets->ChartSheets.size();
        {
            tarvo::test::StdoutCapture quiet;
            Blocks::DataPopUps().OpenChartPage(c.kind, "", false);
        }
        ASSERT_EQ(sheets->ChartSheets.size(), before + 1) << c.type;
        const Blocks::ChartSConfig* made = sheets->ChartSheets.back();
        EXPECT_EQ(made->Category, c.category);
        EXPECT_EQ(made->Type, c.type);
        EXPECT_EQ(sheets->requestedTabName, made->Name) << "the new sheet is shown";
    }
    // A named chart's page would edit that chart: nothing new is made.
    const size_t before = sheets->ChartSheets.size();
    tarvo::test::StdoutCapture quiet;
    Blocks::DataPopUps().OpenChartPage(Blocks::NewChartKind::Pie, "Chart1", false);
    EXPECT_EQ(sheets->ChartSheets.size(), before);
}

TEST_F(DataPopUps, TheFilterPopUpShowsAMagnifierInItsEmptySearchField)
{
    hub->IconTexture = 1;
    hub->DataSheetPopUpAnchor = {0, 0, 200, 100};
    for (int focus : {25, 70}) {
        Focus().SetFocus(focus, "DF_Popup_Filter");
        // The sprite's quad: at the field's right end, 42 x 42 at half size.
        float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const auto& command : UiHarness::CommandsWithImage(Frame(), 1))
            for (const ImDrawVert& v : command.vertices) {
                minX = std::min(minX, v.pos.x), minY = std::min(minY, v.pos.y);
                maxX = std::max(maxX, v.pos.x), maxY = std::max(maxY, v.pos.y);
            }
        EXPECT_FLOAT_EQ(minX, 200 + 9 + 204) << focus;
        EXPECT_FLOAT_EQ(minY, 100 + 70 + 2.5f) << focus;
        EXPECT_FLOAT_EQ(maxX - minX, 21) << focus;
        EXPECT_FLOAT_EQ(maxY - minY, 21) << focus;
        Focus().RevertToPane();
    }
}

class DeleteColumns : public DataPopUps {
protected:
    void SetUp() override
    {
        DataPopUps::SetUp();
        {
            tarvo::test::StdoutCapture quiet;
            sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Frame1", -1);
        }
        Frame();
        sheets->SetVisibleTab(1, Blocks::SheetManager::DataSheet, &pane);
        hub->DataSheetPopUpAnchor = {1, 0, 300, 200};
        hub->ErrorTitle = "Delete Column";
        hub->ErrorText = "About to delete 2 columns for a large number of records. This action can't be undone. "
                         "Proceed?";
    }
    void TearDown() override
    {
        sheets->ClearVisibleTab(&pane);
        DataPopUps::TearDown();
    }
    void Ask()
    {
        Focus().SetFocus(39, "DF_Delete_Column1");
        Frame();
    }
    // The centre of a message-box button at x offset dx of the 145-high box.
    static glm::vec2 Button(float dx) { return {0.5f * (W - 400) + dx + 35, 0.4f * (H - 145) + 145 - 34 + 12}; }

    ColumnPane pane{"Frame1"};
};

TEST_F(DeleteColumns, YesDeletesTheStoredColumnsShownAtTheSelectedPositions)
{
    struct Case {
        const char* name;
        std::vector<int> order; // shown position -> stored column; empty: stored order
        std::vector<AppCore::SDRange> selected;
        const char* deletes;
    } cases[] = {
        {"stored order", {}, {{1, 2}}, "Delete Frame1 1 2"},
        {"reordered", {3, 0, 4, 1, 2}, {{1, 2}}, "Delete Frame1 0 4"},
        {"two ranges, reordered", {4, 3, 2, 1, 0}, {{0, 0}, {3, 4}}, "Delete Frame1 4 1 0"},
    };
    for (const Case& c : cases) {
        opened.clear();
        sheets->GetDSheetP("Frame1")->ColOrder = c.order;
        pane.ColSelections = c.selected;
        Ask();
        EXPECT_TRUE(Drew(Frame(), 0x228BC5)) << c.name;
        Press(Button(321));
        EXPECT_EQ(opened, Names{c.deletes}) << c.name;
        EXPECT_TRUE(Focus().HasFocus(35, "DF_Delete_Column1")) << c.name << ": busy until the job ends";
        Focus().RevertToPane(35);
    }
}

TEST_F(DeleteColumns, NoOrAGoneSheetDeletesNothing)
{
    pane.ColSelections = {{0, 1}};
    Ask();
    Press(Button(242));
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA"));

    sheets->ClearVisibleTab(&pane);
    Ask();
    Press(Button(321));
    EXPECT_TRUE(opened.empty()) << "the data sheet is no longer shown";
    EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA")) << "no busy spinner";
}

TEST_F(DeleteColumns, WithoutAnInstalledDataSheetTheBusyFocusComesBack)
{
    Blocks::InstallDataPopUps(nullptr);
    pane.ColSelections = {{0, 1}};
    Ask();
    Press(Button(321));
    EXPECT_TRUE(Focus().HasFocus(1, "WorkSheetA")) << "the stand-in runs no job that would end the spinner";
}

// The filter pop-up over a data sheet whose value list of 300 entries is
// ready: what each button sends to the sheet and does to the check states.
class FilterPopUp : public DeleteColumns {
protected:
    void SetUp() override
    {
        DeleteColumns::SetUp();
        Holder() = std::make_unique<IO_Frad>();
        Reader().FilterListCount = 300;
        Reader().FilterUICanDraw = true;
        FradSeams::SetPaneReader([](const std::string& sheet) { return sheet == "Frame1" ? &Reader() : nullptr; });
        Blocks::SetPaneMessageSink([this](const std::string& target, const std::string& message,
                                          const std::vector<std::string>& args) {
            std::string line = target + " " + message;
            for (const std::string& arg : args)
                line += " " + arg;
            sent.push_back(line);
        });
        hub->FilterListScroll = 0;
        Focus().SetFocus(25, "DF_Popup_Filter");
        Frame({UiEvent::Move(0, 0)});
    }
    void TearDown() override
    {
        Blocks::SetPaneMessageSink(nullptr);
        FradSeams::SetPaneReader(nullptr);
        Holder().reset();
        DeleteColumns::TearDown();
    }
    static std::unique_ptr<IO_Frad>& Holder()
    {
        static std::unique_ptr<IO_Frad> reader;
        return reader;
    }
    static IO_Frad& Reader() { return *Holder(); }
    // A point of the pop-up, whose box has its top-left corner at (300, 200).
    static glm::vec2 At(float dx, float dy) { return {300 + dx, 200 + dy}; }
    bool Open() { return Focus().HasFocus(25) || Focus().HasFocus(70); }
    size_t Checked() const
    {
        const auto& checks = Reader().FilterListChecks;
        return size_t(std::count(checks.begin(), checks.end(), 1));
    }

    Names sent;
};

TEST_F(FilterPopUp, SortButtonsSendTheDirectionAndClose)
{
    const struct {
        float dy;
        const char* message;
    } cases[] = {{27, "TUI DF_SortColumn 1"}, {52, "TUI DF_SortColumn -1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        sent.clear();
        Focus().SetFocus(25, "DF_Popup_Filter");
        Frame({UiEvent::Move(0, 0)});
        Press(At(123, c.dy));
        EXPECT_EQ(sent, Names{c.message});
        EXPECT_FALSE(Open());
    }
}

// The pop-up is drawn over the pages: a page lying under its buttons (a
// chart page beside the sheet) takes none of their presses, and Cancel and
// Select All act as they do over the sheet.
TEST_F(FilterPopUp, ItsButtonsActOverAPageUnderIt)
{
    Blocks::PPGManager* pages = Blocks::PPGM();
    ASSERT_NE(pages, nullptr);
    pages->AddPPG("Edit Bar Chart", true, {250, 150}, {375, 405});
    Frame({UiEvent::Move(0, 0)});
    Press(At(42, 110));
    EXPECT_EQ(Checked(), 300u) << "Select All over the page";
    Press(At(123, 368));
    EXPECT_EQ(Checked(), 0u) << "Cancel over the page clears the choice";
    EXPECT_FALSE(Open()) << "and closes the pop-up";
    EXPECT_TRUE(sent.empty());
}

TEST_F(FilterPopUp, SelectAllOkAndCancelSetTheChecksAndWhatIsSent)
{
    Press(At(42, 110));
    EXPECT_EQ(Checked(), 300u) << "Select All";
    EXPECT_TRUE(sent.empty());
    Press(At(190, 110));
    EXPECT_EQ(Checked(), 0u) << "Select None";
    Press(At(42, 110));
    Press(At(123, 368));
    EXPECT_EQ(Checked(), 0u) << "Cancel clears the choice";
    EXPECT_TRUE(sent.empty()) << "and sends nothing";
    EXPECT_FALSE(Open());

    // OK without a search filters by the checks.
    Focus().SetFocus(25, "DF_Popup_Filter");
    Frame({UiEvent::Move(0, 0)});
    Press(At(42, 110));
    Press(At(202, 368));
    EXPECT_EQ(sent, Names{"TUI DF_FilterColumn Filter"});
    EXPECT_EQ(Checked(), 300u);
    EXPECT_FALSE(Open());

    // OK with a search text sends the text and clears the checks.
    sent.clear();
    Focus().SetFocus(25, "DF_Popup_Filter");
    Frame({UiEvent::Move(0, 0)});
    Press(At(123, 82));
    EXPECT_TRUE(Focus().HasFocus(70)) << "the search field edits";
    Frame({UiEvent::Char('p')});
    Frame({UiEvent::Char('e')});
    Press(At(202, 368));
    EXPECT_EQ(sent, Names{"TUI DF_FilterColumn Search pe"});
    EXPECT_EQ(Checked(), 0u);
    EXPECT_FALSE(Open());
}

// Each notch moves three of the 300 rows, wherever the mouse is over the
// pop-up, and the scroll stays within [0, 1].
TEST_F(FilterPopUp, TheWheelScrollsTheListThreeRowsANotch)
{
    const struct {
        const char* place;
        glm::vec2 mouse;
    } places[] = {{"over the list", At(120, 200)}, {"over the sort buttons", At(120, 27)}};
    for (const auto& place : places) {
        SCOPED_TRACE(place.place);
        hub->FilterListScroll = 0.5f;
        Frame({UiEvent::Move(place.mouse.x, place.mouse.y)});
        Frame({UiEvent::Scroll(-1)});
        EXPECT_NEAR(hub->FilterListScroll, 0.51f, 1e-5f);
        Frame({UiEvent::Scroll(2)});
        EXPECT_NEAR(hub->FilterListScroll, 0.49f, 1e-5f);
    }
    hub->FilterListScroll = 0.995f;
    Frame({UiEvent::Scroll(-1)});
    EXPECT_FLOAT_EQ(hub->FilterListScroll, 1.0f);
    hub->FilterListScroll = 0.005f;
    Frame({UiEvent::Scroll(1)});
    EXPECT_FLOAT_EQ(hub->FilterListScroll, 0.0f);
}

} // namespace
