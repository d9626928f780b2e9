// The evaluating reader: sign groups become "NEG" calls, and names are
// classified into references, error literals and the logical constants.
#include "formula/parse/FormulaParser.h"

#include "formula/parse/A1Classifier.h"
#include "formula/parse/ETypes.h"

FormulaParser::FormulaParser() : core(kRules) {}

int FormulaParser::GetA1Type(const std::string& text, Blocks::Coordinate& ref)
{
    A1Classifier::Pieces pieces;
    const int code = A1Classifier::Classify(text, A1Classifier::kParserRules, pieces);
    if (code != 0) ref.Set(pieces.first, pieces.second, pieces.sheet);
    return code;
}

namespace {

bool IsErrorText(const std::string& text)
{
    const auto& errors = DASHEVAL::ETypes::EErrorString;
    // Starts at 1 because entry 0 is the empty text of "no error", which an empty name would
    // otherwise match.
    for (size_t k = 1; k < errors.size(); ++k)
        if (text == errors[k]) return true;
    return false;
}

} // namespace

ParseD FormulaParser::Parse(const std::string& formula)
{
    // The guard has to last for the whole call: `nodes` refers to results held by the core, which
    // another Run on this object would replace during the loop.
    std::lock_guard<std::mutex> guard(lock);
    ParseD out;
    if (formula.empty() || !core.Run(formula)) return out;
    const auto& nodes = core.Nodes();
    const int n = int(nodes.size());
    out.tokens.reserve(n);
    out.kinds.reserve(n);
    out.parents.reserve(n);
    out.reserved.assign(n, -1);
    out.ranges.reserve(n);
    out.children.assign(n, {});
    for (int j = 0; j < n; ++j) {
        const Node& node = nodes[j];
        Blocks::Coordinate ref;
        std::string text = node.text;
        int kind = node.kind;
        // Only names are classified, so a string literal "TRUE" (kind 10) stays text. The first
        // match wins: reference, then error literal, then logical constant, and a name that
        // matches none keeps kind 8.
        if (kind == 8) {
            if (int code = GetA1Type(text, ref); code != 0) {
                kind = code;
            } else if (IsErrorText(text)) {
                kind = 50;
            } else if (text == "TRUE" || text == "FALSE") {
                text = text == "TRUE" ? "1" : "0";
                kind = 4;
            }
        }
        out.tokens.push_back(std::move(text));
        out.kinds.push_back(kind);
        out.parents.push_back(node.parent);
        // Every node gets an entry, an absent reference (all bounds -1) when it is none, so one
        // index serves all the lists.
        out.ranges.push_back(std::move(ref));
        if (node.parent >= 0 && node.parent < n) out.children[node.parent].push_back(j);
    }
    return out;
}

// Shares the lock and the core with Parse, so the two wait for each other on one object. The mutex
// is not recursive: neither may call the other while holding it.
ParseD FormulaParser::ParseSyntax(const std::string& formula)
{
    std::lock_guard<std::mutex> guard(lock);
    if (formula.empty()) return ParseD();
    return core.Scan(formula);
}
