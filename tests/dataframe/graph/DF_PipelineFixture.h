// A scratch project with a sheet registry, a thread pool whose main-thread
// queue the test drains, recording pipeline links, and helpers that make
// data sheets with stored tables and run pipelines on them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_GraphProgram.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "sheets/project/SheetManager.h"
#include "support/TestEnv.h"

namespace pipeline_test {

using Rows = std::vector<std::vector<std::string>>;

// Records every call the pipeline posts upward, in order.
class RecordingLinks : public ImplDF::PipelineLinks {
public:
    // Clearing empties the collected text too, so output holds what was appended since the latest
    // Clear and can be compared with one run's whole log.
    void ClearOutputMessage(const std::string& sheet) override { Add("Clear " + sheet); output.clear(); }
    void AppendOutputMessage(const std::string& sheet, const std::string& text) override
    {
        Add("Append " + sheet);
        output += text;
    }
    void CloseSheetTable(const std::string& sheet) override
    {
        Add("Close " + sheet);
        // The hook runs after Add has let go of the lock, so it may itself call back into these
        // links without blocking on the mutex.
        if (onClose)
            onClose(sheet);
    }
    void UnlinkCharts() override { Add("UnlinkCharts"); }
    void SetEvalDirtyByName(const std::string& sheet, bool dirty) override
    {
        Add("SetEvalDirty " + sheet + (dirty ? " true" : " false"));
    }
    void EvalNodeByName(const std::string& sheet) override { Add("EvalNode " + sheet); }
    void TableReplaced(const std::string& sheet) override { Add("TableReplaced " + sheet); }
    // The hook comes first, so a test can hold a run in the middle of a formula. The outputs are
    // filled for every pair of names, and the return value alone says whether the widget exists:
    // Dash and Slider give 42, another pair gives false.
    bool WidgetValue(const std::string& first, const std::string& second, long& outInt, double&, std::string&,
                     int& outKind) override
    {
        if (onWidget)
            onWidget();
        outInt = 42;
        outKind = 20;
        return first == "Dash" && second == "Slider";
    }
    // The lock guards events, because runs on different threads share this one object.
    void Add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(mutex);
        events.push_back(event);
    }

    std::mutex mutex;
    std::vector<std::string> events;
    std::string output;
    std::function<void()> onWidget;
    std::function<void(const std::string&)> onClose;
};

class PipelineTest : public ::testing::Test {
protected:
    // The pool is shared by the tests of a suite, while hub, sheets and scratch folder are made
    // anew for each test. The pool that was set before is kept so that it can be put back.
    static void SetUpTestSuite()
    {
        previousPool = TPOOL;
        pool = new ch_ThreadPool(7);
        SetTPOOL(pool);
    }
    static void TearDownTestSuite()
    {
        // The global is set back before the delete, so TPOOL does not point at a destroyed pool.
        SetTPOOL(previousPool);
        delete pool;
        pool = nullptr;
    }

    // The order matters: the sheet manager is installed on the hub, and its project folder is set
    // before the folders are created and the paths synced. The closing Drain puts what the setup
    // posted into messages, so a test that compares the exact list clears it first.
    void SetUp() override
    {
        tarvo::test::StdoutCapture quiet;
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        sheets = &Blocks::SheetManager::Install(*hub);
        root = tarvo::test::ScratchDir("pipeline");
        sheets->SetProjectFolder(root / "Proj", "Proj");
        sheets->CreateProjectFolders();
        sheets->SyncProjectPaths();
        ImplDF::InstallPipelineLinks(&links);
        // The data graph scans code and reaches the server as the program's does.
        ImplDF::InstallProgramGraphSides();
        // The stored-dataframe copies read the project's folders from the hub.
        FradSeams::SetHubReader([] {
            // The folders are looked up at each call and not captured here, so the reader follows
            // the project that is current when it is asked.
            FradHubFields fields;
            fields.DataframeFolder = Blocks::SMGR()->DataFolder().string();
            fields.ProjectTempFolder = AppCore::ADIO->ProjectTempFolder.string();
            return fields;
        });
        Drain();
    }
    // Draining comes first, while the links and the hub are still in place for queued jobs that
    // use them. The links are a member of the fixture, so the pipeline must drop their address
    // before the fixture goes.
    void TearDown() override
    {
        Drain();
        ImplDF::InstallPipelineLinks(nullptr);
        ImplDF::UninstallProgramGraphSides();
        FradSeams::SetHubReader(nullptr);
        LogManager::Project.Close();
        hub.reset();
    }

    std::filesystem::path Data() const { return sheets->DataFolder(); }

    // Runs the queued main-thread jobs and collects the application messages;
    // the files those jobs handed to the workers to remove are gone after it.
    void Drain()
    {
        tarvo::test::StdoutCapture quiet;
        pool->ExecMainQueue();
        ImplDF::WaitForRemovals();
        while (pool->GetMsgCount() > 0) {
            AppCore::AppMessage m = pool->GetNextMsg();
            // A message becomes one line, such as "TUI DF_Reconnect | Out | SyncFromConfig |
            // Announced". The log of a DF_UpdateOutput is written as <log>, as its text changes
            // with the time, and its real text goes to shownLog.
            std::string text = m.Target + " " + m.Command;
            for (size_t i = 0; i < m.Args.size(); ++i)
                text += " | " + (m.Command == "DF_UpdateOutput" && i == 1 ? std::string("<log>") : m.Args[i]);
            messages.push_back(text);
            if (m.Command == "DF_UpdateOutput" && m.Args.size() > 1)
                shownLog = m.Args[1];
        }
    }

    // A data sheet whose stored table holds the rows.
    Blocks::DataSConfig* MakeSheet(const std::string& name, const std::string& source,
                                   const std::vector<std::string>& columns, const std::vector<int32_t>& types,
                                   const Rows& rows)
    {
        tarvo::test::StdoutCapture quiet;
        const std::string made = sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {"", source, ""}, name, -1);
        EXPECT_EQ(made, name);
        Blocks::DataSConfig* config = sheets->GetDSheetP(name);
        // Columns without rows still store a table, one of zero rows; with neither, the sheet
        // exists but has no stored table.
        if (!rows.empty() || !columns.empty()) {
            MiniFrad table = MiniFrad::GenMiniFrad(name, types, rows, columns);
            MiniFrad stored = table.GenerateCopy(name, Data().string());
            EXPECT_TRUE(stored.Initialised);
            // Description and side files as a stored sheet has them.
            ImplDF::ReconnectDF(name, &stored, "");
        }
        return config;
    }
    Blocks::DataSConfig* MakeTarget(const std::string& name)
    {
        return MakeSheet(name, "|Crosslink", {}, {}, {});
    }

    // The sheet's stored table.
    MiniFrad Stored(const std::string& name)
    {
        MiniFrad table;
        table.Load(sheets->GetDSheetP(name), Data().string(), true);
        return table;
    }
    static Rows Texts(const MiniFrad& t)
    {
        // A negative row count would turn into a huge size_t, so it is read as no rows.
        Rows rows(static_cast<size_t>(std::max<int64_t>(t.NbRows, 0)));
        for (int64_t r = 0; r < t.NbRows; ++r)
            for (int64_t c = 0; c < t.NbCols; ++c) {
                std::string s;
                // ToString takes the column before the row, the reverse of GetCTilePtr.
                t.ToString(c, r, s);
                rows[r].push_back(s);
            }
        return rows;
    }

    // The runs here end with 0 for complete, 1 for complete with warnings and 2 for failed or
    // refused; -1 remains when the callback was not called.
    struct Result {
        int status = -1;
        std::string log;
    };
    Result Run(const std::string& sheet, const std::vector<std::pair<std::string, std::vector<std::string>>>& steps,
               int threads = 0)
    {
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> args;
        for (const auto& [name, a] : steps) {
            names.push_back(name);
            args.push_back(a);
        }
        Result result;
        // The callback writes to locals by reference and is counted before the drain, so the run
        // must have called back exactly once by the time DF_EvalGraph returns.
        int calls = 0;
        {
            tarvo::test::StdoutCapture quiet;
            DF_EvalGraph(
                sheet, names, args,
                [&](int status, std::string log) {
                    ++calls;
                    result.status = status;
                    result.log = std::move(log);
                },
                threads);
        }
        EXPECT_EQ(calls, 1);
        // The jobs the run queued for the main thread are done before the caller looks at the
        // sheet, the messages or the files.
        Drain();
        return result;
    }

    // The log without its first line (which carries the time).
    static std::string Body(const std::string& log)
    {
        const size_t end = log.find('\n');
        // A log without a line break gives an empty body.
        return end == std::string::npos ? std::string() : log.substr(end + 1);
    }

    static inline ch_ThreadPool* pool = nullptr;
    static inline ch_ThreadPool* previousPool = nullptr;

    RecordingLinks links;
    std::vector<std::string> messages;
    std::string shownLog;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::SheetManager* sheets = nullptr;
    std::filesystem::path root;
};

} // namespace pipeline_test
