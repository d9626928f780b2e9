// Server tables written as live sheets (through the tests' data server and
// from hand-made replies that lie about their sizes) and new cross-linked
// sheets made from another sheet's columns.
#include "DF_PipelineFixture.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <future>
#include <thread>

#include <sys/resource.h>

#include "data/values/ByteStream.h"
#include "dataframe/graph/DF_Connect.h"
#include "client/ServerConnect.h"
#include "sheets/project/SheetManagerSeams.h"
#include "support/Patience.h"
#include "support/ReportCapture.h"
#include "support/TestDataServer.h"

namespace fs = std::filesystem;

namespace pipeline_test {
namespace {

// Each test starts with a sheet Live of one column and two rows, and a three-row table ready to be
// sent. The two differ in row count, column names and cells, so a check can tell which one is in
// place.
class ConnectTest : public PipelineTest {
protected:
    void SetUp() override
    {
        PipelineTest::SetUp();
        table = MiniFrad::GenMiniFrad("orders", {TypeText, TypeInt, TypeBigFloat},
                                      {{"pear", "3", "1.5"}, {"fig", "NULL", "2.25"}, {"plum", "7", "NULL"}},
                                      {"Fruit", "Count", "Price"});
        MakeSheet("Live", "|Server", {"Old"}, {TypeInt}, {{"1"}, {"2"}});
        // Work queued by making the sheet is run off and its records are cleared, so a test sees
        // only what its own calls cause.
        Drain();
        messages.clear();
        links.events.clear();
        sheets->SetServices(&frames);
    }
    void TearDown() override
    {
        // The frame counter is a member of this fixture, so the sheets must let go of it before it
        // is destroyed.
        sheets->SetServices(nullptr);
        // The limits are shared beyond one test and several tests change them. Putting the
        // defaults back keeps one test from altering the next.
        ImplDF::ReplyLimits() = ImplDF::TableReplyLimits();
        PipelineTest::TearDown();
    }

    // Builds a whole reply from the current table and thumbnails, so a test that wants other
    // contents changes those members first. The middle row has a null thumbnail of size 0, meaning
    // no picture.
    ByteStream Reply(const std::string& msid = "GTS_1")
    {
        ByteStream reply;
        reply.AddString("Func", "GTS");
        reply.AddString("MSID", msid);
        table.AddToByteStream(reply, "orders");
        reply.AddBufferVector("Thumbs", {thumb0.data(), nullptr, thumb2.data()},
                              {thumb0.size(), 0, thumb2.size()});
        reply.AddString("DBAlias", "sales");
        reply.AddString("DBName", "main");
        reply.AddString("TableName", "orders");
        return reply;
    }
    // The reply as a peer's bytes: a view stream over its serialised form.
    struct Received {
        // The stream refers to these bytes, so they are declared first and therefore destroyed
        // last.
        std::string bytes;
        ByteStream stream{true};
    };
    std::unique_ptr<Received> AsReceived(const ByteStream& reply)
    {
        // Held by pointer so that the bytes keep their address when the result is returned. Moving
        // a short string would move its characters and leave the stream pointing at the old place.
        auto received = std::make_unique<Received>();
        received->bytes.resize(reply.GetStreamSize());
        reply.GetStream(received->bytes.data());
        // An EXPECT, because the ASSERT forms return without a value and this function has to
        // return one.
        EXPECT_TRUE(received->stream.LoadStream(received->bytes.data(), received->bytes.size()));
        return received;
    }
    // A snapshot of name and content for the files of the sheet. Comparing two snapshots shows
    // changed, added and removed files alike. Subfolders such as temp are not entered.
    std::map<std::string, std::string> LiveFiles()
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Data()))
            if (entry.is_regular_file() && entry.path().filename().string().rfind("Live", 0) == 0)
                files[entry.path().filename().string()] = tarvo::test::ReadFile(entry.path());
        return files;
    }

    // The registry's neighbours, counting the frames asked of the window.
    struct FrameCount : Blocks::StandInSheetServices {
        void QueueForwardFrames(int count) override { asked += count; }
        int asked = 0;
    } frames;
    MiniFrad table;
    // The pictures of rows 0 and 2. They differ in length, 9 and 14 bytes, so swapped or misplaced
    // sizes show up in the stored files.
    std::string thumb0 = "\x89PNG-zero", thumb2 = "\x89PNG-two-bytes";
};

// The whole way of a table: the client signs in and sends a GTS request, the server answers, the
// callback hands the reply to DF_GetTable, and Drain on the main thread puts the table in place.
TEST_F(ConnectTest, ATableFromTheTestServerBecomesTheSheetsFiles)
{
    tarvo::test::TestDataServer server(false);
    // The answer carries the MSID of the request, because the client's callback is registered
    // under that id.
    server.SetReply("GTS", [this](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        return Reply(msid);
    });
    ServerConnect client;
    std::promise<void> signedIn;
    std::once_flag once;
    // The status callback may come more than once, and setting a promise a second time throws, so
    // only the first call sets it.
    client.StatCallback = [&](ByteStream&) { std::call_once(once, [&] { signedIn.set_value(); }); };
    ASSERT_TRUE(client.Connect("127.0.0.1", server.Port(), false));
    // Waiting with a bound turns a sign-in that never comes into a failure instead of a hang.
    ASSERT_EQ(signedIn.get_future().wait_for(tarvo::test::kHangBound), std::future_status::ready);

    std::promise<bool> written;
    const std::string msid = ServerConnect::GenerateMSID("GTS");
    // Registered before the request is sent, so that a quick reply finds its callback. The result
    // travels through the promise because the callback need not run on this thread.
    client.AddSuccessCallback(
        msid, [&](ByteStream& reply, std::shared_ptr<void>) { written.set_value(DF_GetTable("Live", reply, true)); },
        nullptr);
    ByteStream request = ServerConnect::InitBStream("GTS", msid);
    ASSERT_TRUE(client.SendMsg(request));
    std::future<bool> done = written.get_future();
    ASSERT_EQ(done.wait_for(tarvo::test::kHangBound), std::future_status::ready);
    EXPECT_TRUE(done.get());
    client.Disconnect();
    // A true result means only that the table was accepted. The files below exist after the queued
    // work has run here.
    Drain();

    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.cTile"), std::string(table.cTile, table.cTileSize));
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.cMint"), std::string(table.cMint, table.cMintSize));
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live_0s.png"), thumb0);
    // Row 1 was sent without a picture, so no file may appear for it.
    EXPECT_FALSE(std::filesystem::exists(Data() / "Live_1s.png"));
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live_2s.png"), thumb2);
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.formula"), "CONNECT(\"sales\",\"main\")\nGETTABLE(\"orders\")\n");
    // Twelve bytes are four for each of the three rows. An empty table gets a single byte instead,
    // as a later test shows.
    EXPECT_EQ(std::filesystem::file_size(Data() / "Live.cSort"), 12u);
    EXPECT_EQ(std::filesystem::file_size(Data() / "temp" / "Live.cSort"), 12u);
    EXPECT_EQ(std::filesystem::file_size(Data() / "Live.cFilt"), 1u);

    Blocks::DataSConfig* config = sheets->GetDSheetP("Live");
    EXPECT_EQ(config->ColNames, (std::vector<std::string>{"Fruit", "Count", "Price"}));
    EXPECT_EQ(config->NbRows, 3u);
    EXPECT_EQ(config->ColumnWidths.size(), 3u);
    EXPECT_EQ(Texts(Stored("Live")), (Rows{{"pear", "3", "1.5"}, {"fig", "NULL", "2.25"}, {"plum", "7", "NULL"}}));
    Drain();
    EXPECT_EQ(messages, (std::vector<std::string>{"TUI DF_Reconnect | Live | SyncFromConfig | LoadDFE | Announced"}));
    EXPECT_EQ(links.events.back(), "SetEvalDirty Live false");
    // The readers of the new table were told once, with the table in place.
    EXPECT_EQ(std::count(links.events.begin(), links.events.end(), "TableReplaced Live"), 1);
    EXPECT_GE(frames.asked, 1) << "the frame that hands the table to the pane comes without input";
}

// Names sent by the server end up inside quoted arguments of the formula. Quotes, backslashes and
// line ends must be escaped, or a name could close its argument and add a step of its own.
TEST_F(ConnectTest, ServerTextsCannotAddStepsOrLines)
{
    ByteStream reply = Reply();
    // The name holds a quote, a closing bracket, a line end and a last backslash. Left as it is,
    // that backslash would escape the closing quote of the argument.
    reply.AddString("TableName", "ord\"ers\")\nSQL(\"DROP TABLE x\")\\");
    reply.AddString("DBAlias", "a\r\nb");
    // The names are added again after Reply has set them, and the expected text shows that the
    // later values are the ones used.
    auto received = AsReceived(reply);
    ASSERT_TRUE(DF_GetTable("Live", received->stream, true));
    Drain();
    const std::string text = tarvo::test::ReadFile(Data() / "Live.formula");
    EXPECT_EQ(text, "CONNECT(\"a\\r\\nb\",\"main\")\n"
                    "GETTABLE(\"ord\\\"ers\\\")\\nSQL(\\\"DROP TABLE x\\\")\\\\\")\n");
    // Just the line ends of the two steps remain; those inside the names became a backslash and a
    // letter.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
}

// A good table is installed first, and then each bad reply must be refused with a message and
// leave files, row count and messages as they were.
TEST_F(ConnectTest, RepliesThatDoNotReadOrAskTooMuchLeaveThePreviousTable)
{
    // The received bytes are gone when this statement ends, before Drain installs the table, so
    // DF_GetTable must not leave queued work that still reads them.
    ASSERT_TRUE(DF_GetTable("Live", AsReceived(Reply())->stream, false));
    Drain();
    messages.clear();
    const std::map<std::string, std::string> before = LiveFiles();

    struct Case {
        const char* what;
        std::function<ByteStream()> make;
        // Optional: null for the cases whose fault lies in the reply itself, set for those where a
        // sound reply meets a lowered limit.
        std::function<void()> limit;
    };
    const std::vector<Case> cases = {
        {"cells shorter than the rows need",
         [this] {
             ByteStream r = Reply();
             // Only the cells are replaced. The row count still asks for the full size, so the
             // last row would be read past the end.
             r.AddBuffer("cTile", table.cTile, table.cTileSize - 3);
             return r;
         },
         nullptr},
        {"more rows than the cells hold",
         [this] {
             ByteStream r = Reply();
             // A row count this large must be refused by checking it against the cells received,
             // before any memory is sized by it.
             r.AddInt64("NbRows", 1'000'000'000'000);
             return r;
         },
         nullptr},
        {"rows of columns without cell bytes",
         [] {
             MiniFrad nulls = MiniFrad::GenMiniFrad("orders", {TypeNull, TypeNull}, {}, {"A", "B"});
             // Columns of this type take no cell bytes, so any row count fits zero bytes of cells.
             // Comparing sizes alone would let the five claimed rows through.
             nulls.NbRows = 5;
             ByteStream r;
             r.AddString("Func", "GTS");
             nulls.AddToByteStream(r, "orders");
             return r;
         },
         nullptr},
        {"a type that does not exist",
         [this] {
             ByteStream r = Reply();
             r.AddInt32Vector("ColTypes", {6, 2, 99});
             return r;
         },
         nullptr},
        {"a text column of negative size",
         [this] {
             ByteStream r = Reply();
             r.AddInt32Vector("ColSizes", {-4, 4, 8});
             return r;
         },
         nullptr},
        {"no table at all",
         [] {
             ByteStream r;
             r.AddString("Func", "GTS");
             return r;
         },
         nullptr},
        {"table beyond the size limit", [this] { return Reply(); },
         [] { ImplDF::ReplyLimits().TableBytes = 16; }},
        {"thumbnail beyond the size limit", [this] { return Reply(); },
         [] { ImplDF::ReplyLimits().ThumbnailBytes = 4; }},
        {"too many thumbnails", [this] { return Reply(); },
         [] { ImplDF::ReplyLimits().Thumbnails = 2; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Defaults first, so that a limit lowered by one case does not refuse the reply of the
        // next for the wrong reason. In the last case a limit of 2 refuses three entries though
        // one is empty, so entries are counted, not pictures.
        ImplDF::ReplyLimits() = ImplDF::TableReplyLimits();
        if (c.limit)
            c.limit();
        auto received = AsReceived(c.make());
        tarvo::test::StdoutCapture out;
        EXPECT_FALSE(DF_GetTable("Live", received->stream, true));
        EXPECT_NE(out.Text().find("DF_GetTable - "), std::string::npos);
        // Runs anything that was queued in spite of the refusal, so that a late install would show
        // in the checks below.
        Drain();
        EXPECT_EQ(LiveFiles(), before);
        EXPECT_EQ(sheets->GetDSheetP("Live")->NbRows, 3u);
        EXPECT_TRUE(messages.empty());
    }
    // A sound reply for a sheet that does not exist is refused as well.
    EXPECT_FALSE(DF_GetTable("Nobody", AsReceived(Reply())->stream, true));
}

TEST_F(ConnectTest, WithoutStepTextTheFormulaStaysAndAnEmptyTableGetsOneByteFiles)
{
    // A text that differs from what the reply would write, so an overwritten formula is noticed.
    tarvo::test::WriteFile(Data() / "Live.formula", "CONNECT(\"x\",\"y\")\n");
    table = MiniFrad::GenMiniFrad("orders", {TypeInt}, {}, {"Count"});
    ASSERT_TRUE(DF_GetTable("Live", AsReceived(Reply())->stream, false));
    Drain();
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.formula"), "CONNECT(\"x\",\"y\")\n");
    EXPECT_EQ(std::filesystem::file_size(Data() / "Live.cSort"), 1u);
    Drain();
    // No LoadDFE part here, unlike the messages after the three-row replies.
    EXPECT_EQ(messages, (std::vector<std::string>{"TUI DF_Reconnect | Live | SyncFromConfig | Announced"}));
}

// A table of no columns and no rows reads, so it is taken: the sheet is
// left empty (its files one zero byte each), not with the old table.
TEST_F(ConnectTest, AReplyOfNoColumnsLeavesAnEmptySheet)
{
    table = MiniFrad::GenMiniFrad("orders", {}, {}, {});
    ASSERT_TRUE(DF_GetTable("Live", AsReceived(Reply())->stream, false));
    Drain();
    const Blocks::DataSConfig* config = sheets->GetDSheetP("Live");
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->NbCols, 0u);
    EXPECT_EQ(config->NbRows, 0u);
    EXPECT_TRUE(config->ColNames.empty());
    // Built with a length, because a plain literal holding a zero byte would compare as an empty
    // string.
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.cTile"), std::string(1, '\0'));
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.cMint"), std::string(1, '\0'));
}

// DF_GetTable works in two stages: the calling thread reads the reply and stages files, and the
// main thread later closes the readers and swaps the table in. The checks before Drain hold the
// first stage to touching nothing that is in use.
TEST_F(ConnectTest, AReplyReachesTheSheetOnlyOnTheMainThreadAfterItsReadersClosed)
{
    const std::map<std::string, std::string> before = LiveFiles();
    // The reply arrives on another thread, as the network thread's would.
    auto received = AsReceived(Reply());
    bool ok = false;
    std::thread network([&] { ok = DF_GetTable("Live", received->stream, true); });
    // Joining first makes the result safe to read here and proves that the call returned without
    // waiting for the main thread.
    network.join();
    ASSERT_TRUE(ok);
    EXPECT_EQ(LiveFiles(), before) << "nothing a pane reads has changed yet";
    EXPECT_EQ(sheets->GetDSheetP("Live")->NbRows, 2u);
    EXPECT_EQ(Texts(Stored("Live")), (Rows{{"1"}, {"2"}}));
    EXPECT_TRUE(links.events.empty());

    // On the main thread the pane lets go first, while the old table is
    // still in place; then the new one is written and the pane reconnects.
    std::vector<std::string> seenAtClose;
    links.onClose = [&](const std::string& sheet) {
        // Keeps only the first close, when the old two rows and the old cell file must still be in
        // place.
        if (seenAtClose.empty())
            seenAtClose = {sheet, std::to_string(sheets->GetDSheetP(sheet)->NbRows),
                       tarvo::test::ReadFile(Data() / "Live.cTile") == before.at("Live.cTile") ? "old" : "new"};
    };
    Drain();
    // The second Drain runs what the first one may have left queued, such as follow-up work of the
    // install.
    Drain();
    EXPECT_EQ(seenAtClose, (std::vector<std::string>{"Live", "2", "old"}));
    EXPECT_EQ(links.events.front(), "Close Live");
    EXPECT_EQ(Texts(Stored("Live")), (Rows{{"pear", "3", "1.5"}, {"fig", "NULL", "2.25"}, {"plum", "7", "NULL"}}));
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live_2s.png"), thumb2);
    EXPECT_EQ(messages, (std::vector<std::string>{"TUI DF_Reconnect | Live | SyncFromConfig | LoadDFE | Announced"}));
    // Staged files carry ~reply in their names, and none may stay in the temp folder after the
    // install.
    for (const auto& entry : std::filesystem::directory_iterator(ImplDF::EvalGraph::TempFolder()))
        EXPECT_EQ(entry.path().filename().string().find("~reply"), std::string::npos) << entry.path();
}

// Without a thread pool there is no main queue: a reply read on the main
// thread is installed at once, and one read on another thread is refused
// with a warning, its staged files removed and the previous table kept,
// where the job that would install it was dropped without a word.
TEST_F(ConnectTest, WithoutAPoolAReplyInstallsOnTheMainThreadOrIsRefusedAloud)
{
    const std::map<std::string, std::string> before = LiveFiles();
    SetTPOOL(nullptr);
    // Puts the pool back when the scope ends, also when the test leaves early, because the fixture
    // still needs it for its teardown.
    struct PoolBack {
        ch_ThreadPool* pool;
        ~PoolBack() { SetTPOOL(pool); }
    } poolBack{pool};
    tarvo::test::ReportCapture said(Report::Level::Warning);

    auto received = AsReceived(Reply());
    // Starts as true, so a false afterwards can only come from the call.
    bool ok = true;
    std::thread network([&] { ok = DF_GetTable("Live", received->stream, true); });
    network.join();
    EXPECT_FALSE(ok) << "no main thread took the table";
    EXPECT_NE(said.Texts(Report::Level::Warning).find("dropped"), std::string::npos) << said.Texts(Report::Level::Warning);
    EXPECT_EQ(LiveFiles(), before);
    EXPECT_EQ(Texts(Stored("Live")), (Rows{{"1"}, {"2"}}));
    for (const auto& entry : std::filesystem::directory_iterator(ImplDF::EvalGraph::TempFolder()))
        EXPECT_EQ(entry.path().filename().string().find("~reply"), std::string::npos) << entry.path();

    bool ran = false;
    // The same rule one level down: off the main thread and without a pool, PostMain returns false
    // and does not run the job.
    std::thread other([&] { EXPECT_FALSE(ImplDF::PostMain([&] { ran = true; })); });
    other.join();
    EXPECT_FALSE(ran);

    // Drops the warning expected above, so that the last check covers only the install on the main
    // thread.
    said.Clear();
    received = AsReceived(Reply());
    // No Drain follows, since there is no queue: the table has to be in place when the call
    // returns.
    EXPECT_TRUE(DF_GetTable("Live", received->stream, true));
    EXPECT_EQ(Texts(Stored("Live")), (Rows{{"pear", "3", "1.5"}, {"fig", "NULL", "2.25"}, {"plum", "7", "NULL"}}))
        << "installed before the call returned";
    EXPECT_EQ(links.events.front(), "Close Live");
    EXPECT_TRUE(ImplDF::PostMain([&] { ran = true; }));
    EXPECT_TRUE(ran) << "done at once on the main thread";
    EXPECT_EQ(said.Texts(Report::Level::Warning), "");
}

// A table of a few kilobytes, so that small pieces make many writes per
// file; its texts take more bytes than its cells.
std::string ManyRowsName(int64_t row) { return std::string(40, 'c') + std::to_string(row * 7919 % 1000); }
// The rows can be worked out from their number, so a test can check any of them. Row 1 has a name
// ending in 919 and the quantity -3969. Names do not repeat within the first 1000 rows, because
// 7919 and 1000 share no factor.
MiniFrad ManyRows(int64_t rows)
{
    std::vector<std::vector<std::string>> cells;
    for (int64_t r = 0; r < rows; ++r)
        cells.push_back({ManyRowsName(r), std::to_string(r * 31 - 4000), "2.5"});
    return MiniFrad::GenMiniFrad("orders", {TypeText, TypeInt, TypeBigFloat}, cells, {"Name", "Qty", "Price"});
}

// The write piece size must affect only how the files are written, not what they hold. A lost,
// doubled or misplaced piece would break the byte comparison.
TEST_F(ConnectTest, TheStoredFilesAreTheReplysBytesWhateverThePieceSize)
{
    struct Case {
        const char* what;
        int64_t rows;
        uint64_t piece;
    };
    // The sizes cover a write for each byte, a last piece that is shorter than the rest, and a
    // piece larger than the whole file. The empty table must still leave its one-byte files.
    const Case cases[] = {
        {"one byte a write", 20, 1},
        {"pieces that do not divide the file", 300, 7},
        {"pieces of a kilobyte", 300, 1024},
        {"the whole file at once", 300, uint64_t(64) << 20},
        {"an empty table in small pieces", 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        table = ManyRows(c.rows);
        // As many bytes as there are rows. With no rows the picture is empty, so its file is
        // checked only when there are rows.
        thumb2 = std::string(c.rows, 'p');
        ImplDF::ReplyLimits().WritePiece = c.piece;
        auto received = AsReceived(Reply());
        ASSERT_TRUE(DF_GetTable("Live", received->stream, false));
        Drain();
        const std::string none(1, '\0');
        EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.cTile"),
                  table.cTileSize ? std::string(table.cTile, table.cTileSize) : none);
        EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live.cMint"),
                  table.cMintSize ? std::string(table.cMint, table.cMintSize) : none);
        EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live_0s.png"), thumb0);
        if (c.rows)
            EXPECT_EQ(tarvo::test::ReadFile(Data() / "Live_2s.png"), thumb2);
        EXPECT_EQ(sheets->GetDSheetP("Live")->NbRows, static_cast<uint64_t>(c.rows));
        // The last row depends on the end of both the cells and the texts. Row 299 must read back
        // with a name ending in 781 and the quantity 5269.
        if (c.rows)
            EXPECT_EQ(Texts(Stored("Live"))[c.rows - 1],
                      (std::vector<std::string>{ManyRowsName(c.rows - 1), std::to_string((c.rows - 1) * 31 - 4000),
                                                "2.5"}));
    }
}

// Each case makes a write fail at a different point. The call itself must then return false with
// the reason, remove its staged files and leave the earlier three-row table alone.
TEST_F(ConnectTest, AFailedWriteGivesAnErrorAndLeavesThePreviousTable)
{
    ASSERT_TRUE(DF_GetTable("Live", AsReceived(Reply())->stream, false));
    Drain();
    messages.clear();
    const std::map<std::string, std::string> before = LiveFiles();
    table = ManyRows(300);
    // Small pieces make a file take many writes, so the failure comes after part of it has already
    // been written.
    ImplDF::ReplyLimits().WritePiece = 100;
    const fs::path temp = ImplDF::EvalGraph::TempFolder();

    struct Case {
        const char* what;
        const char* reason; // in the error
        std::function<void()> fault, mend;
    };
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit a write is cut short and the next one fails, as on a
    // full disk; the signal the limit sends is ignored meanwhile.
    const auto limitFiles = [&](uint64_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again afterwards.
        small.rlim_cur = bytes;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    };
    // Restores the limit before the signal, so the signal is never at its default, which ends the
    // process, while the low limit holds.
    const auto unlimit = [&] {
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
        std::signal(SIGXFSZ, SIG_DFL);
    };
    // With the limit at cTileSize - 150 the cells themselves do not fit. At cTileSize + 1 the
    // cells fit and the longer texts fail, so a finished file has to be cleaned up too. In the
    // last case the folder holds another one, so it is not empty and cannot simply be replaced by
    // a file.
    const std::vector<Case> cases = {
        {"the cells cut short partway", "File too large", [&] { limitFiles(table.cTileSize - 150); }, unlimit},
        {"the texts cut short after the cells were written", "File too large",
         [&] { limitFiles(table.cTileSize + 1); }, unlimit},
        {"a folder standing where the texts' file is made", "directory",
         [&] { fs::create_directories(temp / "Live~reply.cMint.tmp" / "x"); },
         [&] { fs::remove_all(temp / "Live~reply.cMint.tmp"); }},
    };
    // The second case depends on this: if the texts were no longer than the cells, they would fit
    // under its limit and nothing would fail.
    ASSERT_GT(table.cMintSize, table.cTileSize + 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto received = AsReceived(Reply());
        tarvo::test::StdoutCapture out;
        // The fault covers only the one call. The file size limit applies to the whole process, so
        // it is lifted before the checks and Drain do any writing of their own.
        c.fault();
        const bool ok = DF_GetTable("Live", received->stream, true);
        c.mend();
        EXPECT_FALSE(ok);
        EXPECT_NE(out.Text().find("DF_GetTable - Failed to write"), std::string::npos) << out.Text();
        EXPECT_NE(out.Text().find(c.reason), std::string::npos) << out.Text();
        // Runs whatever was queued despite the failure before the old table is checked.
        Drain();
        EXPECT_TRUE(LiveFiles() == before);
        EXPECT_EQ(sheets->GetDSheetP("Live")->NbRows, 3u);
        EXPECT_TRUE(Texts(Stored("Live")) == (Rows{{"pear", "3", "1.5"}, {"fig", "NULL", "2.25"}, {"plum", "7", "NULL"}}));
        EXPECT_TRUE(messages.empty());
        for (const auto& entry : fs::directory_iterator(temp))
            EXPECT_EQ(entry.path().filename().string().find("~reply"), std::string::npos) << entry.path();
    }
}

// DF_CrossLink copies the chosen columns into the target, writes the steps that describe this, and
// asks for an evaluation only when a group step was given.
TEST_F(ConnectTest, CrossLinkCopiesTheChosenColumnsAndWritesItsSteps)
{
    MakeSheet("Sales", "|Server", {"Region", "Kind", "Units", "Note"}, {TypeText, TypeText, TypeInt, TypeText},
              {{"n", "a", "1", "x"}, {"s", "b", "2", "y"}});
    MakeTarget("Node");
    Drain();
    messages.clear();
    links.events.clear();

    // Columns 0 and 2 are Region and Units, written as A:A and C:C of the source. The 1 counts
    // within the copied columns, so the group step names B:B, which is Units in the node.
    DF_CrossLink("Node", "Sales", {0, 2}, "Group Sum", 1, true);
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Node.formula"), "CROSSLINK(\"Sales\",A:A,C:C)\nGROUPSUM(B:B)");
    // The stored rows are the plain copy. The sum is left to the evaluation that the EvalNode
    // event asks for.
    EXPECT_EQ(Texts(Stored("Node")), (Rows{{"n", "1"}, {"s", "2"}}));
    Drain();
    EXPECT_EQ(messages, (std::vector<std::string>{"TUI DF_Reconnect | Node | SyncFromConfig | LoadDFE | Announced"}));
    // The node's readers are told of its copied table at once, before its run.
    EXPECT_EQ(links.events,
              (std::vector<std::string>{"TableReplaced Node", "EvalNode Node", "SetEvalDirty Node false"}));

    // All columns in display order; no group step, so no evaluation.
    sheets->GetDSheetP("Sales")->ColOrder = {3, 2, 1, 0};
    links.events.clear();
    DF_CrossLink("Node", "Sales", {}, "", 1, true);
    EXPECT_EQ(tarvo::test::ReadFile(Data() / "Node.formula"), "CROSSLINK(\"Sales\",A:A,B:B,C:C,D:D)\n");
    EXPECT_EQ(Stored("Node").ColNames, (std::vector<std::string>{"Note", "Units", "Kind", "Region"}));
    Drain();
    // Without a group step there is no EvalNode event, since the copied table is already the
    // result.
    EXPECT_EQ(links.events, (std::vector<std::string>{"TableReplaced Node", "SetEvalDirty Node false"}));

    // Onto itself: nothing at all.
    messages.clear();
    links.events.clear();
    // Linking a sheet to itself must stop before anything is written, or the sheet would replace
    // its own source. The group step is given here to show that it does not matter.
    DF_CrossLink("Sales", "Sales", {}, "Group Count", 0, true);
    Drain();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(links.events.empty());
    EXPECT_FALSE(std::filesystem::exists(Data() / "Sales.formula"));
}

} // namespace
} // namespace pipeline_test
