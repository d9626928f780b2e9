// Keys of widgets identified by their position: a prefix followed by x and y
// each written with six decimals ("##sliderH" at (10, 20) gives
// "##sliderH10.00000020.000000").
#pragma once

#include <string>

namespace UILib {

std::string UIPositionKey(const char* prefix, float x, float y);

} // namespace UILib
