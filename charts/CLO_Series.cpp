// Series texts of a chart: their kind, the numbers and items of constant
// arrays and the number a cell's value text holds.
#include "charts/CLO_Base.h"

#include <string_view>

#include "core/VectorTools.h"
#include "data/ColumnTypes.h"

int CLO_Base::GetType(const std::string& text)
{
    if (text.starts_with("={"))
        return 1;
    return text.starts_with("=") ? 2 : 0;
}

double CLO_Base::CellNumber(const std::string& valueText)
{
    if (valueText.empty())
        return _null_value_bigfloat;
    const std::string text = valueText[0] == '.' ? "0" + valueText : valueText;
    double value = 0.0;
    if (!MLib::MConvertCharsToFLT(&value, text.data(), text.size()))
        return _null_value_bigfloat;
    return value;
}

std::vector<double> CLO_Base::ConstantArrayValues(const std::string& text, char axis)
{
    std::vector<double> values;
    std::string item;
    auto append = [&] {
        const double value = CellNumber(item);
        values.push_back(value);
        UpdateGlobalMinMax(value, axis);
        item.clear();
    };
    for (size_t i = 2; i < text.size() && text[i] != '}'; ++i) {
        const char c = text[i];
        if (c == ',') {
            append();
            if (ValueCap >= 0 && values.size() >= static_cast<size_t>(ValueCap))
                return values;
        } else if (c != '=' && c != '{' && c != ' ') {
            item.push_back(c);
        }
    }
    if (!item.empty())
        append();
    return values;
}

std::vector<std::string> CLO_Base::ConstantArrayLabels(const std::string& text)
{
    std::vector<std::string> labels;
    std::string item;
    bool afterComma = false;
    size_t i = 2;
    for (; i < text.size() && text[i] != '}'; ++i) {
        const char c = text[i];
        if (c == ',') {
            labels.push_back(std::move(item));
            item.clear();
            afterComma = true;
            continue;
        }
        if (c == ' ' && afterComma)
            continue;
        afterComma = false;
        if (c != '=' && c != '{' && c != '"')
            item.push_back(c);
    }
    labels.push_back(std::move(item));
    return labels;
}
