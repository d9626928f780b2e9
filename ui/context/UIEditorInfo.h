// Colour of one editor element (caret, selection, ...) in a colouring scheme.
#pragma once

#include <string>

namespace UILib {

struct UIEditorInfo {
    std::string name;
    int id = 0;
    int color = 0;
    int secondColor = -1;
    int spareColor = -1;
};

} // namespace UILib
