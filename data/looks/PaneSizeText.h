// Reading and writing the size texts of dashboard panes: "*", a number of
// pixels, or a number followed by "%".
#pragma once

#include <string>

namespace PaneSizeText {

// 0.01 as a 32-bit float, widened: a percentage size is its number times this.
constexpr double kPercent = 0.009999999776482582;

// A sign, digits with at most one point (at least one digit), and an
// optional exponent of digits, and nothing else.
bool IsNumber(const std::string& text);
// The text is one finite number (IsNumber); value gets it as a 32-bit float.
bool ReadNumber(const std::string& text, float& value);
bool HasPercent(const std::string& text);
std::string WithoutPercent(const std::string& text);
// The value with six decimals, optionally rounded half-up to six decimals,
// without leading or trailing zeros; "0" where nothing would be left.
std::string NumberText(double value, bool round);

} // namespace PaneSizeText
