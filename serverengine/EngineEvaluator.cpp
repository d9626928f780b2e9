// Evaluating a published dashboard's worksheet areas with the engine.
#include "serverengine/EngineEvaluator.h"

#include "core/basics/Report.h"
#include "core/system/UsableCpus.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ByteStream.h"
#include "data/values/FormatCode.h"
#include "data/frames/FradSeams.h"
#include "data/values/IO_Datetimes.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_GraphDocument.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "dataserver/publish/DashboardDocument.h"
#include "dataserver/publish/WidgetFilters.h"
#include "dataserver/store/ServerLog.h"
#include "formula/eval/CardValue.h"
#include "formula/eval/DashEval.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"
#include "sheets/tiles/TileCache.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>
#include <cerrno>

namespace ServerEngine {

namespace fs = std::filesystem;
using DataServer::EvaluatedCell;
using DataServer::EvaluatedDocument;
using DataServer::EvaluationInput;

namespace {

// The most cells of one document an evaluation reads back.
constexpr size_t kMaxCells = 200000;

// The workers of one evaluation's pool when it starts with running
// evaluations under way (itself among them): the processors the others
// leave, as the window's run takes every processor but the frame thread's.
// The evaluation thread itself mostly waits for its workers.
int PoolWorkers(size_t running)
{
    const unsigned cpus = std::max(2u, UsableCpus());
    return int(std::clamp<size_t>((cpus - 1) / std::max<size_t>(1, running), 1, 64));
}

// One evaluation counted among those running while it lives; count is how
// many ran as it began, itself among them.
struct Running {
    explicit Running(std::atomic<size_t>& running) : m_running(running), count(++running) {}
    ~Running() { --m_running; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    std::atomic<size_t>& m_running;
    const size_t count;
};

// The document's sheets as the engine reads them during one evaluation: its
// worksheets in a tile store of their own, the data sheets its formulas read
// as stored tables in the evaluation's folder.
class DocumentHost final : public Blocks::EngineHost {
public:
    DocumentHost(const fs::path& root, int workers)
        : m_root(root), m_folder(root / "Sheets_Dataframe"), m_workers(workers), tiles(root.string())
    {
        std::error_code ec;
        fs::create_directories(m_folder / "temp", ec);
    }
    Blocks::DataSConfig* DataSheet(const std::string& name) override
    {
        for (const auto& sheet : m_sheets)
            if (sheet->Name == name)
                return sheet.get();
        return nullptr;
    }
    std::vector<Blocks::DataSConfig*> DataSheets() override
    {
        std::vector<Blocks::DataSConfig*> all;
        for (const auto& sheet : m_sheets)
            all.push_back(sheet.get());
        return all;
    }
    int TabType(const std::string& name) override
    {
        if (DataSheet(name))
            return 1;
        return worksheets.count(name) ? 0 : -1;
    }
    fs::path DataFolder() override { return m_folder; }
    fs::path WorkFolder() override { return m_root; }
    fs::path ProjectTempFolder() override { return m_folder / "temp"; }
    Blocks::TileCache* Tiles() override { return &tiles; }
    bool SaveProject() override { return true; }
    int Threads() override { return m_workers; }

    Blocks::DataSConfig& Add(const std::string& name)
    {
        m_sheets.push_back(std::make_unique<Blocks::DataSConfig>(name, "Sheets_Dataframe/" + name + ".cTile"));
        m_sheets.back()->SourcePath = "|Server";
        return *m_sheets.back();
    }

    std::set<std::string> worksheets;

private:
    fs::path m_root, m_folder;
    int m_workers;
    std::vector<std::unique_ptr<Blocks::DataSConfig>> m_sheets;

public:
    Blocks::TileCache tiles;
};

// FormatCode rewrites its state on every call: each evaluation thread and
// each pool worker keeps one.
void FormatThroughCode(const std::string& value, const std::string& code, std::string& out, int& colour,
                       bool& colourSet, bool& applied)
{
    thread_local FormatCode formatter;
    formatter.ApplyFormat(value, code, out, colour, colourSet, applied);
}

// The worksheets' evaluation as the engine sees it: the document's host on
// the calling thread and on a pool of the evaluation's own whose threads
// carry it too, so that evaluations of other documents run beside it. The
// calling thread's state is put back when it ends.
class EvaluationScope {
public:
    explicit EvaluationScope(DocumentHost& host)
        : m_hostScope(&host),
          m_pool(static_cast<unsigned char>(host.Threads()),
                 [&host](const std::function<void()>& serve) {
                     Blocks::ScopedEngineHost scope(&host);
                     serve();
                 }),
          m_poolScope(&m_pool)
    {
    }
    ~EvaluationScope() { m_pool.ExecMainQueue(); }
    EvaluationScope(const EvaluationScope&) = delete;
    EvaluationScope& operator=(const EvaluationScope&) = delete;

private:
    Blocks::ScopedEngineHost m_hostScope;
    ch_ThreadPool m_pool;
    ScopedTPOOL m_poolScope;
};

// One cell of the recalculation graph's stream.
struct StreamCell {
    std::string sheet;
    int64_t column = -1, row = -1;
    std::string text;
};

// The cells the document holds: every node of the published graph and the
// plain cells beside them.
std::vector<StreamCell> DocumentCells(const std::string& bytes, std::string& why)
{
    std::vector<StreamCell> cells;
    ByteStream root(true);
    ByteStream dag;
    if (bytes.empty() || !root.LoadStream(bytes.data(), bytes.size()) || !root.GetStream("DAG", dag))
        return cells;
    std::vector<ByteStream> nodes;
    dag.GetStreamVector("DAG", nodes);
    for (const ByteStream& node : nodes) {
        StreamCell cell;
        if (!node.GetString("Sheet", cell.sheet) || !node.GetInt64("Col", cell.column) ||
            !node.GetInt64("Row", cell.row) || cell.column < 0 || cell.row < 0 || cell.sheet.empty()) {
            why = "A cell of the published worksheets does not read";
            continue;
        }
        node.GetString("Cell", cell.text);
        cells.push_back(std::move(cell));
    }
    std::vector<std::string> sheets, texts;
    std::vector<int64_t> columns, rows;
    dag.GetStringVector("Cells_sheet", sheets);
    dag.GetStringVector("Cells_str", texts);
    dag.GetInt64Vector("Cells_col", columns);
    dag.GetInt64Vector("Cells_row", rows);
    const size_t count = std::min({sheets.size(), texts.size(), columns.size(), rows.size()});
    if (count != sheets.size() || count != texts.size() || count != columns.size() || count != rows.size())
        why = "The published worksheets' cells do not read";
    for (size_t i = 0; i < count; ++i) {
        if (columns[i] < 0 || rows[i] < 0 || sheets[i].empty())
            continue;
        cells.push_back({sheets[i], columns[i], rows[i], texts[i]});
    }
    if (cells.size() > kMaxCells) {
        cells.resize(kMaxCells);
        why = "The published worksheets hold more cells than the web shows";
    }
    return cells;
}

EvaluatedCell CellOf(const std::string& text)
{
    const Blocks::CellParser::Parts parts = Blocks::CellParser::ParseCell(text.c_str());
    EvaluatedCell cell;
    cell.value = parts[Blocks::CellParser::ValuePart];
    cell.display = parts[Blocks::CellParser::DisplayPart];
    cell.format = parts[Blocks::CellParser::FormatPart];
    cell.code = parts[Blocks::CellParser::FormatFormulaPart];
    return cell;
}

// A new file of exactly the bytes (one zero byte for none, as a table's
// files hold), written in one pass.
bool WriteWhole(const fs::path& path, const char* bytes, uint64_t size)
{
    static const char zero = 0;
    if (size == 0) {
        bytes = &zero;
        size = 1;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    bool ok = true;
    for (uint64_t done = 0; ok && done < size;) {
        const ssize_t n = ::write(fd, bytes + done, size_t(std::min<uint64_t>(size - done, uint64_t(1) << 26)));
        if (n > 0)
            done += uint64_t(n);
        else if (n == 0 || errno != EINTR)
            ok = false;
    }
    return ::close(fd) == 0 && ok;
}

// What one evaluation reads its live sheets with: the kept tables at the
// group's data version read as it began, and its pool's workers.
struct LiveSource {
    const EvaluationInput& input;
    LiveTables& tables;
    int64_t version = 0;
    int workers = 1;

    // A live statement's rows: kept, or fetched through the statement guard
    // as the dashboard's group.
    std::shared_ptr<const MiniFrad> Rows(const std::string& statement, std::string& error) const
    {
        return tables.Rows(
            input.group, statement, input.limits, version,
            [this, &statement](MiniFrad& rows, std::string& why) {
                return input.store.Query(input.group, statement, input.limits, rows, why);
            },
            error);
    }
};

// The document's sheets that a pipeline works out, run by the engine's
// document run with every live sheet's statement through the statement
// guard as the dashboard's group; each sheet's table or why not into out.
void RunPipelines(const LiveSource& source, const fs::path& folder, EvaluatedDocument& out)
{
    const EvaluationInput& input = source.input;
    ImplDF::DocumentRun run;
    for (const auto& [sheet, kind] : input.document.sources)
        if (kind.pipeline)
            run.Sheets.push_back(sheet);
    if (run.Sheets.empty())
        return;
    run.Document = input.bytes;
    run.Folder = folder;
    run.Threads = source.workers;
    // WIDGET in the pipelines' steps reads the session's values.
    run.Widgets = [&input](const std::string& first, const std::string& second, std::string& text) {
        return WidgetValue(input.widgets, first, second, text);
    };
    const auto rowsOf = [&input, &source](const ImplDF::LiveQuery& query, std::string& error) {
        if (query.Alias != input.alias || query.Database != input.group) {
            error = "The rows come from another database (" + query.Alias + ", " + query.Database + ")";
            return std::shared_ptr<const MiniFrad>();
        }
        std::string statement;
        for (const std::string& part : query.Parts)
            statement += (statement.empty() ? "" : " ") + part;
        return source.Rows(statement, error);
    };
    run.Query = [&rowsOf](const ImplDF::LiveQuery& query, ByteStream& reply, std::string& error) {
        const std::shared_ptr<const MiniFrad> rows = rowsOf(query, error);
        if (rows)
            rows->AddToByteStream(reply, "reply");
        return rows != nullptr;
    };
    // The kept table written straight as the sheet's files.
    run.Tables = [&rowsOf](const ImplDF::LiveQuery& query, const std::string& name, const fs::path& folder,
                           MiniFrad& table, std::string& error) {
        const std::shared_ptr<const MiniFrad> rows = rowsOf(query, error);
        if (!rows)
            return false;
        // Written in one pass each, then mapped: faulting in a new mapping
        // page by page costs more than the write.
        Blocks::DataSConfig described(name, "Sheets_Dataframe/" + name + ".cTile");
        rows->WriteToConfig(&described);
        if (WriteWhole(folder / (name + ".cTile"), rows->cTile, rows->cTileSize) &&
            WriteWhole(folder / (name + ".cMint"), rows->cMint, rows->cMintSize))
            table.Load(&described, folder.string(), true);
        if (!table.Initialised)
            error = "The rows of " + name + " could not be kept for the evaluation";
        return table.Initialised;
    };
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::map<std::string, ImplDF::DocumentTable> tables = ImplDF::RunDocumentSheets(run);
    for (const std::string& sheet : run.Sheets) {
        ImplDF::DocumentTable& table = tables[sheet];
        // The table read in place in the run's records, which it keeps
        // alive: no copy of its cells.
        struct Held {
            ByteStream records;
            MiniFrad rows;
        };
        auto held = std::make_shared<Held>();
        held->records = std::move(table.Table);
        if (!table.Ok || !held->rows.Load(&held->records, true)) {
            out.failed[sheet] = "The rows of " + sheet + " could not be worked out: " +
                                (table.Error.empty() ? std::string("its table does not read") : table.Error);
            continue;
        }
        out.tables[sheet] = std::shared_ptr<const MiniFrad>(held, &held->rows);
    }
}

// A card pane whose value line is a formula.
struct CardLine {
    size_t pane = 0;
    std::string name, line, code;
};

std::vector<CardLine> FormulaCards(const DataServer::DashboardDocument& document)
{
    std::vector<CardLine> cards;
    for (size_t i = 0; i < document.panes.size(); ++i) {
        CardLine card{i, document.panes[i].name, {}, {}};
        if (DataServer::CardValueLine(document.panes[i], card.line, card.code) && card.line[0] == '=')
            cards.push_back(std::move(card));
    }
    return cards;
}

} // namespace

bool WidgetValue(const DataServer::WidgetValues& values, const std::string& first, const std::string& second,
                 std::string& text)
{
    auto it = values.find(first);
    if (it == values.end() && !second.empty())
        it = values.find(second);
    if (it == values.end())
        return false;
    text = it->second;
    return true;
}

EngineEvaluator::EngineEvaluator(fs::path scratch)
    : m_scratch(std::move(scratch)), m_tables(std::make_unique<LiveTables>(kDefaultKeptTables))
{
    // The engine's jobs need the process's pool; the server has none of its own.
    if (!TPOOL) {
        m_pool = std::make_unique<ch_ThreadPool>(2);
        SetTPOOL(m_pool.get());
    }
    FradSeams::SetCellFormatter(&FormatThroughCode);
    FradSeams::SetHubReader(&Blocks::HostHubFields);
    // The tables an evaluation fetches are the group's: no other account of
    // the machine may read them.
    std::error_code ec;
    fs::create_directories(m_scratch, ec);
    fs::permissions(m_scratch, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        Report::Error("The evaluation folder " + m_scratch.string() + " could not be made private: " + ec.message());
}

EngineEvaluator::~EngineEvaluator()
{
    EndServing();
    {
        std::lock_guard<std::mutex> lock(m_leftMutex);
        m_stopRemoving = true;
    }
    m_leftWake.notify_all();
    if (m_remover.joinable())
        m_remover.join();
    FradSeams::SetHubReader(nullptr);
    if (m_pool) {
        m_pool->ExecMainQueue();
        SetTPOOL(nullptr);
    }
    std::error_code ec;
    fs::remove_all(m_scratch, ec);
}

void EngineEvaluator::RemoveLater(const fs::path& folder)
{
    {
        std::lock_guard<std::mutex> lock(m_leftMutex);
        // Past the bound the evaluation removes its own: the disk's pace.
        if (!m_stopRemoving && m_left.size() < kMaxLeftFolders) {
            m_left.push_back(folder);
            if (!m_remover.joinable())
                m_remover = std::thread([this] { RemoveLeft(); });
            m_leftWake.notify_one();
            return;
        }
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

void EngineEvaluator::RemoveLeft()
{
    std::unique_lock<std::mutex> lock(m_leftMutex);
    for (;;) {
        m_leftWake.wait(lock, [this] { return m_stopRemoving || !m_left.empty(); });
        if (m_left.empty())
            return;
        const fs::path folder = std::move(m_left.back());
        m_left.pop_back();
        lock.unlock();
        std::error_code ec;
        fs::remove_all(folder, ec);
        lock.lock();
    }
}

bool EngineEvaluator::Evaluate(const EvaluationInput& input, EvaluatedDocument& out, std::string& error)
{
    return Run(input, out, error, 0);
}

void EngineEvaluator::BeginServing(const DataServer::ServingSettings& settings)
{
    EndServing();
    m_tables->SetBound(settings.keptTables);
    m_stopReading = false;
    m_readAheadDone = false;
    m_reader = std::thread([this, &store = settings.store, alias = settings.alias, limits = settings.limits] {
        ReadAhead(store, alias, limits);
    });
}

void EngineEvaluator::EndServing()
{
    m_stopReading = true;
    if (m_reader.joinable())
        m_reader.join();
}

void EngineEvaluator::ReadAhead(DataServer::Store& store, std::string alias, DataServer::QueryLimits limits)
{
    size_t read = 0;
    try {
        // The dashboards being viewed first, the one viewed last first (every
        // server on the store records what its viewers load): their viewers'
        // next moves find their tables kept. The rest follow within the same
        // bounds, since a viewer may open any of them next.
        std::vector<DataServer::DashboardEntry> entries = store.Dashboards();
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.viewed > b.viewed; });
        for (const DataServer::DashboardEntry& entry : entries) {
            // Half the bound is left to what the viewers' moves read.
            if (m_stopReading || read >= kReadAhead || m_tables->Bytes() >= m_tables->Bound() / 2)
                break;
            std::string bytes, error;
            DataServer::DashboardDocument document;
            if (!store.GetDashboard(entry.group, entry.name, bytes) ||
                !DataServer::ReadDashboardDocument(bytes, document, error) || !DataServer::NeedsEvaluation(document))
                continue;
            ++read;
            // The evaluation the dashboard's first page asks for: the widgets' own values.
            const DataServer::WidgetValues widgets = DataServer::FormulaValues(document, {});
            const EvaluationInput input{document, bytes, store, alias, entry.group, limits, widgets};
            EvaluatedDocument evaluated;
            if (!Run(input, evaluated, error, 1))
                Report::Warning("Reading ahead the tables of the dashboard " + entry.group + "/" + entry.name +
                                ": " + error);
        }
    } catch (const std::exception& failure) {
        Report::Warning(std::string("Reading ahead the published dashboards' tables stopped: ") + failure.what());
    }
    m_readAheadDone = true;
}

bool EngineEvaluator::Run(const EvaluationInput& input, EvaluatedDocument& out, std::string& error, int workers)
{
    const fs::path folder = m_scratch / ("evaluation-" + std::to_string(++m_runs));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    // However the evaluation ends, its folder goes once nothing reads it.
    struct Leave {
        EngineEvaluator& evaluator;
        const fs::path& folder;
        ~Leave() { evaluator.RemoveLater(folder); }
    } leave{*this, folder};
    if (ec) {
        error = "The server could not make its evaluation folder " + folder.string() + ": " + ec.message();
        return false;
    }
    // The version is read before any rows: rows written meanwhile move it
    // past what the kept tables were fetched at, and the next evaluation
    // fetches them again.
    Running running(m_running);
    const LiveSource source{input, *m_tables, input.store.DataVersion(input.group), workers > 0 ? workers : PoolWorkers(running.count)};
    std::string why;
    RunPipelines(source, folder / "pipelines", out);
    const std::vector<StreamCell> cells = DocumentCells(input.bytes, why);
    const std::vector<CardLine> cards = FormulaCards(input.document);
    {
        DocumentHost host(folder, source.workers);
        EvaluationScope scope(host);
        for (const StreamCell& cell : cells)
            host.worksheets.insert(cell.sheet);
        for (const std::string& sheet : input.document.worksheets)
            host.worksheets.insert(sheet);

        // The data sheets the formulas read, fetched through the statement guard.
        std::set<std::string> dataSheets;
        for (const auto& [sheet, area] : input.document.areas)
            dataSheets.insert(area.dataSheets.begin(), area.dataSheets.end());
        for (const CardLine& card : cards)
            for (const std::string& sheet : DataServer::SheetsNamedIn(input.document, card.line))
                if (!host.worksheets.count(sheet))
                    dataSheets.insert(sheet);
        for (const std::string& sheet : dataSheets) {
            std::string reason;
            // A pipeline's rows, run above; a live sheet's, fetched here.
            const auto piped = out.tables.find(sheet);
            if (piped != out.tables.end()) {
                MiniFrad stored = piped->second->GenerateCopy(sheet, host.DataFolder().string());
                if (stored.Initialised) {
                    host.Add(sheet);
                    ImplDF::ReconnectDF(sheet, &stored, "");
                    if (TPOOL)
                        TPOOL->ExecMainQueue();
                }
                continue;
            }
            if (out.failed.count(sheet))
                continue;
            const std::string statement =
                DataServer::LiveStatement(input.document, sheet, input.alias, input.group, reason);
            if (statement.empty()) {
                out.failed[sheet] = reason;
                continue;
            }
            const std::shared_ptr<const MiniFrad> rows = source.Rows(statement, reason);
            if (!rows) {
                out.failed[sheet] = "The rows of " + sheet + " could not be read: " + reason;
                continue;
            }
            MiniFrad stored = rows->GenerateCopy(sheet, host.DataFolder().string());
            if (!stored.Initialised) {
                out.failed[sheet] = "The rows of " + sheet + " could not be kept for the evaluation";
                continue;
            }
            host.Add(sheet);
            ImplDF::ReconnectDF(sheet, &stored, "");
            if (TPOOL)
                TPOOL->ExecMainQueue();
        }

        // The worksheets' cells in the tile store, then every one of them
        // recalculated as the program recalculates a sheet it opens.
        Blocks::TileCache& tiles = host.tiles;
        const std::vector<int> tile = host.TileSize();
        for (const std::string& sheet : host.worksheets)
            if (!tiles.Connect(sheet, tile.empty() ? 40 : tile[0], tile.size() > 1 ? tile[1] : 200)) {
                error = "The worksheet " + sheet + " could not be opened for the evaluation";
                return false;
            }
        for (const StreamCell& cell : cells)
            tiles.SetCell(cell.sheet, cell.column, cell.row, cell.text);

        DASHEVAL::DashEvalLoop loop(&DASHEVAL::InstalledEvalEnvironment());
        loop.tiles = &tiles;
        const DataServer::WidgetValues& widgets = input.widgets;
        loop.evaluator.WidgetFunc = [&widgets](const std::string& first, const std::string& second, long&, double&,
                                               std::string& text, int& kind) {
            if (!WidgetValue(widgets, first, second, text))
                return false;
            kind = DASHEVAL::KindText;
            return true;
        };
        loop.SetupEval("", true);
        for (const StreamCell& cell : cells)
            loop.AddToEval(DASHEVAL::CellKey{cell.sheet, long(cell.column), long(cell.row)});
        loop.RunEval();
        if (TPOOL)
            TPOOL->ExecMainQueue();

        for (const StreamCell& cell : cells)
            out.worksheets[cell.sheet].cells[{cell.column, cell.row}] =
                CellOf(tiles.GetCell(cell.sheet, cell.column, cell.row));
        for (const auto& [sheet, area] : input.document.areas) {
            DataServer::EvaluatedSheet& evaluated = out.worksheets[sheet];
            for (int64_t r = area.row0; r <= area.row1 && evaluated.cells.size() < kMaxCells; ++r)
                for (int64_t c = area.col0; c <= area.col1; ++c)
                    if (!evaluated.Find(c, r))
                        evaluated.cells[{c, r}] = CellOf(tiles.GetCell(sheet, c, r));
        }

        // The cards' formulas over the same sheets, shown as the program's
        // card shows them.
        for (const CardLine& card : cards) {
            DataServer::EvaluatedCard& shown = out.cards[card.pane];
            std::string unread;
            for (const std::string& sheet : DataServer::SheetsNamedIn(input.document, card.line))
                if (out.failed.count(sheet))
                    unread = out.failed.at(sheet);
            if (!unread.empty()) {
                shown = {card.line, unread};
            } else if (DASHEVAL::CardValueText(card.line, card.code, nullptr, shown.shown, shown.why)) {
                continue;
            }
            Report::Warning("Evaluating the dashboard of " + input.group + ": the card " + card.name +
                            " shows its formula " + DataServer::Log::Quoted(card.line) + ": " + shown.why);
        }
        if (TPOOL)
            TPOOL->ExecMainQueue();
    }
    if (!why.empty())
        Report::Warning("Evaluating the dashboard of " + input.group + ": " + why);
    return true;
}

namespace {

// What a date range's end reads: no sheets, the wall clock.
class DateEnvironment final : public DASHEVAL::EvalEnvironment {
public:
    Blocks::DataSConfig* DataSheet(const std::string&) override { return nullptr; }
    int TabType(const std::string&) override { return -1; }
    std::string DataFolder() override { return {}; }
    int Threads() override { return 1; }
    int64_t RowThreshold() override { return 1000000; }
};

// The most failing ends remembered as logged; past it the memory starts over.
constexpr size_t kMaxLoggedDates = 1024;

} // namespace

bool EngineEvaluator::EvaluateDate(const std::string& formula, double& serial, std::string& why)
{
    DateEnvironment environment;
    if (DASHEVAL::DateOfFormula(formula, &environment, serial, why))
        return true;
    std::lock_guard<std::mutex> lock(m_datesMutex);
    if (m_datesLogged.size() >= kMaxLoggedDates)
        m_datesLogged.clear();
    if (m_datesLogged.insert(formula).second)
        Report::Warning("A date range's end " + DataServer::Log::Quoted(formula) +
                        " gives no date on the web page, its field stays empty: " + why);
    return false;
}

} // namespace ServerEngine
