// The Log Editor page.
#include "pages/app/LogPage.h"

#include <algorithm>

#include "core/system/LogManager.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageFrame.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormMapInputs.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

// Declared extern in the header, so its definition sits outside the unnamed namespace. InitLogPPG
// switches the poll on and ExitLogPPG switches it off under this one name.
const char* const kLogPoll = "LogPPG";

namespace {

const char* const kLogPageName = "Log Editor";

// The page's data is whatever InitLogPPG pushed last, so this gives null before Init and after
// Exit, and callers must test for it.
LogPPGData* LogData(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<LogPPGData*>(page.dataStack.back());
}

} // namespace

// 275 is half the page's 550 width, which centres it across the window; the height is kept at 61
// or lower down. A 1280 by 720 window gives (365, 88), while a height of 600 gives 40, raised to
// 61.
glm::vec2 LogPagePosition(glm::vec2 window)
{
    return {0.5f * window.x - 275.0f, std::max(61.0f, 0.4f * window.y - 200.0f)};
}

void OpenLogPPG(const std::string&)
{
    PPGManager* manager = PPGM();
    // A page already listed under this name is left as it is, so two log pages never exist side by
    // side.
    if (!manager || GetPpgIndex(kLogPageName) >= 0)
        return;
    PropertyPage& page = manager->AddPPG(kLogPageName, true, LogPagePosition(PageWindowSize()), {550.0f, 400.0f});
    page.InitFunction = &InitLogPPG;
    page.DrawFunction = &DrawLogPPG;
    page.UpdateFunction = &UpdateLogPPG;
    page.ExitFunction = &ExitLogPPG;
}

void InitLogPPG(PropertyPage& page)
{
    auto* d = new LogPPGData();
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "5";
    UILib::AddHeader(*form, "Project Log");
    UILib::AddSpacer(*form, 3.0f);
    d->logView = UILib::AddParagraphInput(*form, "", true, UILib::UITextWrapNone);
    d->logView->fillWeight = 1.0f;
    d->logView->format.fontIndex = GetCodeFont("");
    SetPagePoll(kLogPoll, true);
}

void DrawLogPPG(PropertyPage& page, float, float)
{
    LogPPGData* d = LogData(page);
    if (!d)
        return;
    DrawPageForm(page, "LogPPG_" + page.name);
    const auto now = std::chrono::system_clock::now();
    // The form is drawn on each call, but the log is looked at only when more than 50 ms have
    // passed since the last look.
    if (std::chrono::duration<double, std::milli>(now - d->lastPoll).count() <= 50.0)
        return;
    const uint64_t size = LogManager::Project.GetSize();
    // The size stands in for the content: equal sizes skip the copy of the whole text. Since
    // shownSize starts at 0, an empty log leaves the view with its initial empty text.
    if (size != d->shownSize && d->logView) {
        d->logView->map.Set(LogManager::Project.GetLogString());
        d->logView->map.SetScrollY(1.0f);
        d->shownSize = size;
    }
    d->lastPoll = now;
}

int UpdateLogPPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitLogPPG(PropertyPage& page)
{
    // The form goes before the data, whose logView points into it, and the data is popped as soon
    // as it is deleted so that LogData cannot return a dangling pointer.
    SetPagePoll(kLogPoll, false);
    page.DeletePPGForm();
    if (LogPPGData* d = LogData(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
