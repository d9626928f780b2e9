// Function bodies by catalogue name, listed per family of functions in the
// file that defines them; the dispatch merges the lists into one name table
// per dispatch (numeric, text, control).
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "formula/eval/DashEval.h"

namespace DASHEVAL {

// A numeric function body: the kind the dispatch sets before the call (20 or
// 21; 0 keeps the form's own kind) and the body for each form.
struct NumericBody {
    int kind = 0;
    bool (DashEval::*asLong)(int, long&) = nullptr;
    bool (DashEval::*asDouble)(int, double&) = nullptr;
};

using TextBody = bool (DashEval::*)(int, std::string&);
using ControlBody = bool (DashEval::*)(int);

struct BodyList {
    std::vector<std::pair<std::string_view, NumericBody>> numeric;
    std::vector<std::pair<std::string_view, TextBody>> text;
    std::vector<std::pair<std::string_view, ControlBody>> control;

    // A body of result kind 21, 20 or 22.
    void Number(std::string_view name, bool (DashEval::*body)(int, double&))
    {
        numeric.push_back({name, {KindDouble, nullptr, body}});
    }
    void Integer(std::string_view name, bool (DashEval::*body)(int, long&))
    {
        numeric.push_back({name, {KindLong, body, nullptr}});
    }
    void Text(std::string_view name, TextBody body) { text.push_back({name, body}); }
};

// A column type id whose cells are numbers.
inline bool IsNumericTypeId(int32_t type) { return IsColumnTypeId(type) && column_types_lookup[type].IsNumeric; }

// Each family appends its bodies.
void AddNumberBodies(BodyList& list);
void AddDateBodies(BodyList& list);
void AddTextBodies(BodyList& list);
void AddRegexBodies(BodyList& list);
void AddFuzzyBodies(BodyList& list);
void AddLogicalBodies(BodyList& list);
void AddStatisticsBodies(BodyList& list);
void AddCriteriaBodies(BodyList& list);
void AddLookupBodies(BodyList& list);
void AddSentimentBodies(BodyList& list);

} // namespace DASHEVAL
