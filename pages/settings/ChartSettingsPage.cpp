/*
 * Builds, polls and tears down one floating page that edits the selected chart sheet's records in
 * place. Opening stores the sheet, its prefix, category and type in the page's stringValues, and
 * the last two pick a row of the kinds table whose hooks and flags decide the sections. Init puts
 * the shared data at the front of the data stack before any section is built, since hooks and
 * sections find it there. Widgets write straight into the records, so the draw pass looks for
 * flipped flags and handled events and asks the chart to save. Messages about sheets retarget,
 * rebuild or close the page.
 */
#include "pages/settings/ChartSettingsPage.h"

#include <algorithm>
#include <map>
#include <utility>

#include "app/user_AppDataIO.h"
#include "charts/base/CLO_Base.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/settings/ChartSettingsBar.h"
#include "pages/settings/ChartSettingsBubble.h"
#include "pages/settings/ChartSettingsDash.h"
#include "pages/settings/ChartSettingsDiagrams.h"
#include "pages/settings/ChartSettingsGeo2D.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "pages/settings/ChartSettingsLinePie.h"
#include "pages/settings/ChartSettingsRows.h"
#include "pages/settings/ChartSettingsScatter.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

namespace {

// The page is added and looked up under this name, which is what keeps a second one from opening.
const char* const kChartSettingsName = "Chart Settings";
const char* const kChartSettingsFocus = "ChartSettingsPPG";
constexpr float kChartSettingsWidth = 300.0f;
const char* const kSectionMargin = "15";
constexpr float kSectionSpacer = 9.0f;

// Which sections each chart kind gets. A kind whose own section is not
// built yet has no hooks: the page shows only the shared sections.
const ChartSettingsKind kChartSettingsKinds[] = {
    {"Chart", "Bar", &h_InitChartSettingsPPG_Bar, &h_EventsChartSettingsPPG_Bar, &h_UpdateChartSettingsPPG_Bar, true,
     true, true},
    {"Chart", "Pie", &h_InitChartSettingsPPG_Pie, &h_EventsChartSettingsPPG_Pie, nullptr, true, true, false},
    {"Canvas", "ScatterPlot", &h_InitChartSettingsPPG_ScatterPlot, &h_EventsChartSettingsPPG_ScatterPlot, nullptr,
     true, true, true},
    // The scatter section's rows do not fit the 3-D layout (its Z axis and grid).
    {"Canvas", "ScatterPlot3D", nullptr, nullptr, nullptr, true, true, true},
    {"Canvas", "LinePlot", &h_InitChartSettingsPPG_LinePlot, &h_EventsChartSettingsPPG_LinePlot, nullptr, true, true,
     true},
    {"Canvas", "BubblePlot", &h_InitChartSettingsPPG_BubblePlot, &h_EventsChartSettingsPPG_BubblePlot, nullptr, true,
     true, true},
    {"Canvas", "Venn", &h_InitChartSettingsPPG_Venn, &h_EventsChartSettingsPPG_Venn, nullptr, true, true, true},
    {"Canvas", "WordCloud", &h_InitChartSettingsPPG_WordCloud, &h_EventsChartSettingsPPG_WordCloud, nullptr, true,
     false, true},
    {"Canvas", "Geo2D", &h_InitChartSettingsPPG_Geo2D, &h_EventsChartSettingsPPG_Geo2D, &h_UpdateChartSettingsPPG_Geo2D,
     false, false, true},
    {"Canvas", "Dashboard", &h_InitChartSettingsPPG_Dash, &h_EventsChartSettingsPPG_Dash, &h_UpdateChartSettingsPPG_Dash,
     false, false, false},
};

// stringValues holds sheet, prefix, category and type in that order, so the size is checked before
// slots 2 and 3 are read.
bool IsDashboardPage(const PropertyPage& page)
{
    return page.stringValues.size() >= 4 && page.stringValues[2] == "Canvas" && page.stringValues[3] == "Dashboard";
}

// Returns a reference, so a page without values needs a string that outlives the call; hence the
// static. Otherwise the reference points into stringValues and goes stale once SetSubject assigns
// a new list.
const std::string& PageSheet(const PropertyPage& page)
{
    static const std::string none;
    return page.stringValues.empty() ? none : page.stringValues[0];
}

// Null means the pair is missing or names no row; the page then keeps an empty form and polls no
// sections.
const ChartSettingsKind* KindOf(const PropertyPage& page)
{
    if (page.stringValues.size() < 4)
        return nullptr;
    return FindChartSettingsKind(page.stringValues[2], page.stringValues[3]);
}

// The bar chart drawn by the GPU chart renderer has no chart-area section.
bool HasLayoutSection(PropertyPage& page, const ChartSettingsKind& kind)
{
    if (!kind.layout)
        return false;
    // For a bar chart the table's flag is not enough: the chart's VUIDraw must also be 0. Without
    // data or a chart the answer is yes, and the layout functions then return early because they
    // find no ChartLayout.
    if (std::string(kind.type) == "Bar") {
        ChartSettingsPPGData* d = ChartSettingsDataOf(page);
        return !d || !d->Chart || d->Chart->VUIDraw == 0;
    }
    return true;
}

// The stack holds void pointers, so an entry must have been stored as a ChartSettingsPPGData_Base
// pointer; the cast back and the virtual destructor then free the whole object.
void DeleteDataStack(PropertyPage& page)
{
    for (void* entry : page.dataStack)
        delete static_cast<ChartSettingsPPGData_Base*>(entry);
    // Emptying the stack makes ChartSettingsDataOf return null, and a second call finds nothing to
    // delete.
    page.dataStack.clear();
}

// Points the page at a sheet without touching the form, so a caller with a form already built must
// follow with a remake. A sheet without a chart configuration leaves category and type empty, and
// KindOf then finds no row. For a bar chart S1 with prefix Chart the values become S1, Chart,
// Chart, Bar and the suffix reads ": Bar".
void SetSubject(PropertyPage& page, const std::string& sheet, const std::string& prefix)
{
    SheetManager* sheets = SMGR();
    const ChartSConfig* config = sheets ? sheets->GetHSheetP(sheet) : nullptr;
    page.stringValues = {sheet, prefix, config ? config->Category : std::string(),
                         config ? config->Type : std::string()};
    page.nameSuffix = ": " + page.stringValues[3];
}

// Sub pages go first, while the page they belong to still exists. RemovePPG takes the page out of
// the manager, so callers return without using it again.
void CloseChartSettingsPage(PropertyPage& page)
{
    CloseSubPages(page);
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

// A chart record was edited: the chart saves at its next quiet frame.
bool Saved(ChartSettingsPPGData& d)
{
    if (d.Chart)
        d.Chart->SaveChart(false);
    // The fixed true lets an event function save and report the frame as handled in one return
    // statement.
    return true;
}

// The header goes into the form and into d.Headers. A remake reads open states from that list and
// title presses are matched against it, so a header missing from it takes part in neither. The
// spacer sits under the header and folds with the section.
UILib::UIFormCollapserButton* SectionHeader(PropertyPage& page, ChartSettingsPPGData& d, const std::string& title)
{
    UILib::UIFormCollapserButton* header = AddChartSettingsPPGHeader(page.form, title);
    d.Headers.push_back(header);
    header->AddItem(UILib::AddSpacer(*page.form, kSectionSpacer));
    return header;
}

// A flag of the record flipped by its check box since last seen.
bool Flipped(bool now, bool& last)
{
    // The check box writes the record itself, so comparing with the last seen value is how a
    // change is noticed. With last false and now true this returns true and stores true; the next
    // frame returns false. The last value has to start as the record's own, or a flag that begins
    // ticked counts as an edit on the first frame.
    if (now == last)
        return false;
    last = now;
    return true;
}

} // namespace

// The three pointers are set together and lead into the pane's layout, which keeps ownership. They
// are valid only while that layout lives, so page data must be built again when the layout is
// replaced.
ChartSettingsPPGData::ChartSettingsPPGData(const std::string& sheetName)
{
    AppCore::ChartSheet* pane = AppCore::ChartSheet::GetChartSheetPtr(sheetName, true);
    if (pane && pane->Layout) {
        Chart = pane->Layout.get();
        ChartLegend = &Chart->Details.Legend;
        ChartLayout = &Chart->Details.Layout;
    }
}

// Both strings must match exactly, case included: Canvas with LinePlot finds a row, Chart with
// LinePlot does not. The result points into the constant table and is not to be freed.
const ChartSettingsKind* FindChartSettingsKind(const std::string& category, const std::string& type)
{
    for (const ChartSettingsKind& kind : kChartSettingsKinds)
        if (category == kind.category && type == kind.type)
            return &kind;
    return nullptr;
}

// Relies on the shared data being pushed first; a kind's hook may stack its own entries behind it.
ChartSettingsPPGData* ChartSettingsDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<ChartSettingsPPGData*>(page.dataStack.front());
}

void OpenChartSettingsPPG()
{
    PPGManager* manager = PPGM();
    SheetManager* sheets = SMGR();
    if (!manager || !sheets || GetPpgIndex(kChartSettingsName) >= 0)
        return;
    // The first entry is the sheet and the second its prefix, so a shorter list gives the page no
    // subject.
    const std::vector<std::string> selected = sheets->GetSelectedPane();
    if (selected.size() < 2 || !sheets->GetHSheetP(selected[0]))
        return;
    // The page hugs the right edge with a gap of 5 and leaves 30 free below it. In a 1920 by 1080
    // window it starts at 1615, 61 and measures 300 by 989; in a window 320 wide the computed 15
    // is raised to 50.
    const glm::vec2 window = PageWindowSize();
    PropertyPage& page = manager->AddPPG(kChartSettingsName, true,
                                         {std::max(50.0f, window.x - kChartSettingsWidth - 5.0f), 61.0f},
                                         {kChartSettingsWidth, window.y - 91.0f});
    // The form is not built here; that is left to the init function, which reads the subject set
    // below.
    page.InitFunction = &InitChartSettingsPPG;
    page.ExitFunction = &ExitChartSettingsPPG;
    page.DrawFunction = &DrawChartSettingsPPG;
    page.UpdateFunction = &UpdateChartSettingsPPG;
    page.dataStack.clear();
    SetSubject(page, selected[0], selected[1]);
}

void InitChartSettingsPPG(PropertyPage& page)
{
    // The shared data must be on the stack before a hook runs, because sections reach it through
    // ChartSettingsDataOf. The cast to the base matches the one DeleteDataStack makes when it
    // takes the pointer back from void.
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(new ChartSettingsPPGData(PageSheet(page))));
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingLeftText = form->paddingRightText = form->paddingBottomText = "1";
    form->paddingTopText = "0";
    const ChartSettingsKind* kind = KindOf(page);
    // An unknown kind keeps its empty form, and the data stays on the stack for the exit function
    // to free.
    if (!kind)
        return;
    if (IsDashboardPage(page))
        page.title = "Dashboard Settings";
    // The kind's own section comes first on the form. Its hook also runs before the layout
    // section, so it can still change ShowChartBorder, ShowChartFill or ShowBkgdAlpha, which that
    // section reads while building.
    if (kind->init)
        kind->init(page);
    if (kind->title)
        h_InitChartSettingsPPG_Title(page);
    if (kind->legend)
        h_InitChartSettingsPPG_Legend(page);
    if (HasLayoutSection(page, *kind))
        h_InitChartSettingsPPG_Layout(page);
}

// Notes the open states and scroll, frees form and data, runs init again and then puts the state
// back. Pointers into the old form or data are dead after the deletes, so the data is fetched
// afresh. With keepState, a Legend section left open and a scroll of 120 both return, while a
// section new to the form keeps the state its init gave it.
void RemakeChartSettingsPPG(PropertyPage& page, bool keepState)
{
    ChartSettingsPPGData* d = ChartSettingsDataOf(page);
    if (!d)
        return;
    // States are copied by title because the headers die with the form. Two sections with the same
    // title share one entry, and the later one's state wins.
    std::map<std::string, bool> open;
    float scroll = 0.0f;
    if (keepState) {
        // A header's button carries its section's title.
        for (const UILib::UIFormCollapserButton* header : d->Headers)
            open[header->itemName] = header->open;
        if (page.form)
            scroll = page.form->scroll;
    }
    // The form goes before the data, because its widgets were made from the chips, sliders and
    // buttons stored there.
    page.DeletePPGForm();
    DeleteDataStack(page);
    InitChartSettingsPPG(page);
    CloseSubPages(page);
    if (!keepState)
        return;
    if (ChartSettingsPPGData* fresh = ChartSettingsDataOf(page))
        for (UILib::UIFormCollapserButton* header : fresh->Headers) {
            const auto found = open.find(header->itemName);
            if (found != open.end())
                header->SetState(found->second, false);
        }
    if (page.form)
        page.form->scroll = scroll;
}

namespace {

// The header row (a form of its own) that holds the button, at any depth.
UILib::UIForm* HeaderRowOf(UILib::UIForm& form, const UILib::UIFormItem* button)
{
    // Searches depth first and checks a row's own items before its nested forms, so the result is
    // the form that directly holds the button. Null when no row does.
    for (UILib::UIFormItem* item : form.items) {
        auto* row = dynamic_cast<UILib::UIForm*>(item);
        if (!row)
            continue;
        if (std::find(row->items.begin(), row->items.end(), button) != row->items.end())
            return row;
        if (UILib::UIForm* found = HeaderRowOf(*row, button))
            return found;
    }
    return nullptr;
}

// A press on a section's title opens or closes the section as a press on its
// triangle does: the title is what a user reads and aims at.
void ToggleSectionsPressedOnTheirTitle(PropertyPage& page, ChartSettingsPPGData& d)
{
    // A blocked click, no new press or a pointer outside the form leaves the sections as they are.
    if (page.clickBlocked || !UILib::DragStart() || !page.form || !page.form->hovered)
        return;
    for (UILib::UIFormCollapserButton* header : d.Headers) {
        // Over the triangle the button has toggled itself.
        if (!header || header->mouseState != 0)
            continue;
        if (UILib::UIForm* row = HeaderRowOf(*page.form, header); row && row->hovered && !row->collapse) {
            header->ToggleState();
            // One press toggles at most one section.
            return;
        }
    }
}

} // namespace

// Draws first and then polls in form order: the kind's own section, title, legend, chart area. An
// events function that returns true ends the polling, and the sections after it wait for the next
// frame.
void DrawChartSettingsPPG(PropertyPage& page, float, float)
{
    if (!page.form)
        return;
    DrawPageForm(page, kChartSettingsFocus);
    if (ChartSettingsPPGData* d = ChartSettingsDataOf(page))
        ToggleSectionsPressedOnTheirTitle(page, *d);
    const ChartSettingsKind* kind = KindOf(page);
    if (!kind || !ChartSettingsDataOf(page))
        return;
    if (kind->events && kind->events(page))
        return;
    if (IsDashboardPage(page))
        return;
    if (kind->title && h_EventsChartSettingsPPG_Title(page))
        return;
    if (kind->legend && h_EventsChartSettingsPPG_Legend(page))
        return;
    if (HasLayoutSection(page, *kind))
        h_EventsChartSettingsPPG_Layout(page);
}

// Returns 1 for a message the page recognises and 0 otherwise, except where a kind's hook supplies
// the result. A call without arguments gives 0 before the message is looked at, so args[0] can be
// read below without another check.
int UpdateChartSettingsPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    if (args.empty())
        return 0;
    if (message == "Close") {
        CloseSubPages(page);
        return 1;
    }
    // A dashboard hands everything but Close to its own hook, so none of the sheet handling below
    // applies to it.
    if (IsDashboardPage(page)) {
        const ChartSettingsKind* kind = KindOf(page);
        return kind && kind->update ? kind->update(page, message, args) : 0;
    }
    const std::string& sheet = PageSheet(page);
    if (message == "DispatchSheetSelection") {
        // Selecting the sheet already on show must not rebuild, since that would lose the open
        // sections and the scroll position.
        if (args[0] == sheet)
            return 1;
        // With S1 on show, the arguments S2 and Chart move the page to S2 with fresh sections; S2
        // with another prefix closes it.
        if (args.size() >= 2 && args[1] == "Chart") {
            // The name in sheet refers into stringValues, which SetSubject replaces, so it must
            // not be read after this call.
            SetSubject(page, args[0], args[1]);
            RemakeChartSettingsPPG(page, false);
        } else {
            CloseChartSettingsPage(page);
        }
        return 1;
    }
    if (message == "DeleteSheet") {
        if (args[0] == sheet)
            CloseChartSettingsPage(page);
        return 1;
    }
    if (message == "RenameSheet") {
        // Just the stored name changes. Form and data point at the chart's records rather than at
        // its name, so they stay, and later messages are matched against the new name.
        if (args.size() >= 2 && args[0] == sheet && !page.stringValues.empty())
            page.stringValues[0] = args[1];
        return 1;
    }
    if (message == "UpdateChart") {
        // UpdateChart and DataChange carry the sheet name in the second argument, unlike the sheet
        // messages above, which carry it in the first.
        if (args.size() >= 2 && args[1] == sheet) {
            const ChartSettingsKind* kind = KindOf(page);
            if (kind && kind->update)
                return kind->update(page, message, args);
        }
        return 1;
    }
    if (message == "DataChange") {
        // The form is made again rather than patched, with open sections and scroll kept for the
        // user.
        if (args.size() >= 2 && !sheet.empty() && args[1] == sheet)
            RemakeChartSettingsPPG(page, true);
        return 1;
    }
    return 0;
}

// Same order as a remake: the form first, then the data its widgets were made from.
void ExitChartSettingsPPG(PropertyPage& page)
{
    page.DeletePPGForm();
    DeleteDataStack(page);
}

// ---- Shared sections ---------------------------------------------------------------------

namespace {

// Rows of a shared section: each batch of appended items goes under the
// section's header and, when given, under a switch or sub-group.
class SharedSectionRows {
public:
    // SectionHeader has already put the header and its spacer into the form, so the mark in rows
    // starts behind both and the header is not filed under itself.
    SharedSectionRows(UILib::UIForm& form, UILib::UIFormCollapserButton* header) : rows(form), header(header) {}
    void Spacer()
    {
        rows.Spacer();
        Put();
    }
    // The items appended since the last call go under the open switch or
    // sub-group, else under the header. A switch is itself under the header,
    // so its rows fold with the section and still follow the switch when
    // the section opens again.
    void Put() { rows.Into({group ? group : header}); }
    void Check(bool& flag, const std::string& label)
    {
        // Dropping the group first puts this box directly under the header, even after a switch or
        // sub-group.
        group = nullptr;
        AddChartSettingsCheckBox(rows.form, flag, label, kSectionMargin, nullptr);
        Put();
        Spacer();
    }
    // A switch whose following rows show only while it is ticked; the
    // chip's sliders are locked while it is not.
    void Switch(bool& flag, const std::string& label, ChipWithSliders& chip)
    {
        // The box itself belongs under the header, so the group becomes its inner collapser only
        // after Put. Set earlier, the switch would be filed inside itself.
        group = nullptr;
        UILib::UIFormLabeledCollapserCheckBox* box = AddChartSettingsSwitch(rows.form, flag, label);
        Put();
        Spacer();
        group = &box->inner;
        *chip.sliders.lock = !flag;
    }
    // A button whose following rows show while it is open.
    void SubGroup(const std::string& label)
    {
        group = nullptr;
        UILib::UIFormLabeledCollapserButton* button =
            UILib::AddLabeledCollapserButton(rows.form, 10.0f, 5.0f, rows.form.updateRequested, label);
        button->heightText = "20";
        button->placement = UILib::UIFormLabeledItem::LabelRight;
        button->inner.marginRightText = "3";
        button->label.align = {0.0f, 0.5f};
        button->marginLeftText = button->marginRightText = kSectionMargin;
        Put();
        group = &button->inner;
        subGroups.push_back(&button->inner);
    }
    // The chip gets a pointer to the record's colour, so the record must outlive the form.
    void Chip(ChipWithSliders& chip, int& colour, const std::string& label)
    {
        UILib::UIFormItem* item = chip.chip.MakeColorChip(rows.form, &colour, label, "40", "22");
        item->marginLeftText = item->marginRightText = kSectionMargin;
        Put();
        Spacer();
    }
    // Edits the record's value between 0 and high. No spacer follows, so sliders added in a row
    // get no extra gap.
    void Slider(LabeledSliderSet& set, const std::string& label, float& value, float high)
    {
        set.MakeSlider(rows.form, label, value, {0.0f, high}, kSectionMargin);
        Put();
    }
    void Fonts(BIUButtons& biu, FontOptions& font)
    {
        biu.MakeButtons(rows.form, {&font.Bold, &font.Italic, &font.Underline}, kSectionMargin);
        Put();
        Spacer();
    }
    // Sub-groups start closed; then the section closes.
    void Close()
    {
        for (UILib::UIFormCollapser* button : subGroups)
            button->SetState(false, false);
        header->SetState(false, false);
    }

private:
    ChartSettingsRows rows;
    UILib::UIFormCollapserButton* header;
    // Null means that rows go directly under the header.
    UILib::UIFormCollapser* group = nullptr;
    std::vector<UILib::UIFormCollapser*> subGroups;
};

// A flipped switch locks or frees its chip's sliders with it.
bool SwitchFlipped(bool now, bool& last, ChipWithSliders& chip)
{
    // The lock is the inverse of the flag: unticking Fill makes now false and the lock true.
    // Switch sets up the same relation when the form is built, so only a change needs work here.
    if (!Flipped(now, last))
        return false;
    *chip.sliders.lock = !now;
    return true;
}

// The first widget that handled an event ends the frame's checks; an edit
// made through it saves the chart.
bool SharedWidgetsDone(ChartSettingsPPGData& d, bool handled, bool changed)
{
    // A handled event that changed nothing still ends the checks but does not save.
    if (!handled && !changed)
        return false;
    if (changed)
        Saved(d);
    return true;
}

} // namespace

// Without a chart no header is made and TitleOpen stays null, which the events function takes to
// mean that the section was not built.
void h_InitChartSettingsPPG_Title(PropertyPage& page)
{
    ChartSettingsPPGData* d = ChartSettingsDataOf(page);
    if (!d || !d->Chart)
        return;
    ChartBase& chart = d->Chart->Details;
    UILib::UIFormCollapserButton* header = SectionHeader(page, *d, "Title ");
    d->TitleOpen = &header->open;
    SharedSectionRows rows(*page.form, header);
    d->LastShowTitle = chart.ShowTitle;
    rows.Check(chart.ShowTitle, "Show Title");
    rows.Chip(d->TitleFontChip, chart.TitleFont.Color, "Font Color");
    rows.Fonts(d->TitleBIU, chart.TitleFont);
    rows.Slider(d->TitleFontChip.sliders, "Font Size", chart.TitleFont.Size, 100.0f);
    rows.Close();
}

bool h_EventsChartSettingsPPG_Title(PropertyPage& page)
{
    ChartSettingsPPGData* d = ChartSettingsDataOf(page);
    if (!d || !d->Chart || !d->TitleOpen)
        return false;
    if (Flipped(d->Chart->Details.ShowTitle, d->LastShowTitle))
        return Saved(*d);
    bool changed = false;
    // The buttons are not asked once the chip has handled an event, so one widget at most answers
    // in a frame.
    const bool handled =
        d->TitleFontChip.CheckAllEvents(page, changed, "Chart Title") || d->TitleBIU.CheckEvents(page, changed);
    return SharedWidgetsDone(*d, handled, changed);
}

// The order of calls is the structure of the section: rows land under the switch or sub-group
// opened last, and opening another ends the one before. Close has to come last, when all
// sub-groups are known.
void h_InitChartSettingsPPG_Legend(PropertyPage& page)
{
    ChartSettingsPPGData* d = ChartSettingsDataOf(page);
    if (!d || !d->ChartLegend)
        return;
    LegendOptions& legend = *d->ChartLegend;
    UILib::UIFormCollapserButton* header = SectionHeader(page, *d, "Legend ");
    d->LegendOpen = &header->open;
    SharedSectionRows rows(*page.form, header);
    d->LastShowLegend = legend.Show;
    rows.Check(legend.Show, "Show Legend");

    d->LastLegendBorder = legend.HasBorder;
    rows.Switch(legend.HasBorder, "Border", d->LegendBorderChip);
    rows.Chip(d->LegendBorderChip, legend.Border.Color, "Border Color");
    rows.Slider(d->LegendBorderChip.sliders, "Line Size", legend.Border.Size, 10.0f);
    rows.Slider(d->LegendBorderChip.sliders, "Line Alpha", legend.Border.Alpha, 1.0f);

    d->LastLegendFill = legend.HasFill;
    rows.Switch(legend.HasFill, "Fill", d->LegendFillChip);
    rows.Chip(d->LegendFillChip, legend.Fill.Color, "Fill Color");
    rows.Slider(d->LegendFillChip.sliders, "Fill Alpha", legend.Fill.Alpha, 1.0f);

    rows.SubGroup("Font Options");
    rows.Spacer();
    rows.Chip(d->LegendFontChip, legend.Font.Color, "Font Color");
    rows.Fonts(d->LegendBIU, legend.Font);
    rows.Slider(d->LegendFontChip.sliders, "Font Size", legend.Font.Size, 100.0f);

    rows.SubGroup("Color Chip Options");
    rows.Spacer();
    rows.Slider(d->LegendChipSliders, "Chip Size", legend.ChipSize, 10.0f);
    rows.Slider(d->LegendChipSliders, "Chip Spacing", legend.ChipSpacing, 100.0f);
    rows.Close();
}

bool h_EventsChartSettingsPPG_Legend(PropertyPage& page)
{
    ChartSettingsPPGData* d = ChartSettingsDataOf(page);
    if (!d || !d->ChartLegend || !d->LegendOpen)
        return false;
    const LegendOptions& legend = *d->ChartLegend;
    // The tests stop at the first flip. A second flag changed in the same frame keeps its old last
    // value and is caught on the next one.
    if (Flipped(legend.Show, d->LastShowLegend) ||
        SwitchFlipped(legend.HasBorder, d->LastLegendBorder, d->LegendBorderChip) ||
        SwitchFlipped(legend.HasFill, d->LastLegendFill, d->LegendFillChip))
        return Saved(*d);
    bool changed = false;
    const bool handled = d->LegendBorderChip.CheckAllEvents(page, changed, "Legend") ||
                         d->LegendFillChip.CheckAllEvents(page, changed, "Legend") ||
                         d->LegendFontChip.CheckAllEvents(page, changed, "Legend") ||
                         d->LegendChipSliders.CheckEvents(page, changed, "Legend", 0) ||
                         d->LegendBIU.CheckEvents(page, changed);
    return SharedWidgetsDone(*d, handled, changed);
}

void h_InitChartSettingsPPG_Layout(PropertyPage& page)
{
    ChartSettingsPPGData* d = ChartSettingsDataOf(page);
    if (!d || !d->ChartLayout)
        return;
    LayoutOptions& layout = *d->ChartLayout;
    UILib::UIFormCollapserButton* header = SectionHeader(page, *d, "Chart Area");
    d->LayoutOpen = &header->open;
    SharedSectionRows rows(*page.form, header);
    if (d->ShowChartBorder) {
        d->LastChartBorder = layout.HasChartBorder;
        rows.Switch(layout.HasChartBorder, "Chart Border", d->ChartBorderChip);
        rows.Chip(d->ChartBorderChip, layout.ChartBorder.Color, "Border Color");
        rows.Slider(d->ChartBorderChip.sliders, "Line Size", layout.ChartBorder.Size, 10.0f);
        rows.Slider(d->ChartBorderChip.sliders, "Line Alpha", layout.ChartBorder.Alpha, 1.0f);
    }
    if (d->ShowChartFill) {
        d->LastChartFill = layout.HasChartFill;
        rows.Switch(layout.HasChartFill, "Chart Fill", d->ChartFillChip);
        rows.Chip(d->ChartFillChip, layout.ChartFill.Color, "Fill Color");
        rows.Slider(d->ChartFillChip.sliders, "Fill Alpha", layout.ChartFill.Alpha, 1.0f);
    }
    d->LastBkgdFill = layout.HasBkgdFill;
    rows.Switch(layout.HasBkgdFill, "Background Fill", d->BkgdFillChip);
    rows.Chip(d->BkgdFillChip, layout.BkgdFill.Color, "Background Color");
    // When this row is left out, the events function sets the alpha itself.
    if (d->ShowBkgdAlpha)
        rows.Slider(d->BkgdFillChip.sliders, "Background Alpha", layout.BkgdFill.Alpha, 1.0f);
    rows.Close();
}

bool h_EventsChartSettingsPPG_Layout(PropertyPage& page)
{
    ChartSettingsPPGData* d = ChartSettingsDataOf(page);
    if (!d || !d->ChartLayout || !d->LayoutOpen)
        return false;
    LayoutOptions& layout = *d->ChartLayout;
    if (SwitchFlipped(layout.HasChartBorder, d->LastChartBorder, d->ChartBorderChip) ||
        SwitchFlipped(layout.HasChartFill, d->LastChartFill, d->ChartFillChip) ||
        SwitchFlipped(layout.HasBkgdFill, d->LastBkgdFill, d->BkgdFillChip)) {
        // A flipped switch also marks the layout as changed; the colour and slider edits further
        // down just save.
        if (d->Chart)
            d->Chart->LayoutChanged = true;
        return Saved(*d);
    }
    bool changed = false;
    bool handled = d->ChartBorderChip.CheckAllEvents(page, changed, "Chart Border") ||
                   d->ChartFillChip.CheckAllEvents(page, changed, "Chart Fill");
    // Asked only when neither chip above handled an event. It stands apart from them because of
    // the alpha step that follows.
    if (!handled && d->BkgdFillChip.CheckAllEvents(page, changed, "Background Fill")) {
        handled = true;
        // Without an alpha slider a picked background is opaque.
        if (!d->ShowBkgdAlpha)
            layout.BkgdFill.Alpha = 1.0f;
    }
    return SharedWidgetsDone(*d, handled, changed);
}

} // namespace Blocks
