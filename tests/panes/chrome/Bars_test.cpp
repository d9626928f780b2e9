// The tab bar, the button bar with its command routing, and the bottom bar,
// drawn in the headless harness with the real focus layer and sheet registry;
// what the bars reach of pages not built yet is recorded through their links.
#include "ChromeFixture.h"

#include "panes/chrome/BottomBar.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIStatus.h"
#include "panes/chrome/ButtonBar.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/chrome/TabBar.h"
#include "panes/chrome/ChromePanes.h"
#include "core/system/LogManager.h"
#include "support/TestEnv.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "client/ServerConnect.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "ui/context/UIContextMenu.h"
#include "ui/draw/UILibText.h"
#include "ui/context/UIStatus.h"
#include "ui/widgets/UIWidgets.h"

#include <algorithm>

namespace panes_test {
namespace {

using tarvo::test::UiEvent;

// Records every "TUI" message offered to it; answers 1 so the others see it too.
class RecordingPane : public AppCore::TUI_PaneBase {
public:
    explicit RecordingPane(std::vector<std::string>& log) : log(log) {}
    int ListenForMessage(std::string message, std::vector<std::string> args) override
    {
        std::string line = "msg:" + message + "(" + std::to_string(args.size()) + ")";
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? "|" : ":") + args[i];
        log.push_back(line);
        return 1;
    }
    std::vector<std::string>& log;
};

class BarsTest : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        pm->layoutManager.GetPaneTrees().AddTUIObject("zRecorder", std::make_unique<RecordingPane>(log));
        AppCore::ChromeLinks& links = AppCore::Chrome();
        links = {};
        links.openPage = [this](const std::string& page, const std::string& arg) {
            log.push_back("page:" + page + (arg.empty() ? "" : " " + arg));
        };
        links.openColorPage = [this](int* colour, const std::string& subject, std::function<void(int)> change,
                                     std::function<void()> noChange) {
            log.push_back("color:" + subject);
            colourValue = colour;
            colourChange = std::move(change);
            colourNoChange = std::move(noChange);
        };
        links.setToolTip = [this](const std::string& id, const std::string& text, ImVec2, const ImRect&) {
            tips.push_back(id);
            tipTexts.push_back(text);
        };
        links.exportCsv = [this](const std::string& sheet) { log.push_back("csv:" + sheet); };
        AppCore::SetPMPTR(pm.get());
        hub->IconTexture = 1;
        ServerConnect::m_status = ServerConnect::kStatusNone;
    }
    void TearDown() override
    {
        AppCore::Chrome() = {};
        AppCore::SetPMPTR(nullptr);
        ChromeTest::TearDown();
    }

    template <class T>
    T* Bar(const std::string& name)
    {
        return dynamic_cast<T*>(Pane(name));
    }
    // Makes a sheet and selects its tab, as the registry leaves a dispatched selection.
    std::string MakeSelected(Blocks::SheetManager::ESheetType type, std::vector<std::string> args,
                             const std::string& name)
    {
        const std::string made = sheets->NewSheet(type, 0, std::move(args), name, -1);
        const auto& names = hub->SavedSettings.TabNames;
        hub->SavedSettings.TIndex = static_cast<int>(std::find(names.begin(), names.end(), made) - names.begin());
        return made;
    }
    // A press and release of the left (or right) button at a point, over two frames.
    void Click(float x, float y, int button = 0)
    {
        Frame({UiEvent::Move(x, y)});
        Frame({UiEvent::ButtonDown(button)});
        Frame({UiEvent::ButtonUp(button)});
    }

    std::vector<std::string> log;
    std::vector<std::string> tips;
    std::vector<std::string> tipTexts;
    int* colourValue = nullptr;
    std::function<void(int)> colourChange;
    std::function<void()> colourNoChange;
};

// ---- Routing ----

struct RouteCase {
    int mode;
    int topTab;
    const char* word;
    std::vector<std::string> expected;
};

TEST_F(BarsTest, EveryWordOfEveryTabRoutesToItsAction)
{
    MakeSelected(Blocks::SheetManager::ChartSheet, {"", "Canvas", "Dashboard"}, "Board");
    const std::vector<RouteCase> cases = {
        // File: the registry's project operations, each asking its dialog (answered "cancelled").
        {0, 0, "Open", {"dialog:OpenFile"}},
        {0, 0, "Save", {"dialog:SaveFile"}},
        {0, 0, "Save Project As", {"dialog:SaveFolder"}},
        {0, 0, "Save Project", {"dialog:SaveFolder"}}, // the project was never saved: asks where
        {0, 0, "Open Project", {"dialog:PickFolder"}},
        {0, 0, "Layout", {}},
        // Data.
        {0, 1, "New Data Node", {"page:CrossLink"}},
        {0, 1, "Recipes", {"page:ServerRecipe 1"}},
        {0, 1, "Run LiveDF", {"msg:DF_ExecuteScript(1):Server"}},
        {0, 1, "Run CrossDF", {"msg:DF_ExecuteScript(1):Crosslink"}},
        {0, 1, "Export CSV", {"csv:Board"}},
        {0, 1, "Global Graph", {"page:InspectGraph"}},
        {0, 1, "Layout", {}},
        {0, 1, "Bold", {}},
        // Chart.
        {0, 2, "Edit Data", {"msg:OpenEditChart(1):"}},
        {0, 2, "Chart Color", {"page:ColorTheme"}},
        {0, 2, "Chart Settings", {"page:ChartSettings"}},
        {0, 2, "Layout", {"page:Layout"}},
        {0, 2, "Animate", {"page:Animation"}},
        {0, 2, "Global Graph", {}},
        // Spreadsheet.
        {0, 3, "Bold", {"msg:Format(1):F0"}},
        {0, 3, "Italic", {"msg:Format(1):F1"}},
        {0, 3, "Underline", {"msg:Format(1):F2"}},
        {0, 3, "TextY Up", {"msg:Format(1):F5"}},
        {0, 3, "TextY Mid", {"msg:Format(1):F6"}},
        {0, 3, "TextY Down", {"msg:Format(1):F7"}},
        {0, 3, "Wrap Text", {"msg:Format(1):F8"}},
        {0, 3, "TextX Left", {"msg:Format(1):F9"}},
        {0, 3, "TextX Mid", {"msg:Format(1):F10"}},
        {0, 3, "TextX Right", {"msg:Format(1):F11"}},
        {0, 3, "Text Dollar", {"msg:Format(1):F12"}},
        {0, 3, "Text Perc", {"msg:Format(1):F13"}},
        {0, 3, "Text Comma", {"msg:Format(1):F14"}},
        {0, 3, "More Dec", {"msg:Format(1):F15"}},
        {0, 3, "Less Dec", {"msg:Format(1):F16"}},
        {0, 3, "Cell Color", {"color:: Cell Color"}},
        {0, 3, "Text Color", {"color:: Text Color"}},
        {0, 3, "Format Cells", {"page:NumberFormat"}},
        {0, 3, "Merge", {"msg:SS_Merge(0)"}},
        {0, 3, "Unmerge", {"msg:SS_Unmerge(0)"}},
        {0, 3, "Set Area", {"page:SetArea"}},
        {0, 3, "Layout", {}},
        // Dashboard.
        {0, 4, "Browse", {"page:DashBrowser"}},
        {0, 4, "Explore", {"page:DashExplore"}},
        {0, 4, "Publish", {"page:DashPublish Board"}},
        {0, 4, "Dash Settings", {"page:ChartSettings"}},
        {0, 4, "Global Graph", {"page:InspectGraph"}},
        {0, 4, "Layout", {"page:DashLayout"}},
        {0, 4, "Bold", {}},
        // Guided import: the tab's table as usual.
        {2, 3, "Merge", {"msg:SS_Merge(0)"}},
        // The user-table editor: only its two words, on any tab.
        {1, 0, "DA Add Row", {"msg:DashAdmin(1):AddRow"}},
        {1, 3, "DA Drop Row", {"msg:DashAdmin(1):DropRow"}},
        {1, 2, "New Chart", {}},
        {1, 3, "Bold", {}},
        {1, 4, "Layout", {}},
        {1, 1, "Run LiveDF", {}},
        {1, 0, "Save Project As", {}},
        // A top tab outside the five does nothing.
        {0, 5, "Layout", {}},
        {0, -1, "Bold", {}},
    };
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    ASSERT_NE(bar, nullptr);
    for (const RouteCase& c : cases) {
        log.clear();
        services.dialogs.clear();
        hub->ModalLayout = c.mode;
        hub->ButtonBarMode = c.topTab;
        bar->RouteClickStr(c.word);
        for (const std::string& d : services.dialogs)
            log.push_back("dialog:" + d);
        EXPECT_EQ(log, c.expected) << "mode " << c.mode << ", tab " << c.topTab << ", word " << c.word;
    }
}

TEST_F(BarsTest, PopUpWordsRaiseTheirPopUpUnderTheLabelBox)
{
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    const struct {
        int topTab;
        const char* word;
        int focus;
        const char* name;
    } cases[] = {{1, "Get Data", 24, "Popup_Get_Dashboard_Data"}, {2, "New Chart", 23, "Popup_NewChart"}};
    for (const auto& c : cases) {
        layer->Focus.ClearFocus();
        hub->ButtonBarMode = c.topTab;
        Frame(); // the label box of that tab
        ASSERT_GT(bar->LabelBoxWidth, 0);
        bar->RouteClickStr(c.word);
        EXPECT_TRUE(layer->Focus.HasFocus(c.focus, c.name)) << c.word;
        EXPECT_EQ(hub->PopUpAnchor, (std::array<float, 2>{bar->LabelBoxWidth, 61})) << c.word;
    }
}

TEST_F(BarsTest, NewDashboardPressesGiveNamesOneApartAndSkipTakenNames)
{
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarDashboard;
    // A sheet already holds the next generated name: the press takes the one after.
    const int next = hub->SavedSettings.UniqueIndex + 1;
    sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {""}, "Dash" + std::to_string(next), -1);
    bar->RouteClickStr("New Dashboard");
    bar->RouteClickStr("New Dashboard");
    const auto& names = hub->SavedSettings.TabNames;
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names[names.size() - 2], "Dash" + std::to_string(next + 1));
    EXPECT_EQ(names.back(), "Dash" + std::to_string(next + 2));
    const Blocks::ChartSConfig* made = sheets->GetHSheetP(names.back());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsDashboard());
    EXPECT_EQ(sheets->requestedTabName, names.back()) << "the new dashboard's tab is selected";
}

TEST_F(BarsTest, NewSpreadsheetMakesAWorksheetAndSelectsIt)
{
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
    const size_t before = hub->SavedSettings.TabNames.size();
    Bar<AppCore::TButtonBar>("TButtonBar")->RouteClickStr("New Spreadsheet");
    ASSERT_EQ(hub->SavedSettings.TabNames.size(), before + 1);
    const std::string made = hub->SavedSettings.TabNames.back();
    EXPECT_EQ(sheets->GetTabType(made), Blocks::SheetManager::WorkSheet);
    EXPECT_EQ(sheets->requestedTabName, made);
}

TEST_F(BarsTest, ColourPageSendsFormatWithItsColourWhileTheUserChangesIt)
{
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
    bar->RouteClickStr("Cell Color");
    ASSERT_EQ(colourValue, &hub->CellColor);
    *colourValue = 0x123456; // the page edits the hub's colour in place
    log.clear();
    colourChange(2);
    EXPECT_EQ(log, std::vector<std::string>{"msg:Format(3):Cell Color|1193046|2"});
    EXPECT_EQ(hub->ColorPickActive, 1);
    colourNoChange();
    EXPECT_EQ(hub->ColorPickActive, 0);

    bar->OpenColorPPG("Text Color");
    EXPECT_EQ(colourValue, &hub->TextColor);
    log.clear();
    bar->OpenColorPPG("Bold");
    EXPECT_TRUE(log.empty()) << "only the two colour names open a page";
}

TEST_F(BarsTest, SaveProjectOfASavedProjectWritesItAndSaysSo)
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("saved") / "Kept";
    {
        tarvo::test::StdoutCapture quiet;
        sheets->MakeBlankProject();
        ASSERT_TRUE(sheets->MoveProject(folder.string()));
    }
    ASSERT_FALSE(sheets->IsTempProject());
    std::filesystem::remove(sheets->SettingsFile());
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarFile;
    Bar<AppCore::TButtonBar>("TButtonBar")->RouteClickStr("Save Project");
    EXPECT_TRUE(services.dialogs.empty()) << "a saved project is written in place";
    const UILib::UIStatusMessage& status = UILib::UIGetStatusMessage();
    EXPECT_EQ(status.text, "Saved Project: Kept");
    EXPECT_EQ(status.backgroundColor, 0x29DDAB);
    EXPECT_TRUE(std::filesystem::exists(sheets->SettingsFile()));
}

// ---- Button bar placement ----

TEST_F(BarsTest, FileTabPacksButtonsFromBothEnds)
{
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarFile;
    Frame();
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->LabelBoxWidth, 0) << "the File tab has no label";
    EXPECT_TRUE(bar->Label.empty());
    const float y = bar->posY + 15;
    const float right = bar->sizeX - 60;
    // Right-aligned buttons move the cursor before drawing: the first is the rightmost.
    const float saveAsLeft = right - 336.573f * 0.5f;
    const float saveLeft = saveAsLeft - 2 - 297.227f * 0.5f;
    const float openProjectLeft = saveLeft - 2 - 275.249f * 0.5f;
    const struct {
        float x;
        const char* tip;
    } cases[] = {
        {12, "IButtonNew"},                   // left buttons start at x 10 on the File tab
        {10 + 72.93f + 2 + 5, "IButtonOpen"}, // after New and the gap
        {right - 2, "IButtonSave Project As"},
        {saveAsLeft - 4, "IButtonSave Project"},
        {openProjectLeft + 4, "IButtonOpen Project"},
        {openProjectLeft - 4, ""}, // the gap left of the last right button
        {8, ""},                    // left of the first button
    };
    for (const auto& c : cases) {
        tips.clear();
        Frame({UiEvent::Move(c.x, y)});
        EXPECT_EQ(tips.empty() ? std::string() : tips.front(), c.tip) << "x " << c.x;
    }
}

// The spreadsheet tab's buttons do not all fit in a window 1,000 pixels wide:
// those that would run into the settings and help icons at the right end are
// left out, so no button is drawn over another.
TEST_F(BarsTest, ButtonsThatDoNotFitAreLeftOutNotDrawnOverTheRightEnd)
{
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
    MakeSelected(Blocks::SheetManager::WorkSheet, {""}, "Grid");
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    Frame();
    ASSERT_EQ(bar->Label, "SPREADSHEET");
    const float y = bar->posY + 15;
    const float right = bar->posX + bar->sizeX - 60;
    EXPECT_LE(bar->LastRect.Max.x, right) << "the last button drawn ends before the icons";
    // Over the last 60 pixels before the icons no left button answers.
    for (float x = right - 1; x > right - 60; x -= 4) {
        tips.clear();
        Frame({UiEvent::Move(x, y)});
        for (const std::string& tip : tips)
            EXPECT_EQ(tip.rfind("IButton", 0), std::string::npos) << tip << " at x " << x;
    }
    // "Bold", well inside, is still there.
    tips.clear();
    Frame({UiEvent::Move(bar->LabelBoxWidth + 5 + 150.829f * 0.5f + 2 + 206.098f * 0.5f + 2 + 10, y)});
    EXPECT_EQ(tips, std::vector<std::string>{"IButtonBold"});
}

TEST_F(BarsTest, PressingAButtonRoutesItsWordInThatFrame)
{
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
    MakeSelected(Blocks::SheetManager::WorkSheet, {""}, "Grid");
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    Frame();
    ASSERT_EQ(bar->Label, "SPREADSHEET");
    // "Bold" is the third button: after New Spreadsheet and Set Area.
    const float x = bar->LabelBoxWidth + 5 + 150.829f * 0.5f + 2 + 206.098f * 0.5f + 2 + 10;
    log.clear();
    Click(x, bar->posY + 15);
    EXPECT_EQ(log, std::vector<std::string>{"msg:Format(1):F0"});
    // A page over the bar (the focus refuses the click) keeps the press from the button.
    AppCore::TUI_PaneBase::links.clickOK = [](int) { return false; };
    log.clear();
    Click(x, bar->posY + 15);
    EXPECT_TRUE(log.empty());
}

TEST_F(BarsTest, SpritePairButtons)
{
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    bar->LeftX = 100;
    EXPECT_EQ(bar->AddIButton({1, 2, 3}, {}, "Run LiveDF", "tip", false), 0) << "three values place nothing";
    EXPECT_EQ(bar->LeftX, 100);
    const std::vector<float> sprite{177.106f, 660.037f, 171.653f, 60};
    const struct {
        bool inactive;
        std::vector<std::string> tips;
        std::vector<std::string> routed;
    } cases[] = {
        // Hovered and pressed: the word is routed and the tool tip id carries an underscore.
        {false, {"IButton_Run LiveDF"}, {"msg:DF_ExecuteScript(1):Server"}},
        // Inactive: drawn only, no pointer test.
        {true, {}, {}},
    };
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarData;
    for (const auto& c : cases) {
        tips.clear();
        log.clear();
        float next = 0;
        harness->EndFrame();
        harness->Frame({UiEvent::Move(110, 10), UiEvent::ButtonDown()}, [&] {
            // The cursors as the bar's frame sets them: the right end leaves room.
            bar->LeftX = 100;
            bar->RightX = bar->sizeX - 60;
            next = bar->AddIButton(sprite, {}, "Run LiveDF", "Run", c.inactive);
        });
        harness->Frame({UiEvent::ButtonUp()});
        EXPECT_FLOAT_EQ(next, 100 + 171.653f * 0.5f + 2);
        EXPECT_EQ(tips, c.tips) << "inactive " << c.inactive;
        EXPECT_EQ(log, c.routed) << "inactive " << c.inactive;
    }
}

struct LabelCase {
    const char* name;
    int mode;
    int topTab;
    // The selected sheet: type, configuration category and type (charts) or source (data sheets).
    int sheetType;
    const char* detail;
    const char* label;
    const char* line2;
    const char* tabKind; // after the frame; the kind starts as "KEPT"
};

TEST_F(BarsTest, LabelBoxFollowsModeTabAndSelectedSheet)
{
    const std::vector<LabelCase> cases = {
        {"file tab", 0, 0, -1, "", "", "", "KEPT"},
        {"guided import", 2, 3, 0, "", "", "", "KEPT"},
        {"table editor", 1, 2, -1, "", "TABLE EDITOR", "", "TABLE EDITOR"},
        {"no data sheet", 0, 1, 0, "", "NO DATA", "SELECTED", "KEPT"},
        {"plain data sheet", 0, 1, 1, "", "PREVIEW", "", "PREVIEW"},
        {"crosslink data sheet", 0, 1, 1, "|Crosslink|Parent", "DATA NODE", "", "PREVIEW"},
        {"no worksheet", 0, 3, -1, "", "NO SPREADSHEET", "SELECTED", "KEPT"},
        {"worksheet", 0, 3, 0, "", "SPREADSHEET", "", "SPREADSHEET"},
        {"no chart", 0, 2, 0, "", "NO CHART", "SELECTED", "KEPT"},
        {"bar chart", 0, 2, 3, "Bar", "BAR", "", "CHART"},
        {"word cloud", 0, 2, 3, "WordCloud", "WORDCLOUD", "", "CHART"},
        {"unnamed chart type", 0, 2, 3, "Funnel", "NO CHART", "SELECTED", "KEPT"},
        {"dashboard", 0, 4, 3, "Dashboard", "DASHBOARD", "", "DASHBOARD"},
        {"no dashboard", 0, 4, 0, "", "NO DASHBOARD", "SELECTED", "DASHBOARD"},
    };
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    int n = 0;
    for (const LabelCase& c : cases) {
        hub->SavedSettings.TIndex = -1;
        if (c.sheetType >= 0) {
            const auto type = static_cast<Blocks::SheetManager::ESheetType>(c.sheetType);
            const std::string name = MakeSelected(type, type == 3 ? std::vector<std::string>{"", "Canvas", c.detail}
                                                                  : std::vector<std::string>{""},
                                                  "S" + std::to_string(n++));
            if (Blocks::ChartSConfig* chart = sheets->GetHSheetP(name))
                chart->Type = c.detail;
            if (Blocks::DataSConfig* data = sheets->GetDSheetP(name))
                data->SourcePath = c.detail;
        }
        hub->ModalLayout = c.mode;
        hub->ButtonBarMode = c.topTab;
        bar->TabKind = "KEPT";
        Frame();
        EXPECT_EQ(bar->Label, c.label) << c.name;
        EXPECT_EQ(bar->LabelLine2, c.line2) << c.name;
        EXPECT_EQ(bar->TabKind, c.tabKind) << c.name;
        EXPECT_EQ(bar->LabelBoxWidth > 0, *c.label != 0) << c.name;
    }
    // After a recognised chart, a chart of another type keeps the chart buttons.
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarChart;
    const std::string bar2 = MakeSelected(Blocks::SheetManager::ChartSheet, {"", "Chart", "Bar"}, "Bars");
    sheets->GetHSheetP(bar2)->Type = "Bar";
    Frame();
    const std::string odd = MakeSelected(Blocks::SheetManager::ChartSheet, {"", "Chart", "Funnel"}, "Odd");
    sheets->GetHSheetP(odd)->Type = "Funnel";
    Frame(); // the wider label box of the new selection
    tips.clear();
    Frame({UiEvent::Move(bar->LabelBoxWidth + 5 + 10, bar->posY + 15)});
    EXPECT_EQ(bar->Label, "NO CHART");
    EXPECT_EQ(bar->TabKind, "CHART");
    EXPECT_NE(std::find(tips.begin(), tips.end(), "IButtonNew Chart"), tips.end());
}

TEST_F(BarsTest, LabelToolTipNamesTheSelectedBottomTab)
{
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
    MakeSelected(Blocks::SheetManager::WorkSheet, {""}, "Budget");
    tips.clear();
    tipTexts.clear();
    Frame({UiEvent::Move(bar->posX + 5, bar->posY + 10)});
    ASSERT_EQ(tips, std::vector<std::string>{"SLabel"});
    EXPECT_EQ(tipTexts.front(), "Bottom tab 'Budget' is selected,\ntop buttons will modify this spreadsheet");
    // Nothing selected: the other label and its text.
    hub->SavedSettings.TIndex = -1;
    tips.clear();
    tipTexts.clear();
    Frame({UiEvent::Move(bar->posX + 6, bar->posY + 10)});
    ASSERT_EQ(tips, std::vector<std::string>{"NSLabel"});
    EXPECT_EQ(tipTexts.front(), "Select a Spreadsheet from the bottom tabs.\nOr make one with 'New Spreadsheet'.");
}

TEST_F(BarsTest, FixedIconsOpenHelpAndSettings)
{
    auto* bar = Bar<AppCore::TButtonBar>("TButtonBar");
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarFile;
    Frame();
    const struct {
        float fromRight;
        const char* page;
    } cases[] = {{28 - 12, "page:Help"}, {55 - 12, "page:Settings"}};
    for (const auto& c : cases) {
        log.clear();
        Click(bar->sizeX - c.fromRight, bar->posY + 18);
        EXPECT_EQ(log, std::vector<std::string>{c.page});
    }
}

// ---- Tab bar ----

TEST_F(BarsTest, TabBarFollowsTheTopTabAndAClickSetsIt)
{
    auto* bar = Bar<AppCore::TabBar>("TabBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Selected, 4);
    EXPECT_EQ(bar->PrevSelected, -1);
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarFile;
    Frame();
    Frame();
    EXPECT_EQ(bar->Selected, 0) << "the bar moves to the top tab the application holds";
    // Someone else sets the top tab: the highlight follows on the next frame.
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarSpreadsheet;
    Frame();
    EXPECT_EQ(bar->Selected, 3);

    // The centre of the "Chart" tab, from the same font the bar uses.
    float chartX = 0;
    harness->EndFrame();
    harness->Frame({}, [&] {
        int font = 0;
        float scale = 1;
        Blocks::GetFontIndAndScale(0, 17.5f, true, false, font, scale);
        font = AppCore::ChromeFont(font);
        float x = 10;
        for (const char* label : {"File", "Data"})
            x += 24 + UILib::UIGetTextWidth(label, font, scale) + 7;
        chartX = x + (24 + UILib::UIGetTextWidth("Chart", font, scale)) / 2;
    });
    Frame({UiEvent::Move(chartX, 12)});
    Frame({UiEvent::ButtonDown()});
    EXPECT_EQ(hub->ButtonBarMode, AppCore::AppDataIO::ButtonBarChart) << "the top tab changes in the frame of the click";
    Frame({UiEvent::ButtonUp()});
    EXPECT_EQ(bar->Selected, 2);

    // While the user-table editor holds the window no tab is drawn or clicked.
    hub->ModalLayout = AppCore::AppDataIO::ModalTableEditor;
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarFile;
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    EXPECT_EQ(hub->ButtonBarMode, AppCore::AppDataIO::ButtonBarFile);
}

TEST_F(BarsTest, LoginLinkOpensTheConnectPageWhenTheFocusAllows)
{
    auto* bar = Bar<AppCore::TabBar>("TabBar");
    const float x = bar->sizeX - 60;
    Click(x, 12);
    EXPECT_EQ(log, std::vector<std::string>{"page:Connect"});
    AppCore::TUI_PaneBase::links.clickOK = [](int) { return false; };
    log.clear();
    Click(x, 12);
    EXPECT_TRUE(log.empty()) << "a page covering the link keeps the click";
}

// ---- Bottom bar ----

TEST_F(BarsTest, StatusTextBoxIsNeverNarrowerThan172)
{
    const struct {
        float window;
        float width;
    } cases[] = {{0, 172}, {200, 172}, {430, 172}, {431, 172.4f}, {1000, 400}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AppCore::BottomBar::StatusTextWidth(c.window), c.width) << c.window;
}

// While a pipeline runs the status line names it, as long as it runs; once
// none runs the line goes back to "Ready", unless a message said meanwhile
// holds it. A passing message asks for the frame that ends it, so a window
// that waits for input does not keep showing it.
TEST_F(BarsTest, TheStatusLineTellsWhatRunsNowAndGoesBackWhenItEnds)
{
    Frame();
    AppCore::ShowRunningStatus("Data6");
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Running Data6...");
    EXPECT_EQ(UILib::UIRequestedFrameInNs(), 0) << "the next frame shows it";
    harness->AdvanceMs(30000.0);
    Frame();
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Running Data6...") << "a run of 30 s is still told";
    AppCore::ShowRunningStatus("Data7");
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Running Data7...");
    AppCore::ShowRunningStatus("");
    EXPECT_EQ(UILib::UIGetStatusMessage(), UILib::UIStatusMessage()) << "Ready";

    AppCore::ShowRunningStatus("Data6");
    UILib::UISetFormattedTimedStatusMessage("Saved Project: Sales", 0, 0x88C057, 0, 3.0, "");
    AppCore::ShowRunningStatus("");
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Saved Project: Sales") << "the later message stays";
    // As the frame loop does, each frame starts with no frame asked for.
    UILib::UIClearFrameRequests();
    Frame();
    const int64_t due = UILib::UIRequestedFrameInNs();
    EXPECT_GT(due, 2'000'000'000) << "the frame at the message's end";
    EXPECT_LE(due, 3'000'000'000);
    harness->AdvanceMs(3100.0);
    UILib::UIClearFrameRequests();
    Frame();
    EXPECT_EQ(UILib::UIGetStatusMessage().text, "Ready");
    EXPECT_EQ(UILib::UIRequestedFrameInNs(), -1) << "nothing more to show by itself";
}

TEST_F(BarsTest, PlusMakesADashboardOrOpensItsMenu)
{
    auto* bar = Bar<AppCore::BottomBar>("BottomBar");
    ASSERT_NE(bar, nullptr);
    Frame();
    EXPECT_EQ(hub->AddSlotWidth, 35) << "the first drawn + sets the slot width";
    const float y = bar->posY + 10;
    // Right press: the two-item menu, nothing made.
    const size_t before = hub->SavedSettings.TabNames.size();
    Click(17.5f, y, 1);
    EXPECT_TRUE(layer->Focus.HasFocus(21, "AddPlusOptions"));
    ASSERT_NE(UILib::UIGetContextMenu(), nullptr);
    EXPECT_EQ(UILib::UIGetContextMenu()->name, "AddPlusOptions");
    EXPECT_EQ(UILib::UIGetContextMenu()->items, (std::vector<std::string>{"New Dashboard", "New Spreadsheet"}));
    EXPECT_EQ(hub->SavedSettings.TabNames.size(), before);
    // Left press: a dashboard at once.
    layer->Focus.ClearFocus();
    Click(17.5f, y);
    ASSERT_EQ(hub->SavedSettings.TabNames.size(), before + 1);
    EXPECT_EQ(hub->SavedSettings.TabNames.back().rfind("Dash", 0), 0u);
    EXPECT_EQ(hub->ButtonBarMode, AppCore::AppDataIO::ButtonBarDashboard);
}

TEST_F(BarsTest, SplitIconAlwaysAsksForSplitScreenAndFlipsOrientation)
{
    auto* bar = Bar<AppCore::BottomBar>("BottomBar");
    Frame();
    const float y = bar->posY + 36 + 6;
    const struct {
        bool splitBefore;
        int orientationBefore;
        int orientationAfter;
    } cases[] = {{false, 0, 1}, {false, 1, 0}, {true, 0, 1}, {true, 7, 0}};
    for (const auto& c : cases) {
        hub->SavedSettings.SplitScreen = c.splitBefore;
        hub->SavedSettings.SplitType = c.orientationBefore;
        sheets->requestedSplit = -1;
        sheets->dispatchRequested = false;
        Click(bar->sizeX - 50 + 8, y);
        EXPECT_EQ(sheets->requestedSplit, 1) << "split on, whatever the orientation";
        EXPECT_EQ(hub->SavedSettings.SplitType, c.orientationAfter);
        EXPECT_TRUE(sheets->dispatchRequested);
    }
    // The full-screen icon toggles.
    for (const bool split : {false, true}) {
        hub->SavedSettings.SplitScreen = split;
        sheets->requestedSplit = -1;
        Click(bar->sizeX - 23 + 8, y);
        EXPECT_EQ(sheets->requestedSplit, split ? 0 : 1);
    }
}

TEST_F(BarsTest, LogButtonOpensTheLogPage)
{
    auto* bar = Bar<AppCore::BottomBar>("BottomBar");
    Frame();
    Click(5 + 10, bar->posY + 32 + 9);
    EXPECT_EQ(log, std::vector<std::string>{"page:Log"});
}

// A message longer than the status box ends in "..." there; the whole text
// is in the tip over it and, once, in the project log the Log Editor shows,
// where a click on it leads. A message that fits is drawn whole and logged
// nowhere.
TEST_F(BarsTest, AStatusMessageLongerThanItsBoxIsReadInTheTipAndTheLog)
{
    auto* bar = Bar<AppCore::BottomBar>("BottomBar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(LogManager::Project.Init(tarvo::test::ScratchDir("statuslog").string(), "Log.txt", 'w'));
    const std::string refusal =
        "Chart 1 has source, Sheet1, that is not a live or crosslinked dataframe. To show it on a dashboard, make "
        "the chart from a live dataframe (Get Data) or a data node of one (New Data Node).";
    const float width = AppCore::BottomBar::StatusTextWidth(hub->WindowSize[0]);
    ASSERT_GT(UILib::UIGetTextWidth(refusal, AppCore::ChromeFont(0)), width) << "the fixture's window is too wide";
    const std::string shown = AppCore::BottomBar::FitStatusText(refusal, AppCore::ChromeFont(0), width);
    EXPECT_LE(UILib::UIGetTextWidth(shown, AppCore::ChromeFont(0)), width);
    EXPECT_EQ(shown.substr(shown.size() - 3), "...");
    EXPECT_EQ(refusal.rfind(shown.substr(0, shown.size() - 3), 0), 0u);
    EXPECT_EQ(AppCore::BottomBar::FitStatusText("Ready", AppCore::ChromeFont(0), width), "Ready");
    // The longest start that fits: one character more does not.
    const std::string start = shown.substr(0, shown.size() - 3);
    EXPECT_GT(UILib::UIGetTextWidth(refusal.substr(0, start.size() + 1) + "...", AppCore::ChromeFont(0)), width);
    // A message of megabytes (a cell's text in a refusal) is cut alike,
    // measuring no more than the strip shows.
    const std::string huge = refusal + std::string(10u << 20, 'x');
    EXPECT_EQ(AppCore::BottomBar::FitStatusText(huge, AppCore::ChromeFont(0), width), shown);

    UILib::UISetFormattedTimedStatusMessage(refusal, 0, 0xFFFFD9, 0, 8.0, "");
    Frame();
    Frame();
    const std::string logged = LogManager::Project.GetLogString();
    EXPECT_NE(logged.find(refusal), std::string::npos) << logged;
    EXPECT_EQ(logged.find(refusal), logged.rfind(refusal)) << "logged once, not at every frame";
    tips.clear();
    tipTexts.clear();
    Frame({UiEvent::Move(60, bar->posY + 38)});
    ASSERT_EQ(tips, std::vector<std::string>{"StatusText"});
    EXPECT_EQ(tipTexts.front(), refusal);
    Click(60, bar->posY + 38);
    EXPECT_EQ(log, std::vector<std::string>{"page:Log"});

    // A short one: no tip, nothing logged.
    const uint64_t before = LogManager::Project.GetSize();
    UILib::UISetFormattedTimedStatusMessage("Saved", 0, 0xFFFFD9, 0, 8.0, "");
    tips.clear();
    Frame({UiEvent::Move(61, bar->posY + 38)});
    EXPECT_TRUE(tips.empty());
    EXPECT_EQ(LogManager::Project.GetSize(), before);
    LogManager::Project.Close();
}

TEST_F(BarsTest, TableEditorButtonsFollowTheUsersRights)
{
    auto* bar = Bar<AppCore::BottomBar>("BottomBar");
    int rights = 1;
    AppCore::Chrome().tableRights = [&] { return rights; };
    AppCore::Chrome().applyEditTable = [this] { log.push_back("apply"); };
    AppCore::Chrome().closeEditTable = [this] { log.push_back("close"); };
    hub->ModalLayout = AppCore::AppDataIO::ModalTableEditor;
    Frame();
    const float y = bar->posY + bar->sizeY * 0.5f;
    const struct {
        int rights;
        float x;
        const char* action;
    } cases[] = {
        {1, bar->sizeX - 55, "close"},  // viewing only: CLOSE where APPLY would be
        {1, bar->sizeX - 135, ""},      // and nothing to its left
        {10, bar->sizeX - 55, "apply"},
        {10, bar->sizeX - 135, "close"}, // Cancel
    };
    for (const auto& c : cases) {
        rights = c.rights;
        log.clear();
        Click(c.x, y);
        EXPECT_EQ(log, *c.action ? std::vector<std::string>{c.action} : std::vector<std::string>{})
            << "rights " << c.rights << " at " << c.x;
    }
}

} // namespace
} // namespace panes_test

namespace panes_test {
namespace {

TEST_F(ChromeTest, ButtonToolTipsReachTheTipManager)
{
    ASSERT_NE(Blocks::TIPS(), nullptr);
    hub->ButtonBarMode = AppCore::AppDataIO::ButtonBarFile;
    Frame();
    Frame({tarvo::test::UiEvent::Move(12, Pane("TButtonBar")->posY + 15)});
    EXPECT_EQ(Blocks::TIPS()->tipId, "IButtonNew");
    EXPECT_EQ(Blocks::TIPS()->text, "Create a new project");
}

} // namespace
} // namespace panes_test
