// The pipeline's table steps: CROSSLINK fills the working table from another
// data sheet; FILTER and DROP keep or remove rows by a criterion; SORT,
// SORTDESCENDING, DEDUP and the GROUP steps order, thin out and summarise by
// key columns; ADDOP registers an aggregation; PIVOT builds a cross table.
#include "dataframe/graph/DF_Pipeline.h"

#include <algorithm>
#include <charconv>
#include <memory>

#include "core/basics/StringLib.h"
#include "core/system/ch_ThreadPool.h"
#include "data/values/IO_Tools.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace ImplDF {

namespace {

// A column argument as the step text shows it: leading blanks and a sign
// allowed, the number ending at the first other character.
int64_t StepsLenientColumn(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    int64_t value = 0;
    std::from_chars(text.data() + i, text.data() + text.size(), value);
    return value;
}

std::string StepsColumnLabel(const std::string& arg)
{
    const int64_t n = StepsLenientColumn(arg);
    const std::string letters = n < 0 || n >= INT32_MAX ? std::string() : IO_Tools::GetA1ColumnName(n + 1);
    return letters + ":" + letters;
}

// name(arg, arg, ...) with the arguments for which isColumn holds as A1 ranges.
template <class IsColumn>
std::string StepsText(const std::string& name, const std::vector<std::string>& args, IsColumn isColumn)
{
    std::string text = name + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i)
            text += ", ";
        text += isColumn(i) ? StepsColumnLabel(args[i]) : args[i];
    }
    return text + ")";
}

Blocks::DataSConfig* StepsDataSheet(const std::string& name)
{
    return Blocks::Engine().DataSheet(name);
}

} // namespace

void ReleaseOffThread(MiniFrad& table)
{
    if (!TPOOL || table.StorageMode == StorageNone)
        return;
    try {
        TPOOL->PushJob([gone = std::move(table)]() {});
    } catch (const std::exception&) {
        // A stopped pool: the job and the table in it are gone already.
    }
}

// ---- CROSSLINK ----

bool EvalGraph::CROSSLINK(const std::vector<std::string>& args)
{
    static const std::string name = "CROSSLINK";
    Running(StepsText(name, args, [](size_t i) { return i > 0; }));
    if (args.empty())
        return Error(name + " error - not enough arguments");
    Blocks::DataSConfig* source = StepsDataSheet(SLib::STR_RemoveQuotes(args[0]));
    if (!source)
        return Error(name + " error - source dataframe, " + args[0] + " does not exist");
    const int64_t n = static_cast<int64_t>(source->NbCols);
    std::vector<int> columns;
    for (size_t k = 1; k < args.size(); ++k) {
        int p = 0;
        if (!ColumnArg(name, args, k, p))
            return false;
        if (p >= 0 && p < n)
            columns.push_back(p);
        else
            Warning(name + " - ignoring column in argument " + std::to_string(k + 1) + ", column not found");
    }
    const std::vector<int> order = source->GetFilledColOrder();
    if (columns.empty()) {
        columns = order;
    } else {
        for (int& p : columns)
            if (p < static_cast<int>(order.size()))
                p = order[p];
    }
    // Only the chosen columns are ever read from the source (see
    // PendingLink), so only their texts are checked as it opens.
    MiniFrad stored;
    stored.LoadColumns(source, DataFolder(), columns);
    // A source whose stored table is missing or does not match its
    // configuration would otherwise be copied from the wrong cells.
    if (!stored.Initialised)
        return Error(name + " error - source dataframe, " + args[0] + " could not be read");
    for (int c : columns)
        if (c < 0 || c >= stored.NbCols)
            return Error(name + " error - source dataframe, " + args[0] + " has no stored column " +
                         std::to_string(c));
    // The copy is made when a step needs it (see Settle).
    m_link = std::make_unique<PendingLink>();
    m_link->Source = std::move(stored);
    m_link->Columns = std::move(columns);
    ZeroRowsCheck(name);
    return true;
}

// ---- FILTER, DROP ----

bool EvalGraph::FILTER(const std::vector<std::string>& args) { return RowFilter("FILTER", args, true); }

bool EvalGraph::DROP(const std::vector<std::string>& args) { return RowFilter("DROP", args, false); }

bool EvalGraph::RowFilter(const std::string& name, const std::vector<std::string>& args, bool keep)
{
    Running(StepsText(name, args, [](size_t i) { return i == 0; }));
    if (args.size() < 2)
        return Error(name + " error - not enough arguments");
    if (!HasTable() || !HasEvaluator())
        return false;
    int column = 0;
    if (!ColumnArg(name, args, 0, column))
        return false;
    const std::string criterion = SLib::STR_RemoveQuotes(args[1]);
    MiniFrad source;
    if (!Swap(source, true))
        return false;
    CheckColumn(name, column, source.NbCols);
    DFEval* eval = GetDFEval();
    const bool ok = keep ? eval->Filter(&source, column, criterion, m_frad)
                         : eval->Drop(&source, column, criterion, m_frad);
    if (!ok)
        return Error(name + " error - argument 2, " + eval->Message);
    ZeroRowsCheck(name);
    return true;
}

// ---- SORT, SORTDESCENDING, DEDUP, GROUPCOUNT, GROUPSUM, GROUPAVERAGE, GROUPOPS ----

bool EvalGraph::SORT(const std::vector<std::string>& args) { return KeySteps("SORT", args, KeyOp::Sort); }

bool EvalGraph::SORTDESCENDING(const std::vector<std::string>& args)
{
    return KeySteps("SORTDESCENDING", args, KeyOp::SortDescending);
}

bool EvalGraph::DEDUP(const std::vector<std::string>& args) { return KeySteps("DEDUP", args, KeyOp::Dedup); }

bool EvalGraph::GROUPCOUNT(const std::vector<std::string>& args) { return KeySteps("GROUPCOUNT", args, KeyOp::Count); }

bool EvalGraph::GROUPSUM(const std::vector<std::string>& args) { return KeySteps("GROUPSUM", args, KeyOp::Sum); }

bool EvalGraph::GROUPAVERAGE(const std::vector<std::string>& args)
{
    return KeySteps("GROUPAVERAGE", args, KeyOp::Average);
}

bool EvalGraph::GROUPOPS(const std::vector<std::string>& args) { return KeySteps("GROUPOPS", args, KeyOp::Ops); }

bool EvalGraph::KeySteps(const std::string& name, const std::vector<std::string>& args, KeyOp op)
{
    Running(StepsText(name, args, [](size_t) { return true; }));
    if (args.empty())
        return Error(name + " error - not enough arguments");
    if (!HasTable() || !HasEvaluator())
        return false;
    std::vector<int> keys(args.size());
    for (size_t i = 0; i < args.size(); ++i)
        if (!ColumnArg(name, args, i, keys[i]))
            return false;
    DFEval* eval = GetDFEval();
    // GROUPOPS on keys that are all linked columns reads a pending link's
    // source, its columns renumbered: the aggregates take only the key and
    // operation columns, so the result is the one the copy would give.
    // Anything else works on the copy.
    const bool linkedKeys = m_link && op == KeyOp::Ops && std::all_of(keys.begin(), keys.end(), [&](int key) {
        return key >= 0 && key < WorkingColumns();
    });
    if (m_link && !linkedKeys && !Settle())
        return false;
    MiniFrad source;
    if (m_link) {
        MiniFrad previous;
        if (!Swap(previous, true))
            return false;
        const std::unique_ptr<PendingLink> link = std::move(m_link);
        source = std::move(link->Source);
        for (int& key : keys)
            key = link->Columns[static_cast<size_t>(key)];
        for (auto& [column, word, argument] : eval->Ops)
            column = column >= 0 && column < static_cast<int>(link->Columns.size())
                         ? link->Columns[static_cast<size_t>(column)]
                         : -1;
    } else if (!Swap(source, true)) {
        return false;
    }
    // A pending link's source has the texts of its chosen columns checked
    // alone; nothing else of it may be read.
    const bool checked = std::all_of(keys.begin(), keys.end(), [&](int key) { return source.TextsChecked(key); }) &&
                         std::all_of(eval->Ops.begin(), eval->Ops.end(),
                                     [&](const auto& op) { return source.TextsChecked(std::get<0>(op)); });
    if (!checked)
        return Error(name + " error - a column of the source dataframe was not checked as it opened");
    bool anyInRange = false;
    for (int key : keys)
        anyInRange = CheckColumn(name, key, source.NbCols) || anyInRange;
    if (!anyInRange)
        return Error(name + " error - all columns are out of range");
    if (op == KeyOp::Ops && eval->Ops.empty())
        Warning(name + " - no operations found, call ADDOPS before GROUPOPS");
    eval->Message.clear();
    switch (op) {
    case KeyOp::Sort: eval->Sort(&source, keys, m_frad, true); break;
    case KeyOp::SortDescending: eval->Sort(&source, keys, m_frad, false); break;
    case KeyOp::Dedup: eval->Dedup(&source, keys, m_frad); break;
    case KeyOp::Count: eval->GroupByCount(&source, keys, m_frad); break;
    case KeyOp::Sum: eval->GroupBySum(&source, keys, m_frad); break;
    case KeyOp::Average: eval->GroupByAverage(&source, keys, m_frad); break;
    case KeyOp::Ops: eval->GroupByOps(&source, keys, m_frad); break;
    }
    // Sums beyond 64 bits and the like: the result stands, the user is told.
    if (!eval->Message.empty())
        Warning(name + " - " + eval->Message);
    ZeroRowsCheck(name);
    // The previous key step's source goes now, and this one too when its
    // cells are held in memory, so a later step does not add to them; a view
    // of files waits for the end of the run (see SpentSource).
    ReleaseOffThread(SpentSource);
    if (source.StorageMode == StorageFiles)
        SpentSource = std::move(source);
    else
        ReleaseOffThread(source);
    return true;
}

// ---- ADDOP ----

bool EvalGraph::ADDOP(const std::vector<std::string>& args)
{
    static const std::string name = "ADDOP";
    Running(StepsText(name, args, [](size_t i) { return i == 0; }));
    if (args.size() < 2)
        return Error(name + " error - not enough arguments");
    if (!HasEvaluator() || !HasTable())
        return false;
    int column = 0;
    if (!ColumnArg(name, args, 0, column))
        return false;
    CheckColumn(name, column, WorkingColumns());
    const std::string word = SLib::STR_RemoveQuotes(args[1]);
    const std::string result = args.size() > 2 ? SLib::STR_RemoveQuotes(args[2]) : std::string();
    // A word no aggregation computes would give no column without a word why.
    if (word != "SUM" && word != "AVERAGE" && word != "COUNT" && word != "VALUE")
        Warning(name + " - ignoring operation " + args[1] + " in argument 2, use SUM, AVERAGE, COUNT or VALUE");
    GetDFEval()->AddOp(column, word, result);
    return true;
}

// ---- PIVOT ----

bool EvalGraph::PIVOT(const std::vector<std::string>& args)
{
    static const std::string name = "PIVOT";
    Running(StepsText(name, args, [](size_t i) { return i < 3; }));
    if (args.size() < 3)
        return Error(name + " error - not enough arguments");
    if (!HasTable() || !HasEvaluator())
        return false;
    int columns[3] = {0, 0, 0};
    for (size_t i = 0; i < 3; ++i)
        if (!ColumnArg(name, args, i, columns[i]))
            return false;
    MiniFrad source;
    if (!Swap(source, true))
        return false;
    CheckColumn(name, columns[0], source.NbCols);
    CheckColumn(name, columns[1], source.NbCols);
    const std::string word = args.size() > 3 ? SLib::STR_RemoveQuotes(args[3]) : std::string("VALUE");
    if (word != "SUM" && word != "AVERAGE" && word != "COUNT" && word != "VALUE")
        Warning(name + " - ignoring operation " + args[3] + " in argument 4, use SUM, AVERAGE, COUNT or VALUE");
    DFEval* eval = GetDFEval();
    eval->AddPivotRow(columns[0]);
    eval->AddPivotCol(columns[1]);
    eval->AddOp(columns[2], word, "");
    if (!eval->Pivot(&source, m_frad))
        return Error(name + " error - " + eval->Message);
    if (!eval->Message.empty())
        Warning(name + " - " + eval->Message);
    ZeroRowsCheck(name);
    return true;
}

} // namespace ImplDF
