// The exit question: its titled frame, the flash after a second close
// request, and the three answers.
#include "interaction/Block_Modal_Popups.h"

#include <chrono>
#include <mutex>

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "interaction/Block_ZoomManager.h"
#include "interaction/InteractionLayer.h"
#include "sheets/SheetManager.h"
#include "ui/core/UIButtons.h"
#include "ui/core/UIClock.h"
#include "ui/core/UIGeometry.h"
#include "ui/core/UILibText.h"
#include "ui/core/UIPrimitives.h"
#include "ui/core/UIShapes.h"

namespace Blocks {

namespace {

const std::vector<int> kPrimaryButton{0xFFFFFF, 0x286FFF, 0x286FFF, 0x4A86FF, 0x1F58CC};
const std::vector<int> kSecondaryButton{0x000000, 0xA8A8A8, 0xFFFFFF, 0xF1F3F3, 0xE3E3E3};

} // namespace

// Only the focus is taken here. The close state is not touched, so Draw shows nothing until the
// window's state is 1 or 2.
void ExitPopUp::Open(AppCore::WindowBase&)
{
    if (FocusManager* focus = FM())
        focus->SetFocus(1000, "Exit");
}

// Each service may be missing and is then skipped, but the window is still told to quit. The close
// state keeps its value, 3 on the save path, so the question is not drawn again.
void ExitPopUp::ShutDown(AppCore::WindowBase& window)
{
    if (AppCore::ADIO)
        AppCore::ADIO->WriteStatFile(0);
    if (PPGManager* pages = PPGM())
        pages->RemoveAllPPGs();
    if (SheetManager* sheets = SMGR())
        sheets->UnlinkProject(0);
    if (AppCore::ADIO)
        AppCore::ADIO->CleanupTempFolders();
    window.SetPoll("Exit", false);
    window.quitRequested = true;
}

// Each answer moves the close state out of the range Draw shows: 3 for Save, 4 for Don't Save, 0
// for Cancel. Only a pack that does not start puts it back to 1. The old error is cleared first,
// so it can't appear beside a new outcome.
void ExitPopUp::Answer(AppCore::WindowBase& window, Button button)
{
    SheetManager* sheets = SMGR();
    FocusManager* focus = FM();
    error.clear();
    if (button == Save) {
        window.closeState = 3;
        // A missing registry counts as nothing to pack, so Save then shuts down at once. A
        // temporary project must be packed first and leaves through FollowPackJob.
        if (!sheets || !sheets->IsTempProject()) {
            if (sheets)
                sheets->SaveProjectToDisk();
            ShutDown(window);
        } else if (sheets->PackProjectUI()) {
            // The temporary folder is the only copy until the archive is
            // whole: quitting waits for the job.
            waitingForPack = true;
        } else {
            window.closeState = 1;
            window.quitRequested = false;
            if (focus)
                focus->RevertFocus();
            window.SetPoll("Exit", false);
        }
        return;
    }
    if (button == DontSave) {
        window.closeState = 4;
        if (sheets && sheets->IsTempProject()) {
            sheets->RemoveCurrentProject();
        } else {
            if (sheets)
                sheets->UnlinkProject(0);
            if (AppCore::ADIO)
                AppCore::ADIO->CleanupTempFolders();
        }
        window.quitRequested = true;
        if (AppCore::ADIO)
            AppCore::ADIO->WriteStatFile(0);
        if (PPGManager* pages = PPGM())
            pages->RemoveAllPPGs();
        if (focus)
            focus->RevertFocus();
        window.SetPoll("Exit", false);
        return;
    }
    window.closeState = 0;
    window.quitRequested = false;
    if (focus) {
        // The test for focus 26 looks at what the revert has just restored, so these two steps
        // can't be swapped.
        focus->RevertFocus();
        if (focus->HasFocus(26))
            focus->RevertToPane();
    }
    window.SetPoll("Exit", false);
}

void ExitPopUp::FollowPackJob(AppCore::WindowBase& window)
{
    SheetManager* sheets = SMGR();
    if (!waitingForPack || !AppCore::ADIO || !AppCore::ADIO->PackDone.load())
        return;
    // Cleared before the result is read, so each finished job is handled once. A missing registry
    // falls through to the failure branch.
    waitingForPack = false;
    if (sheets && sheets->LastPackSucceeded.load()) {
        ShutDown(window);
        return;
    }
    // The project stays open and the question comes back with the failure.
    {
        // One lock covers both the empty test and the copy, so they see the same status text.
        std::lock_guard lock(AppCore::ADIO->PackLock);
        error = AppCore::ADIO->PackStatusText.empty() ? "The project could not be packed."
                                                      : AppCore::ADIO->PackStatusText;
    }
    window.closeState = 1;
    window.quitRequested = false;
    if (FocusManager* focus = FM()) {
        focus->RevertToPane(29);
        focus->SetFocus(1000, "Exit");
    }
}

void ExitPopUp::Draw(AppCore::WindowBase& window, glm::vec2 display)
{
    // Runs before the state test because the state is 3 while packing and Draw would return early.
    // A failed pack sets it to 1, so the question reappears in this same frame.
    FollowPackJob(window);
    if (window.closeState != 1 && window.closeState != 2)
        return;
    const float w = 425, h = 175;
    // Centred across, but above the middle: a 1280 by 720 window gives x0 = 427.5 and y0 = 0.4 *
    // 545 = 218.
    const float x0 = 0.5f * (display.x - w), y0 = 0.4f * (display.y - h);
    UILib::UIAddRectAlpha(0, 0, display.x, display.y, 0xE3F3FA, true, 0.0f, 0.35f);
    UILib::UIAddBorderRect(x0, y0, w, h, 0xFFFFFF, 0xA8A8A8, 1.0f);
    UILib::UIAddRect(x0, y0, w, 20, 0xF1F3F3, true, 0.0f);
    UILib::UIAddTextWithFont(x0 + 8, y0, w - 16, 20, "Tarvo", 0x000000, 0, {0.0f, 0.5f});

    // A second close request or a click elsewhere flashes the outline
    // (on 0-100 ms, off, on 200-300 ms), then the question settles.
    if (window.closeState == 2) {
        const double ms =
            std::chrono::duration<double, std::milli>(UILib::UINow() - window.closeStateTime).count();
        if (ms >= 300)
            window.closeState = 1;
        else if (ms < 100 || ms >= 200)
            UILib::UIAddRect(x0 - 2, y0 - 2, w + 4, h + 4, 0x286FFF, false, 3.0f);
    }

    const std::string question = "Save changes before closing?";
    const int font = GetGeneralFont("headerS");
    const float tw = UILib::UIGetTextWidth(question, font);
    // Centres the badge, a gap of 17 and the text as one group; the text therefore starts at 52.5
    // + 17 = 69.5. The centre line cy is y0 + 80.5, halfway between the title bar's end at 20 and
    // the button row at 141.
    const float ix = x0 + (w - 52.5f - tw - 17) / 2;
    const float cy = y0 + 20 + (h - 54) / 2;
    UILib::UIAddRoundRect(ix, cy - 21.875f, 52.5f, 43.75f, 0x286FFF, true, 0.0f, 21.875f);
    UILib::UIAddTextWithFont(ix, cy - 21.875f, 52.5f, 43.75f, "?", 0xFFFFFF, font, {0.5f, 0.5f});
    UILib::UIAddTextWithFont(ix + 69.5f, cy - 12.5f, tw, 25, question, 0x000000, font, {0.0f, 0.5f});
    if (!error.empty())
        UILib::UIAddTextWithFont(x0 + 15, cy + 14, w - 30, 20, error, 0xD0021B, 0, {0.0f, 0.5f});

    const float top = y0 + h - 34;
    auto button = [&](float x, const char* label, const std::vector<int>& colours) {
        return UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x, top, 80, 25), label, colours, 3.0f, 1.0f, false);
    };
    // The buttons are 80 wide and 89 apart, which leaves gaps of 9 and a right margin of 9. The
    // chain stops at the first pressed button, so a frame carries out at most one answer.
    if (button(x0 + w - 267, "Save", kPrimaryButton))
        Answer(window, Save);
    else if (button(x0 + w - 178, "Don't Save", kPrimaryButton))
        Answer(window, DontSave);
    else if (button(x0 + w - 89, "Cancel", kSecondaryButton))
        Answer(window, Cancel);
}

} // namespace Blocks
