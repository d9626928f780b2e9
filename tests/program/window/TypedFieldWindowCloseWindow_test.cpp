// The real program: a page's typed field is being edited when the window
// closes. The field's text and rect went with the window's UI context, so
// the next window of the process (a project opened again, a test after a
// test) draws its frames with the edit ended, never reading them.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "interaction/editors/ChartInput.h"
#include "program/support/DashboardWindowSupport.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

namespace {

namespace frames = tarvo::test::frames;

TEST(TypedFieldWindowClose, AFieldEditedWhenTheWindowClosesIsDroppedByTheNextWindow)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";

    // The first window: the Set Area page's input clicked into and typed in,
    // then the program quits with the edit still open.
    bool pageOpened = false, focused = false, typed = false, heldAfterClose = false;
    {
        Tarvo::Program program;
        const std::string sheet = "Sheet1";
        AppCore::PipelineManager* pipelines = frames::StartWithWorksheet(program, sheet);
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            if (!frames::WaitForClearedWorkSheet(program, sheet))
                return program.RequestQuit();
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            glm::vec2 inputAt(0.0f);
            pageOpened = dashboard_window::OpenSetAreaInput(*pipelines, inputAt);
            if (!pageOpened)
                return program.RequestQuit();
            frames::WaitFrames(*pipelines, 3);
            focused = pointer.Click(inputAt.x + 40.0f, inputAt.y) &&
                      frames::WaitFor(*pipelines, [] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); });
            if (focused) {
                frames::Xdo("type --delay 0 -- '=Sheet1!B2'");
                typed = frames::WaitFor(*pipelines, [] {
                    const Blocks::ChartInput* input = Blocks::CHI();
                    return input->IsFocused() && input->EditText && input->EditText->find("B2") != std::string::npos;
                });
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        heldAfterClose = Blocks::CHI() && Blocks::CHI()->IsFocused();
    }
    ASSERT_TRUE(pageOpened) << "the Set Area page opens";
    ASSERT_TRUE(focused) << "a click into its input starts the typed-field edit";
    ASSERT_TRUE(typed) << "the typed text reaches the field";
    // The case this test is about: the process's editor outlives the window
    // with the field still entered.
    ASSERT_TRUE(heldAfterClose) << "the edit is still open when the window has gone";

    // The second window of the process draws frames and is typed into; the
    // edit of the first ended without reading the first window's field.
    bool drawn = false, ended = false, cleared = false;
    {
        Tarvo::Program program;
        AppCore::PipelineManager* pipelines = frames::StartWithWorksheet(program, "Sheet1");
        ASSERT_NE(pipelines, nullptr);
        std::thread watcher([&] {
            drawn = frames::WaitFrames(*pipelines, 10);
            frames::Xdo("type --delay 0 -- 'x'");
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                Blocks::ChartInput* input = Blocks::CHI();
                ended = input && !input->IsFocused();
                cleared = input && !input->EditText && !input->EditRect && input->InputName.empty();
            });
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
    }
    EXPECT_TRUE(drawn) << "the second window draws its frames";
    EXPECT_TRUE(ended) << "the closed window's field is no longer edited";
    EXPECT_TRUE(cleared) << "nothing of the closed window's field is held";
}

} // namespace
