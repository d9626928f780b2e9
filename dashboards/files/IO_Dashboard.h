// Publishing a dashboard to the data server as one document, and copying a
// data sheet into a server table ("UDF" pieces, or a "WDF" stream file sent
// in chunks followed by its media files as "ADF" batches).
//
// Everything the publishing job reads of the project (sheet configurations,
// the tab list, the data graph, the chart sources, whether the progress box
// is shown) is copied on the main thread into a PublishSnapshot before the
// job is queued; the job never touches main-thread state or creates panes.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/basics/AppMessage.h"
#include "data/values/ByteStream.h"
#include "data/frames/MiniFrad.h"
#include "formula/parse/Coordinate.h"
#include "server/GGNode.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"

// The names of the publishing in progress: kept after the publish so the
// publish page can offer them again.
struct PublishNames {
    std::string PublishSheet;
    std::string PublishGroup;
    std::string PublishName;
};
PublishNames& PublishState();
// The last publish belongs to its sheet under whatever name the sheet takes.
void FollowPublishRename(const std::string& oldName, const std::string& newName);

// What one publish reads of the project, copied on the main thread.
struct PublishSnapshot {
    std::string Sheet, Name, Group;
    // Every chart sheet by name, with its chart file made absolute and the
    // sources of its chart.
    struct Chart {
        Blocks::ChartSConfig Config;
        std::string FullPath;
        std::vector<Blocks::Coordinate> Sources; // what its pane read, if it was ever drawn
        std::filesystem::path AssetFolder; // empty: none
        // The sources and every reference the chart file's title and series
        // link to: the same whether or not the window ever drew the chart.
        std::vector<Blocks::Coordinate> AllSources() const;
    };
    std::unordered_map<std::string, Chart> Charts;
    std::unordered_map<std::string, Blocks::DataSConfig> DataSheets;
    std::unordered_map<std::string, Blocks::WorkSConfig> WorkSheets;
    // The tab list in tab order.
    std::vector<std::string> TabNames;
    std::vector<int> TabTypes;
    // The project's data graph nodes (valid: rebuilt first when it was not).
    std::vector<GGNode> GraphNodes;
    // The step code of each live and cross-linked dataframe as its editor
    // shows it when the publish starts: the ".formula" file is written only
    // once the user pauses, and may hold lines already gone from the editor.
    std::unordered_map<std::string, std::string> StepCode;
    std::filesystem::path ChartFolder, DataFolder;
    // The connection as the connect page chose it.
    bool Secure = false;
    std::string Host;
    int Port = 0;
    char ServerKind = 0;
    // The progress box is shown for this publish (the publish focus was taken).
    bool ProgressShown = false;

    const Chart* FindChart(const std::string& name) const;
    const Blocks::DataSConfig* FindData(const std::string& name) const;
    int TabType(const std::string& name) const;
};

class IO_Dashboard {
public:
    // The target size of one upload piece.
    static const uint64_t TransferMaxSize;

    struct DataUDF {
        MiniFrad Frad;
        int64_t StartRow = -1;
        int64_t EndRow = -1;
        std::string DBAlias, DBName, TableName, SheetName;
        std::chrono::system_clock::time_point StartTime;
        // Set by the first failure told: a first piece whose send is refused
        // as its connection ends is told once, not by both.
        std::atomic<bool> Failed{false};
    };

    struct DataADF {
        struct UploadDetails {
            int32_t Column = 0;
            char Kind = 'I';
            int64_t First = 0, End = 0;
            int32_t SourceColumn = -1;
        };
        std::vector<std::string> LocalPaths, ServerPaths;
        std::vector<UploadDetails> Details;
        int64_t DetailIndex = 0, NextAsset = 0, BatchCount = 0;
        std::string DBAlias, DBName, TableName, SheetName;
        std::string SourceAlias, SourceDB, SourceSQL;
        std::chrono::system_clock::time_point StartTime;
        AppCore::AppMessage DoneMessage;
    };

    struct DataWDF {
        uint64_t Start = 0, Size = 0;
        std::string DBAlias, DBName, TableName, SheetName, StreamPath;
        std::shared_ptr<DataADF> Assets;
        std::chrono::system_clock::time_point StartTime;
        AppCore::AppMessage DoneMessage;
        // As DataUDF's.
        std::atomic<bool> Failed{false};
    };

    IO_Dashboard() = default;

    // ---- Publishing ----
    // Main thread: stores the names, opens the progress box, copies what the
    // job reads and queues the job on the ordered worker.
    static void PublishDash(const std::string& sheet, const std::string& name, const std::string& group);
    // The job: export and send, then the pre-publish checks.
    static void ImplPublishDash(std::shared_ptr<const PublishSnapshot> snapshot);
    // Main thread: the copy the job works on.
    static std::shared_ptr<PublishSnapshot> TakeSnapshot(const std::string& sheet, const std::string& name,
                                                         const std::string& group);

    // Builds the document; false with the reason when the export stops before
    // sending. Sends it when the connection is signed in.
    bool ExportDash(const PublishSnapshot& snapshot, std::string& stopReason);
    // The document alone (no sending); false with the reason when there is none.
    bool BuildDocument(const PublishSnapshot& snapshot, ByteStream& document, std::string& stopReason);
    // One chart entry and the chart's dependencies.
    void AddChartData(ByteStream& sheets, const std::string& name, const PublishSnapshot& snapshot);
    // The published dashboard's web address.
    static std::string WebAddress(const PublishSnapshot& snapshot);
    // A map layer's cache name: Map1_S00, Map1_S10, Map1_S123.
    static std::string GeoCacheName(const std::string& sheet, size_t layer);

    // ---- Table uploads ----
    static void UploadToServerUDF(const std::string& sheetName, const std::string& dbAlias,
                                  const std::string& dbName, std::string tableName);
    // The end of the piece of rows from `start` that goes in one request:
    // shrunk by estimates until its bytes are within `limit` or it holds nine
    // rows or fewer, and one row at least.
    static int64_t GetTransferRange(const MiniFrad& frad, int64_t start, uint64_t limit = TransferMaxSize);
    // The part of a server error after its first '-', trimmed.
    static std::string FailureDetail(const std::string& error);
    // The failure line, then "  --> " and the detail when there is one, to
    // the project log and the global log.
    static void LogFailure(const std::string& text, const std::string& error);
    static void SuccessCallbackUDF(ByteStream& reply, std::shared_ptr<void> state);
    static void FailureCallbackUDF(std::string error, std::shared_ptr<void> state);

    void UploadToServerWDF(Blocks::DataSConfig* config, const std::string& dbAlias, const std::string& dbName,
                           std::string tableName, std::string folder, AppCore::AppMessage doneMessage);
    static void SuccessCallbackWDF(ByteStream& reply, std::shared_ptr<void> state);
    static void FailureCallbackWDF(std::string error, std::shared_ptr<void> state);
    // The end handler of a chunk: its connection ended before the answer,
    // with `error` what the status line said of the ending.
    static void EndedCallbackWDF(std::string error, std::shared_ptr<void> state);
    // What the one who asked is told of a transfer its connection's end cut
    // short, after the failure text.
    static constexpr const char* kConnectionEndedText =
        ": the connection to the data server closed before the table was stored";
    // What the status strip says of an upload whose last piece was sent and
    // whose connection then ended before the server's answer: the server
    // may have stored the table whole, so neither success nor failure is
    // said. The one who asked is told that, then kOutcomeUnknownText.
    static std::string OutcomeUnknownStatus(const std::string& table)
    {
        return "Not known whether " + table + " was stored";
    }
    static constexpr const char* kOutcomeUnknownText =
        ": the connection to the data server closed after the last of its rows was sent and before the server "
        "answered; the table list of the database shows whether the server stored it";
    static std::string GetFileName(const std::string& path);
    // The server folder of a folder-column text: images/cats gives /images/cats/.
    static std::string ServerFolder(const std::string& text);

    static void SuccessCallbackADF(ByteStream& reply, std::shared_ptr<void> state);
    static void FailureCallbackADF(std::string error, std::shared_ptr<void> state);

    // Working sets of one export (read by tests).
    std::unordered_set<std::string> ExportedCharts;
    std::unordered_set<std::string> WholeSheets;
    std::unordered_map<std::string, std::unordered_set<int>> SheetColumns;
    std::vector<std::string> LinkSheets;
    std::vector<std::vector<int32_t>> LinkColumns;
    std::unordered_set<std::string> GeoCacheNames;
    // The worksheet cells the dashboard's charts read: queued on the
    // recalculation graph, so the document carries them and the server
    // evaluates them (at most kMaxChartCells in all).
    std::vector<Blocks::Coordinate> ChartCells;
    static constexpr int64_t kMaxChartCells = 100000;
    int32_t StepsDone = 0;
    int32_t StepsTotal = 0;

private:
    // One export step; shows the fraction when it is below 0.99 and above
    // what is shown.
    void Step(int32_t count = 1);
    std::string m_progressSheet;
    bool m_showProgress = false;
    float m_shown = 0.0f;
};

// The table format's stream: its twelve fields in order.
ByteStream TableFormatStream(const Blocks::TableFormat& format);

// Queued on the main thread by the jobs and handlers: the progress box's
// fraction (shown only while the publish focus of the sheet is held, never
// moving back), its completion, and timed status messages.
void PublishShowProgress(const std::string& sheet, float fraction);
void PublishFinishProgress(const std::string& sheet, const std::string& status);
void PublishStatus(const std::string& text, int color);
// A table this program wrote on the server (an upload done, its assets
// included): told on the thread that ends the upload, so the composition
// root can have the live sheets reading that table read it again.
using TableUploadedHook =
    std::function<void(const std::string& alias, const std::string& database, const std::string& table)>;
void SetTableUploadedHook(TableUploadedHook hook);
void TableUploaded(const std::string& alias, const std::string& database, const std::string& table);
// Files mapped read-only while one request is built: each buffer-vector
// record copies their bytes once, into the request, and Clear() releases the
// mappings before the request is sent.
class MappedFiles {
public:
    MappedFiles();
    ~MappedFiles();
    MappedFiles(const MappedFiles&) = delete;
    MappedFiles& operator=(const MappedFiles&) = delete;
    // Maps a whole file, its first bytes included (a text file's byte-order
    // mark too); false, and nothing kept, for one that is missing, empty or
    // unreadable.
    bool Add(const std::filesystem::path& path);
    size_t Count() const;
    uint64_t TotalSize() const;
    // One buffer-vector record of every mapped file, in the order added.
    void AddRecord(ByteStream& request, const char* key) const;
    void Clear();

private:
    struct Files;
    std::unique_ptr<Files> m_files;
};
// The seconds since start as printf's "%f" writes them.
std::string ElapsedSeconds(std::chrono::system_clock::time_point start);
// One entry in the project log, then the same in the global log.
void LogBoth(const std::string& text);
// Posts the caller's completion message with these arguments, unless it is
// wholly empty.
void PostDoneMessage(AppCore::AppMessage message, std::vector<std::string> args);
