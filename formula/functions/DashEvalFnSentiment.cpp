// SENTIMENT: the compound score of a text from the lexicon of the program's
// "Data" folder, read on the evaluator's first call.
#include "formula/eval/DashEval.h"
#include "formula/eval/DashEvalBodies.h"
#include "formula/kernels/Sentiment.h"

namespace DASHEVAL {

bool DashEval::SENTIMENT(int node, double& out)
{
    const std::vector<int32_t>& children = nodeChildren[node];
    if (children.empty() || !ChildToVal(children[0], tmpText))
        return Fail(ETypes::Value);
    if (!sentiment) {
        const std::string folder = environment->ResourceFolder();
        std::string error = "no Data folder to read the lexicon from";
        if (!folder.empty())
            sentiment = Sentiment::LoadLexicon(folder + "/" + Sentiment::LexiconFileName, error);
        if (!sentiment) {
            errorDetail = "SENTIMENT error: " + error;
            return Fail(ETypes::Value);
        }
    }
    // The score carries single precision only.
    out = static_cast<double>(sentiment->Score(tmpText));
    return true;
}

void AddSentimentBodies(BodyList& list) { list.Number("SENTIMENT", &DashEval::SENTIMENT); }

} // namespace DASHEVAL
