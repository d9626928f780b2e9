// Decides whether a typed formula may be stored and, if not, says why in one
// sentence. Reads like the parser but joins a "-" sign to its operand and
// classifies nothing.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "formula/parse/CardParser.h"

using CCard = Card;
using CNode = Node;

class FormulaChecker {
public:
    FormulaChecker();

    // True when `formula` (without "=") passes; the result members then
    // describe the nodes. False with `message` replaced by the reason.
    bool Parse(const std::string& formula, std::string& message);
    // As above, then asks `callback(kind, text, message)` for every node in
    // order; the first false answer refuses the formula with its message.
    bool Parse(const std::string& formula, std::string& message,
               std::function<bool(int, const std::string&, std::string&)> callback);

    // Whether the text holds as many "(" as ")" (order and quotes not looked at).
    static bool CheckParentheses(const std::string& text);

    void LogCardSlots() const { core.LogCardSlots(); }
    void LogBubbles(int selected) const { core.LogBubbles(selected); }

    static constexpr ParseRules kRules = {
        .signGroups = false, .literalKind10 = false, .emptyTextIsChar = true,
        .loneSignIsError = true, .unmatchedCloseIsError = true,
        .unclosedGroupIsError = true};

    std::vector<std::string> tokens;
    std::vector<int> kinds;
    std::vector<std::vector<int>> children;
    std::vector<int> parents;

private:
    CardParser core;
};
