// The placeholder's close button and the files dropped on the overlay.
#include "ChromeFixture.h"

#include <algorithm>
#include <fstream>

#include "ui/core/UIImages.h"
#include "ui/core/UILibContext.h"

using namespace panes_test;
using tarvo::test::StdoutCapture;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Feeds mouse and drop events to whole frames of the program's window and checks what was drawn,
// imported or switched. Drawn results are found by picking the draw commands that use a given
// image and measuring their vertices. Imports are recorded by the fixture's services, and the map
// page is counted through a link the test sets. A drop is kept until the focus allows a click, so
// the import may come some frames after the event.
TEST_F(ChromeTest, PlaceholderShowsItsCloseButtonOnlyInSplitScreen)
{
    // The bars above and below draw their icons from the same sprite sheet:
    // only the sprites inside the workspace count.
    const auto workspaceSprites = [this](ImDrawData* data) {
        const AppCore::TUI_PaneBase* blank = Pane("BLANK");
        std::vector<tarvo::test::UiDrawnCommand> inside;
        // A sprite's first vertex decides whether it lies inside the workspace. The lower bound is
        // included and the upper is not, so a sprite starting exactly at the bottom edge belongs
        // to the bar below.
        for (auto& command : UiHarness::CommandsWithImage(data, hub->IconTexture))
            if (!command.vertices.empty() && command.vertices[0].pos.y >= blank->posY &&
                command.vertices[0].pos.y < blank->posY + blank->sizeY)
                inside.push_back(std::move(command));
        return inside;
    };
    // Without split screen the whole workspace is the placeholder, no button.
    ImDrawData* data = Frame();
    EXPECT_TRUE(workspaceSprites(data).empty());
    EXPECT_FALSE(Pane("BLANK")->OverSPaneX({0, 0}));

    Split(0);
    data = Frame();
    // The one placeholder object stands in both empty halves: the layout draws
    // it twice, each time with its button in the top-right corner.
    const auto buttons = workspaceSprites(data);
    ASSERT_EQ(buttons.size(), 2u);
    const AppCore::TUI_PaneBase* blank = Pane("BLANK");
    // The button is 23.5 pixels square and sits 3 pixels in from the right and top edges. The one
    // object holds one position, so both drawn buttons are compared with the same spot.
    const float left = blank->posX + blank->sizeX - 23.5f - 3, top = blank->posY + 3;
    for (const auto& button : buttons) {
        // Six vertices are the two triangles of one quad. Vertex 0 is the top-left corner and
        // vertex 2 lies on the right edge, so their distance in x is the width.
        ASSERT_EQ(button.vertices.size(), 6u);
        EXPECT_NEAR(button.vertices[0].pos.x, left, 0.01);
        EXPECT_NEAR(button.vertices[0].pos.y, top, 0.01);
        EXPECT_NEAR(button.vertices[2].pos.x - button.vertices[0].pos.x, 23.5, 0.01);
    }
}

TEST_F(ChromeTest, CloseButtonOfTheLowerHalfSitsFifteenPixelsLower)
{
    hub->SavedSettings.SplitScreen = true;
    hub->SavedSettings.SplitType = 1;
    AppCore::TUI_PaneBase pane(pm.get());
    pane.UpdateDimensions(0, 100, 400, 300);
    const float left = 400 - 23.5f - 3;
    // The pane starts at y 100. In slot 1 the button runs from 103 up to, but not including, 103 +
    // 23.5 = 126.5. In slot 0 it is 15 lower, from 118 to 141.5, so 103 misses it there.
    struct Case {
        int slot;
        float mouseY;
        bool over;
    } cases[] = {{1, 103, true}, {1, 126.4f, true}, {1, 126.5f, false}, {0, 103, false}, {0, 118, true},
                 {0, 141.4f, true}};
    for (const Case& c : cases) {
        pane.visibleSlot = c.slot;
        // The question is asked between Frame and EndFrame, while the frame with this mouse
        // position is still open.
        harness->Frame({UiEvent::Move(left + 1, c.mouseY)});
        EXPECT_EQ(pane.OverSPaneX({0, 0}), c.over) << "slot " << c.slot << " y " << c.mouseY;
        harness->EndFrame();
    }
}

TEST_F(ChromeTest, ClickOnThePlaceholderCloseButtonLeavesSplitScreen)
{
    Split(0);
    Frame();
    const AppCore::TUI_PaneBase* blank = Pane("BLANK");
    // Fifteen pixels from the right and ten from the top is inside the button, which covers 3 to
    // 26.5 pixels from both edges.
    const float x = blank->posX + blank->sizeX - 15, y = blank->posY + 10;
    Frame({UiEvent::Move(x, y)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    {
        StdoutCapture quiet;
        // The test runs this step after the frames itself; the split setting and the layout are
        // checked once it is done.
        sheets->PostRenderSetup();
    }
    EXPECT_FALSE(hub->SavedSettings.SplitScreen);
    EXPECT_EQ(pm->layoutManager.GetCurrentLayout(), "WorkSpace");
}

TEST_F(ChromeTest, DroppedFilesGoByTheirExtension)
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("drops");
    // Extensions match in either case. A name that is only a dot and letters is treated like one
    // without an extension. The map file opens the map page and is the one case without a printed
    // line.
    struct Case {
        const char* file;
        bool imported;
        bool mapPage;
        bool printed;
    } cases[] = {
        {"table.CSV", true, false, true},
        {"data.xlsx", false, false, true},
        {"noextension", false, false, true},
        {".hidden", false, false, true},
        {"Roads.SHP", false, true, false},
    };
    int mapPages = 0;
    AppCore::Overlay::links.openMapPage = [&] { ++mapPages; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (folder / c.file).string();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is dropped.
        std::ofstream(path) << "a,b\n1,2\n";
        services.imports.clear();
        // The imports are cleared for each case but the page counter runs on, so its difference is
        // checked.
        const int pagesBefore = mapPages;
        StdoutCapture out;
        Frame({UiEvent::Drop(path)});
        EXPECT_EQ(out.Text().find("FileDrop: " + path + "\n") != std::string::npos, c.printed);
        EXPECT_EQ(services.imports, c.imported ? std::vector<std::string>{path} : std::vector<std::string>{});
        EXPECT_EQ(mapPages - pagesBefore, c.mapPage ? 1 : 0);
        EXPECT_TRUE(UILib::UILibIS->droppedPath.empty()) << "the drop is consumed";
    }
}

TEST_F(ChromeTest, DropWaitsWhileAPageHoldsTheClick)
{
    const std::string path = (tarvo::test::ScratchDir("drops") / "late.csv").string();
    std::ofstream(path) << "a\n1\n";
    // A focus heavier than a bar click: a pop-up owns the mouse.
    layer->Focus.SetFocus(21, "popup");
    // The test depends on this: if a click of weight 10 were allowed, the drop would be taken at
    // once and nothing would wait.
    ASSERT_FALSE(layer->Focus.AnyClickOK(10));
    Frame({UiEvent::Drop(path)});
    EXPECT_TRUE(services.imports.empty());
    layer->Focus.RevertToPane();
    Frame();
    Frame();
    // The list holds the path once, so the waiting drop was neither lost nor handled again in the
    // second frame.
    EXPECT_EQ(services.imports, std::vector<std::string>{path});
}

TEST_F(ChromeTest, TheStartUpStageShowsTheSplashImageOverTheWholeSplashWindow)
{
    hub->SplashState = 0;
    ImDrawData* data = Frame();
    const UILib::UILibContext& ctx = *UILib::UILibCTX;
    const auto image = std::find_if(ctx.frameImages.begin(), ctx.frameImages.end(), [](const std::string& path) {
        return std::filesystem::path(path).filename() == "TVO_Splash.png";
    });
    ASSERT_NE(image, ctx.frameImages.end());
    // An image's index is the base plus its place in this frame's list: the third image gets the
    // base plus 2.
    const int index = ctx.imageIndexBase + int(image - ctx.frameImages.begin());
    // One quad with the whole image over the splash window's rectangle.
    int quads = 0;
    for (const auto& command : UiHarness::CommandsWithImage(data, index)) {
        if (command.vertices.size() != 6)
            continue;
        // The bounds start at opposite extremes, so the first vertex replaces both and the rest
        // widen them to the quad's box.
        ImVec2 low{1e9f, 1e9f}, high{-1e9f, -1e9f}, uvHigh{0, 0};
        for (const ImDrawVert& v : command.vertices) {
            low = ImMin(low, v.pos);
            high = ImMax(high, v.pos);
            uvHigh = ImMax(uvHigh, v.uv);
        }
        // The texture coordinates have to reach 1 in both directions, otherwise only part of the
        // image would be stretched over the window.
        if (low.x == 0 && low.y == 0 && high.x == 885 && high.y == 558 && uvHigh.x == 1 && uvHigh.y == 1)
            ++quads;
    }
    EXPECT_EQ(quads, 1);
    // The image ships with the program and fills the splash window exactly.
    int width = 0, height = 0;
    ASSERT_TRUE(UILib::GetPngSize(*image, width, height)) << *image;
    EXPECT_EQ(width, 885);
    EXPECT_EQ(height, 558);
}
