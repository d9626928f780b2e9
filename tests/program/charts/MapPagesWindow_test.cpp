// The real program takes a shapefile dropped on its window: the map editor
// opens on a new map chart sheet with the file as its first layer, the map's
// pane and layout are made, and choosing "Mercator HDX" shows the five projection inputs.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "tests/charts/geo/GeoFixtures.h"
#include "app/c_PipelineManager.h"
#include "charts/geo/CLO_Geo2D.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/map/Geo2DPage.h"
#include "panes/chrome/ChartSheet.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIFormCombo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Drives the running program from a second thread while the test thread sits inside Run(). The
// watcher puts a path into the UI's drop field, then waits in turn for the editor page, the map
// pane and its pixels, and the changed projection, each stage running only if the page had opened.
// What it sees goes into locals of the test, which are checked after the watcher has asked the
// program to quit and has been joined. Screenshots come from a shell command that takes the first
// window whose title matches, and count as taken when it exits with 0.
bool MapPageShot(const std::string& png)
{
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + png +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// Finds the editor page by its title and returns the top record of its data stack. Null means the
// page is not registered, there is no page manager or nothing is being edited, so it can be polled
// before the page opens. The watcher fetches it anew in each step and does not keep the pointer
// across frames.
Blocks::Geo2DPPGData* MapPageData()
{
    const int at = Blocks::GetPpgIndex("Edit Geo 2D");
    Blocks::PPGManager* manager = Blocks::PPGM();
    if (at < 0 || !manager)
        return nullptr;
    Blocks::PropertyPage& page = manager->Pages()[size_t(at)];
    // The cast is not checked at run time: it relies on this page's stack holding only
    // Geo2DPPGData records.
    return page.dataStack.empty() ? nullptr : static_cast<Blocks::Geo2DPPGData*>(page.dataStack.back());
}

using MapPagesWindow = WorksheetChartWindow;

TEST_F(MapPagesWindow, ADroppedShapefileOpensTheMapEditorOnANewMap)
{
    const fs::path folder = tarvo::test::ScratchDir("mappages");
    const fs::path shp = folder / "world.shp";
    geofix::WriteShapefile(shp, SHPT_POLYGON,
                           {{geofix::Square(-40, -20, 30, false)}, {{geofix::Square(10, -20, 30, false)}}}, {"NAME"},
                           {{"West"}, {"East"}});
    const std::string dropShot = tarvo::test::ShotPath("map_page_drop.png");
    const std::string hdxShot = tarvo::test::ShotPath("map_page_hdx.png");
    // Screenshots left by an earlier run would satisfy the existence check at the end, so they go
    // first.
    fs::remove(dropShot);
    fs::remove(hdxShot);

    bool pageOpen = false, mapMade = false, hdxShown = false;
    std::string sheetName, fileShown, filePath;
    size_t projInputs = 0;
    bool boxShown = false;
    int paneBox[4] = {0, 0, 0, 0};
    // Stays 0 unless the page opened and a screenshot succeeded. The loop below takes up to ten
    // shots, three frames apart, and stops early once the count passes 2000, the same limit the
    // final check uses.
    size_t mapPixels = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        // Set on the main thread, in place of a real drag onto the window.
        frames::OnMain(*pipelines, [&] { UILib::UILibIS->droppedPath = shp.string(); });
        pageOpen = frames::WaitFor(*pipelines, [&] {
            Blocks::Geo2DPPGData* d = MapPageData();
            return d && d->ShapeLayers.Count() > 0 && !d->ShapeLayers.Sections[0]->FilePath.empty();
        });
        if (pageOpen)
            frames::OnMain(*pipelines, [&] {
                Blocks::Geo2DPPGData* d = MapPageData();
                sheetName = d->SheetName;
                filePath = d->ShapeLayers.Sections[0]->FilePath;
                fileShown = d->ShapeLayers.Sections[0]->Inputs[0];
            });
        // The map layout made for the drop holds the sheet's map.
        mapMade = pageOpen && frames::WaitFor(*pipelines, [&] {
            AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(sheetName, false);
            // The pane can exist before its layout does, so both are tested before the cast. The
            // box is recorded only when all three hold; until then it stays all zeros.
            if (!pane || !pane->Layout || !dynamic_cast<CLO_Geo2D*>(pane->Layout->GetSelf()))
                return false;
            paneBox[0] = int(pane->posX);
            paneBox[1] = int(pane->posY);
            paneBox[2] = int(pane->posX + pane->sizeX);
            paneBox[3] = int(pane->posY + pane->sizeY);
            return true;
        });
        // The two squares drawn in the shape layer's grey.
        for (int tries = 0; pageOpen && tries < 10 && mapPixels <= 2000 && frames::WaitFrames(*pipelines, 3); ++tries)
            if (MapPageShot(dropShot))
                mapPixels = tarvo::test::PixelsOfColour(dropShot, 0xD4D4D4, paneBox[0], paneBox[1], paneBox[2],
                                                        paneBox[3], 4);
        if (pageOpen) {
            // Only the combo's selection is changed here. The wait that follows shows that the
            // page itself carried the choice over into the map's record.
            frames::OnMain(*pipelines, [&] { MapPageData()->ProjCombo->box.selected = 3; });
            hdxShown = frames::WaitFor(*pipelines, [&] {
                Blocks::Geo2DPPGData* d = MapPageData();
                return d && d->Map().ProjectionMode == 3;
            });
            if (hdxShown && frames::WaitFrames(*pipelines, 3)) {
                frames::OnMain(*pipelines, [&] {
                    Blocks::Geo2DPPGData* d = MapPageData();
                    projInputs = d->ProjInputs.size();
                    // The first projection item stands for the group: it must exist and not be
                    // collapsed for the inputs to count as shown.
                    boxShown = !d->ProjItems.empty() && !d->ProjItems[0]->collapse;
                });
                MapPageShot(hdxShot);
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();

    // Fatal checks come after the join, because returning from the test with the thread still
    // joinable would terminate the process.
    ASSERT_TRUE(pageOpen) << "the drop opened \"Edit Geo 2D\" with the file in its first layer";
    // Searching backwards from position 0 can match only at the start, so this is a prefix test:
    // "Geo2D1" gives 0, "MyGeo2D" gives npos.
    EXPECT_EQ(sheetName.rfind("Geo2D", 0), 0u) << sheetName;
    EXPECT_EQ(filePath, shp.string());
    EXPECT_EQ(fileShown, "world.shp");
    EXPECT_TRUE(mapMade) << "the drop made the new map's pane and map layout";
    EXPECT_TRUE(fs::exists(dropShot));
    EXPECT_GT(mapPixels, 2000u) << "the map is drawn in its pane: " << dropShot;
    ASSERT_TRUE(hdxShown);
    EXPECT_EQ(projInputs, 5u);
    EXPECT_TRUE(boxShown) << hdxShot;
}

} // namespace
