// The evaluator's error values: a code from 1 to 8 and its fixed text (0 is
// "no error").
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace DASHEVAL {

struct ETypes {
    using EErrorType = int;
    enum : int { None = 0, Div0 = 1, Value = 2, Ref = 3, Name = 4, Num = 5, Cycle = 6, Live = 7, NA = 8 };

    static constexpr std::array<std::string_view, 9> EErrorString = {
        "", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#CYCLE!", "#LIVE!", "#N/A"};

    // The text of a code; empty for a code outside 0 to 8.
    static std::string GetErrorString(int code)
    {
        return code >= 0 && code < static_cast<int>(EErrorString.size()) ? std::string(EErrorString[code])
                                                                         : std::string();
    }
    // The code whose text equals text exactly; 0 when none does.
    static int GetErrorType(std::string_view text)
    {
        for (int code = 0; code < static_cast<int>(EErrorString.size()); ++code)
            if (EErrorString[code] == text)
                return code;
        return 0;
    }
};

} // namespace DASHEVAL
