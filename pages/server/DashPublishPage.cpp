/*
 * Takes a dashboard sheet from the request for the server's groups to the publish call.
 * OpenDashPublishPPG asks for the groups, the reply reaches CreateDashPublishPPG, which fills the
 * page data, and InitDashPublishPPG builds the form from it. DrawDashPublishPPG then works frame
 * by frame: it draws the form first and afterwards reads the flags and text the widgets left in
 * DashPublishPPGData. A new name is published straight from there, while a taken one goes through
 * a question whose answer comes back to UpdateDashPublishPPG. PublishState holds the last sheet,
 * group and name between openings.
 */
#include "pages/server/DashPublishPage.h"

#include "app/user_AppDataIO.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/values/ByteStream.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageFrame.h"
#include "pages/server/ServerRequest.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormButtons.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace Blocks {

namespace {

constexpr const char* kPublishPage = "Publish Dashboard";
constexpr const char* kPublishPoll = "OpenDashPublish";
constexpr const char* kPublishFocus = "DashPublishPPG";
constexpr const char* kPublishRefusal = "You do not have access to publish dashboards.";

// The downcast holds only for pages whose data CreateDashPublishPPG made; a null pointer stays
// null.
DashPublishPPGData* PublishDataOf(PropertyPage& page) { return static_cast<DashPublishPPGData*>(DashListDataOf(page)); }

// Publishes and closes; the values are copied first, as closing frees them.
void Publish(std::string sheet, std::string name, std::string group)
{
    CloseDashListPage(kPublishPage);
    IO_Dashboard::PublishDash(sheet, name, group);
}

} // namespace

// Rewrites the key in place, so the input receives the changed character: typing "My Report_2"
// leaves "myreport-2".
bool DashPublishPPGData::ValidateInputKey(unsigned int& c)
{
    // Key codes such as 257 (Enter) and 259 (Backspace) arrive here too; the last line would
    // refuse them and the field could not be edited.
    if (c >= 256)
        return true;
    if (c >= 'A' && c <= 'Z') {
        c = c - 'A' + 'a';
        return true;
    }
    if (c == '_') {
        c = '-';
        return true;
    }
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

// Shown to the user as the rule of ValidateInputKey, so the two have to change together. The
// escapes are the UTF-8 bytes of two letters with code points 228 and 233, both below 256 and
// therefore refused.
const char* const DashPublishPPGData::kNameRule =
    "Typed capitals become lower case and \"_\" becomes \"-\"; spaces, other punctuation and accented Latin "
    "letters (such as \"\xC3\xA4\" or \"\xC3\xA9\") are left out.";

std::string DashPublishPPGData::NameNote(const std::string& name)
{
    const std::string rule = kNameRule;
    return name.empty() ? rule : "Publishes as \"" + name + "\". " + rule;
}

// The comparison is exact, and a later duplicate wins: for "a" in {"a", "b", "a"} the result is 2.
int DashPublishPPGData::ListedAs(const std::string& name) const
{
    int listed = -1;
    for (size_t i = 0; i < groupDashboards.size(); ++i)
        if (groupDashboards[i] == name)
            listed = int(i);
    return listed;
}

void DashPublishPPGData::ShowNameNote()
{
    if (!nameNote)
        return;
    // Draw calls this every frame, so a new layout is requested only when the text really differs.
    const std::string text = NameNote(saveAsName);
    if (text != nameNote->text) {
        nameNote->text = text;
        nameNote->RequestUpdate();
    }
}

void OpenDashPublishPPG(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    const ChartSConfig* config = sheets ? sheets->GetHSheetP(sheet) : nullptr;
    if (!config || !config->IsDashboard() || GetPpgIndex(kPublishPage) >= 0)
        return;
    // The sheet name is captured by value because the list arrives after this call has returned.
    RequestDashGroups(kPublishPoll, true, kPublishRefusal,
                      [sheet](DashGroups list) { CreateDashPublishPPG(sheet, std::move(list)); });
}

void CreateDashPublishPPG(const std::string& sheet, DashGroups list)
{
    // Checked a second time: the page may have been opened while the list was on its way.
    if (!PPGM() || GetPpgIndex(kPublishPage) >= 0)
        return;
    auto* d = new DashPublishPPGData;
    d->TakeGroups(std::move(list));
    PropertyPage& page = AddDashListPage(kPublishPage, d, &InitDashPublishPPG, &ExitDashPublishPPG,
                                         &DrawDashPublishPPG, &UpdateDashPublishPPG);
    page.subject = sheet;
    page.nameSuffix = ": " + sheet;

    // The last publish is offered again for its own sheet only.
    PublishNames& last = PublishState();
    // Another sheet wipes the remembered names, so going back to the earlier sheet later starts
    // from the first group as well.
    if (last.PublishSheet != sheet) {
        last = PublishNames{};
        d->ShowGroup(0);
        return;
    }
    const auto found = std::find(d->groups.begin(), d->groups.end(), last.PublishGroup);
    if (found == d->groups.end()) {
        d->ShowGroup(0);
        return;
    }
    // Init reads this index for the combo and the remembered name, so it has to be set before the
    // form is first built. With groups {"ops", "sales"} and "sales" remembered it is 1.
    d->restoreGroup = int(found - d->groups.begin());
    d->ShowGroup(d->restoreGroup);
}

void InitDashPublishPPG(PropertyPage& page)
{
    DashPublishPPGData* d = PublishDataOf(page);
    if (!d)
        return;
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = "20";
    form->paddingTopText = form->paddingBottomText = "15";
    AddGroupCombo(*form, *d, kPublishFocus, d->restoreGroup != -1 ? d->restoreGroup : 0);
    UILib::AddSpacer(*form, "12");
    AddDashList(*form, *d);
    // The remembered name comes back only if the group still lists it; otherwise no dashboard is
    // selected here.
    if (d->restoreGroup != -1) {
        const std::string& remembered = PublishState().PublishName;
        for (size_t i = 0; i < d->groupDashboards.size(); ++i)
            if (d->groupDashboards[i] == remembered) {
                d->Select(int(i));
                // Both strings are set together: Draw takes a difference between them for typing
                // and would drop the selection.
                d->lastSaveAsName = d->saveAsName = remembered;
                break;
            }
    }
    UILib::AddSpacer(*form, "12");
    UILib::UIFormLabeledTextInput* saveAs = UILib::AddLabeledTextInput(*form, d->saveAsName, "Save As:");
    saveAs->heightText = "25";
    saveAs->label.format.fontIndex = BaseFontB();
    saveAs->label.align = {0.0f, 0.5f};
    saveAs->label.marginRightText = "5";
    saveAs->inner.fillWeight = 1.0f;
    saveAs->inner.format.outlineWidth = 1.0f;
    saveAs->inner.format.outlineColour = 0xABABAB;
    // These handlers keep the raw data pointer, so the data must live at least as long as the
    // form.
    saveAs->inner.EnterFocus = [d] { return d->EnterSaveAsFocus(); };
    saveAs->inner.ExitFocus = [d](bool commit) { return d->ExitSaveAsFocus(commit); };
    saveAs->inner.ValidateKey = &DashPublishPPGData::ValidateInputKey;
    d->saveAsInput = &saveAs->inner;
    UILib::AddSpacer(*form, "4");
    d->nameNote = UILib::AddText(*form, std::string());
    d->nameNote->format.textColour = 0x555555;
    d->nameNote->WrapWords();
    // Fills the text added empty above; it needs nameNote to be set already.
    d->ShowNameNote();
    UILib::AddSpacer(*form, "12");
    AddDashButtonRow(*form, d->publishPressed, "PUBLISH", d->cancelPressed);
    // Spent now, so a later rebuild of the form does not select the remembered dashboard again.
    d->restoreGroup = -1;
    form->RequestUpdate();
}

void DrawDashPublishPPG(PropertyPage& page, float, float)
{
    DashPublishPPGData* d = PublishDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    DrawPageForm(page, kPublishFocus);
    // A changed group gives the page a new form, so the rest of this frame is skipped.
    if (RebuildOnGroupChange(page, *d))
        return;
    d->ShowNameNote();
    // While the input has the focus its live text is read each frame, and the return below leaves
    // buttons and list clicks for a frame after the focus has gone.
    if (d->saveAsFocused) {
        d->saveAsName = d->saveAsInput->map.GetText();
        if (d->saveAsName != d->lastSaveAsName) {
            // An edited name no longer stands for the selected dashboard; if it matches a listed
            // one, the code at the end selects that after the focus has left.
            d->Select(-1);
            d->lastSaveAsName = d->saveAsName;
            d->ShowNameNote();
        }
        return;
    }
    if (d->cancelPressed)
        return CloseDashListPage(kPublishPage);
    if (d->publishPressed) {
        const int group = d->ChosenGroup();
        if (group < 0)
            return;
        // A name typed over one of the group's dashboards replaces it: the
        // press that leaves the input comes before any frame that could have
        // matched the name, so it is matched here, and the question is asked.
        if (d->selectedDash == -1) {
            const int listed = d->ListedAs(d->saveAsName);
            if (listed < 0)
                return Publish(page.subject, d->saveAsName, d->groups[size_t(group)]);
            // Selecting the match shows in the list which dashboard the question is about.
            d->Select(listed);
            d->lastSaveAsName = d->saveAsName;
            d->ShowNameNote();
        }
        if (AppCore::AppDataIO* hub = AppCore::ADIO) {
            hub->ErrorTitle = "Warning";
            hub->ErrorText = "Dashboard already exists. Would you like to overwrite?";
            // The sheet, name and group travel with the question, so a confirmation publishes
            // exactly what was asked about, whatever the form holds by then.
            hub->ErrorMessage =
                AppCore::AppMessage{"PPG", "DashPublishOverwrite", {page.subject, d->saveAsName, d->groups[size_t(group)]}};
        }
        if (FocusManager* focus = FM())
            focus->SetFocus(30, "DashPublishOverwrite");
        return;
    }
    // A click in the list goes before the typed name. Taking a dashboard copies its name into the
    // field, so the next publish asks before overwriting it.
    int taken = d->ClickedDash();
    if (taken < 0)
        taken = d->ListedAs(d->saveAsName);
    if (taken < 0 || taken == d->selectedDash)
        return;
    d->Select(taken);
    d->lastSaveAsName = d->saveAsName = d->groupDashboards[size_t(taken)];
    d->ShowNameNote();
}

int UpdateDashPublishPPG(PropertyPage& page, std::string message, std::vector<std::string> arguments)
{
    if (message == "DashPublishOverwrite") {
        // An answer for a sheet other than the page's publishes nothing.
        if (arguments.size() >= 3 && arguments[0] == page.subject)
            Publish(arguments[0], arguments[1], arguments[2]);
        return 2;
    }
    if (message == "DeleteSheet") {
        if (!arguments.empty() && arguments[0] == page.subject)
            CloseDashListPage(kPublishPage);
        return 1;
    }
    if (message == "RenameSheet") {
        if (arguments.size() >= 2 && arguments[0] == page.subject) {
            // The page follows its sheet to the new name. An overwrite question still naming the
            // old one no longer matches the subject.
            page.subject = arguments[1];
            page.nameSuffix = ": " + arguments[1];
        }
        return 1;
    }
    return 0;
}

void ExitDashPublishPPG(PropertyPage& page) { ExitDashListPage(page); }

} // namespace Blocks
