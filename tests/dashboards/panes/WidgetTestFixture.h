// What the widget tests share: a widget pane of given settings, its card and
// widget, and data sheets of a temporary folder with a pinned clock for
// TODAY and NOW.
#pragma once

#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/WidgetCard.h"
#include "data/values/ColumnTypes.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"
#include "tests/dashboards/panes/StreamHelpers.h"

namespace widgettest {

using Grid = std::vector<std::vector<std::string>>;

inline DPaneNode WidgetPane(const WidgetData& data, const std::string& name = "Widget_1")
{
    DPaneNode pane(name, "*", "*", "", 0);
    pane.Stream = data.ToByteStream();
    pane.Type = "Widget";
    pane.SyncIconIndex();
    return pane;
}

inline WidgetData Settings(const std::string& type, Grid grid = {}, const std::string& column = "")
{
    return dashtest::WidgetSettings(type, std::move(grid), column);
}

inline WidgetCard& CardOf(DPaneNode& pane) { return dynamic_cast<WidgetCard&>(*pane.Card); }

template <class Kind> Kind& WidgetOf(DPaneNode& pane)
{
    auto* kind = dynamic_cast<Kind*>(CardOf(pane).Widget.get());
    if (!kind)
        throw std::runtime_error("the pane has another widget kind");
    return *kind;
}

// Data sheets of a temporary folder, with a pinned clock for TODAY and NOW.
class WidgetEnvironment : public DASHEVAL::EvalEnvironment {
public:
    WidgetEnvironment()
    {
        folder = std::filesystem::temp_directory_path() / ("tarvo_widgets_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        DASHEVAL::InstallEvalEnvironment(this);
    }
    ~WidgetEnvironment() override
    {
        DASHEVAL::InstallEvalEnvironment(nullptr);
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    // A data sheet over `table`; live unless told otherwise.
    void AddSheet(const std::string& name, const tarvo::test::FradTestTable& table, bool live = true)
    {
        const FradSource source = table.Write(folder, name);
        auto config = std::make_unique<Blocks::DataSConfig>(name, "");
        config->SourcePath = live ? "|Server orders" : "orders.csv";
        config->NbCols = source.NbCols;
        config->NbRows = source.NbRows;
        config->ColNames = source.ColNames;
        config->ColTypes.assign(source.ColTypes.begin(), source.ColTypes.end());
        config->ColSizes.assign(source.ColSizes.begin(), source.ColSizes.end());
        config->ColFormat = source.ColFormat;
        sheets[name] = std::move(config);
    }
    // A live "Orders" of one text column, "city", holding these cells.
    void UploadCities(std::vector<std::optional<std::string>> cities)
    {
        tarvo::test::FradTestTable orders;
        orders.Columns = {tarvo::test::FradTestColumn{"city", TypeText, std::move(cities), {}, 0}};
        AddSheet("Orders", orders);
    }
    Blocks::DataSConfig* DataSheet(const std::string& name) override
    {
        auto it = sheets.find(name);
        return it == sheets.end() ? nullptr : it->second.get();
    }
    int TabType(const std::string& name) override { return sheets.count(name) ? 1 : -1; }
    std::string DataFolder() override { return folder.string(); }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 40000000; }
    std::time_t WallClock() override { return clock; }

    std::filesystem::path folder;
    std::map<std::string, std::unique_ptr<Blocks::DataSConfig>> sheets;
    // 6 February 2023, noon UTC.
    std::time_t clock = 1675684800;
};

} // namespace widgettest
