// The lists of a page model as the tests read them: numbers (NaN for null)
// and texts ("" for what is no text).
#pragma once

#include <simdjson.h>

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace dstest::web {

inline std::vector<double> NumbersOf(simdjson::dom::element list)
{
    std::vector<double> out;
    simdjson::dom::array a;
    if (list.get(a) != simdjson::SUCCESS)
        return out;
    for (simdjson::dom::element e : a) {
        double v = 0;
        out.push_back(e.get(v) == simdjson::SUCCESS ? v : std::nan(""));
    }
    return out;
}

inline std::vector<std::string> TextsOf(simdjson::dom::element list)
{
    std::vector<std::string> out;
    simdjson::dom::array a;
    if (list.get(a) != simdjson::SUCCESS)
        return out;
    for (simdjson::dom::element e : a) {
        std::string_view v;
        out.emplace_back(e.get(v) == simdjson::SUCCESS ? v : "");
    }
    return out;
}

} // namespace dstest::web
