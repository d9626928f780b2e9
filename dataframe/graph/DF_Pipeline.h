// The dataframe pipeline: a cross-linked data sheet's steps (CROSSLINK,
// FILTER, DROP, FILTERIF, DROPIF, SORT, SORTDESCENDING, DEDUP, GROUPCOUNT,
// GROUPSUM, GROUPAVERAGE, GROUPOPS, ADDOP, PIVOT, ADDCOLUMN) run on one
// working table with a tagged run log; the step text of data sheets and the
// column maps of the data graph.
//
// A run works on tables in the project's temporary folder and replaces the
// sheet's stored table only when it has finished without an error, so a run
// that fails leaves the sheet as it was.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/frames/MiniFrad.h"
#include "dataframe/ops/DFEval.h"
#include "formula/eval/DashEval.h"
#include "formula/parse/FormulaParser.h"
#include "formula/parse/ParseD.h"

namespace ImplDF {

// What InitDashEval found out about a per-row formula.
struct RowEvalSetup {
    // Rows before it are not evaluated.
    int64_t firstRow = 0;
    // One entry per token: a single-cell reference to a live dataframe whose
    // row moves down with the evaluated row.
    std::vector<bool> relativeRefs;
};

class EvalGraph {
public:
    int32_t m_status = 0; // 0 complete, 1 with warnings, 2 failed; only rises
    std::string m_log;
    std::string m_line;
    bool m_zeroRowsWarned = false;
    std::string m_sheetName;
    MiniFrad* m_frad = nullptr; // not owned
    std::unique_ptr<DFEval> m_dfEval;
    FormulaParser m_parser;
    ParseD m_parsed;
    DASHEVAL::DashEval m_eval;
    int64_t m_rowInt = 0;
    double m_rowReal = 0.0;
    std::string m_rowText;
    uint32_t m_rowKind = 0;

    // Threads of the per-row formula steps: 0 means every pool worker and
    // the caller. Tables of fewer than RowsPerThread rows per thread use
    // fewer threads.
    int Threads = 0;
    int64_t RowsPerThread = 4096;
    // Files of this run's working tables, removed when the run ends.
    std::vector<std::string> DFTempFiles;
    // The source of the last key step when it is a view of files. Unmapping
    // a large one holds the process's memory map for as long as it takes, so
    // the mappings the run makes after the step (storing its result) would
    // wait for it: it goes once the run has called back, or when a later key
    // step finishes, so a run keeps at most one such table.
    MiniFrad SpentSource;

    EvalGraph() = default;
    EvalGraph(const EvalGraph&) = delete;
    EvalGraph& operator=(const EvalGraph&) = delete;
    ~EvalGraph();

    void INIT(const std::string& sheetName, MiniFrad* table);
    // Runs one step; false ends the run.
    bool Route(const std::string& stepName, const std::vector<std::string>& args);
    // Copies a CROSSLINK that still waits into the working table; false
    // after writing the error. Runs before every step that needs the copy
    // and at the end of a run that has not failed.
    bool Settle();
    void FINAL();
    DFEval* GetDFEval();
    RowEvalSetup InitDashEval(const std::string& formula);

    bool CROSSLINK(const std::vector<std::string>& args);
    bool FILTER(const std::vector<std::string>& args);
    bool DROP(const std::vector<std::string>& args);
    bool FILTERIF(const std::vector<std::string>& args);
    bool DROPIF(const std::vector<std::string>& args);
    bool ADDCOLUMN(const std::vector<std::string>& args);
    bool SORT(const std::vector<std::string>& args);
    bool SORTDESCENDING(const std::vector<std::string>& args);
    bool DEDUP(const std::vector<std::string>& args);
    bool GROUPCOUNT(const std::vector<std::string>& args);
    bool GROUPSUM(const std::vector<std::string>& args);
    bool GROUPAVERAGE(const std::vector<std::string>& args);
    bool GROUPOPS(const std::vector<std::string>& args);
    bool ADDOP(const std::vector<std::string>& args);
    bool PIVOT(const std::vector<std::string>& args);

    // The temporary folder and the data-sheet folder of the project.
    static std::string TempFolder();
    static std::string DataFolder();

private:
    enum class KeyOp { Sort, SortDescending, Dedup, Count, Sum, Average, Ops };
    // The family bodies.
    bool RowFilter(const std::string& name, const std::vector<std::string>& args, bool keep);
    bool FormulaFilter(const std::string& name, const std::vector<std::string>& args, bool keep);
    bool KeySteps(const std::string& name, const std::vector<std::string>& args, KeyOp op);

    // The common step frame.
    void Running(const std::string& stepText);
    bool Error(const std::string& text);
    void Warning(const std::string& text);
    void WriteLine(const std::string& line);
    void ZeroRowsCheck(const std::string& name);
    // Both checks of the frame; false after writing the error.
    bool HasTable();
    bool HasEvaluator();
    // Reads argument `index` (0-based) as a column; false after writing the
    // error that names it.
    bool ColumnArg(const std::string& name, const std::vector<std::string>& args, size_t index, int& out);
    // Warns about a column outside the source; true when it is inside.
    bool CheckColumn(const std::string& name, int column, int64_t columnCount);
    // Moves the working table into source and starts a new empty working table.
    bool Swap(MiniFrad& source, bool newTable);
    // A fresh name for a working table in the temporary folder, its files listed.
    std::string NextWorkName();

    // Evaluates the per-row formula on rows first..count-1 of the registered
    // table on up to Threads threads, calling store(evaluator, row, ok) for
    // each row with the result left in the evaluator and output text. Rows
    // are independent unless `sequential`. Messages the evaluator leaves are
    // returned as (row, text) in row order.
    // Readies an evaluator for one row: its kinds restored, the references
    // that move with the row placed, the current cell set.
    void PlaceRow(DASHEVAL::DashEval& e, const RowEvalSetup& setup, int64_t column, int64_t row);
    using RowStore = std::function<void(DASHEVAL::DashEval&, int64_t, bool, const std::string&)>;
    void EvalRows(const RowEvalSetup& setup, int64_t count, int64_t column, bool sequential, const RowStore& store,
                  std::vector<std::pair<int64_t, std::string>>& messages);

    // A CROSSLINK's source as stored and its chosen columns, not yet copied:
    // GROUPOPS reads the columns where they stand, which gives the table
    // the copy would give without writing the copy. Only the chosen columns'
    // texts were checked as the source opened: no other column is read.
    struct PendingLink {
        MiniFrad Source;
        std::vector<int> Columns;
    };
    std::unique_ptr<PendingLink> m_link;
    // The columns and rows of the working table, a pending link's included.
    int64_t WorkingColumns() const;

    std::vector<int64_t> m_relativeBase; // first rows of the relative references at firstRow
    int m_workCounter = 0;
    std::string m_runTag;
    bool m_begun = false;
};

// Detaches a data sheet from its stored table and deletes the table's files
// (never its ".formula").
void DisconnectAndDeleteDF(const std::string& sheetName);
// Writes the table's description into the sheet's configuration, makes the
// side files and tells the pane to reload; table may be null, message empty.
void ReconnectDF(const std::string& sheetName, MiniFrad* table, const std::string& message);
void ClearDFTempFiles(std::vector<std::string>& files);
// Renames the files (or folders) into the run's temporary folder under
// names of their own and gives their new paths: their names are free at
// once. One that cannot move is removed at once.
std::vector<std::filesystem::path> MoveAside(std::vector<std::filesystem::path> files);
// Removes the files (or folders): on a pool worker when called on the main
// thread with a pool (an unlink of a large table's file waits for the disk,
// longer still under a stream of writes), else here.
void RemoveOffFrame(std::vector<std::filesystem::path> files);
// Waits until the removals handed to the workers are done.
void WaitForRemovals();
// Main thread, once a sheet's new table is in place: its readers are told
// (PipelineLinks::TableReplaced) and the panes' reconnect arguments given
// back with "Announced" added; unchanged while the links are the stand-in.
std::vector<std::string> TableReplacedReconnect(const std::string& sheetName, std::vector<std::string> reconnect);

// The text of one step call: name(arg,arg,...) and a line feed.
std::string MakeFunctionString(const std::string& name, const std::vector<std::string>& args);
// Writes ('w'), appends ('a') or inserts at a byte position ('i') text to
// the sheet's ".formula" file.
void UpdateEditor(const std::string& sheetName, const std::string& text, char mode, unsigned long position);
// A text argument of step text: in double quotes with quotes, backslashes
// and line breaks escaped, so no text can end the call or start a line.
std::string QuoteStepText(const std::string& text);

// The texts joined by separator.
std::string JoinArgs(const std::vector<std::string>& args, const std::string& separator);

// Has the main thread do job: queued for the pool's main queue; without a
// pool done at once on the main thread, and refused (reported, false) on
// any other thread, which has no main thread to hand it to.
bool PostMain(std::function<void()> job);

// Lets a table go on a pool worker: unmapping the pages read of a large
// table, or freeing its cells, takes the kernel long enough to show in the
// caller's time, and the caller no longer needs it. Without a running pool
// the table goes when the caller's copy leaves scope.
void ReleaseOffThread(MiniFrad& table);

} // namespace ImplDF

// Runs the steps of sheetName and calls done(status, log) once, on the
// calling thread. A run of a sheet that is already running is refused with
// status 2 and touches nothing.
void DF_EvalGraph(const std::string& sheetName, const std::vector<std::string>& stepNames,
                  const std::vector<std::vector<std::string>>& stepArgs, std::function<void(int, std::string)> done);
// The same with the per-row formula steps on the given thread count.
void DF_EvalGraph(const std::string& sheetName, const std::vector<std::string>& stepNames,
                  const std::vector<std::vector<std::string>>& stepArgs, std::function<void(int, std::string)> done,
                  int threads);

// The same in two halves: the steps run now, on the calling thread, into
// working tables, and the install returned replaces the sheet's stored
// table and record by the result (a failed run shows its log and keeps
// them) and then calls done(status, log). Until the install runs, the
// sheet, its record and its readers are as they were, so the steps may run
// on a worker while the install waits for the main thread. The sheet stays
// claimed until the install has run or been dropped; an install runs once.
std::function<void()> DF_PreparePipeline(const std::string& sheetName, const std::vector<std::string>& stepNames,
                                         const std::vector<std::vector<std::string>>& stepArgs,
                                         std::function<void(int, std::string)> done, int threads);

// Applies one pipeline step to a data graph node's column map.
void DF_UpdateColMap(const std::string& stepName, const std::vector<std::string>& args, std::vector<int>& colMap);
