// The placeholder's close button and the files dropped on the overlay.
#include "ChromeFixture.h"

#include <algorithm>
#include <fstream>

#include "interaction/layer/Block_ZoomManager.h"
#include "support/ProgramFonts.h"
#include "ui/context/UIImages.h"
#include "ui/context/UILibContext.h"

using namespace panes_test;
using tarvo::test::StdoutCapture;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

TEST_F(ChromeTest, PlaceholderShowsItsCloseButtonOnlyInSplitScreen)
{
    // The bars above and below draw their icons from the same sprite sheet:
    // only the sprites inside the workspace count.
    const auto workspaceSprites = [this](ImDrawData* data) {
        // The placeholder is looked up on each call, as a change of layout moves and resizes it. A
        // command counts as inside when its first vertex lies at or below the pane's top and above
        // its bottom.
        const AppCore::TUI_PaneBase* blank = Pane("BLANK");
        std::vector<tarvo::test::UiDrawnCommand> inside;
        for (auto& command : UiHarness::CommandsWithImage(data, hub->IconTexture))
            if (!command.vertices.empty() && command.vertices[0].pos.y >= blank->posY &&
                command.vertices[0].pos.y < blank->posY + blank->sizeY)
                inside.push_back(std::move(command));
        return inside;
    };
    // Without split screen the whole workspace is the placeholder, no button.
    ImDrawData* data = Frame();
    EXPECT_TRUE(workspaceSprites(data).empty());
    // With no button drawn, the hit test must not report one either.
    EXPECT_FALSE(Pane("BLANK")->OverSPaneX({0, 0}));

    Split(0);
    data = Frame();
    // The one placeholder object stands in both empty halves: the layout draws
    // it twice, each time with its button in the top-right corner.
    const auto buttons = workspaceSprites(data);
    // Fatal on a mismatch, so the corner checks below run on exactly two buttons.
    ASSERT_EQ(buttons.size(), 2u);
    const AppCore::TUI_PaneBase* blank = Pane("BLANK");
    // The button is 23.5 pixels wide with a margin of 3 to the top and right edges, so its left
    // edge lies 26.5 pixels from the pane's right edge. Both draws are compared with the same
    // corner, because the one object holds one position.
    const float left = blank->posX + blank->sizeX - 23.5f - 3, top = blank->posY + 3;
    for (const auto& button : buttons) {
        // Six vertices are two triangles, that is one quad. Vertex 0 is its top-left corner and
        // vertex 2 the opposite one, so their x difference is the button's width.
        ASSERT_EQ(button.vertices.size(), 6u);
        EXPECT_NEAR(button.vertices[0].pos.x, left, 0.01);
        EXPECT_NEAR(button.vertices[0].pos.y, top, 0.01);
        EXPECT_NEAR(button.vertices[2].pos.x - button.vertices[0].pos.x, 23.5, 0.01);
    }
}

// The placeholder's two words in light grey, in the large header face,
// "Empty" above "Sheet", both centred on the pane's centre line.
TEST_F(ChromeTest, PlaceholderWritesEmptySheetInTheHeaderFaceAtItsCentre)
{
    // The real fonts have to be in place before the frame is drawn, since the widths below are
    // measured with the header face.
    tarvo::test::UseProgramFonts();
    ImDrawData* data = Frame();
    const AppCore::TUI_PaneBase* blank = Pane("BLANK");
    // Glyph quads: four vertices each, in the words' colour.
    std::vector<ImRect> glyphs;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        // A match skips its whole quad, 3 here and 1 in the loop header. Anything else advances by
        // a single vertex, so shapes whose vertex count is no multiple of four cannot put the
        // search out of step.
        for (int v = 0; v + 3 < list->VtxBuffer.Size; ++v) {
            const ImDrawVert& a = list->VtxBuffer[v];
            if (a.col != IM_COL32(0xDD, 0xDD, 0xDD, 0xFF) || list->VtxBuffer[v + 2].col != a.col)
                continue;
            glyphs.emplace_back(ImVec2(a.pos.x, a.pos.y), list->VtxBuffer[v + 2].pos);
            v += 3;
        }
    }
    // Fatal, because the two words are read by position: glyphs 0 to 4 are "Empty" and 5 to 9 are
    // "Sheet". Any other count would mix them up or read past the end.
    ASSERT_EQ(glyphs.size(), 10u) << "E m p t y S h e e t";
    const ImFont* header = ImGui::GetIO().Fonts->Fonts[Blocks::GetGeneralFont("headerL")];
    // Joins the boxes of five glyphs into the box around the word that starts at the given index.
    const auto word = [&](size_t first) {
        ImRect r = glyphs[first];
        for (size_t i = first + 1; i < first + 5; ++i)
            r.Add(glyphs[i]);
        return r;
    };
    const ImRect empty = word(0), sheet = word(5);
    const float centreX = blank->posX + blank->sizeX * 0.5f, centreY = blank->posY + blank->sizeY * 0.5f;
    // Measured without a width limit or wrapping. This sums the glyphs' advances while the joined
    // boxes cover their quads alone, hence the tolerance of a few pixels.
    const float emptyWidth = header->CalcTextSizeA(header->FontSize, FLT_MAX, 0, "Empty").x;
    EXPECT_NEAR(empty.GetWidth(), emptyWidth, 4.0f) << "the header face";
    EXPECT_NEAR(empty.GetCenter().x, centreX, 3.0f);
    EXPECT_NEAR(sheet.GetCenter().x, centreX, 3.0f);
    EXPECT_LT(empty.Max.y, centreY + 1) << "\"Empty\" in the box above the centre line";
    EXPECT_GT(sheet.Min.y, centreY - 1) << "\"Sheet\" in the box below it";
}

// In the top-and-bottom split slot 1 is the upper half and slot 0 the lower. For a pane at y 100
// the button covers 103 up to but not including 126.5 in slot 1, and 118 to 141.5 in slot 0. So
// 103 hits in slot 1 and misses in slot 0.
TEST_F(ChromeTest, CloseButtonOfTheLowerHalfSitsFifteenPixelsLower)
{
    hub->SavedSettings.SplitScreen = true;
    hub->SavedSettings.SplitType = 1;
    // A pane of its own with round numbers, outside any layout, so the slot can be set by hand for
    // each case.
    AppCore::TUI_PaneBase pane(pm.get());
    pane.UpdateDimensions(0, 100, 400, 300);
    const float left = 400 - 23.5f - 3;
    struct Case {
        int slot;
        float mouseY;
        bool over;
    } cases[] = {{1, 103, true}, {1, 126.4f, true}, {1, 126.5f, false}, {0, 103, false}, {0, 118, true},
                 {0, 141.4f, true}};
    for (const Case& c : cases) {
        pane.visibleSlot = c.slot;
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
    // The button reaches from 26.5 to 3 pixels left of the right edge and from 3 to 26.5 below the
    // top, so 15 and 10 fall well inside it.
    const float x = blank->posX + blank->sizeX - 15, y = blank->posY + 10;
    Frame({UiEvent::Move(x, y)});
    Frame({UiEvent::ButtonDown()});
    Frame({UiEvent::ButtonUp()});
    {
        StdoutCapture quiet;
        // The result is read after this step, which follows the frame, and not straight after the
        // release.
        sheets->PostRenderSetup();
    }
    EXPECT_FALSE(hub->SavedSettings.SplitScreen);
    EXPECT_EQ(pm->layoutManager.GetCurrentLayout(), "WorkSpace");
}

// A click in the workspace selects the half under it; in the top-and-bottom
// split the band along the divider belongs to the upper half.
TEST_F(ChromeTest, AClickSelectsTheHalfUnderIt)
{
    const AppCore::TUI_PaneBase* overlay = Pane("Overlay");
    ASSERT_NE(overlay, nullptr);
    const float w = overlay->sizeX, wh = overlay->sizeY - 113;
    hub->SavedSettings.XSplit = 0.5f;
    hub->SavedSettings.YSplit = 0.5f;
    // The upper half's height, ending 4 pixels short of the split line. With wh = 800, t is 396
    // and the line lies at 461. The band click then lands at 468, past the line yet still counted
    // to the upper half, and the lower click at 561.
    const float t = 0.5f * wh - 4;
    struct Case {
        const char* what;
        int split;
        float x, y;
        int slot;
    } cases[] = {
        {"left half", 0, w * 0.25f, 200, 0},
        {"right half", 0, w * 0.75f, 200, 1},
        {"upper half", 1, w * 0.5f, 61 + t * 0.5f, 1},
        {"lower half", 1, w * 0.5f, 65 + t + 100, 0},
        {"band over the lower half", 1, 20, 61 + t + 11, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Split(c.split);
        // The other half is selected first, so a click that does nothing fails the case.
        hub->SavedSettings.SelectedSheet = 1 - c.slot;
        Frame({UiEvent::Move(c.x, c.y)});
        Frame({UiEvent::ButtonDown()});
        Frame({UiEvent::ButtonUp()});
        {
            StdoutCapture quiet;
            sheets->PostRenderSetup();
        }
        EXPECT_EQ(hub->SavedSettings.SelectedSheet, c.slot);
    }
}

// Extensions match whatever their case. A csv is imported and traced, a shp opens the map page
// without a trace, and other names, with or without an extension, leave a trace and nothing else.
TEST_F(ChromeTest, DroppedFilesGoByTheirExtension)
{
    const std::filesystem::path folder = tarvo::test::ScratchDir("drops");
    struct Case {
        const char* file;
        bool imported;
        bool mapPage;
        bool traced;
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
        // The counter runs on through all cases, so each one compares the difference.
        const int pagesBefore = mapPages;
        tarvo::test::DebugTraceCapture traces;
        Frame({UiEvent::Drop(path)});
        EXPECT_EQ(traces.Text().find("FileDrop: " + path + "\n") != std::string::npos, c.traced);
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
    // Makes sure the pop-up really blocks a click of weight 10; without that the empty import list
    // below would prove nothing.
    ASSERT_FALSE(layer->Focus.AnyClickOK(10));
    Frame({UiEvent::Drop(path)});
    EXPECT_TRUE(services.imports.empty());
    layer->Focus.RevertToPane();
    // No new drop is sent in these frames, so the import can come from the remembered path alone.
    // Two frames also show that it is imported once and not again.
    Frame();
    Frame();
    EXPECT_EQ(services.imports, std::vector<std::string>{path});
}

TEST_F(ChromeTest, TheStartUpStageShowsTheSplashImageOverTheWholeSplashWindow)
{
    hub->SplashState = 0;
    ImDrawData* data = Frame();
    const UILib::UILibContext& ctx = *UILib::UILibCTX;
    // Compared by file name, as the folder in front of it depends on where the program's files
    // lie.
    const auto image = std::find_if(ctx.frameImages.begin(), ctx.frameImages.end(), [](const std::string& path) {
        return std::filesystem::path(path).filename() == "TVO_Splash.png";
    });
    ASSERT_NE(image, ctx.frameImages.end());
    // A frame image's texture index is the base plus its position in the list, so the third image
    // has base + 2.
    const int index = ctx.imageIndexBase + int(image - ctx.frameImages.begin());
    // One quad with the whole image over the splash window's rectangle.
    int quads = 0;
    for (const auto& command : UiHarness::CommandsWithImage(data, index)) {
        if (command.vertices.size() != 6)
            continue;
        // The bounds start inverted, so the first vertex replaces both corners.
        ImVec2 low{1e9f, 1e9f}, high{-1e9f, -1e9f}, uvHigh{0, 0};
        for (const ImDrawVert& v : command.vertices) {
            low = ImMin(low, v.pos);
            high = ImMax(high, v.pos);
            uvHigh = ImMax(uvHigh, v.uv);
        }
        // Compared exactly: the quad has to span 0,0 to 885,558 and reach the far corner of the
        // image at 1,1.
        if (low.x == 0 && low.y == 0 && high.x == 885 && high.y == 558 && uvHigh.x == 1 && uvHigh.y == 1)
            ++quads;
    }
    EXPECT_EQ(quads, 1);
    // The image ships with the program and fills the splash window exactly.
    int width = 0, height = 0;
    // The size comes from the file itself; equal to the window's, it means the picture is shown
    // unscaled.
    ASSERT_TRUE(UILib::GetPngSize(*image, width, height)) << *image;
    EXPECT_EQ(width, 885);
    EXPECT_EQ(height, 558);
}
