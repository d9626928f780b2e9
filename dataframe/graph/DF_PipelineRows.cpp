// The pipeline's per-row formula steps: FILTERIF and DROPIF keep or remove
// the rows for which a formula is true, ADDCOLUMN appends a column computed
// by a formula. The formula is parsed once per step and evaluated on all
// cores, one evaluator per thread reading the same table, with results that
// do not depend on the number of threads.
#include "dataframe/graph/DF_Pipeline.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "data/values/IO_Tools.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "dataframe/graph/DF_WidgetValues.h"
#include "dataframe/columns/ParallelWork.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace ImplDF {

namespace {

// A read-only table over another table's cells: it owns no storage, so the
// evaluators of the worker threads read the one table without copying it.
MiniFrad RowsTableView(const MiniFrad& t)
{
    // The view takes over the cell pointers as they stand, so it may be used only while the source
    // table keeps its cells in place. Whoever makes one must keep the source alive until the last
    // reader is done.
    MiniFrad view;
    view.cTileSize = t.cTileSize;
    view.cMintSize = t.cMintSize;
    view.cTile = t.cTile;
    view.cMint = t.cMint;
    view.Name = t.Name;
    view.Folder = t.Folder;
    view.NbCols = t.NbCols;
    view.NbRows = t.NbRows;
    view.ColNames = t.ColNames;
    view.ColTypes = t.ColTypes;
    view.ColSizes = t.ColSizes;
    view.ColFormat = t.ColFormat;
    view.ColStride = t.ColStride;
    view.ColOffsets = t.ColOffsets;
    view.RowStride = t.RowStride;
    view.Initialised = t.Initialised;
    view.ReadOnly = true;
    view.ColDateTimeSpecs = t.ColDateTimeSpecs;
    view.StorageMode = StorageByteStream;
    view.LinkedStream = nullptr;
    return view;
}

// Gives another evaluator the same bound frame without the cells: the frame becomes a view, while
// the row map gets a buffer of its own and is filled byte by byte. An empty row map is left out,
// so nothing is copied from a buffer that may not exist.
DASHEVAL::DashEval::EvalFrad RowsFradView(const DASHEVAL::DashEval::EvalFrad& f)
{
    DASHEVAL::DashEval::EvalFrad view;
    view.frame = RowsTableView(f.frame);
    view.columnCount = f.columnCount;
    view.visibleRows = f.visibleRows;
    view.columnTypes = f.columnTypes;
    view.columnMap = f.columnMap;
    if (f.rowMap.size) {
        view.rowMap = AppCore::CharBuffer(f.rowMap.size);
        std::memcpy(view.rowMap.data, f.rowMap.data, f.rowMap.size);
    }
    view.liveSource = f.liveSource;
    return view;
}

// Does the formula read the given column (or whole rows) of the sheet? Then
// a row may depend on cells computed for earlier rows.
bool RowsReadColumn(const ParseD& parse, const std::string& sheet, int64_t column)
{
    // Works on the kinds as InitDashEval leaves them, where 39 to 42 are the live references;
    // called before that, it would find none of the references that InitDashEval still has to
    // shift.
    for (size_t i = 0; i < parse.kinds.size() && i < parse.ranges.size(); ++i) {
        const int kind = parse.kinds[i];
        const Blocks::Coordinate& c = parse.ranges[i];
        if (kind < 39 || kind > 42 || c.sheet != sheet)
            continue;
        // Kind 42 and a reference without a first column count as reading every column. A needless
        // true costs only the use of several threads, while a wrong false would let a row read a
        // cell not yet computed.
        if (kind == 42 || c.col0 < 0)
            return true;
        // A negative col1 stands for a single column, and the ends may come in either order: with
        // col0 3 and col1 1, column 2 lies inside.
        const int64_t last = c.col1 < 0 ? c.col0 : c.col1;
        if (std::min(c.col0, last) <= column && column <= std::max(c.col0, last))
            return true;
    }
    return false;
}

// Numbers are true when not zero, and a NaN is true as well. Any other result is true only when
// its output text is exactly "TRUE", so a text "true" or "1" is false.
bool RowsTruth(const DASHEVAL::DashEval& e, const std::string& out)
{
    if (e.resultKind == DASHEVAL::KindLong)
        return e.resultLong != 0;
    if (e.resultKind == DASHEVAL::KindDouble)
        return e.resultDouble != 0.0 || std::isnan(e.resultDouble);
    return out == "TRUE";
}

// Reads the optional type argument without regard to case or to surrounding blanks and quotes, so
// "BigInt" in quotes gives TypeBigInt. An unknown word gives -1, which ADDCOLUMN treats like a
// missing argument: it derives the type from the formula.
int32_t RowsTypeKeyword(const std::string& arg)
{
    std::string word = SLib::STR_Trim(arg, " \t\"'");
    SLib::STR_ToUpper(word);
    static const std::pair<const char*, int32_t> keywords[] = {
        {"INT", TypeInt},           {"BIGINT", TypeBigInt}, {"FLOAT", TypeFloat},
        {"BIGFLOAT", TypeBigFloat}, {"TEXT", TypeText},     {"DATETIME", TypeDatetime},
    };
    for (const auto& [keyword, type] : keywords)
        if (word == keyword)
            return type;
    return -1;
}

// A real as a whole number toward zero; false outside the type or not a number.
template <class T> bool RowsTruncate(double value, T& out)
{
    if (std::isnan(value))
        return false;
    // The upper limit is written as minus the minimum because that is a power of two and exact as
    // a double, while the largest int64_t would round up to 2^63 and let 2^63 itself through to an
    // undefined cast. For int32_t, 2147483647.9 becomes 2147483647 and 2147483648.0 is refused.
    // Infinities fail the same comparisons.
    const double whole = std::trunc(value);
    if (whole < static_cast<double>(std::numeric_limits<T>::min()) ||
        whole >= -static_cast<double>(std::numeric_limits<T>::min()))
        return false;
    out = static_cast<T>(whole);
    return true;
}

// Turns an Excel serial day number into nanoseconds. The result starts as the null value, so it
// stays null if the conversion writes nothing.
int64_t RowsSerialToNs(double serial)
{
    IO_Datetimes::DateTime when;
    when.FromExcelTime(serial);
    int64_t ns = _null_value_bigint;
    when.ToDatetime64_ns(ns);
    return ns;
}

} // namespace

// Parses the formula once for the whole step and rewrites its references for row-wise use: it
// marks the live ones, shifts the moving ones so that they can be placed by adding an offset, and
// readies m_eval. PlaceRow and EvalRows rely on the m_parsed and m_relativeBase left here, so a
// second call makes an earlier setup useless.
RowEvalSetup EvalGraph::InitDashEval(const std::string& formula)
{
    const std::string text = !formula.empty() && formula[0] == '=' ? formula.substr(1) : formula;
    m_parsed = m_parser.Parse(text);
    const size_t n = m_parsed.tokens.size();
    // Gives every token a range entry, so the loops below can index ranges by token.
    m_parsed.ranges.resize(n);
    // Becomes the lowest first row among the live references, fixed ones and ranges included.
    // Moving references are measured from it.
    int64_t min = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < n; ++i) {
        int& kind = m_parsed.kinds[i];
        if (kind < 31 || kind > 38)
            continue;
        // Kinds move up in steps of four: 31 to 34 become 35 to 38 here, and a live reference
        // moves on to 39 to 42 below. A kind of 31 on the sheet's own table thus ends as 39, and a
        // 35 does too.
        if (kind <= 34)
            kind += 4;
        Blocks::Coordinate& c = m_parsed.ranges[i];
        if (c.sheet.empty()) {
            m_parsed.tokens[i] = m_sheetName + "!" + m_parsed.tokens[i];
            c.sheet = m_sheetName;
        }
        // The table being built is always read live, even before its sheet
        // is registered as a cross-link.
        Blocks::DataSConfig* config = Blocks::Engine().DataSheet(c.sheet);
        if (c.sheet == m_sheetName || (config && config->IsAnyLive())) {
            kind += 4;
            if (c.row0 >= 0 && c.row0 < min)
                min = c.row0;
        }
    }
    RowEvalSetup setup;
    setup.relativeRefs.assign(n, false);
    // Two entries per token, for row0 and row1; -1 marks a row that does not move.
    m_relativeBase.assign(2 * n, -1);
    for (size_t i = 0; i < n; ++i) {
        if (m_parsed.kinds[i] != 39)
            continue;
        Blocks::Coordinate& c = m_parsed.ranges[i];
        const std::string& token = m_parsed.tokens[i];
        const size_t bang = token.rfind('!');
        const std::string part = bang == std::string::npos ? std::string() : token.substr(bang + 1);
        const size_t digit = part.find_first_of("0123456789");
        // A reference moves with the row unless a dollar sign stands right before its row digits:
        // A5 and $A5 move, A$5 stays. The sheet name is cut off first, since it may hold digits of
        // its own.
        const bool relative = digit != std::string::npos && (digit == 0 || part[digit - 1] != '$');
        if (relative) {
            setup.relativeRefs[i] = true;
            // With moving references at rows 2 and 4, min is 2, so they become 0 and 2 and
            // firstRow becomes 2. Row 2 then reads rows 0 and 2, and row 5 reads rows 3 and 5: the
            // lowest-placed reference follows the evaluated row and none falls before the table's
            // start.
            c.row0 -= min;
            if (c.row1 >= 0)
                c.row1 -= min;
            m_relativeBase[2 * i] = c.row0;
            m_relativeBase[2 * i + 1] = c.row1;
        }
        // Taken for fixed single-cell references too, so evaluation starts no earlier than the row
        // of such a cell.
        setup.firstRow = std::max(setup.firstRow, c.row0);
    }
    m_eval.liveFlag = true;
    m_eval.InitEval(m_parsed, true, -1, {m_sheetName});
    // A cache of whole-column results from an earlier step describes an
    // earlier table of the same name.
    m_eval.ResetCalcMap();
    // The function holds the cache through a shared pointer, and EvalRows copies that function
    // into its other evaluators, so all threads of a step use one cache. It is prefetched here,
    // before any of them starts.
    auto widgets = std::make_shared<WidgetRunCache>();
    widgets->Prefetch(m_parsed);
    m_eval.WidgetFunc = [widgets](const std::string& first, const std::string& second, long& outInt,
                                  double& outReal, std::string& outText, int& outKind) {
        return widgets->Get(first, second, outInt, outReal, outText, outKind);
    };
    return setup;
}

void EvalGraph::PlaceRow(DASHEVAL::DashEval& e, const RowEvalSetup& setup, int64_t column, int64_t row)
{
    // Evaluation overwrites the kinds with result kinds.
    std::copy(m_parsed.kinds.begin(), m_parsed.kinds.end(), e.nodeKinds.begin());
    // The distance from the first evaluated row, added to the bases from InitDashEval. With
    // firstRow 2 and a base of 0, row 5 has offset 3 and the reference reads row 3.
    const int64_t offset = row - std::max<int64_t>(setup.firstRow, 0);
    for (size_t i = 0; i < setup.relativeRefs.size(); ++i) {
        if (!setup.relativeRefs[i])
            continue;
        e.nodeCoords[i].row0 = m_relativeBase[2 * i] + offset;
        if (m_relativeBase[2 * i + 1] >= 0)
            e.nodeCoords[i].row1 = m_relativeBase[2 * i + 1] + offset;
    }
    e.SetCurrentCoord(m_sheetName, column, row);
}

// Cuts the rows into one contiguous piece per thread. Piece 0 runs on m_eval itself and the others
// on evaluators of their own, so the sheet's table must already be bound in m_eval. The store
// callback may run on several threads at once, but for different rows, so it must write only what
// belongs to its row.
void EvalGraph::EvalRows(const RowEvalSetup& setup, int64_t count, int64_t column, bool sequential,
                         const RowStore& store, std::vector<std::pair<int64_t, std::string>>& messages)
{
    messages.clear();
    const int64_t first = std::max<int64_t>(setup.firstRow, 0);
    // No row can be evaluated, so store is never called and the caller's defaults stand for the
    // whole table.
    if (first >= count)
        return;
    const int64_t rows = count - first;
    int64_t threads = Threads > 0 ? Threads : static_cast<int64_t>(ColumnWork::ThreadCount());
    // With 100000 rows, 4096 rows per thread and 32 threads on offer, 24 are used; 5000 rows give
    // one. The lower limit of 1 covers tables smaller than one share, and the inner maximum
    // prevents a division by zero.
    threads = std::clamp<int64_t>(std::min(threads, rows / std::max<int64_t>(RowsPerThread, 1)), 1, 256);
    // Rows that read cells computed for earlier rows need those cells stored first, which only a
    // single walk in row order ensures.
    if (sequential)
        threads = 1;

    std::vector<std::string> skip;
    for (const Blocks::Coordinate& c : m_parsed.ranges)
        if (!c.sheet.empty())
            skip.push_back(c.sheet);
    const std::unordered_set<std::string> skipSet(skip.begin(), skip.end());
    // One list per piece lets the threads add messages without a lock, and reading the lists in
    // piece order gives row order.
    std::vector<std::vector<std::pair<int64_t, std::string>>> pieceMessages(static_cast<size_t>(threads));

    // The row workers read the project as the thread that set the step up
    // does: a run off the main thread reads its copy of the sheets' records.
    Blocks::EngineHost* host = &Blocks::Engine();
    auto body = [&](uint64_t piece) {
        Blocks::ScopedEngineHost hostScope(host);
        std::unique_ptr<DASHEVAL::DashEval> own;
        DASHEVAL::DashEval* e = &m_eval;
        if (piece > 0) {
            own = std::make_unique<DASHEVAL::DashEval>();
            own->liveFlag = true;
            own->InitEval(m_parsed, true, -1, skipSet);
            // These evaluators get the frames bound in m_eval as views, so they read the same
            // cells, including ones that the step is writing.
            for (const auto& [name, frad] : m_eval.boundFrames)
                own->boundFrames.emplace(name, RowsFradView(frad));
            own->WidgetFunc = m_eval.WidgetFunc;
            e = own.get();
        }
        // Neighbouring pieces share their boundary, so no row is missed or done twice: 10 rows on
        // 3 threads give 0 to 2, 3 to 5 and 6 to 9.
        const int64_t begin = first + rows * static_cast<int64_t>(piece) / threads;
        const int64_t end = first + rows * static_cast<int64_t>(piece + 1) / threads;
        std::string out;
        for (int64_t v = begin; v < end; ++v) {
            PlaceRow(*e, setup, column, v);
            const bool ok = e->Eval(out);
            // Called for failed rows as well, with ok false; the callback decides what such a row
            // leaves behind.
            store(*e, v, ok, out);
            if (!e->errorDetail.empty())
                pieceMessages[piece].emplace_back(v, e->errorDetail);
        }
    };
    if (threads == 1)
        body(0);
    else
        ColumnWork::ParallelFor(static_cast<uint64_t>(threads), body);

    // A message is reported when it differs from the previous row's, as a
    // single evaluator walking the rows in order would report it.
    int64_t previousRow = first - 2;
    std::string previous;
    for (auto& piece : pieceMessages) {
        for (auto& [row, text] : piece) {
            // The same text on rows 5, 6 and 7 is reported once, for row 5; on row 9 it is
            // reported again, since row 8 had no message. The row before the first is set two
            // back, so the first message never counts as a repeat, and the comparison runs across
            // piece boundaries.
            const bool same = row == previousRow + 1 && text == previous;
            previousRow = row;
            previous = text;
            if (!same)
                messages.emplace_back(row, text);
        }
    }
}

// ---- FILTERIF, DROPIF ----

bool EvalGraph::FILTERIF(const std::vector<std::string>& args) { return FormulaFilter("FILTERIF", args, true); }

bool EvalGraph::DROPIF(const std::vector<std::string>& args) { return FormulaFilter("DROPIF", args, false); }

// Marks the rows that stay in a mask and writes them as a new working table. The two steps differ
// only in keep, the mask value given to a row whose formula is true.
bool EvalGraph::FormulaFilter(const std::string& name, const std::vector<std::string>& args, bool keep)
{
    Running(name + "(" + JoinArgs(args, ", ") + ")");
    if (args.empty())
        return Error(name + " error - not enough arguments");
    if (!HasTable())
        return false;
    MiniFrad source;
    Swap(source, false);
    // The working table was moved out by Swap, so this exit and the one for an unreadable formula
    // must move it back, or the run would go on with an empty one.
    if (source.NbRows == 0) {
        *m_frad = std::move(source);
        return true;
    }
    const RowEvalSetup setup = InitDashEval(args[0]);
    if (m_parsed.empty()) {
        *m_frad = std::move(source);
        return Error(name + " error - argument 1 is not a formula: " + args[0]);
    }
    const int64_t n = source.NbRows;
    // A plain bool array, because the threads write neighbouring entries at once; the packed bits
    // of a std::vector<bool> would share bytes and race.
    std::unique_ptr<bool[]> mask(new bool[static_cast<size_t>(n)]);
    // The default decides the rows that are not evaluated, fail or are not true: FILTERIF drops
    // them and DROPIF keeps them. With firstRow 2, rows 0 and 1 are lost under FILTERIF and stay
    // under DROPIF.
    std::fill(mask.get(), mask.get() + n, !keep);
    // The evaluator owns the table from here on and source is empty. The reference taken next
    // points into the map entry, so that entry must stay until the mask has been applied.
    m_eval.boundFrames.insert_or_assign(m_sheetName, DASHEVAL::DashEval::EvalFrad(std::move(source), true));
    MiniFrad& table = m_eval.boundFrames.at(m_sheetName).frame;
    std::vector<std::pair<int64_t, std::string>> messages;
    EvalRows(setup, n, -1, false,
             [&](DASHEVAL::DashEval& e, int64_t v, bool ok, const std::string& out) {
                 if (ok && RowsTruth(e, out))
                     mask[v] = keep;
                 // Only the last row's result is kept in the members, and one thread alone handles
                 // that row, so no lock is needed.
                 if (v == n - 1) {
                     m_rowKind = static_cast<uint32_t>(e.resultKind);
                     m_rowInt = e.resultLong;
                     m_rowReal = e.resultDouble;
                     m_rowText = out;
                 }
             },
             messages);
    *m_frad = table.GenerateFromMask(mask.get(), NextWorkName(), TempFolder());
    m_eval.PostEval();
    if (!m_frad->Initialised)
        return Error(name + " error - could not write the result");
    ZeroRowsCheck(name);
    return true;
}

// ---- ADDCOLUMN ----

bool EvalGraph::ADDCOLUMN(const std::vector<std::string>& args)
{
    static const std::string name = "ADDCOLUMN";
    Running(name + "(" + JoinArgs(args, ", ") + ")");
    if (args.size() < 2)
        return Error(name + " error - not enough arguments");
    if (!HasTable())
        return false;
    // A table without rows is left as it is: the step succeeds and adds no column.
    if (m_frad->NbRows == 0)
        return true;
    // Columns count from 0, so the old column count is the index of the new column.
    const int64_t c = m_frad->NbCols;
    const int64_t n = m_frad->NbRows;
    int32_t type = args.size() > 2 ? RowsTypeKeyword(args[2]) : -1;
    const RowEvalSetup setup = InitDashEval(args[1]);
    if (m_parsed.empty())
        return Error(name + " error - argument 2 is not a formula: " + args[1]);
    const int64_t first = std::max<int64_t>(setup.firstRow, 0);

    if (type < 0) {
        // The type follows the formula's result on a sample of the rows the
        // formula needs, its null cells given values that compute.
        std::vector<int64_t> rows;
        // Rows 0 to first are enough for the single-cell references of row first, the one row the
        // probe evaluates.
        for (int64_t r = 0; r <= first && r < n; ++r)
            rows.push_back(r);
        MiniFrad sample = m_frad->GenerateFromRows(rows.data(), static_cast<int64_t>(rows.size()), m_sheetName, "");
        for (int64_t col = 0; col < sample.NbCols; ++col)
            for (int64_t r = 0; r < sample.NbRows; ++r)
                if (sample.ValueIsNull(col, r))
                    sample.ModifyValue(col, r, sample.ColTypes[col] == TypeDatetime ? "1/1/2024" : "1.5");
        m_eval.boundFrames.insert_or_assign(m_sheetName, DASHEVAL::DashEval::EvalFrad(std::move(sample), true));
        PlaceRow(m_eval, setup, c, first);
        // A probe that fails gives a text column: every result has a text.
        type = TypeText;
        // A whole-number result gives a BIGINT column and a real one a BIGFLOAT column; any other
        // result keeps TEXT.
        if (m_eval.Eval(m_rowText)) {
            m_rowKind = static_cast<uint32_t>(m_eval.resultKind);
            if (m_rowKind == DASHEVAL::KindLong) {
                m_rowInt = m_eval.resultLong;
                type = TypeBigInt;
            } else if (m_rowKind == DASHEVAL::KindDouble) {
                m_rowReal = m_eval.resultDouble;
                type = TypeBigFloat;
            }
        }
        // Whole-column results cached during the probe describe the small sample and must not be
        // used for the full table.
        m_eval.ResetCalcMap();
        m_eval.PostEval();
        // The probe's evaluation left its own kinds; the rows restore them anyway.
    }

    const std::string columnName = SLib::STR_RemoveQuotes(args[0]);
    std::vector<std::string> texts;
    // Texts are collected in memory and added as a column after the evaluation, while the other
    // types get their column now and the threads write straight into its cells. Rows before first
    // keep an empty text.
    if (type == TypeText) {
        texts.resize(static_cast<size_t>(n));
    } else {
        char* cells = m_frad->NewColumn(columnName, type, -1);
        if (!cells)
            return Error(name + " error - could not initialize new column");
        const int32_t width = column_types_lookup[type].Width;
        // These rows are never evaluated, so their cells get the type's null here. Floats are
        // written as bit patterns to store exactly the null pattern; the last case serves the
        // remaining 8-byte types, BIGINT and DATETIME.
        for (int64_t r = 0; r < first && r < n; ++r) {
            char* cell = m_frad->GetCTilePtr(r, c, 0);
            if (type == TypeInt)
                MiniFradCell::Store<int32_t>(cell, _null_value_int);
            else if (width == 4)
                MiniFradCell::Store<uint32_t>(cell, _null_value_float_bits);
            else if (type == TypeBigFloat)
                MiniFradCell::Store<uint64_t>(cell, _null_value_bigfloat_bits);
            else
                MiniFradCell::Store<int64_t>(cell, _null_value_bigint);
        }
    }
    // True when the whole formula is one live cell reference, which matters for DATETIME columns
    // in storeCell.
    const bool single39 = m_parsed.kinds.size() == 1 && m_parsed.kinds[0] == 39;
    const bool sequential = RowsReadColumn(m_parsed, m_sheetName, c);
    // The table moves into the evaluator so that the formula reads the very cells being written.
    // Until it is moved back after the rows are done, m_frad must not be used.
    m_eval.boundFrames.insert_or_assign(m_sheetName, DASHEVAL::DashEval::EvalFrad(std::move(*m_frad), true));
    MiniFrad& table = m_eval.boundFrames.at(m_sheetName).frame;
    const int32_t base = ColumnBaseTypeOf(type);

    auto storeCell = [&](int64_t v, const DASHEVAL::DashEval& e, bool ok, const std::string& out) {
        char* cell = table.GetCTilePtr(v, c, 0);
        if (!cell)
            return;
        // A failed row is treated as an error result, which matches none of the number cases below
        // and so stores the null value.
        const int kind = ok ? e.resultKind : DASHEVAL::KindError;
        double number = 0.0;
        bool isNumber = kind == DASHEVAL::KindDouble;
        if (isNumber)
            number = e.resultDouble;
        else if (kind == DASHEVAL::KindText && type != TypeDatetime)
            isNumber = MLib::MConvertCharsToFLT(&number, out.data(), out.size());
        if (type == TypeDatetime) {
            int64_t ns = _null_value_bigint;
            // A bare reference gives a whole number that is stored unchanged as nanoseconds. In
            // any other formula it is a serial day: 45292 becomes 1 January 2024.
            if (kind == DASHEVAL::KindLong)
                ns = single39 ? e.resultLong : RowsSerialToNs(static_cast<double>(e.resultLong));
            else if (kind == DASHEVAL::KindDouble && std::isfinite(e.resultDouble))
                ns = RowsSerialToNs(e.resultDouble);
            MiniFradCell::Store<int64_t>(cell, ns);
        } else if (base == BaseInt) {
            int32_t value = _null_value_int;
            // A whole-number result keeps its low 32 bits, so 4294967301 is stored as 5, while the
            // same value as a real fails RowsTruncate and gives null.
            if (kind == DASHEVAL::KindLong)
                value = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(e.resultLong)));
            else if (isNumber && !RowsTruncate(number, value))
                value = _null_value_int;
            MiniFradCell::Store<int32_t>(cell, value);
        } else if (base == BaseBigInt) {
            int64_t value = _null_value_bigint;
            if (kind == DASHEVAL::KindLong)
                value = e.resultLong;
            else if (isNumber && !RowsTruncate(number, value))
                value = _null_value_bigint;
            MiniFradCell::Store<int64_t>(cell, value);
        } else if (base == BaseFloat) {
            float value = _null_value_float;
            if (kind == DASHEVAL::KindLong)
                value = static_cast<float>(e.resultLong);
            else if (isNumber)
                value = static_cast<float>(number);
            MiniFradCell::Store<float>(cell, value);
        } else if (base == BaseBigFloat) {
            double value = _null_value_bigfloat;
            if (kind == DASHEVAL::KindLong)
                value = static_cast<double>(e.resultLong);
            else if (isNumber)
                value = number;
            MiniFradCell::Store<double>(cell, value);
        }
    };

    std::vector<std::pair<int64_t, std::string>> messages;
    EvalRows(setup, n, c, sequential,
             [&](DASHEVAL::DashEval& e, int64_t v, bool ok, const std::string& out) {
                 if (type == TypeText)
                     texts[v] = out;
                 else
                     storeCell(v, e, ok, out);
                 // Unlike in the filters, a failed last row leaves the members as they were.
                 if (v == n - 1 && ok) {
                     m_rowKind = static_cast<uint32_t>(e.resultKind);
                     m_rowInt = e.resultLong;
                     m_rowReal = e.resultDouble;
                     m_rowText = out;
                 }
             },
             messages);
    const std::string letter = IO_Tools::GetA1ColumnName(c + 1);
    // Written only after all threads have finished, so the log has the messages in row order
    // whatever the thread count.
    for (const auto& [row, text] : messages)
        WriteLine("  Column " + letter + ": " + text + "\n");

    bool added = true;
    if (type == TypeText)
        added = table.AddColumn(columnName, texts, true, -1);
    *m_frad = std::move(table);
    m_eval.PostEval();
    // Checked after the table has gone back to m_frad, so the run holds its table even when the
    // column could not be added.
    if (!added)
        return Error(name + " error - could not initialize new column");
    return true;
}

} // namespace ImplDF
