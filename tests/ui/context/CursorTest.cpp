// Cursor shapes and custom cursors on a real (hidden) GLFW window; needs a
// display, so the tests skip without one (run them under xvfb-run).
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>
#include <stb_image_write.h>

#include "support/TestEnv.h"
#include "ui/context/UILib.h"
#include "ui/support/UiHarness.h"

namespace {

using namespace UILib;
using tarvo::test::UiHarness;

// Gives each test a hidden window and a fresh UI context. The harness sits in a unique_ptr because
// it must be created after the window and destroyed before it, which a plain member could not do.
class UiCursors : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!glfwInit())
            GTEST_SKIP() << "no display for GLFW";
        glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
        // Cursors need no OpenGL context, so none is requested.
        glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
        window_ = glfwCreateWindow(64, 64, "cursor test", nullptr, nullptr);
        if (!window_) {
            // GLFW is shut down here because TearDown returns early when there is no window.
            glfwTerminate();
            GTEST_SKIP() << "no GLFW window";
        }
        ui_ = std::make_unique<UiHarness>();
        UISetWindowHandlePointer(window_);
        dir_ = tarvo::test::ScratchDir("cursors");
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after SetUp has skipped, so the window may be null here.
        if (!window_)
            return;
        // The context goes first, while GLFW is still running, because it holds GLFWcursor
        // pointers. After glfwTerminate those objects are gone and destroying them would touch
        // freed memory.
        ui_.reset();
        UISetWindowHandlePointer(nullptr);
        glfwDestroyWindow(window_);
        glfwTerminate(); // also frees cursors the context leaves to GLFW
    }

    // Writes a 16 by 16 opaque white RGBA image with rows of 16 * 4 = 64 bytes. The pictures are
    // all alike; the tests tell cursors apart by object pointer, so only the file name matters.
    std::string CursorImage(const std::string& name)
    {
        std::vector<unsigned char> pixels(16 * 16 * 4, 0xFF);
        const std::string path = (dir_ / (name + ".png")).string();
        EXPECT_TRUE(stbi_write_png(path.c_str(), 16, 16, 4, pixels.data(), 16 * 4));
        return path;
    }

    // Asks GLFW and not the context, because hiding the pointer leaves cursorCode as it was.
    int InputMode() const { return glfwGetInputMode(window_, GLFW_CURSOR); }
    UILibContext& Ctx() { return *ui_->Context(); }

    GLFWwindow* window_ = nullptr;
    std::unique_ptr<UiHarness> ui_;
    std::filesystem::path dir_;
};

TEST_F(UiCursors, SameStandardCodeKeepsOneCursorObject)
{
    UISetCursor(UICursorHand);
    GLFWcursor* first = Ctx().cursor;
    ASSERT_NE(first, nullptr);
    // Code that sets its cursor once per frame must not create a new object each time, so
    // repeating the same code has to be a no-op.
    for (int frame = 0; frame < 5; ++frame)
        UISetCursor(UICursorHand);
    EXPECT_EQ(Ctx().cursor, first);
    EXPECT_EQ(Ctx().cursorCode, UICursorHand);

    UISetCursor(UICursorIBeam); // the hand is destroyed, a new object made
    EXPECT_EQ(Ctx().cursorCode, UICursorIBeam);
    // Not compared with the hand's pointer: that object is destroyed, and the new one may get the
    // same address.
    EXPECT_NE(Ctx().cursor, nullptr);
    UISetCursor(UICursorArrow); // the arrow has no object
    EXPECT_EQ(Ctx().cursor, nullptr);
    EXPECT_EQ(Ctx().cursorCode, UICursorArrow);
}

TEST_F(UiCursors, HiddenPointerShowsAgainOnlyForAnotherCode)
{
    UISetCursor(UICursorCrosshair);
    // Hiding changes only GLFW's input mode. The stored code stays at the crosshair, and this
    // decides what the next two calls do.
    UISetCursor(UICursorHidden);
    EXPECT_EQ(InputMode(), GLFW_CURSOR_HIDDEN);
    EXPECT_EQ(Ctx().cursorCode, UICursorCrosshair);
    UISetCursor(UICursorCrosshair); // same code as before: still hidden
    EXPECT_EQ(InputMode(), GLFW_CURSOR_HIDDEN);
    // A different code gets past the same-code check, and only then is the normal input mode
    // restored. Callers that want the pointer back must ask for another shape.
    UISetCursor(UICursorResizeEW);
    EXPECT_EQ(InputMode(), GLFW_CURSOR_NORMAL);
}

TEST_F(UiCursors, CustomCursorsRegisterReplaceAndSurviveSwitching)
{
    EXPECT_EQ(UIGetCursor("DROPPER"), nullptr);
    ASSERT_TRUE(UIAddCustomCursor("DROPPER", CursorImage("dropper"), 1, 16));
    ASSERT_TRUE(UIAddCustomCursor("PLUS", CursorImage("plus"), 9, 9));
    ASSERT_EQ(Ctx().customCursors.size(), 2u);
    UICursor* dropper = UIGetCursor("DROPPER");
    ASSERT_NE(dropper, nullptr);
    EXPECT_EQ(dropper->code, 12);
    EXPECT_EQ(UIGetCursor("dropper"), nullptr); // case-sensitive

    UISetCursor(UICursorCustom, "DROPPER");
    EXPECT_EQ(Ctx().cursorCode, UICursorCustom);
    EXPECT_EQ(Ctx().cursorName, "DROPPER");
    // The context shares the entry's cursor object instead of owning one of its own, so switching
    // away must leave that object alive.
    EXPECT_EQ(Ctx().cursor, dropper->cursor);

    UISetCursor(UICursorHand); // must not destroy the custom cursor
    EXPECT_TRUE(Ctx().cursorName.empty());
    UISetCursor(UICursorCustom, "DROPPER"); // a destroyed cursor would fail here under ASan
    EXPECT_EQ(Ctx().cursor, UIGetCursor("DROPPER")->cursor);

    // The failed lookup leaves both the cursor and its name in place, so DROPPER stays in force.
    UISetCursor(UICursorCustom, "NOPE"); // unknown: unchanged
    EXPECT_EQ(Ctx().cursorName, "DROPPER");

    // Replacing the cursor in use keeps the entry's place and follows it on the window.
    ASSERT_TRUE(UIAddCustomCursor("DROPPER", CursorImage("dropper2"), 2, 2));
    EXPECT_EQ(Ctx().customCursors[0].name, "DROPPER");
    EXPECT_EQ(Ctx().customCursors.size(), 2u);
    // Without this update the context would go on pointing at the replaced cursor object.
    EXPECT_EQ(Ctx().cursor, Ctx().customCursors[0].cursor);

    // A broken image changes nothing.
    GLFWcursor* before = Ctx().customCursors[1].cursor;
    // Covers two ways to fail: a file that exists but cannot be decoded, and one that cannot be
    // opened. In both, the old entry must survive and no new one may appear.
    const auto junk = tarvo::test::WriteFile(dir_ / "junk.png", "not a png");
    EXPECT_FALSE(UIAddCustomCursor("PLUS", junk.string(), 0, 0));
    EXPECT_FALSE(UIAddCustomCursor("NEW", (dir_ / "missing.png").string(), 0, 0));
    EXPECT_EQ(Ctx().customCursors[1].cursor, before);
    EXPECT_EQ(UIGetCursor("NEW"), nullptr);
}

TEST_F(UiCursors, RemovingTheCursorInUseLeavesTheArrow)
{
    ASSERT_TRUE(UIAddCustomCursor("GRABBER", CursorImage("grab"), 9, 9));
    // A second entry shows that removal closes the gap: PLUS moves from index 1 to index 0.
    ASSERT_TRUE(UIAddCustomCursor("PLUS", CursorImage("plus"), 9, 9));
    UISetCursor(UICursorCustom, "GRABBER");
    UIRemoveCustomCursor("GRABBER");
    EXPECT_EQ(UIGetCursor("GRABBER"), nullptr);
    ASSERT_EQ(Ctx().customCursors.size(), 1u);
    EXPECT_EQ(Ctx().customCursors[0].name, "PLUS");
    // The pointer is nulled with the removal, which keeps the next UISetCursor from destroying the
    // object a second time. Code and name still describe the last request.
    EXPECT_EQ(Ctx().cursor, nullptr);
    EXPECT_EQ(Ctx().cursorCode, UICursorCustom);
    EXPECT_EQ(Ctx().cursorName, "GRABBER");
    UIRemoveCustomCursor("GRABBER"); // not registered any more: nothing
    UISetCursor(UICursorHand);        // must not destroy the removed cursor again
    EXPECT_EQ(Ctx().cursorCode, UICursorHand);
}

TEST_F(UiCursors, DiagonalAndMoveCodesBorrowImageCursors)
{
    UISetCursor(UICursorResizeTLBR); // nothing registered: the arrow
    EXPECT_EQ(Ctx().cursor, nullptr);
    // The requested code is stored even when there is no image to show for it.
    EXPECT_EQ(Ctx().cursorCode, UICursorResizeTLBR);

    ASSERT_TRUE(UIAddCustomCursor("RESIZER_BLTR", CursorImage("bltr"), 9, 9));
    ASSERT_TRUE(UIAddCustomCursor("GRABBER", CursorImage("grab"), 9, 9));
    // This code finds its image by the registered name RESIZER_BLTR, and UICursorMoveAll uses
    // GRABBER in the same way. Renaming either entry would leave the arrow.
    UISetCursor(UICursorResizeBLTR);
    EXPECT_EQ(Ctx().cursor, UIGetCursor("RESIZER_BLTR")->cursor);

    {
        tarvo::test::DebugTraceCapture capture;
        // The capture lives only in this block, so the exact comparison sees the trace of this one
        // call.
        UISetCursor(UICursorMoveAll);
        EXPECT_EQ(capture.Text(), "Set Cursor Type: GLFW_RESIZE_ALL_CURSOR\n");
    }
    EXPECT_EQ(Ctx().cursor, UIGetCursor("GRABBER")->cursor);
    UISetCursor(UICursorHand); // the borrowed cursor stays with its entry
    UISetCursor(UICursorCustom, "GRABBER");
    // Using both entries again after the switch would touch freed objects if a borrowed cursor had
    // been destroyed along the way.
    UISetCursor(UICursorCustom, "RESIZER_BLTR");
    EXPECT_EQ(Ctx().cursor, UIGetCursor("RESIZER_BLTR")->cursor);
}

// A plain TEST without the fixture, so it also runs on machines without a display.
TEST(UiCursorsWithoutWindow, CodesAreTrackedWithoutCursorObjects)
{
    UiHarness ui;
    UISetCursor(UICursorHand);
    EXPECT_EQ(ui.Context()->cursorCode, UICursorHand);
    EXPECT_EQ(ui.Context()->cursor, nullptr);
    UISetCursor(UICursorHidden); // no window: nothing to hide
    EXPECT_EQ(ui.Context()->cursorCode, UICursorHand);
}

} // namespace
