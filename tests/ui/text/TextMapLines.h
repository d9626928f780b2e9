// The lines a text map laid out, as strings: hyphens included, the end
// sentinel left out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/text/UITextMap.h"

namespace tarvo::test {

// The first `most` lines (all of them by default).
inline std::vector<std::string> TextMapLines(const UILib::UITextMap& m, size_t most = size_t(-1))
{
    std::vector<std::string> out;
    for (const UILib::UITextMap::LineData& l : m.lines) {
        if (out.size() == most)
            break;
        std::string s;
        for (int i = l.first; i < l.first + l.count; ++i)
            if (m.chars[size_t(i)].ch != 0)
                s.push_back(char(m.chars[size_t(i)].ch));
        out.push_back(s);
    }
    return out;
}

} // namespace tarvo::test
