// Cell results as the recalculation graph stores them, the engine host's environment
// and the stand-in grid of cells.
#include "formula/eval/DashEvalSeams.h"

#include <cstring>

#include "core/basics/StringLib.h"
#include "formula/eval/DashEval.h"
#include "formula/parse/ETypes.h"
#include "sheets/tiles/EngineHost.h"

namespace DASHEVAL {

namespace {

// Stores a cell result as a kind tag plus raw bytes, supplies evaluator settings from the engine
// host or an installed replacement, and keeps an in-memory grid in place of the recalculation
// graph. Setters write tag and bytes together; getters check the tag before decoding and convert
// between integers, numbers and text where the overload allows it. In the grid, a map from sheet,
// column and row leads to an index into one node vector. Values have to be set before a formula is
// added if its open-ended references are to reach them, because references are enumerated at that
// moment.
template <typename T> bool ReadScalar(const std::string& bytes, T& out)
{
    if (bytes.size() < sizeof(T))
        return false;
    std::memcpy(&out, bytes.data(), sizeof(T));
    return true;
}

// Stores the value's in-memory bytes, so it has to be read back as the same type. SetError narrows
// its code to int32_t for this reason, matching the readers.
template <typename T> void WriteScalar(std::string& bytes, T value)
{
    bytes.assign(sizeof(T), '\0');
    std::memcpy(bytes.data(), &value, sizeof(T));
}

// The element count comes from the byte length alone, and a remainder shorter than one element is
// dropped: 20 bytes read as 8-byte values give two. Fewer bytes than one element, including none,
// fail and leave out untouched.
template <typename T> bool ReadArray(const std::string& bytes, std::vector<T>& out)
{
    if (bytes.size() < sizeof(T))
        return false;
    out.resize(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return true;
}

template <typename T> void WriteArray(std::string& bytes, const std::vector<T>& values)
{
    bytes.assign(values.size() * sizeof(T), '\0');
    if (!values.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
}

// Both text conversions of a number go through here, so the text overload and the four-value
// overload give the same text for the same cell.
std::string DoubleText(double value)
{
    std::string text = SLib::STR_FromNum(value, 15);
    SLib::STR_TrimDecimalZeros(text);
    return text;
}

} // namespace

// Converts a number through ToInt and takes a blank as 0. Text, errors and arrays fail without
// touching out, so a caller can tell them from a real 0 by the return value.
bool CellResult::GetResult(long& out) const
{
    double d;
    if (kind == KindLong)
        return ReadScalar(bytes, out);
    if (kind == KindDouble && ReadScalar(bytes, d)) {
        out = DashEval::ToInt(d, false);
        return true;
    }
    if (kind == KindNone) {
        out = 0;
        return true;
    }
    return false;
}

bool CellResult::GetResult(double& out) const
{
    long l;
    if (kind == KindDouble)
        return ReadScalar(bytes, out);
    if (kind == KindLong && ReadScalar(bytes, l)) {
        out = static_cast<double>(l);
        return true;
    }
    if (kind == KindNone) {
        out = 0.0;
        return true;
    }
    return false;
}

// A blank fails here, although the numeric overloads accept it as 0. It also clears out, whereas
// an empty text, an error or an array leaves out as it was.
bool CellResult::GetResult(std::string& out) const
{
    long l;
    double d;
    switch (kind) {
    case KindText:
        if (bytes.empty())
            return false;
        out = bytes;
        return true;
    case KindLong:
        if (!ReadScalar(bytes, l))
            return false;
        out = std::to_string(l);
        return true;
    case KindDouble:
        if (!ReadScalar(bytes, d))
            return false;
        out = DoubleText(d);
        return true;
    case KindNone: out.clear(); return false;
    default: return false;
    }
}

// Fills as many forms of the result as the kind allows. outKind is set even when the read fails,
// so the return value has to be tested too. A text writes only s, and an error only l and s, so
// callers must initialise the other outputs themselves.
bool CellResult::GetResult(long& l, double& d, std::string& s, int& outKind) const
{
    outKind = kind;
    int32_t code;
    switch (kind) {
    case KindNone:
        l = 0;
        d = 0.0;
        s.clear();
        return true;
    case KindLong:
        if (!ReadScalar(bytes, l))
            return false;
        d = static_cast<double>(l);
        s = std::to_string(l);
        return true;
    case KindDouble:
        if (!ReadScalar(bytes, d))
            return false;
        l = DashEval::ToInt(d, false);
        s = DoubleText(d);
        return true;
    case KindText: s = bytes; return true;
    case KindError:
        // The code takes four bytes and is widened afterwards; reading it straight into l would
        // fail the size check wherever long has eight bytes.
        if (!ReadScalar(bytes, code))
            return false;
        l = code;
        s = ETypes::GetErrorString(code);
        return true;
    default: return false;
    }
}

bool CellResult::GetError(int& code) const
{
    int32_t stored;
    if (kind != KindError || !ReadScalar(bytes, stored))
        return false;
    code = stored;
    return true;
}

bool CellResult::GetResult(std::vector<long>& out) const { return kind == KindLongArray && ReadArray(bytes, out); }

bool CellResult::GetResult(std::vector<double>& out) const
{
    return kind == KindDoubleArray && ReadArray(bytes, out);
}

bool CellResult::GetResult(std::vector<std::string>& out) const
{
    if (kind != KindTextArray)
        return false;
    out.clear();
    size_t start = 0;
    // An empty text between two separators is kept: the bytes a, NUL, NUL, b give "a", "" and "b".
    while (start < bytes.size()) {
        size_t end = bytes.find('\0', start);
        if (end == std::string::npos)
            end = bytes.size();
        out.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

void CellResult::SetBlank()
{
    kind = KindNone;
    bytes.clear();
}

void CellResult::SetResult(long value)
{
    kind = KindLong;
    WriteScalar(bytes, value);
}

void CellResult::SetResult(double value)
{
    kind = KindDouble;
    WriteScalar(bytes, value);
}

void CellResult::SetResult(const std::string& text)
{
    kind = KindText;
    bytes = text;
}

void CellResult::SetError(int code)
{
    kind = KindError;
    WriteScalar(bytes, static_cast<int32_t>(code));
}

void CellResult::SetResult(const std::vector<long>& values)
{
    kind = KindLongArray;
    WriteArray(bytes, values);
}

void CellResult::SetResult(const std::vector<double>& values)
{
    kind = KindDoubleArray;
    WriteArray(bytes, values);
}

void CellResult::SetResult(const std::vector<std::string>& texts)
{
    kind = KindTextArray;
    bytes.clear();
    for (size_t i = 0; i < texts.size(); ++i) {
        // The separator goes between texts and not after the last one; the reader takes the end of
        // the bytes as the end of the last text.
        if (i > 0)
            bytes.push_back('\0');
        bytes += texts[i];
    }
}

// ---- The engine host's environment ----

Blocks::DataSConfig* HostEvalEnvironment::DataSheet(const std::string& name)
{
    // No setting is kept in this class: each method asks the engine again when called. WallClock
    // is not overridden, so the host uses the base class's system time.
    return Blocks::Engine().DataSheet(name);
}

int HostEvalEnvironment::TabType(const std::string& name) { return Blocks::Engine().TabType(name); }

std::string HostEvalEnvironment::DataFolder() { return Blocks::Engine().DataFolder().string(); }

int HostEvalEnvironment::Threads() { return Blocks::Engine().Threads(); }

int64_t HostEvalEnvironment::RowThreshold() { return Blocks::Engine().RowThreshold(); }

std::string HostEvalEnvironment::Locale() { return Blocks::Engine().Locale(); }

std::string HostEvalEnvironment::ResourceFolder() { return Blocks::Engine().ResourceFolder().string(); }

namespace {
HostEvalEnvironment hostEnvironment;
EvalEnvironment* installedEnvironment = &hostEnvironment;
} // namespace

EvalEnvironment& InstalledEvalEnvironment() { return *installedEnvironment; }

// The pointer is stored without taking ownership, so an installed environment must outlive its
// use. Its owner can withdraw it by installing null.
void InstallEvalEnvironment(EvalEnvironment* environment)
{
    installedEnvironment = environment ? environment : &hostEnvironment;
}

// ---- Stand-in grid ----

int StandInCellGrid::NodeOf(const std::string& sheet, int64_t column, int64_t row)
{
    // The vector's size before the append is the index the new node will get, so the map entry and
    // the push_back below must stay in step. A known cell keeps its index and adds nothing.
    auto [it, added] = index.try_emplace({sheet, column, row}, static_cast<int>(nodes.size()));
    if (added) {
        Node node;
        node.sheet = sheet;
        node.column = column;
        node.row = row;
        node.result.SetBlank();
        nodes.push_back(std::move(node));
    }
    return it->second;
}

// Creates a blank node when the cell is new. The reference points into the node vector, so it
// holds only until a call that adds another cell.
CellResult& StandInCellGrid::CellAt(const std::string& sheet, int64_t column, int64_t row)
{
    return nodes[NodeOf(sheet, column, row)].result;
}

void StandInCellGrid::SetCell(const std::string& sheet, int64_t column, int64_t row, const std::string& text)
{
    CellResult& cell = CellAt(sheet, column, row);
    long i = 0;
    double d = 0.0;
    std::string s;
    // For an error, s carries the error text that is turned into a code. A plain text is stored
    // from the original argument, not from s.
    switch (DashEval::CastConvertString(text, i, d, s)) {
    case KindLong: cell.SetResult(i); break;
    case KindDouble: cell.SetResult(d); break;
    case KindError: cell.SetError(ETypes::GetErrorType(s)); break;
    default:
        if (text.empty())
            cell.SetBlank();
        else
            cell.SetResult(text);
    }
}

void StandInCellGrid::Extent(const std::string& sheet, int64_t& lastColumn, int64_t& lastRow) const
{
    lastColumn = -1;
    lastRow = -1;
    for (const Node& node : nodes) {
        // AddFormula creates blank nodes for the cells it references, and counting those or linked
        // formula cells would stretch later open-ended references. Values at column 2, row 0 and
        // at column 0, row 5 give an extent of 2 and 5, even with no cell at that corner.
        if (node.sheet != sheet || node.result.kind == KindNone || !node.links.empty())
            continue;
        lastColumn = std::max(lastColumn, node.column);
        lastRow = std::max(lastRow, node.row);
    }
}

// Changes parse in place, so the caller's copy holds the resolved sheets and kinds afterwards. The
// links are gathered locally and stored by node index at the end, because NodeOf may grow the node
// vector and move its nodes in the meantime.
int StandInCellGrid::AddFormula(const std::string& sheet, int64_t column, int64_t row, ParseD& parse,
                                const std::unordered_set<std::string>& dataSheets)
{
    const int formula = NodeOf(sheet, column, row);
    std::vector<std::vector<int>> links(parse.tokens.size());
    for (size_t t = 0; t < parse.tokens.size(); ++t) {
        int& kind = parse.kinds[t];
        if (kind < 31 || kind > 38)
            continue;
        Blocks::Coordinate& ref = parse.ranges[t];
        if (kind <= 34) {
            ref.sheet = sheet;
            kind += 4;
        }
        // A kind 33 without a sheet has become 37 by now and turns into 41 if that sheet is a data
        // sheet. Its link list stays empty.
        if (dataSheets.count(ref.sheet)) {
            kind += 4;
            continue;
        }
        int64_t lastColumn, lastRow;
        Extent(ref.sheet, lastColumn, lastRow);
        // A negative start opens the whole axis, and a negative end means a single column or row.
        // With a last row of 9, col0 1, col1 -1 and row0 -1 give column 1, rows 0 to 9. A sheet
        // without values has extent -1, so an open axis yields no links.
        const int64_t c0 = ref.col0 < 0 ? 0 : ref.col0;
        const int64_t c1 = ref.col0 < 0 ? lastColumn : (ref.col1 < 0 ? ref.col0 : ref.col1);
        const int64_t r0 = ref.row0 < 0 ? 0 : ref.row0;
        const int64_t r1 = ref.row0 < 0 ? lastRow : (ref.row1 < 0 ? ref.row0 : ref.row1);
        // Row by row, left to right, as the recalculation graph lists them.
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c)
                links[t].push_back(NodeOf(ref.sheet, c, r));
    }
    nodes[formula].links = std::move(links);
    return formula;
}

bool StandInCellGrid::NodeCell(int node, std::string& sheet, int64_t& column, int64_t& row) const
{
    if (node < 0 || node >= static_cast<int>(nodes.size()))
        return false;
    sheet = nodes[node].sheet;
    column = nodes[node].column;
    row = nodes[node].row;
    return true;
}

// An unknown node or token gives none, while a token that is no worksheet reference gives an empty
// span. The span views the stored list, so adding a formula at the same cell again invalidates it.
NodeLinkList StandInCellGrid::ParseLinks(int formulaNode, int token) const
{
    if (formulaNode < 0 || formulaNode >= static_cast<int>(nodes.size()))
        return std::nullopt;
    const auto& links = nodes[formulaNode].links;
    if (token < 0 || token >= static_cast<int>(links.size()))
        return std::nullopt;
    return std::span<const int>(links[static_cast<size_t>(token)]);
}

const CellResult* StandInCellGrid::Cell(int node) const
{
    // The pointer leads into the node vector and does not survive the addition of a new cell.
    return node >= 0 && node < static_cast<int>(nodes.size()) ? &nodes[node].result : nullptr;
}

} // namespace DASHEVAL
