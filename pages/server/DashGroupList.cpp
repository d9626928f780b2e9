/*
 * Fetches the server's dashboards by group and supplies the page parts that show them. The reply's
 * lists move into the page data, the shown group's run is copied out of them, and each name in it
 * gets a button and a click flag. The form owns the buttons and the combo box, so the pointers
 * kept here last only as long as the form. A group change builds the form anew on the same data,
 * with the rebuilding flag telling the exit hook to keep it.
 */
#include "pages/server/DashGroupList.h"

#include "data/values/ByteStream.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/server/ServerRequest.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace Blocks {

void RequestDashGroups(const char* poll, bool withAccess, const char* refusal,
                       std::function<void(DashGroups)> create)
{
    PageRequest request;
    request.func = "GDL";
    request.poll = poll;
    if (withAccess)
        request.addRecords = [](ByteStream& stream) { stream.AddUInt8("Access", 6); };
    // refusal is captured as a bare pointer, so its text must outlive the reply, as a string
    // constant does.
    request.onReply = [refusal, create](ByteStream& reply, std::shared_ptr<void>) {
        DashGroups list = ReadDashGroups(reply);
        if (list.groups.empty())
            return ShowRefusal(refusal);
        // The queued call owns the list; mutable allows it to be moved on into create instead of
        // copied.
        QueueMain([create, list = std::move(list)]() mutable { create(std::move(list)); });
    };
    request.onFailure = [refusal](std::string, std::shared_ptr<void>) { ShowRefusal(refusal); };
    SendPageRequest(std::move(request));
}

PropertyPage& AddDashListPage(const char* name, DashListPPGData* data, void (*init)(PropertyPage&),
                              void (*exit)(PropertyPage&), void (*draw)(PropertyPage&, float, float),
                              int (*update)(PropertyPage&, std::string, std::vector<std::string>))
{
    const glm::vec2 size{600.0f, 400.0f};
    const glm::vec2 window = PageWindowSize();
    // Centred, but at least 50 from the left and top: a window of 800 x 450 gives x = 100, and y =
    // 25 is raised to 50. The caller must have made sure that PPGM() is not null.
    PropertyPage& page = PPGM()->AddPPG(
        name, true, {std::max(50.0f, (window.x - size.x) / 2), std::max(50.0f, (window.y - size.y) / 2)}, size);
    page.InitFunction = init;
    page.ExitFunction = exit;
    page.DrawFunction = draw;
    page.UpdateFunction = update;
    page.dataStack.push_back(data);
    return page;
}

DashListPPGData* DashListDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<DashListPPGData*>(page.dataStack.back());
}

void CloseDashListPage(const char* name)
{
    if (PPGManager* manager = PPGM())
        if (const int open = GetPpgIndex(name); open >= 0)
            manager->RemovePPG(open);
}

bool RebuildOnGroupChange(PropertyPage& page, DashListPPGData& d)
{
    const int chosen = d.groupCombo ? d.groupCombo->box.selected : d.shownGroup;
    if (chosen == d.shownGroup)
        return false;
    d.ShowGroup(chosen);
    // Makes ExitDashListPage delete the form but keep d, which InitFunction builds on again.
    d.rebuilding = true;
    page.ExitFunction(page);
    page.InitFunction(page);
    // InitFunction has made a new combo box and set both indexes to its own start value. After
    // picking group 2 on the browse page both are 0 above group 2's dashboards; setting both to 2
    // corrects the box, and the next frame sees no further change.
    d.groupCombo->box.selected = d.shownGroup = chosen;
    d.rebuilding = false;
    return true;
}

void ExitDashListPage(PropertyPage& page)
{
    page.DeletePPGForm();
    DashListPPGData* d = DashListDataOf(page);
    if (!d || d->rebuilding)
        return;
    // The virtual destructor lets the derived page data be freed through this base pointer.
    delete d;
    page.dataStack.pop_back();
}

// Replaces the lists only; groupDashboards keeps its former names until ShowGroup is called.
void DashListPPGData::TakeGroups(DashGroups list)
{
    groups = std::move(list.groups);
    dashboards = std::move(list.dashboards);
    groupFirst = std::move(list.groupFirst);
    groupCount = std::move(list.groupCount);
}

void DashListPPGData::ShowGroup(int group)
{
    if (group < 0 || size_t(group) >= groups.size() || size_t(group) >= groupFirst.size() ||
        size_t(group) >= groupCount.size())
        return;
    // The runs were cut to the list when the reply was read; a list made in
    // any other way is cut here all the same.
    const size_t first = std::min<size_t>(size_t(std::max(groupFirst[size_t(group)], 0)), dashboards.size());
    // first is at most the list's size, so the subtraction cannot wrap. With 5 dashboards, a run
    // of first 3 and count 4 is cut to 2, and one of first 7 starts at 5 and is empty.
    const size_t count = std::min<size_t>(size_t(std::max(groupCount[size_t(group)], 0)), dashboards.size() - first);
    groupDashboards.assign(dashboards.begin() + std::ptrdiff_t(first),
                           dashboards.begin() + std::ptrdiff_t(first + count));
    // The old index would point at an unrelated dashboard in the new list.
    selectedDash = -1;
}

int DashListPPGData::ChosenGroup() const
{
    const int chosen = groupCombo ? groupCombo->box.selected : shownGroup;
    return chosen >= 0 && size_t(chosen) < groups.size() ? chosen : -1;
}

void DashListPPGData::Select(int dash)
{
    // The old row is reset before the new one is coloured, so selecting the same row again leaves
    // it highlighted.
    if (selectedDash >= 0 && size_t(selectedDash) < dashButtons.size())
        DashRowLook(*dashButtons[size_t(selectedDash)], false);
    selectedDash = dash >= 0 && size_t(dash) < dashButtons.size() ? dash : -1;
    if (selectedDash >= 0)
        DashRowLook(*dashButtons[size_t(selectedDash)], true);
}

int DashListPPGData::ClickedDash() const
{
    for (size_t i = 0; i < dashButtons.size(); ++i)
        if (dashClicks[i])
            return int(i);
    return -1;
}

void DashRowLook(UILib::UIFormTextButton& button, bool selected)
{
    button.format.fillColour = selected ? 0xD2E7FF : 0xFFFFFF;
    button.hoverFormat.fillColour = selected ? 0xC7DCF4 : 0xF4F5F6;
}

void AddGroupCombo(UILib::UIForm& form, DashListPPGData& d, const char* itemName, int selected)
{
    UILib::UIFormLabeledComboBox* item = UILib::AddLabeledComboBox(form, itemName, d.groups, "Group:");
    item->heightText = "25";
    item->label.format.fontIndex = BaseFontB();
    item->label.align = {0.0f, 0.5f};
    item->label.marginRightText = "5";
    d.groupCombo = static_cast<UILib::UIFormComboBox*>(item->item);
    d.groupCombo->widthText = "200";
    d.groupCombo->format.fontIndex = BaseFont();
    d.groupCombo->box.selected = selected;
    // Matches the box's index, so RebuildOnGroupChange sees no change until another group is
    // picked.
    d.shownGroup = selected;
}

void AddDashList(UILib::UIForm& form, DashListPPGData& d)
{
    UILib::UIForm* list = UILib::InsertForm(form, -1, 0);
    list->fillWeight = 1.0f;
    list->borderWidth = 1.0f;
    list->borderColour = 0xABABAB;
    list->paddingTopText = list->paddingBottomText = "1";
    d.dashButtons.clear();
    // Each button is bound to its own element, so the array gets its full size before the loop and
    // must stay in place while the buttons live. The flags start as false, and an empty group
    // still gets one element.
    d.dashClicks = std::make_unique<bool[]>(std::max<size_t>(d.groupDashboards.size(), 1));
    for (size_t i = 0; i < d.groupDashboards.size(); ++i) {
        UILib::UIFormTextButton* b = UILib::AddTextButton(*list, d.dashClicks[i], d.groupDashboards[i]);
        b->heightText = "22";
        b->paddingLeftText = "10";
        b->align = {0.0f, 0.5f};
        b->format.fontIndex = BaseFont();
        b->format.outlineWidth = -1.0f;
        b->pressedFormat.fillColour = 0xDBDDDE;
        DashRowLook(*b, int(i) == d.selectedDash);
        d.dashButtons.push_back(b);
    }
}

// The buttons are bound to action and cancel, so both must outlive the row; the browse page passes
// fields of its page data.
UILib::UIFormTextButton* AddDashButtonRow(UILib::UIForm& form, bool& action, const char* actionText, bool& cancel)
{
    UILib::UIForm* row = UILib::InsertForm(form, -1, 3);
    row->scrollable = false;
    row->heightText = "27";
    const auto button = [&](bool& clicked, const char* text, bool filled) {
        UILib::UIFormTextButton* b = UILib::AddTextButton(*row, clicked, text);
        b->widthText = "70.000000";
        b->heightText = "25.000000";
        b->cornerRadius = 3.0f;
        b->marginBottomText = "1";
        b->format.fontIndex = BaseFont();
        b->format.outlineWidth = 2.0f;
        b->format.outlineColour = 0x228BC5;
        b->format.fillColour = filled ? 0x228BC5 : 0xFFFFFF;
        b->format.textColour = filled ? 0xFFFFFF : 0x228BC5;
        b->hoverFormat.fillColour = filled ? 0x59A8D4 : 0xE9F4FA;
        b->pressedFormat.fillColour = filled ? 0x91C5E2 : 0xB2D7EB;
        UILib::AddSpacer(*row, "12");
        return b;
    };
    UILib::UIFormTextButton* first = button(action, actionText, true);
    first->marginRightText = "1";
    button(cancel, "Cancel", false);
    return first;
}

} // namespace Blocks
