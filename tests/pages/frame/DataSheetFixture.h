// Pages over a registered data sheet "Sales" whose columns each test sets.
#pragma once

#include "pages/frame/PagesFixture.h"

#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"

namespace pages_test {

class DataSheetPagesTest : public PagesTest {
protected:
    void SetUp() override
    {
        PagesTest::SetUp();
        sheets = &Blocks::SheetManager::Install(*hub);
        {
            tarvo::test::StdoutCapture quiet;
            sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Sales", -1);
        }
        config = sheets->GetDSheetP("Sales");
        ASSERT_NE(config, nullptr);
    }
    void SetColumns(std::vector<std::string> names, std::vector<int> types, std::vector<int> sizes)
    {
        config->NbCols = names.size();
        config->ColNames = std::move(names);
        config->ColTypes = std::move(types);
        config->ColSizes = std::move(sizes);
    }
    Blocks::SheetManager* sheets = nullptr;
    Blocks::DataSConfig* config = nullptr;
};

} // namespace pages_test
