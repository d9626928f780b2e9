// Series texts of a chart: their kind, the numbers and items of constant
// arrays and the number a cell's value text holds.
#include "charts/CLO_Base.h"

#include <string_view>
#include <utility>

#include "core/VectorTools.h"
#include "data/ColumnTypes.h"
#include "formula/FormulaParser.h"
#include "formula/ReferenceAdjust.h"
#include "sheets/CellParser.h"

int CLO_Base::GetType(const std::string& text)
{
    if (text.starts_with("={"))
        return 1;
    return text.starts_with("=") ? 2 : 0;
}

double CLO_Base::CellNumber(const std::string& valueText)
{
    if (valueText.empty())
        return _null_value_bigfloat;
    const std::string text = valueText[0] == '.' ? "0" + valueText : valueText;
    double value = 0.0;
    if (!MLib::MConvertCharsToFLT(&value, text.data(), text.size()))
        return _null_value_bigfloat;
    return value;
}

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

bool SameSource(const Blocks::Coordinate& a, const Blocks::Coordinate& b)
{
    if (a.sheet != b.sheet)
        return false;
    if (a.col0 == b.col0 && a.row0 == b.row0 && a.col1 == b.col1 && a.row1 == b.row1)
        return true;
    return a.IsCoord() && b.IsCoord() && a.col0 == b.col0 && a.row0 == b.row0;
}

} // namespace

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
            Sources.erase(it);
            return;
        }
}
