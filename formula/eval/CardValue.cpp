// A card's value line evaluated and shown through its format code.
#include "formula/eval/CardValue.h"

#include "data/values/FormatCode.h"
#include "formula/eval/DashEval.h"

namespace DASHEVAL {

bool CardValueText(const std::string& line, const std::string& formatCode, EvalEnvironment* environment,
                   std::string& shown, std::string& why)
{
    // Set first, so that a failed formula returns with the line as typed.
    shown = line;
    why.clear();
    std::string value = line;
    if (!line.empty() && line[0] == '=') {
        DashEval eval(environment);
        eval.InitEval(line.substr(1));
        std::string result;
        const bool ok = eval.Eval(result);
        // The detail is copied before PostEval, which runs on success and failure alike.
        const std::string detail = eval.errorDetail;
        eval.PostEval();
        if (!ok) {
            // The detail is preferred; without it the result text is added in parentheses, and
            // with neither the sentence stands alone.
            why = "the formula does not evaluate" + (detail.empty() ? (result.empty() ? std::string() : " (" + result + ")")
                                                                    : ": " + detail);
            return false;
        }
        value = result;
    }
    FormatCode format;
    std::string formatted;
    // An empty or refused format code shows the value unformatted, which still counts as success.
    shown = !formatCode.empty() && format.ApplyFormat(value, formatCode, formatted) ? formatted : value;
    return true;
}

} // namespace DASHEVAL
