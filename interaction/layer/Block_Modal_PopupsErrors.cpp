// The error and question boxes, the spinners over the window, the progress box
// of long work, and the crash-recovery question.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <filesystem>

#include <imgui.h>

#include "app/c_Window.h"
#include "app/user_AppDataIO.h"
#include "interaction/layer/Block_ContextMenu.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/InputStateData.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIWidgets.h"
#include "ui/text/UITextMap.h"

namespace Blocks {

namespace {

constexpr float kPopUpOkX = 321, kPopUpSecondX = 242;
// The height of the tallest message box without its message's extra lines,
// and room above and below it.
constexpr float kPopUpTallestFrame = 165 + 20;

double PopUpSecondsSince(std::chrono::system_clock::time_point start)
{
    return std::chrono::duration<double>(UILib::UINow() - start).count();
}

// A box titled like the message box whose body is the refused input's message
// followed by the request to correct it; OK goes back to the editor.
void DrawInputErrorBox(float width, float height, const char* title, float titleWidth, bool wrapMessage)
{
    const std::string& message = AppCore::ADIO->ErrorText;
    // A wrapped message longer than its two lines pushes the request and OK
    // down instead of running into them.
    const float extra = wrapMessage ? WrappedMessageOverflow(message) : 0.0f;
    const float h = 165 + extra;
    const glm::vec2 at = PopUpHeadedBox(width, height, 400, h, title, titleWidth);
    const int font = wrapMessage ? GetGeneralFont("default") : 0;
    if (wrapMessage) {
        const glm::vec2 origin = UILib::VecToGlobal({at.x + 15, at.y + 55});
        UILib::UITextAlignedG(origin.x, origin.y, 370, 48 + extra, message, 0x000000, font, {0, 0},
                              UILib::UITextWrapWord, false, 1.0f);
    } else {
        UILib::UIAddTextWithFont(at.x + 15, at.y + 55, 385, 24, message, 0x000000, font, {0, 0});
    }
    UILib::UIAddTextWithFont(at.x + 15, at.y + (wrapMessage ? 103 + extra : 80), wrapMessage ? 370 : 385, 24,
                             "Please correct before applying.", 0x000000, font, {0, 0});
    if (PopUpButton(at.x + kPopUpOkX, at.y + h - 34, 70, 25, "OK", kPrimaryButton))
        if (FocusManager* focus = FM())
            focus->RevertFocus();
}

// A spinner in the size x size square centred at c, started at start.
void DrawPopUpSpinner(glm::vec2 c, float size, std::chrono::system_clock::time_point start)
{
    UILib::UILoadingIndicatorCircle(UILib::GetGlobalBB(c.x - size / 2, c.y - size / 2, size, size), 0x228BC5, 10,
                                    float(PopUpSecondsSince(start) / 0.1), 20);
}

glm::vec2 PopUpWindowSize() { return {AppCore::ADIO->WindowSize[0], AppCore::ADIO->WindowSize[1]}; }

} // namespace

PopUpRecords& PopUpData()
{
    static PopUpRecords records;
    return records;
}

void DrawFormulaError(float width, float height)
{
    DrawInputErrorBox(width, height, "Problem With Formula:", 180, false);
}

void DrawChartInputError(float width, float height)
{
    DrawInputErrorBox(width, height, "Problem With Chart Input:", 370, true);
}

void DrawSaveUIError(float width, float height)
{
    const glm::vec2 at = DrawPopUpMessageBox(width, height, 145, AppCore::ADIO->ErrorTitle, AppCore::ADIO->ErrorText);
    if (!PopUpButton(at.x + kPopUpOkX, at.y + 145 - 34, 70, 25, "OK", kPrimaryButton))
        return;
    if (FocusManager* focus = FM())
        focus->RevertToPane();
    if (SheetManager* sheets = SMGR())
        sheets->SaveProjectUI();
}

float WrappedMessageOverflow(const std::string& message)
{
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 17, 1, font, scale);
    const float t = UILib::UIGetWrappedTextHeight(message, font, scale, 370, UILib::UITextWrapWord);
    // The box grows no taller than the window, which keeps its buttons in
    // reach: a reason of megabytes from outside shows as far as the box does.
    const float display = ImGui::GetCurrentContext() ? ImGui::GetIO().DisplaySize.y : 0.0f;
    const float most = display > 0.0f ? std::max(0.0f, display - kPopUpTallestFrame) : FLT_MAX;
    return t <= 48 ? 0.0f : std::min(t - 48, most);
}

float ProceedBoxHeight(const std::string& message) { return 145.0f + WrappedMessageOverflow(message); }

void DrawProceedError(float width, float height)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    const float h = ProceedBoxHeight(hub.ErrorText);
    const glm::vec2 at = DrawPopUpMessageBox(width, height, h, hub.ErrorTitle, hub.ErrorText);
    const bool yes = PopUpButton(at.x + kPopUpOkX, at.y + h - 34, 70, 25, "Yes", kPrimaryButton);
    const bool no = !yes && PopUpButton(at.x + kPopUpSecondX, at.y + h - 34, 70, 25, "No", kSecondaryButton);
    if (!yes && !no)
        return;
    // The operation is requested before the callback hears the answer.
    if (yes && !hub.ErrorMessage.Target.empty())
        SendPaneMessage(hub.ErrorMessage.Target, hub.ErrorMessage.Command, hub.ErrorMessage.Args);
    // The callback may open another question: it runs on its own copy.
    const std::function<void(bool)> callback = hub.ErrorMessageCallback;
    if (callback)
        callback(yes);
    if (FocusManager* focus = FM())
        focus->RevertToPane(30);
    hub.ClearErrorMessage();
}

void DrawLoading3D()
{
    static std::chrono::system_clock::time_point timer = UILib::UINow();
    if (PopUpData().animationRunning)
        return;
    if (const FocusManager* focus = FM(); focus && focus->GetFocusFrameCount() == 0)
        timer = UILib::UINow();
    const glm::vec2 window = PopUpWindowSize();
    UILib::UIDrawAlphaBB(UILib::GetGlobalBB(0, 0, window.x, window.y), 0xFFFFFF, 0.5f);
    DrawPopUpSpinner(window * 0.5f, 50, timer);
}

void DrawAppBusy()
{
    static std::chrono::system_clock::time_point timer = UILib::UINow();
    if (const FocusManager* focus = FM(); focus && focus->GetFocusFrameCount() <= 1)
        timer = UILib::UINow();
    const glm::vec2 window = PopUpWindowSize();
    UILib::UIDrawAlphaBB(UILib::GetGlobalBB(0, 0, window.x, window.y), 0xFFFFFF, 0.5f);
    DrawPopUpSpinner(window * 0.5f, 50, timer);
}

void DrawGenericProgress(float width, float height)
{
    static std::chrono::system_clock::time_point progressTimer = UILib::UINow();
    static bool progressDone = false;
    PopUpRecords& records = PopUpData();
    PopUpDimWindow(width, height);
    const float w = 750, h = 210;
    const float x = 0.5f * (width - w), y = 0.4f * (height - h);
    UILib::UIAddBorderRect(x, y, w, h, 0xFFFFFF, 0xA8A8A8, 1.0f);
    UILib::UIAddTextWithFont(x + 15, y + 30, 735, 30, records.progressTitle, 0x000000, GetFontInd(0, 0, 4), {0, 0});
    if (!records.progressDetail.empty())
        UILib::UIAddTextWithFont(x + 15, y + 60, 610, 30, records.progressDetail, 0x286FFF, 0, {0.0f, 0.5f});
    if (!records.progressImagePath.empty() && records.progressImageSize.x > 0 && records.progressImageSize.y > 0)
        UILib::UISprite(UILib::UIGetImageIndex(records.progressImagePath), {x + 610, y + 20},
                        {0, 0, records.progressImageSize.x, records.progressImageSize.y}, records.progressImageSize,
                        records.progressImageScale);
    UILib::UILoadBar(UILib::GetGlobalBB(x + 15, y + 170, 720, 10), records.progressFraction, "",
                     GetGeneralFont("default"), {0x000000, 0x286FFF, 0xD1DDEF});
    // A finished bar stays full for 200 ms before the box closes.
    if (records.progressFraction < 1.0f) {
        progressDone = false;
        return;
    }
    if (!progressDone) {
        progressDone = true;
        progressTimer = UILib::UINow();
    }
    if (PopUpSecondsSince(progressTimer) <= 0.2)
        return;
    const bool keepAnimation = records.animationRunning;
    records = PopUpRecords{};
    records.animationRunning = keepAnimation;
    progressDone = false;
    if (FocusManager* focus = FM())
        focus->RevertToPane(36);
}

void DrawCrashPopUp(float width, float height)
{
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    const float w = 425, h = 175;
    const float x0 = 0.5f * width - 0.5f * w, y0 = 0.4f * height - 0.5f * h;
    const std::string line1 = "Tarvo quit unexpectedly.";
    const std::string line2 = "Would you like to recover your last opened project?";
    const int headerFont = GetGeneralFont("headerS"), bodyFont = GetGeneralFont("default");
    const float tw = UILib::UIGetTextWidth(line2, bodyFont);
    const float ix = x0 + (w - 52.5f - tw - 17) / 2;
    const float cy = y0 + 20 + (h - 54) / 2;
    DrawPopUpQuestionSign(ix, cy, headerFont);
    UILib::UIAddTextWithFont(ix + 69.5f, cy - 25, tw, 25, line1, 0x000000, headerFont, {0.0f, 0.5f});
    UILib::UIAddTextWithFont(ix + 69.5f, cy, tw, 25, line2, 0x000000, bodyFont, {0.0f, 0.5f});

    FocusManager* focus = FM();
    const bool yes = PopUpButton(x0 + w - 89, y0 + h - 34, 80, 25, "Yes", kPrimaryButton);
    // Escape answers as "No" does: the box is a question, and every other
    // question of the program is dismissed with it.
    const UILib::InputStateData* in = UILib::UILibIS;
    const bool escaped = in && in->keyState == UILib::UIEdgeDown && in->key == 256;
    const bool no = !yes && (PopUpButton(x0 + w - 178, y0 + h - 34, 80, 25, "No", kSecondaryButton) || escaped);
    if (!yes && !no)
        return;
    if (focus) {
        focus->RevertFocus();
        if (focus->HasFocus(1000))
            focus->RevertToPane();
    }
    std::error_code error;
    if (yes && !hub.CrashProject.empty() && std::filesystem::exists(hub.CrashProject, error)) {
        if (SheetManager* sheets = SMGR()) {
            sheets->OpenProject(hub.CrashProject, 0);
            if (hub.CrashUnsaved) {
                sheets->MarkTempProject(true);
                UILib::UISetWindowTitle("Tarvo - " + sheets->ProjectName() + " (unsaved project)");
                hub.WriteStatFile(1);
            }
        }
    }
    hub.CrashProject.clear();
    hub.CrashRecovery = false;
}

} // namespace Blocks
