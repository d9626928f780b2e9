// The chart input's rule descriptions and the checks that run when a field
// is left: the text is accepted (possibly completed) or refused with the
// chart-input error pop-up.
#include "interaction/editors/ChartInput.h"

#include <algorithm>

#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "data/values/ColumnTypes.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIInput.h"

namespace Blocks {

namespace {

bool ChartRulesIsReference(int kind) { return kind > 30 && kind < 40; }

std::string ChartRulesBadSheet(const std::string& token, const std::string& sheet)
{
    return "Bad Sheet Link:    " + token + "\n\"" + sheet + "\" does not exist or is not a valid sheet type.";
}

int ChartRulesTabType(const std::string& sheet)
{
    SheetManager* sheets = SMGR();
    return sheets ? sheets->GetTabType(sheet) : -1;
}

} // namespace

std::string ChartInput::GetRulesDescription(ChartInputType type) const
{
    std::vector<std::string> items;
    if (type == AnyInput || type == LinkInput) {
        if (Rules & OneDimLinks)
            items.push_back("single dimension sheet links (i.e., =Sheet1!A1:A10)");
        if (Rules & TwoDimLinks)
            items.push_back("sheet links (i.e., =Sheet1!A1:B10)");
    }
    if (type == AnyInput || type == ListInput) {
        if (Rules & NumberValues)
            items.push_back("a list of numbers (i.e., ={1,2,3,4,5})");
        if (Rules & TextValues)
            items.push_back("a list of text (i.e., ={apples,bananas,pears})");
    }
    if ((type == AnyInput || type == TextInput) && (Rules & FreeText))
        items.push_back("any text");
    if (items.size() >= 2)
        items.back() = " or " + items.back();
    return SLib::STR_JoinList(items, items.size() >= 3 ? ", " : "", true) + ".";
}

bool ChartInput::Reject(const std::string& message)
{
    if (AppCore::ADIO)
        AppCore::ADIO->ErrorText = message;
    if (FocusManager* focus = FM())
        focus->SetFocus(27, "PopUp_ChartInputError");
    return false;
}

bool ChartInput::Accept()
{
    ExitFocus();
    return true;
}

bool ChartInput::ProcessExit(bool cancel)
{
    if (!HasField())
        return true;
    const FocusManager* focus = FM();
    const bool errorUp = focus && focus->HasFocus(27);
    if (cancel || (UILib::GetKeyDown() == 256 && !errorUp)) {
        *EditText = OriginalText;
        return Accept();
    }
    std::string& text = *EditText;
    if (text.empty() || text == "=" || text == "={" || text == "={}") {
        text.clear();
        return Accept();
    }
    switch (InputKind) {
    case TextInput:
        if (Rules & FreeText)
            return Accept();
        return Reject("Input must be " + GetRulesDescription(AnyInput));
    case ListInput:
        return CheckValueList();
    case LinkInput:
        return CheckLinkList();
    case FormulaInput:
        return CheckFormula();
    default:
        text.clear();
        return Accept();
    }
}

bool ChartInput::CheckValueList()
{
    if ((Rules & NumberValues) && !(Rules & TextValues)) {
        const size_t n = Parsed.tokens.size();
        for (size_t i = 0; i < n; ++i) {
            const std::string& token = Parsed.tokens[i];
            const int kind = i < Parsed.kinds.size() ? Parsed.kinds[i] : 0;
            const bool ok = kind == 4 || kind == 6 || token == "," || token == " " || (i == 0 && token == "{") ||
                            (i + 1 == n && token == "}");
            if (!ok)
                return Reject("Invalid type! Input must be " + GetRulesDescription(ListInput));
        }
    }
    if (EditText->back() != '}')
        EditText->push_back('}');
    return Accept();
}

bool ChartInput::CheckLinkList()
{
    SheetManager* sheets = SMGR();
    int64_t width = 0, height = 0;
    bool linkSeen = false, sheetSeen = false, frameSeen = false;
    for (size_t i = 0; i < Parsed.tokens.size(); ++i) {
        const int kind = i < Parsed.kinds.size() ? Parsed.kinds[i] : 0;
        if (!ChartRulesIsReference(kind) || i >= Parsed.ranges.size())
            continue;
        const std::string& token = Parsed.tokens[i];
        const Coordinate& coordinate = Parsed.ranges[i];
        if ((Rules & SingleLink) && linkSeen)
            return Reject("Input cannot include more than one link.");
        linkSeen = true;
        const int tab = ChartRulesTabType(coordinate.sheet);
        if (tab != 0 && tab != 1)
            return Reject(ChartRulesBadSheet(token, coordinate.sheet));
        if (tab == 0) {
            if (!(Rules & (SheetLinks | LiveSheetLinks)))
                return Reject("Input cannot be a spreadsheet link.");
            if (frameSeen)
                return Reject("Cannot combine worksheet and dataframe links.");
            if (coordinate.IsValidRange()) {
                width = std::max(width, coordinate.col1 - coordinate.col0 + 1);
                height = std::max(height, coordinate.row1 - coordinate.row0 + 1);
            } else if (coordinate.IsValidCoord()) {
                width = std::max<int64_t>(width, 1);
                height = std::max<int64_t>(height, 1);
            } else {
                return Reject("Bad Coordinate: " + token);
            }
            sheetSeen = true;
            continue;
        }
        if (!(Rules & (PythonFrameLinks | LiveFrameLinks)))
            return Reject("Input cannot be a dataframe link.");
        if (sheetSeen)
            return Reject("Cannot combine worksheet and dataframe links.");
        if (frameSeen && !(Rules & TwoDimLinks))
            return Reject("Cannot have multiple dataframe columns.");
        if (!coordinate.IsColumn() && (!(Rules & TwoDimLinks) || !coordinate.IsColumnRange()))
            return Reject("Bad Coordinate: " + token);
        frameSeen = true;
        const DataSConfig* data = sheets ? sheets->GetDSheetP(coordinate.sheet) : nullptr;
        if (!data)
            continue;
        const bool live = data->IsAnyLive();
        if (live && !(Rules & LiveFrameLinks))
            return Reject("Input cannot be from a live or crosslinked dataframe.");
        if (!live && !(Rules & PythonFrameLinks))
            return Reject("Input cannot be from a python dataframe.");
        for (int64_t column = coordinate.col0; column <= coordinate.col1; ++column) {
            // Columns count in display order. A column the sheet does not
            // have has no type: the reference is refused as a bad coordinate.
            int64_t stored = column;
            if (!data->ColOrder.empty())
                stored = column >= 0 && column < int64_t(data->ColOrder.size()) ? data->ColOrder[size_t(column)] : -1;
            if (stored < 0 || stored >= int64_t(data->ColTypes.size()) ||
                !IsColumnTypeId(data->ColTypes[size_t(stored)]))
                return Reject("Bad Coordinate: " + token);
            const int type = data->ColTypes[size_t(stored)];
            if (type == TypeDatetime) {
                if (!(Rules & DateValues))
                    return Reject("Dataframe column cannot be datetime.");
            } else if (column_types_lookup[type].IsNumeric) {
                if (!(Rules & NumberValues))
                    return Reject("Dataframe column cannot be numeric.");
            } else if (!(Rules & TextValues)) {
                return Reject("Dataframe column cannot be text.");
            }
        }
        width = std::max(width, coordinate.col1 - coordinate.col0 + 1);
        height = std::max(height, int64_t(data->NbRows));
    }
    if (width == 0 || height == 0 || (width > 1 && height > 1 && !(Rules & TwoDimLinks)))
        return Reject("Invalid Dimensions! Please use " + GetRulesDescription(LinkInput));
    return Accept();
}

bool ChartInput::CheckFormula()
{
    std::string& text = *EditText;
    const auto opened = std::count(text.begin(), text.end(), '(');
    const auto closed = std::count(text.begin(), text.end(), ')');
    if (closed + 1 == opened) {
        text.push_back(')');
        Parsed = Parser.ParseSyntax(text.substr(1));
    }
    SheetManager* sheets = SMGR();
    for (size_t i = 0; i < Parsed.tokens.size(); ++i) {
        const int kind = i < Parsed.kinds.size() ? Parsed.kinds[i] : 0;
        if (!ChartRulesIsReference(kind) || i >= Parsed.ranges.size())
            continue;
        Coordinate& coordinate = Parsed.ranges[i];
        if (coordinate.sheet.empty())
            coordinate.sheet = SourceSheet;
        const int tab = ChartRulesTabType(coordinate.sheet);
        if (tab != 0 && tab != 1)
            return Reject(ChartRulesBadSheet(Parsed.tokens[i], coordinate.sheet));
        if (tab == 0) {
            if (!(Rules & (SheetLinks | LiveSheetLinks)))
                return Reject("Input cannot be a spreadsheet link.");
            continue;
        }
        if (!(Rules & (PythonFrameLinks | LiveFrameLinks)))
            return Reject("Input cannot be a dataframe link.");
        const DataSConfig* data = sheets ? sheets->GetDSheetP(coordinate.sheet) : nullptr;
        if (!data)
            return Reject("Bad Coordinate: " + Parsed.tokens[i]);
        if (data->IsAnyLive()) {
            if (!(Rules & LiveFrameLinks))
                return Reject("Input cannot be from a live or crosslinked dataframe.");
        } else if (!(Rules & PythonFrameLinks)) {
            return Reject("Input cannot be from a python dataframe.");
        }
    }
    return Accept();
}

} // namespace Blocks
