// The evaluator's error texts, indexed by error code (0 is "no error").
#pragma once

#include <array>
#include <string_view>

namespace DASHEVAL {

struct ETypes {
    static constexpr std::array<std::string_view, 9> EErrorString = {
        "", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#CYCLE!", "#LIVE!", "#N/A"};
};

} // namespace DASHEVAL
