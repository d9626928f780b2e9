// The click-event sections of the pane editor's Layout tab: a data-frame
// pane's events (a column and an action each) and a map pane's drill-in
// events (a source data sheet, one of its columns and an action each).
#include <algorithm>
#include <string>
#include <vector>

#include "charts/base/CLO_Base.h"
#include "formula/parse/Coordinate.h"
#include "pages/dashboard/PaneEditorLayout.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"

namespace Blocks {

namespace {

// The next section number: wraps to 0 after the largest but one.
std::string NextSectionNumber(uint32_t& counter)
{
    // The text is taken before the counter moves: a counter of 0 gives "0" and becomes 1.
    const std::string text = std::to_string(counter);
    counter = counter >= 4294967294u ? 0u : counter + 1u;
    return text;
}

void StyleEventSection(UILib::UIForm& form)
{
    form.paddingLeftText = form.paddingRightText = form.paddingTopText = form.paddingBottomText = "5";
    form.marginBottomText = "5";
    form.direction = UILib::UIFormLeftToRight;
}

UILib::UIFormComboBox* EventCombo(UILib::UIForm& form, const std::string& name, std::vector<std::string>& options)
{
    UILib::UIFormComboBox* combo = UILib::AddComboBox(form, name, options);
    // Equal weights let the combos of one section share its width.
    combo->fillWeight = 1.0f;
    return combo;
}

// Gives -1 for a name that is not in the list, which callers take as "keep the combo's current
// choice". Of duplicates, the first is found.
int EventIndexOf(const std::vector<std::string>& list, const std::string& name)
{
    const auto at = std::find(list.begin(), list.end(), name);
    return at == list.end() ? -1 : static_cast<int>(at - list.begin());
}

// The inner max keeps the upper bound at 0 for an empty list, because std::clamp needs its low
// bound not to exceed the high one. With 3 entries 7 becomes 2 and -1 becomes 0; with none the
// result is 0.
int EventClampIndex(int value, size_t count) { return std::clamp(value, 0, std::max(0, static_cast<int>(count) - 1)); }

std::string EventNameAt(const std::vector<std::string>& list, int index)
{
    // An index outside the list, such as -1, gives an empty name, so callers need no test of their
    // own.
    return index >= 0 && index < static_cast<int>(list.size()) ? list[size_t(index)] : std::string();
}

} // namespace

// ---- Names ----

std::vector<std::string> EventColumnLabels(const std::vector<std::string>& names)
{
    // One blank label instead of none, so that index 0, the lowest result of EventClampIndex,
    // names an entry.
    if (names.empty())
        return {""};
    std::vector<std::string> out;
    out.reserve(names.size());
    for (size_t i = 0; i < names.size(); ++i)
        out.push_back(Coordinate::GetA1Col(static_cast<int64_t>(i), 0) + ": " + names[i]);
    return out;
}

std::vector<std::string> DataSheetColumnLabels(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    // A missing manager, an empty name and an unknown sheet all end in the single blank label.
    DataSConfig* config = sheets && !sheet.empty() ? sheets->GetDSheetP(sheet) : nullptr;
    return EventColumnLabels(config ? config->ColNames : std::vector<std::string>{});
}

std::vector<std::string> SortedEventSources(std::vector<std::string> sheets)
{
    // Sorting must come first, as std::unique drops only neighbouring duplicates: B, A, B becomes
    // A, B. An empty list becomes one blank name.
    std::sort(sheets.begin(), sheets.end());
    sheets.erase(std::unique(sheets.begin(), sheets.end()), sheets.end());
    if (sheets.empty())
        sheets.emplace_back();
    return sheets;
}

std::vector<std::string> MapEventSources(const std::string& chartSheet)
{
    std::vector<std::string> found;
    SheetManager* sheets = SMGR();
    if (sheets && !chartSheet.empty())
        for (const Coordinate& source : CLO_Base::GetSources(chartSheet))
            if (!source.sheet.empty() && sheets->GetDSheetP(source.sheet))
                found.push_back(source.sheet);
    return SortedEventSources(std::move(found));
}

// ---- Data-frame events ----

void DataframeAO::InitJSData(UILib::UIForm& form, JSData& data)
{
    StyleEventSection(form);
    // Both combos share the number and differ by prefix, which keeps their names apart within a
    // section and between sections.
    const std::string n = NextSectionNumber(SectionCounter);
    data.ColumnCombo = EventCombo(form, "JSCCombo" + n, ColumnNames);
    // The remembered index starts equal to the combo's, so CheckJSEvents reports no change for a
    // new section.
    data.Column = data.ColumnCombo->box.selected;
    UILib::AddSpacer(form, "5");
    data.ActionCombo = EventCombo(form, "JSECombo" + n, ActionNames);
    data.Action = data.ActionCombo->box.selected;
}

void DataframeAO::AddEventSections(UILib::UIForm& form)
{
    // Set before the first AddSection, since this callback fills a new section with its combos. It
    // captures this, and EventSections is a member of the same object.
    EventSections.NewSectionFunc = [this](UILib::UIForm& f, JSData& d) { InitJSData(f, d); };
    EventSections.InitSectionList(&form, "", false, "");
    EventSections.AddSection();
    // The shorter list decides: 3 columns with 2 actions give 2 events.
    const size_t events = std::min(Options.EventCol.size(), Options.EventAct.size());
    for (size_t j = 0; j < events; ++j) {
        // Section j exists by now: the first was added above, and each pass but the last adds the
        // next. Three events give three sections; no events leave one section at its defaults.
        JSData& d = *EventSections.Sections[j];
        // The corrected index is written back to the options: a stored 9 with 4 columns becomes 3.
        Options.EventCol[j] = EventClampIndex(Options.EventCol[j], ColumnNames.size());
        d.Column = d.ColumnCombo->box.selected = Options.EventCol[j];
        // An action name that is no longer offered leaves the combo at its default.
        if (const int action = EventIndexOf(ActionNames, Options.EventAct[j]); action >= 0)
            d.Action = d.ActionCombo->box.selected = action;
        if (j + 1 < events)
            EventSections.AddSection();
    }
}

bool DataframeAO::CheckJSEvents()
{
    const auto& sections = EventSections.Sections;
    for (size_t i = 0; i < sections.size(); ++i) {
        JSData& d = *sections[i];
        // Compares what the combos show with what was last stored. The first changed section is
        // stored and ends the call; another change waits for the next call.
        if (d.ColumnCombo->box.selected == d.Column && d.ActionCombo->box.selected == d.Action)
            continue;
        // Brings both lists to one entry per section, so index i exists even when nothing had been
        // stored yet.
        Options.EventCol.resize(sections.size(), 0);
        Options.EventAct.resize(sections.size());
        d.Column = Options.EventCol[i] = d.ColumnCombo->box.selected;
        d.Action = d.ActionCombo->box.selected;
        Options.EventAct[i] = EventNameAt(ActionNames, d.Action);
        return true;
    }
    return false;
}

void DataframeAO::UpdateJSEvents()
{
    const auto& sections = EventSections.Sections;
    // Rebuilds both lists from all sections, changed or not, so that they follow the sections'
    // present number and order.
    Options.EventCol.assign(sections.size(), 0);
    Options.EventAct.assign(sections.size(), std::string());
    for (size_t i = 0; i < sections.size(); ++i) {
        JSData& d = *sections[i];
        d.Column = Options.EventCol[i] = d.ColumnCombo->box.selected;
        d.Action = d.ActionCombo->box.selected;
        Options.EventAct[i] = EventNameAt(ActionNames, d.Action);
    }
}

// ---- Map drill-in events ----

void Geo2DAO::SetJSCOptions(const std::string& sourceName, JSData& data)
{
    SheetManager* sheets = SMGR();
    DataSConfig* config = sheets && !sourceName.empty() ? sheets->GetDSheetP(sourceName) : nullptr;
    // An unknown source leaves data.Columns as it was.
    if (!config)
        return;
    data.Columns = EventColumnLabels(config->ColNames);
}

void Geo2DAO::InitJSData(UILib::UIForm& form, JSData& data)
{
    StyleEventSection(form);
    const std::string n = NextSectionNumber(SectionCounter);
    data.SourceCombo = EventCombo(form, "JSDCombo" + n, SourceNames);
    data.Source = data.SourceCombo->box.selected;
    // The column list depends on the source, so it must be loaded before the column combo is made
    // from it.
    SetJSCOptions(EventNameAt(SourceNames, data.Source), data);
    UILib::AddSpacer(form, "5");
    data.ColumnCombo = EventCombo(form, "JSCCombo" + n, data.Columns);
    data.Column = data.ColumnCombo->box.selected;
    UILib::AddSpacer(form, "5");
    data.ActionCombo = EventCombo(form, "JSECombo" + n, ActionNames);
    data.Action = data.ActionCombo->box.selected;
}

void Geo2DAO::AddEventSections(UILib::UIForm& form)
{
    EventSections.NewSectionFunc = [this](UILib::UIForm& f, JSData& d) { InitJSData(f, d); };
    EventSections.InitSectionList(&form, "", false, "");
    EventSections.AddSection();
    DAdvanceOptions_Geo2D& o = Options;
    // An event needs an entry in all three lists, so the shortest one limits the count.
    const size_t events = std::min({o.EventSrc.size(), o.EventCol.size(), o.EventAct.size()});
    for (size_t j = 0; j < events; ++j) {
        JSData& d = *EventSections.Sections[j];
        // The saved source is applied first because it replaces the column list that the clamp
        // below measures against. A source that is gone leaves the default source's columns in
        // place.
        if (const int source = EventIndexOf(SourceNames, o.EventSrc[j]); source >= 0) {
            d.Source = d.SourceCombo->box.selected = source;
            SetJSCOptions(o.EventSrc[j], d);
        }
        o.EventCol[j] = EventClampIndex(o.EventCol[j], d.Columns.size());
        d.Column = d.ColumnCombo->box.selected = o.EventCol[j];
        // As with the source, an unknown action keeps the combo's default.
        if (const int action = EventIndexOf(ActionNames, o.EventAct[j]); action >= 0)
            d.Action = d.ActionCombo->box.selected = action;
        if (j + 1 < events)
            EventSections.AddSection();
    }
}

bool Geo2DAO::CheckJSEvents()
{
    const auto& sections = EventSections.Sections;
    for (size_t i = 0; i < sections.size(); ++i) {
        JSData& d = *sections[i];
        // A new source brings its own columns, so the selected index is fitted to them: column 6
        // becomes 2 when the new sheet has 3. The code then falls through to the store below,
        // which covers all three combos.
        if (d.SourceCombo->box.selected != d.Source) {
            SetJSCOptions(EventNameAt(SourceNames, d.SourceCombo->box.selected), d);
            d.ColumnCombo->box.selected = EventClampIndex(d.ColumnCombo->box.selected, d.Columns.size());
        } else if (d.ColumnCombo->box.selected == d.Column && d.ActionCombo->box.selected == d.Action) {
            continue;
        }
        DAdvanceOptions_Geo2D& o = Options;
        // The lists are sized together so that entry i means the same event in each.
        o.EventSrc.resize(sections.size());
        o.EventCol.resize(sections.size(), 0);
        o.EventAct.resize(sections.size());
        d.Source = d.SourceCombo->box.selected;
        d.Column = o.EventCol[i] = d.ColumnCombo->box.selected;
        d.Action = d.ActionCombo->box.selected;
        o.EventSrc[i] = EventNameAt(SourceNames, d.Source);
        o.EventAct[i] = EventNameAt(ActionNames, d.Action);
        return true;
    }
    return false;
}

void Geo2DAO::UpdateJSEvents()
{
    const auto& sections = EventSections.Sections;
    DAdvanceOptions_Geo2D& o = Options;
    // Writes all sections back without comparing. It does not reload column lists; CheckJSEvents
    // does that when a source changes.
    o.EventSrc.assign(sections.size(), std::string());
    o.EventCol.assign(sections.size(), 0);
    o.EventAct.assign(sections.size(), std::string());
    for (size_t i = 0; i < sections.size(); ++i) {
        JSData& d = *sections[i];
        d.Source = d.SourceCombo->box.selected;
        d.Column = o.EventCol[i] = d.ColumnCombo->box.selected;
        d.Action = d.ActionCombo->box.selected;
        o.EventSrc[i] = EventNameAt(SourceNames, d.Source);
        o.EventAct[i] = EventNameAt(ActionNames, d.Action);
    }
}

} // namespace Blocks
