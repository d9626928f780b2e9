// The save-before-exit question: its three answers, "Save" on a project that
// was never saved (the archive dialog, a cancelled dialog, a pack job that
// fails or succeeds) and on one opened from an archive (packed back), the
// flash after a second close request, and a click on its button in the
// headless harness.
#include "interaction/layer/TabBarFixture.h"

#include <algorithm>
#include <filesystem>

#include "interaction/layer/Block_Modal_Popups.h"
#include "sheets/tiles/ProjectPacking.h"
#include "sheets/tiles/TileCache.h"
#include "ui/context/UIClock.h"

using namespace tabbar_test;
namespace fs = std::filesystem;

namespace {

// The registry's neighbours with a scripted answer for the archive dialog.
class ArchiveDialogServices : public sheets_test::RecordingServices {
public:
    using RecordingServices::RecordingServices;
    std::string SaveFileDialog(const std::string& filter, const std::string&, const std::string&) override
    {
        events.push_back("SaveFileDialog " + filter);
        return archive;
    }
    std::string archive;
};

class ExitQuestion : public TabBarTest {
protected:
    void SetUp() override
    {
        TabBarTest::SetUp();
        sheets->SetServices(&archiveServices);
        MakeTabs({"S1"});
        AppCore::SetExitDialogOpener(&Blocks::ExitPopUp::Open);
        window.RequestClose();
        ASSERT_EQ(window.closeState, 1) << "the first close request opens the question";
    }
    void TearDown() override
    {
        AppCore::SetExitDialogOpener(nullptr);
        sheets->SetServices(nullptr);
        TabBarTest::TearDown();
    }
    Blocks::ExitPopUp& Exit() { return layer->Exit; }
    void Answer(Blocks::ExitPopUp::Button button)
    {
        tarvo::test::StdoutCapture quiet;
        Exit().Answer(window, button);
    }

    ArchiveDialogServices archiveServices{events};
};

TEST_F(ExitQuestion, CancelKeepsTheProgramAndDontSaveRemovesTheTemporaryProject)
{
    Focus().SetFocus(1000, "Exit");
    Answer(Blocks::ExitPopUp::Cancel);
    EXPECT_EQ(window.closeState, 0);
    EXPECT_FALSE(window.quitRequested);
    EXPECT_FALSE(Focus().HasFocus(1000));

    window.RequestClose();
    const fs::path project = sheets->ProjectPath();
    ASSERT_TRUE(fs::exists(project));
    Answer(Blocks::ExitPopUp::DontSave);
    EXPECT_EQ(window.closeState, 4);
    EXPECT_TRUE(window.quitRequested);
    EXPECT_FALSE(fs::exists(project)) << "a project never saved goes with the program";
}

TEST_F(ExitQuestion, SavedProjectsSaveInPlaceOrStayOnDiskWhenNotSaved)
{
    // A project saved before: no archive dialog, and "Don't Save" keeps its folder.
    sheets->MarkTempProject(false);
    const fs::path project = sheets->ProjectPath();
    {
        tarvo::test::StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Added", -1);
    }
    fs::remove(project / "Settings" / "Settings.ptvo");
    Answer(Blocks::ExitPopUp::Save);
    EXPECT_EQ(std::find(events.begin(), events.end(), "SaveFileDialog tvo"), events.end());
    EXPECT_EQ(window.closeState, 3);
    EXPECT_TRUE(window.quitRequested);
    ASSERT_TRUE(fs::exists(project / "Settings" / "Settings.ptvo")) << "saved where it was";
    EXPECT_NE(tarvo::test::ReadFile(project / "Settings" / "Settings.ptvo").find("Added"), std::string::npos);

    window.quitRequested = false;
    window.closeState = 0;
    window.RequestClose();
    Answer(Blocks::ExitPopUp::DontSave);
    EXPECT_EQ(window.closeState, 4);
    EXPECT_TRUE(window.quitRequested);
    EXPECT_TRUE(fs::exists(project / "Settings" / "Settings.ptvo")) << "a saved project is never removed";
}

TEST_F(ExitQuestion, SaveOnANeverSavedProjectAsksForAnArchiveAndACancelKeepsTheQuestion)
{
    ASSERT_TRUE(sheets->IsTempProject());
    archiveServices.archive = "";
    Answer(Blocks::ExitPopUp::Save);
    EXPECT_NE(std::find(events.begin(), events.end(), "SaveFileDialog tvo"), events.end());
    EXPECT_EQ(window.closeState, 1);
    EXPECT_FALSE(window.quitRequested);
}

TEST_F(ExitQuestion, SaveQuitsOnlyOnceThePackJobHasWrittenTheArchive)
{
    struct Case {
        const char* what;
        std::string archive;
        bool quits;
        uint64_t tileBytes = 0; // a sparse tile of this size in the worksheet folder
    };
    const Case cases[] = {
        {"the archive cannot be written", (root / "taken.tvo").string(), false},
        {"the tiles hold more than an archive's open takes", (root / "big.tvo").string(), false,
         Blocks::kMaxProjectTileBytes + 1},
        {"the archive is written", (root / "out.tvo").string(), true},
    };
    // A folder already holds the first archive's name.
    fs::create_directories(root / "taken.tvo");
    for (const Case& c : cases) {
        window.closeState = 1;
        Exit().error.clear();
        archiveServices.archive = c.archive;
        const fs::path project = sheets->ProjectPath();
        const fs::path tile = sheets->WorkFolder() / "Big_0_0.tile";
        if (c.tileBytes != 0) {
            tarvo::test::WriteFile(tile, "");
            fs::resize_file(tile, c.tileBytes);
        }
        Answer(Blocks::ExitPopUp::Save);
        EXPECT_TRUE(Exit().waitingForPack) << c.what;
        EXPECT_FALSE(window.quitRequested) << c.what << ": nothing quits before the job is done";
        {
            tarvo::test::StdoutCapture quiet;
            harness->Frame({}, [&] { Exit().Draw(window, {W, H}); });
        }
        EXPECT_FALSE(Exit().waitingForPack);
        EXPECT_EQ(window.quitRequested, c.quits) << c.what;
        if (c.quits) {
            EXPECT_TRUE(fs::exists(c.archive));
            EXPECT_EQ(window.closeState, 3);
        } else {
            EXPECT_EQ(window.closeState, 1) << c.what << ": the question comes back";
            EXPECT_NE(Exit().error, "") << c.what;
            EXPECT_TRUE(fs::exists(project)) << c.what << ": the only copy stays";
            EXPECT_TRUE(Focus().HasFocus(1000, "Exit"));
        }
        if (c.tileBytes != 0) {
            EXPECT_FALSE(fs::exists(c.archive)) << c.what << ": no archive the open would refuse";
            EXPECT_NE(Exit().error.find("a project's tiles can hold; save it as a project folder instead"),
                      std::string::npos)
                << Exit().error;
            EXPECT_EQ(fs::file_size(tile), c.tileBytes) << c.what << ": the working folder stays whole";
            fs::remove(tile);
        }
    }
}

// A project opened from an archive: "Save" packs it back into that archive,
// asking nothing, quits once it is written, and the folder the open
// unpacked goes with the program; the next open of the archive finds the
// edit under the same name.
TEST_F(ExitQuestion, SaveOnAProjectOpenedFromAnArchivePacksItBackAndItsFolderGoes)
{
    const fs::path archive = root / "K.tvo";
    {
        tarvo::test::StdoutCapture quiet;
        ASSERT_TRUE(sheets->PackProject(archive));
        sheets->StartUnpackJob(archive); // the job runs inline without a pool
        ASSERT_TRUE(sheets->OpenUnpackedProject());
    }
    const fs::path folder = root / "K";
    ASSERT_EQ(sheets->ProjectPath(), folder);
    tarvo::test::WriteFile(sheets->WorkFolder() / "S1_0_0.tile", "typed");
    events.clear();
    Answer(Blocks::ExitPopUp::Save);
    EXPECT_EQ(std::find(events.begin(), events.end(), "SaveFileDialog tvo"), events.end()) << "no dialog";
    EXPECT_TRUE(Exit().waitingForPack);
    {
        tarvo::test::StdoutCapture quiet;
        harness->Frame({}, [&] { Exit().Draw(window, {W, H}); });
    }
    EXPECT_TRUE(window.quitRequested);
    EXPECT_EQ(window.closeState, 3);
    EXPECT_FALSE(fs::exists(folder)) << "the archive holds it whole";
    {
        tarvo::test::StdoutCapture quiet;
        sheets->StartUnpackJob(archive);
    }
    EXPECT_EQ(Blocks::UnpackFolder(), folder.string());
    EXPECT_EQ(tarvo::test::ReadFile(folder / "Sheets_Work" / "S1_0_0.tile"), "typed");
}

TEST_F(ExitQuestion, TheQuestionFlashesThenSettlesAndItsButtonsAnswerClicks)
{
    window.RequestClose();
    EXPECT_EQ(window.closeState, 2) << "a second request flashes the question";
    window.closeStateTime = UILib::UINow() - std::chrono::milliseconds(400);
    harness->Frame({}, [&] { Exit().Draw(window, {W, H}); });
    EXPECT_EQ(window.closeState, 1);

    // Cancel sits at the right of the bottom row of the 425 x 175 box.
    hub->WindowSize = {W, H};
    const float x0 = 0.5f * W - 212.5f, y0 = 0.4f * H - 87.5f;
    const glm::vec2 cancel{x0 + 425 - 89 + 40, y0 + 175 - 34 + 12};
    const ImDrawData* shown = harness->Frame({UiEvent::Move(cancel.x, cancel.y)}, [&] { Exit().Draw(window, {W, H}); });
    EXPECT_TRUE(Drew(shown, 0x228BC5)) << "the primary buttons are drawn";
    harness->Frame({UiEvent::ButtonDown(0)}, [&] { Exit().Draw(window, {W, H}); });
    EXPECT_EQ(window.closeState, 0);
    EXPECT_FALSE(window.quitRequested);
}

} // namespace
