// An upload the real server stored as it ended, stopped or killed between
// the store's commit and its answer: a stop still answers, and the program
// says the table was uploaded; a kill cannot, and the program says the
// outcome is not known and where to see it, never that it failed. Either
// way the server's table list holds the table.
#include "WebPublishFixture.h"

#include "core/basics/AppMessage.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"
#include "dataserver/store/DataStore.h"
#include "client/ServerConnect.h"
#include "support/RealDataServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace web_publish_test;

class UploadAtServerEnd : public WebPublishFixture {
protected:
    // The upload's completion messages so far, as "arg|arg|arg".
    std::vector<std::string> Done()
    {
        while (pool.Pool().GetMsgCount() > 0) {
            AppCore::AppMessage m = pool.Pool().GetNextMsg();
            if (m.Args.size() == 3 && m.Args[0] == "PROGRESS")
                continue;
            std::string text;
            for (const std::string& a : m.Args)
                text += (text.empty() ? "" : "|") + a;
            done.push_back(text);
        }
        return done;
    }
    std::vector<std::string> done;
};

TEST_F(UploadAtServerEnd, AStopAfterTheStoreAnswersItAndAKillThereIsSaidNotKnown)
{
    SKIP_WITHOUT_BROWSER();
    struct Case {
        const char* how; // what the server does once the table is stored
        std::string done, status;
    };
    const Case cases[] = {
        {"stop", "OK|Sold|tarvo/Finance/Sold", "FINISHED UPLOADING - Sold"},
        {"kill", "FAIL|Sold|" + IO_Dashboard::OutcomeUnknownStatus("Sold") + IO_Dashboard::kOutcomeUnknownText,
         IO_Dashboard::OutcomeUnknownStatus("Sold")},
    };
    Blocks::DataSConfig* config = MakeDataSheet("Sold");
    MiniFrad rows = MiniFrad::GenMiniFrad("Sold", {TypeText, TypeBigInt}, {{"North", "12"}, {"South", "7"}},
                                          {"Region", "Units"});
    rows.GenerateCopy("Sold", sheets->DataFolder().string()).WriteToConfig(config);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        done.clear();
        ::setenv("TARVO_SERVER_TEST_AFTER_STORE", c.how, 1);
        std::unique_ptr<tarvo::test::RealDataServer> server = EditorAndViewer();
        ::unsetenv("TARVO_SERVER_TEST_AFTER_STORE");
        ASSERT_TRUE(server->Started()) << server->Output();
        std::string report;
        ASSERT_TRUE(SignInThroughTheBrowser(*server, "editor", "edit-pw", report)) << report;

        IO_Dashboard().UploadToServerWDF(config, "tarvo", "Finance", "Sold", "", {"TUI", "IS_UploadTable", {}});
        ASSERT_TRUE(Until([&] { return !Done().empty(); })) << server->Output();
        EXPECT_EQ(Done(), std::vector<std::string>{c.done}) << server->Output();
        EXPECT_TRUE(Until([&] { return Status() == c.status; })) << Status();
        server->Stop();
        std::string error;
        std::unique_ptr<DataServer::Store> store = server->OpenStore(error);
        ASSERT_TRUE(store) << error;
        const std::vector<std::string> tables = store->Tables("Finance");
        EXPECT_NE(std::find(tables.begin(), tables.end(), "Sold"), tables.end()) << "the table was stored";
        client->Disconnect();
    }
}

} // namespace
