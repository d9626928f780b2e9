// The dashboard's "Link Map" section of the Chart Settings page.
#include "pages/settings/ChartSettingsDash.h"

#include <algorithm>

#include "charts/base/CLO_Base.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "pages/frame/PageData.h"
#include "pages/frame/SectionIcon.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormCollapser.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

namespace {

constexpr int kPairFill = 0xF8FAFB;
constexpr int kPairBorder = 0xE9F0F4;
constexpr int kFocusedFill = 0xEAEFF3;
constexpr int kFocusedBorder = 0xCFDCE5;

// The stack holds void pointers made from ChartSettingsPPGData_Base*, so each is cast back to that
// type before the dynamic_cast picks out the dashboard's data. Returns the first match, or null
// when the page has none.
ChartSettingsPPGData_Dash* DashDataOf(PropertyPage& page)
{
    for (void* entry : page.dataStack)
        if (auto* d = dynamic_cast<ChartSettingsPPGData_Dash*>(static_cast<ChartSettingsPPGData_Base*>(entry)))
            return d;
    return nullptr;
}

// Returns true even with no dashboard bound, so the events hook reports the edit as handled either
// way.
bool SaveDashboardChart(ChartSettingsPPGData_Dash& d)
{
    if (d.Dashboard)
        d.Dashboard->SaveChart(false);
    return true;
}

bool RowHasFocus(const ChartSettingsPPGData_Dash::LinkPairData& pair)
{
    return std::any_of(pair.Inputs.begin(), pair.Inputs.end(), [](UILib::UIFormTextInput* in) { return in->focus; });
}

} // namespace

void ChartSettingsPPGData_Dash::SetLayerOver(UILib::UIForm* row, bool focused)
{
    row->borderColour = focused ? 0xBBC6CD : 0xD7DBDD;
}

// Hover changes only the border, so the fill is still right when it ends, and the border must go
// back to the colour that matches the row's focus state.
void ChartSettingsPPGData_Dash::ClearLayerOver(UILib::UIForm* row, bool focused)
{
    row->borderColour = focused ? kFocusedBorder : kPairBorder;
}

void ChartSettingsPPGData_Dash::SetLayerFocused(UILib::UIForm* row)
{
    row->borderColour = kFocusedBorder;
    row->bgColour = kFocusedFill;
}

void ChartSettingsPPGData_Dash::ClearLayerFocused(UILib::UIForm* row)
{
    row->borderColour = kPairBorder;
    row->bgColour = kPairFill;
}

// FocusedPair has to follow its pair while the list grows above it. With three pairs and pair 1
// focused, the index first becomes 2, the new row goes in at 0, row 2 loses its focus colours, and
// FocusedPair ends as 0. With nothing focused the new row goes in at index 3. Without a LinkList
// the call does nothing.
void ChartSettingsPPGData_Dash::AddLinkPair()
{
    if (!LinkList)
        return;
    const bool focused = FocusedPair >= 0 && FocusedPair < static_cast<int>(LinkPairs.size());
    const int at = focused ? 0 : static_cast<int>(LinkPairs.size());
    if (focused)
        ++FocusedPair;
    auto pair = std::make_unique<LinkPairData>();
    UILib::UIForm* row = UILib::InsertForm(*LinkList, at, 1);
    row->marginBottomText = "9";
    row->paddingLeftText = row->paddingRightText = row->paddingTopText = row->paddingBottomText = "9";
    row->borderWidth = 2.0f;
    row->bgAlpha = 1.0f;
    ClearLayerFocused(row);
    pair->Form = row;
    for (int k = 0; k < 2; ++k) {
        if (k == 1)
            UILib::AddSpacer(*row, "")->widthText = "5";
        // The input is bound to a string inside the pair. The pair lives on the heap, so that
        // string keeps its address when LinkPairs grows or shifts.
        UILib::UIFormTextInput* input = UILib::AddTextInput(*row, pair->Links[size_t(k)]);
        input->fillWeight = 1.0f;
        input->heightText = "23";
        // The text comes from the chart input rather than the field itself; ExitLinkSelFocus
        // copies it into the bound string.
        input->inputMode = UILib::UIFormTextInput::InputExternal;
        input->format.fontIndex = GetCodeFont("");
        input->EnterFocus = [this] { return EnterLinkSelFocus(); };
        input->ExitFocus = [this, input](bool cancel) { return ExitLinkSelFocus(cancel, input); };
        pair->Inputs.push_back(input);
    }
    LinkPairs.insert(LinkPairs.begin() + at, std::move(pair));
    if (FocusedPair >= 0 && FocusedPair < static_cast<int>(LinkPairs.size()))
        ClearLayerFocused(LinkPairs[size_t(FocusedPair)]->Form);
    SetLayerFocused(row);
    FocusedPair = at;
}

void ChartSettingsPPGData_Dash::RemoveLinkPair()
{
    if (!LinkList || FocusedPair < 0 || FocusedPair >= static_cast<int>(LinkPairs.size()))
        return;
    // The row leaves the form first, while the strings its inputs are bound to still exist in the
    // pair.
    UILib::UIForm* row = LinkPairs[size_t(FocusedPair)]->Form;
    const auto position = std::find(LinkList->items.begin(), LinkList->items.end(), row);
    if (position != LinkList->items.end())
        LinkList->RemoveItem(static_cast<int>(position - LinkList->items.begin()));
    LinkPairs.erase(LinkPairs.begin() + FocusedPair);
    if (LinkPairs.empty()) {
        FocusedPair = -1;
        AddLinkPair();
        return;
    }
    // Removing pair 2 focuses pair 1; removing pair 0 gives max(0, -1) = 0, the pair that moved up
    // into its place.
    FocusedPair = std::max(0, FocusedPair - 1);
    SetLayerFocused(LinkPairs[size_t(FocusedPair)]->Form);
}

// Updates the record in memory; the callers follow it with SaveDashboardChart. The resize drops
// the entries of removed pairs, and pairs with empty links are written too.
void ChartSettingsPPGData_Dash::SaveLinkMap()
{
    if (!Dashboard)
        return;
    std::vector<std::vector<std::string>>& map = Dashboard->DashData.LinkMap;
    map.resize(LinkPairs.size());
    for (size_t i = 0; i < LinkPairs.size(); ++i)
        map[i] = LinkPairs[i]->Links;
    Dashboard->MarkEdited();
    LinkMapChanged = false;
}

bool ChartSettingsPPGData_Dash::EnterLinkSelFocus()
{
    const bool entered = EnterChartInputFocus_1DLiveAny();
    // While this is set, the update hook ignores sheet selections, so the user can go to another
    // sheet for a column without this page switching to it.
    if (entered)
        LinkSelActive = true;
    return entered;
}

bool ChartSettingsPPGData_Dash::ExitLinkSelFocus(bool cancel, UILib::UIFormTextInput* input)
{
    ChartInput* chart = CHI();
    const bool hadText = chart && chart->EditText;
    // Copied before the focus is given up, so the text does not depend on what ExitChartInputFocus
    // does to EditText.
    const std::string typed = hadText ? *chart->EditText : std::string();
    if (!ExitChartInputFocus(cancel))
        return false;
    if (!cancel && hadText && input && input->boundText)
        *input->boundText = typed;
    LinkSelActive = false;
    LinkMapChanged = true;
    return true;
}

void h_InitChartSettingsPPG_Dash(PropertyPage& page)
{
    ChartSettingsPPGData* shared = ChartSettingsDataOf(page);
    auto* d = new ChartSettingsPPGData_Dash;
    // Null when the page has no chart or the chart is not a dashboard; the section is then still
    // built, with one empty pair and no map to write to.
    d->Dashboard = shared && shared->Chart ? dynamic_cast<CLO_Dashboard*>(shared->Chart->GetSelf()) : nullptr;
    page.dataStack.push_back(static_cast<ChartSettingsPPGData_Base*>(d));
    if (!page.form)
        return;
    UILib::UIFormCollapserButton* header = AddChartSettingsPPGHeader(page.form, "Link Map");
    d->LinkMapOpen = &header->open;
    if (shared)
        shared->Headers.push_back(header);
    // Taken after the header is made, so the loop below puts the body and the last spacer under
    // the header, but not the header itself.
    const size_t first = page.form->items.size();

    UILib::UIForm* body = page.form->AddForm(0);
    body->marginLeftText = body->marginRightText = "15";
    UILib::AddSpacer(*body, "15");
    UILib::UIForm* buttons = body->AddForm(3);
    AddSectionIcon(*buttons, d->PairButtons[1], 105.0f, "1010");
    AddSectionIcon(*buttons, d->PairButtons[0], 53.0f, "0101");
    UILib::AddSpacer(*body, 9.0f)->fillWeight = 1.0f;
    UILib::UIFormHeader* title = UILib::AddHeader(*buttons, "Links Dataframe Column");
    title->format.fontIndex = GetGeneralFont("headerS");
    title->marginLeftText = "5";
    title->marginRightText = "15";
    title->align = {0.0f, 0.45f};
    d->LinkList = body->AddForm(0);

    std::vector<std::vector<std::string>> stored;
    if (d->Dashboard) {
        // Every entry is a pair: a missing link is added empty, further ones dropped.
        for (std::vector<std::string>& entry : d->Dashboard->DashData.LinkMap)
            entry.resize(2);
        stored = d->Dashboard->DashData.LinkMap;
    }
    if (stored.empty())
        d->AddLinkPair();
    // AddLinkPair puts a new pair on top once one is focused, so walking backwards restores the
    // stored order: for A, B, C it adds C, then B above it, then A, and leaves A focused at index
    // 0.
    for (auto entry = stored.rbegin(); entry != stored.rend(); ++entry) {
        d->AddLinkPair();
        // Both vectors hold two strings, so the assignment can reuse the storage the inputs are
        // already bound to; a longer entry would move it.
        d->LinkPairs[size_t(d->FocusedPair)]->Links = *entry;
    }
    UILib::AddSpacer(*page.form, 9.0f);
    for (size_t i = first; i < page.form->items.size(); ++i)
        header->AddItem(page.form->items[i]);
    header->SetState(true, false);
}

bool h_EventsChartSettingsPPG_Dash(PropertyPage& page)
{
    ChartSettingsPPGData_Dash* d = DashDataOf(page);
    if (!d)
        return false;
    if (d->LinkMapOpen && *d->LinkMapOpen) {
        bool handled = false;
        // At most one row change is made per call. Focus is tested before hover, so a press on a
        // row moves the focus first and its hover border waits for a later call.
        for (size_t i = 0; i < d->LinkPairs.size() && !handled; ++i) {
            UILib::UIForm* row = d->LinkPairs[i]->Form;
            const int pair = static_cast<int>(i);
            const bool pressed = row->hovered && UILib::DragStart() && UILib::MouseDown();
            if ((RowHasFocus(*d->LinkPairs[i]) || pressed) && pair != d->FocusedPair) {
                if (d->FocusedPair >= 0 && d->FocusedPair < static_cast<int>(d->LinkPairs.size()))
                    ChartSettingsPPGData_Dash::ClearLayerFocused(d->LinkPairs[size_t(d->FocusedPair)]->Form);
                ChartSettingsPPGData_Dash::SetLayerFocused(row);
                d->FocusedPair = pair;
                handled = true;
            } else if (row->hovered && pair != d->OverPair) {
                if (d->OverPair >= 0 && d->OverPair < static_cast<int>(d->LinkPairs.size()))
                    ChartSettingsPPGData_Dash::ClearLayerOver(d->LinkPairs[size_t(d->OverPair)]->Form,
                                                             d->OverPair == d->FocusedPair);
                ChartSettingsPPGData_Dash::SetLayerOver(row, pair == d->FocusedPair);
                d->OverPair = pair;
                handled = true;
            }
        }
        // A press is taken only when no row changed in this call; otherwise its flag is left as it
        // is for a later one.
        if (!handled && d->PairButtons[0]) {
            d->PairButtons[0] = false;
            d->AddLinkPair();
            page.form->RequestUpdate();
            if (d->LinkMapChanged)
                d->SaveLinkMap();
            return SaveDashboardChart(*d);
        }
        if (!handled && d->PairButtons[1]) {
            d->PairButtons[1] = false;
            d->RemoveLinkPair();
            page.form->RequestUpdate();
            d->LinkMapChanged = true;
            d->SaveLinkMap();
            return SaveDashboardChart(*d);
        }
    }
    // This part runs for a closed section too, so a link edit that ended just before the section
    // was closed is still saved.
    if (!d->LinkMapChanged)
        return false;
    d->SaveLinkMap();
    return SaveDashboardChart(*d);
}

int h_UpdateChartSettingsPPG_Dash(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    ChartSettingsPPGData_Dash* d = DashDataOf(page);
    const std::string sheet = page.stringValues.empty() ? std::string() : page.stringValues[0];
    // Sub pages are closed first, while the page is still registered. Each branch that calls this
    // returns without touching the page again.
    auto close = [&page] {
        CloseSubPages(page);
        if (PPGManager* manager = PPGM())
            manager->RemovePPG(page.index);
    };
    if (message == "DispatchSheetSelection") {
        if ((d && d->LinkSelActive) || args.empty() || args[0] == sheet)
            return 1;
        if (args.size() >= 2 && args[1] == "Chart") {
            SheetManager* sheets = SMGR();
            const ChartSConfig* config = sheets ? sheets->GetHSheetP(args[0]) : nullptr;
            // The order is fixed: sheet, kind, category, type. A sheet without a config gives an
            // empty category and type, so index 3 exists for the name suffix in both cases.
            page.stringValues = {args[0], args[1], config ? config->Category : std::string(),
                                 config ? config->Type : std::string()};
            page.nameSuffix = ": " + page.stringValues[3];
            RemakeChartSettingsPPG(page, false);
        } else {
            close();
        }
        return 1;
    }
    if (message == "DeleteSheet" && !args.empty()) {
        if (args[0] == sheet)
            close();
        else
            RemakeChartSettingsPPG(page, true);
        return 1;
    }
    if (message == "RenameSheet" && args.size() >= 2) {
        if (args[0] == sheet)
            page.stringValues[0] = args[1];
        else
            RemakeChartSettingsPPG(page, true);
        return 1;
    }
    return 0;
}

} // namespace Blocks
