#include "data/looks/SliderText.h"

#include "core/basics/StringLib.h"

#include <cstdio>

std::string SliderValueText(float value, bool integer)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    std::string text = buffer;
    SLib::STR_DecimalRound(text, integer ? 0 : 2);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}
