/*
 * Turns a slider's number into its label and its formula text, and three setting cells into a
 * position and bounds that keep their defaults wherever a cell gives no number.
 */
#include "data/looks/SliderText.h"

#include "core/basics/StringLib.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

std::string SliderValueText(float value, bool integer)
{
    // Room for any float: a sign, at most 39 digits, the point and six decimals.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    std::string text = buffer;
    SLib::STR_DecimalRound(text, integer ? 0 : 2);
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

bool SliderPlainNumber(const std::string& text) { return SLib::STR_IsNum(text); }

SliderSettings ReadSliderSettings(const std::string* position, const std::string* least, const std::string* greatest)
{
    SliderSettings out;
    const std::string* cells[3] = {position, least, greatest};
    float* values[3] = {&out.position, &out.least, &out.greatest};
    for (size_t i = 0; i < 3; ++i) {
        if (!cells[i] || !SliderPlainNumber(*cells[i]))
            continue;
        *values[i] = std::strtof(cells[i]->c_str(), nullptr);
        out.read[i] = true;
    }
    // read is not swapped along: read[1] still speaks of the cell given for the least.
    if (out.least >= out.greatest)
        std::swap(out.least, out.greatest);
    return out;
}

std::string SliderFormulaText(float position, bool integer)
{
    if (integer)
        return SLib::STR_FromNum(static_cast<long>(std::trunc(position)));
    return SLib::STR_FromNum(static_cast<double>(position));
}
