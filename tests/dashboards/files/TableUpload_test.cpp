// Copying a data sheet into a server table as "UDF" pieces: how the rows are
// cut into pieces, what each request carries, and how refusals, unsendable
// pieces and sheets without data end the upload.
#include "PublishFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "core/system/LogManager.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "client/ServerConnect.h"
#include "support/TestDataServer.h"
#include "support/TestServerReplies.h"
#include "support/WideTextRows.h"

namespace {

using tarvo::test::TestDataServer;

class TableUpload : public publish_test::ServerFixture {
protected:
    // A data sheet whose stored rows are exactly 100 bytes of fixed-width
    // cells (twelve int64 columns and one int32 column).
    void MakeRowsSheet(const std::string& name, int64_t rows)
    {
        Blocks::DataSConfig* config = MakeDataSheet(name);
        std::vector<int32_t> types(12, 3);
        types.push_back(2);
        std::vector<std::string> names, first;
        for (size_t i = 0; i < types.size(); ++i) {
            names.push_back("C" + std::to_string(i));
            first.push_back(std::to_string(i));
        }
        MiniFrad table = MiniFrad::GenMiniFrad(name, types, {first}, names);
        ASSERT_EQ(table.RowStride, 100);
        ASSERT_TRUE(table.IncreaseRows(rows - 1));
        MiniFrad stored = table.GenerateCopy(name, sheets->DataFolder().string());
        ASSERT_TRUE(stored.Initialised);
        stored.WriteToConfig(config);
    }
    struct Piece {
        int64_t viewStart = -1, rows = -1, total = -1;
        bool overwrite = false;
        std::string table, name, msid;
    };
    std::function<void(const ByteStream&)> Record()
    {
        return [this](const ByteStream& request) {
            Piece piece;
            request.GetInt64("ViewStart", piece.viewStart);
            request.GetInt64("NbRows", piece.rows);
            request.GetInt64("NbRowsTotal", piece.total);
            request.GetBool("Overwrite", piece.overwrite);
            request.GetString("TableName", piece.table);
            request.GetString("Name", piece.name);
            request.GetString("MSID", piece.msid);
            std::lock_guard<std::mutex> lock(piecesMutex);
            pieces.push_back(piece);
        };
    }
    std::vector<Piece> Pieces()
    {
        std::lock_guard<std::mutex> lock(piecesMutex);
        return pieces;
    }
    static std::string Log() { return LogManager::Global.GetLogString(); }

    std::mutex piecesMutex;
    std::vector<Piece> pieces;
};

TEST_F(TableUpload, AMillionRowsGoAsFivePiecesOnlyTheFirstOverwriting)
{
    MakeRowsSheet("Big", 1'000'000);
    TestDataServer server(false);
    server.SetReply("UDF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    IO_Dashboard::UploadToServerUDF("Big", "Main", "Sales", "");
    ASSERT_TRUE(Until([] { return Status() == "Finished uploading Big"; })) << Status();

    const std::vector<int64_t> starts = {0, 209715, 419430, 629145, 838860, 1000000};
    const std::vector<Piece> sent = Pieces();
    ASSERT_EQ(sent.size(), 5u);
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sent[i].viewStart, starts[i]);
        EXPECT_EQ(sent[i].rows, starts[i + 1] - starts[i]);
        EXPECT_EQ(sent[i].total, 1'000'000);
        EXPECT_EQ(sent[i].overwrite, i == 0);
        EXPECT_EQ(sent[i].table, "Big") << "an empty table name is the sheet's";
        EXPECT_EQ(sent[i].name, "Big");
        EXPECT_EQ(sent[i].msid.rfind("UDF_", 0), 0u);
    }
    const std::string log = Log();
    EXPECT_NE(log.find("Uploading Big to Main/Sales/Big"), std::string::npos);
    EXPECT_NE(log.find("  In Progress: Big Rows: 838860 to 1000000"), std::string::npos);
    EXPECT_NE(log.find("Finished uploading Big to Main/Sales in "), std::string::npos);
    // The connection drops a reply's handlers once the handler has returned.
    EXPECT_TRUE(Until([&] { return client->PendingHandlers() == 0u; })) << client->PendingHandlers();
}

TEST_F(TableUpload, ARefusedPieceEndsTheUploadWithTheServersDetail)
{
    MakeRowsSheet("Small", 300'000);
    TestDataServer server(false);
    server.SetReply("UDF", tarvo::test::RefuseNth(1, "E42 - table locked ", Record()));
    ASSERT_TRUE(SignIn(server));
    IO_Dashboard::UploadToServerUDF("Small", "Main", "Sales", "Target");
    ASSERT_TRUE(Until([] { return Status() == "Failed to upload Target"; })) << Status();
    EXPECT_EQ(Pieces().size(), 2u) << "nothing is sent after a refusal";
    const std::string log = Log();
    EXPECT_NE(log.find("Failed to upload Target"), std::string::npos);
    EXPECT_NE(log.find("  --> table locked\n"), std::string::npos);
    EXPECT_TRUE(Until([&] { return client->PendingHandlers() == 0u; })) << client->PendingHandlers();
}

// The connection ends with a piece unanswered, the server gone away or the
// user disconnecting: the upload ends as failed, saying why, once; a
// request that waits on no upload is left waiting where the server ended
// it; what was acknowledged was logged, and once signed in again the same
// sheet uploads afresh and whole.
TEST_F(TableUpload, AConnectionThatEndsMidwayEndsTheUploadAsFailedAndItGoesAgainAfterASignIn)
{
    MakeRowsSheet("Small", 300'000);
    TestDataServer server(false);
    struct Case {
        const char* what;
        bool serverEnds; // else the user disconnects
        size_t pending;  // handlers left: the other request's where the server ended it
    };
    for (const Case& c : {Case{"the server goes away", true, 2}, Case{"the user disconnects", false, 0}}) {
        SCOPED_TRACE(c.what);
        {
            std::lock_guard<std::mutex> lock(piecesMutex);
            pieces.clear();
        }
        server.SetReply("UDF", tarvo::test::AcknowledgeFirst(1, Record()));
        ASSERT_TRUE(SignIn(server));
        const std::string other = ServerConnect::GenerateMSID("GDL");
        std::atomic<int> otherTold{0};
        client->AddSuccessCallback(other, [&](ByteStream&, std::shared_ptr<void>) { ++otherTold; }, nullptr);
        client->AddFailureCallback(other, [&](std::string, std::shared_ptr<void>) { ++otherTold; }, nullptr);
        const size_t mark = Log().size();
        IO_Dashboard::UploadToServerUDF("Small", "Main", "Sales", "Target");
        ASSERT_TRUE(Until([&] { return Pieces().size() == 2u; })) << Log().substr(mark);
        ASSERT_TRUE(Until([&] { return Log().find("  In Progress: Target Rows: 0 to ", mark) != std::string::npos; }));
        if (c.serverEnds)
            server.CloseAll(1001, "going away");
        else
            client->Disconnect(ServerConnect::EndHandlers::Called);
        ASSERT_TRUE(Until([] { return Status() == "Failed to upload Target"; })) << Status() << Log().substr(mark);
        const std::string log = Log().substr(mark);
        EXPECT_NE(log.find("  --> " + ServerConnect::DroppedText() + "\n", log.find("Failed to upload Target")),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("Failed to upload Target"), log.rfind("Failed to upload Target")) << "told once: " << log;
        EXPECT_EQ(log.find("Finished uploading"), std::string::npos) << log;
        EXPECT_EQ(log.find("  In Progress: Target Rows: 0 to "), log.rfind("  In Progress: Target Rows: ")) << log;
        EXPECT_EQ(client->PendingHandlers(), c.pending) << "only the upload's handlers went";

        server.SetReply("UDF", tarvo::test::Acknowledge(Record()));
        ASSERT_TRUE(SignIn(server));
        EXPECT_EQ(client->PendingHandlers(), 0u) << "a new connection drops what waited on the old one";
        IO_Dashboard::UploadToServerUDF("Small", "Main", "Sales", "Target");
        ASSERT_TRUE(Until([] { return Status() == "Finished uploading Target"; })) << Status();
        const std::vector<Piece> sent = Pieces();
        ASSERT_EQ(sent.size(), 4u);
        EXPECT_TRUE(sent[2].overwrite) << "the table is written afresh";
        EXPECT_EQ(sent[2].viewStart, 0);
        EXPECT_EQ(sent[3].viewStart + sent[3].rows, 300'000);
        EXPECT_EQ(otherTold, 0) << "a request other than an upload is not told of the end";
        client->Disconnect();
    }
}

TEST_F(TableUpload, APieceThatCannotBeSentEndsTheUpload)
{
    MakeRowsSheet("Small", 10);
    IO_Dashboard::UploadToServerUDF("Small", "Main", "Sales", "Target");
    ASSERT_TRUE(Until([] { return Status() == "Failed to upload Target"; })) << Status();
    EXPECT_NE(Log().find("  --> Sending ByteStream Failed"), std::string::npos);
    EXPECT_EQ(client->PendingHandlers(), 0u);
}

TEST_F(TableUpload, SheetsWithoutDataAreRefusedBeforeSending)
{
    MakeDataSheet("Empty");
    TestDataServer server(false);
    ASSERT_TRUE(SignIn(server));
    for (const auto& [sheet, expected] : std::vector<std::pair<std::string, std::string>>{
             {"Nowhere", "Cannot find dataframe Nowhere for upload"}, {"Empty", "Dataframe Empty has no data to upload"}}) {
        const std::string text = expected;
        IO_Dashboard::UploadToServerUDF(sheet, "Main", "Sales", "");
        ASSERT_TRUE(Until([&] { return Status() == text; })) << Status();
        EXPECT_NE(Log().find(text), std::string::npos);
    }
    for (const TestDataServer::Received& message : server.Messages())
        EXPECT_NE(message.func, "UDF");
}

TEST(TableUploadErrors, TheDetailIsTheTrimmedTextAfterTheFirstHyphen)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"E42 - table locked ", "table locked"}, {"  no hyphen here ", "no hyphen here"},
        {"a-b-c", "b-c"},                        {"ends with-", ""},
        {"", ""}};
    for (const auto& [error, detail] : cases)
        EXPECT_EQ(IO_Dashboard::FailureDetail(error), detail) << error;
}

} // namespace

namespace {

using tarvo::test::WideTextRows;

uint64_t RowsBytes(const MiniFrad& frad, int64_t first, int64_t last)
{
    const auto [cells, texts] = frad.GetSize(first, last);
    return cells + texts;
}

// The cut depends on the rows' bytes against the limit only, so rows a
// thousandth of the real sizes against a limit in the same proportion take
// the same path as the benchmark's 7 MB rows against the real limit.
TEST(TableUploadPieces, FewRowsAreSentWholeAndAPieceHoldsOneRowAtLeast)
{
    // Ten big rows, then twenty small ones, under a limit that makes the
    // first estimate 8 rows: the piece stops shrinking there although 8 such
    // rows are more than the limit.
    {
        const MiniFrad frad = WideTextRows(10, 20, 117, 60);
        ASSERT_EQ(frad.NbRows, 30);
        const uint64_t limit = RowsBytes(frad, 0, 29) * 17 / 48; // an estimate of 30 * 0.8 * 17 / 48 = 8.5 rows
        const int64_t end = IO_Dashboard::GetTransferRange(frad, 0, limit);
        EXPECT_EQ(end, 8);
        EXPECT_GT(RowsBytes(frad, 0, end - 1), limit) << "nine rows or fewer go as they are";
        // The small rows that follow fit in one piece.
        EXPECT_EQ(IO_Dashboard::GetTransferRange(frad, 10, limit), 30);
    }
    // One row over the limit on its own is still a piece.
    {
        const MiniFrad frad = WideTextRows(1, 1, 440, 60);
        const uint64_t limit = RowsBytes(frad, 0, 0) - 1;
        EXPECT_EQ(IO_Dashboard::GetTransferRange(frad, 0, limit), 1);
        EXPECT_EQ(IO_Dashboard::GetTransferRange(frad, 1, limit), 2);
    }
    // Under the real limit, rows that fit go as one piece.
    {
        const MiniFrad frad = WideTextRows(10, 20, 117, 60);
        EXPECT_EQ(IO_Dashboard::GetTransferRange(frad, 0), 30);
    }
}

} // namespace
