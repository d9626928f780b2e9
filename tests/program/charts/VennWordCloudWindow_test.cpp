// The real program draws a three-set Venn chart and a word cloud whose data
// come from worksheet cells (checked on screenshots), and holding Ctrl over a
// word of the cloud shows its tip.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "charts/venn/CDR_Venn.h"
#include "charts/wordcloud/CDR_WordCloud.h"
#include "charts/venn/CLO_Venn.h"
#include "charts/wordcloud/CLO_WordCloud.h"
#include "charts/records/SheetChart.h"
#include "interaction/layer/TipManager.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool DiagramWindowShot(const std::string& png)
{
    // system() gives 0 when the shell command succeeds, so a failed capture comes back as false.
    // The pattern is tied to the start of the window title, head keeps the first match if several
    // windows fit, and error output is dropped.
    return std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" + png +
                        "' 2>/dev/null")
                           .c_str()) == 0;
}

// A chart pane that has read its chart and is large enough to see.
bool PaneReady(AppCore::ChartSheet* pane)
{
    // The order matters: the pane is tested before its members and Layout before Initialized, so
    // null pointers just mean not ready. A side of exactly 100 is still too small. Drawer is not
    // part of the test, so callers check it themselves.
    return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout && pane->Layout->Initialized;
}

using DiagramWindow = WorksheetChartWindow;

// The chart is made directly from links, with no page involved, before the window opens. The
// watcher then collects the counts, legend and colours from the layout, and the circles are looked
// for in the screenshot by those same colours.
TEST_F(DiagramWindow, AThreeSetVennChartDrawsItsCirclesFromWorksheetCells)
{
    // Membership of eight rows in three sets: every region once, and one row in none.
    const int members[8][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0}};
    // Each column is one set and each row one member: row 4, {0, 1, 1}, puts "0" in A5 and "1" in
    // B5 and C5, a member of the second and third sets.
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 3; ++column)
            tiles.SetCell(sheet, column, row, std::to_string(members[row][column]));
    ChartBase details("Venn", "Pets");
    details.Legend.Show = true;
    VennData sets;
    sets.Values = {"=Sheet1!A1:A8", "=Sheet1!B1:B8", "=Sheet1!C1:C8"};
    // The labels are an array constant in a formula, one per range in Values and in the same
    // order. The raw string keeps its double quotes without escapes.
    sets.Labels = R"(={"Cats","Dogs","Birds"})";
    VennFormat format;
    // Full opacity keeps the fills unmixed with the background, so the legend's colours can be
    // searched for in the picture as they are.
    format.FillAlpha = 1.0f;
    Blocks::ChartSConfig* chart = Blocks::SheetChart().MakeChartSheet("Canvas", details, std::vector<VennData>{sets}, format, 0, true);
    ASSERT_NE(chart, nullptr);
    // The pane is later looked up by this name, so the null check has to come before it is read.
    const std::string name = chart->Name;

    const std::string shot = tarvo::test::ShotPath("venn.png");
    fs::remove(shot);
    bool shown = false;
    std::string drawer;
    std::vector<int32_t> counts, colours;
    std::vector<std::string> legend;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // Gets one count per legend colour, and stays empty when the pane never showed or the
    // screenshot failed.
    std::vector<size_t> pixels;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    // Run() below keeps the test's thread busy until a quit is requested, so waiting and measuring
    // happen on this second thread.
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        // The pane is looked up afresh on each poll, since it may not exist yet on the early ones;
        // the last result is kept for the reading below.
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(name, false);
            return PaneReady(pane);
        });
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 5))
            tarvo::test::frames::OnMain(*pipelines, [&] {
                // PaneReady doesn't promise a drawer, so a missing one becomes an empty name,
                // which fails the comparison with "CDR_Venn".
                drawer = pane->Drawer ? pane->Drawer->TypeName : "";
                if (auto* venn = dynamic_cast<CLO_Venn*>(pane->Layout.get())) {
                    counts = venn->RegionValues;
                    colours = venn->LegendColors;
                    legend = venn->LegendLabels;
                }
                // The pane's rectangle, cut to whole pixels, keeps the colour counts from picking
                // up matches elsewhere in the window.
                x0 = int(pane->posX);
                y0 = int(pane->posY);
                x1 = int(pane->posX + pane->sizeX);
                y1 = int(pane->posY + pane->sizeY);
            });
        // This part works on the saved picture and on values already copied, so it needs no
        // OnMain.
        if (shown && tarvo::test::frames::WaitFrames(*pipelines, 2) && DiagramWindowShot(shot))
            for (const int32_t colour : colours)
                pixels.push_back(tarvo::test::PixelsOfColour(shot, static_cast<uint32_t>(colour), x0, y0, x1, y1, 4));
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the Venn chart's pane was shown";
    EXPECT_EQ(drawer, "CDR_Venn");
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 1, 1, 1, 1, 1, 1})) << "counted from the cells";
    EXPECT_EQ(legend, (std::vector<std::string>{"Cats", "Dogs", "Birds"}));
    // Must be an ASSERT: the loop below indexes three entries, and the list can be empty.
    ASSERT_EQ(pixels.size(), 3u) << shot;
    for (size_t i = 0; i < 3; ++i)
        EXPECT_GT(pixels[i], 500u) << "circle " << i << " in " << shot;
}

// The first word is the one followed through the test: its cells in row 0 give the tip's text, its
// rectangle gives the pointer's target, and index 0 is what the hover check waits for.
TEST_F(DiagramWindow, AWordCloudDrawsWordsFromCellsAndShowsATipUnderCtrl)
{
    // The sixteen entries must match the loop's limit and the A1:A16, B1:B16 and C1:C16 ranges
    // below.
    const char* words[] = {"Tarvo", "charts", "words", "cloud", "sheets", "frames", "data", "server",
                           "panes", "tips", "venn", "sets", "rows", "cells", "fonts", "slots"};
    Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
    for (int row = 0; row < 16; ++row) {
        tiles.SetCell(sheet, 0, row, words[row]);
        // Frequencies fall by one per row, from 20 for "Tarvo" to 5 for "slots", so no two words
        // tie.
        tiles.SetCell(sheet, 1, row, std::to_string(20 - row));
        // Signs alternate: "Tarvo" in row 0 gets 0.75 and "charts" in row 1 gets -0.5, which lets
        // the colours of positive and negative words be compared.
        tiles.SetCell(sheet, 2, row, row % 2 ? "-0.5" : "0.75");
    }
    ChartBase details("WordCloud", "Words");
    WordCloudData series;
    series.Words = "=Sheet1!A1:A16";
    series.Freqs = "=Sheet1!B1:B16";
    series.Sents = "=Sheet1!C1:C16";
    Blocks::ChartSConfig* chart =
        Blocks::SheetChart().MakeChartSheet("Canvas", details, std::vector<WordCloudData>{series}, WordCloudFormat(), 0, true);
    ASSERT_NE(chart, nullptr);
    const std::string name = chart->Name;

    const std::string shot = tarvo::test::ShotPath("wordcloud.png");
    const std::string tipPng = tarvo::test::ShotPath("wordcloud_tip.png");
    fs::remove(shot);
    fs::remove(tipPng);
    bool shown = false, hovered = false, tipShot = false;
    std::string drawer, tip;
    size_t placed = 0, wordList = 0, firstPixels = 0, secondPixels = 0;
    int32_t firstColour = 0, secondColour = 0;
    glm::vec2 target(0.0f);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ChartSheet* pane = nullptr;
        CDR_WordCloud* cloud = nullptr;
        // cloud is set again on each poll and is null while the pane isn't ready or its drawer is
        // of another type. At least nine placed words are required, not all sixteen, which also
        // makes PlacedWords[0] and [1] below valid.
        shown = tarvo::test::frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr(name, false);
            cloud = PaneReady(pane) ? dynamic_cast<CDR_WordCloud*>(pane->Drawer.get()) : nullptr;
            return cloud && cloud->PlacedWords.size() > 8;
        });
        // cloud may be null here, and the steps below use it without a test, so the watcher has to
        // stop.
        if (!shown) {
            program.RequestQuit();
            return;
        }
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            drawer = cloud->TypeName;
            placed = cloud->PlacedWords.size();
            wordList = cloud->CloudLayout->WordList.size();
            firstColour = cloud->PlacedWords[0].WordColor;
            secondColour = cloud->PlacedWords[1].WordColor;
                    // The middle of the first word's first occupancy rectangle.
            for (size_t k = 0; k < cloud->RectWords.size(); ++k)
                if (cloud->RectWords[k] == 0) {
                    // RectWords and the four coordinate lists run in parallel: entry k names the
                    // word that rectangle k belongs to. A rectangle from (40, 20) to (100, 50)
                    // gives the point (70, 35), still relative to the chart area, whose corner is
                    // added next.
                    const glm::vec2 p((cloud->RectX0[k] + cloud->RectX1[k]) / 2,
                                      (cloud->RectY0[k] + cloud->RectY1[k]) / 2);
                    // The pane's window starts at the pane's place.
                    target = cloud->ContentToPaneSpace(p + glm::vec2(cloud->ChartArea.Min.x, cloud->ChartArea.Min.y)) +
                             glm::vec2(pane->posX, pane->posY);
                    // One rectangle is enough to aim at; if none belonged to word 0, target would
                    // stay at (0, 0).
                    break;
                }
            x0 = int(pane->posX);
            y0 = int(pane->posY);
            x1 = int(pane->posX + pane->sizeX);
            y1 = int(pane->posY + pane->sizeY);
        });
        // Taken before the pointer moves and Ctrl goes down, so no tip can cover the words being
        // counted.
        if (tarvo::test::frames::WaitFrames(*pipelines, 2) && DiagramWindowShot(shot)) {
            firstPixels = tarvo::test::PixelsOfColour(shot, static_cast<uint32_t>(firstColour), x0, y0, x1, y1, 4);
            secondPixels = tarvo::test::PixelsOfColour(shot, static_cast<uint32_t>(secondColour), x0, y0, x1, y1, 4);
        }
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        if (pointer.MoveTo(target.x, target.y)) {
            // Ctrl held over the word until its tip has shown, then a screenshot.
            tarvo::test::frames::Xdo("keydown ctrl");
            // The hover is confirmed first, so the pause that follows starts with the pointer
            // already on the word.
            hovered = tarvo::test::frames::WaitFor(*pipelines, [&] { return cloud->HoveredWord == 0; });
            // The pause is in real time and holds up this thread alone; the program goes on
            // drawing frames on the other one.
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            tarvo::test::frames::WaitFrames(*pipelines, 3);
            tarvo::test::frames::OnMain(*pipelines, [&] {
                // Without a tip manager tip stays empty, and the text comparison at the end fails.
                if (Blocks::TipManager* tips = Blocks::TIPS())
                    tip = tips->text;
            });
            tipShot = DiagramWindowShot(tipPng);
            // keydown leaves the key held until it is released, so without this Ctrl would stay
            // down after the test. It comes after the screenshot because the tip is shown under
            // Ctrl.
            tarvo::test::frames::Xdo("keyup ctrl");
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the word cloud's pane placed its words";
    EXPECT_EQ(drawer, "CDR_WordCloud");
    // The word list counts what was read from the cells, so it must be exactly 16, while the
    // number placed may be lower.
    EXPECT_EQ(wordList, 16u) << "words read from the cells";
    EXPECT_GT(placed, 8u);
    EXPECT_NE(firstColour, secondColour) << "positive and negative sentiments";
    EXPECT_GT(firstPixels, 300u) << shot;
    EXPECT_GT(secondPixels, 100u) << shot;
    EXPECT_TRUE(hovered) << "Ctrl over the first word hovers it";
    // Traced from row 0: the word "Tarvo", the frequency 20 - 0 = 20 and, as 0 is even, the
    // sentiment 0.75.
    EXPECT_EQ(tip, "Tarvo\nFrequency: 20\nSentiment: 0.75");
    EXPECT_TRUE(tipShot) << tipPng;
}

} // namespace
