// One operation of the side-by-side comparison (bench/anchor/run.sh), run
// through the program's own code paths in a process of its own:
//   tarvo_anchor gen <rows> <file.csv>          the generated CSV
//   tarvo_anchor convert <file.csv> <folder> <threads>
//                                               the import converter (index,
//                                               diagnostic, conversion); keeps
//                                               the stored dataframe and its
//                                               description in folder; then
//                                               times writing its bytes alone
//                                               (floor_ms)
//   tarvo_anchor <op> <folder> <threads>        sort_int (the full-range 64-bit
//                                               key), sort_id (-1e9 .. 1e9),
//                                               sort_qty (1..1000),
//                                               sort_text, distinct, like and
//                                               like_count (the data sheet's
//                                               column jobs), groupby (SUM of
//                                               the integer qty),
//                                               groupby_float (SUM of price)
//                                               and groupby_double (SUM of
//                                               price4), the pipeline's ADDOP
//                                               and GROUPOPS
//   tarvo_anchor road <file.csv> <folder> <threads> <op,op,...>
//                                               a user's session in one
//                                               process: the import, then each
//                                               operation once in turn, the
//                                               stored files not read ahead of
//                                               the clock (a line each)
// Every job runs as the program runs it: on a pool sized by the program's own
// rule (from the processors the process may use, so taskset sets it), pushed
// to a worker, with the import's sections and the pipeline's threads left to
// the program; <threads> only names the run.
// Prints one line per operation: its time, its answer (which the DuckDB side
// must give too), the peak of anonymous memory beyond what the process held
// before the operation, the process's peak resident memory, and the
// processor time of the operation (all threads).
#include "bench/support/BenchImport.h"
#include "app/user_AppDataIO.h"
#include "core/system/UsableCpus.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/ops/CEval.h"
#include "dataframe/ops/CEvalCPU.h"
#include "dataframe/columns/ColumnCells.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "import/csv/IO_Csv.h"
#include "import/csv/ImportRecords.h"
#include "import/convert/SheetConverter.h"
#include "import/csv/SheetDiagnostic.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kModulus = 1000000007ull;
const char* const kNato[] = {"alpha", "bravo",  "charlie", "delta",  "echo",   "foxtrot", "golf",
                             "hotel", "india",  "juliett", "kilo",   "lima",   "mike",    "november",
                             "oscar", "papa",   "quebec",  "romeo",  "sierra", "tango",   "uniform",
                             "victor", "whiskey", "xray",  "yankee", "zulu"};
const char* const kCategories[] = {"books", "games", "garden", "grocery", "health", "home",
                                   "kitchen", "music", "office", "sports", "tools", "toys"};

uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// id, qty (1..1000), price (two decimals), category (12 words), name (two
// call-sign words and a digit: 4,056 texts), when (a second of 2020-2024),
// key (a 64-bit integer over its whole range, negative ones included), sid
// (an integer of -1e9 .. 1e9) and price4 (four decimals, which the import
// stores as a double).
int Generate(uint64_t rows, const std::string& path)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::string chunk = "id,qty,price,category,name,when,key,sid,price4\n";
    uint64_t state = 42;
    char line[160];
    for (uint64_t r = 1; r <= rows; ++r) {
        const uint64_t a = SplitMix(state), b = SplitMix(state), c = SplitMix(state), k = SplitMix(state);
        const uint64_t e = SplitMix(state);
        const uint64_t nameCode = b % 4056;
        const uint64_t seconds = c % (uint64_t(1826) * 86400);
        const uint64_t day = seconds / 86400;
        // Days from 2020-01-01 to a civil date.
        int64_t z = int64_t(day) + 18262 + 719468;
        const int64_t era = z / 146097;
        const int64_t doe = z - era * 146097;
        const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const int64_t mp = (5 * doy + 2) / 153;
        const int64_t d = doy - (153 * mp + 2) / 5 + 1;
        const int64_t m = mp < 10 ? mp + 3 : mp - 9;
        const int64_t y = yoe + era * 400 + (m <= 2);
        const uint64_t s = seconds % 86400;
        const int n = std::snprintf(line, sizeof line, "%llu,%llu,%llu.%02llu,%s,%s %s %llu,%04lld-%02lld-%02lld %02llu:%02llu:%02llu,%lld,%lld,%llu.%04llu\n",
                                    (unsigned long long)r, (unsigned long long)(a % 1000 + 1),
                                    (unsigned long long)((a >> 20) % 10000), (unsigned long long)((a >> 40) % 100),
                                    kCategories[(a >> 52) % 12], kNato[nameCode % 26], kNato[(nameCode / 26) % 26],
                                    (unsigned long long)(nameCode / 676), (long long)y, (long long)m, (long long)d,
                                    (unsigned long long)(s / 3600), (unsigned long long)(s / 60 % 60),
                                    (unsigned long long)(s % 60), (long long)int64_t(k),
                                    (long long)(int64_t(e % 2000000001ull) - 1000000000ll),
                                    (unsigned long long)((e >> 32) % 10000), (unsigned long long)((e >> 16) % 10000));
        chunk.append(line, static_cast<size_t>(n));
        if (chunk.size() > (8u << 20)) {
            std::fwrite(chunk.data(), 1, chunk.size(), out);
            chunk.clear();
        }
    }
    std::fwrite(chunk.data(), 1, chunk.size(), out);
    return std::fclose(out) == 0 ? 0 : 1;
}

// ---- Memory ----

uint64_t StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':')
            return std::strtoull(line.c_str() + n + 1, nullptr, 10);
    return 0;
}

// Samples the process's anonymous resident memory every two milliseconds
// while an operation runs: the kernel keeps no peak of it alone.
class AnonPeak {
public:
    AnonPeak() : m_Base(StatusKb("RssAnon")), m_Peak(m_Base)
    {
        m_Thread = std::thread([this] {
            while (!m_Stop.load()) {
                Note();
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~AnonPeak() { Stop(); }
    void Stop()
    {
        if (m_Thread.joinable()) {
            m_Stop = true;
            m_Thread.join();
            Note();
        }
    }
    double BeyondMb() const { return double(m_Peak.load() - m_Base) / 1024.0; }

private:
    void Note()
    {
        const uint64_t now = StatusKb("RssAnon");
        uint64_t peak = m_Peak.load();
        while (now > peak && !m_Peak.compare_exchange_weak(peak, now)) {
        }
    }
    uint64_t m_Base;
    std::atomic<uint64_t> m_Peak;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

double PeakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Processor time of all the process's threads, in milliseconds: on a busy
// machine the wall time shows the load as well, this the work.
double CpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3);
}

using Clock = std::chrono::steady_clock;
double MsSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The result line's stream: stdout as the process started with it.
FILE* resultStream = stdout;

// The processor time the operation took, noted when it ends.
double cpuUsed = 0;

// The process's major faults so far: pages the operation had to wait for
// the disk for, none when the table it reads is in memory.
long MajorFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_majflt;
}
// Those of the operation, noted when it ends.
long faultsUsed = 0;

void Report(const char* op, double ms, const std::string& answer, const AnonPeak& peak, const std::string& info = "-")
{
    std::fprintf(resultStream,
                 "RESULT op=%s ms=%.1f answer=%s extra_mb=%.1f peak_rss_mb=%.1f cpu_ms=%.1f major_faults=%ld info=%s\n", op,
                 ms, answer.c_str(), peak.BeyondMb(), PeakRssMb(), cpuUsed, faultsUsed, info.c_str());
    std::fflush(resultStream);
}

// ---- A run's pool ----

// What a run shares with the runs before it in the process: on a road (one
// process importing the CSV and then running the operations in turn, as a
// user does) the program's one pool, and no reading of the stored files
// ahead of the clock; otherwise each run makes its own pool.
struct Session {
    ch_ThreadPool* Shared = nullptr;
    bool Road = false;
};

// The pool a run uses: the session's, or one of its own, installed as the
// program's while the run lasts.
class RunPool {
public:
    explicit RunPool(const Session& session) : m_Pool(session.Shared)
    {
        if (m_Pool)
            return;
        m_Own = std::make_unique<ch_ThreadPool>(255);
        m_Pool = m_Own.get();
        SetTPOOL(m_Pool);
    }
    ~RunPool() { End(); }
    // Joins a pool of the run's own; a shared one runs on.
    void End()
    {
        if (!m_Own)
            return;
        m_Own->JoinThreads();
        SetTPOOL(nullptr);
        m_Own.reset();
    }
    ch_ThreadPool* operator->() const { return m_Pool; }

private:
    ch_ThreadPool* m_Pool;
    std::unique_ptr<ch_ThreadPool> m_Own;
};

// ---- The stored dataframe and its description ----

const char* const kSheet = "Src";

bool WriteDescription(const fs::path& folder, const Blocks::DataSConfig& config)
{
    std::ofstream out(folder / "Src.anchor");
    out << config.NbRows << ' ' << config.NbCols << '\n';
    for (uint64_t c = 0; c < static_cast<uint64_t>(config.NbCols); ++c)
        out << config.ColNames[c] << '\t' << config.ColTypes[c] << '\t' << config.ColSizes[c] << '\t'
            << config.ColFormat[c].Code << '\n';
    return bool(out);
}

bool ReadDescription(const fs::path& folder, Blocks::DataSConfig& config)
{
    std::ifstream in(folder / "Src.anchor");
    int64_t rows = 0, cols = 0;
    if (!(in >> rows >> cols))
        return false;
    std::string line;
    std::getline(in, line);
    config.NbRows = rows;
    config.NbCols = cols;
    config.ColNames.clear();
    config.ColTypes.clear();
    config.ColSizes.clear();
    config.ColFormat.clear();
    for (int64_t c = 0; c < cols; ++c) {
        if (!std::getline(in, line))
            return false;
        std::stringstream fields(line);
        std::string name, type, size, code;
        std::getline(fields, name, '\t');
        std::getline(fields, type, '\t');
        std::getline(fields, size, '\t');
        std::getline(fields, code);
        config.ColNames.push_back(name);
        config.ColTypes.push_back(std::stoi(type));
        config.ColSizes.push_back(std::stoi(size));
        ColumnFormat format;
        format.Code = code;
        config.ColFormat.push_back(format);
    }
    return true;
}

int ColumnNamed(const Blocks::DataSConfig& config, const std::string& name)
{
    for (size_t c = 0; c < config.ColNames.size(); ++c)
        if (config.ColNames[c] == name)
            return static_cast<int>(c);
    std::fprintf(stderr, "no column %s\n", name.c_str());
    std::exit(2);
}

// The least the stored files' writing can take on this disk: files of the
// same sizes, with as many bytes written as the disk holds of each stored
// file (none of the index files the converter leaves as holes), written
// from one thread, file by file, in the converter's own files with their
// early write-back, and made durable as the conversion makes them, timed
// just after the conversion; -1 when a file could not be written.
// ANCHOR_FLOOR=0 leaves it out.
double WriteFloorMs(const fs::path& folder)
{
    const char* const extensions[] = {".cTile", ".cMint", ".cSort", ".cFilt"};
    constexpr uint64_t kBlock = uint64_t(8) << 20;
    std::vector<char> block(kBlock);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>((i * 2654435761u) >> 13);
    Blocks::ConvertedFile files[4];
    const auto start = Clock::now();
    bool written = true;
    for (int f = 0; f < 4 && written; ++f) {
        struct stat stored{};
        written = ::stat((folder / (std::string(kSheet) + extensions[f])).c_str(), &stored) == 0;
        const uint64_t size = written ? static_cast<uint64_t>(stored.st_size) : 0;
        const uint64_t held = std::min(size, static_cast<uint64_t>(stored.st_blocks) * 512);
        written = written && files[f].Create((folder / (std::string("floor") + extensions[f])).string(), size);
        for (uint64_t at = 0; written && at < held; at += kBlock) {
            const uint64_t n = std::min(kBlock, held - at);
            written = files[f].WriteAt(block.data(), n, at);
            files[f].StartWriteback(at, n);
        }
    }
    for (int f = 0; f < 4 && written; ++f)
        written = files[f].Sync();
    const double ms = MsSince(start);
    for (int f = 0; f < 4; ++f) {
        files[f].Close();
        std::error_code ignored;
        fs::remove(folder / (std::string("floor") + extensions[f]), ignored);
    }
    return written ? ms : -1;
}

int Convert(const std::string& csvPath, const fs::path& folder, int threads, const Session& session)
{
    (void)threads;
    fs::create_directories(folder);
    // The program's pool: one worker fewer than the processors it may use.
    RunPool pool(session);
    AnonPeak peak;
    const auto start = Clock::now();
    const double cpuStart = CpuMs();
    const long faultsStart = MajorFaults();
    IO_Csv csv;
    csv.Load1_Preview(csvPath);
    pool->PushJob([&csv] { csv.Load2_Full(); }).get();
    const double indexMs = MsSince(start);
    const double indexCpu = CpuMs();
    Blocks::SheetImportData record{"Anchor"};
    Blocks::SheetDiagnostic diagnostic;
    if (!DiagnoseIndexedCsv(csv, csvPath, record, diagnostic)) {
        std::fprintf(stderr, "the diagnostic did not start\n");
        return 1;
    }
    const double diagnosedMs = MsSince(start);
    const double diagnosedCpu = CpuMs();
    record.SheetName = kSheet;
    record.Folder = folder.string();
    Blocks::SheetConverter converter;
    std::promise<void> converted;
    converter.Callback = [&converted] { converted.set_value(); };
    if (converter.MakeDataSheet(record, csv.m_lineStarts.data(), csv.m_newlineType, &diagnostic.ThreadPlan,
                                csv.m_delimiter, csv.m_quote) == 0) {
        std::fprintf(stderr, "conversion refused: %s\n", converter.LastError.c_str());
        return 1;
    }
    converted.get_future().wait();
    const double ms = MsSince(start);
    cpuUsed = CpuMs() - cpuStart;
    faultsUsed = MajorFaults() - faultsStart;
    peak.Stop();
    if (converter.Failed()) {
        std::fprintf(stderr, "conversion failed: %s\n", converter.LastError.c_str());
        return 1;
    }
    Blocks::DataSConfig config(kSheet, "");
    converter.WriteConfig(config);
    WriteDescription(folder, config);
    std::string types;
    for (int32_t t : config.ColTypes)
        types += (types.empty() ? "" : ":") + std::to_string(t);
    // Where the time went: the line index, the diagnostic, the conversion
    // (wall and processor time, all threads); and how the text reached its
    // heap.
    const char* text = converter.PlacedByPlanLastRun() ? "in_place" : converter.HeldLastRun() ? "held" : "measured";
    const char* floor = std::getenv("ANCHOR_FLOOR");
    // Not on a road: writing the floor's files would push the stored
    // table's pages out of the file cache the next operation reads.
    const double floorMs = session.Road || (floor && std::string(floor) == "0") ? -1 : WriteFloorMs(folder);
    char phases[256];
    std::snprintf(phases, sizeof phases,
                  ",index_ms=%.0f,diagnostic_ms=%.0f,convert_ms=%.0f,index_cpu_ms=%.0f,diagnostic_cpu_ms=%.0f,"
                  "convert_cpu_ms=%.0f,text=%s,floor_ms=%.0f",
                  indexMs, diagnosedMs - indexMs, ms - diagnosedMs, indexCpu - cpuStart, diagnosedCpu - indexCpu,
                  cpuStart + cpuUsed - diagnosedCpu, text, floorMs);
    Report("convert", ms, "rows=" + std::to_string(config.NbRows), peak, "types=" + types + phases);
    pool.End();
    return 0;
}

// Reads the stored table's cells and texts once, so they are in memory
// before the clock starts, as DuckDB's table is.
void ReadThrough(const fs::path& folder)
{
    std::vector<char> block(1 << 20);
    for (const char* ext : {".cTile", ".cMint"}) {
        std::ifstream in(folder / (std::string(kSheet) + ext), std::ios::binary);
        while (in.read(block.data(), std::streamsize(block.size())) || in.gcount() > 0) {
        }
    }
}

// Puts the run in the state of a program that has had the table open for a
// while, as DuckDB's side has its table: the pool's threads, the stand-in
// thread of a loop shared out from a worker among them, made and run once
// (a thread first started inside the timed run waits milliseconds for its
// first turn), and the run's files made just before (its linked cells, a
// fresh order and filter) on the disk, so that the operation's own flush
// commits its own file alone.
void Settle(const fs::path& folder)
{
    TPOOL->PushJob([] {
            const unsigned threads = ColumnWork::ThreadCount();
            std::atomic<unsigned> arrived{0};
            ColumnWork::ParallelFor(threads, [&](uint64_t) {
                ++arrived;
                // Each thread holds its task until all have one; bounded, for
                // a pool that cannot give them all.
                const auto until = Clock::now() + std::chrono::seconds(1);
                while (arrived < threads && Clock::now() < until)
                    std::this_thread::yield();
            });
        }).get();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

// ---- Answers read back from the stored files ----

std::vector<uint32_t> ReadEntries(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<uint32_t> entries(bytes.size() / 4);
    std::memcpy(entries.data(), bytes.data(), entries.size() * 4);
    return entries;
}

int64_t IntegerAt(const ColumnCells::Column& column, uint64_t row)
{
    switch (column.Base) {
    case BaseInt: return column.Value<int32_t>(row);
    case BaseBigInt: return column.Value<int64_t>(row);
    case BaseFloat: return static_cast<int64_t>(column.Value<float>(row));
    case BaseBigFloat: return static_cast<int64_t>(column.Value<double>(row));
    default: return 0;
    }
}

// sum over k of (k + 1) * id of the k-th row, modulo 1e9+7: the DuckDB side
// computes the same over its ordered result.
std::string OrderAnswer(const ColumnCells::Column& ids, const std::vector<uint32_t>& rows)
{
    uint64_t sum = 0;
    for (uint64_t k = 0; k < rows.size(); ++k)
        sum = (sum + ((k + 1) % kModulus) * (uint64_t(IntegerAt(ids, rows[k])) % kModulus)) % kModulus;
    return "rows=" + std::to_string(rows.size()) + ",check=" + std::to_string(sum);
}

// ---- The column jobs ----

int ColumnJob(const std::string& op, const fs::path& stored, int threads, const Session& session)
{
    Blocks::DataSConfig config(kSheet, "");
    if (!ReadDescription(stored, config)) {
        std::fprintf(stderr, "no stored dataframe in %s (run convert first)\n", stored.c_str());
        return 1;
    }
    // A folder of this run: the cells linked, the sort and filter fresh.
    const fs::path folder = stored / ("run_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    for (const char* ext : {".cTile", ".cMint"})
        fs::create_hard_link(stored / (std::string(kSheet) + ext), folder / (std::string(kSheet) + ext));
    {
        std::vector<uint32_t> identity(static_cast<size_t>(config.NbRows));
        for (uint32_t r = 0; r < identity.size(); ++r)
            identity[r] = r;
        std::ofstream(folder / "Src.cSort", std::ios::binary)
            .write(reinterpret_cast<const char*>(identity.data()), std::streamsize(identity.size() * 4));
        std::ofstream(folder / "Src.cFilt", std::ios::binary).put('\0');
    }
    (void)threads;
    const FradSource source = FradSource::From(config);
    RunPool pool(session);
    int rc = 0;
    {
        IO_Frad reader(folder.string(), true, 20);
        reader.Connect(&source);
        auto eval = CEvalFactory::createCalibrate(false);
        const int id = ColumnNamed(config, "id");
        const int qty = ColumnNamed(config, "qty");
        const int key = ColumnNamed(config, "key");
        const int sid = ColumnNamed(config, "sid");
        const int name = ColumnNamed(config, "name");
        ColumnCells::Column ids;
        std::string error;
        if (!ColumnCells::OpenColumn(reader, id, ids, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        if (!session.Road)
            ReadThrough(folder);
        if (op == "like" || op == "like_count")
            reader.FilterListColumn = name;
        Settle(folder);
        // The jobs report a failure by a status or by their printed line.
        eval->m_Status = true;
        AnonPeak peak;
        const auto start = Clock::now();
        const double cpuStart = CpuMs();
        const long faultsStart = MajorFaults();
        uint64_t counted = 0;
        pool->PushJob([&] {
                if (op == "sort_int")
                    eval->Sort(reader, key, 1);
                else if (op == "sort_id")
                    eval->Sort(reader, sid, 1);
                else if (op == "sort_qty")
                    eval->Sort(reader, qty, 1);
                else if (op == "sort_text")
                    eval->Sort(reader, name, 1);
                else if (op == "distinct")
                    eval->Dedup(reader, name);
                else if (op == "like")
                    eval->FilterSearch(reader, "echo");
                else if (op == "like_count") {
                    std::string error;
                    if (!CEvalCPU::CountSearchText(reader, {"echo"}, "OR", counted, error)) {
                        eval->m_Status = false;
                        eval->m_StatusMessage = error;
                    }
                }
            }).get();
        const double ms = MsSince(start);
        cpuUsed = CpuMs() - cpuStart;
        faultsUsed = MajorFaults() - faultsStart;
        peak.Stop();
        if (!eval->m_Status) {
            std::fprintf(stderr, "%s failed: %s\n", op.c_str(), eval->m_StatusMessage.c_str());
            rc = 1;
        } else {
            std::string answer;
            if (op == "like_count") {
                answer = "rows=" + std::to_string(counted);
            } else if (op == "sort_int" || op == "sort_id" || op == "sort_qty" || op == "sort_text") {
                const std::vector<uint32_t> sorted = ReadEntries(folder / "Src.cSort");
                if (sorted.size() != static_cast<size_t>(config.NbRows)) {
                    std::fprintf(stderr, "%s failed: no order written\n", op.c_str());
                    rc = 1;
                }
                answer = OrderAnswer(ids, sorted);
            } else {
                // Filter entries are positions of the unchanged identity order.
                const std::vector<uint32_t> kept = ReadEntries(folder / "Src.cFilt");
                uint64_t sum = 0;
                for (uint32_t row : kept)
                    sum += uint64_t(IntegerAt(ids, row));
                answer = "rows=" + std::to_string(kept.size());
                if (op == "like")
                    answer += ",idsum=" + std::to_string(sum);
            }
            if (rc == 0)
                Report(op.c_str(), ms, answer, peak);
        }
    }
    pool.End();
    std::error_code ec;
    fs::remove_all(folder, ec);
    return rc;
}

// ---- The pipeline's group-by ----

// The group-bys: the integer qty, the float price summed in cents, the
// double price4 in ten-thousandths. The sums of the two sides differ in
// their last bits by the order of the additions, never by such a unit.
struct Summed {
    const char* Op;
    const char* Column;
    double Units; // per 1 of the column
};
const Summed kSummed[] = {{"groupby", "qty", 1.0}, {"groupby_float", "price", 100.0}, {"groupby_double", "price4", 10000.0}};

int GroupBy(const fs::path& stored, const Summed& summed, int threads, const Session& session)
{
    (void)threads;
    Blocks::DataSConfig description(kSheet, "");
    if (!ReadDescription(stored, description)) {
        std::fprintf(stderr, "no stored dataframe in %s (run convert first)\n", stored.c_str());
        return 1;
    }
    const fs::path root = stored / ("project_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    int rc = 0;
    {
        AppCore::AppDataIO hub("tarvo");
        RunPool pool(session);
        Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
        sheets.SetProjectFolder(root / "Proj", "Proj");
        sheets.CreateProjectFolders();
        sheets.SyncProjectPaths();
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Server", ""}, kSheet, -1);
        sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {"", "|Crosslink", ""}, "Out", -1);
        const fs::path data = sheets.DataFolder();
        for (const char* ext : {".cTile", ".cMint", ".cSort", ".cFilt"})
            fs::create_hard_link(stored / (std::string(kSheet) + ext), data / (std::string(kSheet) + ext));
        ReadDescription(stored, *sheets.GetDSheetP(kSheet));
        const std::string qty = std::to_string(ColumnNamed(description, summed.Column));
        const std::string name = std::to_string(ColumnNamed(description, "name"));
        pool->ExecMainQueue();
        if (!session.Road)
            ReadThrough(data);
        Settle(data);
        int status = -1;
        std::string log;
        AnonPeak peak;
        const auto start = Clock::now();
        const double cpuStart = CpuMs();
        const long faultsStart = MajorFaults();
        // The two columns the query reads, as DuckDB reads only those: the
        // working table's summed column is A, its name B. On a worker, with
        // the threads the program gives it, as the program runs a sheet.
        pool->PushJob([&] {
                DF_EvalGraph("Out", {"CROSSLINK", "ADDOP", "GROUPOPS"},
                             {{"\"Src\"", qty, name}, {"0", "\"SUM\""}, {"1"}}, [&](int s, std::string l) {
                                 status = s;
                                 log = std::move(l);
                             });
            }).get();
        const double ms = MsSince(start);
        cpuUsed = CpuMs() - cpuStart;
        faultsUsed = MajorFaults() - faultsStart;
        peak.Stop();
        pool->ExecMainQueue();
        while (pool->GetMsgCount() > 0)
            pool->GetNextMsg();
        if (status != 0) {
            std::fprintf(stderr, "the pipeline ended with status %d:\n%s\n", status, log.c_str());
            rc = 1;
        } else {
            // The steps' own timing lines, for where the time went.
            std::fprintf(stderr, "%s", log.c_str());
            MiniFrad out;
            out.Load(sheets.GetDSheetP("Out"), data.string(), true);
            // Groups in key order; the sum is the last column.
            uint64_t check = 0, total = 0;
            for (int64_t r = 0; r < out.NbRows; ++r) {
                double value = 0;
                out.ToDouble(out.NbCols - 1, r, value, false);
                const auto sum = static_cast<uint64_t>(std::llround(value * summed.Units));
                total += sum;
                check = (check + (uint64_t(r + 1) % kModulus) * (sum % kModulus)) % kModulus;
            }
            Report(summed.Op, ms,
                   "groups=" + std::to_string(out.NbRows) + ",total=" + std::to_string(total) +
                       ",check=" + std::to_string(check),
                   peak);
        }
        pool.End();
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    return rc;
}

bool IsColumnJob(const std::string& op)
{
    return op == "sort_int" || op == "sort_id" || op == "sort_qty" || op == "sort_text" || op == "distinct" ||
           op == "like" || op == "like_count";
}

const Summed* SummedOp(const std::string& op)
{
    for (const Summed& summed : kSummed)
        if (op == summed.Op)
            return &summed;
    return nullptr;
}

// One operation on the stored dataframe in folder.
int RunOp(const std::string& op, const fs::path& folder, int threads, const Session& session)
{
    if (IsColumnJob(op))
        return ColumnJob(op, folder, threads, session);
    if (const Summed* summed = SummedOp(op))
        return GroupBy(folder, *summed, threads, session);
    std::fprintf(stderr, "unknown operation %s\n", op.c_str());
    return 2;
}

// A user's session: the CSV imported into folder, then each operation of
// ops (names split by commas) once, in turn, on the program's one pool, the
// first as it meets the table the import left; a line each.
int Road(const std::string& csvPath, const fs::path& folder, int threads, const std::string& ops)
{
    std::vector<std::string> names;
    std::stringstream list(ops);
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty() && name != "convert") {
            if (!IsColumnJob(name) && !SummedOp(name)) {
                std::fprintf(stderr, "unknown operation %s\n", name.c_str());
                return 2;
            }
            names.push_back(name);
        }
    ch_ThreadPool pool(255);
    SetTPOOL(&pool);
    const Session session{&pool, true};
    int rc = Convert(csvPath, folder, threads, session);
    for (size_t i = 0; i < names.size() && rc == 0; ++i)
        rc = RunOp(names[i], folder, threads, session);
    pool.JoinThreads();
    SetTPOOL(nullptr);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "gen")
        return Generate(std::strtoull(argv[2], nullptr, 10), argv[3]);
    if (argc != 4 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: tarvo_anchor gen <rows> <file.csv> | convert <file.csv> <folder> <threads> | "
                             "sort_int|sort_id|sort_qty|sort_text|distinct|like|like_count|groupby|groupby_float|groupby_double "
                             "<folder> <threads> | road <file.csv> <folder> <threads> <op,op,...>\n");
        return 2;
    }
    const std::string op = argv[1];
    // The program's own lines (thread creation, timings) go to stderr, so the
    // result line stands alone on stdout.
    const bool road = op == "road" && argc == 6;
    const int threads = std::max(1, std::atoi(argv[road ? 4 : argc - 1]));
    std::fflush(stdout);
    resultStream = ::fdopen(::dup(1), "w");
    ::dup2(2, 1);
    int rc = 2;
    if (road)
        rc = Road(argv[2], argv[3], threads, argv[5]);
    else if (op == "convert" && argc == 5)
        rc = Convert(argv[2], argv[3], threads, Session{});
    else if (argc == 4 && (IsColumnJob(op) || SummedOp(op)))
        rc = RunOp(op, argv[2], threads, Session{});
    std::fflush(stdout);
    return rc;
}
