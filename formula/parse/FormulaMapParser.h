// Parses a formula into a flattened tree whose every node keeps the position
// of its character, so each node can be mapped back to the formula text.
#pragma once

#include <string>
#include <vector>

#include "formula/parse/CardParser.h"

using MCard = Card;
using MNode = Node;

struct MParseD {
    std::vector<std::string> tokens;
    std::vector<int> kinds;
    std::vector<std::vector<int>> children;
    std::vector<int> parents;
    std::vector<int> reserved;  // always -1
    std::vector<int> positions; // position of each node in the formula text

    bool empty() const { return tokens.empty(); }
};

class FormulaMapParser {
public:
    FormulaMapParser();

    // The mapped tree, or an empty MParseD for an empty formula, an
    // unterminated string literal or a formula whose nodes never reach the top.
    MParseD Parse(std::string formula);

    // As FormulaParser::GetA1Type, without filling a reference, without a
    // length limit, and with only "_" as a blank in sheet names.
    static int GetA1Type(std::string& text);

    // The fresh card of every character read by the last Parse.
    const std::vector<MCard>& CharCards() const { return core.CharCards(); }

    void LogCardSlots() const { core.LogCardSlots(); }
    void LogBubbles(int selected) const { core.LogBubbles(selected); }

    static constexpr ParseRules kRules = {
        .signGroups = false, .literalPosFollowsContent = true,
        .plainGroupArgList = false, .keepCharCards = true};

private:
    CardParser core;
};
