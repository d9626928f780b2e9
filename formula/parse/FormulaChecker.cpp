// Checking a typed formula with the shared card reader and its messages.
#include "formula/parse/FormulaChecker.h"

FormulaChecker::FormulaChecker() : core(kRules) {}

// The result lists are cleared before the core runs, so a formula it refuses leaves them empty. On
// success `message` keeps whatever the caller had in it.
bool FormulaChecker::Parse(const std::string& formula, std::string& message)
{
    tokens.clear();
    kinds.clear();
    children.clear();
    parents.clear();
    if (!core.Run(formula)) {
        message = core.Message();
        return false;
    }
    const auto& nodes = core.Nodes();
    const int n = int(nodes.size());
    children.assign(n, {});
    for (int j = 0; j < n; ++j) {
        const Node& node = nodes[j];
        tokens.push_back(node.text);
        kinds.push_back(node.kind);
        parents.push_back(node.parent);
        // A parent index of n or more names no node, so it must be refused before it indexes
        // `children`; a root's negative parent passes. The lists already hold this node on
        // refusal.
        if (node.parent >= n) {
            message = "Missing operator at end of function.";
            return false;
        }
        if (node.parent >= 0) children[node.parent].push_back(j);
    }
    return true;
}

bool FormulaChecker::Parse(const std::string& formula, std::string& message,
                           std::function<bool(int, const std::string&, std::string&)> callback)
{
    if (!Parse(formula, message)) return false;
    // A refusal by the callback leaves the lists filled, unlike one by the core.
    for (size_t i = 0; i < tokens.size(); ++i)
        if (!callback(kinds[i], tokens[i], message)) return false;
    return true;
}

bool FormulaChecker::CheckParentheses(const std::string& text)
{
    long open = 0, close = 0;
    for (char c : text) {
        // A null byte ends the count, so a ")" behind it cannot balance an earlier "(".
        if (c == 0) break;
        if (c == '(') ++open;
        else if (c == ')') ++close;
    }
    return open == close;
}
