// Colour and font style of one syntax class in a colouring scheme.
#pragma once

#include <string>

namespace UILib {

struct UISyntaxInfo {
    std::string name;
    int id = 0;
    int color = -1;
    int fontStyle = 0;
    int spareColor = -1;
    int boxColor = -1;
    int underlineColor = -1;
};

} // namespace UILib
