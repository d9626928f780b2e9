// Copying a data sheet into a server table through a ".bstr" stream file
// sent in "WDF" chunks, followed by its media files as "ADF" batches: chunk
// sizes, media codes rewritten to server folders, batches that never mix
// columns or grow past the limit, and failures that leave no stream file.
#include "PublishFixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/AppMessage.h"
#include "dashboards/files/IO_Dashboard.h"
#include "data/frames/MiniFrad.h"
#include "media/MediaCodes.h"
#include "media/MediaIngester.h"
#include "client/ServerConnect.h"
#include "support/FileSizeLimit.h"
#include "support/FradTestWriter.h"
#include "support/FreeMemoryScope.h"
#include "support/TestDataServer.h"
#include "support/TestServerReplies.h"

namespace {

using tarvo::test::TestDataServer;

class ChunkedUpload : public publish_test::ServerFixture {
protected:
    struct Request {
        std::string func, table;
        uint64_t start = 0, total = 0, size = 0;
        std::string data; // "WDF" bytes
        int32_t col = -1;
        char type = 0;
        std::vector<std::string> dst;
        std::vector<uint64_t> images, assets; // sizes
        std::vector<std::string> imageBytes;  // kept with keepData
        // Kept with keepData for "WDF": the request as it arrived, and as its
        // fields give it when built the plain way, record by record.
        std::string form, builtForm;
    };
    std::function<void(const ByteStream&)> Record()
    {
        return [this](const ByteStream& request) {
            Request r;
            request.GetString("Func", r.func);
            request.GetString("TableName", r.table);
            request.GetUInt64("Start", r.start);
            request.GetUInt64("TotalSize", r.total);
            uint64_t length = 0;
            if (const char* data = request.GetBufferPtr("Data", length)) {
                r.size = length;
                if (keepData)
                    r.data.assign(data, length);
            }
            if (keepData && r.func == "WDF") {
                r.form.resize(request.GetStreamSize());
                request.GetStream(r.form.data());
                std::string msid, alias, database;
                request.GetString("MSID", msid);
                request.GetString("DBAlias", alias);
                request.GetString("DBName", database);
                ByteStream built = ServerConnect::InitBStream("WDF", msid);
                built.AddString("DBAlias", alias);
                built.AddString("DBName", database);
                built.AddString("TableName", r.table);
                built.AddUInt64("Start", r.start);
                built.AddUInt64("TotalSize", r.total);
                built.AddBuffer("Data", r.data.data(), r.data.size());
                r.builtForm.resize(built.GetStreamSize());
                built.GetStream(r.builtForm.data());
            }
            request.GetInt32("Col", r.col);
            request.GetChar("Type", r.type);
            request.GetStringVector("Dst", r.dst);
            for (const auto& [key, sizes] : {std::pair{"Images", &r.images}, std::pair{"Assets", &r.assets}}) {
                std::vector<const char*> addresses;
                request.GetBufferVector(key, addresses, *sizes);
                if (keepData && std::string(key) == "Images")
                    for (size_t i = 0; i < addresses.size(); ++i)
                        r.imageBytes.emplace_back(addresses[i] ? addresses[i] : "", (*sizes)[i]);
            }
            std::lock_guard<std::mutex> lock(requestsMutex);
            requests.push_back(std::move(r));
        };
    }
    std::vector<Request> Requests()
    {
        std::lock_guard<std::mutex> lock(requestsMutex);
        return requests;
    }
    // The completion messages posted so far, as "arg|arg|arg"; the progress
    // ones go to `progress` as their texts.
    std::vector<std::string> Done()
    {
        while (pool.Pool().GetMsgCount() > 0) {
            AppCore::AppMessage m = pool.Pool().GetNextMsg();
            if (m.Args.size() == 3 && m.Args[0] == "PROGRESS") {
                progress.push_back(m.Args[2]);
                continue;
            }
            std::string text = m.Target + " " + m.Command;
            for (const std::string& a : m.Args)
                text += "|" + a;
            done.push_back(text);
        }
        return done;
    }
    std::vector<std::string> progress;
    static AppCore::AppMessage Message() { return {"TUI", "IS_UploadTable", {}}; }
    std::vector<std::filesystem::path> StreamFiles() const
    {
        std::vector<std::filesystem::path> files;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(hub->ProjectTempFolder, error))
            if (entry.path().extension() == ".bstr")
                files.push_back(entry.path());
        return files;
    }
    Blocks::DataSConfig* StoreSheet(const std::string& name, const std::vector<int32_t>& types,
                                    const std::vector<std::vector<std::string>>& rows, std::vector<std::string> names)
    {
        Blocks::DataSConfig* config = MakeDataSheet(name);
        MiniFrad table = MiniFrad::GenMiniFrad(name, types, rows, std::move(names));
        MiniFrad stored = table.GenerateCopy(name, sheets->DataFolder().string());
        EXPECT_TRUE(stored.Initialised);
        stored.WriteToConfig(config);
        return config;
    }

    // The tables the upload said it wrote, as "alias/database/table".
    struct UploadedTables {
        UploadedTables()
        {
            SetTableUploadedHook([this](const std::string& alias, const std::string& database, const std::string& table) {
                std::lock_guard<std::mutex> lock(mutex);
                tables.push_back(alias + "/" + database + "/" + table);
            });
        }
        ~UploadedTables() { SetTableUploadedHook({}); }
        std::vector<std::string> Tables()
        {
            std::lock_guard<std::mutex> lock(mutex);
            return tables;
        }
        std::mutex mutex;
        std::vector<std::string> tables;
    } uploaded;

    // A one-int32-column sheet's stream file grows by 4 bytes a row. The
    // column name's length sets the remainder so that a sheet of `rows`
    // rows makes a stream file of exactly the limit; `one` is the file of
    // one row.
    struct ExactPieces {
        std::string column = "C";
        uint64_t one = 0;
        int64_t rows = 0;
    };
    ExactPieces ForExactPieces()
    {
        ExactPieces exact;
        // The stream file of a stored one-row sheet, as the upload reads it.
        const auto oneRowSize = [&] {
            const std::string name = "Probe" + std::to_string(++probes);
            Blocks::DataSConfig* config = StoreSheet(name, {2}, {{"1"}}, {exact.column});
            MiniFrad stored;
            stored.Load(config, sheets->DataFolder().string(), true);
            return ByteStream::GetPreAllocateSize(stored.PreAllocateInfo("Exact"));
        };
        exact.one = oneRowSize();
        while ((IO_Dashboard::TransferMaxSize - exact.one) % 4 != 0) {
            exact.column += "x";
            exact.one = oneRowSize();
        }
        exact.rows = 1 + static_cast<int64_t>((IO_Dashboard::TransferMaxSize - exact.one) / 4);
        return exact;
    }
    // The sheet's upload to the server, signed in, which answers its first
    // chunk alone, until the second is sent; mark: the log's length before it.
    ::testing::AssertionResult UploadUntilTheSecondChunk(TestDataServer& server, Blocks::DataSConfig* config,
                                                         size_t& mark)
    {
        server.SetReply("WDF", tarvo::test::AcknowledgeFirst(1, Record()));
        if (!SignIn(server))
            return ::testing::AssertionFailure() << "not signed in";
        mark = LogManager::Global.GetLogString().size();
        IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
        if (!Until([&] { return Requests().size() == 2u; }))
            return ::testing::AssertionFailure() << Requests().size() << " chunks sent";
        return ::testing::AssertionSuccess();
    }
    // A stored sheet of that column with `rows` rows (none included).
    Blocks::DataSConfig* StoreRows(const std::string& name, const std::string& column, int64_t rows)
    {
        Blocks::DataSConfig* config = MakeDataSheet(name);
        MiniFrad table = MiniFrad::GenMiniFrad(name, {2}, rows > 0 ? std::vector<std::vector<std::string>>{{"1"}}
                                                                   : std::vector<std::vector<std::string>>{},
                                               {column});
        if (rows > 1)
            EXPECT_TRUE(table.IncreaseRows(rows - 1));
        table.GenerateCopy(name, sheets->DataFolder().string()).WriteToConfig(config);
        return config;
    }
    // The stream file the upload of the stored sheet writes, as bytes.
    std::string StreamForm(Blocks::DataSConfig* config, const std::string& table)
    {
        MiniFrad stored;
        stored.Load(config, sheets->DataFolder().string(), true);
        const ByteStream stream = stored.ToByteStream(table, "");
        std::string form(stream.GetStreamSize(), '\0');
        stream.GetStream(form.data());
        return form;
    }
    int probes = 0;

    bool keepData = false;
    std::mutex requestsMutex;
    std::vector<Request> requests;
    std::vector<std::string> done;
};

TEST_F(ChunkedUpload, StreamFilesGoInChunksOfAtMostTheLimit)
{
    const ExactPieces exact = ForExactPieces();
    const int64_t rows = exact.rows;
    keepData = true;
    TestDataServer server(false);
    server.SetReply("WDF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    struct Case {
        int64_t rows;
        std::vector<uint64_t> starts, sizes;
    };
    const uint64_t limit = IO_Dashboard::TransferMaxSize;
    // The last piece short (four bytes), and a sheet without rows, which
    // still sends its columns (one piece of its whole stream file).
    size_t uploads = 0;
    const std::vector<Case> cases = {{rows, {0}, {limit}}, {rows + 1, {0, limit}, {limit, 4}}, {0, {0}, {}}};
    for (Case c : cases) {
        SCOPED_TRACE(c.rows);
        const std::string name = "Exact" + std::to_string(c.rows);
        Blocks::DataSConfig* config = StoreRows(name, exact.column, c.rows);
        if (c.sizes.empty())
            c.sizes = {StreamForm(config, "Exact").size()};
        requests.clear();
        done.clear();
        progress.clear();
        IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "Exact", "", Message());
        ASSERT_TRUE(Until([&] { return !Done().empty(); }));
        EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|OK|" + name + "|Main/Sales/Exact"});
        uploads += 1;
        EXPECT_EQ(uploaded.Tables(), std::vector<std::string>(uploads, "Main/Sales/Exact"))
            << "the table written is told once per upload";
        // The writing of the stream is announced first, then each piece
        // before it goes, as one of all of them.
        std::vector<std::string> announced{"Preparing Exact for the upload..."};
        for (size_t i = 0; i < c.starts.size(); ++i)
            announced.push_back("Uploading Exact: piece " + std::to_string(i + 1) + " of " +
                                std::to_string(c.starts.size()));
        EXPECT_EQ(progress, announced);
        const std::vector<Request> sent = Requests();
        ASSERT_EQ(sent.size(), c.starts.size());
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(sent[i].start, c.starts[i]);
            EXPECT_EQ(sent[i].size, c.sizes[i]);
            EXPECT_EQ(sent[i].total, c.starts.back() + c.sizes.back());
            EXPECT_EQ(sent[i].table, "Exact");
            EXPECT_TRUE(sent[i].form == sent[i].builtForm)
                << "piece " << i << " reaches the server as the request built record by record";
        }
        std::string arrived;
        for (const Request& r : sent)
            arrived += r.data;
        EXPECT_TRUE(arrived == StreamForm(config, "Exact")) << "the pieces join into the stream file, byte for byte";
        EXPECT_TRUE(StreamFiles().empty()) << "a finished transfer deletes its stream file";
    }
}

// A transfer that ends after its first piece, refused by the server or not
// sent at all, says why, tells no table written and leaves no stream file.
TEST_F(ChunkedUpload, APieceThatFailsMidwayEndsTheUploadWithNothingWritten)
{
    const ExactPieces exact = ForExactPieces();
    Blocks::DataSConfig* config = StoreRows("Twice", exact.column, exact.rows + 1);
    const uint64_t limit = IO_Dashboard::TransferMaxSize;
    struct Case {
        const char* what;
        bool refuse; // the server refuses the second piece; else memory runs out before it goes
        std::string failure;
    };
    const std::vector<Case> cases = {
        {"refused", true, "Failed to upload Twice: the server refused it (disk full)"},
        {"no memory", false, "Not enough memory to send the next piece of Twice: needs 1 MB, 0 MB free"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<tarvo::test::FreeMemoryScope> scarce;
        std::mutex scarceMutex;
        const auto see = [&](const ByteStream& request) {
            Record()(request);
            uint64_t start = 0;
            request.GetUInt64("Start", start);
            // Once the first piece is in, the machine has no memory left.
            if (!c.refuse && start == 0) {
                std::lock_guard<std::mutex> lock(scarceMutex);
                scarce = std::make_unique<tarvo::test::FreeMemoryScope>(100);
            }
        };
        TestDataServer server(false);
        server.SetReply("WDF", c.refuse ? tarvo::test::RefuseNth(1, "E7 - disk full ", see)
                                        : tarvo::test::Acknowledge(see));
        ASSERT_TRUE(SignIn(server));
        requests.clear();
        done.clear();
        IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
        ASSERT_TRUE(Until([&] { return !Done().empty(); }));
        EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|FAIL|Twice|" + c.failure});
        const std::vector<Request> sent = Requests();
        ASSERT_EQ(sent.size(), c.refuse ? 2u : 1u);
        EXPECT_EQ(sent[0].size, limit);
        EXPECT_TRUE(uploaded.Tables().empty()) << "no table is told written";
        EXPECT_TRUE(StreamFiles().empty());
        {
            std::lock_guard<std::mutex> lock(scarceMutex);
            scarce.reset();
        }
        client->Disconnect();
    }
}

// The server goes away with the second of three chunks unanswered: the one who asked
// is told, once, that the connection closed before the table was stored,
// the log and the status strip say the upload failed, no table is told
// written and no stream file is left; signed in again, the sheet uploads.
TEST_F(ChunkedUpload, AConnectionTheServerEndsMidwayEndsTheTransferAsFailedAndItGoesAgainAfterASignIn)
{
    const ExactPieces exact = ForExactPieces();
    Blocks::DataSConfig* config = StoreRows("Twice", exact.column, 3 * exact.rows);
    TestDataServer server(false);
    size_t mark = 0;
    ASSERT_TRUE(UploadUntilTheSecondChunk(server, config, mark));
    server.CloseAll(1001, "going away");
    ASSERT_TRUE(Until([&] { return !Done().empty() && Status() == "Failed to upload Twice"; })) << Status();
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|FAIL|Twice|Failed to upload Twice" +
                                               std::string(IO_Dashboard::kConnectionEndedText)});
    const std::string log = LogManager::Global.GetLogString().substr(mark);
    EXPECT_NE(log.find("  --> " + ServerConnect::DroppedText() + "\n", log.find("Failed to upload Twice")),
              std::string::npos)
        << log;
    EXPECT_TRUE(uploaded.Tables().empty()) << "no table is told written";
    EXPECT_TRUE(StreamFiles().empty());
    EXPECT_EQ(client->PendingHandlers(), 0u);

    server.SetReply("WDF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    done.clear();
    IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
    ASSERT_TRUE(Until([&] { return !Done().empty(); }));
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|OK|Twice|Main/Sales/Twice"});
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[2].start, 0u) << "the stream goes again from its start";
    EXPECT_EQ(uploaded.Tables(), std::vector<std::string>{"Main/Sales/Twice"});
    EXPECT_TRUE(StreamFiles().empty());
    client->Disconnect();
}

// The server goes away with the last chunk sent and unanswered, as a
// server stopped or killed just after it stored the table does: the
// upload is said neither stored nor failed but not known, with where to
// look (the table list); no table is told written and no stream file is
// left. A piece before the last cut off is a failure as before (above).
TEST_F(ChunkedUpload, AConnectionThatEndsWithTheLastChunkUnansweredSaysTheOutcomeIsNotKnown)
{
    const ExactPieces exact = ForExactPieces();
    Blocks::DataSConfig* config = StoreRows("Twice", exact.column, exact.rows + 1);
    TestDataServer server(false);
    size_t mark = 0;
    ASSERT_TRUE(UploadUntilTheSecondChunk(server, config, mark));
    ASSERT_EQ(Requests()[1].start + Requests()[1].size, Requests()[1].total) << "the last chunk";
    server.CloseAll(1001, "going away");
    const std::string unknown = IO_Dashboard::OutcomeUnknownStatus("Twice");
    ASSERT_TRUE(Until([&] { return !Done().empty() && Status() == unknown; })) << Status();
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|FAIL|Twice|" + unknown +
                                               IO_Dashboard::kOutcomeUnknownText});
    const std::string log = LogManager::Global.GetLogString().substr(mark);
    EXPECT_EQ(log.find("Failed to upload"), std::string::npos) << "never said failed: " << log;
    ASSERT_NE(log.find(unknown), std::string::npos) << log;
    EXPECT_NE(log.find("  --> " + ServerConnect::DroppedText() + "\n", log.find(unknown)), std::string::npos) << log;
    EXPECT_NE(std::string(IO_Dashboard::kOutcomeUnknownText).find("table list"), std::string::npos);
    EXPECT_TRUE(uploaded.Tables().empty()) << "no table is told written";
    EXPECT_TRUE(StreamFiles().empty());
    EXPECT_EQ(client->PendingHandlers(), 0u);
    client->Disconnect();
}

// A piece that would not fit in the free memory is not read: the upload
// says so and sends nothing, the sheet stays as it was, and once memory is
// back the same sheet uploads whole.
TEST_F(ChunkedUpload, APieceThatDoesNotFitInMemoryIsRefusedAndTheSheetStillUploads)
{
    Blocks::DataSConfig* config = StoreSheet("Orders", {6, 2}, {{"a", "1"}, {"b", "2"}}, {"Name", "Qty"});
    const std::string before = StreamForm(config, "Orders");
    keepData = true;
    TestDataServer server(false);
    server.SetReply("WDF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    {
        tarvo::test::FreeMemoryScope scarce(100);
        IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
        ASSERT_TRUE(Until([&] { return !Done().empty(); }));
    }
    EXPECT_EQ(Done(), std::vector<std::string>{
                          "TUI IS_UploadTable|FAIL|Orders|Not enough memory to send the next piece of Orders: "
                          "needs 1 MB, 0 MB free"});
    EXPECT_TRUE(Requests().empty()) << "nothing reached the server";
    EXPECT_TRUE(StreamFiles().empty());
    EXPECT_TRUE(uploaded.Tables().empty());
    EXPECT_TRUE(StreamForm(config, "Orders") == before) << "the sheet is unchanged";
    done.clear();
    IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
    ASSERT_TRUE(Until([&] { return !Done().empty(); }));
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|OK|Orders|Main/Sales/Orders"});
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].data == before);
    EXPECT_EQ(client->PendingHandlers(), 0u) << "no handler waits for a refused piece";
    client->Disconnect();
}

TEST_F(ChunkedUpload, ARefusedChunkOrAFailedSendLeavesNoStreamFile)
{
    Blocks::DataSConfig* config = StoreSheet("Orders", {6, 2}, {{"a", "1"}, {"b", "2"}}, {"Name", "Qty"});
    {
        TestDataServer server(false);
        server.SetReply("WDF", tarvo::test::RefuseNth(0, "E7 - disk full ", Record()));
        ASSERT_TRUE(SignIn(server));
        IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
        // The status is set by a main-thread job queued beside the completion
        // message, so wait for both.
        ASSERT_TRUE(Until([&] { return !Done().empty() && Status() == "Failed to upload Orders"; })) << Status();
        EXPECT_EQ(Done().back(), "TUI IS_UploadTable|FAIL|Orders|Failed to upload Orders: the server refused it (disk full)")
            << "the answer names the server's reason";
        EXPECT_NE(LogManager::Global.GetLogString().find("  --> disk full\n"), std::string::npos);
        EXPECT_TRUE(uploaded.Tables().empty()) << "a refused upload wrote no table";
        EXPECT_TRUE(StreamFiles().empty());
        client->Disconnect();
    }
    done.clear();
    IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
    ASSERT_TRUE(Until([&] { return !Done().empty(); }));
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|FAIL|Orders|Sending ByteStream Failed"});
    EXPECT_TRUE(StreamFiles().empty());
    done.clear();
    IO_Dashboard().UploadToServerWDF(nullptr, "Main", "Sales", "", "", Message());
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|FAIL|No config"});
}

// A stream file that cannot be written (the disk full) says the system's
// reason, whether the sheet is sent as stored or copied in its own order.
TEST_F(ChunkedUpload, AStreamFileThatCannotBeWrittenSaysTheSystemsReason)
{
    TestDataServer server(false);
    server.SetReply("WDF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    struct Case {
        std::string name;
        std::vector<int> order;
    };
    for (const Case& c : {Case{"Stored", {}}, Case{"Reordered", {1, 0}}}) {
        SCOPED_TRACE(c.name);
        Blocks::DataSConfig* config = StoreSheet(c.name, {6, 2}, {{"a", "1"}, {"b", "2"}}, {"Name", "Qty"});
        config->ColOrder = c.order;
        done.clear();
        {
            tarvo::test::FileSizeLimit full(64);
            IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
            ASSERT_TRUE(Until([&] { return !Done().empty(); }));
        }
        EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|FAIL|" + c.name + "|Failed to upload " + c.name +
                                                   "  --> Unable to create ByteStream: " + std::strerror(EFBIG)});
        EXPECT_TRUE(Requests().empty()) << "nothing reached the server";
        EXPECT_TRUE(StreamFiles().empty());
    }
    client->Disconnect();
}

// The stream of a large sheet takes seconds to write: it is written on a
// worker, so the call returns at once (the window keeps drawing) with the
// preparation announced, and the sheet may change meanwhile.
TEST_F(ChunkedUpload, TheStreamIsWrittenOffTheCallersThread)
{
    Blocks::DataSConfig* config = StoreSheet("Orders", {6, 2}, {{"a", "1"}, {"b", "2"}}, {"Name", "Qty"});
    TestDataServer server(false);
    server.SetReply("WDF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    // Every worker held: the upload can only wait for one.
    std::promise<void> release;
    std::shared_future<void> held = release.get_future().share();
    const unsigned char workers = pool.Pool().GetNbThreads();
    for (unsigned char i = 0; i < workers; ++i)
        (void)pool.Pool().PushJob([held] { held.wait(); });
    IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
    EXPECT_TRUE(Done().empty());
    EXPECT_EQ(progress, std::vector<std::string>{"Preparing Orders for the upload..."})
        << "nothing written or sent on the caller's thread";
    EXPECT_TRUE(StreamFiles().empty());
    config->ColOrder = {1, 0};
    release.set_value();
    ASSERT_TRUE(Until([&] { return !Done().empty(); }));
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|OK|Orders|Main/Sales/Orders"});
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].table, "Orders");
    client->Disconnect();
}

TEST_F(ChunkedUpload, MediaCellsPointAtServerFoldersAndTheirFilesFollowInBatches)
{
    const std::filesystem::path media = tarvo::test::ScratchDir("media");
    const std::string big(30u << 20, 'B');
    tarvo::test::WriteFile(media / "big.png", big);
    tarvo::test::WriteFile(media / "a.png", "small image");
    tarvo::test::WriteFile(media / "doc.txt", "\xEF\xBB\xBFtext");
    tarvo::test::WriteFile(media / "doc.png", "preview");
    Blocks::ImageCodeData zero;
    zero.sheetIndex = 0;
    char header[Blocks::kImageCodeHeaderSize];
    zero.WriteMetadata(header);
    const auto image = [&](const std::string& path) { return std::string(header, sizeof header) + path + '\x13'; };
    const std::vector<std::vector<std::string>> rows = {
        {"images/cats", image((media / "big.png").string()), (media / "doc.txt").string() + "|P:" + (media / "doc.png").string()},
        {"./My Pics", image((media / "a.png").string()), "|T:000000"},
        {"C:stuff", image((media / "missing.png").string()), ""},
        {"images/cats", std::string(header, sizeof header), "notes.csv"},
    };
    Blocks::DataSConfig* config = StoreSheet("Pics", {6, 7, 11}, rows, {"Folder", "Image", "File"});
    config->ColFormat[1].Reference = "A:A";

    TestDataServer server(false);
    keepData = true;
    server.SetReply("WDF", tarvo::test::Acknowledge(Record()));
    server.SetReply("ADF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "Cats", "", Message());
    ASSERT_TRUE(Until([&] { return !Done().empty(); }));
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|OK|Pics|Main/Sales/Cats"})
        << "a missing asset still ends in OK";
    EXPECT_EQ(uploaded.Tables(), std::vector<std::string>{"Main/Sales/Cats"}) << "told once, after the assets";
    EXPECT_TRUE(StreamFiles().empty());

    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 4u);
    ASSERT_EQ(sent[0].func, "WDF");
    ByteStream stream(false);
    ASSERT_TRUE(stream.LoadStream(sent[0].data.data(), sent[0].data.size()));
    MiniFrad uploaded;
    ASSERT_TRUE(uploaded.Load(&stream, false));
    const auto cell = [&](int64_t c, int64_t r) {
        uint16_t length = 0;
        const char* p = uploaded.GetCMintPtr(r, c, length);
        return p ? std::string(p, length) : std::string();
    };
    const std::string defaultThumb = Blocks::MediaIngester::DefaultThumbCode;
    EXPECT_EQ(cell(1, 0), std::string(header, sizeof header) + "/images/cats/big.png\x13");
    EXPECT_EQ(cell(1, 1), std::string(header, sizeof header) + "/My_Pics/a.png\x13");
    EXPECT_EQ(cell(1, 2), std::string(header, sizeof header) + "/_default/missing.png\x13");
    EXPECT_EQ(cell(1, 3), "") << "a header without a path is no asset";
    EXPECT_EQ(cell(2, 0), "/_default/doc.txt|P:/_default/doc.png" + defaultThumb);
    EXPECT_EQ(cell(2, 1), "");
    EXPECT_EQ(cell(2, 3), "/_default/notes.csv");
    EXPECT_EQ(cell(0, 1), "./My Pics");

    // The 30 MiB image travels alone; the group's other two close the next batch.
    EXPECT_EQ(sent[1].func, "ADF");
    EXPECT_EQ(sent[1].col, 1);
    EXPECT_EQ(sent[1].type, 'I');
    EXPECT_EQ(sent[1].dst, std::vector<std::string>{"/images/cats/big.png"});
    EXPECT_EQ(sent[1].images, std::vector<uint64_t>{big.size()});
    EXPECT_EQ(sent[2].col, 1);
    EXPECT_EQ(sent[2].dst, std::vector<std::string>{"/My_Pics/a.png"});
    EXPECT_EQ(sent[2].images, std::vector<uint64_t>{11});
    EXPECT_EQ(sent[3].col, 2);
    EXPECT_EQ(sent[3].type, 'A');
    EXPECT_EQ(sent[3].dst, std::vector<std::string>{"/_default/doc.txt|P:/_default/doc.png"});
    EXPECT_EQ(sent[3].assets, std::vector<uint64_t>{7}) << "the file travels whole, its signature included";
    EXPECT_EQ(sent[3].images, std::vector<uint64_t>{7});
    const std::string log = LogManager::Global.GetLogString();
    EXPECT_NE(log.find("Begin Uploading Pics Assets, Total Number of Assets: 5"), std::string::npos);
    EXPECT_NE(log.find("  In Progress: Cats Assets: 0 to 1"), std::string::npos);
    EXPECT_NE(log.find("  In Progress: Cats Assets: 1 to 3"), std::string::npos);
    EXPECT_NE(log.find("FINISHED UPLOADING ASSETS - Cats to Main/Sales in "), std::string::npos);
}

// The asset list is handed over whole by the stream upload; one that names
// more assets than its column groups cover ends the upload instead of
// reading past the groups, and what was sent arrived byte for byte.
TEST_F(ChunkedUpload, AssetBytesArriveWholeAndAnAssetOutsideEveryColumnEndsTheUpload)
{
    const std::filesystem::path media = tarvo::test::ScratchDir("assets");
    const std::string first("\xEF\xBB\xBF\x00first\xFF", 9);
    const std::string second = "second image";
    tarvo::test::WriteFile(media / "1.png", first);
    tarvo::test::WriteFile(media / "2.png", second);
    tarvo::test::WriteFile(media / "empty.png", "");
    tarvo::test::WriteFile(media / "3.png", "never sent");

    TestDataServer server(false);
    keepData = true;
    server.SetReply("ADF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    auto state = std::make_shared<IO_Dashboard::DataADF>();
    for (const char* name : {"1.png", "empty.png", "2.png", "3.png"}) {
        state->LocalPaths.push_back((media / name).string());
        state->ServerPaths.push_back(std::string("/pics/") + name);
    }
    state->Details.push_back({1, 'I', 0, 3, -1}); // the fourth asset belongs to no group
    state->TableName = "Pics";
    state->SheetName = "Sheet";
    state->DBAlias = "Main";
    state->DBName = "Sales";
    state->DoneMessage = Message();
    state->StartTime = std::chrono::system_clock::now();
    ByteStream none(false);
    IO_Dashboard::SuccessCallbackADF(none, state);
    ASSERT_TRUE(Until([&] { return !Done().empty(); }));

    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].dst, (std::vector<std::string>{"/pics/1.png", "/pics/2.png"})) << "an empty file is skipped";
    EXPECT_EQ(sent[0].imageBytes, (std::vector<std::string>{first, second}))
        << "every byte from the first, a leading signature and zero bytes included";
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|FAIL|Sheet|Failed to upload assets for Pics"});
    EXPECT_EQ(state->NextAsset, 3);
    EXPECT_NE(LogManager::Global.GetLogString().find("asset 4 belongs to no column"), std::string::npos);
}

TEST_F(ChunkedUpload, ASortedFilteredSheetUploadsItsVisibleRowsInTheirOrder)
{
    Blocks::DataSConfig* config =
        StoreSheet("View", {6, 2}, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}}, {"Name", "Qty"});
    config->ColOrder = {1, 0};
    config->SortCol = {1};
    config->SortDir = {1};
    config->FilterCol = {0};
    tarvo::test::WriteViewFiles(sheets->DataFolder(), "View", 5, {4, 3, 2, 1, 0}, {0, 2, 4});
    TestDataServer server(false);
    keepData = true;
    server.SetReply("WDF", tarvo::test::Acknowledge(Record()));
    ASSERT_TRUE(SignIn(server));
    IO_Dashboard().UploadToServerWDF(config, "Main", "Sales", "", "", Message());
    ASSERT_TRUE(Until([&] { return !Done().empty(); }));
    EXPECT_EQ(Done(), std::vector<std::string>{"TUI IS_UploadTable|OK|View|Main/Sales/View"});
    const std::vector<Request> sent = Requests();
    ASSERT_EQ(sent.size(), 1u);
    ByteStream stream(false);
    ASSERT_TRUE(stream.LoadStream(sent[0].data.data(), sent[0].data.size()));
    MiniFrad uploaded;
    ASSERT_TRUE(uploaded.Load(&stream, false));
    EXPECT_EQ(uploaded.Name, "View");
    EXPECT_EQ(uploaded.ColNames, (std::vector<std::string>{"Qty", "Name"}));
    ASSERT_EQ(uploaded.NbRows, 3);
    std::vector<std::string> cells;
    for (int64_t r = 0; r < uploaded.NbRows; ++r)
        for (int64_t c = 0; c < uploaded.NbCols; ++c) {
            std::string text;
            uploaded.ToString(c, r, text);
            cells.push_back(text);
        }
    EXPECT_EQ(cells, (std::vector<std::string>{"5", "e", "3", "c", "1", "a"}));
    EXPECT_EQ(uploaded.cMintSize, 3u) << "the text heap holds only the visible rows' texts";
}

TEST(ServerFolders, FolderTextsBecomeServerFolders)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"images/cats", "/images/cats/"}, {"./My Pics", "/My_Pics/"},  {"C:\\photos", "/_default/"},
        {"", "/_default/"},               {"/", "/_default/"},        {"x", "/x/"},
        {"\\a\\b\\", "/a/b/"},            {"file.png", "/_default/"}, {"/abs/path/", "/abs/path/"}};
    for (const auto& [text, folder] : cases)
        EXPECT_EQ(IO_Dashboard::ServerFolder(text), folder) << text;
    EXPECT_EQ(IO_Dashboard::GetFileName("a/b/c.png"), "c.png");
    EXPECT_EQ(IO_Dashboard::GetFileName("a\\b\\c.png"), "a\\b\\c.png");
}

} // namespace
