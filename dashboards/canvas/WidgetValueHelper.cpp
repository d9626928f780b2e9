// Widget values for formulas.
#include "dashboards/canvas/WidgetValueHelper.h"

#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/DPaneCard.h"
#include "dashboards/panes/WidgetCard.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"

namespace {

// The open dashboard layout of that sheet, initialised; null when none is open.
CLO_Dashboard* OpenLayout(const Blocks::ChartSConfig* config)
{
    for (CLO_Dashboard* layout : CLO_Dashboard::OpenLayouts())
        if (layout->Initialized && layout->Config == config)
            return layout;
    return nullptr;
}

} // namespace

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
        out.Type = 19 + kind;
        return true;
    }
    return false;
}

bool WidgetValueHelper::GetWidgetValue(const std::string& dashboard, const std::string& widget, long& whole,
                                       double& real, std::string& text, int& type)
{
    Key = dashboard + "/" + widget;
    auto cached = Cache.find(Key);
    if (cached == Cache.end()) {
        Blocks::ChartSConfig* config = nullptr;
        if (FindConfig)
            config = FindConfig(dashboard);
        else if (Blocks::SheetManager* sheets = Blocks::SMGR())
            config = sheets->GetHSheetP(dashboard);
        if (!config || !config->IsDashboard())
            return false;
        Result result;
        if (CLO_Dashboard* open = OpenLayout(config)) {
            if (!ReadLayout(*open, widget, result))
                return false;
        }
        else {
            // A dashboard that is not open answers as its file defines it.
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
