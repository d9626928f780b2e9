// The Log Editor page following the project log, and the Set Spreadsheet
// Area page editing a worksheet's set area.
#include "pages/frame/PagesFixture.h"

#include <chrono>
#include <thread>

#include "formula/parse/Coordinate.h"
#include "pages/frame/ColorThemePages.h"
#include "pages/app/LogPage.h"
#include "pages/sheet/SetAreaPage.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIFormMapInputs.h"

namespace pages_test {
namespace {

using Blocks::PropertyPage;

// The project log is a global object, so every test points it at a file of its own and closes it
// again; the page reads that same object.
class LogPage : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        folder = tarvo::test::ScratchDir("logpage");
        // Opened for writing from the start, so the log is empty and its size is 0 when a test
        // begins.
        ASSERT_TRUE(LogManager::Project.Init(folder.string(), "Log.txt", 'w'));
    }
    void TearDown() override
    {
        // The pages go before the log they read is closed.
        PagesTest::TearDown();
        LogManager::Project.Close();
    }
    Blocks::LogPPGData& Open()
    {
        // The page is opened under the name "Log" but found under its title "Log Editor". The
        // returned data belongs to the open page and must not be used once that is removed.
        EXPECT_TRUE(Blocks::OpenPageByName("Log", ""));
        Draw();
        PropertyPage& page = Page("Log Editor");
        EXPECT_FALSE(page.dataStack.empty());
        return *static_cast<Blocks::LogPPGData*>(page.dataStack.back());
    }
    // Frames until more than 50 ms have passed.
    void PastThePollInterval()
    {
        // A real sleep, as the wait is measured in real time; 60 ms leaves a margin over the 50,
        // and the frame after it does the look.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        Draw();
    }
    std::filesystem::path folder;
};

TEST_F(LogPage, OpensOnceWhereTheWindowHeightPutsIt)
{
    // Both windows are 800 wide, which leaves 125 on either side of the 550 wide page; the height
    // alone changes y.
    EXPECT_EQ(Blocks::LogPagePosition({800.0f, 1000.0f}), glm::vec2(125.0f, 200.0f));
    EXPECT_EQ(Blocks::LogPagePosition({800.0f, 600.0f}), glm::vec2(125.0f, 61.0f));
    Open();
    PropertyPage& page = Page("Log Editor");
    EXPECT_EQ(page.pos, glm::vec2(125.0f, 61.0f));
    EXPECT_EQ(page.size, glm::vec2(550.0f, 400.0f));
    // The poller lives as long as the page: it is there after opening and must be gone at the end
    // of this test.
    EXPECT_TRUE(window.HasPoller(Blocks::kLogPoll));
    // A place the page would not choose itself, so a second opening that moved it would be
    // noticed.
    page.pos = {10.0f, 90.0f};
    Blocks::OpenLogPPG("");
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Log Editor").size(), 1u);
    EXPECT_EQ(Page("Log Editor").pos, glm::vec2(10.0f, 90.0f));
    ppgm().RemovePPG(Blocks::GetPpgIndex("Log Editor"));
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Log Editor"), 0);
    EXPECT_FALSE(window.HasPoller(Blocks::kLogPoll));
}

TEST_F(LogPage, NewEntriesShowAfterThePollAndAnUnchangedLogIsNotReloaded)
{
    Blocks::LogPPGData& d = Open();
    // One look at the empty log comes first, so the next frame falls inside the waiting time.
    PastThePollInterval();
    EXPECT_EQ(d.logView->map.GetText(), "");
    EXPECT_EQ(d.shownSize, 0u);

    LogManager::Project << "first entry";
    LogManager::Project << "second entry";
    Draw(); // within 50 ms of the last look: not yet
    EXPECT_EQ(d.logView->map.GetText(), "");
    PastThePollInterval();
    const std::string shown = d.logView->map.GetText();
    EXPECT_NE(shown.find("first entry"), std::string::npos);
    EXPECT_NE(shown.find("second entry"), std::string::npos);
    // The size last shown is what the page compares with the log's to decide on a reload.
    EXPECT_EQ(d.shownSize, LogManager::Project.GetSize());

    // The same size is not read again: the view keeps what it holds.
    d.logView->map.Set("kept");
    PastThePollInterval();
    EXPECT_EQ(d.logView->map.GetText(), "kept");
    // The log grows, so the sizes differ again and the marker gives way to the log's text.
    LogManager::Project << "third";
    PastThePollInterval();
    EXPECT_NE(d.logView->map.GetText().find("third"), std::string::npos);
}

// The two reference functions of WorkSConfig are static hooks shared by the whole program. They
// are replaced for a test and must be put back, or later tests would run with these.
class SetAreaPage : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        savedRead = Blocks::WorkSConfig::ReadReference;
        savedWrite = Blocks::WorkSConfig::WriteReference;
        // Turns a reference into {first column, first row, last column, last row}, with columns
        // counted from 0 and rows as written: "=Sales!B2:C5" gives {1, 2, 2, 5}.
        Blocks::WorkSConfig::ReadReference = [](const std::string& text) -> std::optional<std::array<int64_t, 4>> {
            Blocks::Coordinate c;
            c.Set(text);
            // A single cell is an area whose two corners are the same, so B2 gives {1, 2, 1, 2}.
            if (c.IsCoord())
                return std::array<int64_t, 4>{c.col0, c.row0, c.col0, c.row0};
            if (c.IsValidRange())
                return std::array<int64_t, 4>{c.col0, c.row0, c.col1, c.row1};
            // Text that is neither cell nor range has no area; the page then clears the one it
            // had.
            return std::nullopt;
        };
        // The order differs from the reading side: both columns come first here, then both rows.
        Blocks::WorkSConfig::WriteReference = [](const std::string& sheet, int64_t c0, int64_t c1, int64_t r0,
                                                 int64_t r1) {
            return Blocks::Coordinate(sheet, c0, c1, r0, r1).GetA1String({"", "", "", ""});
        };
        sheets = &Blocks::SheetManager::Install(*hub);
        project = tarvo::test::ScratchDir("areaproject");
        // The folder is named before its subfolders are created and before the sheet takes a path
        // inside it.
        sheets->SetProjectFolder(project, "Areas");
        sheets->CreateProjectFolders();
        sheets->WorkSheets.push_back(new Blocks::WorkSConfig("Sales", (project / "Sales").string()));
    }
    void TearDown() override
    {
        PagesTest::TearDown();
        Blocks::WorkSConfig::ReadReference = savedRead;
        Blocks::WorkSConfig::WriteReference = savedWrite;
    }
    // The page for a sheet (the selected tab's name is empty without panes).
    Blocks::SetAreaPPGData& Open(const std::string& sheet)
    {
        EXPECT_TRUE(Blocks::OpenPageByName("SetArea", ""));
        // The subject has to be in place before the frame, as the text the tests read afterwards
        // is that sheet's.
        Page("Set Spreadsheet Area").subject = sheet;
        Draw();
        PropertyPage& page = Page("Set Spreadsheet Area");
        EXPECT_FALSE(page.dataStack.empty());
        return *static_cast<Blocks::SetAreaPPGData*>(page.dataStack.back());
    }
    // The input gives up focus with the given text.
    void Leave(Blocks::SetAreaPPGData& d, const std::string& text)
    {
        d.area = text;
        // Had focus a frame ago and has none now: the next frame takes this as leaving the input,
        // without any mouse or keyboard events.
        d.input.hadFocus = true;
        *d.input.focusFlag = false;
        Draw();
    }
    // Finds the sheet by name and dereferences the result, so it must not be called once the sheet
    // has been renamed.
    Blocks::WorkSConfig& Sales() { return *sheets->GetWSheetP("Sales"); }

    decltype(Blocks::WorkSConfig::ReadReference) savedRead;
    decltype(Blocks::WorkSConfig::WriteReference) savedWrite;
    Blocks::SheetManager* sheets = nullptr;
    std::filesystem::path project;
};

TEST_F(SetAreaPage, ShowsTheAreaAndStoresAChangedOne)
{
    Blocks::SetAreaPPGData& d = Open("Sales");
    PropertyPage& page = Page("Set Spreadsheet Area");
    EXPECT_EQ(page.pos, glm::vec2(520.0f, 86.0f));
    // A sheet with no area chosen yet shows A1:J30.
    EXPECT_EQ(d.area, "=Sales!A1:J30");

    {
        // The capture ends with this block and covers the one change.
        tarvo::test::DebugTraceCapture traces;
        Leave(d, "=Sales!B2:C5");
        EXPECT_NE(traces.Text().find("Set Area: { 1, 2, 2, 5 }\n"), std::string::npos) << traces.Text();
    }
    EXPECT_EQ(Sales().SetArea, (std::vector<int64_t>{1, 2, 2, 5}));
    // The settings file's write time stands for "was saved"; it is taken after the first change
    // has been stored.
    const auto saved = std::filesystem::last_write_time(sheets->SettingsFile());

    // Leaving with the text it last took saves nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The 20 ms before this let a second save get a different file time.
    Leave(d, "=Sales!B2:C5");
    EXPECT_EQ(std::filesystem::last_write_time(sheets->SettingsFile()), saved);

    // Any other text clears the area, which then shows as "=".
    Leave(d, "=Sales!nonsense");
    EXPECT_TRUE(Sales().SetArea.empty());
    EXPECT_EQ(Blocks::SetAreaText("Sales"), "=");
}

TEST_F(SetAreaPage, FollowsARenameAndClosesWithItsSheet)
{
    Blocks::SetAreaPPGData& d = Open("Sales");
    PropertyPage& page = Page("Set Spreadsheet Area");
    // Another sheet renamed: nothing changes.
    EXPECT_EQ(page.UpdateFunction(page, "RenameSheet", {"Other", "Else"}), 1);
    EXPECT_EQ(page.subject, "Sales");
    // The sheet carries its new name before the page is told, so a lookup under "Revenue" finds it
    // while the message is handled.
    Sales().Name = "Revenue";
    EXPECT_EQ(page.UpdateFunction(page, "RenameSheet", {"Sales", "Revenue"}), 1);
    EXPECT_EQ(page.subject, "Revenue");
    EXPECT_EQ(d.area, "=Revenue!A1:J30");
    // An unknown message is answered with 0, while a known one gets 1 even if it concerns another
    // sheet.
    EXPECT_EQ(page.UpdateFunction(page, "SomethingElse", {}), 0);
    EXPECT_EQ(page.UpdateFunction(page, "DeleteSheet", {"Other"}), 1);
    Draw();
    EXPECT_GE(Blocks::GetPpgIndex("Set Spreadsheet Area"), 0);
    // The deletion has to use the new name, which is the page's subject by now. The page is looked
    // up afresh inside the call.
    During([&] {
        PropertyPage& shown = Page("Set Spreadsheet Area");
        shown.UpdateFunction(shown, "DeleteSheet", {"Revenue"});
    });
    EXPECT_LT(Blocks::GetPpgIndex("Set Spreadsheet Area"), 0);
}

} // namespace
} // namespace pages_test
