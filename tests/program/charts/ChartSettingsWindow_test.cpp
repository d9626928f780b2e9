// The real program opens Chart Settings from the button bar on a line chart
// sheet: the page shows the shared sections (checked on a screenshot), and
// ticking "Show Title" reaches the chart record, which the chart writes at
// its next quiet frame; the Layout page binds its sliders to the same chart.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "charts/base/ChartSeams.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/settings/ChartSettingsPage.h"
#include "pages/sheet/LayoutPage.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/chrome/ChromeSeams.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/forms/UIFormCollapser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A chart layout that records what it writes instead of writing a file.
class SettingsWindowLayout : public CLO_Base {
public:
    using CLO_Base::CLO_Base;
    // Runs in place of the real write and reports success, noting the title flag as it stood at
    // that moment.
    bool WriteToChartFile() override
    {
        // The count rises before the flag is stored, so a count above 0 does not yet promise the
        // new flag. The test reads the flag only after the watcher has been joined.
        ++writes;
        writtenShowTitle = Details.ShowTitle;
        return true;
    }
    // Atomic, so that a thread other than the writing one may read them while the program runs.
    std::atomic<int> writes{0};
    std::atomic<bool> writtenShowTitle{false};
};

// Hands the program a recording layout and a plain base drawer whatever chart type is asked for,
// and remembers the layout so that the test can look at its writes.
class SettingsWindowPairs : public ChartPairFactory {
public:
    std::unique_ptr<CLO_Base> MakeLayout(const std::string&, Blocks::ChartSConfig* config, int slot) override
    {
        auto layout = std::make_unique<SettingsWindowLayout>(config, slot);
        // The raw pointer is taken before ownership passes to the caller. It is good only as long
        // as the caller keeps the layout, and a second call replaces it, so the test makes just
        // one chart.
        made = layout.get();
        return layout;
    }
    std::unique_ptr<CDR_Base> MakeDrawer(const std::string&, Blocks::ChartSConfig* config, CLO_Base* layout,
                                         int slot, float& x, float& y, float& w, float& h) override
    {
        // The position and size are passed on as the references they came in as.
        return std::make_unique<CDR_Base>(config, layout, slot, x, y, w, h);
    }
    SettingsWindowLayout* made = nullptr;
};

TEST(ChartSettingsWindow, TheButtonBarOpensItOnALineChartAndShowTitleIsSaved)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    SettingsWindowPairs pairs;
    // The factory goes in before the sheet is made and the window opened, so that the pane gets
    // its layout from here.
    InstallChartPairs(&pairs);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "LinePlot"}, "Lines", -1), "Lines");

    const std::string shot = tarvo::test::ShotPath("chartsettings.png");
    fs::remove(shot);
    // As nothing is asserted inside the thread, each stage sets its own flag. A stage that fails
    // leaves its flag false, and the checks at the end name the first one missing.
    bool shown = false, opened = false, saved = false;
    std::vector<std::string> headers;
    std::string suffix;
    float px = 0, py = 0, pw = 0;
    bool modifiedAfterTick = false, layoutOpened = false, layoutBound = false;
    size_t layoutSliders = 0;
    std::vector<bool> openAfterReload;
    size_t headerPixels = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        AppCore::ChartSheet* pane = nullptr;
        // The pane must be on screen, linked and have an initialized layout before its record is
        // touched.
        shown = frames::WaitFor(*pipelines, [&] {
            pane = AppCore::ChartSheet::GetChartSheetPtr("Lines", false);
            return pane && pane->visibleSlot == 0 && pane->Linked && pane->Layout && pane->Layout->Initialized;
        });
        if (!shown) {
            program.RequestQuit();
            return;
        }
        frames::OnMain(*pipelines, [&] {
            // The title starts switched off, so that switching it on later is a real change for
            // the chart to notice and write.
            pane->Layout->Details.ShowTitle = false;
            // As the button bar's "Chart Settings" does.
            AppCore::Chrome().openPage("ChartSettings", "");
        });
        opened = frames::WaitFor(*pipelines, [&] {
            // The index is negative while there is no such page and is tested before the cast to
            // size_t, which would turn -1 into a huge index.
            const int i = Blocks::GetPpgIndex("Chart Settings");
            return i >= 0 && (*Blocks::PPGs())[size_t(i)].form != nullptr;
        });
        if (opened && frames::WaitFrames(*pipelines, 3)) {
            frames::OnMain(*pipelines, [&] {
                // The page is fetched by name in each step instead of keeping a reference across
                // frames, in which the list of pages may change.
                Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Chart Settings"))];
                suffix = page.nameSuffix;
                px = page.pos.x;
                py = page.pos.y;
                pw = page.size.x;
                if (Blocks::ChartSettingsPPGData* d = Blocks::ChartSettingsDataOf(page))
                    for (UILib::UIFormCollapserButton* header : d->Headers)
                        headers.push_back(header->itemName);
            });
            // The shell command finds the program's window by its title, takes the first match and
            // captures it. Only on exit status 0 are pixels counted, in the top 200 rows of the
            // page; otherwise the count stays 0 and its check fails.
            if (frames::WaitFrames(*pipelines, 2) &&
                std::system(("import -window \"$(xdotool search --name '^Tarvo - tvo_' 2>/dev/null | head -n 1)\" '" +
                             shot + "' 2>/dev/null")
                                .c_str()) == 0)
                headerPixels = tarvo::test::PixelsOfColour(shot, 0xDAE6EB, int(px), int(py), int(px + pw),
                                                           int(py) + 200);
            // Open the title section and tick "Show Title".
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Chart Settings"))];
                Blocks::ChartSettingsPPGData* d = Blocks::ChartSettingsDataOf(page);
                if (d && !d->Headers.empty())
                    d->Headers.front()->SetState(true, false);
                pane->Layout->Details.ShowTitle = true;
            });
            // The chart may write itself between two polls and no longer count as modified, so a
            // write already made is accepted as proof of the change too.
            frames::WaitFor(*pipelines, [&] { return modifiedAfterTick = pane->IsModified() || pairs.made->writes > 0; });
            // Both halves are needed: a chart that was never changed is unmodified as well, and
            // only the write count tells the two apart.
            saved = frames::WaitFor(*pipelines, [&] { return !pane->IsModified() && pairs.made->writes > 0; });
            // A reload of the chart rebuilds the page with the same sections open.
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Chart Settings"))];
                // The third section is opened beside the first, which was opened earlier, while
                // the second is left alone. That gives the pattern true, false, true expected
                // after the reload.
                if (Blocks::ChartSettingsPPGData* d = Blocks::ChartSettingsDataOf(page); d && d->Headers.size() == 3)
                    d->Headers[2]->SetState(true, false);
                Blocks::UpdateChartSettingsPPG(page, "DataChange", {"CLO_Base", "Lines"});
                // The page's data is asked for again after the update, because the rebuild may
                // have replaced the headers that were there before.
                if (Blocks::ChartSettingsPPGData* d = Blocks::ChartSettingsDataOf(page))
                    for (UILib::UIFormCollapserButton* header : d->Headers)
                        openAfterReload.push_back(header->open);
            });
            // The button bar's Layout page sizes the same chart.
            frames::OnMain(*pipelines, [&] { AppCore::Chrome().openPage("Layout", ""); });
            layoutOpened = frames::WaitFor(*pipelines, [&] {
                const int i = Blocks::GetPpgIndex("Layout");
                // Returning false keeps the wait going until the page exists and has data; back()
                // on an empty stack would be undefined.
                if (i < 0 || (*Blocks::PPGs())[size_t(i)].dataStack.empty())
                    return false;
                // The cast is unchecked and relies on the entry found under "Layout" being that
                // page's own data type.
                auto* d = static_cast<Blocks::LayoutPPGData*>((*Blocks::PPGs())[size_t(i)].dataStack.back());
                // Pointers are compared, so a layout with equal values that belonged to another
                // chart would not pass.
                layoutBound = d->Chart == pane->Layout.get();
                layoutSliders = d->Sliders.sliders.size();
                return true;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    // The factory is a local of this test, so the program's pointer to it is cleared before it
    // goes out of scope.
    InstallChartPairs(nullptr);
    ASSERT_TRUE(shown) << "the line chart's pane was shown";
    ASSERT_TRUE(opened) << "the button bar's page name opens Chart Settings";
    EXPECT_EQ(suffix, ": LinePlot");
    // The trailing spaces in the first two names belong to the item names and the comparison is
    // exact.
    EXPECT_EQ(headers, (std::vector<std::string>{"Title ", "Legend ", "Chart Area"}));
    EXPECT_GT(headerPixels, 500u) << "the section headers are drawn on the page: " << shot;
    EXPECT_TRUE(modifiedAfterTick);
    // Fatal, because the next check follows pairs.made, and a save seen by the watcher shows that
    // this pointer was set.
    ASSERT_TRUE(saved) << "the chart wrote itself at a quiet frame";
    EXPECT_TRUE(pairs.made->writtenShowTitle) << "the ticked title was written";
    EXPECT_EQ(openAfterReload, (std::vector<bool>{true, false, true})) << "title and chart area stay open";
    ASSERT_TRUE(layoutOpened) << "the button bar's page name opens Layout";
    EXPECT_TRUE(layoutBound) << "bound to the chart's layout";
    EXPECT_EQ(layoutSliders, 6u) << "width, height and four paddings";
}

} // namespace
