/*
 * Shows a text report in a centred page that lives through four hooks. OpenPublishLogPPG registers
 * the hooks and leaves a heap-allocated record on the page's data stack. The init hook builds the
 * form from that record, the draw hook fits the form below the title bar, and the exit hook frees
 * both. The poll named by kWarningsPoll is on from init to exit.
 */
#include "pages/server/PublishLogPage.h"

#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageFrame.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormMapInputs.h"

namespace Blocks {

namespace {

constexpr const char* kWarningsPage = "Dashboard Warnings";
constexpr const char* kWarningsPoll = "PublishLogPPG";
constexpr float kWarningsTitle = 20.0f;

PublishLogPPGData* WarningsDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<PublishLogPPGData*>(page.dataStack.back());
}

} // namespace

void OpenPublishLogPPG(const std::string&, const std::string& report)
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kWarningsPage) >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    // Seventy percent of the window, centred: a 1000 by 800 window gives a 700 by 560 page at
    // (150, 120).
    const glm::vec2 size = 0.7f * window;
    PropertyPage& page = manager->AddPPG(kWarningsPage, true, (window - size) / 2.0f, size);
    page.InitFunction = &InitPublishLogPPG;
    page.ExitFunction = &ExitPublishLogPPG;
    page.DrawFunction = &DrawPublishLogPPG;
    page.UpdateFunction = &UpdatePublishLogPPG;
    // The report waits on the page's data stack for the init hook.
    page.dataStack.push_back(new PublishLogPPGData{nullptr, report});
}

void InitPublishLogPPG(PropertyPage& page)
{
    PublishLogPPGData* d = WarningsDataOf(page);
    if (!d)
        return;
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingTopText = form->paddingBottomText = "5";
    d->text = UILib::AddParagraphInput(*form, "", true, UILib::UITextWrapNone);
    d->text->fillWeight = 1.0f;
    d->text->format.fontIndex = GetCodeFont("");
    d->text->format.outlineWidth = -1.0f;
    d->text->focusFormat.outlineColour = 0xDDDDDD;
    d->text->map.Set(d->report);
    SetPagePoll(kWarningsPoll, true);
}

void DrawPublishLogPPG(PropertyPage& page, float, float)
{
    if (!page.form)
        return;
    // The title bar takes its height off the form: a page 400 high with a title bar gets a form
    // 380 high, drawn 20 lower.
    const float title = page.hasTitleBar ? kWarningsTitle : 0.0f;
    page.form->UpdateDim(page.size.x, page.size.y - title);
    page.form->Draw(page.pos.x, page.pos.y + title, page.clickBlocked);
    if (FocusManager* focus = FM()) {
        const std::string name = "PublishLogPPG_" + page.name;
        if (page.form->GetFocus())
            focus->SetFocus(7, name);
        else
            focus->ClearFocus(7, name);
    }
}

int UpdatePublishLogPPG(PropertyPage&, std::string, std::vector<std::string>) { return 0; }

void ExitPublishLogPPG(PropertyPage& page)
{
    SetPagePoll(kWarningsPoll, false);
    // The form owns the paragraph that d->text points to, so it is deleted while the record is
    // still there. Popping the entry afterwards keeps a second exit from finding the deleted
    // record.
    page.DeletePPGForm();
    if (PublishLogPPGData* d = WarningsDataOf(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
