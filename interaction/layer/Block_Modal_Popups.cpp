// The modal pop-up dispatch, the titled frame and the message box, the
// generic error box, the pack and unpack progress boxes, and the exit
// question with the flash after a second close request.
#include "interaction/layer/Block_Modal_Popups.h"

#include <chrono>
#include <mutex>

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/Block_ContextMenu.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/ProjectPacking.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UILines.h"
#include "ui/draw/UIPrimitives.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"
#include "ui/text/UITextMap.h"

namespace Blocks {

const std::vector<int> kPrimaryButton{0xFFFFFF, 0x228BC5, 0x228BC5, 0x59A8D4, 0x91C5E2};
const std::vector<int> kSecondaryButton{0x228BC5, 0x228BC5, 0xFFFFFF, 0xE9F4FA, 0xB2D7EB};

namespace {

const std::vector<int> kProgressColours{0x000000, 0x286FFF, 0xD1DDEF};

std::string PackStatus()
{
    std::lock_guard lock(AppCore::ADIO->PackLock);
    return AppCore::ADIO->PackStatusText;
}

} // namespace

bool PopUpButton(float x, float y, float w, float h, const char* label, const std::vector<int>& colours)
{
    return UILib::UIAddButtonRoundRect(UILib::GetGlobalBB(x, y, w, h), label, colours, 3.0f, 2.0f, false);
}

void PopUpDimWindow(float width, float height)
{
    const ImRect all = UILib::GetGlobalBB(0, 0, width, height);
    UILib::UIDrawAlphaBB(all, 0xE3F3FA, 0.35f);
    UILib::UIDrawAlphaBB(all, 0x000000, 0.04f);
}

glm::vec2 PopUpHeadedBox(float width, float height, float w, float h, const std::string& title, float titleWidth)
{
    PopUpDimWindow(width, height);
    const glm::vec2 at{0.5f * (width - w), 0.4f * (height - h)};
    UILib::UIAddBorderRect(at.x, at.y, w, h, 0xFFFFFF, 0xA8A8A8, 1.0f);
    UILib::UIAddTextWithFont(at.x + 15, at.y + 10, titleWidth > 0 ? titleWidth : w - 15, 40, title, 0x000000,
                             GetGeneralFont("headerS"), {0, 0});
    UILib::UIAddLine(at.x + 15, at.y + 40, at.x + w - 15, at.y + 40, 0xA8A8A8, 1.0f);
    return at;
}

glm::vec2 DrawPopUpMessageBox(float width, float height, float h, const std::string& title, const std::string& body)
{
    const glm::vec2 at = PopUpHeadedBox(width, height, 400, h, title);
    const glm::vec2 origin = UILib::VecToGlobal({at.x + 15, at.y + 55});
    UILib::UITextAlignedG(origin.x, origin.y, 370, std::max(48.0f, h - 97), body, 0x000000,
                          GetGeneralFont("default"), {0, 0}, UILib::UITextWrapWord, false, 1.0f);
    return at;
}

void DrawPopUpQuestionSign(float ix, float cy, int font)
{
    // 52.5 x 43.75, the size of the pop-ups' icons.
    UILib::UIAddRoundRect(ix, cy - 21.875f, 52.5f, 43.75f, 0x228BC5, true, 0.0f, 21.875f);
    UILib::UIAddTextWithFont(ix, cy - 21.875f, 52.5f, 43.75f, "?", 0xFFFFFF, font, {0.5f, 0.5f});
}

glm::vec2 DrawBaseModalPopUp(const std::string& title, glm::vec2 size, float outlineWidth, int outlineColour)
{
    const glm::vec2 window = AppCore::ADIO ? glm::vec2(AppCore::ADIO->WindowSize[0], AppCore::ADIO->WindowSize[1])
                                           : glm::vec2(0, 0);
    const float x = 0.5f * window.x - 0.5f * size.x, y = 0.4f * window.y - 0.5f * size.y;
    UILib::UIDropShadow(UILib::GetGlobalBB(x, y, size.x, size.y), 12, 0.16f, 15, 15, 0x222222, 1, 1);
    if (outlineWidth > 0) {
        const float grow = outlineWidth / 2;
        UILib::UIAddRect(x - grow, y - grow, size.x + outlineWidth, size.y + outlineWidth, outlineColour, false,
                         outlineWidth);
    }
    UILib::UIAddRect(x, y, size.x, size.y, 0xFFFFFF, true, 0.0f);
    UILib::UIAddRect(x, y, size.x, 20, 0x228BC5, true, 0.0f);
    UILib::UIAddTextWithFont(x + 7, y, size.x - 20, 20, title, 0xFFFFFF, BaseFontB(), {0.0f, 0.5f});
    return {x, y};
}

void SetupGenericErrorDialog(const std::string& title, const std::string& message)
{
    if (AppCore::ADIO) {
        AppCore::ADIO->ErrorTitle = title;
        AppCore::ADIO->ErrorText = message;
    }
    if (FocusManager* focus = FM()) {
        focus->RevertToPane();
        focus->SetFocus(28, "PopUp_GenericError");
    }
}

void DrawGenericError(float width, float height)
{
    // A message of more than two lines grows the box, as a question's does.
    const float h = ProceedBoxHeight(AppCore::ADIO->ErrorText);
    const glm::vec2 at = DrawPopUpMessageBox(width, height, h, AppCore::ADIO->ErrorTitle, AppCore::ADIO->ErrorText);
    if (PopUpButton(at.x + 321, at.y + h - 34, 70, 25, "OK", kPrimaryButton))
        if (FocusManager* focus = FM())
            focus->RevertFocus();
}

namespace {

// The packing box as it stands, without what its end does.
void DrawPackingBox(float width, float height)
{
    const glm::vec2 at = PopUpHeadedBox(width, height, 500, 200, "Package Project");
    // A quit that waits for the archive says so where the user looks.
    if (const std::string quit = QuitWaitsForPackLine(); !quit.empty())
        UILib::UIAddTextWithFont(at.x + 15, at.y + 60, 470, 25, quit, 0x000000, GetGeneralFont("default"),
                                 {0.0f, 0.5f});
    UILib::UILoadBar(UILib::GetGlobalBB(at.x + 15, at.y + 104, 470, 10), AppCore::ADIO->PackProgress.load(),
                     PackStatus(), GetGeneralFont("default"), kProgressColours);
}

} // namespace

void DrawPackingProject(float width, float height)
{
    DrawPackingBox(width, height);
    if (!AppCore::ADIO->PackDone.load())
        return;
    if (FocusManager* focus = FM())
        focus->RevertToPane(29);
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{"PPG", "PackingDone", {""}});
    // A save that failed says so until the user has read it.
    const SheetManager* sheets = SMGR();
    if (sheets && !sheets->LastPackSucceeded.load()) {
        std::string failure;
        {
            std::lock_guard lock(AppCore::ADIO->PackLock);
            failure = AppCore::ADIO->PackStatusText;
        }
        SetupGenericErrorDialog("Package Project", failure.empty() ? "The project could not be packed." : failure);
    }
}

void DrawUnPackingProject(float width, float height)
{
    PopUpDimWindow(width, height);
    const float w = 750, h = 210;
    const float x = 0.5f * (width - w), y = 0.4f * (height - h);
    UILib::UIAddBorderRect(x, y, w, h, 0xFFFFFF, 0xA8A8A8, 1.0f);
    // The same box follows the open of the project once it is unpacked, and
    // of a project folder.
    const SheetManager* sheets = SMGR();
    const bool opening = sheets && sheets->OpenInProgress();
    UILib::UIAddTextWithFont(x + 15, y + 30, 735, 30, opening ? "Open Project Folder:" : "Unpack Project Folder:",
                             0x000000, GetFontInd(0, 0, 4), {0.0f, 0.5f});
    std::string folder = opening ? sheets->OpeningFolder() : std::string();
    if (!opening) {
        std::lock_guard lock(AppCore::ADIO->PackLock);
        folder = AppCore::ADIO->UnpackFolder;
    }
    UILib::UIAddTextWithFont(x + 15, y + 60, 610, 30, folder, 0x286FFF, 0, {0.0f, 0.5f});
    UILib::UILoadBar(UILib::GetGlobalBB(x + 15, y + 170, 720, 10), AppCore::ADIO->PackProgress.load(), PackStatus(),
                     GetGeneralFont("default"), kProgressColours);
    // An open can be given up while its worksheets are read and evaluated:
    // the open project comes back as it was.
    if (opening && !sheets->OpenCancelled() &&
        PopUpButton(x + 665, y + 135, 70, 25, "Cancel", kSecondaryButton))
        if (SheetManager* open = SMGR())
            open->CancelOpen();
    // The registry's job opens the unpacked project on the main thread itself.
    if (AppCore::ADIO->PackDone.load())
        if (FocusManager* focus = FM())
            focus->RevertToPane();
}

void DrawModalPopUps(float width, float height)
{
    InteractionLayer* layer = Interaction();
    if (!layer || !AppCore::ADIO)
        return;
    FocusManager& focus = layer->Focus;
    if (layer->Window)
        layer->Exit.Draw(*layer->Window, {width, height});
    if (layer->Window && layer->Window->closeState != 0) {
        // The question's "Save" packs the project and quits after: the
        // pack's progress stays up until then, and the question, not the
        // box, says how the pack ended.
        if (layer->Exit.waitingForPack)
            DrawPackingBox(width, height);
        return;
    }
    if (AppCore::ADIO->CrashRecovery) {
        focus.SetFocus(1001, "CrashUI");
        DrawBaseModalPopUp("Tarvo Project Recovery", {425, 175}, 0, 0);
        DrawCrashPopUp(width, height);
        return;
    }
    if (!focus.AnyClickOK(90))
        return;
    if (focus.HasFocus(21))
        DrawContextMenu(width, height);
    else if (focus.HasFocus(22))
        DrawFormulaError(width, height);
    else if (focus.HasFocus(27))
        DrawChartInputError(width, height);
    else if (focus.HasFocus(28))
        DrawGenericError(width, height);
    else if (focus.HasFocus(32))
        DrawSaveUIError(width, height);
    else if (focus.HasFocus(29))
        DrawPackingProject(width, height);
    else if (focus.HasFocus(31))
        DrawUnPackingProject(width, height);
    else if (focus.HasFocus(36))
        DrawGenericProgress(width, height);
    else if (focus.HasFocus(71))
        DrawTabRename();
    else if (focus.HasFocus(25) || focus.HasFocus(70))
        DrawFilterPopUp();
    else if (focus.HasFocus(23))
        DrawNewChartPopUp();
    else if (focus.HasFocus(24))
        DrawGetDataPopUp();
    else if (focus.HasFocus(47))
        return; // the colour picker draws itself
    else if (focus.HasFocus(26))
        DrawLoading3D();
    else if (focus.HasFocus(35))
        DrawAppBusy();
    else if (focus.HasFocus(39))
        DrawDFDeleteColumn(width, height);
    else if (focus.HasFocus(30))
        DrawProceedError(width, height);
}

// ---- The exit question ----

void ExitPopUp::Open(AppCore::WindowBase&)
{
    if (FocusManager* focus = FM())
        focus->SetFocus(1000, "Exit");
}

void ExitPopUp::ShutDown(AppCore::WindowBase& window)
{
    if (AppCore::ADIO)
        AppCore::ADIO->WriteStatFile(0);
    if (PPGManager* pages = PPGM())
        pages->RemoveAllPPGs();
    SheetManager* sheets = SMGR();
    if (sheets)
        sheets->UnlinkProject(0);
    if (AppCore::ADIO)
        AppCore::ADIO->CleanupTempFolders();
    // A working folder its archive holds whole is no copy to keep: the next
    // open of the archive unpacks under the same name.
    if (sheets)
        sheets->RemoveFolderHeldByArchive();
    window.SetPoll("Exit", false);
    window.quitRequested = true;
}

void ExitPopUp::Answer(AppCore::WindowBase& window, Button button)
{
    SheetManager* sheets = SMGR();
    FocusManager* focus = FM();
    error.clear();
    if (button == Save) {
        window.closeState = 3;
        if (!sheets || !sheets->SavedCopyIsArchive()) {
            if (sheets)
                sheets->SaveProjectToDisk();
            ShutDown(window);
        } else if (sheets->PackIntoOwnArchive() || sheets->PackProjectUI()) {
            // The archive is the project's saved copy (of a project never
            // saved, the only one): quitting waits until it is whole, and
            // says so.
            waitingForPack = true;
            SetQuitWaitsForPack(sheets->LastPackage().filename().string());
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
        } else if (sheets) {
            sheets->UnlinkProject(0);
            if (AppCore::ADIO)
                AppCore::ADIO->CleanupTempFolders();
            // Only a folder its archive still holds whole goes: what was
            // written into it since stays.
            sheets->RemoveFolderHeldByArchive();
        } else if (AppCore::ADIO) {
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
        focus->RevertFocus();
        if (focus->HasFocus(26))
            focus->RevertToPane();
    }
    window.SetPoll("Exit", false);
}

void ExitPopUp::FollowPackJob(AppCore::WindowBase& window)
{
    SheetManager* sheets = SMGR();
    // Done once the job has ended too: what waits for the pack has run, and
    // the shut-down may take away the folder the archive now holds.
    if (!waitingForPack || !AppCore::ADIO || !AppCore::ADIO->PackDone.load() || (sheets && sheets->PackRunning()))
        return;
    waitingForPack = false;
    SetQuitWaitsForPack("");
    if (sheets && sheets->LastPackSucceeded.load()) {
        ShutDown(window);
        return;
    }
    // The project stays open and the question comes back with the failure.
    {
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
    FollowPackJob(window);
    if (window.closeState != 1 && window.closeState != 2)
        return;
    // A second close request or a click elsewhere flashes the outline
    // (on 0-100 ms, off, on 200-300 ms), then the question settles.
    float outline = 0;
    if (window.closeState == 2) {
        const double ms =
            std::chrono::duration<double, std::milli>(UILib::UINow() - window.closeStateTime).count();
        if (ms >= 300)
            window.closeState = 1;
        else if (ms < 100 || ms >= 200)
            outline = 4;
    }
    const float w = 425, h = 175;
    const glm::vec2 at = DrawBaseModalPopUp("Tarvo", {w, h}, outline, 0x75B8E4);
    const float x0 = at.x, y0 = at.y;

    const std::string question = "Save changes before closing?";
    const int font = GetGeneralFont("headerS");
    const float tw = UILib::UIGetTextWidth(question, font);
    const float ix = x0 + (w - 52.5f - tw - 17) / 2;
    const float cy = y0 + 20 + (h - 54) / 2;
    DrawPopUpQuestionSign(ix, cy, font);
    UILib::UIAddTextWithFont(ix + 69.5f, cy - 12.5f, tw, 25, question, 0x000000, font, {0.0f, 0.5f});
    if (!error.empty())
        UILib::UIAddTextWithFont(x0 + 15, cy + 14, w - 30, 20, error, 0xD0021B, 0, {0.0f, 0.5f});

    const float top = y0 + h - 34;
    if (PopUpButton(x0 + w - 267, top, 80, 25, "Save", kPrimaryButton))
        Answer(window, Save);
    else if (PopUpButton(x0 + w - 178, top, 80, 25, "Don't Save", kPrimaryButton))
        Answer(window, DontSave);
    else if (PopUpButton(x0 + w - 89, top, 80, 25, "Cancel", kSecondaryButton))
        Answer(window, Cancel);
}

} // namespace Blocks
