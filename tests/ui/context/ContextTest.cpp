// UI context lifecycle, the current-context globals and the end of a frame.
#include <gtest/gtest.h>

#include "ui/context/UILib.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiEvent;
using tarvo::test::UiHarness;

// Records which context the scheme loader ran on.
UILibContext* schemeTarget = nullptr;
// Takes its target from the global UILibCTX, not from an argument, so it notes whichever context
// is current while the loader runs. Storing the name lets the test see which context the load
// landed on.
void RecordingSchemeLoader(const std::string& name)
{
    schemeTarget = UILibCTX;
    UILibCTX->schemeName = name;
}

TEST(UiContext, FirstContextBecomesCurrentWithItsRecords)
{
    // Needs an empty start: a context left over from another test would stay current, and the new
    // one would not take its place.
    ASSERT_EQ(UIGetCurrentContext(), nullptr);
    UILibContext* ctx = UICreateContext();
    EXPECT_EQ(UIGetCurrentContext(), ctx);
    EXPECT_EQ(UILibIS, &ctx->input);
    EXPECT_EQ(UILibDS, &ctx->display);
    EXPECT_NE(ctx->imGuiContext, nullptr);
    EXPECT_EQ(ctx->schemeName, "Default");
    // Destroying the current context must also null UILibIS and UILibDS, because both point into
    // the context itself and would dangle.
    UIDestroyContext(ctx);
    EXPECT_EQ(UIGetCurrentContext(), nullptr);
    EXPECT_EQ(UILibIS, nullptr);
    EXPECT_EQ(UILibDS, nullptr);
}

TEST(UiContext, FreshContextHoldsItsDefaults)
{
    UILibContext* ctx = UICreateContext();
    EXPECT_EQ(ctx->status.text, "Ready");
    EXPECT_EQ(ctx->status.backgroundColor, 0xF5F5F5);
    EXPECT_EQ(ctx->status.textColor, 0x000000);
    EXPECT_LE(ctx->status.timeout, 0.0);
    EXPECT_EQ(ctx->statusFollowUp, ctx->status);
    const UIFormatScroller& s = ctx->defaultScroller;
    EXPECT_EQ(s.trackColor, 0xF1F0F0);
    EXPECT_EQ(s.borderColor, 0xC4C4C4);
    EXPECT_EQ(s.thumbColor, 0xBAB7B8);
    // -1 lies outside both the packed 0xRRGGBB range and the 0 to 1 alpha range, so neither
    // default can be mistaken for a real setting.
    EXPECT_EQ(s.hoverColor, -1);
    EXPECT_EQ(s.activeAlpha, -1.0f);
    EXPECT_EQ(s.thumbRounding, 2.0f);
    EXPECT_EQ(ctx->listFontSize, 18.0f);
    EXPECT_EQ(ctx->wheelScrollStep, 10.0f);
    EXPECT_EQ(ctx->wheelScrollFactor, 3.0f);
    EXPECT_EQ(ctx->defaultTextScale, 1.0f);
    EXPECT_EQ(ctx->textInput.inputSelEnd, -1);
    EXPECT_EQ(ctx->textInput.inputScale, 1.0f);
    // The rectangle starts inside out, Min at FLT_MAX and Max at -FLT_MAX. It contains no point,
    // and the first point merged in by min and max replaces both corners.
    EXPECT_EQ(ctx->textInput.inputRect.Min.x, FLT_MAX);
    EXPECT_EQ(ctx->textInput.inputRect.Max.y, -FLT_MAX);
    EXPECT_EQ(ctx->listRect.Min.x, FLT_MAX);
    EXPECT_EQ(ctx->display.scale, glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(ctx->display.framebufferScale, glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(ctx->cursorCode, 0);
    EXPECT_EQ(ctx->imageIndexBase, 0);
    // Null stands for the current context, which is ctx here.
    UIDestroyContext(nullptr);
}

TEST(UiContext, SecondContextGetsItsOwnSchemeAndIsNotCurrent)
{
    // The loader is set before any context exists, so it does not belong to one. It would stay
    // active for later tests if it were not set back to null below.
    UISetSchemeLoader(&RecordingSchemeLoader);
    UILibContext* first = UICreateContext();
    // A name other than "Default" makes a misdirected load visible: had the second load run on the
    // first context, this name would be overwritten.
    first->schemeName = "Sublime";
    UILibContext* second = UICreateContext();
    UISetSchemeLoader(nullptr);

    // While the second context is being created, UILibCTX has to point at it so that the loader
    // fills the right one. Afterwards the globals must be back on the first, as the next checks
    // show.
    EXPECT_EQ(schemeTarget, second);
    EXPECT_EQ(second->schemeName, "Default");
    EXPECT_EQ(first->schemeName, "Sublime");
    EXPECT_EQ(UIGetCurrentContext(), first);
    EXPECT_EQ(UILibIS, &first->input);
    EXPECT_EQ(UILibDS, &first->display);
    // ImGui's current context stays the first one's.
    EXPECT_EQ(ImGui::GetCurrentContext(), first->imGuiContext);

    // A context that is not current goes without touching the globals.
    UIDestroyContext(second);
    EXPECT_EQ(UIGetCurrentContext(), first);
    EXPECT_EQ(UILibIS, &first->input);
    EXPECT_EQ(ImGui::GetCurrentContext(), first->imGuiContext);
    UIDestroyContext(first);
    EXPECT_EQ(UIGetCurrentContext(), nullptr);
}

TEST(UiContext, SwitchingAndRedirectingRecords)
{
    UILibContext* a = UICreateContext();
    UILibContext* b = UICreateContext();
    UISetCurrentContext(b);
    EXPECT_EQ(UIGetCurrentContext(), b);
    EXPECT_EQ(UILibIS, &b->input);
    EXPECT_EQ(UILibDS, &b->display);
    EXPECT_EQ(ImGui::GetCurrentContext(), a->imGuiContext); // not switched

    InputStateData input;
    DisplayStateData display;
    // The records can live outside a context: from here the globals point at locals of this test,
    // while b stays the current context.
    UISetInputStatePointer(&input);
    UISetDisplayStatePointer(&display);
    EXPECT_EQ(UILibIS, &input);
    EXPECT_EQ(UILibDS, &display);

    UIDestroyContext(nullptr); // the current one: b
    EXPECT_EQ(UIGetCurrentContext(), nullptr);
    // The pointer is nulled although it was aimed at the local record and not at b's own, so the
    // globals hold no address from this test once it returns.
    EXPECT_EQ(UILibIS, nullptr);
    UIDestroyContext(nullptr); // none current: nothing happens
    // No context is current any more, so a can only be reached by its pointer.
    UIDestroyContext(a);
}

TEST(UiContext, DestroyFreesRegisteredComboBoxes)
{
    UILibContext* ctx = UICreateContext();
    // The box comes from new because registering it hands ownership to the context, which deletes
    // it on destruction. A box on the stack or a delete here would break that.
    auto* box = new UIComboBox();
    box->name = "fonts";
    ctx->comboBoxes.push_back(box);
    UIDestroyContext(ctx); // the leak checker fails the run if the box survives
    EXPECT_EQ(UIGetCurrentContext(), nullptr);
}

TEST(UiContext, SettersStoreFontsScrollerAndWindowHandle)
{
    UILibContext* ctx = UICreateContext();
    UISetDefaultFonts(9, 10, 11, 12);
    // The first and last slots pin the argument order: 9 lands at index 0 and 12 at index 3.
    EXPECT_EQ(ctx->defaultFonts[0], 9);
    EXPECT_EQ(ctx->defaultFonts[3], 12);

    UIFormatScroller look;
    look.trackColor = 0x112233;
    // Zero is a real setting and must arrive as 0, not be replaced by the default rounding of 2.
    look.thumbRounding = 0.0f;
    look.activeAlpha = 0.5f;
    UISetDefaultScroller(look);
    EXPECT_EQ(ctx->defaultScroller.trackColor, 0x112233);
    EXPECT_EQ(ctx->defaultScroller.thumbRounding, 0.0f);
    EXPECT_EQ(ctx->defaultScroller.activeAlpha, 0.5f);

    EXPECT_EQ(UIGetWindowHandle(), nullptr);
    UISetWindowTitle("Tarvo"); // no window yet: nothing happens
    // Any non-null address serves as a handle while nothing uses it as a window. That is why the
    // title is set before this point and the handle is cleared before the context goes.
    int fakeWindow = 0;
    UISetWindowHandlePointer(&fakeWindow);
    EXPECT_EQ(UIGetWindowHandle(), &fakeWindow);
    UISetWindowHandlePointer(nullptr);
    UIDestroyContext(ctx);
}

TEST(UiContext, RenderClearsFrameStateOnlyWhenAsked)
{
    UiHarness ui;
    struct Case {
        bool clear;
        bool expectCleared;
    };
    // Both rows share one harness. The UIClearFrame call at the end of the loop body gives the
    // second row a clean start.
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.clear);
        // The frame is opened by hand because the test ends it itself through UIRender with its
        // own flag; ImGui needs a NewFrame before each Render.
        ImGui::NewFrame();
        // Called for its side effect: asking for an index enters the image in frameImages, so
        // there is something to clear.
        UIGetImageIndex("a.png");
        UILibIS->typedChar = 'x';
        UILibIS->wheel = 1.5f;
        ui.Context()->textInput.inputChanged = 1;
        UIRender(c.clear);
        // Comparing "is cleared" with the expected flag makes the false row prove that the values
        // survive, not merely that nothing crashed.
        EXPECT_EQ(ui.Context()->frameImages.empty(), c.expectCleared);
        EXPECT_EQ(UILibIS->typedChar == 0, c.expectCleared);
        EXPECT_EQ(UILibIS->wheel == 0.0f, c.expectCleared);
        EXPECT_EQ(ui.Context()->textInput.inputChanged == 0, c.expectCleared);
        // Clears the same per-frame values without rendering, whether or not UIRender has already
        // done so.
        UIClearFrame();
        EXPECT_TRUE(ui.Context()->frameImages.empty());
        EXPECT_EQ(UILibIS->typedChar, 0);
        EXPECT_EQ(UILibIS->wheel, 0.0f);
    }
}

TEST(UiContext, HarnessFramesRecordWindowEventsIntoTheRecords)
{
    UiHarness ui({640.0f, 480.0f});
    EXPECT_EQ(UILibDS->displaySize, glm::vec2(640.0f, 480.0f));
    ui.Frame({UiEvent::Move(12, 34), UiEvent::Char('q'), UiEvent::Scroll(-2), UiEvent::Drop("/tmp/a.csv")});
    EXPECT_EQ(UILibIS->mousePos, glm::dvec2(12, 34));
    EXPECT_EQ(UILibIS->typedChar, 'q');
    EXPECT_EQ(UILibIS->wheel, -2.0f);
    EXPECT_EQ(UILibIS->droppedPath, "/tmp/a.csv");
    // Ending the frame drops the typed character but keeps the dropped path, so a path can still
    // be read in a later frame.
    ui.EndFrame();
    EXPECT_EQ(UILibIS->typedChar, 0);
    EXPECT_EQ(UILibIS->droppedPath, "/tmp/a.csv");
}

TEST(UiContext, DisplayScaleAppliesToMouseAndDisplaySize)
{
    UiHarness ui;
    UILibDS->scale = glm::vec2(2.0f, 1.5f);
    UIRecordWindowSize(400, 300);
    EXPECT_EQ(UILibDS->windowSize, glm::vec2(400, 300));
    // The scale works per axis: 400 * 2 = 800 and 300 * 1.5 = 450. windowSize keeps the unscaled
    // numbers.
    EXPECT_EQ(UILibDS->displaySize, glm::vec2(800, 450));
    UIRecordFramebufferSize(800, 600);
    // The ratio is taken against the unscaled window size, 800 / 400 and 600 / 300. Against
    // displaySize it would come out as 1 and 1.33.
    EXPECT_EQ(UILibDS->framebufferScale, glm::vec2(2.0f, 2.0f));
    UIRecordCursorPos(10.0, 10.0);
    UIInputUpdate();
    // 10 * 2 = 20 and 10 * 1.5 = 15, the same factors as for displaySize, so mouse and display
    // share one coordinate space.
    EXPECT_EQ(UILibIS->mousePos, glm::dvec2(20.0, 15.0));
    // A minimised window keeps its last framebuffer scale.
    UIRecordWindowSize(0, 0);
    // With a window size of 0 the ratio would be 0 / 0, so the earlier 2 by 2 has to stay.
    UIRecordFramebufferSize(0, 0);
    EXPECT_EQ(UILibDS->framebufferScale, glm::vec2(2.0f, 2.0f));
}

} // namespace
