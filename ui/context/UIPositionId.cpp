// Position keys of widgets, written without the locale.
#include "ui/context/UIPositionId.h"

#include <charconv>

namespace UILib {

std::string UIPositionKey(const char* prefix, float x, float y)
{
    std::string key = prefix;
    char buf[64];
    for (float v : {x, y}) {
        const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
        key.append(buf, res.ptr);
    }
    return key;
}

} // namespace UILib
