// A sheet registry with stored data sheets and a headless UI frame, for the
// pane-view charts that read data sheets and worksheets.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/TileCache.h"
#include "sheets/project/SheetRegistryFixture.h"
#include "support/FradTestWriter.h"
#include "support/StoredSheetConfig.h"
#include "support/TestEnv.h"
#include "ui/support/UiHarness.h"

namespace charts_test {

class PaneViewTest : public sheets_test::SheetRegistryTest {
protected:
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{800.0f, 600.0f});
        tarvo::test::StdoutCapture quiet;
        Blocks::InteractionLayer::Install(*hub, nullptr);
    }
    void TearDown() override
    {
        harness.reset();
        SheetRegistryTest::TearDown();
    }
    // Stores the table as data sheet `name` in the project's data folder.
    Blocks::DataSConfig* Store(const std::string& name, const tarvo::test::FradTestTable& table)
    {
        tarvo::test::StdoutCapture quiet;
        Blocks::DataSConfig* config = sheets->GetDSheetP(name);
        if (!config)
            config = sheets->GenDataSheet(name, "", "");
        EXPECT_NE(config, nullptr);
        if (!config)
            return nullptr;
        std::filesystem::create_directories(sheets->DataFolder());
        const FradSource source = table.Write(sheets->DataFolder(), name);
        tarvo::test::DescribeStoredTable(*config, source);
        config->SortDir = {table.SortDir};
        config->FilterCol.clear();
        if (table.FilterOn)
            config->FilterCol = {0};
        return config;
    }

    // Worksheet "Sheet1", connected to the tile cache.
    Blocks::WorkSConfig* Worksheet()
    {
        tarvo::test::StdoutCapture quiet;
        if (!sheets->GetWSheetP("Sheet1")) {
            EXPECT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1), "Sheet1");
        }
        if (!sheets->Tiles().GetSheetData("Sheet1")) {
            EXPECT_TRUE(sheets->Tiles().Connect("Sheet1", 40, 200));
        }
        return sheets->GetWSheetP("Sheet1");
    }

    std::unique_ptr<tarvo::test::UiHarness> harness;
};

} // namespace charts_test
