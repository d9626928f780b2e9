// The program as main builds it: the last publish stays with its dashboard
// when the dashboard's tab is renamed, and copies made beside it do not take
// it over.
#include "dashboards/files/IO_Dashboard.h"
#include "program/Composition.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

TEST(PublishRename, TheLastPublishFollowsItsDashboardButNotItsCopies)
{
    Tarvo::Program program;
    tarvo::test::frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    {
        tarvo::test::StdoutCapture quiet;
        for (const char* name : {"Board", "Other"})
            ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, name, -1), name);
    }
    const auto remembered = [] {
        const PublishNames& names = PublishState();
        return std::vector<std::string>{names.PublishSheet, names.PublishGroup, names.PublishName};
    };
    PublishState() = PublishNames{"Board", "team", "road"};

    ASSERT_TRUE(sheets.RenameSheet("Board", "Sales_Board"));
    EXPECT_EQ(remembered(), (std::vector<std::string>{"Sales_Board", "team", "road"}));
    ASSERT_TRUE(sheets.RenameSheet("Other", "Costs"));
    EXPECT_EQ(remembered(), (std::vector<std::string>{"Sales_Board", "team", "road"})) << "another sheet renamed";

    // Copied together, each copy hears of the other's new name.
    const size_t charts = sheets.ChartSheets.size();
    {
        tarvo::test::StdoutCapture quiet;
        sheets.DuplicateSheets({"Sales_Board", "Costs"});
    }
    ASSERT_EQ(sheets.ChartSheets.size(), charts + 2) << "both were copied";
    EXPECT_EQ(remembered(), (std::vector<std::string>{"Sales_Board", "team", "road"})) << "a copy took it over";

    ASSERT_TRUE(sheets.RenameSheet("Sales_Board", "Board"));
    EXPECT_EQ(remembered(), (std::vector<std::string>{"Board", "team", "road"}));
    PublishState() = PublishNames{};
}

} // namespace
