// The "Add Tab" page.
#include "pages/dashboard/TabToDashPage.h"

#include <algorithm>
#include <utility>

#include "app/user_AppDataIO.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"

namespace Blocks {

// Lists the project's sheets by group in a small page and places the chosen one in one dashboard
// pane. Opening the page stores the dashboard and pane on it and hooks up its four page functions;
// the init function then builds the list, and the draw function turns click flags into a selection
// and finally an add. All state sits in one TabToDashPPGData on the page's data stack, whose
// names, kinds, buttons and click flags share one index. An add normally ends by removing the
// page, so that data must not be used after it.
const char* const kTabToDashPageName = "Add Tab";

namespace {

constexpr int kTabEntryFill = 0xD2E7FF;
constexpr int kTabEntryHover = 0xC7DCF4;

// Sets the normal and the hover fill together, so a selected entry keeps its blue tint under the
// pointer. The pressed fill is the same for both states and is set once when the entry is built.
void PaintEntry(UILib::UIFormTextButton& button, bool selected)
{
    button.format.fillColour = selected ? kTabEntryFill : 0xFFFFFF;
    button.format.fillAlpha = 1.0f;
    button.hoverFormat.fillColour = selected ? kTabEntryHover : 0xF4F5F6;
    button.hoverFormat.fillAlpha = 1.0f;
}

// Every kind other than 0 and 1 falls through to "Charts"; the list only ever holds 1, 0 and 3.
const char* GroupHeading(int kind) { return kind == 1 ? "Dataframes" : kind == 0 ? "Spreadsheets" : "Charts"; }

template <class Config>
std::vector<std::string> SortedNames(const std::vector<Config*>& configs, bool (*keep)(const Config&))
{
    // Null configs are skipped. The sort compares raw characters, so "Zeta" comes before "alpha".
    std::vector<std::string> names;
    for (const Config* config : configs)
        if (config && keep(*config))
            names.push_back(config->Name);
    std::sort(names.begin(), names.end());
    return names;
}

// What a drop can change: each pane's type and sheet.
std::vector<std::pair<std::string, std::string>> PaneContents(const CLO_Dashboard& dash)
{
    // The strings are copied, so a list taken before a drop keeps the old contents while the drop
    // rewrites the panes. Two lists compare pane by pane in order, and a different number of panes
    // also counts as a change.
    std::vector<std::pair<std::string, std::string>> out;
    for (const DPaneNode& pane : dash.PaneNodes)
        out.emplace_back(pane.Type, pane.Sheet);
    return out;
}

void CloseTabPage(PropertyPage& page)
{
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

// The add of the selected entry; the page closes unless nothing is selected.
void AddSelectedTab(PropertyPage& page, TabToDashPPGData& d)
{
    // With an empty project SelectedIndex is still 0, which is not below a size of 0, so "OK" does
    // nothing and the page stays open.
    if (d.SelectedIndex < 0 || d.SelectedIndex >= static_cast<int32_t>(d.SheetNames.size()))
        return;
    CLO_Dashboard* dash =
        page.subject.empty() || page.subjectIndex < 0 ? nullptr : CLO_Dashboard::GetPtr(page.subject);
    if (dash) {
        const std::string& name = d.SheetNames[size_t(d.SelectedIndex)];
        const int kind = d.SheetKinds[size_t(d.SelectedIndex)];
        // Kind 3 starts with an empty type and takes the chart's own Type below. If the chart can
        // no longer be found the type stays empty, and the drop is skipped.
        std::string type = kind == 1 ? "DataFrame" : kind == 0 ? "SpreadSheet" : "";
        if (kind == 3)
            if (SheetManager* sheets = SMGR())
                if (const ChartSConfig* chart = sheets->GetHSheetP(name))
                    type = chart->Type;
        // Saved and shown only when the drop changed the dashboard; a pane
        // outside the dashboard or a type it does not know closes the page
        // without effect, as the other failed adds do.
        const auto before = PaneContents(*dash);
        if (!type.empty())
            dash->ProcessTabDrop(name, page.subjectIndex, type);
        // Dropping the sheet a pane already shows, with the same type, leaves the contents equal,
        // so nothing is saved and the tab is not selected again.
        if (!type.empty() && PaneContents(*dash) != before) {
            dash->SaveChart(true);
            if (SheetManager* sheets = SMGR())
                sheets->SelectTabName(page.subject, -1);
        }
    }
    // Must stay last: name refers into d, and page.subject is still read above.
    CloseTabPage(page);
}

} // namespace

void OpenTabToDashPPG(std::string dashboardSheet, int paneIndex)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // A page that is already open is only raised; the dashboard and pane passed in are dropped.
    if (const int open = GetPpgIndex(kTabToDashPageName); open >= 0) {
        manager->MovePPGToTop(open);
        return;
    }
    const glm::vec2 window = PageWindowSize();
    // Centred, but at least 50 from the left and top: a 1200 x 800 window gives (400, 175), while
    // one 440 wide would give 20 and is held at 50.
    const glm::vec2 at{std::max(50.0f, (window.x - 400.0f) / 2.0f), std::max(50.0f, (window.y - 450.0f) / 2.0f)};
    PropertyPage& page = manager->AddPPG(kTabToDashPageName, true, at, {400.0f, 450.0f});
    page.subject = dashboardSheet;
    page.subjectIndex = paneIndex;
    page.minSize = {300.0f, 250.0f};
    page.InitFunction = &InitTabToDashPPG;
    page.ExitFunction = &ExitTabToDashPPG;
    page.DrawFunction = &DrawTabToDashPPG;
    page.UpdateFunction = &UpdateTabToDashPPG;
}

void InitTabToDashPPG(PropertyPage& page)
{
    auto* d = new TabToDashPPGData;
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    // Only the inner list scrolls, so the title and the "OK" button stay in view however many
    // sheets there are.
    form->scrollable = false;
    form->paddingLeftText = form->paddingRightText = "15";
    UILib::AddSpacer(*form, "15");
    UILib::UIFormHeader* header = UILib::AddHeader(*form, "Add Tab to Dashboard");
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 25.0f, true, false, font, scale);
    header->format.fontIndex = font;
    UILib::AddSpacer(*form, "6");
    UILib::AddText(*form, "Select a tab to add to the dashboard pane.")->WrapWords();
    UILib::AddSpacer(*form, "20");
    UILib::AddText(*form, "Select:")->align = {0.0f, 0.5f};
    UILib::AddSpacer(*form, "4");
    UILib::UIForm* list = form->AddForm(0);
    list->scrollable = true;
    list->borderWidth = 1.0f;
    list->borderColour = 0xDDDDDD;
    list->clipBorder = false;
    list->fillWeight = 1.0f;
    d->List = list;
    UILib::AddSpacer(*form, "20");
    UILib::UIForm* buttons = form->AddForm(1);
    buttons->heightText = "26";
    UILib::AddSpacer(*buttons, "");
    UILib::UIFormTextButton* ok = UILib::AddTextButton(*buttons, d->OkClicked, "OK");
    ok->widthText = "200";
    ok->cornerRadius = 4.0f;
    GetFontIndAndScale(0, 20.0f, true, false, font, scale);
    ok->format.fontIndex = font;
    ok->format.textColour = 0xFFFFFF;
    ok->format.outlineWidth = 0.0f;
    ok->format.fillColour = 0x0071BD;
    ok->hoverFormat.fillColour = ok->pressedFormat.fillColour = 0x369DE2;
    UILib::AddSpacer(*buttons, "");

    if (SheetManager* sheets = SMGR()) {
        // The order here is the order on the page, and it also decides the preselected entry,
        // which is the first data sheet if there is one. The config type is spelled out because it
        // cannot be deduced from a lambda passed as a function pointer.
        const std::pair<int, std::vector<std::string>> groups[] = {
            {1, SortedNames<DataSConfig>(sheets->DataSheets, [](const DataSConfig&) { return true; })},
            {0, SortedNames<WorkSConfig>(sheets->WorkSheets, [](const WorkSConfig&) { return true; })},
            {3, SortedNames<ChartSConfig>(sheets->ChartSheets,
                                          [](const ChartSConfig& c) { return c.Type != "Dashboard"; })}};
        for (const auto& [kind, names] : groups)
            for (const std::string& name : names) {
                d->SheetNames.push_back(name);
                d->SheetKinds.push_back(kind);
            }
    }
    // Allocated once at its final size before any button is made, since the buttons point into it;
    // growing it later would leave them dangling. make_unique starts every flag at false.
    d->SheetClicks = std::make_unique<bool[]>(d->SheetNames.size());
    for (size_t i = 0; i < d->SheetNames.size(); ++i) {
        // A heading goes in wherever the kind changes. Kinds 1, 1, 3 give "Dataframes" before
        // entry 0 and "Charts" before entry 2, and the empty spreadsheet group gets no heading.
        if (i == 0 || d->SheetKinds[i] != d->SheetKinds[i - 1]) {
            UILib::UIFormText* heading = UILib::AddText(*list, GroupHeading(d->SheetKinds[i]));
            heading->format.fontIndex = BaseFontB();
            heading->align = {0.0f, 0.5f};
            heading->paddingLeftText = "5";
        }
        UILib::UIFormTextButton* entry = UILib::AddTextButton(*list, d->SheetClicks[i], d->SheetNames[i]);
        entry->heightText = "20";
        entry->widthText = "100%";
        entry->paddingLeftText = "20";
        entry->format.fontIndex = BaseFont();
        entry->align = {0.0f, 0.5f};
        entry->format.outlineWidth = 0.0f;
        entry->pressedFormat.fillColour = 0xDBDDDE;
        // SelectedIndex starts at 0, so the first entry is shown as chosen and "OK" works without
        // a click.
        PaintEntry(*entry, static_cast<int32_t>(i) == d->SelectedIndex);
        d->SheetButtons.push_back(entry);
    }
    UILib::AddSpacer(*form, "20");
    form->UpdateDim(page.size.x, page.size.y - kPageTitleHeight);
    form->RequestUpdate();
}

void DrawTabToDashPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<TabToDashPPGData>(page);
    if (!d || !page.form)
        return;
    DrawPageForm(page, "TabToDashPPG");
    // A double click adds the entry it was made on. The flag lasts until
    // the mouse moves, so one made elsewhere (on "OK" of an earlier page at
    // the same spot) must not add a sheet the user never picked.
    if (UILib::DoubleClicked() && !page.clickBlocked && d->List && d->List->hovered) {
        // Clears the shared flag, so the same double click is not acted on again in a later frame
        // or by another page.
        UILib::UILibIS->doubleClicked = false;
        d->OkClicked = true;
    }
    if (d->OkClicked) {
        // Cleared before the add, because the add can return with the page still open and would
        // otherwise run again on the next frame.
        d->OkClicked = false;
        AddSelectedTab(page, *d);
        // The add may have removed the page, so d is not touched again in this call.
        return;
    }
    for (size_t i = 0; i < d->SheetNames.size(); ++i)
        if (d->SheetClicks[i]) {
            // The old entry is unpainted before the new one is painted, so clicking the entry that
            // is already selected leaves it highlighted.
            if (d->SelectedIndex >= 0 && d->SelectedIndex < static_cast<int32_t>(d->SheetButtons.size()))
                PaintEntry(*d->SheetButtons[size_t(d->SelectedIndex)], false);
            PaintEntry(*d->SheetButtons[i], true);
            d->SelectedIndex = static_cast<int32_t>(i);
        }
}

int UpdateTabToDashPPG(PropertyPage& page, std::string message, std::vector<std::string>)
{
    // The names were copied when the page was built and would go stale, so the page closes instead
    // of rebuilding its list. The arguments are not looked at: a change to any sheet is enough.
    if (message == "RenameSheet" || message == "DeleteSheet") {
        CloseSubPages(page);
        CloseTabPage(page);
    }
    return 0;
}

// The type given here must match the one InitTabToDashPPG put on the data stack.
void ExitTabToDashPPG(PropertyPage& page) { DeleteFormAndData<TabToDashPPGData>(page); }

} // namespace Blocks
