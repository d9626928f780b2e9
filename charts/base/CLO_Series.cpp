// Series texts of a chart: their kind, the numbers and items of constant
// arrays, the number a cell's value text holds, and the cells and dataframe
// columns a link reads.
#include "charts/base/CLO_Base.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "data/records/ChartSeries.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "formula/parse/FormulaParser.h"
#include "formula/parse/ReferenceAdjust.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"
#include "data/values/FormatCells.h"
#include "sheets/tiles/FormatDecoder.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"

// Turns a series text into numbers, labels, a name, a format or a type, branching on GetType: 2 is
// a link, 1 a constant array, 0 plain text. Plain lists of link values or labels go through
// ProjectSheets, which feeds worksheet cells and data sheet columns to the ChartSeries readers,
// and TakeLinkRead then stores the outcome in the layout. The grid, top-left cell, format and type
// readers walk the link's references themselves. Data sheet reads share the one Frad, and results
// pass through member buffers such as LinkValues and GridValues, so a reading must be finished and
// moved out before the next one starts.
int CLO_Base::GetType(const std::string& text) { return ChartSeries::TextKind(text); }

double CLO_Base::CellNumber(const std::string& valueText) { return ChartSeries::CellNumber(valueText); }

std::vector<double> CLO_Base::ConstantArrayValues(const std::string& text, char axis)
{
    // The cap goes into the parser, so values beyond it neither come back nor widen the axis. With
    // the array ={1,5,3} and no cap, axis 'y' is widened to cover 1 to 5.
    std::vector<double> values = ChartSeries::ConstantValues(text, ValueCap);
    for (double value : values)
        UpdateGlobalMinMax(value, axis);
    return values;
}

std::vector<std::string> CLO_Base::ConstantArrayLabels(const std::string& text)
{
    return ChartSeries::ConstantLabels(text);
}

void CLO_Base::SetCurrentParse(const std::string& link)
{
    // Both tests are needed: a link whose parse came out empty is parsed again on the next call,
    // even though its text is the one remembered.
    if (link == CurrentParseText && !CurrentParse.empty())
        return;
    CurrentParseText = link;
    FormulaParser parser;
    CurrentParse = parser.ParseSyntax(link);
}

namespace {

// The reference rewriter works on cell strings: the link goes in as the
// formula of an otherwise empty cell and comes out of the same part.
std::string AsFormulaCell(const std::string& link) { return std::string(1, Blocks::CellParser::Separator) + link; }

// Takes the formula part back out of the rewritten cell. An empty or identical result leaves the
// text alone and gives false, so the three Apply methods report true only when the text really
// differs.
bool ReplaceLink(std::string& text, const std::string& cell)
{
    std::string changed = Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::FormulaPart];
    if (changed.empty() || changed == text)
        return false;
    text = std::move(changed);
    return true;
}

} // namespace

bool CLO_Base::ApplyRenameSheetRef(std::string& text, const std::string& oldName, const std::string& newName)
{
    // Constant arrays and plain text stop here, so a title that merely contains the old sheet name
    // is never rewritten.
    if (GetType(text) != 2)
        return false;
    return ReplaceLink(text, Blocks::ReferenceAdjust().SheetLinkRename(AsFormulaCell(text), oldName, newName));
}

bool CLO_Base::ApplyDeleteSheetRef(std::string& text, const std::string& name)
{
    if (GetType(text) != 2)
        return false;
    return ReplaceLink(text, Blocks::ReferenceAdjust().SheetLinkDelete(AsFormulaCell(text), name));
}

bool CLO_Base::ApplyLinesMovedRef(std::string& text, const std::string& sheet, int axis,
                                  const std::vector<int64_t>& oldToNew,
                                  const std::vector<std::pair<int64_t, int64_t>>& deleted)
{
    // The empty string stands for the chart's own sheet in the call below, so an empty sheet name
    // is turned away before it gets there.
    if (GetType(text) != 2 || sheet.empty())
        return false;
    const Blocks::ReferenceAdjust::AdjustData data{sheet, axis, oldToNew, deleted};
    // No bare reference means the changed sheet: the chart is a sheet of its own.
    return ReplaceLink(text, Blocks::ReferenceAdjust().AdjustCellA1(AsFormulaCell(text), data, std::string()));
}

namespace {

// Equal corners always match. Two single cells match on their first corner alone, so column 2, row
// 4 with a far corner of -1, -1 equals the same cell with a far corner of 2, 4. A rectangle that
// starts at that cell is still a different source, because both sides must pass IsCoord.
bool SameSource(const Blocks::Coordinate& a, const Blocks::Coordinate& b)
{
    if (a.sheet != b.sheet)
        return false;
    if (a.col0 == b.col0 && a.row0 == b.row0 && a.col1 == b.col1 && a.row1 == b.row1)
        return true;
    return a.IsCoord() && b.IsCoord() && a.col0 == b.col0 && a.row0 == b.row0;
}

} // namespace

// A linear search keeps the list free of second matches, and RemoveSourceCoord relies on that when
// it stops at its first hit.
void CLO_Base::AddSourceCoord(const Blocks::Coordinate& reference)
{
    for (const Blocks::Coordinate& source : Sources)
        if (SameSource(source, reference))
            return;
    Sources.push_back(reference);
}

void CLO_Base::RemoveSourceCoord(const Blocks::Coordinate& reference)
{
    for (auto it = Sources.begin(); it != Sources.end(); ++it)
        if (SameSource(*it, reference)) {
            // Erasing invalidates the iterator, so the method has to leave the loop at once.
            Sources.erase(it);
            return;
        }
}

namespace {

// A reference of a link that names its sheet, with the kind of that sheet
// (-1 when no sheet has the name).
struct SheetReference {
    Blocks::Coordinate reference;
    // The shape of the reference, not of its sheet: WorksheetRows reads 35 as one cell and 36 as a
    // rectangle, and gives no rows for other kinds.
    int kind;
    // The sheet's tab type, compared with SheetManager::DataSheet and SheetManager::WorkSheet to
    // choose between the dataframe reader and the tile cache.
    int type;
};

std::vector<SheetReference> SheetReferences(const std::string& link)
{
    std::vector<SheetReference> references;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    // The Coordinate constructor takes both columns first and then both rows, not corner by
    // corner. Swapping the middle arguments would compile and read the wrong range.
    for (const ChartSeries::LinkReference& r : ChartSeries::LinkReferences(link))
        references.push_back({Blocks::Coordinate(r.sheet, r.col0, r.col1, r.row0, r.row1), r.kind,
                              sheets ? sheets->GetTabType(r.sheet) : -1});
    return references;
}

} // namespace

// Gives the raw cell strings, which the callers split with CellParser. No tile cache, another kind
// of reference and a range without columns or rows all give an empty result, so callers cannot
// tell these cases apart.
std::vector<std::vector<std::string>> CLO_Base::WorksheetRows(const Blocks::Coordinate& reference, int kind)
{
    Blocks::TileCache* tiles = Blocks::TCACHE();
    // A whole column or row of a worksheet is not read: it would fetch
    // every cell the sheet could hold.
    if (!tiles || (kind != 35 && kind != 36))
        return {};
    const auto [columns, rows] = reference.GetDimensions();
    if (columns == 0 || rows == 0)
        return {};
    // For kind 35 the far corner is replaced by the first one, so whatever col1 and row1 hold has
    // no effect. For kind 36 both corners count, and the last column and row are passed as
    // positions, not as counts.
    const int64_t lastColumn = kind == 35 ? reference.col0 : reference.col1;
    const int64_t lastRow = kind == 35 ? reference.row0 : reference.row1;
    return tiles->GetCells(reference.sheet, reference.col0, reference.row0, lastColumn, lastRow);
}

void CLO_Base::SetFradPtr(const std::string& sheetName)
{
    // Set before the connection is tried, so ActiveFrad is not null even when the name belongs to
    // no data sheet. A caller that then finds no configuration must still call UnsetFradPtr.
    ActiveFrad = &Frad;
    Frad.Clear();
    // The layout may outlive the project it was made in: the files are
    // looked for in the folder of the project open now.
    Frad.Folder = FradSeams::HubFields().DataframeFolder;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    Frad.Connect(sheets ? sheets->GetDSheetP(sheetName) : nullptr);
}

void CLO_Base::UnsetFradPtr()
{
    Frad.Clear();
    ActiveFrad = nullptr;
}

namespace {

Blocks::DataSConfig* DataSheetConfig(const std::string& name)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    return sheets ? sheets->GetDSheetP(name) : nullptr;
}

// The stored column shown at a data sheet's column position: through the
// sheet's column order when it has one. -1 when the order does not reach it.
int64_t StoredColumn(const Blocks::DataSConfig& config, int64_t column)
{
    // With the order {2, 0, 1}, position 0 gives stored column 2 and position 3 gives -1. Without
    // an order the position comes back unchecked, so the caller has to test it against the number
    // of columns.
    if (config.ColOrder.empty())
        return column;
    if (column < 0 || static_cast<uint64_t>(column) >= config.ColOrder.size())
        return -1;
    return config.ColOrder[static_cast<size_t>(column)];
}

bool IsDateTimeColumn(const IO_Frad& frad, int64_t column)
{
    // The range test lets callers pass the -1 of StoredColumn straight in; it simply counts as no
    // date-time column.
    return column >= 0 && static_cast<uint64_t>(column) < frad.ColTypes.size() &&
           frad.ColTypes[static_cast<size_t>(column)] == TypeDatetime;
}

// Calls store(position, value) for every visible row of a stored column that
// holds a value, in the view's order (filter and sort); a date-time column
// gives serial day numbers. False when the column cannot be read.
template <class Store>
bool ReadFrameNumbers(const IO_Frad& frad, int64_t column, Store store)
{
    if (column < 0 || static_cast<uint64_t>(column) >= frad.NbCols)
        return false;
    const int64_t rows = static_cast<int64_t>(frad.GetNbRows());
    // A view without rows is a successful read that stores nothing, and only an invalid column or
    // a failed copy gives false.
    if (rows == 0)
        return true;
    // Date-time cells are taken as 64-bit nanosecond counts and converted one by one. In both
    // branches SkipNull keeps null cells from reaching store, so the receiver must have filled its
    // positions with the null value beforehand.
    if (IsDateTimeColumn(frad, column))
        return frad.CopyToCallbackT<int64_t>(
            [&](uint64_t position, int64_t nanoseconds) {
                store(position, IO_Datetimes::DateTime::Datetime64ToExcel(nanoseconds));
            },
            0, rows, column, IO_Frad::SkipNull);
    return frad.CopyToCallbackT<double>([&](uint64_t position, double value) { store(position, value); }, 0, rows,
                                        column, IO_Frad::SkipNull);
}

// The cells of a 64-bit float column are doubles whose null is the null
// value: they are copied straight into the result, sized to the visible rows,
// in the view's order. False (nothing done) for other columns.
bool CopyFrameDoubles(const IO_Frad& frad, int64_t column, std::vector<double>& values)
{
    // The column is used as an index without a check, so it must already be a valid stored column,
    // as FrameTable::StoredColumn gives it. The values must be sized to the visible rows, since
    // their size decides how many rows are copied.
    const size_t c = static_cast<size_t>(column);
    if (ColumnBaseTypeOf(frad.ColTypes[c]) != BaseBigFloat || frad.ColSizes[c] != sizeof(double))
        return false;
    const uint64_t rows = values.size();
    if (rows == 0)
        return true;
    char* cells = reinterpret_cast<char*>(values.data());
    const uint64_t col = static_cast<uint64_t>(column);
    // The combined case has to be tested first, because a filtered and sorted view also satisfies
    // each of the single tests below and would then lose either its filter or its order.
    if (frad.FilterActive && frad.SortState != 0)
        frad.CopyToBufferSF(cells, 0, rows, col, sizeof(double), false);
    else if (frad.SortState != 0)
        frad.CopyToBufferS(cells, 0, rows, col, sizeof(double), false);
    else if (frad.FilterActive)
        frad.CopyToBufferF(cells, 0, rows, col, sizeof(double), false);
    else
        frad.CopyToBuffer(cells, 0, rows, col, sizeof(double), false);
    // The index files hold the ascending order; a descending view shows it backwards.
    if (frad.SortState == -1)
        std::reverse(values.begin(), values.end());
    return true;
}

void Widen(double value, double& low, double& high)
{
    // Starting from DBL_MAX and -DBL_MAX, the values 3, NaN and 7 end as 3 and 7. If every value
    // is NaN, low stays above high, which is how a range without numbers can be recognised.
    if (!std::isnan(value)) {
        low = std::min(low, value);
        high = std::max(high, value);
    }
}

} // namespace

namespace {

// A data sheet's rows as the chart reads them: through the sheet's column
// order and its view (filter and sort).
class FrameTable final : public ChartSeries::SeriesTable {
public:
    // Keeps references only, so the table is usable just as long as the layout's reader stays
    // connected to this sheet. ProjectSheets drops the table before it disconnects the reader.
    FrameTable(IO_Frad& frad, const Blocks::DataSConfig& config) : m_frad(frad), m_config(config) {}

    int64_t Rows() const override { return static_cast<int64_t>(m_frad.GetNbRows()); }
    int64_t StoredColumn(int64_t shown) const override
    {
        if (shown < 0 || static_cast<uint64_t>(shown) >= m_frad.NbCols)
            return -1;
        // The leading :: reaches the free function above, which this member of the same name would
        // otherwise hide.
        const int64_t column = ::StoredColumn(m_config, shown);
        // The sheet's column order can name a column the dataframe does not have, so the result is
        // tested again after the shown position was.
        return column >= 0 && static_cast<uint64_t>(column) < m_frad.NbCols ? column : -1;
    }
    bool IsDateColumn(int64_t column) const override { return IsDateTimeColumn(m_frad, column); }
    bool Numbers(int64_t column, std::vector<double>& values) const override
    {
        // ReadFrameNumbers passes over null cells, so their positions must hold the null value
        // from the start: the cells 4, null, 6 become 4, NaN, 6. The fast copy below is tried
        // first, and when it refuses a column it has not touched these values.
        values.assign(m_frad.GetNbRows(), _null_value_bigfloat);
        if (CopyFrameDoubles(m_frad, column, values))
            return true;
        return ReadFrameNumbers(m_frad, column, [&](uint64_t position, double value) { values[position] = value; });
    }
    bool Texts(int64_t column, int64_t count, std::vector<std::string>& texts) const override
    {
        // Makes room for what EachText can add at most: the smaller of count and the visible rows,
        // on top of the texts already there.
        texts.reserve(texts.size() + static_cast<size_t>(std::min<uint64_t>(
                                         static_cast<uint64_t>(std::max<int64_t>(count, 0)), m_frad.GetNbRows())));
        return EachText(column, count, [&](std::string_view text) { texts.emplace_back(text); });
    }
    bool EachText(int64_t column, int64_t count, const std::function<void(std::string_view)>& take) const override
    {
        const uint64_t visible = m_frad.GetNbRows();
        // A negative count means zero here, not all rows, and a count beyond the view is cut to
        // it. A caller that wants the whole column has to pass at least the row count.
        const uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(std::max<int64_t>(count, 0)), visible);
        const int32_t type = m_frad.ColTypes[static_cast<size_t>(column)];
        // Text cells are stepped over in units of 10 bytes whatever ColSizes says; other types use
        // their stored size. The width must match the copied cells, since both the size test and
        // the cell addresses below are built from it.
        const uint64_t width = ColumnBaseTypeOf(type) == BaseText
                                   ? 10
                                   : static_cast<uint64_t>(std::max(m_frad.ColSizes[static_cast<size_t>(column)], 0));
        if (width == 0)
            return false;
        // The cells come in the stored order of the sort index; a descending
        // view shows that order backwards, so its first rows are the last
        // positions, read from last to first. They are read a slice at a
        // time, so that no copy of the whole column's cells is held.
        const bool descending = m_frad.SortState == -1;
        // TextSliceRows can be set from outside. At 0 the loop would never advance, so a slice has
        // at least one row.
        const uint64_t slice = std::max<uint64_t>(CLO_Base::TextSliceRows, 1);
        std::vector<char> cells;
        std::string text;
        for (uint64_t done = 0; done < want;) {
            const uint64_t part = std::min(slice, want - done);
            // Take a descending view of 10 rows, a slice of 4 and 6 wanted. The first pass copies
            // positions 6 to 9 and hands them over as 9, 8, 7, 6; the second copies 4 and 5 and
            // hands over 5, 4. An ascending or unsorted view just reads forward from done.
            const uint64_t from = descending ? visible - done - part : done;
            cells = m_frad.CopyToVectorInternal(static_cast<int64_t>(from), static_cast<int64_t>(from + part), column);
            // A short copy ends the read before any cell beyond the buffer is touched. Texts from
            // earlier slices have already been handed over by then, so the receiver can hold part
            // of the column when this gives false.
            if (cells.size() < part * width)
                return false;
            for (uint64_t p = 0; p < part; ++p) {
                const char* cell = cells.data() + (descending ? part - 1 - p : p) * width;
                // The same string is reused for each cell, so the receiver must copy the text if
                // it keeps it. A cell ParseTo rejects is not handed over, and fewer texts than
                // wanted can arrive.
                if (m_frad.ParseTo(cell, type, text))
                    take(text);
            }
            done += part;
        }
        return true;
    }

private:
    // The reader is the layout's; its copy functions are not const.
    IO_Frad& m_frad;
    const Blocks::DataSConfig& m_config;
};

} // namespace

// The project's sheets as a chart's links reach them: worksheets through the
// tile cache, data sheets through the layout's dataframe reader.
class CLO_Base::ProjectSheets final : public ChartSeries::SeriesSheets {
public:
    explicit ProjectSheets(CLO_Base& layout) : m_layout(layout) {}
    // Closing here disconnects the dataframe reader on every way out of the methods that make one
    // of these as a local, without a call of their own.
    ~ProjectSheets() override { Close(); }

    int SheetKind(const std::string& sheet) override
    {
        Blocks::SheetManager* sheets = Blocks::SMGR();
        return sheets ? sheets->GetTabType(sheet) : -1;
    }
    const ChartSeries::SeriesTable* Table(const std::string& sheet) override
    {
        // The layout has one reader, so only one data sheet is open at a time. A table given
        // earlier is destroyed here, and its pointer must not be used after the next call.
        Close();
        m_layout.SetFradPtr(sheet);
        const Blocks::DataSConfig* config = DataSheetConfig(sheet);
        // The reader is already connected when null is given back; Close finds that through
        // ActiveFrad, because there is no table to go by.
        if (!config)
            return nullptr;
        m_table.emplace(m_layout.Frad, *config);
        return &*m_table;
    }
    std::vector<std::vector<ChartSeries::SeriesCell>> Cells(const ChartSeries::LinkReference& r) override
    {
        std::vector<std::vector<ChartSeries::SeriesCell>> out;
        const Blocks::Coordinate reference(r.sheet, r.col0, r.col1, r.row0, r.row1);
        // References WorksheetRows does not read, such as a whole column, give no rows here and so
        // no cells.
        for (const std::vector<std::string>& row : WorksheetRows(reference, r.kind)) {
            out.emplace_back();
            for (const std::string& cell : row) {
                const Blocks::CellParser::Parts parts = Blocks::CellParser::ParseCell(cell.c_str());
                out.back().push_back({parts[Blocks::CellParser::ValuePart], parts[Blocks::CellParser::DisplayPart]});
            }
        }
        return out;
    }

private:
    void Close()
    {
        if (m_table) {
            // The table refers to Frad, so it goes before the reader is cleared. The other branch
            // covers a sheet that was connected but had no configuration and so never got a table.
            m_table.reset();
            m_layout.UnsetFradPtr();
        } else if (m_layout.ActiveFrad) {
            m_layout.UnsetFradPtr();
        }
    }

    CLO_Base& m_layout;
    std::optional<FrameTable> m_table;
};

void CLO_Base::TakeLinkRead(ChartSeries::LinkRead& read)
{
    // The references are recorded even when the read failed, so the chart still counts those
    // ranges among its sources.
    for (const ChartSeries::LinkReference& r : read.references)
        AddSourceCoord(Blocks::Coordinate(r.sheet, r.col0, r.col1, r.row0, r.row1));
    // The flag is only ever raised here. A later successful link does not wipe out the failure of
    // an earlier one in the same chart.
    if (read.error)
        LinkError = true;
    if (!read.refusal.empty())
        Blocks::Engine().ShowStatus(read.refusal, 0xFF0000);
    // Replaces what the previous link left and empties the read itself, so callers must not look
    // at read.values or read.labels afterwards.
    LinkValues = std::move(read.values);
    LinkLabels = std::move(read.labels);
}

void CLO_Base::GetSheetLinkValues(const std::string& link, int maxCount)
{
    ProjectSheets sheets(*this);
    ChartSeries::LinkRead read = ChartSeries::ReadTexts(link, sheets, maxCount);
    TakeLinkRead(read);
    // A reading of texts leaves no numbers behind, so nobody can take LinkValues for the result of
    // this link.
    LinkValues.clear();
}

std::vector<std::string> CLO_Base::GetSheetLinkStrings(const std::string& link, int maxCount)
{
    GetSheetLinkValues(link, maxCount);
    std::vector<std::string> texts = std::move(LinkLabels);
    LinkLabels.clear();
    return texts;
}

std::pair<double, double> CLO_Base::GetSheetLinkDoubles(const std::string& link, int maxCount, bool withLabels)
{
    ProjectSheets sheets(*this);
    ChartSeries::LinkRead read = ChartSeries::ReadNumbers(link, sheets, maxCount, withLabels);
    const std::pair<double, double> range{read.low, read.high};
    TakeLinkRead(read);
    return range;
}

// When this gives true the reader stays connected and the caller must call UnsetFradPtr; when it
// gives false that has been done already. The row is still a view position, and the column may be
// -1 when the sheet's order does not reach it. Callers pass both through ConvertCoord before they
// use them.
bool CLO_Base::FrameTopLeft(const Blocks::Coordinate& reference, Blocks::DataSConfig*& config, int64_t& row,
                            int64_t& column)
{
    SetFradPtr(reference.sheet);
    // A whole column has no first row and a whole row no first column; their negative starts
    // become position 0.
    row = std::max<int64_t>(reference.row0, 0);
    column = std::max<int64_t>(reference.col0, 0);
    config = DataSheetConfig(reference.sheet);
    if (!config) {
        LinkError = true;
        UnsetFradPtr();
        return false;
    }
    column = StoredColumn(*config, column);
    return true;
}

std::string CLO_Base::GetSheetLinkTopLeftCell(const std::string& link)
{
    static const std::string separator(1, Blocks::CellParser::Separator);
    // The first reference decides the result. The loop moves on to the next one only when a data
    // sheet has no configuration; a sheet of any other type ends the search with an empty text.
    for (const SheetReference& sheetReference : SheetReferences(link)) {
        const Blocks::Coordinate& reference = sheetReference.reference;
        AddSourceCoord(reference);
        if (sheetReference.type == Blocks::SheetManager::DataSheet) {
            Blocks::DataSConfig* config = nullptr;
            int64_t row = 0, column = 0;
            if (!FrameTopLeft(reference, config, row, column))
                continue;
            std::string cell;
            // This must succeed before the row and column are used on the dataframe's own tables;
            // otherwise the result is an empty cell with LinkError set.
            if (!Frad.ConvertCoord(row, column)) {
                LinkError = true;
            } else {
                // A cell string whose format part carries the column's format.
                cell = Frad.ParseDF(static_cast<uint64_t>(row), static_cast<uint64_t>(column));
                // A reference into the reader, so the code has to be appended before UnsetFradPtr
                // clears Frad. A column with the code 0.00 gives its value, three separators and
                // 0.00.
                const std::string& code = Frad.ColFormats[static_cast<size_t>(column)].Code;
                if (!code.empty())
                    cell += separator + separator + separator + code;
                else if (IsDateTimeColumn(Frad, column))
                    cell += separator + separator + separator + "mm/dd/yyyy";
            }
            UnsetFradPtr();
            return cell;
        }
        if (sheetReference.type != Blocks::SheetManager::WorkSheet)
            return {};
        Blocks::TileCache* tiles = Blocks::TCACHE();
        // A whole column starts at its first row, a whole row at column A.
        return tiles ? tiles->GetCell(reference.sheet, std::max<int64_t>(reference.col0, 0),
                                      std::max<int64_t>(reference.row0, 0))
                     : std::string();
    }
    return {};
}

std::string CLO_Base::GetSeriesName(const std::string& text)
{
    if (GetType(text) != 2)
        return text;
    // Reading the name also adds the link's reference to Sources, so a chart depends on its name
    // cells as well as on its numbers.
    return Blocks::CellParser::ParseCellValue(GetSheetLinkTopLeftCell(text));
}

std::string CLO_Base::GetSeriesFormat(const std::string& text)
{
    if (GetType(text) != 2)
        return {};
    // Only the first reference counts. Unlike GetSeriesType, this neither records a source nor
    // connects the reader: a data sheet's format comes from its configuration.
    const std::vector<SheetReference> references = SheetReferences(text);
    if (references.empty())
        return {};
    const Blocks::Coordinate& reference = references.front().reference;
    if (references.front().type == Blocks::SheetManager::DataSheet) {
        const Blocks::DataSConfig* config = DataSheetConfig(reference.sheet);
        // A reference without a first column, such as a whole row, has a negative col0 and gives
        // no format.
        if (!config || reference.col0 < 0 || static_cast<uint64_t>(reference.col0) >= config->NbCols)
            return {};
        const int64_t column = StoredColumn(*config, reference.col0);
        if (column < 0)
            return {};
        const size_t c = static_cast<size_t>(column);
        // The format and type lists are tested by their own sizes, since either may be shorter
        // than the column count. A column's own code wins; a date-time column without one falls
        // back to mm/dd/yyyy, as in GetSheetLinkTopLeftCell.
        if (c < config->ColFormat.size() && !config->ColFormat[c].Code.empty())
            return config->ColFormat[c].Code;
        return c < config->ColTypes.size() && config->ColTypes[c] == TypeDatetime ? "mm/dd/yyyy" : "";
    }
    if (references.front().type != Blocks::SheetManager::WorkSheet)
        return {};
    Blocks::TileCache* tiles = Blocks::TCACHE();
    if (!tiles)
        return {};
    const std::string cell =
        tiles->GetCell(reference.sheet, std::max<int64_t>(reference.col0, 0), std::max<int64_t>(reference.row0, 0));
    return Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::FormatFormulaPart];
}

int CLO_Base::GetSeriesType(const std::string& text)
{
    if (GetType(text) != 2)
        return -1;
    for (const SheetReference& sheetReference : SheetReferences(text)) {
        const Blocks::Coordinate& reference = sheetReference.reference;
        AddSourceCoord(reference);
        if (sheetReference.type == Blocks::SheetManager::WorkSheet) {
            Blocks::TileCache* tiles = Blocks::TCACHE();
            if (!tiles)
                return -1;
            const std::string cell = tiles->GetCell(reference.sheet, std::max<int64_t>(reference.col0, 0),
                                                    std::max<int64_t>(reference.row0, 0));
            const Blocks::CellParser::Parts parts = Blocks::CellParser::ParseCell(cell.c_str());
            const std::string& code = parts[Blocks::CellParser::FormatFormulaPart];
            // Without a format code the value itself decides: 12.5 counts as a number, abc as
            // text.
            if (code.empty())
                return SLib::STR_IsNum(parts[Blocks::CellParser::ValuePart]) ? 1 : 0;
            // The user's locale picks the table of date codes the format is compared with, so the
            // kind found for a code can depend on the saved settings.
            const bool dayFirst =
                FormatDecoder::GetDMode(AppCore::ADIO ? AppCore::ADIO->SavedSettings.Locale : std::string()) != 0;
            // Categories 1, 2 and 3 become the kinds 1 for a number, 2 for a date and 0 for text.
            // The numbers do not match for text, so the category cannot be returned as it is.
            switch (NumFormat.GetSummary(code, dayFirst ? DateCodesUK : DateCodesUS).category) {
            case 1:
                return 1;
            case 2:
                return 2;
            case 3:
                return 0;
            default:
                return -1;
            }
        }
        if (sheetReference.type != Blocks::SheetManager::DataSheet)
            return -1;
        Blocks::DataSConfig* config = nullptr;
        int64_t row = 0, column = 0;
        if (!FrameTopLeft(reference, config, row, column))
            continue;
        int kind = -1;
        if (!Frad.ConvertCoord(row, column))
            LinkError = true;
        else if (IsDateTimeColumn(Frad, column))
            kind = 2;
        else
            {
            const int32_t type = Frad.ColTypes[static_cast<size_t>(column)];
            // The type id is tested before it is used as an index into the lookup table. Date-time
            // columns were sorted out in the branch above, so they give 2 whatever the table says
            // about them.
            kind = IsColumnTypeId(type) && column_types_lookup[type].IsNumeric ? 1 : 0;
        }
        UnsetFradPtr();
        return kind;
    }
    return -1;
}

std::vector<double> CLO_Base::GetSeriesValues(const std::string& series, char axis, std::vector<std::string>* labels)
{
    std::vector<double> values;
    // Plain text matches neither branch: the values stay empty and the caller's labels are left as
    // they were, not cleared.
    const int kind = GetType(series);
    if (kind == 2) {
        const auto [low, high] = GetSheetLinkDoubles(series, ValueCap, labels != nullptr);
        // The range is widened by the two extremes of the link, without another pass over its
        // values. Any axis letter but 'x', 'y' and 'z' leaves it alone.
        UpdateGlobalMinMax(low, high, axis);
        values = std::move(LinkValues);
        LinkValues.clear();
        if (labels) {
            *labels = std::move(LinkLabels);
            LinkLabels.clear();
        }
    } else if (kind == 1) {
        values = ConstantArrayValues(series, axis);
        if (labels) {
            labels->clear();
            for (double value : values)
                labels->push_back(SLib::STR_FromNum(value));
        }
    }
    // Readings for other purposes pass another letter and do not count towards the longest series.
    // After series of 12 and 8 values it stays at 12.
    if (axis >= 'x' && axis <= 'z')
        MaxSeriesLength = std::max<int32_t>(MaxSeriesLength, static_cast<int32_t>(values.size()));
    return values;
}

std::pair<double, double> CLO_Base::GetSheetLinkDoublesGrid(const std::string& link, int maxColumns, bool withLabels)
{
    GridValues.clear();
    GridLabels.clear();
    double low = DBL_MAX, high = -DBL_MAX;
    size_t width = 0, height = 0;
    bool worksheetRead = false, frameRead = false;
    // One grid cannot hold both worksheet and data sheet references. As soon as the second sort
    // turns up, everything read so far is dropped and the grid comes back empty.
    auto mixed = [&] {
        GridValues.clear();
        GridLabels.clear();
        return std::pair{low, high};
    };
    // References are laid side by side, each adding its columns to the right of those before:
    // A1:B3 and D1:D3 together give 3 rows of 3 columns.
    for (const SheetReference& sheetReference : SheetReferences(link)) {
        const Blocks::Coordinate& reference = sheetReference.reference;
        AddSourceCoord(reference);
        if (sheetReference.type == Blocks::SheetManager::WorkSheet) {
            if (frameRead)
                return mixed();
            const Blocks::CellGrid rows = WorksheetRows(reference, sheetReference.kind);
            const auto [referenceColumns, referenceRows] = reference.GetDimensions();
            if (rows.empty()) {
                // A worksheet reference that gave no cells still counts as read, so a data sheet
                // reference after it empties the grid too.
                worksheetRead = true;
                continue;
            }
            int64_t take = static_cast<int64_t>(rows.front().size());
            // The cap applies to columns, not rows. With a cap of 5, 3 columns present and a block
            // 4 wide, only the first 2 of the block are taken.
            if (maxColumns >= 0 && take + static_cast<int64_t>(width) > maxColumns) {
                take = maxColumns - static_cast<int64_t>(width);
                if (take <= 0)
                    break;
            }
            // New rows line up with the columns read before.
            const size_t tall = static_cast<size_t>(referenceRows);
            if (height < tall) {
                GridValues.resize(tall, std::vector<double>(width, _null_value_bigfloat));
                if (withLabels)
                    GridLabels.resize(tall, std::vector<std::string>(width));
                height = tall;
            }
            for (size_t i = 0; i < rows.size() && i < height; ++i)
                for (size_t j = 0; j < rows[i].size() && j < static_cast<size_t>(take); ++j) {
                    const Blocks::CellParser::Parts parts = Blocks::CellParser::ParseCell(rows[i][j].c_str());
                    const double value = CellNumber(parts[Blocks::CellParser::ValuePart]);
                    const std::string& display = parts[Blocks::CellParser::DisplayPart];
                    GridValues[i].push_back(value);
                    // The label is the cell's display text when it has one, so it keeps the user's
                    // formatting; otherwise it is made from the number.
                    if (withLabels)
                        GridLabels[i].push_back(display.empty() ? SLib::STR_FromNum(value) : display);
                    Widen(value, low, high);
                }
            width += static_cast<size_t>(referenceColumns);
            worksheetRead = true;
            frameRead = false;
        } else if (sheetReference.type == Blocks::SheetManager::DataSheet) {
            if (worksheetRead)
                return mixed();
            SetFradPtr(reference.sheet);
            // A cell or a rectangle reads its first column; a dataframe
            // reference never limits the rows.
            const int64_t first = reference.col0;
            int64_t last = reference.IsColumnRange() ? reference.col1 : first;
            int64_t k = last - first + 1;
            // With a cap of 4, 2 columns present and columns 5 to 9 asked for, k drops from 5 to 2
            // and last becomes 6.
            if (maxColumns >= 0 && k + static_cast<int64_t>(width) > maxColumns) {
                k = maxColumns - static_cast<int64_t>(width);
                last = first + k - 1;
            }
            if (k <= 0) {
                UnsetFradPtr();
                break;
            }
            const size_t wide = width + static_cast<size_t>(k);
            // Existing rows are widened with nulls before anything is read, because the values
            // below are stored by index rather than appended. Rows beyond this sheet's length
            // simply keep those nulls.
            for (std::vector<double>& row : GridValues)
                row.resize(wide, _null_value_bigfloat);
            for (std::vector<std::string>& row : GridLabels)
                row.resize(wide);
            const size_t rows = static_cast<size_t>(Frad.GetNbRows());
            if (rows > height) {
                GridValues.resize(rows, std::vector<double>(wide, _null_value_bigfloat));
                if (withLabels)
                    GridLabels.resize(rows, std::vector<std::string>(wide));
                height = rows;
            }
            const Blocks::DataSConfig* config = DataSheetConfig(reference.sheet);
            if (!config) {
                LinkError = true;
                UnsetFradPtr();
                break;
            }
            for (int64_t column = first; column <= last; ++column) {
                const size_t at = width + static_cast<size_t>(column - first);
                // Null cells are skipped and keep the null value set by the resizing above. A
                // column the sheet's order does not reach arrives as -1 and fails the read:
                // LinkError is set, its cells stay null, and the remaining columns are still read.
                const bool read = ReadFrameNumbers(Frad, StoredColumn(*config, column), [&](uint64_t i, double value) {
                    GridValues[i][at] = value;
                    if (withLabels)
                        GridLabels[i][at] = SLib::STR_FromNum(value);
                    Widen(value, low, high);
                });
                if (!read)
                    LinkError = true;
            }
            width = wide;
            UnsetFradPtr();
            frameRead = true;
        }
        // Once the cap is reached no further reference is opened, so later ones are not added to
        // Sources either.
        if (maxColumns >= 0 && width >= static_cast<size_t>(maxColumns))
            break;
    }
    return {low, high};
}

std::vector<std::vector<double>> CLO_Base::GetSeriesGrid(const std::string& series, char axis,
                                                         std::vector<std::vector<std::string>>* labels)
{
    std::vector<std::vector<double>> grid;
    const int kind = GetType(series);
    if (kind == 1) {
        std::vector<std::string> rowLabels;
        // GetSeriesValues has already widened the axis and counted the length, so neither is done
        // again for a constant array.
        grid.push_back(GetSeriesValues(series, axis, labels ? &rowLabels : nullptr));
        if (labels) {
            labels->resize(1);
            labels->front() = std::move(rowLabels);
        }
    } else if (kind == 2) {
        // ValueCap limits the columns of the grid here, whereas in GetSeriesValues it limits the
        // values.
        const auto [low, high] = GetSheetLinkDoublesGrid(series, ValueCap, labels != nullptr);
        if (axis >= 'x' && axis <= 'z') {
            UpdateGlobalMinMax(low, high, axis);
            // The length of a grid series is the number of columns in its first row, so the grid
            // must not be empty when it is measured.
            if (!GridValues.empty())
                MaxSeriesLength = std::max<int32_t>(MaxSeriesLength, static_cast<int32_t>(GridValues.front().size()));
        }
        if (labels)
            *labels = std::move(GridLabels);
        // Given back: a grid held after its reading is the size of its column.
        std::vector<std::vector<std::string>>().swap(GridLabels);
        grid = std::move(GridValues);
        GridValues.clear();
    }
    return grid;
}

std::vector<double> CLO_Base::GetSheetLinkDoubleValues(const std::string& link, double& min, double& max)
{
    // The -1 reads past ValueCap. No axis range is widened, and the extremes go only to the
    // caller.
    const auto [low, high] = GetSheetLinkDoubles(link, -1, false);
    min = low;
    max = high;
    std::vector<double> values = std::move(LinkValues);
    LinkValues.clear();
    return values;
}

std::vector<std::string> CLO_Base::GetSeriesLabels(const std::string& text, int count)
{
    std::vector<std::string> labels;
    const int kind = GetType(text);
    if (kind == 1) {
        labels = ConstantArrayLabels(text);
    } else if (kind == 2) {
        labels = GetSheetLinkStrings(text, count);
    }
    // The array ={a,b,c} gives a and b for a count of 2, and gets one empty label added for a
    // count of 4. Plain text gives count empty labels; a negative count leaves the list as read.
    if (count >= 0)
        labels.resize(static_cast<size_t>(count));
    return labels;
}

TextList CLO_Base::GetSeriesLabelList(const std::string& text, int count)
{
    const int kind = GetType(text);
    if (kind != 2) {
        std::vector<std::string> labels = kind == 1 ? ConstantArrayLabels(text) : std::vector<std::string>();
        if (count >= 0)
            labels.resize(static_cast<size_t>(count));
        return TextList(std::move(labels));
    }
    TextList::Builder labels;
    {
        // The inner block ends the sheet access, and with it the dataframe connection, before the
        // list is resized and packed. The texts go straight into the builder, which avoids holding
        // a separate string for each row.
        ProjectSheets sheets(*this);
        ChartSeries::LinkRead read = ChartSeries::ReadPackedTexts(text, sheets, count, labels);
        TakeLinkRead(read);
    }
    LinkValues.clear();
    LinkLabels.clear();
    if (count >= 0)
        labels.Resize(static_cast<size_t>(count));
    return labels.Finish();
}

// Each sample belongs to the code at the same index in DateCodesUS. The day-first tables below
// change entries by number, so inserting one in the middle means renumbering those changes as
// well.
const std::vector<std::string> CLO_Base::DTFormatsUS = {
    "1/15/2021",      "Thursday, Jan 15, 2021", "2021-01-15",      "2021-1-15",     "1/15",
    "01/15/21",       "1/15/21",                "15-Jan",          "15-Jan-21",     "15-Jan-2021",
    "Jan-15",         "January-15",             "January 15,2021", "1/15/12 1:30 PM", "1/15/12 13:30",
    "1/15/2012",      "15-Jan-2012",            "2:10:35 PM",      "14:10",         "14:10:35",
    "2:10:35 PM",     "14.10.2"};

// GetSeriesType also hands this table to GetSummary, so an edit here reaches further than the
// format page. Some codes occur twice, at 0 and 15 and at 9 and 16, so a code alone does not
// identify its index.
const std::vector<std::string> CLO_Base::DateCodesUS = {
    "m/d/yyyy",    "dddd, mmm dd, yyyy", "yyyy-mm-dd",  "yyyy-m-d",          "m/d",
    "mm/dd/yy",    "m/d/yy",             "d-mmm",       "d-mmm-yy",          "d-mmm-yyyy",
    "mmm-d",       "mmmm-d",             "mmmm d,yyyy", "m/d/yy h:mm AM/PM", "m/d/yy h:mm",
    "m/d/yyyy",    "d-mmm-yyyy",         "h:mm:ss AM/PM", "h:m",             "hh:mm:ss",
    "h:m:s AM/PM", "h.m.s"};

namespace {

// A table with some entries changed.
std::vector<std::string> WithEntries(std::vector<std::string> table,
                                     std::initializer_list<std::pair<size_t, const char*>> changes)
{
    // The table is a copy, so the month-first original stays as it is. An index past its end makes
    // at() throw while the static tables are being built, which ends the program at startup.
    for (const auto& [index, text] : changes)
        table.at(index) = text;
    return table;
}

} // namespace

// The day-first tables differ only where the day and month swap places;
// they are made after the month-first ones above (same file).
const std::vector<std::string> CLO_Base::DTFormatsUK =
    WithEntries(DTFormatsUS, {{0, "15/1/2021"}, {2, "2021-15-01"}, {3, "2021-15-1"}, {4, "15/1"}, {5, "15/01/21"},
                              {6, "15/1/21"}, {13, "15/1/12 1:30 PM"}, {14, "15/1/12 13:30"}, {15, "15/1/2012"}});

const std::vector<std::string> CLO_Base::DateCodesUK =
    WithEntries(DateCodesUS, {{0, "d/m/yyyy"}, {2, "yyyy-dd-mm"}, {4, "d/m"}, {13, "d/m/yy h:mm AM/PM"},
                              {14, "d/m/yy h:mm"}, {15, "d/m/yyyy"}});
