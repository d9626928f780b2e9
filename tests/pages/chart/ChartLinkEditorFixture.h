// The link editor pages over a project folder with a worksheet "Sheet1":
// chart sheets with real chart files, the "TUI" messages the pages send
// recorded by a pane, and worksheet or data sheet panes shown in slot 0
// with a selection.
#pragma once

#include "pages/frame/PagesFixture.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/TUI_PaneBase.h"
#include "app/c_PaneTreeManager.h"
#include "app/c_PipelineManager.h"
#include "charts/records/SheetChart.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "pages/chart/ChartLinkEditor.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"
#include "ui/forms/UIFormInputs.h"

namespace pages_test {

class ChartLinkEditorTest : public PagesTest {
protected:
    // Records the "TUI" messages as "message arg1 arg2".
    class MessageLog : public AppCore::TUI_PaneBase {
    public:
        int ListenForMessage(std::string message, std::vector<std::string> args) override
        {
            for (const std::string& a : args)
                message += " " + a;
            heard.push_back(message);
            return 0;
        }
        std::vector<std::string> heard;
    };

    void SetUp() override
    {
        PagesTest::SetUp();
        pm = std::make_unique<AppCore::PipelineManager>("Tarvo", *hub);
        log = static_cast<MessageLog*>(
            pm->layoutManager.GetPaneTrees().AddTUIObject("EditorMessages", std::make_unique<MessageLog>()));
        sheets = &Blocks::SheetManager::Install(*hub);
        sheets->SetProjectFolder(tarvo::test::ScratchDir("linkeditor"), "Links");
        sheets->CreateProjectFolders();
        {
            tarvo::test::StdoutCapture quiet;
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1), "Sheet1");
        }
        Draw(); // the registry takes up the new sheet's tab
    }
    void TearDown() override
    {
        sheets->ClearVisibleTabs();
        worksheet.reset();
        datasheet.reset();
        pm.reset();
        PagesTest::TearDown();
    }

    // A chart sheet of that type holding the records; its name.
    template <class D, class F>
    std::string MakeChart(const ChartBase& details, const std::vector<D>& series, const F& format)
    {
        tarvo::test::StdoutCapture quiet;
        Blocks::ChartSConfig* config =
            Blocks::SheetChart().MakeChartSheet("Canvas", details, series, format, 0, false);
        EXPECT_NE(config, nullptr);
        return config ? config->Name : std::string();
    }
    template <class D, class F>
    void ReadChart(const std::string& sheet, ChartBase& details, std::vector<D>& series, F& format)
    {
        Blocks::ChartSConfig* config = sheets->GetHSheetP(sheet);
        ASSERT_NE(config, nullptr) << sheet;
        Blocks::SheetChart().ReadChartFile(sheets->GetFullPath(config->Path), details, series, format);
    }

    // The chart sheets of the project, of that chart type.
    std::vector<std::string> ChartSheetsOfType(const std::string& type)
    {
        std::vector<std::string> names;
        for (const Blocks::ChartSConfig* config : sheets->ChartSheets)
            if (config->Type == type)
                names.push_back(config->Name);
        return names;
    }
    // Slot 0 shows Sheet1 with the cell rectangles selected (rows from 1).
    void ShowWorksheet(std::vector<std::array<long, 4>> selected)
    {
        worksheet = std::make_unique<AppCore::WorkSheet>(nullptr);
        worksheet->ConfigWS(sheets->GetWSheetP("Sheet1"));
        worksheet->State.CellSelections = std::move(selected);
        sheets->SetVisibleTab(0, Blocks::SheetManager::WorkSheet, worksheet.get());
    }
    // Slot 0 shows a data sheet "Data" with these columns, shown in order
    // (positions to stored columns; empty: as stored) and the ranges selected.
    void ShowDataSheet(std::vector<std::string> names, std::vector<int> types, std::vector<int> order,
                       std::vector<AppCore::SDRange> selected)
    {
        if (!sheets->GetDSheetP("Data")) {
            tarvo::test::StdoutCapture quiet;
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Data", -1), "Data");
            Draw();
        }
        Blocks::DataSConfig* config = sheets->GetDSheetP("Data");
        config->NbCols = names.size();
        config->ColNames = std::move(names);
        config->ColTypes = std::move(types);
        config->ColSizes.assign(config->NbCols, 8);
        config->ColOrder = std::move(order);
        datasheet = std::make_unique<AppCore::DataSheet>(nullptr);
        datasheet->Config = config;
        datasheet->ColSelections = std::move(selected);
        sheets->SetVisibleTab(0, Blocks::SheetManager::DataSheet, datasheet.get());
    }

    // The open page named name with that subject; null when none.
    Blocks::PropertyPage* Editor(const std::string& name, const std::string& subject)
    {
        for (int i : Blocks::GetPpgIndexes(name))
            if (pages()[size_t(i)].subject == subject)
                return &pages()[size_t(i)];
        return nullptr;
    }
    template <class Data>
    Data& DataOf(Blocks::PropertyPage& page)
    {
        return *static_cast<Data*>(page.dataStack.back());
    }
    // The input lost its focus this frame, after its text was edited.
    template <class Data>
    void Leave(const std::string& name, const std::string& subject, size_t input, const std::string& text)
    {
        Blocks::PropertyPage* page = Editor(name, subject);
        ASSERT_NE(page, nullptr);
        Data& d = DataOf<Data>(*page);
        d.SeriesInput[input] = text;
        d.InputFocus[input] = true;
        Draw();
    }
    // The two buttons of an editor page at (100, 150), 375 x 405.
    static constexpr glm::vec2 kConfirm{100 + 375 - 79 + 35, 150 + 405 - 34 + 12};
    static constexpr glm::vec2 kCancel{100 + 375 - 158 + 35, 150 + 405 - 34 + 12};

    std::unique_ptr<AppCore::PipelineManager> pm;
    MessageLog* log = nullptr;
    Blocks::SheetManager* sheets = nullptr;
    std::unique_ptr<AppCore::WorkSheet> worksheet;
    std::unique_ptr<AppCore::DataSheet> datasheet;
};

} // namespace pages_test
