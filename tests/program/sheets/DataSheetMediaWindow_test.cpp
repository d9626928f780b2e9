// The real program shows a data sheet's media columns: an IMAGE column draws
// its thumbnail from the sheet's sprite sheet, a FILE column the file icon
// with a coloured extension badge, a 3DOBJECT column the cube icon; the
// screenshot's cell area holds their colours.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "media/MediaCodes.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/FradTestWriter.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Pixels per colour ("#RRGGBB") of a rectangle of an image, as ImageMagick counts them.
std::map<std::string, long> MediaWindowColours(const std::string& image, int x, int y, int w, int h)
{
    // The histogram passes through a text file beside the image, since std::system hands back an
    // exit status and not the command's output.
    const std::string counts = image + ".counts.txt";
    std::ostringstream cmd;
    // The crop is written as width x height + x + y, and +repage drops the offset that the crop
    // leaves behind. With alpha off a colour is listed by six hex digits, which the
    // seven-character key below counts on.
    cmd << "convert '" << image << "' -crop " << w << "x" << h << "+" << x << "+" << y
        << " +repage -alpha off -format %c histogram:info:- > '" << counts << "' 2>/dev/null";
    std::map<std::string, long> out;
    // If convert fails the map stays empty, so a count looked up in it reads 0 and the caller's
    // lower bounds fail.
    if (std::system(cmd.str().c_str()) != 0)
        return out;
    std::istringstream lines(tarvo::test::ReadFile(counts));
    // A line such as "1200: (255,0,255) #FF00FF magenta" gives 1200 from the text before the first
    // colon and "#FF00FF" from the hash on. Lines without both marks, or cut short after the hash,
    // are passed over; repeated colours are added up.
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':'), hash = line.find('#');
        if (colon != std::string::npos && hash != std::string::npos && hash + 7 <= line.size())
            out[line.substr(hash, 7)] += std::atol(line.substr(0, colon).c_str());
    }
    fs::remove(counts);
    return out;
}

TEST(DataSheetMediaProgram, LiveAssetsAreKeptInTheProjectsTempFolder)
{
    Tarvo::Program program;
    // Start is called but Run is not, so no window is needed here and DISPLAY is not checked.
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    ASSERT_NE(Blocks::SMGR(), nullptr);
    const std::string temp = AppCore::ADIO->ProjectTempFolder.generic_string();
    ASSERT_FALSE(temp.empty());
    // A sheet the data graph traces to no live source keeps its assets in the temp folder itself.
    EXPECT_EQ(AppCore::DataSheet::links.liveAssetFolder("Nowhere", 2), temp);
    // The source path's own leading slash is the separator: "/t" and "/srv/a.png" give
    // "/t/srv/a.png".
    EXPECT_EQ(AppCore::DataSheet::LiveAssetLocalPath(temp, "/srv/a.png"), temp + "/srv/a.png");
}

TEST(DataSheetMediaWindow, MediaColumnsShowThumbnailsFileBadgesAndTheCube)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const std::string sheet = sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Media", -1);
    // The sprite file below spells this name out, so a sheet given another name would not match
    // its picture.
    ASSERT_EQ(sheet, "Media");
    fs::create_directories(sheets.DataFolder());
    // The sheet's sprite sheet: one magenta thumbnail filling 400 x 300 pixels.
    const fs::path sprites = sheets.DataFolder() / "Media_0s.png";
    // One flat colour keeps its value when the thumbnail is scaled down, so counting a single
    // exact colour is enough.
    ASSERT_EQ(std::system(("convert -size 400x300 xc:'#FF00FF' '" + sprites.string() + "'").c_str()), 0);
    Blocks::SpriteInfo thumb;
    // The region ends at 400, 300, the full size of the sprite image just written.
    thumb.x1 = 400;
    thumb.y1 = 300;
    thumb.thumbWidth = 400;
    thumb.thumbHeight = 300;
    thumb.cellText = "/photos/cat.png";

    tarvo::test::FradTestTable table;
    table.Columns = {{"Photo", 7, {thumb.GetImageCode(0, 400, 300), ""}, "", 0},
                     {"Document", 11, {"/docs/report.pdf", "/docs/table.csv"}, "", 0},
                     {"Model", 10, {Blocks::MakeObjCode("/models/chair.glb", "", ""), ""}, "", 0}};
    // The table is written first because the source it returns is what the sheet's config is
    // described from.
    const FradSource source = table.Write(sheets.DataFolder(), sheet);
    Blocks::DataSConfig* config = sheets.GetDSheetP(sheet);
    ASSERT_NE(config, nullptr);
    tarvo::test::DescribeStoredTable(*config, source);
    config->IDEHeight = 0;

    const std::string shot = tarvo::test::ShotPath("datasheet_media.png");
    // A shot left by an earlier run would satisfy the existence check at the end.
    fs::remove(shot);
    std::map<std::string, long> colours;
    double rowHeight = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // Run holds this thread until a quit is requested, so the waiting and photographing happen on
    // a second one, which fills the variables declared above.
    std::thread watcher([&] {
        AppCore::DataSheet* pane = nullptr;
        const bool shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            for (AppCore::DataSheet* p : AppCore::GetLoadedDataSheets())
                if (p->GetSheetName() == sheet && p->Linked && p->RowCount == 2 && p->CellRect.GetWidth() > 0)
                    pane = p;
            return pane != nullptr && AppCore::ADIO->SplashState == 2;
        });
        if (shown) {
            tarvo::test::frames::WaitFrames(*pipelines, 3);
            int x = 0, y = 0, w = 0, h = 0;
            // GLFW wants glfwGetWindowPos called on the main thread, and the pane is read there
            // too. The shot covers the whole screen, so the window's position is added: a window
            // at 100, 50 with cells at 40, 80 gives a crop from 140, 130.
            tarvo::test::frames::OnMain(*pipelines, [&] {
                int wx = 0, wy = 0;
                glfwGetWindowPos(program.Window()->GetParameters().Window, &wx, &wy);
                x = wx + int(pane->CellRect.Min.x);
                y = wy + int(pane->CellRect.Min.y);
                w = int(pane->CellRect.GetWidth());
                // The height of exactly the two rows of the table.
                h = int(pane->RowHeight * 2);
                rowHeight = pane->RowHeight;
            });
            if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0)
                colours = MediaWindowColours(shot, x, y, w, h);
        }
        // Requested whether or not the sheet appeared; without it Run would not return and the
        // join would not be reached.
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(fs::exists(shot)) << "the sheet was shown and photographed";
    EXPECT_GE(rowHeight, 60.0) << "media rows are 60 high";
    // Looking up a colour that is absent yields 0 and fails the check. The numbers are lower
    // bounds, not exact areas.
    EXPECT_GT(colours["#FF00FF"], 1000) << "the IMAGE cell's thumbnail from Media_0s.png";
    EXPECT_GT(colours["#F11921"], 100) << "the red PDF badge";
    EXPECT_GT(colours["#019E5C"], 100) << "the green CSV badge";
    EXPECT_GT(colours["#1F6FA8"], 50) << "the cube of the 3DOBJECT cell";
}

} // namespace
