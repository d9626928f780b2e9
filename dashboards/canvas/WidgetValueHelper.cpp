// Widget values for formulas.
#include "dashboards/canvas/WidgetValueHelper.h"

#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/DashboardData.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "dashboards/panes/WidgetData.h"
#include "data/frames/ComboList.h"
#include "data/looks/SliderText.h"
#include "data/values/ByteStream.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

#include <cmath>
#include <unordered_set>

namespace {

// The open dashboard layout of that sheet, initialised; null when none is open.
CLO_Dashboard* OpenLayout(const Blocks::ChartSConfig* config)
{
    // Layouts match by the address of their configuration, not by name. One that is not yet
    // initialised is passed over, so GetWidgetValue then builds a temporary layout instead.
    for (CLO_Dashboard* layout : CLO_Dashboard::OpenLayouts())
        if (layout->Initialized && layout->Config == config)
            return layout;
    return nullptr;
}

// The start value of a widget of these settings, as GetValue gives it once
// the widget is drawn; false for a kind that gives none.
bool StartValue(const WidgetData& data, WidgetValueHelper::Result& out)
{
    if (data.Type == "Slider" || data.Type == "Slider - Integer") {
        // Gives the first cell of a grid row, or null when the row is missing or empty, so a short
        // grid is never read past its end.
        const auto cell = [&](size_t row) -> const std::string* {
            return row < data.Grid.size() && !data.Grid[row].empty() ? &data.Grid[row][0] : nullptr;
        };
        const float position = ReadSliderSettings(cell(1), cell(2), cell(3)).position;
        const bool integer = data.Type == "Slider - Integer";
        out.Text = SliderFormulaText(position, integer);
        // An integer slider at 7.8 gives Whole 7, Real 0 and type 20; a plain one gives Real 7.8,
        // Whole 0 and type 21.
        out.Whole = integer ? static_cast<int64_t>(std::trunc(position)) : 0;
        out.Real = integer ? 0.0 : position;
        out.Type = integer ? 20 : 21;
        return true;
    }
    if (!IsComboType(data.Type) || data.Type == "Checkbox Combo - Auto Filter")
        return false;
    // A drawn combo gives the item its box starts on; an auto list starts
    // on "All" whatever its column holds.
    std::vector<std::vector<std::string>> grid = data.Grid;
    const ComboList list = MakeComboList(data.Type, data.Column, grid, nullptr);
    // Selected can be negative or lie past the items, as with an empty list; the widget then has
    // no start value.
    if (list.Selected < 0 || static_cast<size_t>(list.Selected) >= list.Items.size())
        return false;
    out.Text = list.Items[static_cast<size_t>(list.Selected)];
    out.Type = 22;
    return true;
}

} // namespace

std::vector<std::pair<std::string, WidgetValueHelper::Result>> WidgetValueHelper::StartValues(const std::string& file)
{
    std::vector<std::pair<std::string, Result>> values;
    ByteStream stream(true);
    DashboardData dashboard;
    if (!stream.Read(file) || !dashboard.FromByteStream(stream))
        return values;
    std::unordered_set<std::string> seen;
    for (const DPaneBase& pane : dashboard.Panes) {
        // The name is recorded before the type is tested, so a pane that is no widget still takes
        // its name. A later widget of that name is left out, which agrees with ReadLayout stopping
        // at the first match.
        if (!seen.insert(pane.Name).second || pane.Type != "Widget")
            continue;
        WidgetData data;
        data.FromByteStream(pane.Stream);
        Result result;
        if (StartValue(data, result))
            values.emplace_back(pane.Name, std::move(result));
    }
    return values;
}

// The search ends at the first pane of that name even if it is no widget or has no card, so a
// later pane of the same name is never tried.
bool WidgetValueHelper::ReadLayout(CLO_Dashboard& layout, const std::string& widget, Result& out)
{
    for (DPaneNode& pane : layout.PaneNodes) {
        if (pane.Name != widget)
            continue;
        auto* card = dynamic_cast<WidgetCard*>(pane.Card.get());
        if (pane.Type != "Widget" || !card)
            return false;
        long whole = 0;
        double real = 0.0;
        std::string text;
        const int32_t kind = card->GetValue(whole, real, text);
        if (kind < 1 || kind > 3)
            return false;
        out.Whole = whole;
        out.Real = real;
        out.Text = std::move(text);
        // The card's kinds 1, 2 and 3 become the type codes 20, 21 and 22, the same codes
        // StartValue sets.
        out.Type = 19 + kind;
        return true;
    }
    return false;
}

// Only found answers enter the cache: a failure is looked up again on the next call, while a
// cached value is returned without consulting the dashboard, even if the widget has since changed.
// The output arguments are written only on success.
bool WidgetValueHelper::GetWidgetValue(const std::string& dashboard, const std::string& widget, long& whole,
                                       double& real, std::string& text, int& type)
{
    Key = dashboard + "/" + widget;
    auto cached = Cache.find(Key);
    if (cached == Cache.end()) {
        Blocks::ChartSConfig* config = nullptr;
        // When FindConfig is set it replaces the registry entirely; a null from it is not looked
        // up there.
        if (FindConfig)
            config = FindConfig(dashboard);
        else if (Blocks::SheetManager* sheets = Blocks::SMGR())
            config = sheets->GetHSheetP(dashboard);
        if (!config || !config->IsDashboard())
            return false;
        Result result;
        if (CLO_Dashboard* open = OpenLayout(config)) {
            // An open dashboard has the last word: if it has no value for the widget, the file is
            // not tried.
            if (!ReadLayout(*open, widget, result))
                return false;
        }
        else {
            // A dashboard that is not open answers as its file defines it,
            // its lists at their start (never drawn, they read no column).
            WidgetCombo::NoListReads starts;
            // Declared after the NoListReads object and so destroyed before it, which keeps that
            // object alive through Init, the reading and the layout's destruction.
            CLO_Dashboard temporary(config, 0);
            temporary.Init();
            if (!ReadLayout(temporary, widget, result))
                return false;
        }
        cached = Cache.emplace(Key, std::move(result)).first;
    }
    whole = static_cast<long>(cached->second.Whole);
    real = cached->second.Real;
    text = cached->second.Text;
    type = cached->second.Type;
    return true;
}
