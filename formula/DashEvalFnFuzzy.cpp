// The bodies of the fuzzy-matching formula functions: scores of a text
// against an expression (whole, quick, or its best stretch) and the
// replacement of the best stretch when its score is high enough.
#include "formula/DashEval.h"
#include "formula/DashEvalBodies.h"
#include "formula/FuzzyScore.h"

namespace DASHEVAL {

namespace {

// The expression and the text into funcArgTexts, then the score.
template <typename Score> bool FuzzyScore(DashEval& e, int node, double& out, Score score)
{
    const std::vector<int32_t>& children = e.nodeChildren[node];
    e.funcArgTexts.resize(2);
    if (children.size() < 2 || !e.ChildToVal(children[0], e.funcArgTexts[0]) ||
        !e.ChildToVal(children[1], e.funcArgTexts[1]))
        return e.Fail(ETypes::Value);
    out = score(e.funcArgTexts[0], e.funcArgTexts[1]);
    return true;
}

} // namespace

bool DashEval::FUZZY_MATCH(int node, double& out)
{
    return FuzzyScore(*this, node, out, [](const std::string& expression, const std::string& text) {
        return Fuzzy::Ratio(text, expression);
    });
}

bool DashEval::FUZZY_QMATCH(int node, double& out)
{
    return FuzzyScore(*this, node, out, [](const std::string& expression, const std::string& text) {
        return Fuzzy::QuickRatio(text, expression);
    });
}

bool DashEval::FUZZY_CONTAINS(int node, double& out)
{
    return FuzzyScore(*this, node, out, [](const std::string& expression, const std::string& text) {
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
    const Fuzzy::Alignment best = Fuzzy::PartialRatioAlignment(text, funcArgTexts[0]);
    out = text;
    if (best.score > threshold)
        out.replace(best.sourceStart, best.sourceEnd - best.sourceStart, funcArgTexts[2]);
    return true;
}

void AddFuzzyBodies(BodyList& list)
{
    list.Number("FUZZY_MATCH", &DashEval::FUZZY_MATCH);
    list.Number("FUZZY_QMATCH", &DashEval::FUZZY_QMATCH);
    list.Number("FUZZY_CONTAINS", &DashEval::FUZZY_CONTAINS);
    list.Text("FUZZY_REPLACE", &DashEval::FUZZY_REPLACE);
}

} // namespace DASHEVAL
