// The position-keeping reader: checker signs, parser literals, and references
// and logical constants classified while flattening.
#include "formula/parse/FormulaMapParser.h"

#include "formula/parse/A1Classifier.h"

FormulaMapParser::FormulaMapParser() : core(kRules) {}

// Only the code is kept; the pieces the classifier cuts are dropped.
int FormulaMapParser::GetA1Type(std::string& text)
{
    A1Classifier::Pieces pieces;
    return A1Classifier::Classify(text, A1Classifier::kMapRules, pieces);
}

MParseD FormulaMapParser::Parse(std::string formula)
{
    MParseD out;
    if (formula.empty() || !core.Run(formula)) return out;
    const auto& nodes = core.Nodes();
    const int n = int(nodes.size());
    out.children.assign(n, {});
    out.reserved.assign(n, -1);
    for (int j = 0; j < n; ++j) {
        const Node& node = nodes[j];
        std::string text = node.text;
        int kind = node.kind;
        // Classification comes first: once a reference code replaces 8, the test for constants
        // below can no longer match.
        if (kind == 8) {
            if (int code = GetA1Type(text); code != 0) kind = code;
        }
        // Kind 2 counts too, so a call node named TRUE becomes the number "1" of kind 4, while its
        // position and any child links stay.
        if ((kind == 8 || kind == 2) && (text == "TRUE" || text == "FALSE")) {
            text = text == "TRUE" ? "1" : "0";
            kind = 4;
        }
        out.tokens.push_back(std::move(text));
        out.kinds.push_back(kind);
        out.parents.push_back(node.parent);
        out.positions.push_back(node.pos);
        // A parent outside 0..n-1 is still recorded in `parents` but gets no child entry, which
        // keeps the index in bounds.
        if (node.parent >= 0 && node.parent < n) out.children[node.parent].push_back(j);
    }
    return out;
}
