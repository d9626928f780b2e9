// The bodies of the fuzzy-matching formula functions: scores of a text
// against an expression (whole, quick, or its best stretch), the replacement
// of the best stretch when its score is high enough, and approximate
// regular expressions on TRE (one edit allowed); and WIDGET, which asks the
// evaluator's owner for a dashboard widget's value.
#include <tre/tre.h>

#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/FuzzyScore.h"

namespace DASHEVAL {

namespace {

// Texts whose score would take too long give "#VALUE!" with a message.
bool FuzzyWithinLimit(DashEval& e, const char* function, size_t a, size_t b, bool partial)
{
    if ((partial ? Fuzzy::PartialRatioWork(a, b) : Fuzzy::RatioWork(a, b)) <= Fuzzy::MaxWork)
        return true;
    e.errorDetail = std::string(function) + " error: the texts are too long to compare (" + std::to_string(a) +
                    " and " + std::to_string(b) + " bytes)";
    return e.Fail(ETypes::Value);
}

// The expression and the text into funcArgTexts, then the score.
template <typename Score>
bool FuzzyScore(DashEval& e, int node, double& out, const char* function, bool partial, Score score)
{
    const std::vector<int32_t>& children = e.nodeChildren[node];
    e.funcArgTexts.resize(2);
    if (children.size() < 2 || !e.ChildToVal(children[0], e.funcArgTexts[0]) ||
        !e.ChildToVal(children[1], e.funcArgTexts[1]))
        return e.Fail(ETypes::Value);
    if (!FuzzyWithinLimit(e, function, e.funcArgTexts[1].size(), e.funcArgTexts[0].size(), partial))
        return false;
    out = score(e.funcArgTexts[0], e.funcArgTexts[1]);
    return true;
}

} // namespace

bool DashEval::FUZZY_MATCH(int node, double& out)
{
    return FuzzyScore(*this, node, out, "FUZZY_MATCH", false, [](const std::string& expression, const std::string& text) {
        return Fuzzy::Ratio(text, expression);
    });
}

bool DashEval::FUZZY_QMATCH(int node, double& out)
{
    return FuzzyScore(*this, node, out, "FUZZY_QMATCH", false, [](const std::string& expression, const std::string& text) {
        return Fuzzy::QuickRatio(text, expression);
    });
}

bool DashEval::FUZZY_CONTAINS(int node, double& out)
{
    return FuzzyScore(*this, node, out, "FUZZY_CONTAINS", true, [](const std::string& expression, const std::string& text) {
        return Fuzzy::PartialRatioAlignment(text, expression).score;
    });
}

bool DashEval::FUZZY_REPLACE(int node, std::string& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    funcArgTexts.resize(3);
    double threshold = 0;
    if (children.size() < 4 || !ChildToVal(children[0], funcArgTexts[0]) || !ChildToVal(children[1], threshold) ||
        !ChildToVal(children[2], funcArgTexts[1]) || !ChildToVal(children[3], funcArgTexts[2]))
        return Fail(ETypes::Value);
    const std::string& text = funcArgTexts[1];
    if (!FuzzyWithinLimit(*this, "FUZZY_REPLACE", text.size(), funcArgTexts[0].size(), true))
        return false;
    const Fuzzy::Alignment best = Fuzzy::PartialRatioAlignment(text, funcArgTexts[0]);
    out = text;
    if (best.score > threshold)
        out.replace(best.sourceStart, best.sourceEnd - best.sourceStart, funcArgTexts[2]);
    return true;
}

namespace {

// The first approximate match (at most one edit) of the expression in the
// text: false with detail set for an expression TRE cannot compile.
bool ApproximateMatch(const std::string& expression, const std::string& text, bool& found, size_t& start,
                      size_t& end, std::string& detail)
{
    regex_t pattern;
    const int compiled = tre_regncomp(&pattern, expression.data(), expression.size(), REG_EXTENDED);
    if (compiled != 0) {
        char message[256];
        tre_regerror(compiled, &pattern, message, sizeof message);
        detail = message;
        return false;
    }
    regaparams_t params;
    tre_regaparams_default(&params);
    params.max_cost = 1;
    params.max_err = 1;
    regmatch_t whole[1];
    regamatch_t match{};
    match.nmatch = 1;
    match.pmatch = whole;
    found = tre_reganexec(&pattern, text.data(), text.size(), &match, params, 0) == REG_OK && whole[0].rm_so >= 0;
    if (found) {
        start = static_cast<size_t>(whole[0].rm_so);
        end = static_cast<size_t>(whole[0].rm_eo);
    }
    tre_regfree(&pattern);
    return true;
}

// The texts into tmpTexts, then the first approximate match of entry 0 in
// entry 1; "#VALUE!" with the function's message for a bad expression.
bool RunApproximate(DashEval& e, int node, size_t texts, const char* name, bool& found, size_t& start, size_t& end)
{
    const std::vector<int32_t>& children = e.nodeChildren[node];
    e.tmpTexts.resize(texts);
    if (children.size() < std::min<size_t>(texts, 3))
        return e.Fail(ETypes::Value);
    for (size_t k = 0; k < std::min<size_t>(texts, 3); ++k)
        if (!e.ChildToVal(children[k], e.tmpTexts[k]))
            return e.Fail(ETypes::Value);
    std::string detail;
    if (!ApproximateMatch(e.tmpTexts[0], e.tmpTexts[1], found, start, end, detail)) {
        e.errorDetail = std::string(name) + " error: " + detail;
        return e.Fail(ETypes::Value);
    }
    return true;
}

} // namespace

bool DashEval::RE_FUZZY_MATCH(int node, std::string& out)
{
    bool found = false;
    size_t start = 0, end = 0;
    if (!RunApproximate(*this, node, 2, "RE_FUZZY_MATCH", found, start, end))
        return false;
    out = found ? "TRUE" : "FALSE";
    return true;
}

bool DashEval::RE_FUZZY_EXTRACT(int node, std::string& out)
{
    bool found = false;
    size_t start = 0, end = 0;
    if (!RunApproximate(*this, node, 2, "RE_FUZZY_EXTRACT", found, start, end))
        return false;
    if (!found)
        return Fail(ETypes::Value);
    out = tmpTexts[1].substr(start, end - start);
    return true;
}

bool DashEval::RE_FUZZY_REPLACE(int node, std::string& out)
{
    bool found = false;
    size_t start = 0, end = 0;
    if (!RunApproximate(*this, node, 4, "RE_FUZZY_REPLACE", found, start, end))
        return false;
    if (found) {
        tmpTexts[3] = tmpTexts[1].substr(start, end - start);
        tmpTexts[1].replace(start, end - start, tmpTexts[2]);
    }
    out = tmpTexts[1];
    return true;
}

bool DashEval::WIDGET(int node)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    argTexts.resize(2);
    if (children.size() < 2 || !ChildToVal(children[0], argTexts[0]) || !ChildToVal(children[1], argTexts[1]))
        return Fail(ETypes::Value);
    int kind = KindNone;
    if (!WidgetFunc || !WidgetFunc(argTexts[0], argTexts[1], resultLong, resultDouble, resultText, kind))
        return Fail(ETypes::Value);
    resultKind = kind;
    // A widget's text that is a plain number is that number.
    if (kind == KindText) {
        const int number = ConvertStringToNum(resultText, resultLong, resultDouble);
        if (number == KindLong || number == KindDouble)
            resultKind = number;
    }
    return true;
}

void AddFuzzyBodies(BodyList& list)
{
    list.Number("FUZZY_MATCH", &DashEval::FUZZY_MATCH);
    list.Number("FUZZY_QMATCH", &DashEval::FUZZY_QMATCH);
    list.Number("FUZZY_CONTAINS", &DashEval::FUZZY_CONTAINS);
    list.Text("FUZZY_REPLACE", &DashEval::FUZZY_REPLACE);
    list.Text("RE_FUZZY_MATCH", &DashEval::RE_FUZZY_MATCH);
    list.Text("RE_FUZZY_EXTRACT", &DashEval::RE_FUZZY_EXTRACT);
    list.Text("RE_FUZZY_REPLACE", &DashEval::RE_FUZZY_REPLACE);
    list.control.push_back({"WIDGET", &DashEval::WIDGET});
}

} // namespace DASHEVAL
