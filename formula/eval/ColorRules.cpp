// Colour rules of data-sheet columns, evaluated row by row into weights.
#include "formula/eval/ColorRules.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalSeams.h"
#include "formula/parse/FormulaParser.h"

namespace DASHEVAL {

namespace {

// An integer says yes or no, a number is the weight itself; anything else
// (text, error) is no shading. Comparisons come back as "TRUE" and "FALSE".
double ResultWeight(const DashEval& eval, bool ok)
{
    // A weight of -1 means no shading, as distinct from 0. An integer 5 gives 1 and -3 gives 0,
    // while a number such as 1.7 is clamped to 1.
    if (!ok)
        return -1.0;
    if (eval.resultKind == KindLong)
        return eval.resultLong > 0 ? 1.0 : 0.0;
    if (eval.resultKind == KindDouble)
        return std::clamp(eval.resultDouble, 0.0, 1.0);
    if (eval.resultKind == KindText && (eval.resultText == "TRUE" || eval.resultText == "FALSE"))
        return eval.resultText == "TRUE" ? 1.0 : 0.0;
    return -1.0;
}

// A row digit after the "!" that no "$" fixes.
bool RowIsRelative(const std::string& token)
{
    // Starting after the last "!" keeps digits in a sheet name out of it: "Q1!B$2" is judged by
    // its 2 and is fixed.
    const size_t bang = token.rfind('!');
    const size_t start = bang == std::string::npos ? 0 : bang + 1;
    for (size_t i = start; i < token.size(); ++i)
        if (token[i] >= '0' && token[i] <= '9')
            return i == start || token[i - 1] != '$';
    return false;
}

} // namespace

// Parses the rule once and places its moving references for firstRow. A formula that is empty, or
// just "=", returns an empty rule.
ColorRule PrepareColorRule(DashEval& eval, std::string formula, const std::string& sheet, int64_t firstRow)
{
    ColorRule rule;
    if (!formula.empty() && formula.front() == '=')
        formula.erase(0, 1);
    if (formula.empty())
        return rule;
    FormulaParser parser;
    rule.Parse = parser.Parse(formula);
    ParseD& parse = rule.Parse;
    // The smallest row among the data-sheet references, fixed ones included, is the row the rule
    // was written for. With references on rows 1 and 2 and firstRow 0 the shift is -1, so they
    // start at rows 0 and 1 and keep their distance.
    int64_t anchor = INT64_MAX;
    for (size_t i = 0; i < parse.kinds.size() && i < parse.ranges.size(); ++i) {
        int& kind = parse.kinds[i];
        if (kind < 31 || kind > 38)
            continue;
        Blocks::Coordinate& ref = parse.ranges[i];
        if (kind <= 34)
            kind += 4;
        if (ref.sheet.empty()) {
            ref.sheet = sheet;
            // The token gets the sheet as well, so its text agrees with the reference.
            if (i < parse.tokens.size())
                parse.tokens[i] = sheet + "!" + parse.tokens[i];
        }
        // References to ordinary worksheets stop at 35 to 38; they neither set the anchor nor
        // move.
        if (!eval.Environment().DataSheet(ref.sheet))
            continue;
        kind += 4;
        if (ref.row0 >= 0)
            anchor = std::min(anchor, ref.row0);
    }
    for (size_t i = 0; i < parse.kinds.size() && i < parse.ranges.size() && i < parse.tokens.size(); ++i) {
        // Only single data-sheet cells with a relative row follow the rows; ranges and whole
        // columns stay put.
        if (parse.kinds[i] != 39 || parse.ranges[i].row0 < 0 || !RowIsRelative(parse.tokens[i]))
            continue;
        rule.Moving.push_back(i);
        parse.ranges[i].row0 += firstRow - anchor;
        if (parse.ranges[i].row1 >= 0)
            parse.ranges[i].row1 += firstRow - anchor;
    }
    return rule;
}

// Must run before the first NextColorWeight, which replaces kinds and coordinates but relies on
// the tokens set up here.
void BindColorRule(DashEval& eval, const ColorRule& rule, const std::string& sheet, bool storedOrder)
{
    eval.InitEval(rule.Parse, true, -1, {});
    if (!storedOrder)
        return;
    auto bound = eval.boundFrames.find(sheet);
    if (bound == eval.boundFrames.end())
        return;
    // With an empty row map and every row of the frame visible, row numbers follow the stored
    // order and not the view's.
    bound->second.rowMap = AppCore::CharBuffer();
    bound->second.visibleRows = bound->second.frame.NbRows;
}

// Call once per row in ascending order, beginning at the firstRow given to PrepareColorRule: the
// references step by one per call, whatever row is passed.
double NextColorWeight(DashEval& eval, ColorRule& rule, const std::string& sheet, int64_t column, int64_t row)
{
    // Kinds and coordinates are reloaded from the rule each time, which is how the shifted rows
    // reach the evaluator without another parse.
    eval.nodeKinds = rule.Parse.kinds;
    eval.nodeCoords.assign(rule.Parse.ranges.begin(), rule.Parse.ranges.end());
    eval.nodeCoords.resize(eval.nodeTokens.size());
    eval.SetCurrentCoord(sheet, column, row);
    std::string out;
    const bool ok = eval.Eval(out);
    const double weight = ResultWeight(eval, ok);
    // The step is taken even when the evaluation failed, so one bad row does not put later rows
    // out of line.
    for (size_t i : rule.Moving) {
        ++rule.Parse.ranges[i].row0;
        if (rule.Parse.ranges[i].row1 >= 0)
            ++rule.Parse.ranges[i].row1;
    }
    return weight;
}

std::vector<double> StoredColorWeights(DashEval& eval, const std::string& formula, const std::string& sheet,
                                       int64_t column, int64_t rowCount)
{
    std::vector<double> weights;
    if (formula.empty() || formula == "=")
        return weights;
    ColorRule rule = PrepareColorRule(eval, formula, sheet, 0);
    // A negative row count is treated as zero and gives an empty result.
    weights.assign(static_cast<size_t>(std::max<int64_t>(rowCount, 0)), -1.0);
    if (weights.empty())
        return weights;
    BindColorRule(eval, rule, sheet, true);
    // Starts at 0 to match the firstRow passed to PrepareColorRule above.
    for (int64_t r = 0; r < rowCount; ++r)
        weights[static_cast<size_t>(r)] = NextColorWeight(eval, rule, sheet, column, r);
    return weights;
}

} // namespace DASHEVAL
