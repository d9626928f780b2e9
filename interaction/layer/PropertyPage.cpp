// The property page record: initial values, default hooks, its form, the
// placement mode's z-order rule and the auto-hide of docked overlay pages.
#include "interaction/layer/PropertyPage.h"

#include <cstdio>

#include "app/c_Window.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "ui/context/UIClock.h"
#include "ui/forms/UIForm.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"

namespace Blocks {

namespace {

void Trace(const PropertyPage& page, const char* hook)
{
    DebugTrace("Got to PPG ( " + page.name + page.nameSuffix + " ) " + hook);
}

// Auto-hide timing: the hover margin, the wait before hiding, and the time a
// full grow or shrink takes (a single-precision 0.2 s).
constexpr float kHoverMargin = 20.0f;
constexpr double kHideDelay = 0.5;
constexpr double kSlideTime = static_cast<double>(0.2f);

} // namespace

PropertyPage::PropertyPage(std::string name, bool pinned, glm::vec2 pos, glm::vec2 size, int index)
    : name(std::move(name)), pinned(pinned), pos(pos), size(size), index(index), hideClock(UILib::UINow())
{
    InitFunction = [](PropertyPage& page) { Trace(page, "InitFunction"); };
    ExitFunction = [](PropertyPage& page) { Trace(page, "ExitFunction"); };
    DrawFunction = [](PropertyPage& page, float, float) { Trace(page, "DrawFunction"); };
    UpdateFunction = [](PropertyPage&, std::string, std::vector<std::string>) { return 0; };
}

UILib::UIForm* PropertyPage::MakeNewForm(int direction)
{
    form = new UILib::UIForm(name, direction, index);
    return form;
}

void PropertyPage::DeletePPGForm()
{
    delete form;
    form = nullptr;
}

void PropertyPage::SetMode(int newMode)
{
    const int oldMode = mode;
    // The new mode first: lowering refuses a page that is still an overlay.
    mode = newMode;
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    if (!IsOverlayMode(oldMode) && IsOverlayMode(newMode))
        manager->MovePPGToTop(index);
    else if (!IsUnderlayMode(oldMode) && IsUnderlayMode(newMode))
        manager->MovePPGToBottom(index);
}

bool PropertyPage::FormIsFocused() const { return form && form->GetFocus(); }

void PropertyPage::UpdateAutoHide()
{
    if (!IsOverlayMode(mode) || !UILib::UILibIS)
        return;
    PPGManager* manager = PPGM();
    const std::string poller = "PPGAutoHide_" + name;
    auto pollOn = [&] {
        if (manager && manager->Window())
            manager->Window()->SetPoll(poller, true);
    };
    // Switched off through the message queue, so the window draws at least
    // one more frame after the animation has settled.
    auto pollOff = [&] {
        if (TPOOL)
            TPOOL->AddMsg(AppCore::AppMessage{"PM", "SetPoll", {poller, "false"}});
    };

    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    const ImRect area(pos.x - kHoverMargin, pos.y - kHoverMargin, pos.x + size.x + kHoverMargin,
                      pos.y + size.y + kHoverMargin);
    const bool hover = UILib::VecInBB(mouse, area) && !UILib::MouseDown();
    const auto now = UILib::UINow();
    const double elapsed = std::chrono::duration<double>(now - hideClock).count();

    switch (hideState) {
    case 0:
        if (hover) {
            hideState = 1;
            hideClock = now;
            pollOn();
        }
        break;
    case 1:
        if (elapsed > 0.0) {
            hideState = 2;
            hideCarry = 0.0;
            hideClock = now;
        } else if (!hover) {
            hideState = 0;
            pollOff();
        }
        break;
    case 2: {
        const double f = (elapsed + hideCarry) / kSlideTime;
        if (f >= 1.0) {
            size = baseSize;
            hideState = 3;
            pollOff();
        } else {
            size = baseSize * static_cast<float>(f);
            if (!hover) {
                hideState = 5;
                hideClock = now;
                hideCarry = (1.0 - f) * kSlideTime;
            }
        }
        break;
    }
    case 3: {
        const FocusManager* focus = manager ? &manager->Focus() : nullptr;
        const bool handleHover =
            focus && manager && focus->HasCursorFocus("PPG") && manager->MouseHit(index);
        const bool active = manager && manager->GetActivePPG().first == index && index >= 0;
        if (!(FormIsFocused() || active || handleHover || hover)) {
            hideState = 4;
            hideClock = now;
            pollOn();
        }
        baseSize = size;
        break;
    }
    case 4:
        if (elapsed > kHideDelay) {
            hideState = 5;
            hideCarry = 0.0;
            hideClock = now;
        } else if (hover) {
            hideState = 3;
            pollOff();
        }
        break;
    case 5: {
        const double f = 1.0 - (elapsed + hideCarry) / kSlideTime;
        if (f <= 0.0) {
            size = {0.0f, 0.0f};
            hideState = 0;
            pollOff();
        } else {
            size = baseSize * static_cast<float>(f);
            if (hover) {
                hideState = 2;
                hideClock = now;
                hideCarry = f * kSlideTime;
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace Blocks
