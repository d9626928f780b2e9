// The evaluator's state and set-up: construction, loading a formula (parsed
// or as text), binding the data sheets it names, clearing per-evaluation
// state, and the criterion record.
#include "formula/eval/DashEval.h"

#include <charconv>
#include <iterator>

#include "core/basics/VectorTools.h"
#include "formula/parse/FormulaParser.h"
#include "sheets/tiles/DataSConfig.h"

namespace DASHEVAL {

// Fills the evaluator's parallel node lists, where one index means the same node in each, from a
// parse, from lists lent by the caller, or from formula text. The first two routes end in
// FinishInit, which binds data sheets and learns the current cell; the text route does both itself
// and leaves the current cell unset. Bound frames outlive a formula unless a reset, a parsed text
// or PostEval drops them. LendParse has to be paired with ReturnParse. Clear empties results and
// scratch values but keeps the node lists, the bound frames and calcMap.
DashEval::DashEval(EvalEnvironment* env) : environment(env ? env : &InstalledEvalEnvironment()) {}

// The link is kept by address, so it has to outlive the evaluator.
DashEval::DashEval(EvalGraphLink& loop, EvalEnvironment* env) : DashEval(env) { evalLoop = &loop; }

void DashEval::BindDataSheet(const std::string& name)
{
    Blocks::DataSConfig* config = environment->DataSheet(name);
    // Frames are keyed by the config's own Name. An unknown sheet is skipped silently and GetDF
    // later gives null for it; a bound one is not built again.
    if (!config || boundFrames.count(config->Name))
        return;
    boundFrames.emplace(config->Name, EvalFrad(config, environment->DataFolder()));
}

void DashEval::InitEval(const ParseD& parse, bool reset, int dagNodeIndex,
                        const std::unordered_set<std::string>& excluded)
{
    nodeTokens.assign(parse.tokens.begin(), parse.tokens.end());
    nodeKinds = parse.kinds;
    nodeChildren = parse.children;
    nodeParents = parse.parents;
    // The children and parents no longer come from a lent tree. If the pointer stayed, a later
    // LendParse of that same tree would skip its copy and keep these lists.
    lentTree.reset();
    nodeCoords.assign(parse.ranges.begin(), parse.ranges.end());
    if (reset)
        boundFrames.clear();
    FinishInit(dagNodeIndex, &excluded);
}

void DashEval::FinishInit(int dagNodeIndex, const std::unordered_set<std::string>* excluded)
{
    // A parse may carry fewer ranges than tokens; padding gives every token a coordinate, so the
    // lists can be indexed alike.
    nodeCoords.resize(nodeTokens.size());
    dagNode = dagNodeIndex;
    for (size_t i = 0; i < nodeKinds.size(); ++i) {
        // Only kinds 39 to 42 read data sheets, the same range the text route maps its references
        // into.
        if (nodeKinds[i] < 39 || nodeKinds[i] > 42)
            continue;
        const std::string& sheet = nodeCoords[i].sheet;
        if (!excluded || !excluded->count(sheet))
            BindDataSheet(sheet);
    }
    // NodeCell fills the three fields itself when it succeeds; otherwise they are reset so that
    // the previous formula's cell does not linger.
    if (evalLoop && dagNode != -1 && evalLoop->NodeCell(dagNode, currentSheet, currentCol, currentRow))
        return;
    currentSheet.clear();
    currentCol = -1;
    currentRow = -1;
}

void DashEval::LendParse(TokenList& tokens, RangeList& ranges, const std::shared_ptr<const ParseTree>& tree,
                         int dagNodeIndex)
{
    static const ParseTree none;
    const ParseTree& lent = tree ? *tree : none;
    // Swapping leaves the evaluator's former lists with the caller until ReturnParse swaps them
    // back.
    nodeTokens.swap(tokens);
    nodeCoords.swap(ranges);
    nodeKinds = lent.kinds;
    // A null tree needs its own test: after another set-up lentTree is null too, so comparing
    // alone would keep that set-up's children.
    if (!tree || tree != lentTree) {
        nodeChildren = lent.children;
        nodeParents = lent.parents;
        lentTree = tree;
    }
    FinishInit(dagNodeIndex, nullptr);
}

void DashEval::ReturnParse(TokenList& tokens, RangeList& ranges)
{
    // Takes the same two lists that were lent. The ranges may come back longer, padded to the
    // token count by FinishInit.
    nodeTokens.swap(tokens);
    nodeCoords.swap(ranges);
}

void DashEval::InitEval(const std::string& formula)
{
    // Parentheses inside quoted text or a quoted sheet name are not counted:
    // a "(" in a text is no parenthesis, and counting it would refuse a
    // sound formula such as CONCAT("(","a") with #NAME? (kept so on purpose;
    // DashEvalDriver.SetUpAndRepeatedEvaluation holds both cases).
    int64_t balance = 0;
    char quote = 0;
    for (char c : formula) {
        if (quote) {
            // Only the character that opened the quote closes it, so the apostrophe in "it's" does
            // not start a new one.
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++balance;
        } else if (c == ')') {
            --balance;
        }
    }
    if (balance != 0) {
        // The whole text becomes a single root node of kind 8 without children, and the parser is
        // not run.
        nodeTokens.assign(1, formula);
        nodeKinds.assign(1, 8);
        nodeChildren.assign(1, {});
        lentTree.reset();
        nodeParents.assign(1, -1);
        nodeAux.clear();
        nodeCoords.assign(1, Blocks::Coordinate());
        return;
    }
    FormulaParser parser;
    const bool hasEquals = !formula.empty() && formula[0] == '=';
    ParseD parse = parser.Parse(hasEquals ? formula.substr(1) : formula);
    nodeTokens.assign(std::make_move_iterator(parse.tokens.begin()), std::make_move_iterator(parse.tokens.end()));
    nodeKinds = std::move(parse.kinds);
    nodeChildren = std::move(parse.children);
    lentTree.reset();
    nodeParents = std::move(parse.parents);
    nodeAux = std::move(parse.reserved);
    nodeCoords.assign(std::make_move_iterator(parse.ranges.begin()), std::make_move_iterator(parse.ranges.end()));
    nodeCoords.resize(nodeTokens.size());
    boundFrames.clear();
    for (size_t i = 0; i < nodeKinds.size(); ++i) {
        const std::string& sheet = nodeCoords[i].sheet;
        if (sheet.empty() || environment->TabType(sheet) != 1 || !environment->DataSheet(sheet))
            continue;
        int& kind = nodeKinds[i];
        // Both groups of reference kinds land on the same four data-sheet kinds: 33 becomes 41 by
        // adding 8, and 37 becomes 41 by adding 4.
        if (kind >= 31 && kind <= 34)
            kind += 8;
        else if (kind >= 35 && kind <= 38)
            kind += 4;
        BindDataSheet(sheet);
    }
    currentSheet.clear();
    currentCol = -1;
    currentRow = -1;
}

void DashEval::ClearInputs()
{
    argLongs.clear();
    argDoubles.clear();
    argTexts.clear();
    argLongArrays.clear();
    argDoubleArrays.clear();
    argTextArrays.clear();
    argMixedTexts.clear();
    argMixedKinds.clear();
}

void DashEval::ClearOutputs()
{
    resultLong = 0;
    resultDouble = 0.0;
    resultText.clear();
    resultLongs.clear();
    resultDoubles.clear();
    resultTexts.clear();
    resultMixedTexts.clear();
    resultMixedKinds.clear();
    errorCode = 0;
}

void DashEval::Clear()
{
    nodeLongs.clear();
    nodeDoubles.clear();
    nodeTexts.clear();
    nodeLongArrays.clear();
    nodeDoubleArrays.clear();
    nodeTextArrays.clear();
    nodeMixedTexts.clear();
    nodeMixedKinds.clear();
    nodeErrors.clear();
    nodeSlots.clear();
    // ClearOutputs leaves resultKind alone, so it is reset here.
    resultKind = 0;
    ClearInputs();
    ClearOutputs();
    tmpLong = 0;
    tmpDouble = 0.0;
    tmpText.clear();
    tmpLongs.clear();
    tmpDoubles.clear();
    tmpTexts.clear();
    tmpMixedTexts.clear();
    tmpMixedKinds.clear();
    tmpError = 0;
    errorDetail.clear();
}

bool DashEval::LiveMode() const { return liveFlag || (evalLoop && evalLoop->LiveMode()); }

void DashEval::SetCurrentCoord(const std::string& sheet, int64_t column, int64_t row)
{
    currentSheet = sheet;
    currentCol = column;
    currentRow = row;
}

DashEval::EvalFrad* DashEval::GetDF(const std::string& name)
{
    // The pointer stays valid while other sheets are bound, but not once boundFrames is cleared.
    auto it = boundFrames.find(name);
    return it == boundFrames.end() ? nullptr : &it->second;
}

// ---- Criteria ----

void EvalCriteria::Set(const std::string& criterion)
{
    op.clear();
    operand.clear();
    isNumeric = false;
    size_t skip = 0;
    // Two-character operators are tested first; otherwise "<=5" would be read as "<" with the
    // operand "=5".
    if (criterion.starts_with("<>") || criterion.starts_with("<=") || criterion.starts_with(">=")) {
        op = criterion.substr(0, 2);
        skip = 2;
    } else if (criterion.starts_with("<") || criterion.starts_with(">")) {
        op = criterion.substr(0, 1);
        skip = 1;
    } else {
        // A criterion without an operator means equality, so "abc" and "=abc" give the same
        // record.
        op = "=";
        skip = criterion.starts_with("=") ? 1 : 0;
    }
    operand = criterion.substr(skip);
    // Cuts the operand at its first NUL byte, so that the size used below matches the visible
    // text.
    operand.resize(std::strlen(operand.c_str()));
    // The leading integer is kept even when more follows ("12abc" gives 12).
    long leading = 0;
    const char* begin = operand.data();
    if (std::from_chars(begin, begin + operand.size(), leading).ec == std::errc())
        intValue = leading;
    double number = 0.0;
    // The whole operand has to be a number here: ">1.5" gives intValue 1 and doubleValue 1.5,
    // while "12abc" stays non-numeric. Read doubleValue only when isNumeric is true.
    if (SLib::STR_IsNum(operand) && MLib::MConvertCharsToFLT(&number, operand.data(), operand.size())) {
        doubleValue = number;
        isNumeric = true;
    }
}

} // namespace DASHEVAL
