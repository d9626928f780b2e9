// The pipeline runner: a run's first and last phase, the dispatch of step
// names, the common frame of every step and its run log, and detaching and
// reconnecting a data sheet around the replacement of its stored table.
#include "dataframe/graph/DF_Pipeline.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>

#include <unistd.h>

#include "core/system/FileEngine.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "data/values/IO_Datetimes.h"
#include "data/values/IO_Tools.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace ImplDF {

namespace {

// Sheets with a run in progress, by the folder their tables are in and
// their name: two runs of one sheet would write the same working files and
// replace the stored table under each other. Sheets of one name in two
// evaluations' folders are two sheets.
std::mutex g_pipelineRunningLock;
std::set<std::string> g_pipelineRunningSheets;

std::string PipelineRunningKey(const std::string& sheet)
{
    return Blocks::Engine().DataFolder().string() + '\0' + sheet;
}

bool PipelineClaimSheet(const std::string& sheet)
{
    const std::string key = PipelineRunningKey(sheet);
    std::lock_guard<std::mutex> lock(g_pipelineRunningLock);
    return g_pipelineRunningSheets.insert(key).second;
}

void PipelineReleaseKey(const std::string& key)
{
    std::lock_guard<std::mutex> lock(g_pipelineRunningLock);
    g_pipelineRunningSheets.erase(key);
}

std::string PipelineRunStamp()
{
    IO_Datetimes::DateTimeSpec spec;
    spec.Set("yyyy-mm-dd hh:mm:ss AMPM");
    IO_Datetimes::DateTime now;
    now.Now();
    return spec.DatetimeToString(now);
}

void PipelineSendMessage(const std::string& target, const std::string& message, std::vector<std::string> args)
{
    if (TPOOL)
        TPOOL->AddMsg(AppCore::AppMessage{target, message, std::move(args)});
}

Blocks::DataSConfig* PipelineSheet(const std::string& name)
{
    return Blocks::Engine().DataSheet(name);
}

bool PipelineMappedFiles() { return Blocks::Engine().MappedFiles(); }

// A new file of size bytes (at least 1), zero-filled; false when it cannot be made.
bool PipelineSideFile(const fs::path& path, uint64_t size)
{
    AppCore::FileEngine file(PipelineMappedFiles());
    const bool ok = file.NewFile(path.string(), std::max<uint64_t>(size, 1));
    file.ClearAll();
    return ok;
}

} // namespace

bool PostMain(std::function<void()> job)
{
    if (ch_ThreadPool* pool = TPOOL) {
        pool->PushMainJob(std::move(job));
        return true;
    }
    // No main queue: on the main thread the job is done now, as the queue's
    // next pass would do it. Another thread has nobody to hand it to (the
    // pool went with the program's end): the job is dropped, and said.
    if (OnMainThread()) {
        job();
        return true;
    }
    Report::Warning("A data graph result for the main thread was dropped: no main queue runs");
    return false;
}

std::string EvalGraph::DataFolder()
{
    return Blocks::Engine().DataFolder().string();
}

std::string EvalGraph::TempFolder()
{
    if (const fs::path temp = Blocks::Engine().ProjectTempFolder(); !temp.empty())
        return temp.string();
    const std::string data = DataFolder();
    return data.empty() ? std::string() : (fs::path(data) / "temp").string();
}

EvalGraph::~EvalGraph() { ClearDFTempFiles(DFTempFiles); }

// ---- Run log ----

void EvalGraph::WriteLine(const std::string& line)
{
    m_line = line;
    m_log += m_line;
    PostMain([sheet = m_sheetName, text = m_line] { Links().AppendOutputMessage(sheet, text); });
}

void EvalGraph::Running(const std::string& stepText) { WriteLine("[RUNNING] " + stepText + "\n"); }

bool EvalGraph::Error(const std::string& text)
{
    WriteLine("[ ERROR ] " + text + "\n");
    m_status = 2;
    return false;
}

void EvalGraph::Warning(const std::string& text)
{
    WriteLine("[WARNING] " + text + "\n");
    if (m_status < 1)
        m_status = 1;
}

void EvalGraph::ZeroRowsCheck(const std::string& name)
{
    const bool none = m_link ? m_link->Source.NbRows == 0 : (m_frad && m_frad->NbRows == 0);
    if (none && !m_zeroRowsWarned) {
        m_zeroRowsWarned = true;
        Warning(name + " - result has 0 rows");
    }
}

bool EvalGraph::HasTable() { return m_link || (m_frad && m_frad->Initialised) || Error("Invalid dataframe"); }

int64_t EvalGraph::WorkingColumns() const
{
    return m_link ? static_cast<int64_t>(m_link->Columns.size()) : (m_frad ? m_frad->NbCols : 0);
}

bool EvalGraph::Settle()
{
    if (!m_link)
        return true;
    const std::unique_ptr<PendingLink> link = std::move(m_link);
    *m_frad = link->Source.GenerateFromCols(link->Columns.data(), static_cast<int64_t>(link->Columns.size()),
                                            NextWorkName(), TempFolder());
    return m_frad->Initialised || Error("CROSSLINK error - could not copy the source dataframe");
}

bool EvalGraph::HasEvaluator() { return GetDFEval() || Error("Unable to execute evaluation"); }

DFEval* EvalGraph::GetDFEval()
{
    if (!m_dfEval)
        m_dfEval = DFEvalFactory::create(false);
    return m_dfEval.get();
}

// ---- Run ----

void EvalGraph::INIT(const std::string& sheetName, MiniFrad* table)
{
    // The stored table stays until FINAL has a result to put in its place.
    m_status = 0;
    m_log.clear();
    m_zeroRowsWarned = false;
    m_sheetName = sheetName;
    m_frad = table;
    m_begun = true;
    m_runTag = AppCore::Tools::GetStampYMDHMS();
    const std::string temp = TempFolder();
    if (!temp.empty()) {
        std::error_code ec;
        fs::create_directories(temp, ec);
    }
    PostMain([sheet = m_sheetName] { Links().ClearOutputMessage(sheet); });
    WriteLine("[" + PipelineRunStamp() + "] Begin Eval\n");
}

bool EvalGraph::Route(const std::string& stepName, const std::vector<std::string>& args)
{
    using Step = bool (EvalGraph::*)(const std::vector<std::string>&);
    static const std::pair<const char*, Step> steps[] = {
        {"CROSSLINK", &EvalGraph::CROSSLINK},       {"FILTER", &EvalGraph::FILTER},
        {"DROP", &EvalGraph::DROP},                 {"FILTERIF", &EvalGraph::FILTERIF},
        {"DROPIF", &EvalGraph::DROPIF},             {"ADDCOLUMN", &EvalGraph::ADDCOLUMN},
        {"SORT", &EvalGraph::SORT},                 {"SORTDESCENDING", &EvalGraph::SORTDESCENDING},
        {"DEDUP", &EvalGraph::DEDUP},               {"GROUPCOUNT", &EvalGraph::GROUPCOUNT},
        {"GROUPSUM", &EvalGraph::GROUPSUM},         {"GROUPAVERAGE", &EvalGraph::GROUPAVERAGE},
        {"GROUPOPS", &EvalGraph::GROUPOPS},         {"ADDOP", &EvalGraph::ADDOP},
        {"PIVOT", &EvalGraph::PIVOT},
    };
    // ADDOP and GROUPOPS read a pending link's columns where they stand; a
    // new CROSSLINK replaces it.
    if (m_link && stepName != "CROSSLINK" && stepName != "ADDOP" && stepName != "GROUPOPS" && !Settle())
        return false;
    for (const auto& [name, step] : steps)
        if (stepName == name)
            return (this->*step)(args);
    // A step the runner does not know would otherwise end the run as if it
    // had completed, with the steps after it silently skipped.
    std::string shown = stepName;
    for (char& c : shown)
        if (c == '\n' || c == '\r')
            c = ' ';
    return Error(shown + " error - unknown step");
}

void EvalGraph::FINAL()
{
    const char* last = m_status == 0 ? "[COMPLETE]" : (m_status == 1 ? "[COMPLETE] - with warnings" : "[ FAILED ]");
    WriteLine(std::string(last) + "\n");
    if (m_status >= 2) {
        // The previous table stays; only the log reaches the pane.
        PipelineSendMessage("TUI", "DF_UpdateOutput", {m_sheetName, m_log});
        ClearDFTempFiles(DFTempFiles);
        return;
    }
    DisconnectAndDeleteDF(m_sheetName);
    MiniFrad* result = m_frad;
    if (result && result->Initialised) {
        const std::string data = DataFolder();
        try {
            if (result->StorageMode == StorageFiles) {
                result->Rename(m_sheetName, data);
            } else if (!data.empty()) {
                MiniFrad copy = result->GenerateCopy(m_sheetName, data);
                *result = std::move(copy);
            }
        } catch (const std::exception& failure) {
            Report::Error(PrintfText("DF_EvalGraph - Failed to write the result of %s: %s", m_sheetName.c_str(), failure.what()));
            result->Clear();
        }
    }
    ReconnectDF(m_sheetName, result, m_log);
    ClearDFTempFiles(DFTempFiles);
}

// ---- Frame helpers ----

std::string EvalGraph::NextWorkName()
{
    const std::string name = m_sheetName + "~" + m_runTag + "_" + std::to_string(++m_workCounter);
    const fs::path temp = TempFolder();
    DFTempFiles.push_back((temp / (name + ".cTile")).string());
    DFTempFiles.push_back((temp / (name + ".cMint")).string());
    return name;
}

bool EvalGraph::Swap(MiniFrad& source, bool newTable)
{
    source = std::move(*m_frad);
    if (newTable && !m_frad->New(NextWorkName(), TempFolder()))
        return Error("Unable to create the working table in " + TempFolder());
    return true;
}

bool EvalGraph::ColumnArg(const std::string& name, const std::vector<std::string>& args, size_t index, int& out)
{
    const std::string text = SLib::STR_TrimSpaces(args[index]);
    int64_t value = 0;
    const bool whole = SLib::STR_IsInt(text) && text != "+" && text != "-" &&
                       MLib::MConvertCharsToINT(&value, text.data(), text.size()) && value >= INT32_MIN &&
                       value <= INT32_MAX;
    if (!whole)
        return Error(name + " error - argument " + std::to_string(index + 1) + " is not a column: " + args[index]);
    out = static_cast<int>(value);
    return true;
}

bool EvalGraph::CheckColumn(const std::string& name, int column, int64_t columnCount)
{
    if (column >= 0 && column < columnCount)
        return true;
    const std::string letters = column < 0 ? std::string() : IO_Tools::GetA1ColumnName(int64_t(column) + 1);
    Warning(name + " - ignoring column " + letters + ":" + letters + ", column out of range");
    return false;
}

// ---- Detach and reconnect ----

void DisconnectAndDeleteDF(const std::string& sheetName)
{
    Blocks::DataSConfig* config = PipelineSheet(sheetName);
    if (!config)
        return;
    // The pane and the charts live on the main thread. Their readers keep
    // the old files' contents (a removed file stays readable while it is
    // open), and the reconnect is posted after this job, so they never see
    // a half-written table.
    PostMain([sheetName] {
        Links().CloseSheetTable(sheetName);
        Links().UnlinkCharts();
    });
    const fs::path data = EvalGraph::DataFolder();
    if (!data.empty()) {
        // The files leave the sheet's names now (a rename), so the new
        // table may take them at once; they are removed after, off the
        // frame where that is the caller's thread.
        std::vector<fs::path> gone;
        for (const fs::path& folder : {data, data / "temp"}) {
            std::error_code ec;
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
                const fs::path& file = it->path();
                if (it->is_regular_file(ec) && file.extension() != ".formula" &&
                    config->IsValidFile(file.stem().string(), file.extension().string()))
                    gone.push_back(file);
            }
        }
        std::error_code ec;
        if (!sheetName.empty() && fs::is_directory(data / sheetName, ec))
            gone.push_back(data / sheetName);
        RemoveOffFrame(MoveAside(std::move(gone)));
    }
    config->ClearDataframe();
}

std::vector<fs::path> MoveAside(std::vector<fs::path> files)
{
    const fs::path temp = EvalGraph::TempFolder();
    static std::atomic<uint64_t> counter{0};
    std::error_code ec;
    if (!temp.empty())
        fs::create_directories(temp, ec);
    for (fs::path& file : files) {
        const fs::path aside =
            temp / (file.filename().string() + "~gone_" + std::to_string(::getpid()) + "_" + std::to_string(++counter));
        ec.clear();
        if (!temp.empty())
            fs::rename(file, aside, ec);
        if (!temp.empty() && !ec) {
            file = aside;
            continue;
        }
        // Not movable (another file system): removed here and now.
        fs::remove_all(file, ec);
        file.clear();
    }
    std::erase_if(files, [](const fs::path& file) { return file.empty(); });
    return files;
}

namespace {

// Removals handed to the workers and not done yet.
std::mutex g_removalLock;
std::condition_variable g_removalsDone;
int g_removalsPending = 0;

void RemoveNow(const std::vector<fs::path>& files)
{
    for (const fs::path& file : files) {
        std::error_code ec;
        fs::remove_all(file, ec);
    }
}

} // namespace

void RemoveOffFrame(std::vector<fs::path> files)
{
    ch_ThreadPool* pool = TPOOL;
    if (files.empty())
        return;
    if (!pool || !OnMainThread())
        return RemoveNow(files);
    {
        std::lock_guard<std::mutex> hold(g_removalLock);
        ++g_removalsPending;
    }
    const auto done = [] {
        {
            std::lock_guard<std::mutex> hold(g_removalLock);
            --g_removalsPending;
        }
        g_removalsDone.notify_all();
    };
    try {
        (void)pool->PushJob([files, done] {
            RemoveNow(files);
            done();
        });
    } catch (const std::exception&) {
        // A stopping pool takes no job: removed here.
        RemoveNow(files);
        done();
    }
}

void WaitForRemovals()
{
    std::unique_lock<std::mutex> hold(g_removalLock);
    g_removalsDone.wait(hold, [] { return g_removalsPending == 0; });
}

void ReconnectDF(const std::string& sheetName, MiniFrad* table, const std::string& message)
{
    Blocks::DataSConfig* config = PipelineSheet(sheetName);
    if (!config)
        return;
    if (table && table->Initialised)
        table->WriteToConfig(config);
    config->ColumnWidths.resize(config->NbCols, 150.0);
    if (config->HasDataframe()) {
        const fs::path data = EvalGraph::DataFolder();
        const uint64_t sortBytes = config->NbRows * 4;
        const fs::path files[] = {data / (sheetName + ".cSort"), data / "temp" / (sheetName + ".cSort"),
                                  data / (sheetName + ".cFilt")};
        const uint64_t sizes[] = {sortBytes, sortBytes, 1};
        for (int i = 0; i < 3; ++i)
            if (!PipelineSideFile(files[i], sizes[i]))
                Report::Error(PrintfText("ReconnectDF - Failed to create new file: %s", files[i].string().c_str()));
    }
    config->CarryOverLast();
    // Posted as one job so that the pane's reader is closed (the job of
    // DisconnectAndDeleteDF, queued before) before it reconnects.
    PostMain([sheetName, message] {
        PipelineSendMessage("TUI", "DF_Reconnect", TableReplacedReconnect(sheetName, {sheetName, "SyncFromConfig"}));
        Blocks::Engine().SaveProjectSoon();
        if (!message.empty())
            PipelineSendMessage("TUI", "DF_UpdateOutput", {sheetName, message});
    });
}

std::vector<std::string> TableReplacedReconnect(const std::string& sheetName, std::vector<std::string> reconnect)
{
    if (PipelineLinksAreStandIn())
        return reconnect;
    Links().TableReplaced(sheetName);
    reconnect.push_back("Announced");
    return reconnect;
}

void ClearDFTempFiles(std::vector<std::string>& files)
{
    RemoveOffFrame(std::vector<fs::path>(files.begin(), files.end()));
    files.clear();
}

} // namespace ImplDF

void DF_EvalGraph(const std::string& sheetName, const std::vector<std::string>& stepNames,
                  const std::vector<std::vector<std::string>>& stepArgs, std::function<void(int, std::string)> done)
{
    DF_EvalGraph(sheetName, stepNames, stepArgs, std::move(done), 0);
}

void DF_EvalGraph(const std::string& sheetName, const std::vector<std::string>& stepNames,
                  const std::vector<std::vector<std::string>>& stepArgs, std::function<void(int, std::string)> done,
                  int threads)
{
    DF_PreparePipeline(sheetName, stepNames, stepArgs, std::move(done), threads)();
}

namespace {

// A run computed and not yet installed: its working tables, its log and
// the sheet's claim, given back when the install has run or was dropped.
struct PreparedPipeline {
    // The claim's key, taken where the run was claimed: the install may run
    // on another thread.
    std::string key;
    bool claimed = false;
    ImplDF::EvalGraph run;
    MiniFrad table;
    std::function<void(int, std::string)> done;

    ~PreparedPipeline()
    {
        table.Clear();
        ImplDF::ClearDFTempFiles(run.DFTempFiles);
        if (claimed)
            ImplDF::PipelineReleaseKey(key);
    }
};

} // namespace

std::function<void()> DF_PreparePipeline(const std::string& sheetName, const std::vector<std::string>& stepNames,
                                         const std::vector<std::vector<std::string>>& stepArgs,
                                         std::function<void(int, std::string)> done, int threads)
{
    if (!ImplDF::PipelineClaimSheet(sheetName)) {
        return [sheetName, done = std::move(done)] {
            if (done)
                done(2, "[ ERROR ] " + sheetName + " is already running\n");
        };
    }
    auto prepared = std::make_shared<PreparedPipeline>();
    prepared->key = ImplDF::PipelineRunningKey(sheetName);
    prepared->claimed = true;
    prepared->done = std::move(done);
    ImplDF::EvalGraph& run = prepared->run;
    run.Threads = threads;
    try {
        run.INIT(sheetName, &prepared->table);
        static const std::vector<std::string> none;
        bool ran = true;
        for (size_t i = 0; ran && i < stepNames.size(); ++i)
            ran = run.Route(stepNames[i], i < stepArgs.size() ? stepArgs[i] : none);
        if (ran)
            run.Settle();
    } catch (const std::exception& failure) {
        // A file-system or memory failure inside a step fails the run
        // like any step error; the stored table is untouched.
        run.m_status = 2;
        run.m_log += "[ ERROR ] " + std::string(failure.what()) + "\n";
    }
    return [prepared] {
        if (!prepared->claimed)
            return; // installed already
        ImplDF::EvalGraph& run = prepared->run;
        try {
            run.FINAL();
        } catch (const std::exception& failure) {
            run.m_status = 2;
            run.m_log += "[ ERROR ] " + std::string(failure.what()) + "\n";
        }
        prepared->table.Clear();
        const int status = run.m_status;
        std::string log = run.m_log;
        MiniFrad spent = std::move(run.SpentSource);
        ImplDF::ClearDFTempFiles(run.DFTempFiles);
        ImplDF::PipelineReleaseKey(prepared->key);
        prepared->claimed = false;
        if (prepared->done)
            prepared->done(status, std::move(log));
        ImplDF::ReleaseOffThread(spent);
    };
}
