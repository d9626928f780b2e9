// Series texts of a chart: their kind, the numbers and items of constant
// arrays and the number a cell's value text holds.
#include "charts/CLO_Base.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string_view>
#include <utility>

#include "core/StringLib.h"
#include "core/VectorTools.h"
#include "data/ColumnTypes.h"
#include "formula/FormulaParser.h"
#include "formula/ReferenceAdjust.h"
#include "sheets/CellParser.h"
#include "sheets/SheetManager.h"
#include "sheets/TileCache.h"

// Turns the text that describes a chart series into numbers, labels, a name or a number format. A
// text starting with "={" is an array written in place, one starting with a bare "=" is a link to
// sheet cells, and the rest is plain text; this kind decides the path taken later. Links go
// through one cached parse, CurrentParse, and their cells land in LinkValues and LinkLabels, which
// callers move out and clear. References visited while values are read are recorded in Sources.
// The "={" test has to come first, because such a text also starts with "=".
int CLO_Base::GetType(const std::string& text)
{
    if (text.starts_with("={"))
        return 1;
    return text.starts_with("=") ? 2 : 0;
}

// Empty text and text that does not convert both give the null number rather than being dropped,
// so a list keeps one entry per cell and its positions stay in step with the categories.
double CLO_Base::CellNumber(const std::string& valueText)
{
    if (valueText.empty())
        return _null_value_bigfloat;
    // The converter gets a digit in front of a leading point: ".5" goes in as "0.5".
    const std::string text = valueText[0] == '.' ? "0" + valueText : valueText;
    double value = 0.0;
    if (!MLib::MConvertCharsToFLT(&value, text.data(), text.size()))
        return _null_value_bigfloat;
    return value;
}

// Splits at commas and drops spaces, so "={1, 2,,4}" gives 1, 2, null, 4. "={}" gives no values,
// because the last item is added only when it has text. The values are also passed to the axis
// range one by one.
std::vector<double> CLO_Base::ConstantArrayValues(const std::string& text, char axis)
{
    std::vector<double> values;
    std::string item;
    auto append = [&] {
        const double value = CellNumber(item);
        values.push_back(value);
        UpdateGlobalMinMax(value, axis);
        item.clear();
    };
    for (size_t i = 2; i < text.size() && text[i] != '}'; ++i) {
        const char c = text[i];
        if (c == ',') {
            append();
            // A negative ValueCap means no limit. With a cap of 2, "={1,2,3}" returns at the
            // second comma, so the 3 is neither stored nor counted in the axis range.
            if (ValueCap >= 0 && values.size() >= static_cast<size_t>(ValueCap))
                return values;
        } else if (c != '=' && c != '{' && c != ' ') {
            item.push_back(c);
        }
    }
    if (!item.empty())
        append();
    return values;
}

// Unlike the values, the last item is added even when it is empty, so "={}" gives one empty label.
// Double quotes and spaces right after a comma are dropped, but spaces inside a label stay:
// "={"New York", Rome}" gives New York and Rome.
std::vector<std::string> CLO_Base::ConstantArrayLabels(const std::string& text)
{
    std::vector<std::string> labels;
    std::string item;
    bool afterComma = false;
    size_t i = 2;
    for (; i < text.size() && text[i] != '}'; ++i) {
        const char c = text[i];
        if (c == ',') {
            labels.push_back(std::move(item));
            // A moved-from string has unspecified content, so it is cleared before the next label
            // is collected.
            item.clear();
            afterComma = true;
            continue;
        }
        if (c == ' ' && afterComma)
            continue;
        afterComma = false;
        if (c != '=' && c != '{' && c != '"')
            item.push_back(c);
    }
    labels.push_back(std::move(item));
    return labels;
}

// Keeps the parse of the last link, so reading the same text again does not parse it again.
// Another link overwrites CurrentParse, and with it the ranges that SheetReferences points into.
void CLO_Base::SetCurrentParse(const std::string& link)
{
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

// Returns true just when the text was changed. An empty or identical result leaves it as it was.
bool ReplaceLink(std::string& text, const std::string& cell)
{
    std::string changed = Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::FormulaPart];
    if (changed.empty() || changed == text)
        return false;
    text = std::move(changed);
    return true;
}

} // namespace

// Plain texts and constant arrays are not links and are left alone. The result tells the caller
// whether the text changed.
bool CLO_Base::ApplyRenameSheetRef(std::string& text, const std::string& oldName, const std::string& newName)
{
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

namespace {

// Two single cells match on their first corner, whatever their second corner holds; other
// references must agree in all four bounds. Ranges that merely overlap stay separate sources.
bool SameSource(const Blocks::Coordinate& a, const Blocks::Coordinate& b)
{
    if (a.sheet != b.sheet)
        return false;
    if (a.col0 == b.col0 && a.row0 == b.row0 && a.col1 == b.col1 && a.row1 == b.row1)
        return true;
    return a.IsCoord() && b.IsCoord() && a.col0 == b.col0 && a.row0 == b.row0;
}

} // namespace

// Reading the same link again does not grow the list, since a matching source is kept as it is.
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
            // Erasing invalidates the iterator, so the loop must end here.
            Sources.erase(it);
            return;
        }
}

namespace {

// A reference of a link that names its sheet, with the kind of that sheet
// (-1 when no sheet has the name).
struct SheetReference {
    // Points into the parse the list was built from, so no loop over such a list may call
    // SetCurrentParse.
    const Blocks::Coordinate* reference;
    int kind;
    int type;
};

// Kinds and ranges run in parallel, and the shorter list ends the loop. Without a sheet manager
// the type is -1 as well.
std::vector<SheetReference> SheetReferences(const ParseD& parse)
{
    std::vector<SheetReference> references;
    Blocks::SheetManager* sheets = Blocks::SMGR();
    for (size_t i = 0; i < parse.kinds.size() && i < parse.ranges.size(); ++i)
        if (parse.kinds[i] > 34)
            references.push_back({&parse.ranges[i], parse.kinds[i],
                                  sheets ? sheets->GetTabType(parse.ranges[i].sheet) : -1});
    return references;
}

} // namespace

// Flattens a block to a single line of cells. Two columns by five rows give the five cells of the
// first column; three by three give the top row, since a tie goes to the row.
std::vector<std::string> CLO_Base::WorksheetCells(const Blocks::Coordinate& reference, int kind)
{
    std::vector<std::string> cells;
    Blocks::TileCache* tiles = Blocks::TCACHE();
    // A whole column or row of a worksheet is not read: it would fetch
    // every cell the sheet could hold.
    if (!tiles || (kind != 35 && kind != 36))
        return cells;
    const auto [columns, rows] = reference.GetDimensions();
    if (columns == 0 || rows == 0)
        return cells;
    // Kind 35 is a single cell, so its first corner is also its last; kind 36 spans both corners.
    const int64_t lastColumn = kind == 35 ? reference.col0 : reference.col1;
    const int64_t lastRow = kind == 35 ? reference.row0 : reference.row1;
    Blocks::CellGrid grid = tiles->GetCells(reference.sheet, reference.col0, reference.row0, lastColumn, lastRow);
    if (grid.empty())
        return cells;
    if (columns < rows) {
        for (std::vector<std::string>& row : grid)
            if (!row.empty())
                cells.push_back(std::move(row.front()));
    } else {
        cells = std::move(grid.front());
    }
    return cells;
}

void CLO_Base::GetSheetLinkValues(const std::string& link, int maxCount)
{
    SetCurrentParse(link);
    LinkLabels.clear();
    bool worksheetRead = false;
    for (const SheetReference& sheetReference : SheetReferences(CurrentParse)) {
        const Blocks::Coordinate& reference = *sheetReference.reference;
        const int kind = sheetReference.kind;
        const int type = sheetReference.type;
        // Recorded before the sheet type is checked, so a reference to a sheet that does not exist
        // becomes a source too.
        AddSourceCoord(reference);
        if (type == Blocks::SheetManager::WorkSheet) {
            for (const std::string& cell : WorksheetCells(reference, kind)) {
                if (maxCount >= 0 && LinkLabels.size() >= static_cast<size_t>(maxCount))
                    break;
                LinkLabels.push_back(Blocks::CellParser::ParseCellValue(cell));
            }
            worksheetRead = true;
        } else if (type == Blocks::SheetManager::DataSheet) {
            // A link mixing worksheet cells with a following dataframe column reads nothing.
            if (worksheetRead)
                LinkLabels.clear();
            return;
        }
        // The break above leaves just the cell loop; this ends the walk. References after the
        // limit are not recorded as sources.
        if (maxCount >= 0 && LinkLabels.size() >= static_cast<size_t>(maxCount))
            return;
    }
}

std::vector<std::string> CLO_Base::GetSheetLinkStrings(const std::string& link, int maxCount)
{
    GetSheetLinkValues(link, maxCount);
    std::vector<std::string> texts = std::move(LinkLabels);
    LinkLabels.clear();
    return texts;
}

// Fills LinkValues and, on request, LinkLabels in step, and returns the lowest and highest number.
// When no number was read the pair is DBL_MAX and -DBL_MAX, low above high.
std::pair<double, double> CLO_Base::GetSheetLinkDoubles(const std::string& link, int maxCount, bool withLabels)
{
    SetCurrentParse(link);
    LinkValues.clear();
    LinkLabels.clear();
    double low = DBL_MAX, high = -DBL_MAX;
    bool worksheetRead = false;
    auto full = [&] { return maxCount >= 0 && LinkValues.size() >= static_cast<size_t>(maxCount); };
    for (const SheetReference& sheetReference : SheetReferences(CurrentParse)) {
        const Blocks::Coordinate& reference = *sheetReference.reference;
        const int kind = sheetReference.kind;
        const int type = sheetReference.type;
        AddSourceCoord(reference);
        if (type == Blocks::SheetManager::WorkSheet) {
            for (const std::string& cell : WorksheetCells(reference, kind)) {
                if (full())
                    break;
                const Blocks::CellParser::Parts parts = Blocks::CellParser::ParseCell(cell.c_str());
                const double value = CellNumber(parts[Blocks::CellParser::ValuePart]);
                LinkValues.push_back(value);
                if (withLabels) {
                    const std::string& display = parts[Blocks::CellParser::DisplayPart];
                    LinkLabels.push_back(display.empty() ? SLib::STR_FromNum(value) : display);
                }
                // A NaN keeps its place in the list but must stay out of the range.
                if (!std::isnan(value)) {
                    low = std::min(low, value);
                    high = std::max(high, value);
                }
            }
            worksheetRead = true;
        } else if (type == Blocks::SheetManager::DataSheet) {
            if (worksheetRead) {
                LinkValues.clear();
                LinkLabels.clear();
            }
            return {low, high};
        }
        if (full())
            break;
    }
    return {low, high};
}

// Every path through the loop body returns, so just the first reference is read and recorded.
std::string CLO_Base::GetSheetLinkTopLeftCell(const std::string& link)
{
    SetCurrentParse(link);
    for (const SheetReference& sheetReference : SheetReferences(CurrentParse)) {
        const Blocks::Coordinate& reference = *sheetReference.reference;
        AddSourceCoord(reference);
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
    return Blocks::CellParser::ParseCellValue(GetSheetLinkTopLeftCell(text));
}

// Gives the format part of the link's first cell and records no source. The bar drawer falls back
// to the axis label format when this is empty.
std::string CLO_Base::GetSeriesFormat(const std::string& text)
{
    if (GetType(text) != 2)
        return {};
    SetCurrentParse(text);
    const std::vector<SheetReference> references = SheetReferences(CurrentParse);
    if (references.empty() || references.front().type != Blocks::SheetManager::WorkSheet)
        return {};
    const Blocks::Coordinate& reference = *references.front().reference;
    Blocks::TileCache* tiles = Blocks::TCACHE();
    if (!tiles)
        return {};
    const std::string cell =
        tiles->GetCell(reference.sheet, std::max<int64_t>(reference.col0, 0), std::max<int64_t>(reference.row0, 0));
    return Blocks::CellParser::ParseCell(cell.c_str())[Blocks::CellParser::FormatFormulaPart];
}

// A link reports its range once, from the pair; an array has already reported value by value. For
// plain text the result is empty and labels is left untouched.
std::vector<double> CLO_Base::GetSeriesValues(const std::string& series, char axis, std::vector<std::string>* labels)
{
    std::vector<double> values;
    const int kind = GetType(series);
    if (kind == 2) {
        const auto [low, high] = GetSheetLinkDoubles(series, ValueCap, labels != nullptr);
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
    // The length only grows here: series of 3 and 5 values leave 5, which the bar drawer takes as
    // its number of categories.
    if (axis >= 'x' && axis <= 'z')
        MaxSeriesLength = std::max<int32_t>(MaxSeriesLength, static_cast<int32_t>(values.size()));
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
    // A count of zero or more fixes the length: "={a,b}" with a count of 3 gives a, b and an empty
    // label, and a longer list is cut.
    if (count >= 0)
        labels.resize(static_cast<size_t>(count));
    return labels;
}
