// A hub with a sheet registry and a connected worksheet "Sheet1" whose cells
// a chart test fills, for layouts that read linked cells.
#pragma once

#include <gtest/gtest.h>

#include "sheets/project/SheetRegistryFixture.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace charts_test {

class ChartWorksheetTest : public sheets_test::SheetRegistryTest {
protected:
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        tarvo::test::StdoutCapture quiet;
        ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1), "Sheet1");
        if (!Tiles().GetSheetData("Sheet1")) {
            ASSERT_TRUE(Tiles().Connect("Sheet1", 40, 200));
        }
    }
    Blocks::TileCache& Tiles() { return sheets->Tiles(); }
};

} // namespace charts_test
