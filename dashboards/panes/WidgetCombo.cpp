// Combo box widget: its list sources, its value and the box.
#include "dashboards/panes/WidgetCombo.h"

#include <algorithm>

#include "data/frames/ComboList.h"
#include "data/frames/MiniFrad.h"
#include "formula/parse/Coordinate.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIComboBox.h"

uint16_t WidgetCombo::GlobalComboID = 0;

WidgetCombo::WidgetCombo(WidgetCard& card)
    : WidgetObj(card), Name("WidgetCardCombo_" + std::to_string(WidgetRows::NextId(GlobalComboID)))
{
    SyncFromWDATA(true);
}

void WidgetCombo::SetSelected(int32_t index)
{
    Selected = index;
    if (Box)
        Box->selected = index;
}

void WidgetCombo::SyncFromWDATA(bool full)
{
    // What the user picked, by its text: a list read again (the bound
    // column's values after a data refresh) may hold it elsewhere or not at all.
    const std::vector<std::string> before = std::move(Items);
    const std::vector<int32_t> checksBefore = std::move(Checks);
    const int32_t picked = Box ? Box->selected : Selected;
    ComboList list = MakeComboList(Data->Type, Data->Column, Data->Grid, [this](std::vector<std::string>& items) {
        return ReadAutoColumn(items);
    });
    Items = std::move(list.Items);
    ColumnSwitcher = list.ColumnSwitcher;
    NoColumn = list.NoColumn;
    AutoList = list.AutoList;
    Checkboxes = list.Checkboxes;
    Checks = std::move(list.Checks);
    if (!full && Checkboxes)
        KeepChecks(before, checksBefore);
    if (Checkboxes) {
        if (Box)
            Box->checkSummary = ComboCheckSummary(Checks);
    } else {
        const int32_t kept = full ? -1 : ItemIndex(before, picked);
        SetSelected(kept >= 0 ? kept : list.Selected);
    }
    Card.Ready = true;
}

int32_t WidgetCombo::ItemIndex(const std::vector<std::string>& before, int32_t picked) const
{
    if (picked < 0 || picked >= static_cast<int32_t>(before.size()))
        return -1;
    const auto found = std::find(Items.begin(), Items.end(), before[static_cast<size_t>(picked)]);
    return found == Items.end() ? -1 : static_cast<int32_t>(found - Items.begin());
}

void WidgetCombo::KeepChecks(const std::vector<std::string>& before, const std::vector<int32_t>& checksBefore)
{
    for (size_t i = 0; i < before.size() && i < checksBefore.size(); ++i) {
        if (checksBefore[i] == 0)
            m_unticked.insert(before[i]);
        else
            m_unticked.erase(before[i]);
    }
    Checks.resize(Items.size(), 1);
    for (size_t i = 0; i < Items.size(); ++i)
        if (m_unticked.count(Items[i]))
            Checks[i] = 0;
}

bool WidgetCombo::ReadAutoColumn(std::vector<std::string>& items) const
{
    Blocks::Coordinate ref;
    ref.Set(Data->Column);
    if (!ref.IsColumn() || ref.sheet.empty())
        return false;
    DASHEVAL::EvalEnvironment& environment = DASHEVAL::InstalledEvalEnvironment();
    Blocks::DataSConfig* config = environment.DataSheet(ref.sheet);
    if (!config || !config->IsAnyLive())
        return false;
    MiniFrad frame;
    frame.Load(config, environment.DataFolder(), true);
    if (!frame.Initialised)
        return false;
    if (ref.col0 < 0 || ref.col0 >= frame.NbCols)
        return false;
    items = ColumnDistinctItems(frame, ref.col0);
    return true;
}

void WidgetCombo::GetAutoList()
{
    std::vector<std::string> items;
    if (!ReadAutoColumn(items))
        return;
    ComboList list;
    list.Checkboxes = Checkboxes;
    TakeAutoItems(list, std::move(items));
    const std::vector<std::string> before = std::move(Items);
    Items = std::move(list.Items);
    if (Checkboxes) {
        const std::vector<int32_t> checksBefore = std::move(Checks);
        Checks = std::move(list.Checks);
        KeepChecks(before, checksBefore);
        if (Box)
            Box->checkSummary = ComboCheckSummary(Checks);
        return;
    }
    SetSelected(list.Selected);
}

int32_t WidgetCombo::GetValue(long&, double&, std::string& text)
{
    if (Checkboxes)
        return 0;
    if (Box) {
        const int32_t i = Box->selected;
        if (i < 0 || i >= static_cast<int32_t>(Items.size()))
            return 0;
        text = Items[static_cast<size_t>(i)];
        return 3;
    }
    if (Items.empty())
        return 0;
    text = Items[0];
    return 3;
}

void WidgetCombo::DrawObj(const ImRect& rect, float s)
{
    StartDraw(rect, s);
    if (InputWidth <= 0.0f)
        return;
    BoxRect = ImRect(InputX, Top, InputX + InputWidth, Top + RowHeight);
    if (Checkboxes) {
        Checks.resize(Items.size(), 1);
        Box = UILib::UIAddComboChecks(Name, BoxRect, Items, Selected, s, &Checks);
    }
    else
        Box = UILib::UIAddComboBoxScaled(Name, BoxRect, Items, Selected, s);
    if (!Box)
        return;
    if (Box->open) {
        if (UILib::UIComboGetFocusHandle() == Box && s != LastScale)
            UILib::UIComboExitFocus();
        if (Box->open) {
            Card.OverlayRects.assign(1, UILib::UIGetComboRect());
            ListOpen = true;
            return;
        }
    }
    Card.OverlayRects.clear();
    ListOpen = false;
}
