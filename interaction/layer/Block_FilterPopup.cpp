// The filter-and-sort pop-up of a data sheet column: two sort buttons, a
// search field, select all or none, the column's value list (a spinner until
// the sheet's list job has built it), OK and Cancel. Its choices go to the
// data sheet as pane messages; the value list belongs to the sheet's reader.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "app/TUI_PaneBase.h"
#include "app/user_AppDataIO.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/ops/CEvalSeams.h"
#include "interaction/layer/Block_ContextMenu.h"
#include "interaction/layer/Block_Modal_Popups.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UIButtons.h"
#include "ui/context/UIClock.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShadows.h"
#include "ui/draw/UIShapes.h"
#include "ui/widgets/UIToggles.h"
#include "ui/widgets/UIWidgets.h"
#include "ui/text/UITextInput.h"

namespace Blocks {

namespace {

const std::vector<int> kFilterPlainButton{0x000000, 0xFFFFFF, 0xFFFFFF, 0xEDEDED, 0xD9D9D9};

// The search text the pop-up's input edits; kept while the pop-up is closed.
std::string& FilterSearchText()
{
    static std::string text;
    return text;
}

// The reader of the data sheet shown in the anchor's slot, null when none.
IO_Frad* FilterPopupReader()
{
    SheetManager* sheets = SMGR();
    if (!sheets || !AppCore::ADIO)
        return nullptr;
    AppCore::TUI_PaneBase* pane = sheets->GetVisibleDataSheet(int(AppCore::ADIO->DataSheetPopUpAnchor[0]));
    return pane ? FradSeams::FindPaneReader(pane->GetSheetName()) : nullptr;
}

void FilterEndSearch()
{
    if (UILib::UIInputTextGetFocusHandle() == &FilterSearchText())
        UILib::UIInputTextExitFocus(true);
}

// The searched text: the input's while it edits, else the kept one.
std::string FilterSearchNow()
{
    if (UILib::UILibCTX && UILib::UIInputTextGetFocusHandle() == &FilterSearchText())
        return UILib::UILibCTX->textInput.inputText;
    return FilterSearchText();
}

} // namespace

// What the column evaluators ask of the pop-up from their workers: whether
// it is still open and which stored column it shows. The focus manager
// belongs to the main thread, so the main thread publishes whether the
// pop-up is open and the workers read only that copy.
class FilterPopupFocusLink : public CEvalSeams::FilterPopupLink {
public:
    bool HasFocus() const override { return open.load(); }
    int32_t TargetColumn() const override { return AppCore::ADIO ? AppCore::ADIO->HeaderColumn.load() : -1; }
    std::atomic<bool> open{false};
};

FilterPopupFocusLink& FilterPopupLinkObject()
{
    static FilterPopupFocusLink link;
    return link;
}

const CEvalSeams::FilterPopupLink& FilterPopupFocus() { return FilterPopupLinkObject(); }

void FilterPopupPublishFocus()
{
    const FocusManager* focus = FM();
    FilterPopupLinkObject().open = focus && (focus->HasFocus(25) || focus->HasFocus(70));
}

void DrawFilterPopUp()
{
    static int evalCount = 0;
    static bool dragging = false;
    static auto timer = UILib::UINow();
    FilterPopupPublishFocus();
    FocusManager* focus = FM();
    if (!focus || !AppCore::ADIO || !UILib::UILibCTX)
        return;
    AppCore::AppDataIO& hub = *AppCore::ADIO;
    if (evalCount == 0)
        FilterSearchText().clear();
    const glm::vec2 window{hub.WindowSize[0], hub.WindowSize[1]};
    const ImRect box = UILib::FitBoxinBB(
        UILib::GetGlobalBB(hub.DataSheetPopUpAnchor[2], hub.DataSheetPopUpAnchor[3], 246, 390),
        UILib::GetGlobalBB(0, 0, window.x, window.y));
    UILib::UIDropShadow(box, 12, 0.16f, 15, 15, 0x222222, 1, 1);
    UILib::UIDrawBB(box, 0xFFFFFF);
    const float x = box.Min.x, y = box.Min.y;
    IO_Frad* frad = FilterPopupReader();
    const bool ready = frad && frad->FilterUICanDraw;
    const bool disabled = !ready;
    const bool press = UILib::DragStart();
    // The pop-up is drawn above the pages: a page under one of its buttons
    // must not keep the press from it, or it could not be closed there. Only
    // a higher modal level does.
    auto clicked = [&](bool pressed) { return pressed && !disabled && focus->AnyClickOK(90); };

    if (clicked(UILib::UIAddButtonRect(ImRect(x + 9, y + 15, x + 237, y + 40), "Sort A to Z", kFilterPlainButton, 0,
                                       disabled, {0.05f, 0.5f}))) {
        SendPaneMessage("TUI", "DF_SortColumn", {"1"});
        focus->RevertToPane(25);
        return;
    }
    if (clicked(UILib::UIAddButtonRect(ImRect(x + 9, y + 40, x + 237, y + 65), "Sort Z to A", kFilterPlainButton, 0,
                                       disabled, {0.05f, 0.5f}))) {
        SendPaneMessage("TUI", "DF_SortColumn", {"-1"});
        focus->RevertToPane(25);
        return;
    }

    // The search field.
    const ImRect field(x + 9, y + 70, x + 237, y + 95);
    UILib::UIDrawBBOutline(field, 0xABABAB, 1);
    const glm::vec2 mouse = UILib::GetGlobalMousePos();
    if (press) {
        if (UILib::VecInBB(mouse, field)) {
            UILib::UIInputTextInitFocus(&FilterSearchText(), ImRect(x + 14, y + 73, x + 232, y + 92), 0, 0x000000,
                                        UILib::UIInputTextKind, "DF_Popup_Filter", nullptr, nullptr, nullptr);
            focus->SetFocus(70, focus->GetFocusName());
        } else {
            FilterEndSearch();
            if (focus->HasFocus(70))
                focus->SetFocus(25, "DF_Popup_Filter");
        }
    }
    if (UILib::UIInputTextGetFocusHandle() == &FilterSearchText()) {
        UILib::UIDrawBBOutline(ImRect(field.Min.x - 1, field.Min.y - 1, field.Max.x + 1, field.Max.y + 1), 0x2BA9E0, 1);
        UILib::UIDrawTextInput();
    } else if (!FilterSearchText().empty()) {
        UILib::UIAddTextWithFontBB(ImRect(field.Min.x + 5, field.Min.y - 1, field.Min.x + 223, field.Min.y + 24),
                                   FilterSearchText(), 0x000000, 0, {0.0f, 0.5f});
    } else {
        UILib::UIAddTextWithFontBB(ImRect(field.Min.x + 9, field.Min.y, field.Min.x + 219, field.Max.y), "Search",
                                   0xABABAB, 0, {0.0f, 0.5f});
        UILib::UISprite(hub.IconTexture, {field.Min.x + 204, field.Min.y + 2.5f}, {421, 481, 42, 42},
                        {hub.IconAtlasSize[0], hub.IconAtlasSize[1]}, 0.5f);
    }

    if (clicked(UILib::UIAddButtonRect(ImRect(x + 9, y + 98, x + 75.2f, y + 123), "Select All", kFilterPlainButton, 0,
                                       disabled, {0.5f, 0.5f})))
        frad->FilterListChecks.assign(size_t(frad->FilterListCount), 1);
    if (clicked(UILib::UIAddButtonRect(ImRect(x + 145.8f, y + 98, x + 237, y + 123), "Select None",
                                       kFilterPlainButton, 0, disabled, {0.5f, 0.5f})))
        frad->FilterListChecks.assign(size_t(frad->FilterListCount), 0);

    if (clicked(UILib::UIAddButtonRoundRect(ImRect(x + 167, y + 356, x + 237, y + 381), "OK", kPrimaryButton, 3.0f,
                                            2.0f, disabled))) {
        focus->RevertToPane(25);
        focus->RevertToPane(70);
        const std::string search = FilterSearchNow();
        if (!search.empty()) {
            frad->FilterListChecks.assign(frad->FilterListChecks.size(), 0);
            SendPaneMessage("TUI", "DF_FilterColumn", {"Search", search});
        } else {
            SendPaneMessage("TUI", "DF_FilterColumn", {"Filter"});
        }
        FilterEndSearch();
        FilterSearchText().clear();
        return;
    }
    if (clicked(UILib::UIAddButtonRoundRect(ImRect(x + 88, y + 356, x + 158, y + 381), "Cancel", kSecondaryButton,
                                            3.0f, 2.0f, disabled))) {
        focus->RevertToPane(25);
        focus->RevertToPane(70);
        FilterEndSearch();
        FilterSearchText().clear();
        frad->FilterListChecks.assign(frad->FilterListChecks.size(), 0);
        return;
    }

    const ImRect list(x + 9, y + 127, x + 237, y + 347);
    if (ready) {
        std::vector<int32_t>& checks = frad->FilterListChecks;
        if (checks.size() != frad->FilterListCount)
            checks.assign(size_t(frad->FilterListCount), 0);
        const float wheel = UILib::GetMouseScroll();
        if (wheel != 0 && !checks.empty())
            hub.FilterListScroll = std::clamp(hub.FilterListScroll - 3 * wheel / float(checks.size()), 0.0f, 1.0f);
        UILib::UICheckListByCallback(
            list, [frad](int64_t i) { return frad->GetFilterUIListRecord(uint64_t(i)); }, checks, hub.FilterListScroll,
            dragging);
    } else {
        UILib::UIDrawBBOutline(list, 0xABABAB, 1);
        if (focus->GetFocusFrameCount() == 0)
            timer = UILib::UINow();
        const float phase = float(std::chrono::duration<double>(UILib::UINow() - timer).count() / 0.1);
        const glm::vec2 c{(list.Min.x + list.Max.x) / 2, (list.Min.y + list.Max.y) / 2};
        UILib::UILoadingIndicatorCircle(ImRect(c.x - 15, c.y - 15, c.x + 15, c.y + 15), 0x228BC5, 10, phase, 20);
    }
    ++evalCount;
}

} // namespace Blocks
